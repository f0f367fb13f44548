#pragma once

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <set>

// Which content of which content pack a project uses, collected while the
// timeline writes itself, and what the content-pack library says of packs.
// The library (above the document) installs the two questions; without it
// no pack counts as installed.
class ProjectContentPacks {
public:
    using UsedPacks = std::map<int, std::set<int>>;

    static ProjectContentPacks& Instance();

    void MarkContentUsed(int packId, int contentId);
    // Everything recorded since the last call, and forgets it.
    UsedPacks TakeUsed();

    void SetLibrary(std::function<bool(int packId)> isInstalled, std::function<QString(int packId)> title);
    bool IsInstalled(int packId) const;
    QString Title(int packId) const;

    // Makes the timeline's media elements report here.
    static void InstallRecorder();

private:
    mutable std::mutex mutex_; // guards used_, isInstalled_ and title_
    UsedPacks used_;
    std::function<bool(int)> isInstalled_;
    std::function<QString(int)> title_;
};
