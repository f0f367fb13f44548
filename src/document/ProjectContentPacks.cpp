/*
 * Holds two replaceable callbacks behind a mutex and runs a copy of them outside the lock, so that
 * a callback may call back into this object without deadlock.
 */
#include "document/ProjectContentPacks.h"

#include "model/elements/CTMedia.h"

ProjectContentPacks& ProjectContentPacks::Instance()
{
    static ProjectContentPacks packs;
    return packs;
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
        // A call in progress may still run the old callback after SetLibrary has replaced it.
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

