/*
 * Runs merge, mix and mux jobs to a final status, and separately encodes single frames into an
 * output file. A job option is dispatched to its run function with a JobContext that carries the
 * callback in and the error text out. The encoder places each sample in a frame slot by its time
 * and needs Initialize before WriteSample, then Finish. Each object guards its state with its own
 * mutex, and the two share nothing.
 */
#include "engine/JobRunner.h"

#include "engine/JobContext.h"
#include "engine/OutputFile.h"

#include "platform/LargeBlockMemory.h"
#include "platform/Trace.h"

#include <QString>

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

namespace KerboVE {

namespace {

class JobRunnerImpl final : public KerboVEJobRunner {
public:
    explicit JobRunnerImpl(EngineModel::Enum model) : model_(model) {}

    void SetCallback(KerboVETranscoderCallback* callback) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback_ = callback;
    }

    bool Run(KerboVEJobOption* option) override
    {
        JobContext job;
        job.model = model_;
        {
            // The callback is copied, and the lock is not held while the job runs: SetCallback and
            // GetLastError do not wait for it, and a new callback counts from the next Run. The
            // old one must therefore live until this Run returns.
            std::lock_guard<std::mutex> lock(mutex_);
            job.callback = callback_;
        }
        JobStatus::Enum status = JobStatus::Failed;
        try {
            // The option's class and its GetJobKind must agree. A merge option that reports
            // another kind matches no branch and ends as an unknown job kind, with status still at
            // its initial Failed.
            if (!option)
                job.error = "no job was given";
            else if (auto* merge = dynamic_cast<KerboVELayerMergeOption*>(option); merge && option->GetJobKind() == JobKind::Merge)
                status = runMergeJob(*merge, job);
            else if (auto* mix = dynamic_cast<KerboVEMixAudioOption*>(option); mix && option->GetJobKind() == JobKind::Mix)
                status = runMixJob(*mix, job);
            else if (auto* mux = dynamic_cast<KerboVEMuxVideoAudioOption*>(option); mux && option->GetJobKind() == JobKind::Mux)
                status = runMuxJob(*mux, job);
            else
                job.error = "unknown job kind " + std::to_string(option->GetJobKind());
        } catch (const std::bad_alloc&) {
            status = JobStatus::Failed;
            job.error = "out of memory";
        }
        // The job's frames are gone: the idle program is back to its size.
        platform::ReturnFreedMemory();
        if (status == JobStatus::Failed)
            platform::traceFailure(QString::fromStdString("engine job failed: " + job.error));
        {
            // Stored before OnStatus is called and with the lock released again, so a handler can
            // call GetLastError and get this run's reason without deadlock. Any status but Failed
            // clears the text.
            std::lock_guard<std::mutex> lock(mutex_);
            lastError_ = status == JobStatus::Failed ? job.error : std::string();
        }
        if (job.callback)
            job.callback->OnStatus(status);
        return status == JobStatus::Finished;
    }

    std::string GetLastError() const override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastError_;
    }

private:
    const EngineModel::Enum model_;
    mutable std::mutex mutex_; // guards callback_ and lastError_
    KerboVETranscoderCallback* callback_ = nullptr;
    std::string lastError_;
};

class VideoEncoderImpl final : public KerboVEVideoEncoder {
public:
    bool Initialize(KerboVEEncoderOption* option) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An encoder holds one output at a time: a second Initialize is refused until Finish has
        // let go of the first.
        if (!option || out_ || !option->GetOutputVideoInfo())
            return false;
        KerboVEVideoStreamInfo* v = option->GetOutputVideoInfo();
        KerboVEVideoStreamInfo* in = option->GetInputVideoInfo();
        VideoOutputSettings vs;
        vs.codecId = v->GetCodec() ? v->GetCodec() : codecs::H264;
        // Width and height each fall back on their own: display size, then coded size, then the
        // input's, else 0. With a display width of 0 and a width of 1920, 1920 is used.
        vs.width = v->GetDisplayWidth() > 0 ? v->GetDisplayWidth() : v->GetWidth() > 0 ? v->GetWidth() : in ? in->GetWidth() : 0;
        vs.height = v->GetDisplayHeight() > 0 ? v->GetDisplayHeight() : v->GetHeight() > 0 ? v->GetHeight() : in ? in->GetHeight() : 0;
        vs.frameRate = v->GetFrameRate() > 0 ? v->GetFrameRate() : in && in->GetFrameRate() > 0 ? in->GetFrameRate() : 30;
        vs.bitRate = v->GetBitRate();
        vs.parameter = v->GetCodecParameter();
        vs.useGpu = option->GetUseGpu();
        vs.gpuType = option->GetGpuType();
        vs.live = true;
        auto out = std::make_unique<OutputFile>();
        std::string error;
        if (!out->open(option->GetOutputPath(), &vs, nullptr, &error)) {
            platform::traceFailure(QString::fromStdString("engine encoder: " + error));
            return false;
        }
        // The rate is read back from the opened output, not taken from the settings, so slots are
        // counted at the rate the output reports. out_ is set only after a successful open, so a
        // failed one can be tried again.
        fps_ = av_q2d(out->frameRate());
        out_ = std::move(out);
        return true;
    }

    bool WriteSample(int32_t stream, KerboVEMediaSample* sample) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!out_ || stream != 0 || !sample)
            return false;
        // Frames are placed by their time. One whose slot is taken is
        // dropped: moving it on would push every later frame a slot late,
        // and the picture would run longer than its sound.
        const int64_t index = std::isfinite(sample->GetTime()) ? std::llround(sample->GetTime() * fps_) : next_;
        // At 30 fps a sample at 0.5 s takes slot 15 and next_ becomes 16. One at 0.51 s also
        // rounds to 15 and is dropped; one at 0.6 s goes to slot 18, passing over 16 and 17. A
        // sample whose time is not finite takes next_ itself.
        if (index < next_) {
            ++slotTaken_;
            platform::traceWarning(QStringLiteral("engine encoder: the frame at %1 s is dropped, its slot is taken")
                                .arg(sample->GetTime()));
            return false;
        }
        std::string error;
        if (!out_->writeVideo(*sample, index, &error)) {
            // Traced once: a full disk refuses every frame after the first.
            if (writeError_.load() == 0)
                platform::traceFailure(QString::fromStdString("engine encoder: " + error));
            // Set after the test above, which needs the earlier value to recognise the first
            // failure. next_ stays as it was, so the failed slot remains free.
            writeError_.store(out_->writeError());
            return false;
        }
        next_ = index + 1;
        return true;
    }

    bool Finish() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!out_)
            return false;
        std::string error;
        const bool ok = out_->finish(&error);
        if (!ok)
            platform::traceFailure(QString::fromStdString("engine encoder: " + error));
        // Released whether or not finish succeeded, so a second Finish returns false.
        out_.reset();
        return ok;
    }

    // Atomic and read without the mutex, so a caller can ask while a write is in progress.
    int32_t GetWriteError() const override { return writeError_.load(); }

private:
    std::mutex mutex_; // guards out_ and the frame count
    std::unique_ptr<OutputFile> out_;
    double fps_ = 30;
    int64_t next_ = 0;
    int64_t slotTaken_ = 0;
    std::atomic<int32_t> writeError_{0};
};

} // namespace

// No pointer is kept here: the new object is the caller's.
KerboVEJobRunner* makeJobRunner(EngineModel::Enum model)
{
    return new JobRunnerImpl(model);
}

// The model is ignored; each one gets the same encoder.
KerboVEVideoEncoder* makeVideoEncoder(EngineModel::Enum)
{
    return new VideoEncoderImpl;
}

} // namespace KerboVE
