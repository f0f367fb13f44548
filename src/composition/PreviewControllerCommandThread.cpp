#include "composition/PreviewControllerCore.h"

using namespace preview_core;

void PreviewControllerCore::applyCommand(PreviewCommand& command, bool rebuild, bool followLaterSeek,
                                         const GiveUp& giveUp)
{
    if (command.clearFrameCache && services_.hooks.clearFrameCache)
        services_.hooks.clearFrameCache();
    if (services_.holder)
        services_.holder->OpenComposition(command.option.get());
    if (followLaterSeek) {
        // A seek asked for after the command was queued has moved the
        // playhead since, and was served before it or dropped for it: the
        // new stack is shown there.
        std::lock_guard<std::mutex> lock(seekMutex_);
        if (seeksAsked_ != command.seeksBefore)
            command.range.playhead = latestSeek_;
    }
    SetPlayRange(command.range);
    if (command.layers && manager_)
        manager_->TakeTracksFrom(*command.layers);
    if (command.seek) {
        fetchAndPresent(true, command.range.playhead, 1, giveUp);
        needsReseek_.store(1);
    }
    if (command.select && manager_)
        manager_->SelectLayerByElement(command.select.get());
    if (services_.hooks.invalidate)
        services_.hooks.invalidate();
    if (rebuild && services_.hooks.previewRebuilt)
        services_.hooks.previewRebuilt();
}

void PreviewControllerCore::commandLoop(const std::atomic<bool>& ended)
{
    while (!ended.load()) {
        const std::uint64_t seen = commandWake_.seen();
        {
            Lock lock(commandLock_);
            if (auto c = commands_.Pop()) {
                commandBusy_.store(1);
                {
                    Lock requests(requestLock_);
                    requests_.Clear();
                }
                if (!IsStopped())
                    Stop(1, 1);
                applyCommand(*c, true, true, giveUpOn(nullptr));
                commandBusy_.store(0);
                requestWake_.notify();
                continue;
            }
        }
        commandWake_.waitFor(seen, kIdleBound);
    }
}

void PreviewControllerCore::drainCommands()
{
    Lock lock(commandLock_);
    std::unique_ptr<PreviewCommand> newest;
    int clear = 0;
    std::shared_ptr<CTElement> select;
    while (auto c = commands_.Pop()) {
        clear |= c->clearFrameCache;
        if (c->select)
            select = c->select;
        newest = std::move(c);
    }
    if (!newest)
        return;
    newest->clearFrameCache |= clear;
    if (!newest->select)
        newest->select = select;
    // The requests queued after it are served next, their seeks too.
    // Its frame is shown though the start be called off.
    applyCommand(*newest, false, false, giveUpOn(nullptr));
}
