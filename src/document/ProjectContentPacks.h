#pragma once

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <set>

// What the content-pack library says of packs (the writer collects which
// content a project uses from its elements).
// The library (above the document) installs the two questions; without it
// no pack counts as installed.
class ProjectContentPacks {
public:
    using UsedPacks = std::map<int, std::set<int>>;

    static ProjectContentPacks& Instance();

    void SetLibrary(std::function<bool(int packId)> isInstalled, std::function<QString(int packId)> title);
    bool IsInstalled(int packId) const;
    QString Title(int packId) const;

private:
    mutable std::mutex mutex_; // guards isInstalled_ and title_
    std::function<bool(int)> isInstalled_;
    std::function<QString(int)> title_;
};
