/*
 * Exercises the recording controller against fake capture libraries: which exports it calls and in
 * what order, what it writes into the settings record, and how pause, delete and destruction
 * behave. A typical test builds a fixture, sets options, starts a recording and then reads the
 * record, the call log or the scripted user's questions. Options are set before the start, since
 * the values are checked in the record of that run. The placement test at the end needs no
 * controller and works on rectangles alone.
 */
#include "TranscribeSupport.h"

#include "recorder/RecorderTexts.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace recorder;


TEST(TranscribeController, CallsTheLibrariesInOrder)
{
    TranscribeFixture f;
    f.controller->SetMicrophone(true);
    ASSERT_TRUE(f.controller->StartRecording()) << f.controller->LastError().toStdString();
    EXPECT_TRUE(f.controller->IsPending());
    // Pausing and resuming go through the same exports, so these two toggles give the first two
    // Pause pairs in the list. The third pair comes from DeleteRecording, which pauses before it
    // asks.
    f.controller->TogglePause();
    f.controller->TogglePause();
    f.ui.confirmAnswer = true;
    ASSERT_TRUE(f.controller->DeleteRecording());
    f.controller.reset();
    // The list is compared whole, so an extra call fails as much as a lacking one. Video starts
    // first but audio stops first, and both waits come after both stops.
    EXPECT_EQ(f.calls(), QStringList({"InitVideoRecorder", "InitAudioRecorder", "StartVideoRecorder",
                                      "StartAudioRecorder", "PauseVideoRecorder", "PauseAudioRecorder",
                                      "PauseVideoRecorder", "PauseAudioRecorder", "PauseVideoRecorder",
                                      "PauseAudioRecorder", "StopAudioRecorder", "StopVideoRecorder",
                                      "WaitVideoStopEventEnd", "WaitAudioStopEventEnd", "FreeVideoRecorder"}));
}

TEST(TranscribeController, WithoutSoundTheAudioLibraryIsPreparedButNeverStarted)
{
    TranscribeFixture f;
    ASSERT_TRUE(f.controller->StartRecording());
    f.controller->TogglePause();
    f.controller.reset();
    // The log is read after the controller is gone, so the two negative checks cover the calls
    // made during its destruction as well.
    const QStringList calls = f.calls();
    EXPECT_TRUE(calls.contains("InitAudioRecorder"));
    EXPECT_FALSE(calls.contains("StartAudioRecorder"));
    EXPECT_FALSE(calls.contains("PauseAudioRecorder"));
}

TEST(TranscribeController, AMissingLibraryOrExportStartsNothing)
{
    // The first variant fails over a single export, the second over the library file. Either way
    // not even InitVideoRecorder is called, so no recording begins that could not be stopped
    // later.
    for (const char* variant : {"nostop", "absent"}) {
        SCOPED_TRACE(variant);
        TranscribeFixture f(variant);
        EXPECT_FALSE(f.controller->StartRecording());
        EXPECT_FALSE(f.controller->IsPending());
        EXPECT_FALSE(f.controller->LibrariesReady());
        EXPECT_FALSE(f.controller->LastError().isEmpty());
        if (QByteArray(variant) == "nostop")
            EXPECT_TRUE(f.controller->LastError().contains("StopVideoRecorder"));
        else
            EXPECT_TRUE(f.controller->LastError().contains("libvorcap.so"));
        // Pause and delete touch only the controller's own state now.
        f.controller->TogglePause();
        // With nothing pending, delete returns false before it reaches the user, which is why the
        // list of questions stays empty.
        EXPECT_FALSE(f.controller->DeleteRecording());
        EXPECT_FALSE(f.controller->SaveRecording());
        f.controller.reset();
        const QStringList calls = f.calls();
        EXPECT_FALSE(calls.contains("InitVideoRecorder"));
        EXPECT_FALSE(calls.contains("StartVideoRecorder"));
        EXPECT_TRUE(f.ui.questions.isEmpty());
    }
}

TEST(TranscribeController, FillsTheRecord)
{
    TranscribeFixture f;
    // The two odd sizes are rounded in different directions: the width goes down from 801 to 800,
    // which Region() reports too, while the height goes up from 451 to 452.
    f.controller->SetRegion(10, 20, 801, 451);
    f.controller->SetSystemAudio(true);
    f.controller->SetMicrophoneDevice(3);
    f.controller->SetMonitorCount(2);
    FontRecord font;
    font.height = -24;
    f.controller->SetCaption(true, font, QStringLiteral("Hello"), 5, 0x0000FF, 0x00FF00, true);
    ASSERT_TRUE(f.controller->StartRecording());
    const RecordingSettings& r = f.controller->Record();
    EXPECT_EQ(r.Video->Width, 800);
    EXPECT_EQ(f.controller->Region().width(), 800);
    EXPECT_EQ(r.Video->Height, 452); // made even by the capture library
    EXPECT_EQ(r.Video->RegionLeft, 10);
    EXPECT_EQ(r.Video->RegionTop, 20);
    EXPECT_EQ(r.Video->FramesPerSecond, 30);
    EXPECT_EQ(r.Audio->Channels, 2);
    EXPECT_EQ(r.Audio->BitsPerSample, 16);
    EXPECT_EQ(r.Audio->SamplesPerSecond, 48000);
    EXPECT_EQ(r.Audio->InputDevice, 3);
    EXPECT_EQ(r.Audio->SystemAudio, 1);
    // Choosing a microphone device does not switch the microphone on; AudioEnabled is 1 here
    // because of the system audio.
    EXPECT_EQ(r.Audio->Microphone, 0);
    EXPECT_EQ(r.AudioEnabled, 1);
    EXPECT_EQ(r.MonitorCount, 2u);
    EXPECT_EQ(r.UseEngineEncoder, 1);
    EXPECT_EQ(r.CaptionEnabled, 1);
    EXPECT_EQ(r.CaptionPosition, 5);
    EXPECT_EQ(r.CaptionTextColor, 0x0000FFu);
    EXPECT_EQ(r.CaptionFont.height, -24);
    // No length is passed, so fromUtf16 reads up to a zero: the text in the record must be
    // terminated, and so must the folder below.
    EXPECT_EQ(QString::fromUtf16(r.CaptionText), QStringLiteral("Hello"));
    // The libraries work in a folder of the run's own inside the chosen one.
    const QString folder = QString::fromUtf16(r.TempFolder);
    // absolutePath() is the parent, so this holds only when the run's folder lies directly in the
    // chosen one.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(f.temp()).absoluteFilePath());
    EXPECT_NE(folder, f.temp());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(TranscribeController, FrameRateChoices)
{
    // The rate of 120 given for 0, 6 and -1 is not the default: a controller whose choice is never
    // set records at 30, as FillsTheRecord shows.
    const std::pair<int, int> cases[] = {{1, 60}, {3, 15}, {5, 1}, {0, 120}, {6, 120}, {-1, 120}};
    for (auto [choice, fps] : cases) {
        TranscribeFixture f;
        f.controller->SetFrameRateChoice(choice);
        ASSERT_TRUE(f.controller->StartRecording());
        EXPECT_EQ(f.controller->Record().Video->FramesPerSecond, fps) << choice;
    }
}

TEST(TranscribeController, WatermarkThatCannotLoadIsTurnedOff)
{
    TranscribeFixture f;
    const QString broken = f.home.file(QStringLiteral("broken.png"));
    ASSERT_TRUE(writeTestFile(broken, "not a picture"));
    f.controller->SetWatermark(true, 3, broken, 60);
    ASSERT_TRUE(f.controller->StartRecording());
    // The start succeeds although the file is no picture; the failure shows only as a cleared flag
    // and a null image.
    EXPECT_EQ(f.controller->Record().WatermarkEnabled, 0);
    EXPECT_EQ(f.controller->Record().WatermarkImage, nullptr);

    TranscribeFixture g;
    const QString good = g.home.file(QStringLiteral("mark.png"));
    QImage mark(7, 5, QImage::Format_ARGB32);
    mark.fill(qRgba(10, 20, 30, 128));
    ASSERT_TRUE(mark.save(good));
    g.controller->SetWatermark(true, 3, good, 60);
    ASSERT_TRUE(g.controller->StartRecording());
    const RecordingSettings& r = g.controller->Record();
    EXPECT_EQ(r.WatermarkEnabled, 1);
    EXPECT_EQ(r.WatermarkPosition, 3);
    EXPECT_EQ(r.WatermarkOpacity, 60);
    ASSERT_NE(r.WatermarkImage, nullptr);
    EXPECT_EQ(r.WatermarkImage->width, 7);
    // 7 pixels of 4 bytes make 28, so the rows carry no padding.
    EXPECT_EQ(r.WatermarkImage->stride, 28);
    // The mark has red 10, green 20, blue 30 and alpha 128. Blue arrives as 30 and not as 15,
    // which multiplying by 128 / 255 would give, so the colours are kept unpremultiplied.
    const std::uint8_t* p = r.WatermarkImage->pixels;
    EXPECT_EQ(p[0], 30); // blue first
    EXPECT_EQ(p[3], 128);

    // A file that is not there never turns the watermark on.
    TranscribeFixture h;
    h.controller->SetWatermark(true, 3, h.home.file(QStringLiteral("none.png")), 60);
    ASSERT_TRUE(h.controller->StartRecording());
    EXPECT_EQ(h.controller->Record().WatermarkEnabled, 0);
}

TEST(TranscribeController, WebcamSizeIsAShareOfTheFrame)
{
    TranscribeFixture f;
    const std::pair<int, int> cases[] = {{10, 10}, {0, 1}, {-5, 1}, {100, 100}, {250, 100}};
    for (auto [given, kept] : cases) {
        // The share is limited to 1 to 100 when it is set, so -5 is stored as 1 and 250 as 100,
        // and the record shows it without a recording being started.
        f.controller->SetWebcam(true, nullptr, nullptr, 9, given);
        EXPECT_EQ(f.controller->Record().WebcamSize, kept) << given;
    }
}

TEST(TranscribeController, DeleteAsksAndCancelRestoresThePause)
{
    TranscribeFixture f;
    ASSERT_TRUE(f.controller->StartRecording());
    // While recording: it pauses to ask, and Cancel resumes.
    f.ui.confirmAnswer = false;
    EXPECT_FALSE(f.controller->DeleteRecording());
    EXPECT_EQ(f.ui.questions.size(), 1);
    EXPECT_FALSE(f.controller->IsPaused());
    EXPECT_TRUE(f.controller->IsPending());
    // One call pauses for the question and the other resumes after the refusal.
    EXPECT_EQ(f.calls().count("PauseVideoRecorder"), 2);

    // While paused: Cancel leaves it paused.
    f.controller->TogglePause();
    EXPECT_FALSE(f.controller->DeleteRecording());
    EXPECT_TRUE(f.controller->IsPaused());
    // The third call is the test's own toggle. A recording that is already paused is not toggled
    // for the question; doing so would have resumed it.
    EXPECT_EQ(f.calls().count("PauseVideoRecorder"), 3);

    f.ui.confirmAnswer = true;
    EXPECT_TRUE(f.controller->DeleteRecording());
    EXPECT_FALSE(f.controller->IsPending());
    // With nothing pending this returns true without asking, where DeleteRecording returns false.
    // The 3 questions are the two refused ones and the one confirmed.
    EXPECT_TRUE(f.controller->DeleteIfRecording());
    EXPECT_EQ(f.ui.questions.size(), 3);
}

TEST(TranscribeController, DestroyingARecordingStopsWithoutAQuestionAndKeepsTheUsersFiles)
{
    TranscribeFixture f;
    const QString video = f.home.file(QStringLiteral("made.mp4"));
    ASSERT_TRUE(writeTestFile(video, "frames"));
    // Set after the fixture is built, because its constructor clears this variable, and before the
    // recording starts.
    qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(video));
    // What the user keeps in the chosen temporary folder is never touched.
    const QString mine = QDir(f.temp()).filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeTestFile(mine, "mine"));
    QDir().mkpath(QDir(f.temp()).filePath(QStringLiteral("empty")));
    ASSERT_TRUE(f.controller->StartRecording());
    // Both paths are copied out now, as the controller and its record are gone after the reset.
    const QString work = f.controller->WorkFolder();
    const QString temp = QString::fromUtf16(f.controller->Record().Video->TempVideoPath);
    ASSERT_TRUE(QFileInfo::exists(temp));
    f.controller.reset();
    EXPECT_TRUE(f.ui.questions.isEmpty());
    const QStringList calls = f.calls();
    EXPECT_TRUE(calls.contains("StopVideoRecorder"));
    EXPECT_TRUE(calls.contains("WaitVideoStopEventEnd"));
    EXPECT_EQ(calls.last(), QStringLiteral("FreeVideoRecorder"));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_FALSE(QFileInfo::exists(work));
    // The user's file and even an empty folder survive beside the removed work folder, so the
    // clean-up must keep to what the run itself made.
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo(QDir(f.temp()).filePath(QStringLiteral("empty"))).isDir());
}

TEST(TranscribeController, ElapsedTimeLeavesPausesOut)
{
    TranscribeFixture f;
    auto t = std::chrono::steady_clock::now();
    // The controller asks this function for the time, and the lambda reads t by reference, so time
    // passes only when the test adds to t.
    f.controller->SetClock([&t] { return t; });
    EXPECT_EQ(f.controller->GetElapsedSeconds(), 0.0);
    ASSERT_TRUE(f.controller->StartRecording());
    t += std::chrono::seconds(1000);
    f.controller->TogglePause();
    t += std::chrono::seconds(10);
    // The 10 seconds spent in the pause are not counted, so the value stays at 1000.
    EXPECT_DOUBLE_EQ(f.controller->GetElapsedSeconds(), 1000.0);
    f.controller->TogglePause();
    t += std::chrono::milliseconds(2725900);
    // 1000 s before the pause and 2725.9 s after it make 3725.9. The cast below drops the
    // fraction, and 3725 = 1 * 3600 + 2 * 60 + 5 reads 01:02:05.
    EXPECT_NEAR(f.controller->GetElapsedSeconds(), 3725.9, 1e-6);
    EXPECT_EQ(FormatElapsedTime(std::uint64_t(f.controller->GetElapsedSeconds())), QStringLiteral("01:02:05"));
}

TEST(TranscribeController, MainWindowPlacementBesideTheRegion)
{
    const QRect monitor(0, 0, 1920, 1080);
    const QRect window(0, 0, 400, 200);
    // Some rows have room on more than one side and so fix the preference. The first could go
    // below or to the right and goes below, at y = 100 + 480 = 580; the fourth could go left or
    // right and goes left, at x = 500 - 400 = 100. In the second, x = 1700 would run off the
    // monitor, so it becomes 1920 - 400 = 1500.
    struct Case {
        QRect region;
        bool placed;
        QPoint at;
    } cases[] = {
        {QRect(100, 100, 640, 480), true, QPoint(100, 580)},     // below
        {QRect(1700, 100, 200, 480), true, QPoint(1500, 580)},   // below, shifted to stay on the monitor
        {QRect(100, 700, 640, 380), true, QPoint(100, 500)},     // above
        {QRect(500, 100, 640, 980), true, QPoint(100, 100)},     // left
        {QRect(0, 100, 640, 980), true, QPoint(640, 100)},       // right
        {QRect(0, 0, 1920, 1080), false, QPoint()},              // no room: it stays
    };
    for (const Case& c : cases) {
        QPoint at;
        EXPECT_EQ(PlaceBesideRegion(window, c.region, monitor, &at), c.placed);
        if (c.placed) {
            EXPECT_EQ(at, c.at);
        }
    }
}
