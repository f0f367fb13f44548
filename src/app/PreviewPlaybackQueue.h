#pragma once

#include "model/CTDocument.h"

#include <optional>

// The editor's preview service until the preview window takes over: it
// keeps the newest play request and the play state, so the window, when
// it opens, starts from what the timeline last asked.  UI thread only.
class CPreviewPlaybackQueue final : public IPreviewPlayback {
public:
    void QueuePlayRequest(PlayRequest request) override { request_ = std::move(request); }
    void SetPlayLength(double seconds) override { length_ = seconds; }
    void Play() override { playing_ = true; }
    void Stop(bool seek, double time) override
    {
        playing_ = false;
        if (seek)
            stoppedAt_ = time;
    }

    // The newest request, handed over once.
    std::optional<PlayRequest> TakeRequest()
    {
        std::optional<PlayRequest> out = std::move(request_);
        request_.reset();
        return out;
    }
    double PlayLength() const { return length_; }
    bool IsPlaying() const { return playing_; }
    double StoppedAt() const { return stoppedAt_; }

private:
    std::optional<PlayRequest> request_;
    double length_ = 0;
    bool playing_ = false;
    double stoppedAt_ = 0;
};
