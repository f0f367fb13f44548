/*
 * Drives the audio recorder page with a fake microphone backend and replaced library services, so
 * neither a sound device nor a dialog is needed. The page owns the backend, while the test and the
 * backend share one log: the test sets devices and failures there, and the backend notes its calls
 * and the callbacks it is handed. Tests call those callbacks from a second thread, as a sound
 * server would, then process events before they look at the pane. Saving, importing and warnings
 * end up in lists of the fixture.
 */
#include "LibraryTestSupport.h"

#include "library/CAudioRecorderWnd.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoTimerStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A sound system and recording library of the test's own: it records what
// the pane asks and writes a small WAV as the recording.
struct FakeMicrophones final : IMicrophoneBackend {
    // Shared between test and backend because the page owns the backend: the log outlives a page
    // that make() replaces and serves the next one too.
    struct Log {
        std::vector<std::string> calls;
        std::vector<platform::AudioSource> devices;
        bool meterOpens = true;
        bool starts = true;
        QString recorded;
        int startedDevice = -1;
        MicrophoneFormat format;
        // Points at the caller's flag and not at a copy. It is read even after a recording has
        // ended, so the caller has to keep the flag alive that long.
        const std::atomic<int>* aborted = nullptr;
        // Empty unless a meter was opened and not closed since, so a test may call it only while
        // the meter runs.
        std::function<void(int)> onLevel;
        std::function<void()> devicesChanged;
    };
    explicit FakeMicrophones(std::shared_ptr<Log> log) : log(std::move(log)) {}

    std::vector<platform::AudioSource> Microphones() override { return log->devices; }
    bool OpenMeter(const QString& source, std::function<void(int)> onLevel) override
    {
        // Noted before the outcome is decided, so a refused meter appears among the calls as well.
        log->calls.push_back("meter " + source.toStdString());
        if (log->meterOpens)
            log->onLevel = std::move(onLevel);
        return log->meterOpens;
    }
    void CloseMeter() override
    {
        log->calls.push_back("close meter");
        log->onLevel = nullptr;
    }
    bool StartRecording(int microphone, const MicrophoneFormat& format, const QString& folder,
                        const std::atomic<int>* aborted) override
    {
        log->calls.push_back("start " + std::to_string(microphone));
        // A refused start is listed in the calls but leaves the device, format, flag and file of
        // the log as they were.
        if (!log->starts)
            return false;
        log->startedDevice = microphone;
        log->format = format;
        log->aborted = aborted;
        log->recorded = QDir(folder).filePath(QStringLiteral("take.wav"));
        // Only the first 16 bytes look like a WAV header and 200 filler bytes follow. That is
        // enough to recognise the file after it was saved elsewhere, but it is not playable sound.
        writeTestFile(log->recorded, QByteArray("RIFF....WAVEfmt ") + QByteArray(200, '\x01'));
        return true;
    }
    void StopRecording() override { log->calls.push_back("stop"); }
    QString FinishRecording() override
    {
        // Hands out the path set by the last successful start; the path stays in the log, so a
        // test can check afterwards whether the file is gone.
        log->calls.push_back("finish");
        return log->recorded;
    }
    void WatchDevices(std::function<void()> changed) override { log->devicesChanged = std::move(changed); }
    std::shared_ptr<Log> log;
};

class AudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The position in this list is the microphone number that StartRecording receives: 0 is
        // the USB one, 1 the built-in one.
        log->devices = {{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone"), false},
                        {QStringLiteral("alsa_input.pci"), QStringLiteral("Built-in Audio"), false}};
        services.tip = &tip;
        services.showWarning = [this](const QString& text) { warnings << text; };
        // Takes the place of the save dialog: it answers with saveAs, and an empty saveAs plays
        // the user cancelling.
        services.pickSaveFile = [this](const QString&, const QString& filter, const QString& start) {
            filters << filter;
            starts << start;
            return saveAs;
        };
        services.importMediaFiles = [this](const QStringList& files) {
            // Adds the single paths to one flat list, so its size counts files over all imports,
            // repeats included.
            imported << files;
            return true;
        };
        services.stopPreviewPlayback = [this] { ++previewStops; };
        make();
    }
    void make()
    {
        // The old page goes first. With the assignment alone the new page would be built while the
        // old one still lived, and both backends would write to the same log.
        page.reset();
        page = std::make_unique<CAudioRecorderWnd>(services, QStringLiteral("Audio Recorder"), nullptr,
                                                   std::make_unique<FakeMicrophones>(log));
        page->resize(296, 520);
        page->Layout(page->rect());
        // The page has to be shown because isVisible() on a button is false as long as a parent is
        // hidden.
        page->show();
        QApplication::processEvents();
    }
    CAudioRecorderLibrarySubWnd* pane() const { return page->Pane(); }
    QStringList listed() const
    {
        QStringList items;
        for (int i = 0; i < pane()->DeviceList()->count(); ++i)
            items << pane()->DeviceList()->itemText(i);
        return items;
    }
    void click(QWidget* button)
    {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }

    LibraryFixture fixture;
    CTipWindow tip;
    LibraryServices services;
    std::shared_ptr<FakeMicrophones::Log> log = std::make_shared<FakeMicrophones::Log>();
    // Declared after the tip, services and log, so it is destroyed before them.
    std::unique_ptr<CAudioRecorderWnd> page;
    QStringList warnings, filters, starts, imported;
    QString saveAs;
    int previewStops = 0;
};

} // namespace

TEST_F(AudioRecorderTest, TheMeterListensOnlyWhileTheTabIsSelectedAndLevelsCrossToTheWindow)
{
    EXPECT_EQ(listed(), (QStringList{"USB Microphone", "Built-in Audio"}));
    // Start is available before the tab is selected: an idle meter alone does not shut it.
    EXPECT_TRUE(pane()->StartButton()->IsEnabledState());
    EXPECT_FALSE(pane()->MeterRunning());

    page->Activate();
    ASSERT_TRUE(pane()->MeterRunning());
    EXPECT_EQ(log->calls.back(), "meter alsa_input.usb");
    // A level from the sound server's thread lands on the meter.
    std::thread server([this] { log->onLevel(300); });
    // Joined before the events are processed, so the level has been handed over by then and a
    // queued delivery can reach the pane.
    server.join();
    QApplication::processEvents();
    EXPECT_EQ(pane()->Level(), 300);

    // Another microphone: the meter listens to it instead.
    pane()->DeviceList()->setCurrentIndex(1);
    // Called directly, so the check does not depend on the box announcing a change made in code.
    pane()->OnDeviceSelected(1);
    EXPECT_EQ(log->calls.back(), "meter alsa_input.pci");

    page->Deactivate();
    EXPECT_FALSE(pane()->MeterRunning());
    EXPECT_EQ(log->calls.back(), "close meter");

    // The remembered microphone is chosen again after a refresh.
    log->devices.insert(log->devices.begin(), {QStringLiteral("alsa_input.hdmi"), QStringLiteral("HDMI In"), false});
    // The inserted device moves "Built-in Audio" from index 1 to index 2. Keeping the index would
    // now select "USB Microphone", so the choice has to follow the device.
    pane()->RefreshDevices();
    EXPECT_EQ(pane()->DeviceList()->currentText(), QStringLiteral("Built-in Audio"));
}

TEST_F(AudioRecorderTest, WithoutMicrophonesOrAMeterTheStartIsShut)
{
    log->devices.clear();
    // A page built anew meets the empty list from its start, not through a refresh.
    make();
    EXPECT_EQ(listed(), QStringList{"No microphone detected"});
    EXPECT_FALSE(pane()->DeviceList()->isEnabled());
    EXPECT_FALSE(pane()->StartButton()->IsEnabledState());
    EXPECT_FALSE(pane()->StartRecording());
    // rfind with position 0 is a test for a prefix: it matches "start 0" or "start 1" whatever the
    // number.
    EXPECT_TRUE(std::none_of(log->calls.begin(), log->calls.end(), [](const std::string& c) {
        return c.rfind("start", 0) == 0;
    })) << "no microphone: the library is not even asked";

    log->devices = {{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone"), false}};
    // Now a microphone is there but its meter does not open. The tab was not activated, so the
    // refresh itself has to notice this.
    log->meterOpens = false;
    pane()->RefreshDevices();
    EXPECT_FALSE(pane()->DeviceList()->isEnabled());
    EXPECT_FALSE(pane()->StartButton()->IsEnabledState());
}

TEST_F(AudioRecorderTest, ARecordingIsSavedWhereTheUserSaysAndLandsInMyMedia)
{
    const QString target = fixture.home.file(QStringLiteral("Takes/voice.wav"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The target exists beforehand because QFile's copy and rename refuse an existing file, so
    // saving has to deal with the old take.
    ASSERT_TRUE(writeTestFile(target, "an older take that must be replaced whole"));
    saveAs = target;
    page->Activate();
    click(pane()->StartButton());
    ASSERT_TRUE(pane()->IsRecording());
    EXPECT_EQ(log->startedDevice, 0);
    EXPECT_EQ(log->format.channels, 2);
    EXPECT_EQ(log->format.bitsPerSample, 16);
    // An ASSERT, as the next line reads through the pointer.
    ASSERT_TRUE(log->aborted);
    EXPECT_EQ(log->aborted->load(), 0);
    EXPECT_TRUE(pane()->StopButton()->isVisible());
    EXPECT_FALSE(pane()->StartButton()->isVisible());
    EXPECT_FALSE(pane()->DeviceList()->isEnabled());
    EXPECT_FALSE(pane()->RefreshButton()->IsEnabledState()) << "the refresh button looks inactive while recording";

    click(pane()->StopButton());
    EXPECT_FALSE(pane()->IsRecording());
    EXPECT_TRUE(pane()->RefreshButton()->IsEnabledState());
    EXPECT_EQ(previewStops, 1) << "a stop also stops the preview playback";
    EXPECT_EQ(pane()->TimeDisplay()->GetText(), QStringLiteral("00:00:00"));
    EXPECT_EQ(filters, QStringList{"Audio Files (*.wav)"});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("RIFF....WAVE"));
    EXPECT_EQ(imported, QStringList{target});
    EXPECT_FALSE(QFileInfo::exists(log->recorded)) << "the library's file goes";
    EXPECT_EQ(pane()->LastSavedPath(), target);
    // The library is stopped before the question and finished after it.
    const auto stop = std::find(log->calls.begin(), log->calls.end(), "stop");
    ASSERT_NE(stop, log->calls.end());
    EXPECT_EQ(*(stop + 1), "finish");

    // Cancelled: nothing kept, nothing imported; the next dialog starts at the last file.
    saveAs.clear();
    click(pane()->StartButton());
    click(pane()->StopButton());
    // Still the one file of the first recording; the cancelled one added nothing.
    EXPECT_EQ(imported.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(log->recorded));
    EXPECT_EQ(starts.back(), target);
}

TEST_F(AudioRecorderTest, LeavingTheTabOrLosingTheMicrophoneEndsTheRecordingAsAStop)
{
    saveAs = fixture.home.file(QStringLiteral("left.wav"));
    page->Activate();
    ASSERT_TRUE(pane()->StartRecording());
    // Leaving the tab goes the whole way of a stop, including the save question and the import.
    page->Deactivate();
    EXPECT_FALSE(pane()->IsRecording());
    EXPECT_EQ(imported, QStringList{saveAs});

    // Another microphone going away changes nothing; the recorded one ends
    // it.  The sound server tells from its own thread.
    page->Activate();
    ASSERT_TRUE(pane()->StartRecording());
    ASSERT_TRUE(log->devicesChanged);
    // Takes away the built-in microphone, while number 0, the USB one, is being recorded.
    log->devices.pop_back();
    // The device list is changed before the thread starts, and the join comes before anything is
    // read, so the log needs no lock.
    std::thread([this] { log->devicesChanged(); }).join();
    QApplication::processEvents();
    EXPECT_TRUE(pane()->IsRecording());
    log->devices.clear();
    std::thread([this] { log->devicesChanged(); }).join();
    QApplication::processEvents();
    EXPECT_FALSE(pane()->IsRecording());
    // Read after the recording has ended, through the pointer that was given at the start.
    EXPECT_EQ(log->aborted->load(), 1) << "the library is told its device is gone";
    // Both recordings went to the same saveAs path, and the list keeps repeats, hence 2.
    EXPECT_EQ(imported.size(), 2);
    EXPECT_EQ(listed(), QStringList{"No microphone detected"});

    // With the tab left, a new microphone joins the list but is not listened to.
    page->Deactivate();
    log->devices = {{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone"), false}};
    std::thread([this] { log->devicesChanged(); }).join();
    QApplication::processEvents();
    EXPECT_EQ(listed(), QStringList{"USB Microphone"});
    EXPECT_FALSE(pane()->MeterRunning());
}

TEST_F(AudioRecorderTest, AFailedStartSaysSoAndShutsTheList)
{
    log->starts = false;
    click(pane()->StartButton());
    EXPECT_FALSE(pane()->IsRecording());
    EXPECT_EQ(warnings,
              QStringList{"Failed to start audio recorder. Please refresh the device and try again."});
    // The message takes the place of the microphones in the list, so nothing can be chosen until a
    // refresh.
    EXPECT_EQ(listed(), QStringList{"Selected microphone is invalid"});
    EXPECT_FALSE(pane()->StartButton()->IsEnabledState());
    // A refresh brings the list back.
    log->starts = true;
    pane()->RefreshDevices();
    EXPECT_EQ(listed(), (QStringList{"USB Microphone", "Built-in Audio"}));
    SavePicture(*page, QStringLiteral("AudioRecorder"));
}

TEST(AudioRecorder, TheElapsedTimeShowsMinutesSecondsAndHundredths)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Hundredths are cut off, not rounded: 83.456 s is 1 min 23 s and 45 hundredths, and 59.999 s
    // stays at 00:59:99 instead of turning into a minute. Minutes have no upper limit and no hours
    // follow: 6000.5 s is 100:00:50.
    for (const Case& c : {Case{0, "00:00:00"}, Case{83.456, "01:23:45"}, Case{59.999, "00:59:99"},
                          Case{6000.5, "100:00:50"}})
        EXPECT_EQ(CAudioRecorderLibrarySubWnd::TimeText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(AudioRecorder, TheRecordingLibraryMissingFromItsFolderIsAFailedStart)
{
    TempHome home;
    // The backend is pointed at a fresh temporary folder that holds no recording library, so
    // loading it must fail.
    auto backend = MakeMervoxMicrophoneBackend(home.path());
    std::atomic<int> aborted{0};
    EXPECT_FALSE(backend->StartRecording(0, MicrophoneFormat{}, home.path(), &aborted));
    // Finishing after a failed start must give no path, so that there is nothing to save.
    EXPECT_TRUE(backend->FinishRecording().isEmpty());
}
