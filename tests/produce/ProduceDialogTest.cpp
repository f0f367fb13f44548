/*
 * Drives the produce dialog with scripted engine and upload steps in place of real ones and checks
 * what it shows while a run goes on, at its end and after it is closed. FakeEngine and
 * FakeUploader build the steps that Start takes; a step replays its reports through the callback,
 * the dialog turns them into a state, and WaitForEnd handles events until that state is final and
 * the task has stopped. Look then takes one snapshot to compare. Where no run is needed, the tests
 * call OnProduceStatus and OnProduceProgress directly.
 */
#include "common/TempDir.h"
#include "FakeProduceDialogs.h"

#include "core/CAdvancedOptions.h"
#include "produce/CDlgProduceProcess.h"

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace {

using Callback = KerboVE::KerboVETranscoderCallback;

// One engine report of a fake run.
struct Report {
    // Progress reads a as the amount done and b as the total; Status reads only a, cut to an
    // int32_t status code, and leaves b at 0.
    enum Kind { Progress, Status } kind;
    double a = 0, b = 0;
};

// Builds an engine step that owns its script: the lambda copies the reports, so they outlive this
// call. Only the pointer of reason is copied, so it must point to text that lives as long as the
// step, as a string literal does. With untilCancelled the step ignores result: {Progress, 2, 10}
// is sent, the step waits for the cancel, reports Cancelled and returns false.
CProduceTask::ProduceStep FakeEngine(std::vector<Report> reports, bool result, bool untilCancelled = false,
                                     const char* reason = "")
{
    // The reason is written before the first report, so it is set on both ways out, and is an
    // empty string when the case gives none.
    return [=](Callback* callback, QString* why) {
        *why = QString::fromUtf8(reason);
        for (const Report& r : reports) {
            if (r.kind == Report::Progress)
                callback->OnProgress(r.a, r.b);
            else
                callback->OnStatus(int32_t(r.a));
        }
        // This loop ends only when another thread cancels, so the step has to run off the dialog's
        // thread; on that thread the button press could never be handled.
        if (untilCancelled) {
            while (callback->ShouldContinue())
                std::this_thread::yield();
            callback->OnStatus(KerboVE::JobStatus::Cancelled);
            return false;
        }
        return result;
    };
}

// Builds an upload step that reports 40 percent and then its final status. The 40 differs from the
// 50 percent that the engine script `done` reaches, so a bar left at 40 after a refused upload
// shows that the uploader's report moved it.
CProduceTask::UploadStep FakeUploader(UploadFileStatus status, bool untilCancelled = false)
{
    return [=](const ProduceUploadInfo&, IUploadFileCallback* callback) {
        callback->OnUploadProgress(40);
        if (untilCancelled)
            while (callback->ShouldContinueUpload())
                std::this_thread::yield();
        // The callback gets the address of the copy held in the lambda, so the pointer is good
        // only while the step itself exists.
        callback->OnUploadStatus(&status);
    };
}

// What a user would see of the dialog at one moment. Look and the case table both fill it by
// position, so a change in the order of the fields has to be made in all of them.
struct ShownState {
    int state;
    QString text;
    QString button;
    bool enabled;
    bool link;
    int progress;
};

// Waits for two things, since a final state and the end of the task need not come at the same
// moment, and a new Start is refused while a run goes on. qWaitFor handles events between its
// checks, so reports can still reach the dialog. On a time-out the ASSERT leaves only this helper,
// and the calling test goes on with the failure recorded.
void WaitForEnd(CDlgProduceProcess& dialog)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProduceStatus::IsFinal(dialog.State()) && !dialog.Task().IsRunning(); },
                                120000));
    // Handles what was still queued when the wait ended, so the snapshot taken next shows the
    // settled dialog.
    QCoreApplication::processEvents();
}

ShownState Look(const CDlgProduceProcess& d)
{
    return {d.State(), d.StatusText(), d.ButtonText(), d.ButtonEnabled(), d.LinkVisible(), d.Progress()};
}

// home stands before options, so the temporary home exists before the options are built and goes
// only after they are destroyed.
struct DialogFixture : ::testing::Test {
    TempHome home;
    COptions options;
    void SetGpu(int on)
    {
        // The lock holds the options group only until SetGpu returns, so the dialog can read the
        // group afterwards.
        COptionsGroupLock<CAdvancedOptions> a(options.Get<CAdvancedOptions>());
        a->useGpu = on;
    }
};

} // namespace

// A total of zero or less gives -1, meaning that no percentage is known. Otherwise the result is
// held to 0..100: -4 of 10 gives 0, 15 of 10 gives 100, and 1 of 3 gives 33.
TEST(ProduceTask, ProgressPercentages)
{
    const struct { double done, total; int percent; } cases[] = {
        {5, 0, -1}, {5, -3, -1}, {0, 10, 0}, {-4, 10, 0}, {15, 10, 100}, {1, 3, 33}, {10, 10, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProduceTask::ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// Runs every case through one and the same dialog, so a case also fails if the run before it left
// text, progress, a link or a disabled button behind.
TEST_F(DialogFixture, EachReportSequenceEndsInOneShownState)
{
    const QString failed = QStringLiteral("Producing Failed!");
    // Further lines follow the headline after " \n", the engine's reason first and this hint last.
    // The hint needs hardware use switched on and a failed render: the refused upload runs with
    // gpu 1 and must not show it.
    const QString hint = QStringLiteral(" \nPlease disable hardware acceleration from Tools->Options and try again.");
    const QString cancelled = QStringLiteral("Your file rendering has been canceled.");
    // Takes the place of headline, reason and hint together. The two reasons that lead to it end
    // in the system's messages for a full device and for a file above the size limit.
    const QString diskFull = QStringLiteral("The disk is full: the produced file does not fit. Free some space or "
                                            "choose another folder, then produce again.");
    UploadFileStatus good{UploadFileStatus::Success, 0, {}, QStringLiteral("https://video.example/v/1")};
    UploadFileStatus goodNoLink{UploadFileStatus::Success, 0, {}, {}};
    // A success that carries a message still ends as complete; the message is put under the
    // headline, and the empty link keeps the result link hidden.
    UploadFileStatus sharedNot{UploadFileStatus::Success, 0, QStringLiteral("Failed to share video to Twitter!"), {}};
    // This status and the next are both errors, yet they end differently: 12 with "User Canceled."
    // ends as a cancelled run (6), while 3 with "HTTP 500" ends as a failed upload (5) that shows
    // its message.
    UploadFileStatus userCancel{UploadFileStatus::Error, 12, QStringLiteral("User Canceled."), {}};
    UploadFileStatus refused{UploadFileStatus::Error, 3, QStringLiteral("HTTP 500"), {}};
    // engine and upload are the steps given to Start. An empty upload step suits a file-only job;
    // in the Vimeo case "uploader without report" it has to end as a failed upload rather than as
    // complete.
    struct Case {
        const char* name;
        UploadKind kind;
        int gpu;
        CProduceTask::ProduceStep engine;
        CProduceTask::UploadStep upload;
        bool cancelMidway;
        ShownState expected;
    };
    // Half the work, then status 0. A render counts as done only when it reports 0 and also
    // returns true: returning true with no status, or with status 2, is expected to fail.
    const std::vector<Report> done = {{Report::Progress, 5, 10}, {Report::Status, 0}};
    // The last value of each row is the bar at the end. Complete sets it to 100 even though the
    // engine stopped at 50, a failure keeps the last percentage (4 of 10 stays at 40, 20 of 10 is
    // held to 100), and a cancel puts it back to 0. An upload begins again at 0, so one that
    // reports nothing ends at 0 and not at the engine's 50.
    const Case cases[] = {
        {"file done", UploadKind::FileOnly, 0, FakeEngine(done, true), {}, false,
         {7, "Complete", "Finish", true, true, 100}},
        {"progress without total", UploadKind::FileOnly, 0,
         FakeEngine({{Report::Progress, 3, 0}, {Report::Status, 2}}, false), {}, false,
         {3, failed, "Finish", true, false, 0}},
        {"failed with hardware on", UploadKind::FileOnly, 1, FakeEngine({{Report::Status, 2}}, false), {}, false,
         {3, failed + hint, "Finish", true, false, 0}},
        {"failed with the engine's reason", UploadKind::FileOnly, 1,
         FakeEngine({{Report::Status, 2}}, false, false, "the vp8 encoder is not available"), {}, false,
         {3, failed + " \nthe vp8 encoder is not available" + hint, "Finish", true, false, 0}},
        // A full disk is said as such, with no advice about the hardware.
        {"disk full", UploadKind::FileOnly, 1,
         FakeEngine({{Report::Progress, 4, 10}, {Report::Status, 2}}, false, false,
                    "cannot write the output file: No space left on device"),
         {}, false, {3, diskFull, "Finish", true, false, 40}},
        {"over the file size limit", UploadKind::YouTube, 0,
         FakeEngine({{Report::Status, 2}}, false, false, "cannot write the output file: File too large"),
         FakeUploader(good), false, {3, diskFull, "Finish", true, false, 0}},
        {"never reports", UploadKind::FileOnly, 0, FakeEngine({{Report::Progress, 20, 10}}, true), {}, false,
         {3, failed, "Finish", true, false, 100}},
        {"true but failed", UploadKind::FileOnly, 0, FakeEngine({{Report::Status, 2}}, true), {}, false,
         {3, failed, "Finish", true, false, 0}},
        {"cancel while rendering", UploadKind::FileOnly, 0, FakeEngine({{Report::Progress, 2, 10}}, false, true), {},
         true, {6, cancelled, "OK", true, false, 0}},
        {"cancel while rendering an upload", UploadKind::Vimeo, 0, FakeEngine({}, false, true), FakeUploader(good),
         true, {6, cancelled, "OK", true, false, 0}},
        {"upload with link", UploadKind::YouTube, 0, FakeEngine(done, true), FakeUploader(good), false,
         {7, "Complete", "Finish", true, true, 100}},
        {"upload without link", UploadKind::Vimeo, 0, FakeEngine(done, true), FakeUploader(goodNoLink), false,
         {7, "Complete", "Finish", true, false, 100}},
        {"upload whose share page could not open", UploadKind::Vimeo, 0, FakeEngine(done, true),
         FakeUploader(sharedNot), false, {7, "Complete \nFailed to share video to Twitter!", "Finish", true, false, 100}},
        {"uploader cancelled", UploadKind::YouTube, 0, FakeEngine(done, true), FakeUploader(userCancel), false,
         {6, cancelled, "OK", true, false, 0}},
        {"upload refused", UploadKind::Vimeo, 1, FakeEngine(done, true), FakeUploader(refused), false,
         {5, "Uploading Failed! \nHTTP 500", "Finish", true, false, 40}},
        {"uploader without report", UploadKind::Vimeo, 0, FakeEngine(done, true), {}, false,
         {5, "Uploading Failed! \nThe upload ended without a result.", "Finish", true, false, 0}},
        {"cancel while uploading", UploadKind::Vimeo, 0, FakeEngine(done, true), FakeUploader(userCancel, true), true,
         {6, cancelled, "OK", true, false, 0}},
    };
    CDlgProduceProcess dialog(nullptr, &options);
    dialog.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Start, so that a failure in this run is worded for this case's hardware
        // setting.
        SetGpu(c.gpu);
        ProduceJob job;
        job.uploadKind = c.kind;
        job.output.outputPath = home.file(QStringLiteral("out.mp4"));
        dialog.SetJob(job);
        ASSERT_TRUE(dialog.Start(c.engine, c.upload));
        // A second start while the run goes on is refused.
        if (c.cancelMidway) {
            EXPECT_FALSE(dialog.Start(c.engine, c.upload));
            // The case's name decides which state to wait for, so renaming a case can change the
            // test. "cancel while rendering an upload" is a Vimeo job whose engine waits, so
            // Rendering is expected; in "cancel while uploading" the engine finishes at once and
            // the uploader waits.
            const int running = c.kind == UploadKind::FileOnly || std::string(c.name).find("rendering") != std::string::npos
                                    ? ProduceStatus::Rendering
                                    : ProduceStatus::Uploading;
            // The press must not come before this state: while the run is only starting the button
            // does nothing, so the fake step would never be told to stop and WaitForEnd would time
            // out.
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.State() == running; }, 60000));
            EXPECT_TRUE(dialog.Taskbar().Visible());
            // Escape changes nothing; the first press disables the button.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_TRUE(dialog.isVisible());
            dialog.OnCancelButton();
            // Disabled only until the run ends; the snapshot below expects the button enabled
            // again, now reading "OK".
            EXPECT_FALSE(dialog.ButtonEnabled());
        }
        WaitForEnd(dialog);
        const ShownState s = Look(dialog);
        EXPECT_EQ(s.state, c.expected.state);
        EXPECT_EQ(s.text, c.expected.text);
        EXPECT_EQ(s.button, c.expected.button);
        EXPECT_EQ(s.enabled, c.expected.enabled);
        EXPECT_EQ(s.link, c.expected.link);
        EXPECT_EQ(s.progress, c.expected.progress);
        // Every end takes the progress off the launcher button.
        EXPECT_FALSE(dialog.Taskbar().Visible());
        // Spaces become underscores, so "file done" is kept as produce_dialog_file_done.
        KeepScreenshot(dialog, QStringLiteral("produce_dialog_%1").arg(QString::fromLatin1(c.name).replace(u' ', u'_')));
        // The finished run is closed by the button: the frame is told.
        int closed = 0;
        // The connection has to be undone in the same pass: the lambda refers to this pass's
        // closed, while the dialog lives on into the next case.
        auto connection = QObject::connect(&dialog, &CDlgProduceProcess::produceClosed, [&] { ++closed; });
        dialog.OnCancelButton();
        QObject::disconnect(connection);
        EXPECT_EQ(closed, 1);
        // Closing brings the dialog back to its resting look, from which the next case starts.
        EXPECT_EQ(dialog.State(), ProduceStatus::Closed);
        EXPECT_EQ(dialog.Progress(), 0);
        EXPECT_EQ(dialog.ButtonText(), QStringLiteral("Cancel"));
        EXPECT_FALSE(dialog.LinkVisible());
    }
}

// Closing the window and pressing Return do what the button does in the current state: cancel
// while the run goes on, close once it has ended, and nothing while it is starting.
TEST_F(DialogFixture, CloseRequestsActAsTheButton)
{
    SetGpu(0);
    CDlgProduceProcess dialog(nullptr, &options);
    dialog.show();
    ProduceJob job;
    job.output.outputPath = home.file(QStringLiteral("made/out.mp4"));
    dialog.SetJob(job);
    ASSERT_TRUE(dialog.Start(FakeEngine({}, false, true)));
    // As with the button, the close request only cancels once rendering has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.State() == ProduceStatus::Rendering; }, 60000));
    // The window's close request cancels a running run and keeps the window.
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    // The cancel is only a request at this point; the engine step ends when its loop next asks
    // ShouldContinue.
    EXPECT_TRUE(dialog.Task().IsCancelled());
    WaitForEnd(dialog);
    EXPECT_EQ(dialog.State(), ProduceStatus::Cancelled);
    int closed = 0;
    QObject::connect(&dialog, &CDlgProduceProcess::produceClosed, [&] { ++closed; });
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(closed, 1);
    // Pressing while the run is only starting does nothing.
    dialog.OnProduceStatus(ProduceStatus::Started, {}, {});
    dialog.OnCancelButton();
    EXPECT_EQ(dialog.State(), ProduceStatus::Started);
    EXPECT_TRUE(dialog.ButtonEnabled());
}

// The launcher button follows the run: shown at 0 when it starts, the
// engine's and the uploader's percent held to 0..100, off at every end, and
// a report that arrives after the end does not bring it back.
TEST_F(DialogFixture, LauncherProgressFollowsTheRun)
{
    // Nothing is started here; the reports are made by hand, so their order is fixed, including
    // the late one.
    CDlgProduceProcess dialog(nullptr, &options);
    struct Step {
        int status; // -1: a progress report of `percent`
        int percent;
        bool visible;
        int shown;
    };
    // Each row builds on the one before. 150 shows as 100 and -5 as 0; after Complete only the
    // visibility changes, so the 70 stays and a late 90 is ignored, until the next Started shows
    // the progress again at 0.
    const Step steps[] = {
        {ProduceStatus::Started, 0, true, 0},   {ProduceStatus::Rendering, 0, true, 0}, {-1, 40, true, 40},
        {-1, 150, true, 100},                   {-1, -5, true, 0},                      {ProduceStatus::Uploading, 0, true, 0},
        {-1, 70, true, 70},                     {ProduceStatus::Complete, 0, false, 70}, {-1, 90, false, 70},
        {ProduceStatus::Closed, 0, false, 70},  {ProduceStatus::Started, 0, true, 0},    {-1, 30, true, 30},
        {ProduceStatus::Cancelled, 0, false, 30}, {ProduceStatus::Started, 0, true, 0},  {ProduceStatus::ProduceFailed, 0, false, 0},
        {ProduceStatus::Started, 0, true, 0},   {ProduceStatus::UploadFailed, 0, false, 0},
    };
    // Counts from 0 for the failure message: step 8 is the 90 that arrives after Complete.
    int i = 0;
    for (const Step& s : steps) {
        if (s.status < 0)
            dialog.OnProduceProgress(s.percent);
        else
            dialog.OnProduceStatus(s.status, {}, {});
        EXPECT_EQ(dialog.Taskbar().Visible(), s.visible) << "step " << i;
        EXPECT_EQ(dialog.Taskbar().Percent(), s.shown) << "step " << i;
        ++i;
    }
}

// The result link: with no file manager on the bus, "Show file in folder"
// opens the produced file's folder; an upload's link opens only when it is
// https.
TEST_F(DialogFixture, TheResultLinkOpensTheFolderOrTheHttpsShareLink)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-bus");
    // Puts the variable back on every way out, including a failed ASSERT, since the environment is
    // shared by all tests of the process. A null array means it was not set before, so it is
    // removed again rather than set to an empty value.
    struct Restore {
        QByteArray bus;
        ~Restore() { bus.isNull() ? void(qunsetenv("DBUS_SESSION_BUS_ADDRESS")) : void(qputenv("DBUS_SESSION_BUS_ADDRESS", bus)); }
    } restore{bus};
    UrlCatcher files(QStringLiteral("file"));
    UrlCatcher web(QStringLiteral("https"));
    UrlCatcher plain(QStringLiteral("http"));
    CDlgProduceProcess dialog(nullptr, &options);
    // uploadKind stays at its default here, for which the result link leads to the folder:
    // films/out.mp4 opens films.
    ProduceJob job;
    job.output.outputPath = home.file(QStringLiteral("films/out.mp4"));
    dialog.SetJob(job);
    dialog.OnProduceStatus(ProduceStatus::Complete, {}, {});
    dialog.OnOpenResult();
    ASSERT_EQ(files.opened.size(), 1);
    EXPECT_EQ(files.opened.front().toLocalFile(), home.file(QStringLiteral("films")));

    for (const char* link : {"https://video.example/v/1", "http://video.example/v/2"}) {
        job.uploadKind = UploadKind::Vimeo;
        dialog.SetJob(job);
        // The third argument is the share link, as an uploader would have reported it.
        dialog.OnProduceStatus(ProduceStatus::Complete, {}, QString::fromLatin1(link));
        dialog.OnOpenResult();
    }
    // Both links were tried, but only the https one was opened. The http link does not fall back
    // to the folder either, so the count of opened files stays at 1.
    ASSERT_EQ(web.opened.size(), 1);
    EXPECT_EQ(web.opened.front(), QUrl(QStringLiteral("https://video.example/v/1")));
    EXPECT_TRUE(plain.opened.isEmpty());
    EXPECT_EQ(files.opened.size(), 1);
}
