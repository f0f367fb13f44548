#pragma once

#include <cstddef>

#include "engine/KerboVETypes.h"

#include <string>

namespace KerboVE {

// What a running job reports through, and why it failed.
struct JobContext {
    KerboVETranscoderCallback* callback = nullptr;
    EngineModel::Enum model = EngineModel::Application;
    std::string error;

    bool shouldStop() const { return callback && !callback->ShouldContinue(); }
    void progress(double done, double total) const
    {
        if (callback)
            callback->OnProgress(done, total);
    }
    JobStatus::Enum fail(std::string why)
    {
        error = std::move(why);
        return JobStatus::Failed;
    }
};

JobStatus::Enum runMergeJob(class KerboVELayerMergeOption& option, JobContext& job);
// How many composed frames of this size may wait for the encoder: enough
// to carry it over a slow frame (a clip's decoder opening) within a bound
// of memory.
std::size_t composedFramesWaiting(int width, int height);
JobStatus::Enum runMixJob(class KerboVEMixAudioOption& option, JobContext& job);
JobStatus::Enum runMuxJob(class KerboVEMuxVideoAudioOption& option, JobContext& job);

} // namespace KerboVE
