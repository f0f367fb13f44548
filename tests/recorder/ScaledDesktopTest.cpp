// The recorder's windows on a desktop of 96 and of 192 DPI (what a 4K
// desktop at 200 % sets): each run in a test process of its own whose
// screen has that DPI, as the recorder's main reads it, so that sizes,
// pictures and fonts (the style's point-sized ones too) scale as one.
#include "RecorderTestSupport.h"

#include "recorder/CAboutDlg.h"
#include "recorder/CDlgProduceProcess.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/COptionDlg.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CPixcapDlg.h"
#include "recorder/RecorderChoosers.h"
#include "recorder/RecorderControls.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CTreeViewerExplorer.h"
#include "uicontrols/DarkDialogPalette.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/ScreenDpiReader.h"

#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

// Runs the window tests once for each DPI by starting the test program again. A launching test
// writes a screen description, passes its path and the DPI through the environment, and starts a
// child limited to the ScaledDesktop tests. In the child the fixture installs the DPI reader and
// checks that it gives the DPI asked for before any window is built. The tests then show real
// windows, let their events run, and either measure the texts against the room they have or sample
// pixels of a grab. This variable is the only thing telling the two kinds of run apart, so the
// launching test and the fixture skip on opposite values of it.
const char* const kDpiVariable = "VELMORA_TEST_SCREEN_DPI";

// Gives 0 when the variable is unset or is no number, which stands for the ordinary run. A child
// always has 96 or 192 here.
int ScreenDpiOfRun() { return qEnvironmentVariableIntValue(kDpiVariable); }

// What in a window shows less than its whole text, one line a widget.  A
// list's every entry is read whole in its open list, and in the box itself
// unless the list is one of `namesOfDevices` (whose names may be of any
// length and end in an ellipsis).
QStringList CutTexts(QWidget* window, const QList<const QWidget*>& namesOfDevices = {})
{
    // The list stays empty when everything fits, so callers test for emptiness and print the
    // joined lines as their failure message.
    QStringList cut;
    auto report = [&](QWidget* w, const QString& text, int needs, int has) {
        cut << QStringLiteral("%1 \"%2\": needs %3, has %4").arg(w->metaObject()->className(), text).arg(needs).arg(has);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show with the window, so widgets on a hidden
        // page are passed over. A caller must bring up each page before calling this.
        if (!w->isVisibleTo(window) || w->width() <= 0)
            continue;
        if (auto* s = qobject_cast<CMoStatic*>(w)) {
            // Only single-line texts are judged by width; a text that may take several lines can
            // be wider than its widget when measured as one.
            if (s->GetText().isEmpty() || !(s->textFormat() & uicontrols::dt::SINGLELINE))
                continue;
            if (s->TextSize().width() > s->width())
                report(w, s->GetText(), s->TextSize().width(), s->width());
        } else if (auto* combo = qobject_cast<CMoComboBox*>(w)) {
            // The open list's rows leave a margin at each side and its frame.
            const int rowRoom = combo->UpdateDroppedWidth() - 2 - CDpiHelper::ScaleX(4) - 9;
            // The rows are measured in the list's own item font, which need not be the font of the
            // closed box.
            const QFontMetrics rows(combo->listBox()->itemFont());
            for (int i = 0; i < combo->count(); ++i) {
                const QString entry = combo->itemText(i);
                if (rows.horizontalAdvance(entry) > rowRoom)
                    report(w, entry + QStringLiteral(" (open list)"), rows.horizontalAdvance(entry), rowRoom);
                // Being in `namesOfDevices` excuses a list from this check only; its entries must
                // still fit the open list above.
                if (!namesOfDevices.contains(w) && combo->WidthForText(entry) > combo->width())
                    report(w, entry, combo->WidthForText(entry), combo->width());
            }
        } else if (auto* c = qobject_cast<CThemedCheckBox*>(w)) {
            // isCaptionCut alone decides; the size hint is just the figure put in the report.
            if (c->isCaptionCut())
                report(w, c->text(), c->sizeHint().width(), c->width());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            // A wrapping label takes more lines instead of more width, and a rich text's string
            // holds its markup, so measuring either as one line would give a false width.
            if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            const int needs = l->fontMetrics().horizontalAdvance(l->text());
            if (needs > l->contentsRect().width())
                report(w, l->text(), needs, l->contentsRect().width());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            if (tree->horizontalScrollBar()->isVisible())
                cut << QStringLiteral("the page list scrolls sideways");
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                // In viewport coordinates, so its left edge already holds the indentation of a
                // nested item. It is empty for an item inside a collapsed parent, which is then
                // not judged.
                const QRect shown = tree->visualItemRect(*it);
                const int needs =
                    QFontMetrics((*it)->font(0)).horizontalAdvance((*it)->text(0)) + tree->iconSize().width();
                // With a left edge of 20, an icon of 16 and a text of 100, the entry needs 136 and
                // is reported in a viewport of 130.
                if (!shown.isEmpty() && shown.left() + needs > tree->viewport()->width())
                    report(w, (*it)->text(0), shown.left() + needs, tree->viewport()->width());
            }
        }
    }
    return cut;
}

} // namespace

TEST(RecorderAtScreenDpi, NothingIsCutAt96And192Dpi)
{
    // A child has the variable set and stops here, so it can never start children of its own.
    if (ScreenDpiOfRun() != 0)
        GTEST_SKIP() << "the run of one DPI";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int dpi : {96, 192}) {
        // A 1080p screen at 96 DPI, a 4K one at 192.
        const QString config = dir.filePath(QStringLiteral("screen-%1.json").arg(dpi));
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // At 192 DPI the size comes to 1920 * 192 / 96 = 3840 by 2160; at 96 it stays 1920 by
        // 1080. The multiplication comes first, so the integer division loses nothing.
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"desk\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                               "\"logicalDpi\": %3, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(1920 * dpi / 96)
                    .arg(1080 * dpi / 96)
                    .arg(dpi)
                    .toUtf8());
        // Closing flushes the buffered text; the child must find the whole file when it starts.
        f.close();
        QProcess run;
        // Starts from the parent's environment so that the child keeps its library and search
        // paths; just the two variables below differ.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt picks its platform plugin and reads this setting when the application object is made,
        // which is why another screen takes another process.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QString::fromLatin1(kDpiVariable), QString::number(dpi));
        run.setProcessEnvironment(env);
        // Both channels go into one, so the single readAll below has the test report and Qt's
        // warnings together.
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ScaledDesktop.*")});
        // Up to four minutes for each child. A failure here is fatal and leaves the loop, and the
        // QProcess destructor kills a child that is still running.
        ASSERT_TRUE(run.waitForFinished(240000)) << dpi;
        const QByteArray out = run.readAll();
        // Checked apart from the exit code, which means nothing after a crash.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << dpi;
        EXPECT_EQ(run.exitCode(), 0) << "at " << dpi << " DPI:\n" << out.toStdString();
    }
}

class ScaledDesktop : public ::testing::Test, public RecorderFixture {
protected:
    // The reader goes in before the reset and the first reading, so that the DPI is asked of this
    // screen. A mismatch is fatal: otherwise the tests would pass while measuring at another
    // scale. After a skip googletest passes over the test body but still calls TearDown.
    void SetUp() override
    {
        if (ScreenDpiOfRun() == 0)
            GTEST_SKIP() << "runs in a process of its own, on a screen of a DPI";
        // As the recorder's main does.
        InstallScreenDpiReader();
        CDpiHelper::ResetForTesting();
        ASSERT_EQ(CDpiHelper::GetDpiX(), ScreenDpiOfRun());
    }
    // The reader is shared static state, so it is taken out again after each test.
    void TearDown() override { CDpiHelper::SetDpiReader({}); }

    std::unique_ptr<CPixaltoCaptureApp> makeApp() const
    {
        CaptureAppSetup s;
        s.programFolder = QCoreApplication::applicationDirPath();
        s.services = services();
        // Has to follow the assignment of the services, which would otherwise put the folder back.
        s.services.skinFolder.clear();
        // An empty list keeps the result independent of the drives mounted on the machine.
        s.volumes = [] { return std::vector<platform::MountedVolume>{}; };
        s.connectHotkeys = false;
        return std::make_unique<CPixaltoCaptureApp>(s);
    }
};

// The dialog holds plain pointers to the application and the choosers, so both are declared before
// it and destroyed after it. The checks are EXPECTs, so one run reports the cut texts of every
// page.
TEST_F(ScaledDesktop, OptionPagesShowEveryEntryAndLabelWhole)
{
    const auto app = makeApp();
    app->LoadSkinPictures();
    RecordingBoxes choosers;
    COptionDlg dialog({app.get(), &choosers});
    dialog.show();
    for (int page = 0; page < COptionDlg::kPageCount; ++page) {
        dialog.ShowPage(page);
        // Lets pending layout and paint events run, so that the widths measured next are those of
        // the page just shown.
        QCoreApplication::processEvents();
        const QStringList cut = CutTexts(&dialog);
        EXPECT_TRUE(cut.isEmpty()) << "page " << page << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
        SaveArtifact(dialog.grab().toImage(), QStringLiteral("options-%1-%2dpi").arg(page).arg(ScreenDpiOfRun()));
    }
}

TEST_F(ScaledDesktop, TheMainWindowAndAboutShowTheirLabelsWhole)
{
    const auto app = makeApp();
    app->LoadSkinPictures();
    MainWindowServices services;
    services.watchDevices = false;
    // One made-up device with a long name puts the ellipsis to the test whatever hardware the
    // machine has.
    services.microphones = [] {
        return std::vector<platform::AudioSource>{{"usb", "Monitor of Built-in Audio Analog Stereo Microphone", false, 1}};
    };
    services.webcams = [] { return std::vector<std::pair<QString, QString>>{}; };
    CPixcapDlg window(app.get(), services);
    window.show();
    window.microphoneSwitch()->setChecked(true);
    QCoreApplication::processEvents();
    // A name longer than its list ends in an ellipsis, not in half a letter.
    auto* microphones = static_cast<CMoComboBox*>(window.microphoneList());
    const QString shown = microphones->ShownText();
    if (shown != microphones->currentText()) {
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    }
    EXPECT_LE(microphones->fontMetrics().horizontalAdvance(shown), microphones->width());
    // Both device lists are excused from showing whole names in the closed box; their open lists
    // are still checked.
    QStringList cut = CutTexts(&window, {window.microphoneList(), window.webcamList()});
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    SaveArtifact(window.grab().toImage(), QStringLiteral("main-window-%1dpi").arg(ScreenDpiOfRun()));

    CAboutDlg about(nullptr, QString(), home.path());
    about.show();
    QCoreApplication::processEvents();
    cut = CutTexts(&about);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    SaveArtifact(about.grab().toImage(), QStringLiteral("about-%1dpi").arg(ScreenDpiOfRun()));
}

// The menus and Qt's own boxes and choosers (the crash notice is one) are
// dark, as the recorder's own windows.
TEST_F(ScaledDesktop, MenusAndQtsOwnDialogsAreDark)
{
    const auto app = makeApp();
    DarkDialogPalette dark;
    // Installed on the application before any window is shown, so that it sees the events of all
    // of them, and removed at the end while the filter still exists.
    QCoreApplication::instance()->installEventFilter(&dark);
    auto lightness = [](const QImage& shot, QPoint at) { return shot.pixelColor(at).lightness(); };
    MainWindowServices services;
    services.watchDevices = false;
    services.microphones = [] { return std::vector<platform::AudioSource>{}; };
    services.webcams = [] { return std::vector<std::pair<QString, QString>>{}; };
    CPixcapDlg window(app.get(), services);
    window.show();
    QMenu* tools = window.toolsMenu();
    // popup returns at once, where exec would wait for a choice that nobody makes.
    tools->popup(window.mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    const QImage menu = tools->grab().toImage();
    // Sampled 4 pixels from the right edge, halfway down. Lightness runs from 0 to 255, so below
    // 80 is in the darkest third.
    EXPECT_LT(lightness(menu, QPoint(menu.width() - 4, menu.height() / 2)), 80);
    tools->hide();

    QMessageBox notice(QMessageBox::Warning, QStringLiteral("Velmora"), QStringLiteral("A notice"), QMessageBox::Ok);
    QFileDialog files(nullptr, QStringLiteral("Save File"), home.path());
    // A native dialog would be drawn by the desktop, out of reach of both the palette and the
    // grab.
    files.setOption(QFileDialog::DontUseNativeDialog);
    for (QWidget* dialog : {static_cast<QWidget*>(&notice), static_cast<QWidget*>(&files)}) {
        dialog->show();
        QCoreApplication::processEvents();
        const QImage shot = dialog->grab().toImage();
        // The bottom left corner, just inside the edge, shows the dialog's background.
        EXPECT_LT(lightness(shot, QPoint(2, shot.height() - 3)), 80) << dialog->metaObject()->className();
        // Light text on it.
        EXPECT_GT(dialog->palette().color(QPalette::WindowText).lightness(), 128) << dialog->metaObject()->className();
        dialog->hide();
    }
    QCoreApplication::instance()->removeEventFilter(&dark);
}

// The font chooser grows with the screen's scale: its list of names shows
// as many whole names as at 100 %, none cut at the side.
TEST_F(ScaledDesktop, TheFontChooserScalesWithTheScreen)
{
    FontRecord record{};
    const std::unique_ptr<QFontDialog> dialog = MakeFontDialog(nullptr, record);
    dialog->show();
    QCoreApplication::processEvents();
    const QList<QListView*> lists = dialog->findChildren<QListView*>();
    // Fatal, since the first list is used next; the row count and row height are guarded likewise,
    // the height being a divisor.
    ASSERT_FALSE(lists.isEmpty());
    QListView* families = lists.first();
    ASSERT_GT(families->model()->rowCount(), 0);
    const int row = families->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    // The integer division counts whole rows only: with rows of 18 pixels a viewport of 130 gives
    // 7, one of 125 gives 6 and fails.
    EXPECT_GE(families->viewport()->height() / row, 7) << "names shown whole";
    int widest = 0;
    // At most 200 names are measured, which bounds the time on a machine with many fonts.
    for (int i = 0; i < std::min(families->model()->rowCount(), 200); ++i)
        widest = std::max(widest, families->sizeHintForIndex(families->model()->index(i, 0)).width());
    // Fails only when the bar shows although the widest name measured is under the scaled 150;
    // really long names may have their bar.
    EXPECT_FALSE(families->horizontalScrollBar()->isVisible() && widest < CDpiHelper::ScaleXStep(150))
        << "a sideways scroll bar for names of " << widest << " px";
    SaveArtifact(dialog->grab().toImage(), QStringLiteral("font-chooser-%1dpi").arg(ScreenDpiOfRun()));
}

// The text mixes line breaks with long paths that offer few places to wrap, and goes through both
// boxes that can show it.
TEST_F(ScaledDesktop, MessageBoxesShowTheirWholeText)
{
    const QString text = QStringLiteral(
        "The recording stopped: the disk is full.\nThe recording could not be saved as "
        "/home/somebody/Videos/Capture-12.mp4. Its files are kept:\n/home/somebody/.cache/Kerbo Systems/Pixalto "
        "Velmora/Temp/velmora-recorder-4242/~temp-20261230_150000.mp4\n/home/somebody/.cache/Kerbo Systems/Pixalto "
        "Velmora/Temp/velmora-recorder-4242/~temp-20261230_150000-microphone.wav\nThe reason: No space left on "
        "device.\nDetails are in /home/somebody/.local/state/Kerbo Systems/Pixalto Velmora/Logs/velmora-recorder.log.");
    CMyMessageBox box;
    box.SetText(text);
    box.SetStyle(CMyMessageBox::OkOnly, CMyMessageBox::ErrorIcon);
    // Lays the box out without showing it, so its size can be read right after.
    box.EnsureInitialised();
    EXPECT_TRUE(box.TextFits()) << box.width() << "x" << box.height();
    // The height of the run's screen: 1080 at 96 DPI, 2160 at 192.
    EXPECT_LE(box.height(), 1080 * ScreenDpiOfRun() / 96);

    // The save's own box after a failure: every line above its button.
    CDlgProduceProcess progress;
    progress.show();
    progress.ShowFailed(text);
    QCoreApplication::processEvents();
    EXPECT_TRUE(progress.FailureFits()) << progress.width() << "x" << progress.height();
    EXPECT_LE(progress.cancelButton()->geometry().bottom(), progress.height());
    // ShowFailed puts its own heading line before the text, so the box has to hold one line more
    // than it was given.
    EXPECT_TRUE(progress.failureText()->GetText().startsWith(QStringLiteral("Saving Failed!\n")));
}
