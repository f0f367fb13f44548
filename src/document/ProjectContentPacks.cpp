#include "document/ProjectContentPacks.h"

#include "model/elements/CTMedia.h"

ProjectContentPacks& ProjectContentPacks::Instance()
{
    static ProjectContentPacks packs;
    return packs;
}

void ProjectContentPacks::MarkContentUsed(int packId, int contentId)
{
    std::lock_guard<std::mutex> lock(mutex_);
    used_[packId].insert(contentId);
}

ProjectContentPacks::UsedPacks ProjectContentPacks::TakeUsed()
{
    std::lock_guard<std::mutex> lock(mutex_);
    UsedPacks out;
    out.swap(used_);
    return out;
}

void ProjectContentPacks::SetLibrary(std::function<bool(int)> isInstalled, std::function<QString(int)> title)
{
    std::lock_guard<std::mutex> lock(mutex_);
    isInstalled_ = std::move(isInstalled);
    title_ = std::move(title);
}

bool ProjectContentPacks::IsInstalled(int packId) const
{
    std::function<bool(int)> ask;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ask = isInstalled_;
    }
    return ask && ask(packId);
}

QString ProjectContentPacks::Title(int packId) const
{
    std::function<QString(int)> ask;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ask = title_;
    }
    return ask ? ask(packId) : QString();
}

void ProjectContentPacks::InstallRecorder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        CTMedia::SetContentUsageRecorder(
            [](int packId, int contentId) { ProjectContentPacks::Instance().MarkContentUsed(packId, contentId); });
    });
}
