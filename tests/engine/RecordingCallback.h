#pragma once

#include "engine/KerboVETypes.h"

#include <atomic>
#include <vector>

// A transcoder callback that notes what a job reported, and can ask the
// job to stop after a number of polls.
class RecordingCallback : public KerboVE::KerboVETranscoderCallback {
public:
    explicit RecordingCallback(int stopAfterPolls = -1) : stopAfter_(stopAfterPolls) {}
    void OnProgress(double done, double total) override
    {
        ++progressCalls;
        if (done < lastDone)
            progressWentBack = true;
        lastDone = done;
        lastTotal = total;
    }
    void OnStatus(int32_t code) override { statuses.push_back(code); }
    bool ShouldContinue() override { return stopAfter_ < 0 || ++polls_ <= stopAfter_; }

    std::vector<int32_t> statuses;
    int progressCalls = 0;
    double lastDone = 0, lastTotal = 0;
    bool progressWentBack = false;

private:
    int stopAfter_;
    int polls_ = 0;
};
