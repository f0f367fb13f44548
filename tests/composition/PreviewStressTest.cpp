#include "CompositionFixtures.h"
#include "GeneratedMedia.h"

#include "composition/CMoEditablePreviewController.h"
#include "composition/StillPictureDecoding.h"
#include "engine/KerboVEPlayer.h"
#include "model/elements/CTImage.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Every thread's stack, from a debugger attached to this process, or the
// threads' names and kernel waits where none can attach.
void PrintThreadStacks()
{
    std::fflush(nullptr);
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const std::string command = "gdb -batch -nx -p " + std::to_string(getpid()) +
                                " -ex 'set pagination off' -ex 'thread apply all bt' 2>&1";
    if (std::system(command.c_str()) == 0)
        return;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* name) {
            QFile f(tasks.filePath(task + QLatin1Char('/') + QLatin1String(name)));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
        };
        std::fprintf(stderr, "thread %s (%s) waits in %s\n%s\n", qPrintable(task), qPrintable(read("comm")),
                     qPrintable(read("wchan")), qPrintable(read("stack")));
    }
}

// Ends the program with every thread's stack when a stretch of the test
// outlasts its bound: a hang shows where each thread waits instead of
// running into the harness's timeout without a word.
class HangWatchdog {
public:
    HangWatchdog(std::chrono::seconds bound, std::string what)
        : what_(std::move(what)), thread_([this, bound] { watch(bound); })
    {
    }
    ~HangWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    void watch(std::chrono::seconds bound)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (changed_.wait_for(lock, bound, [&] { return done_; }))
            return;
        std::fprintf(stderr, "%s did not end within %lld s; the threads' stacks:\n", what_.c_str(),
                     static_cast<long long>(bound.count()));
        PrintThreadStacks();
        std::abort();
    }

    std::string what_;
    std::mutex mutex_; // guards done_
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// A round's bound, and a step's within it: far above what a round takes
// on a busy machine under the sanitizers.
constexpr std::chrono::seconds kRoundBound{60};
constexpr std::chrono::seconds kStepBound{30};

bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace

// A two-track project whose photo takes a while to decode, opened, moved,
// played and closed again and again: the layers' rests, the seeks, the
// stops and the closes meet each other in every order, and each round
// ends within its bound with the photo and the video shown.
TEST(PreviewStress, OpeningSeekingPlayingAndClosingWithASlowPhotoAlwaysEnds)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GeneratedMedia media;
    const QString video = media.Make(QStringLiteral("video.mp4"),
                                     {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=2", "-g", "15",
                                      "-pix_fmt", "yuv420p"});
    const QString photo = media.Make(QStringLiteral("photo.png"),
                                     {"-f", "lavfi", "-i", "smptebars=size=160x90", "-frames:v", "1"});
    ASSERT_FALSE(video.isEmpty());
    ASSERT_FALSE(photo.isEmpty());
    CPlugInManager plugins;
    StartImagePlugIns(plugins);
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{160, 90, 1.0f});
    StackDocument d(2);
    auto picture = MakeMedia(photo, 100, MediaKind::Image);
    picture->UpdateFacts([](MediaFacts& facts) {
        facts.width = 160;
        facts.height = 90;
    });
    auto still = CTImage::Create(d.Track(1), d.doc, picture);
    still->SetBeginTime(0);
    still->SetEndTime(2);
    still->GetController()->GetImageProperty()->opacity = 50;
    d.Track(1)->AddChild(still);
    d.Clip(2, 0, 2, ElementTypeCode::Video, video);
    d.doc->ApplyDefaultDuration();
    const KerboVE::StillPictureDecode decode = MakeStillPictureDecode(&plugins);

    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        HangWatchdog dog(kRoundBound, "Round " + std::to_string(round) + " of opening, seeking, playing and closing");
        // The photo's first picture takes longer than the video layer's
        // rest time, by more or less.
        const auto slow = std::chrono::milliseconds(2 + 6 * (round % 4));
        KerboVE::TimelinePlayerTimes times;
        times.rest = std::chrono::milliseconds(1 + round % 3);
        auto slowDecode = [decode, slow](const std::u16string& path, int32_t w, int32_t h, float scale,
                                         std::string* error) {
            std::this_thread::sleep_for(slow);
            return decode(path, w, h, scale, error);
        };
        auto holder = std::make_shared<CPreviewEngineHolder>(KerboVE::KerboVERef<KerboVE::KerboVEPlayer>::adopt(
            KerboVE::CreateTimelinePlayer(slowDecode, times)));
        std::atomic<int> rebuilt{0}, rendered{0}, played{0};
        std::shared_ptr<CMoEditablePreviewController> controller;
        PreviewControllerServices s;
        s.holder = holder;
        s.frameRate = [] { return 30.0; };
        s.projectSize = QSize(160, 90);
        s.audio = false;
        s.hooks.previewRebuilt = [&] { ++rebuilt; };
        s.hooks.renderedFrame = [&](QImage, double) { ++rendered; };
        s.hooks.position = [&](double, int source, int) { played += source == 1 ? 1 : 0; };
        controller = std::make_shared<CMoEditablePreviewController>(s);
        controller->Init();

        auto command = std::make_unique<PreviewCommand>();
        command->option = d.doc->BuildPlayOption();
        command->layers = std::make_shared<CMoMultiLayerManager>();
        BuildStack(*command->layers, *d.doc, nullptr);
        d.doc->GetPlayRange(&command->range.start, &command->range.end);
        controller->PushCommand(std::move(command));
        // A step that never comes shows where the threads wait.
        const auto comes = [](const std::function<bool()>& done) {
            const bool came = WaitUntil(done, kStepBound);
            if (!came)
                PrintThreadStacks();
            return came;
        };
        const bool opened = comes([&] { return rebuilt.load() == 1; });
        const double at = 0.1 * (round % 15);
        controller->SeekTo(at);
        const bool sought = opened && comes([&] { return rendered.load() == 1; });
        const int before = played.load();
        controller->Play(at, false);
        // Some rounds close at once while the play starts, the others once
        // it shows frames, after a pause or not.
        bool showed = true;
        if (round % 3 != 0)
            showed = comes([&] { return played.load() >= before + 2; });
        if (round % 3 == 1)
            controller->Pause();
        controller->Close();
        ASSERT_TRUE(opened) << "the composition was never applied";
        ASSERT_TRUE(sought) << "the seek's frame never came";
        ASSERT_TRUE(showed) << "the play showed no frame";
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}
