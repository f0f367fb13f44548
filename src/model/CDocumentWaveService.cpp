/*
 * Builds waveform samples and drawable outlines on one worker thread. MakeJob copies an element's
 * view into a job, Enqueue stores it under the mutex, and run takes jobs one at a time and hands
 * them to BuildWaveform, which appends samples in passes and rebuilds the outline after each.
 * Results go into the shared waveform store, and the job's poster announces them by element id.
 * Enqueue and Stop notify wake_, on which the worker sleeps while idle or waiting for peaks.
 */
#include "model/CDocumentWaveService.h"

#include "core/CDpiHelper.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudioStream.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>

void CDocumentWaveService::post(const WaveformJob& job)
{
    if (job.poster)
        job.poster(job.elementId, job.document);
}

// thread_ is declared last in the class, so the mutex, the queue and the stop flag exist before
// run can touch them.
CDocumentWaveService::CDocumentWaveService() : thread_([this] { run(); }) {}

CDocumentWaveService::~CDocumentWaveService()
{
    Stop();
}

void CDocumentWaveService::Stop()
{
    stopping_ = true;
    {
        // Taking the mutex closes the gap between the worker's test of stopping_ and its going to
        // sleep; without it the notification could fall into that gap and be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        wake_.notify_all();
    }
    // False on a second call, so the destructor may follow an explicit Stop.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
}

size_t CDocumentWaveService::PendingJobs() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
}

void CDocumentWaveService::Enqueue(WaveformJob job, bool priority)
{
    if (stopping_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    PutJob(jobs_, std::move(job), priority);
    wake_.notify_all();
}

void CDocumentWaveService::PutJob(std::deque<WaveformJob>& jobs, WaveformJob job, bool urgent)
{
    job.urgent = urgent;
    // The newer job carries the element's view as it is now.
    const auto same = std::find_if(jobs.begin(), jobs.end(), [&](const WaveformJob& j) {
        // An outline-only job and a full job of the same element count as different and can both
        // be queued. A replacement keeps the old job's place in the queue but brings its own
        // urgent flag, so a plain job can also take the urgency away.
        return j.elementId == job.elementId && j.outlineOnly == job.outlineOnly;
    });
    if (same != jobs.end())
        *same = std::move(job);
    else
        jobs.push_back(std::move(job));
}

bool CDocumentWaveService::TakeNextJob(std::deque<WaveformJob>& jobs, WaveformJob* job)
{
    if (jobs.empty())
        return false;
    auto next = std::find_if(jobs.begin(), jobs.end(), [](const WaveformJob& j) { return j.urgent; });
    if (next == jobs.end())
        next = jobs.begin();
    *job = std::move(*next);
    jobs.erase(next);
    return true;
}

void CDocumentWaveService::AddJob(const std::shared_ptr<CTAudioStream>& element, bool priority)
{
    if (element)
        Enqueue(MakeJob(*element), priority);
}

void CDocumentWaveService::RebuildOutline(const std::shared_ptr<CTAudioStream>& element)
{
    if (!element)
        return;
    WaveformJob job = MakeJob(*element);
    job.outlineOnly = true;
    Enqueue(std::move(job), true);
}

WaveformJob CDocumentWaveService::MakeJob(const CTAudioStream& element)
{
    WaveformJob job;
    job.elementId = element.GetId();
    const DocumentPtr document = element.GetDocument();
    job.document = document;
    if (document)
        job.poster = document->Services().waveformPoster;
    job.audio = element.GetAudioMediaInfo();
    CPropertyController* c = element.GetController();
    const std::shared_ptr<CAudioProperty> property = c ? c->GetAudioProperty() : nullptr;
    if (property) {
        job.enabled = property->enabled != 0;
        job.waveform = property->GetWaveformStore();
        job.envelope = property->GetGainSlot();
    }
    job.height = element.GetBodyRect().Height();
    job.scale = property ? property->GetEnvelopeScale() : 1.0;
    job.speed = c ? c->GetClipSpeed() : 1.0;
    // Columns are divided by the speed here and in BuildOutline, so zero, negative, infinite and
    // NaN values become 1.0.
    if (!(job.speed > 0) || !std::isfinite(job.speed))
        job.speed = 1.0;
    job.samplesPerPixel = element.GetWaveformScale();
    IViewer* viewer = element.GetViewer();
    double from = 0, to = 0;
    // Without a viewer or a visible range the job has no columns: samples can still be collected,
    // but the outline is just its baseline points.
    if (!viewer || !element.GetVisibleTimeRange(&from, &to))
        return job;
    const int e = viewer->TimeToPixels(from, true, 1), f = viewer->TimeToPixels(to, true, 1);
    job.firstColumn = e;
    // Freeze frames in source time: a column inside one shows no sound.
    std::vector<std::pair<double, double>> frozen;
    if (CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr)
        for (const FreezeFramePtr& fr : frames->GetFreezeFrames())
            frozen.push_back({element.GetSourceBegin() + element.ConvertTimeBySpeed(fr->GetBeginTime() - element.GetBeginTime(), 1),
                              element.GetSourceBegin() + element.ConvertTimeBySpeed(fr->GetEndTime() - element.GetBeginTime(), 1)});
    const int columns = std::clamp(f - e, 0, 1 << 20);
    job.columnSourceTimes.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i) {
        const double t = viewer->PixelsToTime(i, true) + from;
        // A range holds its begin but not its end. The -1.0 stored for a frozen column tells
        // BuildOutline to draw it flat and to take no samples for it.
        const bool inFreeze = std::any_of(frozen.begin(), frozen.end(),
                                          [&](const auto& r) { return t >= r.first && t < r.second; });
        job.columnSourceTimes.push_back(inFreeze ? -1.0 : t);
        // Column i is drawn at x = i / speed, so at speed 2 column 100 takes the time of pixel 50
        // and doubles it to get back to source time.
        job.columnEnvelopeTimes.push_back(viewer->PixelsToTime(int(i / job.speed), true) * job.speed);
    }
    return job;
}

void CDocumentWaveService::BuildOutline(const WaveformJob& job)
{
    if (!job.waveform)
        return;
    const std::vector<std::uint16_t> samples = job.waveform->CopySamples();
    const EnvelopeSnapshotPtr envelope = job.envelope ? job.envelope->Load() : nullptr;
    std::vector<QPoint> outline{QPoint(0, job.height)}, displayed{QPoint(0, job.height)};
    const double w = job.samplesPerPixel > 0 ? job.samplesPerPixel : 1.0;
    int skip = 0;
    for (size_t i = 0; i < job.columnSourceTimes.size(); ++i) {
        const int x = int(i / job.speed);
        if (job.columnSourceTimes[i] < 0) {
            ++skip;
            outline.push_back(QPoint(x, job.height));
            displayed.push_back(QPoint(x, job.height));
            continue;
        }
        // Frozen columns use up no samples: with w = 4, firstColumn = 0 and 10 frozen columns
        // passed, column 30 reads up to index 80 and not 120.
        const double l = (double(i) - skip) * w + job.firstColumn * w;
        if (l >= double(samples.size()))
            break;
        const size_t hi = std::min(size_t(l), samples.size() - 1);
        // With w = 4 and l = 20 this is 17, so the column takes the highest of samples 17 to 20
        // and the next column starts at 21.
        const size_t lo = size_t(std::max(1.0, std::trunc(l - w) + 1));
        int h = 0;
        for (size_t k = lo; k <= hi; ++k)
            h = std::max(h, int(samples[k]));
        const int u = envelope ? envelope->ValueAt(job.columnEnvelopeTimes[i]) : 100;
        outline.push_back(QPoint(x, h));
        // The gain is a percentage and y grows downwards: with height 60, peak 40, gain 50 and
        // scale 1 the point lies 20 above the baseline, at y = 40.
        displayed.push_back(QPoint(x, job.height - int(u * (h * job.scale) * 0.01)));
    }
    const int lastX = outline.back().x();
    outline.push_back(QPoint(lastX, job.height));
    displayed.push_back(QPoint(lastX, job.height));
    job.waveform->StoreOutline(std::move(outline), std::move(displayed));
}

void CDocumentWaveService::BuildWaveform(const WaveformJob& job, const std::function<bool()>& keepRunning,
                                      const std::function<bool(std::chrono::milliseconds)>& waitForPeaks)
{
    if (!job.audio || !job.waveform || !job.enabled)
        return;
    if (job.outlineOnly || job.waveform->IsComplete()) {
        BuildOutline(job);
        post(job);
        return;
    }
    size_t taken = 0, last = 0;
    const int fullHeight = CDpiHelper::ScaleY(100);
    // Maps the audio's full-scale peak to fullHeight: if these are 200 and 100, a byte of 50
    // becomes 25. With no full-scale peak the bytes keep their value, up to the clamp.
    const double s = job.audio->fullScalePeak > 0 ? double(fullHeight) / job.audio->fullScalePeak : 1.0;
    std::vector<std::uint8_t> bytes;
    while (keepRunning() && !job.waveform->IsComplete()) {
        // Wait for the peaks, waking at once when asked to stop.
        while (job.audio->peakState.load() != CAudioInfo::kPeaksReady) {
            if (!waitForPeaks(std::chrono::milliseconds(10)))
                return;
        }
        const size_t end = job.audio->CopyPeaks(taken, kPeaksPerPass, bytes);
        if (!keepRunning())
            return;
        std::vector<std::uint16_t> samples;
        samples.reserve(bytes.size());
        for (std::uint8_t b : bytes)
            samples.push_back(std::uint16_t(std::clamp(int(b * s), 0, fullHeight)));
        job.waveform->AppendSamples(samples);
        BuildOutline(job);
        // An end that has not moved since the last pass means no new peaks came, so the samples
        // are complete; audio without peaks ends here on the first pass. This closing pass leaves
        // the loop without calling post.
        if (end == last) {
            job.waveform->MarkComplete();
            break;
        }
        last = end;
        if (!keepRunning())
            return;
        post(job);
        taken = end;
    }
}

void CDocumentWaveService::run()
{
    auto keepRunning = [this] { return !stopping_.load(); };
    auto waitForPeaks = [this](std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The predicate ignores wake-ups from Enqueue, so the wait ends on a stop or after the
        // given time, and newly queued jobs stay in the queue until the current one is done.
        wake_.wait_for(lock, d, [this] { return stopping_.load(); });
        return !stopping_.load();
    };
    for (;;) {
        WaveformJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_.load() || !jobs_.empty(); });
            if (stopping_)
                return;
            // The lock ends with this block, so other threads can queue jobs while this one is
            // being built.
            TakeNextJob(jobs_, &job);
        }
        try {
            BuildWaveform(job, keepRunning, waitForPeaks);
        } catch (...) {
            // A damaged job must not end the worker; the element keeps the
            // waveform it has, and the reason is traced.
            platform::traceException(QStringLiteral("waveform of element %1").arg(job.elementId));
        }
    }
}
