// The recorder's main window over the stand-in libraries.
#include "RecorderTestSupport.h"
#include "FakeWebcam.h"
#include "PrivateSoundServer.h"
#include "TranscribeSupport.h"
#include "engine/MediaFixtures.h"

#include "platform/IniProfile.h"
#include "platform/MessageEvent.h"
#include "platform/X11Hotkeys.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CAboutDlg.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CDlgProduceProcess.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CPixcapDlg.h"
#include "recorder/CGeneralSettingDlg.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/COptionDlg.h"
#include "recorder/CTimeDlg.h"
#include "recorder/MainWindowLayout.h"
#include "recorder/RecorderOptionGroups.h"
#include "recorder/StatusLine.h"
#include "platform/ProgramLog.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoTimerStatic.h"
#include "uicontrols/CRoundButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace recorder;

namespace {

// The message boxes the window opens, answered by the test.
class AnsweringChoosers : public IRecorderChoosers {
public:
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice&) override { return {}; }
    std::optional<unsigned> ChooseColour(QWidget*, unsigned) override { return {}; }
    int ShowMessage(QWidget*, const QString& text, int buttonSet, int, QSize) override
    {
        asked.append(text);
        buttons = buttonSet;
        return answer;
    }
    int answer = dialogresult::IDNO;
    int buttons = 0;
    QStringList asked;
};

class MainWindow : public ::testing::Test, public RecorderFixture {
protected:
    void SetUp() override
    {
        qputenv("VELMORA_FAKE_LOG", QFile::encodeName(home.file(QStringLiteral("calls.log"))));
        video = home.file(QStringLiteral("made.mp4"));
        writeTestFile(video, QByteArray(4096, 'v'));
        qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(video));
        qunsetenv("VELMORA_FAKE_MIC");
        qunsetenv("VELMORA_FAKE_SYSTEM");
        qunsetenv("VELMORA_FAKE_SYSTEM_GAP");
        qunsetenv("VELMORA_FAKE_SYSTEM_RETURN");
        makeApp();
    }
    // The app reads the painted theme of the DPI class in force.
    void makeApp()
    {
        app.reset();
        CaptureAppSetup s;
        s.programFolder = home.file(QStringLiteral("program"));
        s.services = services();
        s.services.skinFolder = QCoreApplication::applicationDirPath() +
                                QStringLiteral("/theme/Dark/%1/").arg(CDpiHelper::GetDpiClassPercent());
        s.volumes = [] { return std::vector<platform::MountedVolume>{}; };
        s.sysfsRoot = home.file(QStringLiteral("sys"));
        s.connectHotkeys = false;
        app = std::make_unique<CPixaltoCaptureApp>(s);
        {
            COptionsGroupLock<CGeneralOptions> g(app->GetOptions()->GetGeneralOptions());
            g->SetPrompt(0);
            g->SetOutputFolder(home.file(QStringLiteral("out")));
            g->SetTempFolder(home.file(QStringLiteral("temp")));
        }
        {
            COptionsGroupLock<CRecordOptions> r(app->GetOptions()->GetRecordOptions());
            r->SetIsMicrophone(0);
            r->SetIsSystemAudio(0);
        }
        QDir().mkpath(home.file(QStringLiteral("out")));
        QDir().mkpath(home.file(QStringLiteral("temp")));
    }
    void TearDown() override
    {
        window.reset();
        app.reset();
        qunsetenv("VELMORA_FAKE_LOG");
        qunsetenv("VELMORA_FAKE_VIDEO");
    }

    CPixcapDlg& make(const char* variant = "complete", const std::function<void(MainWindowServices&)>& adjust = {})
    {
        MainWindowServices s;
        s.libraryFolder = QStringLiteral(VELMORA_FAKE_LIBRARIES "/") + QString::fromLatin1(variant);
        s.microphones = [this] { return mics; };
        s.showInFolder = [this](const QString& f) { shown.append(f); };
        s.handOff = [this](const QString& f) { handedOff.append(f); };
        s.ui = ui;
        s.webcams = [] { return std::vector<std::pair<QString, QString>>{}; };
        s.countdown = false;
        s.watchDevices = false;
        s.choosers = &choosers;
        s.openUrl = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        s.captionPrompt = [this] {
            ++prompts;
            return promptAccepted;
        };
        if (adjust)
            adjust(s);
        window = std::make_unique<CPixcapDlg>(app.get(), s);
        window->SetRegionRect(QRect(0, 0, 320, 240));
        return *window;
    }
    // A window whose level meter opens every input, each noted in `opened`.
    CPixcapDlg& makeMetered(QStringList* opened)
    {
        return make("complete", [opened](MainWindowServices& s) {
            s.openLevelMeter = [opened](const QString& source) {
                *opened << source;
                return true;
            };
        });
    }
    // Runs the save's reports until the window is Idle again, bounded.
    void waitForIdle()
    {
        QDeadlineTimer deadline(60000);
        while (window->State() != Idle && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QString video;
    std::unique_ptr<CPixaltoCaptureApp> app;
    std::shared_ptr<ScriptedUi> ui = std::make_shared<ScriptedUi>();
    std::vector<platform::AudioSource> mics;
    QStringList shown, handedOff;
    QList<QUrl> opened; // help addresses, never a real browser
    AnsweringChoosers choosers;
    int prompts = 0;
    bool promptAccepted = true;
    std::unique_ptr<CPixcapDlg> window;
};

} // namespace

TEST(RecordStates, ControlsOfEachState)
{
    struct Case {
        RecordState state;
        bool record, pause, resume, stop, del, input, menuStops, menus;
    } cases[] = {
        {Idle, true, false, false, false, false, true, false, true},
        {Recording, false, true, false, true, true, false, true, false},
        {Saving, false, true, false, false, false, false, true, false},
        {Paused, false, false, true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        const RecordStateControls got = ControlsOfState(c.state);
        SCOPED_TRACE(int(c.state));
        EXPECT_EQ(got.recordShown, c.record);
        EXPECT_EQ(got.pauseShown, c.pause);
        EXPECT_EQ(got.resumeShown, c.resume);
        EXPECT_EQ(got.stopEnabled, c.stop);
        EXPECT_EQ(got.deleteEnabled, c.del);
        EXPECT_EQ(got.switchesTakeInput, c.input);
        EXPECT_EQ(got.recordMenuStops, c.menuStops);
        EXPECT_EQ(got.menusEnabled, c.menus);
    }
}

TEST(RecordStates, HotkeyDispatch)
{
    struct Case {
        int id;
        RecordState state;
        HotkeyCommand command;
    } cases[] = {
        {kHotkeyStartId, Idle, HotkeyCommand::Record},      {kHotkeyStartId, Recording, HotkeyCommand::Pause},
        {kHotkeyStartId, Paused, HotkeyCommand::Resume},    {kHotkeyStartId, Saving, HotkeyCommand::None},
        {kHotkeySaveId, Idle, HotkeyCommand::None},         {kHotkeySaveId, Recording, HotkeyCommand::StopAndSave},
        {kHotkeySaveId, Paused, HotkeyCommand::StopAndSave}, {kHotkeySaveId, Saving, HotkeyCommand::None},
        {4999, Recording, HotkeyCommand::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotkeyCommandOf(c.id, c.state), c.command) << c.id << " in " << int(c.state);
}

// The window is 700 x 450 outside; one monitor is 1920 x 1080. Its first
// place (at start) and its place when restored during a recording.
TEST(WindowPlacement, KeepsTheWindowOffTheRegion)
{
    const QSize win(700, 450);
    const QRect one(0, 0, 1920, 1080), second(1920, 0, 1280, 1024), third(-1280, 0, 1280, 1024);
    struct Case {
        const char* name;
        bool atStart;
        std::vector<QRect> monitors;
        QRect region;
        std::optional<QRect> place;
    } cases[] = {
        {"restored: below the region, right-aligned with the monitor", false, {one}, QRect(100, 100, 800, 500),
         QRect(1220, 601, 700, 450)},
        {"restored: above when below has no room", false, {one}, QRect(100, 500, 800, 500), QRect(1220, 49, 700, 450)},
        {"restored: right when neither above nor below fits", false, {one}, QRect(100, 200, 800, 700),
         QRect(900, 450, 700, 450)},
        {"restored: left when only the left has room", false, {one}, QRect(1000, 200, 800, 700),
         QRect(300, 450, 700, 450)},
        {"restored: nothing fits beside a full-screen region", false, {one}, one, std::nullopt},
        {"restored: centred on a monitor the region misses", false, {one, second}, QRect(100, 100, 800, 500),
         QRect(1920 + 290, 287, 700, 450)},
        {"restored: second monitor tried when the first is covered", false, {one, second},
         QRect(0, 0, 1920 + 200, 1080), QRect(2120, 630, 700, 450)},
        {"start: centred when that misses the region", true, {one}, QRect(0, 0, 300, 200), QRect(610, 315, 700, 450)},
        {"start: below, right-aligned with the region", true, {one}, QRect(100, 100, 800, 500),
         QRect(200, 601, 700, 450)},
        {"start: above when below has no room", true, {one}, QRect(100, 500, 800, 500), QRect(200, 49, 700, 450)},
        {"start: right, bottom-aligned, when neither fits", true, {one}, QRect(100, 200, 800, 700),
         QRect(900, 450, 700, 450)},
        {"start: left when only the left has room", true, {one}, QRect(1000, 200, 800, 700), QRect(300, 450, 700, 450)},
        {"start: stays where it is beside a full-screen region", true, {one}, one, std::nullopt},
        {"start: centred on the other monitor", true, {one, second}, one, QRect(2210, 287, 700, 450)},
        {"start: the last monitor that is not the primary", true, {third, one, second}, QRect(0, 0, 300, 200),
         QRect(2210, 287, 700, 450)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QRect> got = c.atStart ? StartPlacement(one, c.monitors, c.region, win, 1)
                                                   : RestorePlacement(c.monitors, c.region, win, 1);
        ASSERT_EQ(got.has_value(), c.place.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.place);
        }
    }
}

TEST_F(MainWindow, TheWindowStartsCentredWhenThatLeavesTheRegionFree)
{
    {
        COptionsGroupLock<CRecordOptions> r(app->GetOptions()->GetRecordOptions());
        r->SetIsFullScreen(0);
        r->SetLastSrcX(0);
        r->SetLastSrcY(0);
        r->SetLastRecordWidth(60);
        r->SetLastRecordHeight(60);
    }
    CPixcapDlg& w = make();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = w.frameGeometry().size();
    ASSERT_FALSE(QRect(0, 0, 60, 60).intersects(QRect(screen.center() - QPoint(outer.width() / 2, outer.height() / 2), outer)))
        << "the test screen is too small";
    EXPECT_EQ(w.pos(), QPoint((screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2));
}

// The size edits' arrows step within 52 to 4096 and apply at once; a typed
// size below the region's minimum is applied as the minimum.
TEST_F(MainWindow, SizeEditArrowsStepWithinTheirRangeAndApplyAtOnce)
{
    CPixcapDlg& w = make();
    w.ChooseSize(CustomSize);
    QSpinBox* width = w.widthEdit();
    width->stepBy(1);
    EXPECT_EQ(w.RegionRect().width(), 321);
    EXPECT_EQ(width->value(), 321);
    w.heightEdit()->stepBy(-1);
    EXPECT_EQ(w.RegionRect().height(), 239);
    w.SetRegionRect(QRect(0, 0, 52, 100));
    width->stepBy(-1);
    EXPECT_EQ(w.RegionRect().width(), 52) << "the arrows stop at 52";
    // Shown as it is, whatever the arrows' range.
    w.SetRegionRect(QRect(0, 0, 45, 100));
    EXPECT_EQ(width->value(), 45);
    width->setValue(4096);
    width->stepBy(1);
    EXPECT_EQ(width->value(), 4096);
    EXPECT_EQ(w.RegionRect().width(), 45) << "a step that does not move applies nothing";
}

TEST_F(MainWindow, HotkeysDriveARecordingToTheHandOff)
{
    CPixcapDlg& w = make();
    EXPECT_EQ(w.State(), Idle);
    EXPECT_TRUE(w.recordAction()->text().endsWith("\tF9"));
    // Delivered at once, so no save report runs in between.
    auto hotkey = [&w](int id) { platform::sendMessage(&w, platform::kHotkeyMessage, id, 0); };
    hotkey(kHotkeySaveId); // nothing to save yet
    EXPECT_EQ(w.State(), Idle);
    hotkey(kHotkeyStartId);
    ASSERT_EQ(w.State(), Recording) << w.statusLabel()->text().toStdString();
    EXPECT_TRUE(w.recordAction()->text().endsWith("\tF10"));
    EXPECT_FALSE(w.microphoneSwitch()->isEnabled());
    hotkey(kHotkeyStartId);
    EXPECT_EQ(w.State(), Paused);
    EXPECT_TRUE(w.Controller()->IsPaused());
    hotkey(kHotkeyStartId);
    EXPECT_EQ(w.State(), Recording);
    hotkey(kHotkeySaveId);
    ASSERT_EQ(w.State(), Saving);
    hotkey(kHotkeyStartId); // ignored while saving
    EXPECT_EQ(w.State(), Saving);
    waitForIdle();
    ASSERT_EQ(w.State(), Idle);
    const QString target = QDir(home.file("out")).filePath("Capture-1.mp4");
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(shown, QStringList{target});
    EXPECT_EQ(handedOff, QStringList{target});
    EXPECT_EQ(w.timeLabel()->GetText(), "00:00:00");
}

TEST_F(MainWindow, AFailedStartStaysIdleAndSaysWhy)
{
    CPixcapDlg& w = make("nostop");
    w.OnRecord();
    EXPECT_EQ(w.State(), Idle);
    EXPECT_EQ(w.Controller(), nullptr);
    EXPECT_TRUE(w.recordButton()->isVisibleTo(&w));
    EXPECT_TRUE(w.statusLabel()->text().contains("StopVideoRecorder"));
}

// A failure longer than the status line is cut there but kept whole: the
// line offers its details, which show every word and name the log.
TEST_F(MainWindow, AFailureLongerThanTheStatusLineShowsInFullOnRequest)
{
    platform::ProgramLogSetup log;
    log.program = QStringLiteral("velmora-recorder");
    log.folder = home.file(QStringLiteral("state"));
    ASSERT_TRUE(platform::StartProgramLog(log));
    CPixcapDlg& w = make("nostop");
    w.show();
    w.OnRecord();
    ASSERT_EQ(w.State(), Idle);
    StatusLine* line = w.statusLabel();
    const QString whole = line->text();
    EXPECT_TRUE(whole.contains("StopVideoRecorder"));
    EXPECT_TRUE(whole.endsWith(QStringLiteral("\nDetails are in %1.").arg(platform::LogFilePath())))
        << whole.toStdString();
    EXPECT_TRUE(line->IsCut());
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->ShownText() + line->DetailsLinkText()),
              line->contentsRect().width());
    SaveArtifact(w.grab().toImage(), QStringLiteral("status-line-cut"));
    const qsizetype before = choosers.asked.size();
    ClickWidget(line);
    ASSERT_EQ(choosers.asked.size(), before + 1) << choosers.asked.join(" | ").toStdString();
    EXPECT_EQ(choosers.asked.back(), whole);
    // The failure is in the log with its reason.
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    QFile file(platform::LogFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("FAILURE recorder: The recording could not start")));
    platform::StopProgramLog();
}

// A saved path too long for the line loses its folders, not its file name;
// a short text shows whole and offers nothing more.
TEST(StatusLineText, CutsOnlyWhenItMustAndOffersDetails)
{
    StatusLine line;
    line.resize(314, 21);
    line.setText(QStringLiteral("/home/somebody/Videos/Kerbo Systems/Pixalto Velmora/a rather long folder name/"
                                "and another one below it/Capture-12.mp4"));
    EXPECT_TRUE(line.IsCut());
    EXPECT_TRUE(line.ShownText().endsWith(QStringLiteral("Capture-12.mp4"))) << line.ShownText().toStdString();
    EXPECT_TRUE(line.ShownText().contains(QChar(0x2026)));
    int asked = 0;
    QObject::connect(&line, &StatusLine::detailsRequested, [&] { ++asked; });
    ClickWidget(&line);
    EXPECT_EQ(asked, 1);
    line.setText(QStringLiteral("/home/u/Capture-1.mp4"));
    EXPECT_FALSE(line.IsCut());
    EXPECT_EQ(line.ShownText(), line.text());
    ClickWidget(&line);
    EXPECT_EQ(asked, 1);
}

// A message about a recording that stopped keeps its reason on the line:
// the saved path gives up its folders first, then the message its end;
// the whole stays in the tooltip and the details.
TEST(StatusLineText, TheReasonKeepsItsPlaceAndThePathItsFileName)
{
    StatusLine line;
    line.resize(314, 21);
    const QString path = QStringLiteral("/home/somebody/Videos/Kerbo Systems/Capture-2.mp4");
    struct Case {
        QString text, starts, ends;
    } cases[] = {
        {QStringLiteral("Stopped: the mic was removed. Saved as ") + path + ".",
         QStringLiteral("Stopped: the mic was removed. Saved"), QString(QChar(0x2026))},
        {QStringLiteral("Stopped: the microphone \"USB Microphone\" was removed. Saved as ") + path + ".",
         QStringLiteral("Stopped: the microphone \"USB"), QString(QChar(0x2026))},
        {QStringLiteral("Saved as ") + path + ".", QStringLiteral("Saved as "), QStringLiteral("/Capture-2.mp4.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        line.setText(c.text);
        ASSERT_TRUE(line.IsCut());
        const QString shown = line.ShownText();
        EXPECT_TRUE(shown.startsWith(c.starts)) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.ends)) << shown.toStdString();
        EXPECT_LE(QFontMetrics(line.font()).horizontalAdvance(shown + line.DetailsLinkText()),
                  line.contentsRect().width());
        EXPECT_EQ(line.text(), c.text) << "the whole is kept for the tooltip and the details";
    }
}

// The line is drawn cut with its link, then its text changes before the
// window draws again (a busy window) and the click comes: it answers what
// was drawn, the message the user saw.
TEST(StatusLineText, AClickAnswersTheLineAsItWasDrawn)
{
    StatusLine line;
    line.resize(314, 21);
    const QString failure =
        QStringLiteral("The recording could not be saved as /home/somebody/Videos/Capture-12.mp4. Its files are kept.");
    line.setText(failure);
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    line.grab();
    QStringList asked;
    QObject::connect(&line, &StatusLine::detailsRequested, [&](const QString& whole) { asked << whole; });
    line.setText(QStringLiteral("Saved."));
    ClickWidget(&line);
    EXPECT_EQ(asked, QStringList{failure});
    // Drawn again: the short line offers nothing.
    line.grab();
    ClickWidget(&line);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(MainWindow, ClosingWhileRecordingAsksAndWhileSavingIsIgnored)
{
    CPixcapDlg& w = make();
    w.show();
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    ui->confirmAnswer = false;
    EXPECT_FALSE(w.close());
    EXPECT_EQ(ui->questions.size(), 1);
    EXPECT_EQ(w.State(), Recording);
    EXPECT_FALSE(w.Controller()->IsPaused());

    // Saving: the close is ignored without a question.
    w.Controller()->SetMoveByCopy(true);
    w.OnStopAndSave();
    ASSERT_EQ(w.State(), Saving);
    EXPECT_FALSE(w.close());
    EXPECT_EQ(ui->questions.size(), 1);
    waitForIdle();

    ui->confirmAnswer = true;
    EXPECT_TRUE(w.close());
}

// A switched-off microphone list ends with its own line: "No microphone
// selected" after the inputs, or "No microphone detected" alone.
TEST_F(MainWindow, MicrophoneSwitchListsTheInputsAndEndsWithItsPlaceholder)
{
    QStringList meterOpened;
    CPixcapDlg& w = makeMetered(&meterOpened);
    QComboBox* list = w.microphoneList();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "No microphone detected");
    EXPECT_FALSE(list->isEnabled());
    w.microphoneSwitch()->setChecked(true);
    EXPECT_FALSE(w.microphoneSwitch()->isChecked());
    EXPECT_EQ(choosers.asked, QStringList{"No microphone detected"});
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentText(), "No microphone detected");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(meterOpened.isEmpty());

    mics = {{"alsa_input.usb", "USB Microphone", false, 7}, {"alsa_input.pci", "Built-in", false, 12}};
    w.microphoneSwitch()->setChecked(true);
    EXPECT_TRUE(w.microphoneSwitch()->isChecked());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "USB Microphone");
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(meterOpened, QStringList{"alsa_input.usb"});
    // The one already open is not opened again; another one is.
    emit list->activated(0);
    EXPECT_EQ(meterOpened.size(), 1);
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(meterOpened, (QStringList{"alsa_input.usb", "alsa_input.pci"}));
    emit list->activated(1);
    EXPECT_EQ(meterOpened.size(), 2);

    w.microphoneSwitch()->setChecked(false);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(list->currentText(), "No microphone selected");
    EXPECT_FALSE(list->isEnabled());
    EXPECT_EQ(choosers.asked.size(), 1);

    w.microphoneSwitch()->setChecked(true);
    list->setCurrentIndex(1);
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    EXPECT_EQ(w.Controller()->Record().Audio->InputDevice, 12); // the server's index of the chosen one
    EXPECT_EQ(w.Controller()->Record().Audio->Microphone, 1);
}

// A microphone that cannot be opened is said so; the switch stays on, the
// list is disabled and the recording has no microphone.
TEST_F(MainWindow, AMicrophoneThatCannotBeOpenedIsInvalid)
{
    mics = {{"alsa_input.usb", "USB Microphone", false, 7}};
    CPixcapDlg& w = make("complete", [](MainWindowServices& s) { s.openLevelMeter = [](const QString&) { return false; }; });
    w.microphoneSwitch()->setChecked(true);
    EXPECT_EQ(choosers.asked, QStringList{"Selected microphone is invalid"});
    EXPECT_TRUE(w.microphoneSwitch()->isChecked());
    EXPECT_FALSE(w.microphoneList()->isEnabled());
    EXPECT_EQ(w.levelMeter()->value(), 0);
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    EXPECT_EQ(w.Controller()->Record().Audio->Microphone, 0);
    ui->confirmAnswer = true;
    w.OnDeleteRecording();
}

// Device events with the switch on: the same inputs change nothing, a new
// one leaves the meter on the one it listens to, the one it listens to
// gone or back under a new number opens it again.
TEST_F(MainWindow, DeviceEventsReopenTheMeterOnlyWhenItsInputChanged)
{
    mics = {{"alsa_input.usb", "USB Microphone", false, 7}};
    QStringList meterOpened;
    CPixcapDlg& w = makeMetered(&meterOpened);
    w.microphoneSwitch()->setChecked(true);
    ASSERT_EQ(meterOpened, QStringList{"alsa_input.usb"});
    const int refreshes = w.DeviceListRefreshes();
    struct Step {
        const char* what;
        std::vector<platform::AudioSource> inputs;
        int refreshes;     // more than before
        QStringList opened; // since the switch
        QString current;
    } steps[] = {
        {"a volume change", {{"alsa_input.usb", "USB Microphone", false, 7}}, 0, {"alsa_input.usb"}, "USB Microphone"},
        {"another input", {{"alsa_input.usb", "USB Microphone", false, 7}, {"alsa_input.pci", "Built-in", false, 9}}, 1,
         {"alsa_input.usb"}, "USB Microphone"},
        {"the same again", {{"alsa_input.usb", "USB Microphone", false, 7}, {"alsa_input.pci", "Built-in", false, 9}}, 1,
         {"alsa_input.usb"}, "USB Microphone"},
        {"unplugged and back", {{"alsa_input.usb", "USB Microphone", false, 11}, {"alsa_input.pci", "Built-in", false, 9}},
         2, {"alsa_input.usb", "alsa_input.usb"}, "USB Microphone"},
        {"the one listened to gone", {{"alsa_input.pci", "Built-in", false, 9}}, 3,
         {"alsa_input.usb", "alsa_input.usb", "alsa_input.pci"}, "Built-in"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        mics = step.inputs;
        w.OnDevicesChanged();
        EXPECT_EQ(w.DeviceListRefreshes() - refreshes, step.refreshes);
        EXPECT_EQ(meterOpened, step.opened);
        EXPECT_EQ(w.microphoneList()->currentText(), step.current);
        EXPECT_TRUE(w.microphoneList()->isEnabled());
    }
}

// The microphone of the last run is opened again at start; one that does
// not open leaves the switch off, without a message.
TEST_F(MainWindow, TheStoredMicrophoneSwitchOpensItsFirstInputAtStart)
{
    mics = {{"alsa_input.usb", "USB Microphone", false, 7}, {"alsa_input.pci", "Built-in", false, 12}};
    QStringList meterOpened;
    for (const bool opens : {true, false}) {
        window.reset();
        meterOpened.clear();
        COptionsGroupLock<CRecordOptions>(app->GetOptions()->GetRecordOptions())->SetIsMicrophone(1);
        CPixcapDlg& w = make("complete", [&](MainWindowServices& s) {
            s.openLevelMeter = [&meterOpened, opens](const QString& source) {
                meterOpened << source;
                return opens;
            };
        });
        EXPECT_EQ(meterOpened, QStringList{"alsa_input.usb"}) << opens;
        EXPECT_EQ(w.microphoneSwitch()->isChecked(), opens);
        EXPECT_EQ(w.microphoneList()->isEnabled(), opens);
        EXPECT_EQ(w.microphoneList()->count(), 2) << opens;
        EXPECT_EQ(w.microphoneList()->currentIndex(), 0) << opens;
        EXPECT_TRUE(choosers.asked.isEmpty()) << opens;
    }
}

// With two inputs the server's default is taken, not the first listed. A
// recording that loses its microphone turns the switch off, but the user's
// choice is what is stored, and the input coming back while idle turns it
// on again.
TEST_F(MainWindow, TheDefaultInputIsTakenAndALostOneStaysWanted)
{
    const platform::AudioSource usb{"alsa_input.usb", "USB Microphone", false, 7, false};
    const platform::AudioSource pci{"alsa_input.pci", "Built-in", false, 12, true};
    mics = {usb, pci};
    const QString video = fixtures::make("wanted.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
                                                        "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString tone = fixtures::make("wanted.wav", {"-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000"});
    ASSERT_FALSE(video.isEmpty() || tone.isEmpty());
    qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(video));
    qputenv("VELMORA_FAKE_MIC", QFile::encodeName(tone));
    QStringList meterOpened;
    CPixcapDlg& w = makeMetered(&meterOpened);
    w.microphoneSwitch()->setChecked(true);
    EXPECT_EQ(meterOpened, QStringList{"alsa_input.pci"});
    EXPECT_EQ(w.microphoneList()->currentText(), "Built-in");
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    EXPECT_EQ(w.Controller()->Record().Audio->InputDevice, 12);

    mics = {usb};
    w.OnDevicesChanged();
    waitForIdle();
    ASSERT_EQ(w.State(), Idle);
    EXPECT_EQ(w.microphoneList()->currentText(), "USB Microphone") << "the one left stands in";
    // The lost input back, the server's default again (under a new
    // number, as the server gives one): it is taken back, for the meter
    // and the next recording.
    meterOpened.clear();
    const platform::AudioSource pciBack{"alsa_input.pci", "Built-in", false, 13, true};
    mics = {usb, pciBack};
    w.OnDevicesChanged();
    EXPECT_EQ(w.microphoneList()->currentText(), "Built-in");
    EXPECT_EQ(meterOpened, QStringList{"alsa_input.pci"});
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    EXPECT_EQ(w.Controller()->Record().Audio->InputDevice, 13) << "the next recording takes it";
    w.OnStopAndSave();
    waitForIdle();
    ASSERT_EQ(w.State(), Idle);
    // One chosen by hand stands when another comes.
    w.microphoneList()->setCurrentIndex(w.microphoneList()->findText("USB Microphone"));
    emit w.microphoneList()->activated(w.microphoneList()->currentIndex());
    mics = {pciBack};
    w.OnDevicesChanged();
    mics = {usb, pciBack};
    w.OnDevicesChanged();
    EXPECT_EQ(w.microphoneList()->currentText(), "USB Microphone") << "the hand's choice came back";
    mics = {pciBack, usb};
    w.OnDevicesChanged();
    EXPECT_EQ(w.microphoneList()->currentText(), "USB Microphone");
    mics = {};
    w.OnDevicesChanged();
    EXPECT_FALSE(w.microphoneSwitch()->isChecked()) << "no input is left";
    w.close();
    EXPECT_EQ(COptionsGroupLock<CRecordOptions>(app->GetOptions()->GetRecordOptions())->GetIsMicrophone(), 1)
        << "stored as the user left it";

    // In the same run: the input back, the switch is on again with it.
    window.reset();
    meterOpened.clear();
    CPixcapDlg& again = makeMetered(&meterOpened);
    EXPECT_FALSE(again.microphoneSwitch()->isChecked()) << "no input at start";
    mics = {usb, pci};
    again.OnDevicesChanged();
    EXPECT_TRUE(again.microphoneSwitch()->isChecked());
    EXPECT_EQ(again.microphoneList()->currentText(), "Built-in");
    EXPECT_EQ(meterOpened, QStringList{"alsa_input.pci"});
    // Turned off by the user, it stays off.
    again.microphoneSwitch()->setChecked(false);
    mics = {};
    again.OnDevicesChanged();
    mics = {usb, pci};
    again.OnDevicesChanged();
    EXPECT_FALSE(again.microphoneSwitch()->isChecked());
    again.close();
    EXPECT_EQ(COptionsGroupLock<CRecordOptions>(app->GetOptions()->GetRecordOptions())->GetIsMicrophone(), 0);
}

// The language file names the size choices and the missing microphone under
// the recorder's own keys, misspellings included.
TEST_F(MainWindow, SizeAndMicrophoneTextsComeFromTheLanguageFile)
{
    writeTestFile(home.file(QStringLiteral("program/Languages/videorecorder.ini")),
                  QByteArray("[PixaltoCapture]\n"
                             "IDS_TYPE_FULL_SCREEN=Ganzer Bildschirm\n"
                             "IDS_TYPE_CUSTOM=Eigene Größe\n"
                             "IDS_NO_MIRCROPHONE=Kein Mikrofon gefunden\n"
                             "IDS_NO_SELECTMIRCROPHONE=Kein Mikrofon gewählt\n"));
    CPixcapDlg& w = make();
    EXPECT_EQ(w.sizeList()->itemText(0), QStringLiteral("Ganzer Bildschirm"));
    EXPECT_EQ(w.sizeList()->itemText(1), QStringLiteral("Eigene Größe"));
    EXPECT_EQ(w.microphoneList()->currentText(), QStringLiteral("Kein Mikrofon gefunden"));
    w.microphoneSwitch()->setChecked(true);
    EXPECT_EQ(choosers.asked, QStringList{QStringLiteral("Kein Mikrofon gefunden")});
    window.reset();
    mics = {{"alsa_input.usb", "USB Microphone", false, 7}};
    EXPECT_EQ(make().microphoneList()->currentText(), QStringLiteral("Kein Mikrofon gewählt"));
}

// The window leaves the screen for the countdown and stays minimized while
// the recording runs; the countdown itself stays on screen.
TEST_F(MainWindow, TheCountdownMinimizesTheWindowUntilTheUserRestoresIt)
{
    CPixcapDlg& w = make("complete", [](MainWindowServices& s) { s.countdown = true; });
    w.show();
    w.OnRecord();
    EXPECT_TRUE(w.isMinimized());
    CTimeDlg* count = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CTimeDlg*>(top); c && c->isVisible())
            count = c;
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(w.State(), Idle);
    count->done(CTimeDlg::kFinished);
    ASSERT_EQ(w.State(), Recording);
    EXPECT_TRUE(w.isMinimized());
    ui->confirmAnswer = true;
    w.OnDeleteRecording();
    w.hide();
}

TEST_F(MainWindow, DeleteReturnsToIdleOnlyWhenConfirmed)
{
    CPixcapDlg& w = make();
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    ui->confirmAnswer = false;
    w.OnDeleteRecording();
    EXPECT_EQ(w.State(), Recording);
    ui->confirmAnswer = true;
    w.OnDeleteRecording();
    EXPECT_EQ(w.State(), Idle);
    EXPECT_EQ(w.Controller(), nullptr);
    EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files), QStringList());
}

TEST_F(MainWindow, SizeChoicesPlaceTheRegionFrame)
{
    CPixcapDlg& w = make();
    w.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    w.ChooseSize(FullScreenSize);
    EXPECT_EQ(w.RegionRect(), screen);
    EXPECT_FALSE(w.RegionWindow()->Shape().contains(w.RegionWindow()->rect().center()));
    w.SetRegionRect(QRect(10, 20, 300, 200));
    EXPECT_EQ(w.SizeKind(), CustomSize);
    EXPECT_TRUE(w.widthEdit()->isEnabled());
    EXPECT_TRUE(w.lockButton()->isVisibleTo(&w));
    // Full screen and the size of one's own come first, then the presets.
    QComboBox* list = w.sizeList();
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("Full Screen"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("Custom Dimension"));
    for (int i = 2; i < list->count(); ++i) {
        const QSize preset = PresetSize(list->itemData(i).toInt());
        EXPECT_EQ(list->itemText(i), QStringLiteral("%1X%2 - %3")
                                         .arg(preset.width())
                                         .arg(preset.height())
                                         .arg(preset.width() * 3 == preset.height() * 4 ? QStringLiteral("Standard Screen")
                                                                                         : QStringLiteral("Wide Screen")));
    }
    w.ChooseSize(Size640x480);
    EXPECT_EQ(w.RegionRect(), QRect(10, 20, 640, 480));
    EXPECT_EQ(w.widthEdit()->value(), 640);
    EXPECT_FALSE(w.widthEdit()->isEnabled());
    // The frame dragged to a preset's size selects it.
    w.SetRegionRect(QRect(10, 20, 300, 200));
    w.RegionWindow()->setGeometry(QRect(10, 20, 854, 480));
    EXPECT_EQ(w.SizeKind(), Size854x480);
    // A typed width below the minimum gives the minimum.
    w.ChooseSize(CustomSize);
    w.widthEdit()->setValue(10);
    emit w.widthEdit()->editingFinished();
    EXPECT_EQ(w.RegionRect().width(), 40);
    EXPECT_TRUE(w.RegionWindow()->isVisible());
    SaveArtifact(w.grab().toImage(), QStringLiteral("main-window"));
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    EXPECT_FALSE(w.RegionWindow()->isVisible());
    EXPECT_EQ(w.Controller()->Region(), QRect(10, 20, 40, 480));
    SaveArtifact(w.grab().toImage(), QStringLiteral("main-window-recording"));
}

TEST_F(MainWindow, LosingTheRecordingMicrophoneStopsAndSaves)
{
    mics = {{"usb", "USB Microphone", false}, {"pci", "Built-in", false}};
    const QString video = fixtures::make("lost.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
                                                      "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString tone = fixtures::make("lost.wav", {"-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000"});
    ASSERT_FALSE(video.isEmpty() || tone.isEmpty());
    qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(video));
    qputenv("VELMORA_FAKE_MIC", QFile::encodeName(tone));
    CPixcapDlg& w = make();
    w.microphoneSwitch()->setChecked(true);
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);

    // Paused: the list follows, and the window says the recording goes on
    // without the microphone.
    w.OnPause();
    mics = {{"pci", "Built-in", false}};
    w.OnDevicesChanged();
    EXPECT_EQ(w.State(), Paused);
    EXPECT_EQ(w.microphoneList()->count(), 1);
    EXPECT_EQ(w.statusLabel()->text(),
              QStringLiteral("While paused, the microphone \"USB Microphone\" was removed: the recording goes on "
                             "without its sound."));
    w.OnResume();
    // Another input going leaves the recording alone.
    mics = {{"usb", "USB Microphone", false}};
    w.OnDevicesChanged();
    EXPECT_EQ(w.State(), Recording);
    mics = {};
    w.OnDevicesChanged();
    EXPECT_EQ(w.State(), Saving);
    waitForIdle();
    EXPECT_EQ(w.State(), Idle);
    EXPECT_TRUE(QFileInfo::exists(QDir(home.file("out")).filePath("Capture-1.mp4")));
}

// A recording stopped by its microphone's loss says why on the status
// line, the device's whole name included, however deep the saved file
// lies: the reason is never what the line gives up.
TEST_F(MainWindow, AStopsReasonShowsWholeOnTheStatusLine)
{
    mics = {{"sine", "Sine source at 1000 Hz", false}};
    const QString video = fixtures::make("reason.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
                                                        "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString tone = fixtures::make("reason.wav", {"-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000"});
    ASSERT_FALSE(video.isEmpty() || tone.isEmpty());
    qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(video));
    qputenv("VELMORA_FAKE_MIC", QFile::encodeName(tone));
    const QString deep = home.file(QStringLiteral("Videos/a rather long folder name/and another one below it"));
    ASSERT_TRUE(QDir().mkpath(deep));
    {
        COptionsGroupLock<CGeneralOptions> g(app->GetOptions()->GetGeneralOptions());
        g->SetOutputFolder(deep);
    }
    CPixcapDlg& w = make();
    w.show();
    w.microphoneSwitch()->setChecked(true);
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    mics = {};
    w.OnDevicesChanged();
    waitForIdle();
    ASSERT_EQ(w.State(), Idle);
    const QString reason = QStringLiteral("Stopped: the microphone \"Sine source at 1000 Hz\" was removed.");
    EXPECT_TRUE(w.statusLabel()->text().startsWith(reason)) << w.statusLabel()->text().toStdString();
    EXPECT_TRUE(w.statusLabel()->ShownText().startsWith(reason + " Saved as "))
        << w.statusLabel()->ShownText().toStdString();
    SaveArtifact(w.grab().toImage(), QStringLiteral("status-line-reason"));
}

// The microphone of a running recording is unplugged (its source goes from
// a real sound server): the recording stops and the window, the desktop's
// notice and the log say why; the saved file's line, or the failed save's
// box, says it again.
TEST_F(MainWindow, AnUnpluggedMicrophoneStopsTheRecordingAndSaysWhy)
{
    PrivateSoundServer sound;
    if (!sound.ready())
        GTEST_SKIP() << sound.why().toStdString();
    platform::ProgramLogSetup log;
    log.program = QStringLiteral("velmora-recorder");
    log.folder = home.file(QStringLiteral("state"));
    ASSERT_TRUE(platform::StartProgramLog(log));
    const QString picture = fixtures::make("unplugged.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1",
                                                             "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString tone = fixtures::make("unplugged.wav", {"-f", "lavfi", "-i", "sine=duration=1:sample_rate=48000"});
    ASSERT_FALSE(picture.isEmpty() || tone.isEmpty());
    qputenv("VELMORA_FAKE_VIDEO", QFile::encodeName(picture));
    // Sound no mixer reads: the save fails.
    const QString noise = home.file(QStringLiteral("noise.wav"));
    writeTestFile(noise, QByteArray(4096, 'n'));
    for (const bool saves : {true, false}) {
        SCOPED_TRACE(saves ? "saved" : "the save fails");
        qputenv("VELMORA_FAKE_MIC", QFile::encodeName(saves ? tone : noise));
        QStringList notices;
        window.reset();
        CPixcapDlg& w = make("complete", [&notices](MainWindowServices& s) {
            s.microphones = {}; // the sound server's inputs
            s.watchDevices = true;
            s.notify = [&notices](const QString&, const QString& body) { notices.append(body); };
        });
        w.show();
        w.microphoneSwitch()->setChecked(true);
        const int mic = w.microphoneList()->findData(QStringLiteral("testmic"));
        ASSERT_GE(mic, 0);
        w.microphoneList()->setCurrentIndex(mic);
        const QString name = w.microphoneList()->currentText();
        w.OnRecord();
        ASSERT_EQ(w.State(), Recording);
        const auto module = sound.moduleIndex("module-remap-source", "testmic");
        ASSERT_TRUE(module);
        ASSERT_TRUE(sound.tool({"unload-module", QString::number(*module)}));
        QDeadlineTimer deadline(20000);
        while (w.State() == Recording && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_NE(w.State(), Recording) << "the recording went on without its microphone";
        const QString why = QStringLiteral("the microphone \"%1\" was removed").arg(name);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices.first().contains(why)) << notices.first().toStdString();
        QPointer<CDlgProduceProcess> progress = w.progressDialog();
        waitForIdle();
        if (saves) {
            const QString target = QDir(home.file("out")).filePath("Capture-1.mp4");
            EXPECT_TRUE(QFileInfo::exists(target)) << w.statusLabel()->text().toStdString();
            EXPECT_TRUE(w.statusLabel()->text().contains(why)) << w.statusLabel()->text().toStdString();
            EXPECT_TRUE(w.statusLabel()->text().contains(target)) << w.statusLabel()->text().toStdString();
        } else {
            ASSERT_TRUE(progress);
            EXPECT_TRUE(progress->failureText()->GetText().contains(why)) << progress->failureText()->GetText().toStdString();
            progress->Close(false);
        }
        ASSERT_TRUE(sound.tool(PrivateSoundServer::testMicModule().prepend("load-module ").split(' ')));
    }
    ASSERT_TRUE(platform::FlushProgramLog(5000));
    QFile file(platform::LogFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(file.readAll());
    platform::StopProgramLog();
    EXPECT_TRUE(logged.contains(QRegularExpression("WARNING recorder: warned that the recording stopped \\(.*the "
                                                   "microphone .* was removed")))
        << logged.toStdString();
}

TEST_F(MainWindow, WebcamSwitchWithoutACameraTurnsBackOff)
{
    CPixcapDlg& w = make();
    EXPECT_EQ(w.webcamList()->count(), 1);
    EXPECT_EQ(w.webcamList()->currentText(), "No webcam detected");
    w.webcamSwitch()->setChecked(true);
    EXPECT_FALSE(w.webcamSwitch()->isChecked());
    EXPECT_EQ(choosers.asked, QStringList{"No webcam detected"});
    EXPECT_FALSE(w.webcamList()->isEnabled());
    EXPECT_EQ(w.webcamList()->count(), 1);
    EXPECT_EQ(w.webcamList()->currentText(), "No webcam detected");
}

// The fixture's volume list is empty, so the output folder lies on no known
// drive and counts as one to warn about; then the caption prompt.
TEST_F(MainWindow, DriveWarningAndCaptionPromptComeBeforeRecording)
{
    struct Case {
        const char* what;
        int driveAnswer;
        bool captionAdd, captionPrompt, promptAccepted;
        bool records;
        int promptsShown;
    };
    const Case cases[] = {
        {"Yes: change the folder first", dialogresult::IDYES, false, false, true, false, 0},
        {"the box closed", dialogresult::IDCLOSE, false, false, true, false, 0},
        {"No: record there all the same", dialogresult::IDNO, false, false, true, true, 0},
        {"the prompt's Cancel", dialogresult::IDNO, true, true, false, false, 1},
        {"the prompt's OK", dialogresult::IDNO, true, true, true, true, 1},
        {"a prompt without a caption is not shown", dialogresult::IDNO, false, true, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
            a->SetCaptionAdd(c.captionAdd);
            a->SetCaptionPrompt(c.captionPrompt);
        }
        choosers.answer = c.driveAnswer;
        choosers.asked.clear();
        prompts = 0;
        promptAccepted = c.promptAccepted;
        CPixcapDlg& w = make();
        w.OnRecord();
        ASSERT_EQ(choosers.asked.size(), 1);
        EXPECT_TRUE(choosers.asked[0].contains("network or USB drive"));
        EXPECT_EQ(choosers.buttons, int(CMyMessageBox::YesNo));
        EXPECT_EQ(prompts, c.promptsShown);
        EXPECT_EQ(w.State(), c.records ? Recording : Idle);
        if (c.records) {
            ui->confirmAnswer = true;
            w.OnDeleteRecording();
            ASSERT_EQ(w.State(), Idle);
        }
    }
}

// The machine has no camera: the engine's own source lists none.
TEST_F(MainWindow, WebcamSwitchOnTheRealSourceFindsNoCamera)
{
    CPixcapDlg& w = make("complete", [](MainWindowServices& s) { s.webcams = nullptr; });
    w.webcamSwitch()->setChecked(true);
    EXPECT_FALSE(w.webcamSwitch()->isChecked());
    EXPECT_EQ(choosers.asked, QStringList{"No webcam detected"});
    EXPECT_FALSE(w.webcamList()->isEnabled());
    EXPECT_FALSE(w.webcamPreview()->IsRunning());
}

TEST_F(MainWindow, WebcamPreviewRecordingOverlayAndLoss)
{
    auto camera = std::make_shared<FakeWebcamState>();
    CPixcapDlg& w = make("complete", [&](MainWindowServices& s) {
        s.webcams = nullptr;
        s.webcamSource = [camera] { return MakeFakeWebcamSource(camera); };
    });
    // Off at start: the cameras, then "No webcam selected".
    ASSERT_EQ(w.webcamList()->count(), 3);
    EXPECT_EQ(w.webcamList()->currentIndex(), 2);
    EXPECT_EQ(w.webcamList()->currentText(), "No webcam selected");
    EXPECT_FALSE(w.webcamList()->isEnabled());
    w.webcamSwitch()->setChecked(true);
    ASSERT_TRUE(w.webcamSwitch()->isChecked());
    ASSERT_EQ(w.webcamList()->count(), 2);
    EXPECT_EQ(w.webcamList()->itemText(0), "Test Camera");
    EXPECT_TRUE(w.webcamList()->isEnabled());
    ASSERT_TRUE(w.webcamPreview()->IsRunning());
    EXPECT_FALSE(w.webcamView()->isHidden());
    w.show();
    w.webcamPreview()->Present();
    QCoreApplication::processEvents();
    const QImage shown = w.webcamView()->grab().toImage();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(220, 160, 30)) << "the camera's picture";
    SaveArtifact(w.grab().toImage(), QStringLiteral("main-window-webcam"));

    // Another camera chosen: the preview moves to it.
    w.webcamList()->setCurrentIndex(1);
    emit w.webcamList()->activated(1);
    std::u16string current;
    ASSERT_TRUE(w.webcamPreview()->GetCurrentDevice(&current));
    EXPECT_EQ(current, u"/dev/video2");
    EXPECT_EQ(camera->opened.load(), 2);
    emit w.webcamList()->activated(1);
    EXPECT_EQ(camera->opened.load(), 2) << "the camera in use is not opened again";

    {
        COptionsGroupLock<CWebCamOptions> o(app->GetOptions()->GetWebCamOptions());
        o->SetWebCamPosition(9);
        o->SetWebCamSize(400);
    }
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    const RecordingSettings& r = w.Controller()->Record();
    EXPECT_EQ(r.FrameCallbackEnabled, 1);
    EXPECT_EQ(r.FrameCallback, &CWebcamPreview::FrameCallback);
    EXPECT_EQ(r.FrameCallbackUser, w.webcamPreview());
    EXPECT_EQ(r.WebcamPosition, 9);
    EXPECT_EQ(r.WebcamSize, 100) << "a stored size above 100 is clamped";
    EXPECT_FALSE(w.webcamList()->isEnabled()) << "no other camera while recording";
    EXPECT_EQ(r.DeviceLostQuery, &CPixcapDlg::ReportDeviceLost);
    std::int32_t lost = -1;
    r.DeviceLostQuery(&lost, r.DeviceLostQueryUser);
    EXPECT_EQ(lost, 0);
    ui->confirmAnswer = true;
    w.OnDeleteRecording();
    ASSERT_EQ(w.State(), Idle);
    EXPECT_TRUE(w.webcamList()->isEnabled()) << "the switch is still on";

    // The camera stops delivering: the switch goes off by itself.
    camera->lost = true;
    QDeadlineTimer deadline(10000);
    while (w.webcamSwitch()->isChecked() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(w.webcamSwitch()->isChecked());
    EXPECT_FALSE(w.webcamPreview()->IsRunning());
    EXPECT_FALSE(w.webcamList()->isEnabled());
    EXPECT_TRUE(w.webcamView()->isHidden());
    EXPECT_EQ(w.webcamList()->currentText(), "No webcam selected");
    EXPECT_EQ(w.webcamList()->currentIndex(), w.webcamList()->count() - 1);
    EXPECT_FALSE(choosers.asked.join('\n').contains("webcam")) << "a lost camera is shown in the list, not told";
}

// The camera stops delivering during a recording: the recording goes on
// and is saved, and the status line and the log say the camera dropped out
// and at what time of the recording; the saved file's line says it again.
// Idle, the line says it with the time of day.
TEST_F(MainWindow, AWebcamThatStopsDeliveringIsToldWithItsTime)
{
    platform::ProgramLogSetup log;
    log.program = QStringLiteral("velmora-recorder");
    log.folder = home.file(QStringLiteral("state"));
    ASSERT_TRUE(platform::StartProgramLog(log));
    auto camera = std::make_shared<FakeWebcamState>();
    CPixcapDlg& w = make("complete", [&](MainWindowServices& s) {
        s.webcams = nullptr;
        s.webcamSource = [camera] { return MakeFakeWebcamSource(camera); };
    });
    auto waitForSwitchOff = [&w] {
        QDeadlineTimer deadline(10000);
        while (w.webcamSwitch()->isChecked() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !w.webcamSwitch()->isChecked();
    };
    w.webcamSwitch()->setChecked(true);
    ASSERT_TRUE(w.webcamPreview()->IsRunning());
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    camera->lost = true;
    ASSERT_TRUE(waitForSwitchOff());
    EXPECT_EQ(w.State(), Recording) << "the recording goes on without the camera";
    const QRegularExpression during(
        QStringLiteral("^The webcam \"Test Camera\" stopped delivering pictures at \\d\\d:\\d\\d:\\d\\d of the "
                       "recording; the rest is recorded without it\\.$"));
    EXPECT_TRUE(during.match(w.statusLabel()->text()).hasMatch()) << w.statusLabel()->text().toStdString();
    w.OnStopAndSave();
    waitForIdle();
    ASSERT_EQ(w.State(), Idle);
    const QString target = QDir(home.file("out")).filePath("Capture-1.mp4");
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(w.statusLabel()->text().startsWith(QStringLiteral("The webcam \"Test Camera\" stopped delivering")))
        << w.statusLabel()->text().toStdString();
    EXPECT_TRUE(w.statusLabel()->text().endsWith(QStringLiteral("Saved as ") + target + "."))
        << w.statusLabel()->text().toStdString();

    // Idle: said with the time of day; the next recording's line no longer
    // carries it.
    camera->lost = false;
    w.webcamSwitch()->setChecked(true);
    ASSERT_TRUE(w.webcamPreview()->IsRunning());
    camera->lost = true;
    ASSERT_TRUE(waitForSwitchOff());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^The webcam \"Test Camera\" stopped delivering pictures at "
                                                  "\\d\\d:\\d\\d:\\d\\d\\.$"))
                    .match(w.statusLabel()->text())
                    .hasMatch())
        << w.statusLabel()->text().toStdString();
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    w.OnStopAndSave();
    waitForIdle();
    EXPECT_EQ(w.statusLabel()->text(), QDir(home.file("out")).filePath("Capture-2.mp4"));

    ASSERT_TRUE(platform::FlushProgramLog(5000));
    QFile file(platform::LogFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(file.readAll());
    platform::StopProgramLog();
    EXPECT_TRUE(logged.contains(QRegularExpression(
        QStringLiteral("WARNING recorder: The webcam \"Test Camera\" stopped delivering pictures at \\d\\d:\\d\\d:\\d\\d of "
                       "the recording"))))
        << logged.toStdString();
}

// The system sound's output goes during a recording and comes back: the
// status line says when it went (the sound library records
// silence meanwhile) and, once back, from when to when it is silence.
TEST_F(MainWindow, TheSystemSoundsGapIsToldWhileRecording)
{
    qputenv("VELMORA_FAKE_SYSTEM", QFile::encodeName(video));
    CPixcapDlg& w = make();
    w.systemAudioSwitch()->setChecked(true);
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    ASSERT_TRUE(w.Controller()->Record().AudioEnabled);
    const QString before = w.statusLabel()->text();
    emit w.Controller()->tick();
    EXPECT_EQ(w.statusLabel()->text(), before) << "nothing is told while the sound flows";
    qputenv("VELMORA_FAKE_SYSTEM_GAP", "42.4");
    emit w.Controller()->tick();
    EXPECT_EQ(w.statusLabel()->text(), "The system sound's output went away at 00:00:42 of the recording; silence is "
                                       "recorded until an output is back.");
    w.statusLabel()->clear();
    emit w.Controller()->tick();
    EXPECT_EQ(w.statusLabel()->text(), QString()) << "told once a gap";
    // Back where the library says its sound came back, not at the tick
    // that saw it (the output's first sound comes a while after it).
    qunsetenv("VELMORA_FAKE_SYSTEM_GAP");
    qputenv("VELMORA_FAKE_SYSTEM_RETURN", "44.6");
    emit w.Controller()->tick();
    EXPECT_EQ(w.statusLabel()->text(),
              "The system sound is recorded again from 00:00:44 of the recording; from 00:00:42 it is silence.");
    // A second gap is told again.
    qputenv("VELMORA_FAKE_SYSTEM_GAP", "61");
    emit w.Controller()->tick();
    EXPECT_TRUE(w.statusLabel()->text().contains("went away at 00:01:01")) << w.statusLabel()->text().toStdString();
    qunsetenv("VELMORA_FAKE_SYSTEM_GAP");
    w.OnStopAndSave();
    waitForIdle();
    EXPECT_EQ(w.State(), Idle);
}

TEST_F(MainWindow, AWebcamThatCannotBeOpenedIsInvalid)
{
    auto camera = std::make_shared<FakeWebcamState>();
    camera->refuseOpen = true;
    CPixcapDlg& w = make("complete", [&](MainWindowServices& s) {
        s.webcams = nullptr;
        s.webcamSource = [camera] { return MakeFakeWebcamSource(camera); };
    });
    w.webcamSwitch()->setChecked(true);
    EXPECT_FALSE(w.webcamSwitch()->isChecked());
    EXPECT_EQ(choosers.asked, QStringList{"Selected webcam is invalid"});
    EXPECT_FALSE(w.webcamList()->isEnabled());
}

TEST_F(MainWindow, AnnotationChecksFollowTheOptions)
{
    {
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        a->SetCaptionAdd(1);
        a->SetTimeStampAdd(0);
    }
    CPixcapDlg& w = make();
    w.InitAnnotationChecks();
    EXPECT_TRUE(w.captionAction()->isChecked());
    EXPECT_FALSE(w.timeStampAction()->isChecked());
    w.timeStampAction()->trigger();
    w.captionAction()->trigger();
    COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
    EXPECT_EQ(a->GetTimeStampAdd(), 1);
    EXPECT_EQ(a->GetCaptionAdd(), 0);
}

TEST_F(MainWindow, MenusHoldRecordToolsAndHelpWithTheirDefaultTexts)
{
    CPixcapDlg& w = make();
    auto texts = [](QMenu* m) {
        QStringList t;
        for (QAction* a : m->actions())
            t.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        return t;
    };
    EXPECT_EQ(w.recordMenu()->title(), "Record");
    EXPECT_EQ(w.toolsMenu()->title(), "Tools");
    EXPECT_EQ(w.helpMenu()->title(), "Help");
    EXPECT_EQ(texts(w.recordMenu()), (QStringList{"Record\tF9", "-", "Exit"}));
    EXPECT_EQ(texts(w.toolsMenu()), (QStringList{"Annotation", "-", "Options..."}));
    QMenu* annotation = w.toolsMenu()->actions().front()->menu();
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(texts(annotation), (QStringList{"Add System Time Stamp", "Add Caption", "Add Watermark"}));
    EXPECT_EQ(annotation->actions()[1], w.captionAction());
    EXPECT_EQ(texts(w.helpMenu()), (QStringList{"&Help Contents\tF1", "About Pixalto Velmora Video Recorder"}));
    w.helpAction()->trigger();
    EXPECT_EQ(opened.size(), 1);
    // About shows the about box modally; the test closes it once it is up.
    bool aboutShown = false;
    QTimer::singleShot(0, [&aboutShown] {
        if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            aboutShown = true;
            box->reject();
        }
    });
    w.aboutAction()->trigger();
    EXPECT_TRUE(aboutShown);
    w.show();
    w.exitAction()->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

// The about box's banner names the recorder: it is the recorder's own
// picture, not the editor's, whose about box reads the same skin folder.
TEST_F(MainWindow, TheAboutBannerIsTheRecordersOwn)
{
    CPixcapDlg& w = make();
    QImage shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
            shown = box->grab().toImage();
            box->reject();
        }
    });
    w.aboutAction()->trigger();
    ASSERT_FALSE(shown.isNull());
    const QString skin = app->GetSkinFolder();
    const QImage recorders(skin + "Screen Capture/Screen_Capture_About_Banner.png");
    const QImage editors(skin + "AboutDlg_Banner.png");
    ASSERT_FALSE(recorders.isNull());
    ASSERT_FALSE(editors.isNull());
    SaveArtifact(shown, QStringLiteral("about-box"));
    auto boxWith = [this](const QImage& banner) {
        CAboutDlg box(nullptr, app->GetLanguageFile(), app->GetProgramFolder(), banner);
        box.show();
        return box.grab().toImage();
    };
    EXPECT_EQ(shown, boxWith(recorders));
    EXPECT_NE(shown, boxWith(editors)) << "the banner is the editor's";
}

// Each state the window can be driven to, with what its menus allow.
TEST_F(MainWindow, MenusFollowTheRecordState)
{
    CPixcapDlg& w = make();
    struct Case {
        const char* step;
        std::function<void()> drive;
        RecordState state;
        const char* recordText;
        bool menus;
    } cases[] = {
        {"start", [] {}, Idle, "Record\tF9", true},
        {"record", [&w] { w.OnRecord(); }, Recording, "Stop\tF10", false},
        {"pause", [&w] { w.OnPause(); }, Paused, "Stop\tF10", false},
        {"resume", [&w] { w.OnResume(); }, Recording, "Stop\tF10", false},
        {"delete", [&w, this] { ui->confirmAnswer = true; w.OnDeleteRecording(); }, Idle, "Record\tF9", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        c.drive();
        ASSERT_EQ(w.State(), c.state) << w.statusLabel()->text().toStdString();
        EXPECT_EQ(w.recordAction()->text(), c.recordText);
        for (QMenu* m : {w.recordMenu(), w.toolsMenu(), w.helpMenu()})
            EXPECT_EQ(m->menuAction()->isEnabled(), c.menus) << m->title().toStdString();
        EXPECT_EQ(w.optionsAction()->isEnabled(), c.menus);
    }
}

TEST_F(MainWindow, TogglingAnAnnotationTwiceRestoresOptionAndCheck)
{
    CPixcapDlg& w = make();
    w.InitAnnotationChecks();
    QAction* items[] = {w.timeStampAction(), w.captionAction(), w.watermarkAction()};
    auto option = [this](int which) {
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        return which == 0 ? a->GetTimeStampAdd() : which == 1 ? a->GetCaptionAdd() : a->GetWatermarkAdd();
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const bool before = items[i]->isChecked();
        const auto stored = option(i);
        items[i]->trigger();
        EXPECT_NE(items[i]->isChecked(), before);
        EXPECT_NE(option(i) != 0, stored != 0);
        items[i]->trigger();
        EXPECT_EQ(items[i]->isChecked(), before);
        EXPECT_EQ(option(i), stored);
    }
}

// The window's keys, typed into the active window: F9 records, F10 stops
// and saves, F1 opens the help address, Escape and Enter leave it open.
TEST_F(MainWindow, KeysRecordStopOpenHelpAndNeverCloseTheWindow)
{
    CPixcapDlg& w = make();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().scheme(), "https");
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::keyClick(&w, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(&w, Qt::Key_F10); // nothing to stop yet
    EXPECT_EQ(w.State(), Idle);
    QTest::keyClick(&w, Qt::Key_F9);
    ASSERT_EQ(w.State(), Recording) << w.statusLabel()->text().toStdString();
    // The menus are off now, the keys are not.
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(w.State(), Saving);
    EXPECT_FALSE(w.toolsMenu()->menuAction()->isEnabled());
    EXPECT_FALSE(w.optionsAction()->isEnabled());
    waitForIdle();
    EXPECT_EQ(w.State(), Idle);
    EXPECT_TRUE(w.optionsAction()->isEnabled());
    EXPECT_TRUE(w.isVisible());
    w.hide();
}

// SIGTERM with a box open above the window: the box goes as Cancel, a
// running recording is saved and the window ends; idle, it just ends.
TEST_F(MainWindow, EndingWithABoxOpenClosesItSavesAndEnds)
{
    for (const bool recording : {false, true}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        window.reset();
        CPixcapDlg& w = make();
        w.show();
        if (recording) {
            w.OnRecord();
            ASSERT_EQ(w.State(), Recording);
        }
        int boxResult = -1;
        bool ended = false;
        QObject::connect(&w, &QDialog::finished, &w, [&] { ended = true; });
        QTimer::singleShot(0, &w, [&w] { w.OnTerminate(); });
        CMyMessageBox box(&w);
        box.SetText(QStringLiteral("A question nobody answers"));
        // Only so that a box left open fails the test instead of hanging it.
        QTimer::singleShot(30000, &box, [&box] { box.done(99); });
        boxResult = box.exec();
        EXPECT_EQ(boxResult, dialogresult::IDCLOSE);
        QDeadlineTimer deadline(60000);
        while (!ended && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(ended);
        EXPECT_EQ(QFileInfo::exists(QDir(home.file("out")).filePath("Capture-1.mp4")), recording);
    }
}

// Hotkeys changed in the options: the menu shows them, the window's own
// keys are they, and F9 and F10 do nothing any more.
TEST_F(MainWindow, TheMenuAndTheWindowsKeysAreTheConfiguredHotkeys)
{
    {
        COptionsGroupLock<CHotkeyOptions> h(app->GetOptions()->GetHotkeyOptions());
        h->SetHotkeyStartCtrl(true);
        h->SetHotkeyStartShift(false);
        h->SetHotkeyStartAlt(false);
        h->SetHotkeyStartKey(QStringLiteral("F5"));
        h->SetHotkeySaveCtrl(false);
        h->SetHotkeySaveShift(true);
        h->SetHotkeySaveAlt(true);
        h->SetHotkeySaveKey(QStringLiteral("S"));
    }
    CPixcapDlg& w = make();
    EXPECT_EQ(w.recordAction()->text(), "Record\tCtrl+F5");
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(w.State(), Idle) << "F9 is no longer the start key";
    QTest::keyClick(&w, Qt::Key_F5, Qt::ControlModifier);
    ASSERT_EQ(w.State(), Recording);
    EXPECT_EQ(w.recordAction()->text(), "Stop\tShift+Alt+S");
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(w.State(), Recording) << "F10 is no longer the stop key";
    QTest::keyClick(&w, Qt::Key_S, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(w.State(), Saving);
    waitForIdle();
    // A key set to None is shown and acts as none.
    {
        COptionsGroupLock<CHotkeyOptions> h(app->GetOptions()->GetHotkeyOptions());
        h->SetHotkeyStartKey(QStringLiteral("None"));
    }
    w.hide();
    window.reset();
    CPixcapDlg& again = make();
    EXPECT_EQ(again.recordAction()->text(), "Record");
}

// A window the user keeps against the region frame is moved off the region
// when a recording starts; one kept apart stays where it is.
TEST_F(MainWindow, MovingAgainstTheRegionFrameLinksTheWindowToIt)
{
    CPixcapDlg& w = make();
    w.SetRegionRect(QRect(0, 0, 100, 100));
    w.show();
    auto linked = [&] {
        COptionsGroupLock<CRecordOptions> r(app->GetOptions()->GetRecordOptions());
        return r->GetWndLinkedRegionWnd();
    };
    const struct {
        QPoint at;
        int linked;
    } moves[] = {{{50, 50}, 1}, {{300, 300}, 0}, {{100, 0}, 1}, {{102, 0}, 0}};
    for (const auto& m : moves) {
        w.move(m.at);
        QCoreApplication::processEvents();
        EXPECT_EQ(linked(), m.linked) << m.at.x() << "," << m.at.y() << " frame " << w.frameGeometry().x();
    }
    w.hide();
}

TEST_F(MainWindow, RestoredDuringARecordingItMovesOffTheRegion)
{
    CPixcapDlg& w = make();
    w.SetRegionRect(QRect(0, 0, 100, 100));
    w.show();
    w.move(0, 0);
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    // The start moved the window, kept against the region, below it; put
    // back over the region, it is moved off again when restored.
    EXPECT_EQ(w.frameGeometry().top(), w.RegionRect().bottom() + 1);
    w.move(0, 0);
    w.setWindowState(Qt::WindowMinimized);
    w.setWindowState(Qt::WindowNoState);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_FALSE(w.frameGeometry().intersects(w.RegionRect()));
    EXPECT_EQ(w.frameGeometry().right(), screen.right()); // right-aligned, below the region
    EXPECT_EQ(w.frameGeometry().top(), w.RegionRect().bottom() + 2);
    ui->confirmAnswer = true;
    w.OnDeleteRecording();
    w.hide();
}

// The language file may rename the help address, but only a web address is
// opened from it.
TEST_F(MainWindow, HelpOpensOnlyWebAddressesFromTheLanguageFile)
{
    CPixcapDlg& w = make();
    const std::pair<const char*, bool> cases[] = {
        {"https://help.pixalto.example/de/recorder", true},
        {"http://help.pixalto.example/recorder", true},
        {"file:///bin/sh", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"https://", false},
    };
    for (const auto& [address, opens] : cases) {
        SCOPED_TRACE(address);
        writeTestFile(app->GetLanguageFile(), QByteArray("[Menu]\nIDS_HELP_RECORDER_CONTENTS=") + address + "\n");
        platform::IniProfile::clearCache();
        opened.clear();
        EXPECT_EQ(w.OnHelpContents(), opens);
        ASSERT_EQ(opened.size(), opens ? 1 : 0);
        if (opens) {
            EXPECT_EQ(opened.front(), QUrl(QString::fromLatin1(address)));
        }
    }
    platform::IniProfile::clearCache();
}

TEST_F(MainWindow, TabStopsAtTheEndsInsteadOfWrapping)
{
    CPixcapDlg& w = make();
    w.ChooseSize(CustomSize);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.recordButton()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.recordButton());
    QTest::keyClick(w.recordButton(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.recordButton());
    w.widthEdit()->setFocus();
    QTest::keyClick(w.widthEdit(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.widthEdit());
    w.hide();
}

TEST_F(MainWindow, SizeEditsDropLettersAndApplyOnEnter)
{
    CPixcapDlg& w = make();
    w.ChooseSize(CustomSize);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSpinBox* width = w.widthEdit();
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "8x0a0");
    EXPECT_EQ(width->text(), "800");
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(w.RegionRect().width(), 800);
    // Enter again with nothing changed keeps the size and the window.
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(w.RegionRect().width(), 800);
    EXPECT_TRUE(w.isVisible());
    // A click on the window's ground applies a typed size too.
    width->selectAll();
    QTest::keyClicks(width, "640");
    EXPECT_EQ(w.RegionRect().width(), 800);
    QTest::mouseClick(w.client(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(w.RegionRect().width(), 640);
    w.hide();
}

TEST_F(MainWindow, CollapseEndsCompactAndExpandRestores)
{
    CPixcapDlg& w = make();
    w.show();
    QCoreApplication::processEvents();
    const int fullWindow = w.height();
    ASSERT_EQ(w.client()->size(), QSize(691, 410));
    w.OnCollapse();
    EXPECT_EQ(w.HeightAnimation().duration(), 200);
    w.HeightAnimation().setCurrentTime(100);
    const int midway = w.client()->height();
    EXPECT_GT(midway, 125);
    EXPECT_LT(midway, 410);
    w.HeightAnimation().setCurrentTime(200);
    EXPECT_FALSE(w.IsExpanded());
    EXPECT_EQ(w.client()->height(), 125);
    EXPECT_FALSE(w.details()->isVisible());
    EXPECT_TRUE(w.expandButton()->isVisibleTo(&w));
    EXPECT_FALSE(w.collapseButton()->isVisibleTo(&w));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.height(), fullWindow - (410 - 125));
    SaveArtifact(w.grab().toImage(), QStringLiteral("main-window-compact"));
    w.OnExpand();
    w.HeightAnimation().setCurrentTime(200);
    EXPECT_TRUE(w.IsExpanded());
    EXPECT_EQ(w.client()->height(), 410);
    EXPECT_TRUE(w.details()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.height(), fullWindow);
}

// The window at each DPI class: the client and a few controls at their
// stepped places, every picture the size of its control, and the painted
// skin where the controls are.
TEST_F(MainWindow, LayoutAndSkinAtTheFourDpiClasses)
{
    struct Case {
        int dpi;
        QSize client, compact;
        QRect record, microphoneSwitch, levelMeter, sizeList;
    } cases[] = {
        {96, {691, 410}, {691, 125}, {621, 23, 50, 50}, {633, 228, 38, 22}, {445, 257, 225, 28}, {87, 32, 173, 30}},
        {120, {863, 512}, {863, 156}, {776, 28, 62, 63}, {791, 285, 47, 27}, {556, 321, 281, 35}, {108, 40, 217, 37}},
        {144, {1036, 615}, {1036, 187}, {931, 34, 75, 75}, {949, 342, 57, 33}, {667, 385, 338, 42}, {130, 48, 260, 45}},
        {192, {1382, 820}, {1382, 250}, {1242, 46, 100, 100}, {1266, 456, 76, 44}, {890, 514, 450, 56}, {174, 64, 346, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        window.reset();
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        makeApp();
        CPixcapDlg& w = make();
        w.show();
        QCoreApplication::processEvents();
        auto inClient = [&w](QWidget* control) { return QRect(control->mapTo(w.client(), QPoint()), control->size()); };
        EXPECT_EQ(w.client()->size(), c.client);
        EXPECT_EQ(MainClientSize(false), c.compact);
        EXPECT_EQ(inClient(w.recordButton()), c.record);
        EXPECT_EQ(inClient(w.pauseButton()), c.record);
        EXPECT_EQ(inClient(w.microphoneSwitch()), c.microphoneSwitch);
        EXPECT_EQ(inClient(w.levelMeter()), c.levelMeter);
        // The size list keeps its place's top and height, and grows for
        // its longest line: to the right, short of the width's label, then
        // to the left.
        const QRect sizeList = inClient(w.sizeList());
        EXPECT_EQ(sizeList.top(), c.sizeList.top());
        EXPECT_LE(sizeList.left(), c.sizeList.left());
        EXPECT_EQ(sizeList.height(), c.sizeList.height());
        EXPECT_GE(sizeList.width(), c.sizeList.width());
        EXPECT_LT(sizeList.right(), MainControlRect(MainControl::WidthLabel).left());

        // The painted pictures fit their controls exactly.
        EXPECT_EQ(w.Picture(MainPicture::Background).GetSize(), c.client);
        for (CRoundButton* b : {w.recordButton(), w.pauseButton(), w.resumeButton(), w.stopButton(), w.deleteButton(),
                                w.lockButton(), w.expandButton(), w.collapseButton()}) {
            EXPECT_EQ(QSize(b->GetFrameWidth(), b->GetFrameHeight()), b->size()) << b->toolTip().toStdString();
        }
        EXPECT_EQ(w.Picture(MainPicture::SwitchActiveTrack).GetSize(), c.microphoneSwitch.size());
        EXPECT_EQ(w.Picture(MainPicture::SwitchTrack).strip().frameSize(), c.microphoneSwitch.size());
        EXPECT_EQ(w.Picture(MainPicture::VolumeLeft).width, c.levelMeter.width());

        // Pixels: the record button's red dot, the dark panel, the lit level
        // meter's green start and the switches' off and on tracks.
        w.systemAudioSwitch()->setChecked(true);
        w.levelMeter()->SetPos(512);
        const QImage shot = w.client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor dot = shot.pixelColor(c.record.center());
        EXPECT_GT(dot.red(), 200);
        EXPECT_LT(dot.green(), 90);
        const QColor panel = shot.pixelColor(c.client.width() / 2, c.client.height() - 3);
        EXPECT_EQ(panel, QColor(0x1E, 0x25, 0x2B));
        const QColor level = shot.pixelColor(c.levelMeter.left() + 2, c.levelMeter.center().y());
        EXPECT_GT(level.green(), 150);
        EXPECT_LT(level.red(), 100);
        const QRect on = inClient(w.systemAudioSwitch());
        const QColor lit = shot.pixelColor(on.left() + on.width() / 4, on.center().y());
        EXPECT_GT(lit.blue(), 180);
        EXPECT_LT(lit.red(), 60);
        const QColor off = shot.pixelColor(c.microphoneSwitch.right() - c.microphoneSwitch.width() / 4,
                                           c.microphoneSwitch.center().y());
        EXPECT_LT(std::abs(off.red() - off.blue()), 24); // a grey track
        SaveArtifact(shot, QStringLiteral("main-window-%1dpi").arg(c.dpi));
    }
    window.reset();
    CDpiHelper::SetDpiForTesting(96, 96);
}

// The position preview shows the camera's picture where the options put
// it, at their size; the options dialog's changes show at once.
TEST_F(MainWindow, PositionPreviewFollowsTheWebcamOptions)
{
    {
        COptionsGroupLock<CWebCamOptions> o(app->GetOptions()->GetWebCamOptions());
        o->SetWebCamPosition(9);
        o->SetWebCamSize(30);
    }
    CPixcapDlg& w = make();
    CMoTextPosWnd* preview = w.webcamPlacement();
    EXPECT_EQ(QRect(preview->mapTo(w.client(), QPoint()), preview->size()), QRect(11, 134, 354, 264));
    const QRect box = preview->PictureBox(preview->size());
    EXPECT_EQ(box.right(), preview->width() - 3);
    EXPECT_EQ(box.bottom(), preview->height() - 3);
    EXPECT_NEAR(box.width(), 354 * 30 / 100, 1); // fitted to the picture's shape
    const QImage shot = preview->grab().toImage();
    EXPECT_NE(shot.pixelColor(box.center()), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::black));
    {
        COptionsGroupLock<CWebCamOptions> o(app->GetOptions()->GetWebCamOptions());
        o->SetWebCamPosition(1);
        o->SetWebCamSize(250); // out of range: held at the whole width
    }
    w.ShowWebcamPlacement();
    EXPECT_EQ(preview->position(), 1);
    EXPECT_EQ(preview->pictureSizePercent(), 100);
}

// The options dialog is a child of the main window, whose look cascades
// into it: the folder fields still show their paths light on dark.
TEST_F(MainWindow, TheOptionsFolderFieldsAreReadableUnderTheWindowsLook)
{
    CPixcapDlg& w = make();
    w.show();
    COptionDlg dialog({app.get(), &choosers}, &w);
    dialog.show();
    QCoreApplication::processEvents();
    auto* general = static_cast<CGeneralSettingDlg*>(dialog.page(COptionDlg::General));
    for (CMoFlatEdit* edit : {static_cast<CMoFlatEdit*>(general->outputFolder()),
                              static_cast<CMoFlatEdit*>(general->tempFolder())}) {
        ASSERT_FALSE(edit->text().isEmpty());
        const QImage shot = edit->grab().toImage();
        SaveArtifact(shot, QStringLiteral("options_folder_field"));
        const QColor back = shot.pixelColor(2, shot.height() - 3);
        EXPECT_EQ(back, ColourOf(CMoFlatEdit::kBackColor));
        // The text's pixels stand out of the field.
        int bright = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                bright += qGray(shot.pixel(x, y)) - qGray(back.rgb()) > 100;
        EXPECT_GT(bright, 30) << qPrintable(edit->text());
    }
}
// A capture that stops because its disk is full: the window says so at
// once, the desktop gets a notice, and what was recorded is saved; the
// status then names the reason and the saved file.
TEST_F(MainWindow, AFullDiskWarnsAtOnceAndSavesWhatWasRecorded)
{
    QStringList notices;
    CPixcapDlg& w = make("complete", [&notices](MainWindowServices& s) {
        s.notify = [&notices](const QString&, const QString& body) { notices.append(body); };
    });
    w.OnRecord();
    ASSERT_EQ(w.State(), Recording);
    // What the capture library does when its file takes no more.
    VideoRecordSettings& v = *w.Controller()->Record().Video;
    v.StopTickMs.store(1);
    v.StopReason.store(ENOSPC);
    v.State.store(3);
    QDeadlineTimer deadline(1000);
    while (notices.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(notices.size(), 1) << "warned within a second";
    EXPECT_TRUE(notices.first().contains("the disk is full")) << notices.first().toStdString();
    EXPECT_NE(w.State(), Recording);
    waitForIdle();
    const QString target = QDir(home.file("out")).filePath("Capture-1.mp4");
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(w.statusLabel()->text().contains("the disk is full"));
    EXPECT_TRUE(w.statusLabel()->text().contains(target));
    EXPECT_EQ(handedOff, QStringList{target});
}

// The session ends: a recording is saved without a question under the
// automatic name (even where the file prompt is on) and the window closes,
// without opening anything; an idle window just closes.
TEST_F(MainWindow, TerminationSavesARecordingWithoutAskingThenCloses)
{
    for (bool recording : {true, false}) {
        SCOPED_TRACE(recording ? "recording" : "idle");
        CPixcapDlg& w = make();
        {
            COptionsGroupLock<CGeneralOptions> g(app->GetOptions()->GetGeneralOptions());
            g->SetPrompt(1);
        }
        QSignalSpy finished(&w, &QDialog::finished);
        w.show();
        if (recording) {
            w.OnRecord();
            ASSERT_EQ(w.State(), Recording);
        }
        w.OnTerminate();
        QDeadlineTimer deadline(60000);
        while (finished.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(finished.size(), 1) << "the window closed";
        EXPECT_TRUE(ui->dialogFolders.isEmpty()) << "no save dialog";
        EXPECT_TRUE(handedOff.isEmpty());
        EXPECT_TRUE(shown.isEmpty());
        // The first pass saved Capture-1.mp4; the idle one saves nothing.
        EXPECT_EQ(QDir(home.file("out")).entryList(QDir::Files), QStringList{"Capture-1.mp4"});
    }
}


// A recording left by a recorder that died is offered at the next start:
// OK saves it, Cancel deletes it, and a question closed without an answer
// (Escape, its close picture, the window manager's close) keeps its files,
// so that the next start asks again.
TEST_F(MainWindow, OnlyCancelDeletesAnUnfinishedRecording)
{
    using Answer = TranscribeUi::Answer;
    struct Case {
        const char* what;
        Answer answer;
        bool kept, saved;
    };
    const Case cases[] = {
        {"closed", Answer::Closed, true, false},
        {"Cancel", Answer::Cancel, false, false},
        {"OK", Answer::Ok, false, true},
    };
    // A process id no process has: the recorder that made the folder is gone.
    const QString folder = QDir(home.file("temp")).filePath("velmora-recorder-999999999");
    const QString target = QDir(home.file("out")).filePath("Capture-1.mp4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTestFile(QDir(folder).filePath("~temp-20270101_1000_00.mp4"), QByteArray(4096, 'v'));
        QFile::remove(target);
        window.reset();
        ui->questions.clear();
        ui->askAnswer = c.answer;
        CPixcapDlg& w = make();
        w.OfferRecovery();
        waitForIdle();
        ASSERT_EQ(ui->questions.size(), 1);
        EXPECT_TRUE(ui->questions.first().contains("Cancel deletes it.")) << ui->questions.first().toStdString();
        EXPECT_EQ(QFileInfo::exists(folder), c.kept);
        EXPECT_EQ(QFileInfo::exists(target), c.saved);
    }
    // What was kept is asked about again, once, at the next start.
    ui->askAnswer = Answer::Closed;
    writeTestFile(QDir(folder).filePath("~temp-20270101_1000_00.mp4"), QByteArray(4096, 'v'));
    for (int start = 0; start < 2; ++start) {
        window.reset();
        ui->questions.clear();
        make().OfferRecovery();
        EXPECT_EQ(ui->questions.size(), 1) << "start " << start;
        EXPECT_TRUE(QFileInfo::exists(folder));
    }
}
