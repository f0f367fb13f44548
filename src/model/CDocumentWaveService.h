#pragma once

#include "model/CAudioInfo.h"
#include "model/properties/CAudioProperty.h"

#include <QPoint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CTAudioStream;
class CTDocument;

// What the waveform worker needs of one element, copied on the UI thread
// when the job is queued: the worker never reads the element, its sound
// property, its document or the timeline window.  It writes into the
// waveform store it shares with the property and reads the envelope the
// property publishes.
struct WaveformJob {
    std::int32_t elementId = -1;
    std::weak_ptr<CTDocument> document;
    AudioInfoPtr audio;
    bool enabled = false; // the element's sound, as it was when the job was made
    std::shared_ptr<WaveformStore> waveform;
    std::shared_ptr<const EnvelopeGainSlot> envelope;
    bool outlineOnly = false;
    // Taken before the jobs that are not, in arrival order among themselves.
    bool urgent = false;
    // The outline's columns: for each, the source time of its samples or a
    // negative value inside a freeze frame, and the envelope's source time.
    std::vector<double> columnSourceTimes;
    std::vector<double> columnEnvelopeTimes;
    int firstColumn = 0;
    double samplesPerPixel = 1;
    double scale = 1;
    int height = 0;
    double speed = 1;
    // Where "the element's waveform changed" goes: the document's
    // waveformPoster (DocumentServices), called on the worker.
    std::function<void(std::int32_t elementId, std::weak_ptr<CTDocument> document)> poster;
};

// The document's waveform worker: builds the waveform samples and outline of
// audio-stream elements on its own thread.  Stopped and joined by Stop (also
// from the destructor); reports by element id through the job's poster.
class CDocumentWaveService {
public:
    CDocumentWaveService();
    ~CDocumentWaveService();
    CDocumentWaveService(const CDocumentWaveService&) = delete;
    CDocumentWaveService& operator=(const CDocumentWaveService&) = delete;

    // UI thread: queues the element's job (or moves it forward).
    void AddJob(const std::shared_ptr<CTAudioStream>& element, bool priority);
    // UI thread: rebuilds the outline from the samples already taken.
    void RebuildOutline(const std::shared_ptr<CTAudioStream>& element);
    void Enqueue(WaveformJob job, bool priority);
    // Sets the stop flag, wakes the worker, joins it and drops the jobs.
    void Stop();
    size_t PendingJobs() const;

    // The job of an element, its view parameters taken now (UI thread).
    static WaveformJob MakeJob(const CTAudioStream& element);
    // The worker's body for one job; keepRunning answers false once asked
    // to stop.  Public for tests.
    static void BuildWaveform(const WaveformJob& job, const std::function<bool()>& keepRunning,
                              const std::function<bool(std::chrono::milliseconds)>& waitForPeaks);
    static void BuildOutline(const WaveformJob& job);

    static constexpr size_t kPeaksPerPass = 102400;

    // The queue's rules, public for tests: a job of an element already
    // queued takes that job's place and sets its urgent flag; the next job
    // is the first urgent one, else the first.
    static void PutJob(std::deque<WaveformJob>& jobs, WaveformJob job, bool urgent);
    static bool TakeNextJob(std::deque<WaveformJob>& jobs, WaveformJob* job);

private:
    void run();
    static void post(const WaveformJob& job);

    mutable std::mutex mutex_; // guards jobs_
    std::condition_variable wake_;
    std::deque<WaveformJob> jobs_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
