#pragma once

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

// An engine player for the controller's tests: one picture per layer for
// every frame at the rate from the last seek on (8 x 8 unless set; with
// samePicture every frame shows one picture, as a still's do), and blocks
// of 1,024 sample frames of a constant value; it remembers its seeks.
class FakePlayer final : public KerboVE::KerboVEPlayer {
public:
    double fps = 30;
    double end = 10;
    int layers = 1;
    int width = 8, height = 8;
    bool samePicture = false;
    std::int16_t sampleValue = 1000;
    bool sound = true; // false: the timeline has no sound

    void Close() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = false;
    }
    bool OpenComposition(KerboVE::KerboVELayerPlayOption*) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        ++opens;
        return true;
    }
    bool Seek(double seconds) override
    {
        // A test may hold seeks to keep a thread inside one.
        if (holdSeeks.load()) {
            ++heldSeeks;
            while (holdSeeks.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        seeks.push_back(seconds);
        frame_ = std::llround(seconds * fps);
        audioAt_ = seconds;
        return seconds >= 0 && seconds < end;
    }
    bool NextVideoFrame(KerboVE::KerboVEPlayRecord* record) override
    {
        // A slow decoder: with an allowance, a frame only while it lasts,
        // after the frames it skipped to get there.
        if (allowance) {
            const int fetch = ++fetchesBegun;
            for (;;) {
                if (!takeStep()) {
                    lastStarvedFetch = fetch;
                    ++starved;
                    return false;
                }
                if (passing_.load() > 0) {
                    passing_.store(std::max(0, passing_.load() - passedPerStep));
                    continue;
                }
                if (owed_.load() > 0) {
                    --owed_;
                    continue;
                }
                break;
            }
        }
        // A test may hold a fetch on a gate it owns, so that the gate
        // outlives the player should the player go first.
        if (frameGate && frameGate->load()) {
            ++heldFrames;
            while (frameGate->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (frame_ == enterFrom && enterAt > frame_)
            frame_ = enterAt;
        const double t = double(frame_) / fps;
        if (t >= end - 1e-9)
            return false;
        ++frame_;
        ++framesGiven;
        // The frame a skip led to is given: the next one pays the refill.
        if (landing_.exchange(false))
            owed_.store(stepsAfterLanding);
        record->time = t;
        for (int i = 0; i < layers; ++i) {
            KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> picture;
            if (samePicture)
                picture = still_;
            if (!picture) {
                picture = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
                    KerboVE::KerboVEMediaSample::makePicture(width, height, 32, true));
                std::memset(picture->GetBuffer(), 0x80, std::size_t(picture->GetLength()));
                picture->SetTime(t);
                if (samePicture)
                    still_ = picture;
            }
            record->samples.push_back(missingPictures ? KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>() : picture);
            record->masks.push_back({});
        }
        record->missing = missingPictures ? layers : 0;
        return true;
    }
    std::int64_t SkipVideoFramesBefore(double seconds) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::int64_t last = std::max<std::int64_t>(0, std::int64_t(std::ceil(end * fps - 1e-6)) - 1);
        const std::int64_t k = std::min(last, std::int64_t(std::ceil(seconds * fps - 1e-6)));
        if (k <= frame_)
            return 0;
        const std::int64_t skipped = k - frame_;
        frame_ = k;
        framesSkipped += int(skipped);
        if (passedPerStep > 0)
            passing_ += int(skipped);
        ++skips;
        landing_.store(true);
        owed_.store(stepsToLand);
        return skipped;
    }
    bool NextAudioBlock(KerboVE::KerboVEPlayRecord* record) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!sound || audioAt_ >= end - 1e-9)
            return false;
        const int frames = 1024;
        auto block = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
            KerboVE::KerboVEMediaSample::makeSound(44100, 2, 16, frames * 4));
        std::vector<std::int16_t> samples(std::size_t(frames) * 2, sampleValue);
        block->SetData(samples.data(), std::int64_t(samples.size() * 2));
        block->SetTime(audioAt_);
        record->time = audioAt_;
        audioAt_ += double(frames) / 44100.0;
        record->samples.push_back(block);
        return true;
    }
    void SetPlayLength(double seconds) override
    {
        if (seconds > 0)
            end = seconds;
    }
    void Rest() override { ++rests; }

    bool IsOpen()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }
    std::vector<double> Seeks()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seeks;
    }

    std::vector<double> seeks;
    std::atomic<int> opens{0};
    std::atomic<int> framesGiven{0};
    std::atomic<int> framesSkipped{0};
    std::atomic<int> skips{0}; // skips that left out a frame or more
    std::atomic<int> rests{0};
    std::atomic<bool> holdSeeks{false};
    std::atomic<int> heldSeeks{0};
    std::atomic<bool>* frameGate = nullptr;
    std::atomic<int>* allowance = nullptr;
    // With an allowance: 0, the frames a skip leaves out cost nothing;
    // n, every n of them take one step of it, as a decoder that decodes
    // them on its way without converting them does.
    int passedPerStep = 0;
    // With an allowance: the steps a skip's first frame takes beyond its
    // own, as a decoder that seeks to a key frame, and those the frame
    // after it takes, as one whose threads fill again after the seek.
    int stepsToLand = 0;
    int stepsAfterLanding = 0;
    // Frames asked for while the allowance was spent; with an allowance,
    // the fetches begun and the last of them that found it spent.
    std::atomic<int> starved{0};
    std::atomic<int> fetchesBegun{0};
    std::atomic<int> lastStarvedFetch{0};
    // Every layer's picture could not be made.
    bool missingPictures = false;
    // A cut the player enters at its key frame: a fetch of frame enterFrom
    // gives frame enterAt, the ones between left out.
    std::int64_t enterFrom = -1, enterAt = -1;
    std::atomic<int> heldFrames{0};

private:
    bool takeStep()
    {
        int left = allowance->load();
        do {
            if (left <= 0)
                return false;
        } while (!allowance->compare_exchange_weak(left, left - 1));
        return true;
    }

    std::atomic<int> passing_{0}; // skipped frames not yet decoded past
    std::atomic<bool> landing_{false}; // the next frame given is a skip's first
    std::atomic<int> owed_{0};         // steps the next frame takes first
    std::mutex mutex_; // guards the positions
    long long frame_ = 0;
    double audioAt_ = 0;
    bool open_ = false;
    KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> still_;
};
