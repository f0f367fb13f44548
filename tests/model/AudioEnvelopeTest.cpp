/*
 * Checks the volume envelope of a sound and the background job that turns decoded peaks into its
 * waveform. The envelope tests set control points on one sound and compare interpolated percents,
 * fades, JSON keys and pixel rows with values worked out by hand. The waveform tests follow a job
 * through its stages: MakeJob takes what the worker needs from the element, PutJob and TakeNextJob
 * order the queue, and BuildWaveform fills the samples in chunks and posts the element's id. Some
 * run the job on the test's own thread; others start a real service and must guard shared state,
 * because its posts and traces come from the worker.
 */
#include "ModelFixtures.h"

#include "model/CAudioInfo.h"
#include "model/properties/CAudioProperty.h"
#include "model/CDocumentWaveService.h"
#include "model/elements/CTAudio.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {
// A 10 s sound cut from 20 s of decoded media, so it stops half way through its source unless a
// test moves the source end. It has no peaks; a test that needs a waveform appends them and sets
// peakState itself.
struct SoundFixture {
    SoundFixture()
    {
        media = std::make_shared<CAudioInfo>();
        media->fullPath = QStringLiteral("/m/song.mp3");
        media->state = MediaState::Decoded;
        media->SetDuration(20);
        // The tests run the waveform job themselves.
        f.doc->StopWaveformService();
        sound = CTAudio::Create(f.track, f.doc, media);
        sound->SetEndTime(10);
        sound->SetSourceEnd(10);
        f.track->AddChild(sound);
        audio = sound->GetController()->GetEnabledAudioProperty();
    }
    // Replaces the whole envelope. made.empty() is true for the first pair alone, so the first
    // point becomes the default one and the rest ordinary ones.
    void points(std::initializer_list<std::pair<double, int>> list)
    {
        audio->ClearControlPoints();
        std::vector<ControlPointPtr> made;
        for (auto [t, p] : list)
            made.push_back(audio->MakeControlPoint(t, p, made.empty(), false));
        audio->AddControlPoints(made);
    }
    // Declared first and so destroyed last: the document outlives the media and the sound that are
    // built on it.
    DocumentFixture f;
    std::shared_ptr<CAudioInfo> media;
    std::shared_ptr<CTAudio> sound;
    CAudioProperty* audio = nullptr;
};
} // namespace

TEST(VolumeEnvelope, GainAtAnyTime)
{
    SoundFixture s;
    // A new sound already holds a default point of 100 %, so it has a gain before a test sets any
    // points.
    EXPECT_EQ(s.audio->EnvelopeValueAt(3.0), 100);
    s.points({{0, 100}, {2, 50}});
    // Between points the percent is linear and cut to a whole number: at 0.5 s it is 100 - 50 *
    // 0.25 = 87.5, read as 87. Outside the points the nearest one holds, so 3.0 gives 50 and -1.0
    // gives 100.
    const std::pair<double, int> cases[] = {{1.0, 75}, {0.5, 87}, {3.0, 50}, {2.0, 50}, {-1.0, 100}};
    for (auto [t, v] : cases) {
        EXPECT_EQ(s.audio->EnvelopeValueAt(t), v) << t;
        // The snapshot has its own lookup and must agree with the property at the same times,
        // rounding included.
        EXPECT_EQ(s.audio->GetEnvelopeSnapshot()->ValueAt(t), v) << t;
    }
    // An empty envelope is 100 %, never undefined.
    s.audio->ClearControlPoints();
    EXPECT_EQ(s.audio->EnvelopeValueAt(1.0), 100);
    EXPECT_EQ(EnvelopeSnapshot().ValueAt(1.0), 100);
    // A point at a taken time is not added.
    s.points({{0, 100}, {2, 50}});
    s.audio->AddControlPoint(s.audio->MakeControlPoint(2.0, 10, 0, false));
    EXPECT_EQ(s.audio->GetControlPoints().size(), 2u);
}

TEST(VolumeEnvelope, FadesInAndOut)
{
    SoundFixture s;
    s.sound->SetSourceBegin(4);
    s.sound->SetSourceEnd(14);
    s.points({{0, 100}, {5, 80}, {9, 60}});
    // Control points are in source time, so the fade starts at 4, where the sound enters its
    // media, and not at 0.
    s.audio->ApplyFadeIn();
    std::vector<double> times;
    for (const auto& p : s.audio->GetControlPoints())
        times.push_back(p->timestamp);
    ASSERT_EQ(times.size(), 5u);
    // One frame at 30 fps before the fade there is an extra point, which keeps the envelope in
    // front of the fade from sloping down to its zero.
    EXPECT_NEAR(times[1], 4 - 1 / 30.0, 1e-9);
    EXPECT_EQ(s.audio->EnvelopeValueAt(4.0), 0);
    // On the old line from 80 % at 5 s to 60 % at 9 s, 7 s gives 80 - 20 * 2 / 4 = 70: the fade
    // leaves the envelope from there on as it was.
    EXPECT_EQ(s.audio->EnvelopeValueAt(7.0), 70);
    EXPECT_TRUE(s.audio->GetControlPoints().front()->isDefault);

    // A sound that plays its media to the end gets no point after it.
    SoundFixture e;
    // The media lasts 20 s, so the fade's zero point falls exactly on its end and has to stay the
    // last point.
    e.sound->SetSourceEnd(20);
    e.audio->ApplyFadeOut();
    EXPECT_EQ(e.audio->EnvelopeValueAt(20.0), 0);
    EXPECT_EQ(e.audio->GetControlPoints().back()->timestamp, 20.0);
}

TEST(VolumeEnvelope, ProjectKeys)
{
    SoundFixture s;
    Json::Value out(Json::objectValue);
    s.audio->WriteJson(out);
    ASSERT_EQ(out["attributesAudioControlPoints"].size(), 1u);
    EXPECT_EQ(out["attributesAudioControlPoints"][0]["percent"].asInt(), 100);
    EXPECT_EQ(out["attributesAudioControlPoints"][0]["default"].asInt(), 1);
    Json::Value v4;
    // The older format counts time in frames: 90 frames at 30 per second are read as 3 s.
    Json::Reader().parse(R"({"attributesAudioControlPoints":[{"timestamp":90,"percent":40}]})", v4);
    s.audio->ReadJsonV4(v4);
    EXPECT_NEAR(s.audio->GetControlPoints()[0]->timestamp, 3.0, 1e-9);
    // Without points the default point comes back.
    s.audio->ReadJson(Json::Value(Json::objectValue));
    ASSERT_EQ(s.audio->GetControlPoints().size(), 1u);
    EXPECT_EQ(s.audio->EnvelopeValueAt(5.0), 100);
}

TEST(VolumeEnvelope, PercentAndPixels)
{
    const TRect body(0, 0, 100, 100);
    // The scale has two straight parts. 0 to 100 % takes the lower 60 pixels, so 50 % is 100 - 30
    // = 70; 100 to 500 % takes the upper 40, so 300 % is 40 - 40 * 200 / 400 = 20.
    const std::pair<int, int> cases[] = {{0, 100}, {50, 70}, {100, 40}, {300, 20}, {500, 0}};
    for (auto [p, y] : cases)
        EXPECT_EQ(CAudioProperty::PercentToY(body, p), y) << p;
    SoundFixture s;
    s.points({{0, 100}, {2, 50}});
    // Two points on one pixel column: no division by zero.
    for (const auto& p : s.audio->GetControlPoints())
        p->position = QPoint(10, p->percent);
    // The points now sit at (10, 100) and (10, 50). Both left of that column and on it, the second
    // point's row is the answer.
    EXPECT_EQ(s.audio->EnvelopeYAtX(body, 5), 50);
    EXPECT_EQ(s.audio->EnvelopeYAtX(body, 10), 50);
}

TEST(VolumeEnvelope, SelectingShowsTheEnvelope)
{
    SoundFixture s;
    s.sound->Select(1);
    EXPECT_EQ(s.audio->envelopeShown, 1);
    s.sound->Select(0);
    EXPECT_EQ(s.audio->envelopeShown, 0);
    // 2.9999995 s counts as 3 s for an audio effect.
    s.sound->SetEndTime(2.9999995);
    EXPECT_TRUE(s.sound->CanAcceptAudioEffect());
    s.sound->SetEndTime(2.99);
    EXPECT_FALSE(s.sound->CanAcceptAudioEffect());
}

TEST(WaveformService, BuildsInChunksAndStopsPromptly)
{
    SoundFixture s;
    // Ten peaks more than one pass takes, so the job needs a second, short chunk.
    std::vector<std::uint8_t> peaks(CDocumentWaveService::kPeaksPerPass + 10, 50);
    s.media->AppendPeaks(peaks);
    s.media->peakState = CAudioInfo::kPeaksReady;
    WaveformJob job = CDocumentWaveService::MakeJob(*s.sound);
    int posts = 0;
    job.poster = [&](std::int32_t id, std::weak_ptr<CTDocument>) {
        EXPECT_EQ(id, s.sound->GetId());
        ++posts;
    };
    CDocumentWaveService::BuildWaveform(job, [] { return true; }, [](auto) { return true; });
    EXPECT_EQ(posts, 2); // one per chunk
    EXPECT_EQ(s.audio->CopySamples().size(), peaks.size());
    EXPECT_TRUE(s.sound->IsWaveformComplete());

    // Peaks that never arrive: the wait ends as soon as the stop comes.
    SoundFixture never;
    WaveformJob waiting = CDocumentWaveService::MakeJob(*never.sound);
    int waits = 0;
    // The last callable is asked while the job waits for peaks and returns whether to go on. It
    // answers true, true, then false, so the job gives up at the third call.
    CDocumentWaveService::BuildWaveform(waiting, [] { return true; }, [&](auto) { return ++waits < 3; });
    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(never.audio->CopySamples().empty());

    // A running service with a stuck job is stopped and joined.
    CDocumentWaveService service;
    service.Enqueue(waiting, true);
    service.Stop();
    EXPECT_EQ(service.PendingJobs(), 0u);
    EXPECT_EQ(never.f.doc->GetWaveformService(), nullptr);
}

TEST(WaveformService, AJobKeepsNoLivePropertyAndFillsTheStoreTheElementShows)
{
    SoundFixture s;
    std::vector<std::uint8_t> peaks(300, 40);
    s.media->AppendPeaks(peaks);
    s.media->peakState = CAudioInfo::kPeaksReady;
    // An element of its own, outside the track, so that dropping it frees
    // its sound property.
    auto loose = CTAudio::Create(s.f.track, s.f.doc, s.media);
    loose->SetEndTime(10);
    loose->SetSourceEnd(10);
    // The test takes its own share of the store before the element goes, so it can still look at
    // the result afterwards.
    const std::shared_ptr<WaveformStore> store = loose->GetController()->GetAudioProperty()->GetWaveformStore();
    std::weak_ptr<CAudioProperty> property = loose->GetController()->GetAudioProperty();
    WaveformJob job = CDocumentWaveService::MakeJob(*loose);
    // Frees the element and its property while the job is still pending; the job may share the
    // store but must not own the property.
    loose.reset();
    EXPECT_TRUE(property.expired()) << "the worker's job keeps the UI thread's property alive";

    CDocumentWaveService::BuildWaveform(job, [] { return true; }, [](auto) { return true; });
    EXPECT_EQ(store->CopySamples().size(), peaks.size());
    EXPECT_TRUE(store->IsComplete());

    // A job made while the sound is off builds nothing, whatever the
    // property says by the time the worker runs.
    s.audio->enabled = 0;
    WaveformJob off = CDocumentWaveService::MakeJob(*s.sound);
    // Switched on again before the build, so an empty result shows that the job uses the state
    // taken by MakeJob.
    s.audio->enabled = 1;
    CDocumentWaveService::BuildWaveform(off, [] { return true; }, [](auto) { return true; });
    EXPECT_TRUE(s.audio->CopySamples().empty());
}

namespace {
std::mutex g_tracedMutex; // guards g_traced
std::condition_variable g_tracedChanged;
QStringList g_traced;
// Runs on whichever thread writes the trace, here the service's worker, hence the lock. The
// notification wakes the test that waits for its line.
void keepTraced(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_tracedMutex);
    g_traced << line;
    g_tracedChanged.notify_all();
}
} // namespace

TEST(WaveformService, AFailingJobIsTracedWithItsReasonAndTheWorkerGoesOn)
{
    SoundFixture s;
    s.media->AppendPeaks(std::vector<std::uint8_t>(100, 50));
    s.media->peakState = CAudioInfo::kPeaksReady;
    {
        // Lines kept from an earlier run must not satisfy the wait below.
        std::lock_guard<std::mutex> lock(g_tracedMutex);
        g_traced.clear();
    }
    platform::setTraceSink(&keepTraced);
    std::atomic<int> posted{0};
    WaveformJob failing = CDocumentWaveService::MakeJob(*s.sound);
    // The exception leaves the poster on the worker thread, where it would end the process if the
    // service did not catch it.
    failing.poster = [](std::int32_t, std::weak_ptr<CTDocument>) { throw std::runtime_error("poster fault"); };
    WaveformJob fine = CDocumentWaveService::MakeJob(*s.sound);
    fine.outlineOnly = true;
    fine.poster = [&](std::int32_t, std::weak_ptr<CTDocument>) { ++posted; };
    CDocumentWaveService service;
    service.Enqueue(failing, false);
    service.Enqueue(fine, false);
    {
        std::unique_lock<std::mutex> lock(g_tracedMutex);
        const QString expected = QStringLiteral("waveform of element %1: poster fault").arg(s.sound->GetId());
        // EXPECT and not ASSERT: a failed wait must still reach the end of the test, where the
        // service is stopped and the trace sink is taken away.
        EXPECT_TRUE(
            g_tracedChanged.wait_for(lock, std::chrono::seconds(20), [&] { return g_traced.contains(expected); }))
            << g_traced.join(u'|').toStdString();
    }
    // Polls for up to 2000 * 10 ms = 20 s. The counter is atomic because the worker raises it.
    for (int i = 0; i < 2000 && posted.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(posted.load(), 1); // the next job still ran
    // The worker is stopped before the sink is removed, so it writes no trace while the sink
    // changes.
    service.Stop();
    platform::setTraceSink(nullptr);
}

TEST(WaveformService, LiveDocumentWorkerPostsIdsAndStopsPromptly)
{
    // These three are declared ahead of the document because its poster captures them by
    // reference; they have to outlive the worker.
    std::mutex mutex; // guards posts
    std::condition_variable posted;
    std::vector<std::pair<std::int32_t, std::weak_ptr<CTDocument>>> posts;
    // The worker posts through the document's own poster.
    DocumentServices services;
    services.waveformPoster = [&](std::int32_t id, std::weak_ptr<CTDocument> document) {
        std::lock_guard<std::mutex> lock(mutex);
        posts.emplace_back(id, std::move(document));
        posted.notify_all();
    };
    DocumentFixture f(services);
    ASSERT_TRUE(f.doc->GetWaveformService());
    auto ready = std::make_shared<CAudioInfo>();
    ready->SetDuration(10);
    ready->AppendPeaks(std::vector<std::uint8_t>(250000, 50));
    ready->peakState = CAudioInfo::kPeaksReady;
    auto sound = CTAudio::Create(f.track, f.doc, ready);
    sound->SetEndTime(10);
    sound->SetSourceEnd(10);
    f.track->AddChild(sound);
    // The query has a side effect the test relies on: it hands the sound to the document's
    // waveform service.
    EXPECT_TRUE(sound->IsInAppDocument()); // queues the job
    {
        // One message per chunk of peaks: 102400, 204800 and 250000.
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(20), [&] { return posts.size() >= 3; }));
        for (const auto& [id, document] : posts) {
            EXPECT_EQ(id, sound->GetId());
            EXPECT_EQ(document.lock(), f.doc);
        }
    }
    // Holds as soon as the third message is in, because a chunk is stored before its message is
    // posted.
    EXPECT_EQ(sound->GetAudioProperty()->CopySamples().size(), 250000u);

    // A job whose peaks never come is waiting when the document stops its
    // worker; the stop does not wait for the peaks.
    auto never = std::make_shared<CAudioInfo>();
    never->SetDuration(10);
    // No peaks are appended and peakState stays as it was made, so this job can only wait.
    auto silent = CTAudio::Create(f.track, f.doc, never);
    silent->SetBeginTime(11);
    silent->SetEndTime(20);
    f.track->AddChild(silent);
    silent->IsInAppDocument();
    // A stop that waited for the peaks would wait for ever; the bound only
    // catches one that waits a while, far past what any machine's load adds.
    const auto start = std::chrono::steady_clock::now();
    f.doc->StopWaveformService();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(f.doc->GetWaveformService(), nullptr);
    EXPECT_TRUE(silent->GetAudioProperty()->CopySamples().empty());
}

TEST(WaveformService, UrgentJobsGoFirstInArrivalOrderAndARequeueKeepsItsPlace)
{
    // PutJob and TakeNextJob work on a plain queue, so the order can be checked without a thread.
    std::deque<WaveformJob> jobs;
    auto put = [&](int element, bool urgent) {
        WaveformJob job;
        job.elementId = element;
        CDocumentWaveService::PutJob(jobs, std::move(job), urgent);
    };
    // -1 stands for an empty queue; the element ids used here are all positive.
    auto next = [&] {
        WaveformJob job;
        return CDocumentWaveService::TakeNextJob(jobs, &job) ? job.elementId : -1;
    };
    put(1, false);
    put(2, false);
    put(3, false);
    put(1, false);
    EXPECT_EQ(jobs.size(), 3u) << "one job per element";
    put(2, true);
    EXPECT_EQ(next(), 2) << "the urgent job first";
    EXPECT_EQ(next(), 1) << "a requeued job keeps its place";
    put(4, true);
    put(5, true);
    EXPECT_EQ(next(), 4) << "the first urgent job in arrival order";
    // The queue holds 3 and an urgent 5. Putting 5 again clears its urgency but not its place, so
    // 3, which came earlier, is next.
    put(5, false);
    EXPECT_EQ(next(), 3) << "queued again without urgency, the job loses its priority";
    EXPECT_EQ(next(), 5);
    EXPECT_EQ(next(), -1);
}
