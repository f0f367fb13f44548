#pragma once

#include "model/CTDocument.h"

#include <memory>
#include <optional>

// The preview service every document of the editor is made with.  Until
// the canvas's preview takes over it keeps the newest play request and the
// play state, so the preview, when it comes, starts from what the timeline
// last asked; from then on it passes every call on.  UI thread only.
class CPreviewPlaybackQueue final : public IPreviewPlayback {
public:
    void QueuePlayRequest(PlayRequest request) override
    {
        if (auto t = target_.lock())
            return t->QueuePlayRequest(std::move(request));
        request_ = std::move(request);
    }
    void SetPlayLength(double seconds) override
    {
        length_ = seconds;
        if (auto t = target_.lock())
            t->SetPlayLength(seconds);
    }
    void Play() override
    {
        playing_ = true;
        if (auto t = target_.lock())
            t->Play();
    }
    void Stop(bool seek, double time) override
    {
        playing_ = false;
        if (seek)
            stoppedAt_ = time;
        if (auto t = target_.lock())
            t->Stop(seek, time);
    }

    // The preview that plays from now on (null: keep requests again); the
    // request kept so far is handed to it.
    void SetTarget(std::weak_ptr<IPreviewPlayback> target)
    {
        target_ = std::move(target);
        if (auto t = target_.lock(); t && request_)
            t->QueuePlayRequest(*TakeRequest());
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
    std::weak_ptr<IPreviewPlayback> target_;
    std::optional<PlayRequest> request_;
    double length_ = 0;
    bool playing_ = false;
    double stoppedAt_ = 0;
};

// The editor's preview service (null before the services start).
std::shared_ptr<CPreviewPlaybackQueue> EditorPreviewQueue();
