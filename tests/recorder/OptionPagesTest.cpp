// The pages of the recorder's options dialog and the dialog itself.
#include "RecorderTestSupport.h"
#include "core/CDpiHelper.h"

#include "recorder/CGeneralSettingDlg.h"
#include "recorder/CHotkeyDlg.h"
#include "recorder/CInputDlg.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/COptionDlg.h"
#include "recorder/COverlayPages.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CTreeViewerExplorer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

// Answers every chooser and message box as the test says, and remembers
// the messages.
class FakeChoosers : public IRecorderChoosers {
public:
    // An empty optional is what a chooser returns until the test sets a value, so a browse click
    // then ends with nothing chosen. A value stays set for later clicks until the test changes or
    // resets it.
    std::optional<QString> folder, picture;
    std::optional<FontChoice> font;
    std::optional<unsigned> colour;
    // One answer serves each message box, whatever its button set. A test that needs Yes, No or
    // Cancel must set this before the click, because the box returns at once.
    int answer = dialogresult::IDOK;
    QStringList messages;
    // Filled together with messages, one entry per box. Clearing messages alone, as the hotkey
    // test does, puts the two lists out of step, so compare them by index only when neither was
    // cleared.
    std::vector<int> buttonSets;

    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return folder; }
    // Holds just the formats of the latest call, while pictureStarts grows by one entry per call.
    // The tests index pictureStarts by the number of the browse click.
    QString pictureFormats;
    QStringList pictureStarts;
    // The start path is noted before the answer is returned, so a call that chooses nothing still
    // leaves its start behind. The watermark test relies on this for its last browse click.
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString& start, const QString& formats) override
    {
        pictureFormats = formats;
        pictureStarts << start;
        return picture;
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice&) override { return font; }
    // Keeps the start colour of each call in order, so a test can tell whether an earlier choice
    // was carried into the next call.
    std::vector<unsigned> colourStarts;
    std::optional<unsigned> ChooseColour(QWidget*, unsigned start) override
    {
        colourStarts.push_back(start);
        return colour;
    }
    int ShowMessage(QWidget*, const QString& text, int set, int, QSize) override
    {
        messages << text;
        buttonSets.push_back(set);
        return answer;
    }
};

// The app is not built by this constructor: tests that need stored settings must write them first
// and then call makeApp. Members are destroyed in reverse order, so the app goes before the
// choosers. Pages and dialogs are locals of the tests and go before both.
class OptionPages : public ::testing::Test, public RecorderFixture {
protected:
    // Fakes the kernel's removable flags for two disks: sda is fixed (0) and sdb is removable (1).
    // They lie under the test's own home, which setup() passes on as the sysfs root.
    OptionPages()
    {
        writeTestFile(home.file(QStringLiteral("sys/block/sda/removable")), "0\n");
        writeTestFile(home.file(QStringLiteral("sys/block/sdb/removable")), "1\n");
    }
    CaptureAppSetup setup() const
    {
        CaptureAppSetup s;
        s.programFolder = QCoreApplication::applicationDirPath();
        s.services = services();
        // A fixed mount list in place of the machine's own. The root is on sda1, a partition of
        // the fixed disk, and /media/stick is on sdb, the disk flagged removable, so a path below
        // /media/stick is the USB case.
        s.volumes = [] {
            return std::vector<platform::MountedVolume>{{"/", "/dev/sda1", "ext4"}, {"/media/stick", "/dev/sdb", "vfat"}};
        };
        s.sysfsRoot = home.file(QStringLiteral("sys"));
        s.connectHotkeys = false;
        return s;
    }
    // Hands out plain pointers that own nothing. Before makeApp the app pointer is null, so the
    // app must be built first and must not be replaced while a page still uses the context.
    RecorderPageContext context() { return {app.get(), &choosers}; }
    // On a second call the new app is constructed before the assignment destroys the old one, so
    // both exist for a moment. No page made from the old app may be alive then.
    void makeApp() { app = std::make_unique<CPixaltoCaptureApp>(setup()); }

    FakeChoosers choosers;
    std::unique_ptr<CPixaltoCaptureApp> app;
};

TEST_F(OptionPages, DialogOpensOnGeneralAndTheTreeSwitchesPages)
{
    makeApp();
    COptionDlg dialog(context());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(dialog.visiblePage(), COptionDlg::General);
    CTreeViewerExplorer* tree = dialog.treePane()->tree();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("General Settings"));
    // Indexed by page number for the picture names, so the order must follow the page numbers of
    // COptionDlg and there must be at least kPageCount entries. A new page needs a new name here,
    // or the loop reads past the end.
    const QString names[] = {"general", "timestamp", "caption", "watermark", "input", "hotkey", "webcam"};
    for (int page = 0; page < COptionDlg::kPageCount; ++page) {
        // Raises the tree's signal directly instead of clicking a row, so the test covers the
        // dialog's answer to the signal and does not depend on where the rows are drawn.
        emit tree->itemLinkClicked(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.visiblePage(), page);
        // The pages take turns in one place, so each must have exactly the rectangle of page 0.
        EXPECT_EQ(dialog.page(page)->geometry(), dialog.page(0)->geometry());
        SaveArtifact(dialog.grab().toImage(), QStringLiteral("options-") + names[page]);
    }
    const QImage shot = dialog.grab().toImage();
    ExpectSkinDrawn(shot, &dialog, dialog.okButton(), "ok");
    ExpectSkinDrawn(shot, &dialog, dialog.cancelButton(), "cancel");
    // Choosing the page that is already shown must change nothing: it stays visible and keeps its
    // rectangle.
    emit tree->itemLinkClicked(COptionDlg::Caption);
    const QRect before = dialog.page(COptionDlg::Caption)->geometry();
    emit tree->itemLinkClicked(COptionDlg::Caption);
    EXPECT_EQ(dialog.visiblePage(), COptionDlg::Caption);
    EXPECT_EQ(dialog.page(COptionDlg::Caption)->geometry(), before);
    // 9 is no page number. The call must be ignored and leave the caption page up, not hide the
    // current page or index outside the pages.
    dialog.ShowPage(9);
    EXPECT_EQ(dialog.visiblePage(), COptionDlg::Caption);
}

TEST_F(OptionPages, AUsbOutputFolderAsksBeforeAnyPageStores)
{
    makeApp();
    COptionDlg dialog(context());
    dialog.show();
    auto* general = static_cast<CGeneralSettingDlg*>(dialog.page(COptionDlg::General));
    auto* caption = static_cast<CCaptionDlg*>(dialog.page(COptionDlg::Caption));
    // This path lies below the mount of sdb, whose removable flag is 1, so OK has to ask about it.
    general->outputFolder()->setText(QStringLiteral("/media/stick/videos"));
    // A change on a second page. It is the probe that shows whether any page was stored before the
    // question was answered.
    caption->captionText()->setEditText(QStringLiteral("New caption"));
    // Both answers must keep the dialog open with nothing stored. The same dialog is used again
    // each time, so a refused OK must also leave it able to ask once more.
    for (int answer : {dialogresult::IDYES, dialogresult::IDCANCEL}) {
        choosers.answer = answer;
        dialog.okButton()->click();
        EXPECT_TRUE(dialog.isVisible()) << answer;
        ASSERT_FALSE(choosers.messages.isEmpty());
        EXPECT_TRUE(choosers.messages.last().startsWith("To prevent poor performance"));
        EXPECT_TRUE(choosers.messages.last().contains("\n\nWould you like to change"));
        EXPECT_EQ(choosers.buttonSets.back(), 3);
        // The lock is a local of the loop body, so it is released before the next click on OK,
        // when the dialog works with the options again.
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        // Still the default caption although the caption page holds a new text: the folder
        // question comes before the pages write to the options.
        EXPECT_EQ(a->GetCurrentCaption(), QStringLiteral("Pixalto Velmora Video Recorder"));
    }
    EXPECT_FALSE(stored("OutputFolder").has_value());
    // No keeps the USB folder. Only this answer lets OK go on, store the pages and close the
    // dialog.
    choosers.answer = dialogresult::IDNO;
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), dialogresult::IDOK);
    // OK writes the settings file at once, not only at exit.
    const auto written = stored("OutputFolder");
    // Must be a fatal check, since the next line dereferences the optional.
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->text, QStringLiteral("/media/stick/videos"));
    // The lock is a temporary here and lasts until the end of the statement, so the next statement
    // can lock its own group without this one being held.
    EXPECT_EQ(COptionsGroupLock<CGeneralOptions>(app->GetOptions()->GetGeneralOptions())->GetOutputFolder(),
              QStringLiteral("/media/stick/videos"));
    EXPECT_EQ(COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetCurrentCaption(),
              QStringLiteral("New caption"));
}

// Cancel stores nothing more, and takes nothing back: the position buttons
// and the caption prompt switch stored on the click, and a refused OK had
// every page apply.
TEST_F(OptionPages, CancelKeepsWhatWasAlreadyStored)
{
    // Leaves the dialog in one of three ways: 0 is the Cancel button, 1 the Escape key, and any
    // other number the close button. All must hide it with IDCANCEL. The number goes into the
    // failure text to tell which way broke.
    auto cancel = [](COptionDlg& dialog, int way) {
        if (way == 0) {
            dialog.cancelButton()->click();
        } else if (way == 1) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // Sent straight to the dialog, so it does not matter which control has the focus or
            // whether the window is active.
            QCoreApplication::sendEvent(&dialog, &escape);
        } else {
            ClickWidget(dialog.closeButton());
        }
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL) << way;
    };
    for (int way = 0; way < 3; ++way) {
        makeApp();
        // The prompt switch must start on, or unticking it below would be no change and would
        // prove nothing about storing on the click.
        COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->SetCaptionPrompt(1);
        // The groups are saved at exit: each run starts from the one before.
        COptionsGroupLock<CInputOptions>(app->GetOptions()->GetInputOptions())->SetVideoFrameRateSel(2);
        {
            COptionDlg dialog(context());
            dialog.show();
            // The three position clicks use different codes (9, 1 and 3), so a page that wrote to
            // another page's option would be noticed.
            ClickWidget(static_cast<CWebcamDlg*>(dialog.page(COptionDlg::Webcam))->positions()->button(9));
            ClickWidget(static_cast<CSystemTimeStampDlg*>(dialog.page(COptionDlg::TimeStamp))->positions()->button(1));
            auto* caption = static_cast<CCaptionDlg*>(dialog.page(COptionDlg::Caption));
            ClickWidget(caption->positions()->button(3));
            caption->promptBox()->setChecked(false);
            // Unlike the prompt switch just above, this box waits for OK. The pair shows both
            // kinds of control on the same page.
            caption->transparent()->setChecked(true);
            static_cast<CInputDlg*>(dialog.page(COptionDlg::Input))->frameRates()->setCurrentIndex(5);
            cancel(dialog, way);
            // This lock on the annotation group is held to the end of the block while the webcam
            // and input groups are locked briefly beside it. It is taken after the dialog was
            // cancelled, so it does not overlap the dialog's own work.
            COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
            EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamPosition(), 9)
                << way;
            EXPECT_EQ(a->GetTimeStampPosition(), 1) << way;
            EXPECT_EQ(a->GetCaptionPosition(), 3) << way;
            EXPECT_EQ(a->GetCaptionPrompt(), 0) << way;
            EXPECT_EQ(a->GetCaptionBkTransparent(), 0) << "only OK stores it";
            EXPECT_EQ(COptionsGroupLock<CInputOptions>(app->GetOptions()->GetInputOptions())->GetVideoFrameRateSel(), 2)
                << "only OK stores it";
        }
        // The second half uses a new dialog, built from the options as the cancelled one left
        // them. Its frame rate therefore starts at 2 again, and a 5 found later can only come from
        // the refused OK.
        COptionDlg dialog(context());
        dialog.show();
        // Entry 0 is "None", so the save hotkey has no key and OK must refuse it.
        static_cast<CHotkeyDlg*>(dialog.page(COptionDlg::Hotkey))->keyCombo(CHotkeyDlg::Save)->setCurrentIndex(0);
        static_cast<CInputDlg*>(dialog.page(COptionDlg::Input))->frameRates()->setCurrentIndex(5);
        // Here the pages are applied first and the hotkeys are judged afterwards. That is the
        // opposite of the USB question, which stops OK before anything is stored.
        dialog.okButton()->click();
        ASSERT_TRUE(dialog.isVisible()) << "a save hotkey without a key is refused";
        cancel(dialog, way);
        // 5 and not 2: cancelling after the refused OK does not undo what that OK had already
        // applied. The hotkey below stays "None" for the same reason.
        EXPECT_EQ(COptionsGroupLock<CInputOptions>(app->GetOptions()->GetInputOptions())->GetVideoFrameRateSel(), 5)
            << way;
        EXPECT_EQ(COptionsGroupLock<CHotkeyOptions>(app->GetOptions()->GetHotkeyOptions())->GetHotkeySaveKey(),
                  QStringLiteral("None"))
            << way;
    }
}

TEST_F(OptionPages, SettingsThatCannotBeSavedAtOkAreSaidSoAndStillApply)
{
    makeApp();
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kerbo Systems");
    COptionDlg dialog(context());
    dialog.show();
    // A change made before the save is blocked, so the last check can tell that the options took
    // it even though the file was not written.
    static_cast<CInputDlg*>(dialog.page(COptionDlg::Input))->frameRates()->setCurrentIndex(5);
    // A plain file where the settings folder goes: root can write anywhere else.
    QDir(folder).removeRecursively();
    // With a plain file of that name in place, the settings folder cannot be created, so the save
    // at OK fails. The check is fatal because without this file the save could succeed and the
    // test would mean nothing.
    ASSERT_TRUE(writeTestFile(folder, "not a folder"));
    dialog.okButton()->click();
    // Removed right after the click, before the checks, so that the block is gone when the app is
    // closed at the end of the test.
    QFile::remove(folder);
    // A failed save does not hold the dialog open or change its result. The user gets one message
    // and the options stay in force in memory.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), dialogresult::IDOK);
    ASSERT_EQ(choosers.messages.size(), 1);
    EXPECT_EQ(choosers.messages[0],
              QStringLiteral("The settings could not be saved. They apply until the recorder is closed."));
    EXPECT_EQ(COptionsGroupLock<CInputOptions>(app->GetOptions()->GetInputOptions())->GetVideoFrameRateSel(), 5);
}

TEST_F(OptionPages, HotkeyWithoutAKeyFailsWithItsConflictText)
{
    makeApp();
    {
        // The inner block releases the lock before the dialog is built and reads the same group.
        COptionsGroupLock<CHotkeyOptions> h(app->GetOptions()->GetHotkeyOptions());
        h->SetHotkeySaveKey(QStringLiteral("None"));
    }
    COptionDlg dialog(context());
    dialog.show();
    // Nothing was touched on the hotkey page: the refusal comes from the stored "None" alone.
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(choosers.messages.size(), 1);
    // The brackets are empty because no modifier is set and the key "None" is not written out.
    EXPECT_EQ(choosers.messages[0], QStringLiteral("Save hotkey ()\nThese hotkeys are registered to another program. "
                                                   "Please change the default hotkeys."));
    EXPECT_EQ(choosers.buttonSets[0], 2);
    // The text builder is called without a dialog to see modifiers as well. Each modifier in use
    // is followed by " +", so Ctrl and Shift with F9 give "Ctrl +Shift +F9".
    EXPECT_EQ(COptionDlg::HotkeyConflictText({}, true, true, true, false, QStringLiteral("F9")),
              QStringLiteral("Start/Resume/Pause hotkey (Ctrl +Shift +F9)\nThese hotkeys are registered to another "
                             "program. Please change the default hotkeys."));
}

TEST_F(OptionPages, HotkeyPageRefusesEqualHotkeys)
{
    // Written before makeApp, so the app finds this value when it loads its settings.
    store([](DualRegistryKey& key) { key.SetString(RecorderValueName("HotkeyStartKey"), QStringLiteral("f9")); });
    makeApp();
    CHotkeyDlg page(context(), nullptr);
    // "f9" is no exact key name: it shows "None".
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Start)->currentIndex(), 0);
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Save)->currentText(), QStringLiteral("F10"));
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Save)->count(), 49);
    // One change that must be refused: act makes it, undone tells whether the control went back,
    // and text is the single message expected. The functions capture the page by reference and may
    // only run while it lives.
    struct Case { const char* what; std::function<void()> act; std::function<bool()> undone; const char* text; };
    const Case cases[] = {
        {"start key made F10",
         [&] { page.keyCombo(CHotkeyDlg::Start)->setCurrentIndex(page.keyCombo(CHotkeyDlg::Start)->findText("F10")); },
         [&] { return page.keyCombo(CHotkeyDlg::Start)->currentIndex() == 0; },
         "Start/Resume/Pause hotkey is in conflict with Save hotkey."},
    };
    for (const Case& c : cases) {
        choosers.messages.clear();
        // The change is judged at once, not at OK: the page shows the message and puts the old
        // choice back. Exactly one message is expected, so putting it back must not be judged as
        // another conflict.
        c.act();
        EXPECT_EQ(choosers.messages, QStringList{QString::fromLatin1(c.text)}) << c.what;
        EXPECT_TRUE(c.undone()) << c.what;
    }
    // Save made None with Shift, then start Shift + None: equal, refused.
    page.keyCombo(CHotkeyDlg::Save)->setCurrentIndex(0);
    // One message is left from the loop and one is new. Save would have become "None" without
    // modifiers, just like Start, and two hotkeys count as equal even when neither has a key.
    EXPECT_EQ(choosers.messages.size(), 2);
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Save)->currentIndex(), 0 + page.keyCombo(CHotkeyDlg::Save)->findText("F10"));
    // Shift on Save makes the two differ, so "None" is accepted for Save in the next step, where
    // it was refused before.
    page.modifier(CHotkeyDlg::Save, 1)->click();
    page.keyCombo(CHotkeyDlg::Save)->setCurrentIndex(0);
    choosers.messages.clear();
    // Now Start would be Shift with "None", the same as Save. Ticking a modifier is judged like
    // choosing a key, and the box is unticked again.
    page.modifier(CHotkeyDlg::Start, 1)->click();
    EXPECT_EQ(choosers.messages, QStringList{"Start/Resume/Pause hotkey is in conflict with Save hotkey."});
    EXPECT_FALSE(page.modifier(CHotkeyDlg::Start, 1)->isChecked());
    // Enter on a focused box is a click.
    page.show();
    // The box gets the focus only after the page is shown. The key below goes to the page itself,
    // which must find the focused box and click it.
    page.modifier(CHotkeyDlg::Start, 0)->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    // This tick is accepted: Start is now Ctrl with "None" and Save is Shift with "None", so they
    // differ.
    EXPECT_TRUE(page.modifier(CHotkeyDlg::Start, 0)->isChecked());
    // Only the accepted state is written. The refused Shift of Start is gone, while its Ctrl and
    // the Shift of Save are stored.
    page.ApplyToOptions();
    COptionsGroupLock<CHotkeyOptions> h(app->GetOptions()->GetHotkeyOptions());
    EXPECT_EQ(h->GetHotkeyStartKey(), QStringLiteral("None"));
    EXPECT_EQ(h->GetHotkeyStartCtrl(), 1);
    EXPECT_EQ(h->GetHotkeySaveShift(), 1);
    EXPECT_EQ(h->GetHotkeySaveKey(), QStringLiteral("None"));
}

TEST_F(OptionPages, OverlayPagesShowAndStoreTheirValues)
{
    // Three numbers outside their ranges, to see how each is brought back: opacity 150 is cut to
    // 100, webcam size 60 falls back to 10, and frame rate 7, past the six entries, becomes entry
    // 0.
    store([](DualRegistryKey& key) {
        key.SetDword(RecorderValueName("WatermarkOpacity"), 150);
        key.SetDword(RecorderValueName("WebCamSize"), 60);
        key.SetDword(RecorderValueName("VideoFrameRateSel"), 7);
        key.SetString(RecorderValueName("CaptionFirst"), QStringLiteral("A"));
        key.SetString(RecorderValueName("CaptionSecond"), QStringLiteral("B"));
        key.SetString(RecorderValueName("CaptionThird"), QStringLiteral("C"));
    });
    makeApp();
    CWatermarkDlg watermark(context(), nullptr);
    EXPECT_EQ(watermark.opacity()->value(), 100);
    EXPECT_EQ(watermark.opacityText()->GetText(), QStringLiteral("100%"));
    // The option itself holds 100, so the limit is not just the slider's own maximum.
    EXPECT_EQ(COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetWatermarkOpacity(), 100);
    // The chooser offers the supported formats; a shortcut changes nothing.
    const QString shownPath = watermark.path()->text();
    // The suffix is in capitals, so a check for the lower-case spelling alone would let this
    // shortcut through. The path box must keep the picture it showed.
    choosers.picture = QStringLiteral("/pictures/logo.LNK");
    watermark.browseButton()->click();
    EXPECT_EQ(choosers.pictureFormats, QStringLiteral("Supported Watermark Formats"));
    EXPECT_EQ(watermark.path()->text(), shownPath);
    choosers.picture = QStringLiteral("/pictures/logo.png");
    watermark.browseButton()->click();
    EXPECT_EQ(watermark.path()->text(), QStringLiteral("/pictures/logo.png"));
    // The program's own picture is shown first, but the chooser opens in
    // the user's pictures (the folder of the last choice once it is not
    // the program's); a chosen picture whose folder is gone opens there
    // too.
    ASSERT_EQ(choosers.pictureStarts.size(), 2);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Works out the expected start for the machine the test runs on: the pictures folder if it
    // exists, otherwise the home folder.
    const QString userStart = QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    EXPECT_TRUE(shownPath.startsWith(app->GetSkinFolder())) << shownPath.toStdString();
    EXPECT_EQ(choosers.pictureStarts[0], userStart);
    // At the second click the path was still the program's picture, since the shortcut had been
    // refused, so the start is the same as the first.
    EXPECT_EQ(choosers.pictureStarts[1], userStart);
    const QString logo = home.file(QStringLiteral("mine/logo.png"));
    // The file is really written because a last choice counts only while its folder exists.
    ASSERT_TRUE(writeTestFile(logo, "png"));
    choosers.picture = logo;
    watermark.browseButton()->click();
    // This click is made only for its start path, the fourth one. Nothing is chosen, so the path
    // box plays no further part.
    choosers.picture.reset();
    watermark.browseButton()->click();
    ASSERT_EQ(choosers.pictureStarts.size(), 4);
    EXPECT_EQ(choosers.pictureStarts[3], logo) << "the last choice";
    // Moving the slider must update the text and the preview at once, without applying the page.
    watermark.opacity()->setValue(50);
    EXPECT_EQ(watermark.opacityText()->GetText(), QStringLiteral("50%"));
    EXPECT_EQ(watermark.opacityPreview()->opacity(), 50);

    CWebcamDlg webcam(context(), nullptr);
    // The stored 60 is not cut to the nearest allowed size but replaced by 10.
    EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamSize(), 10);
    EXPECT_EQ(webcam.sizeText()->GetText(), QStringLiteral("10%"));
    EXPECT_EQ(webcam.positions()->selected(), 4);
    // The slider counts from 10 percent, not from 0: position 40 means 10 + 40 = 50 percent. The
    // text, the preview and the stored option all use the percentage and never the bare slider
    // position.
    webcam.size()->setValue(40);
    EXPECT_EQ(webcam.sizeText()->GetText(), QStringLiteral("50%"));
    EXPECT_EQ(webcam.preview()->pictureSizePercent(), 50);
    webcam.ApplyToOptions();
    EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamSize(), 50);

    CInputDlg input(context(), nullptr);
    EXPECT_EQ(input.frameRates()->count(), 6);
    EXPECT_EQ(input.frameRates()->currentIndex(), 0);
    EXPECT_EQ(input.frameRates()->itemText(5), QStringLiteral("1 fps"));
    // The page is not shown in this test, so isVisible() would be false for all its controls.
    // isVisibleTo() asks whether the group would appear if the page did.
    EXPECT_FALSE(input.audioGroup()->isVisibleTo(&input));
    EXPECT_EQ(input.properties()->currentIndex(), 35);
    // Applying a page whose audio group is hidden must still leave usable audio values in the
    // options, here 2 channels at 48000.
    input.ApplyToOptions();
    {
        COptionsGroupLock<CInputOptions> g(app->GetOptions()->GetInputOptions());
        EXPECT_EQ(g->GetVideoFrameRateSel(), 0);
        EXPECT_EQ(g->GetAudioChannel(), 2);
        EXPECT_EQ(g->GetAudioSamplePerSecond(), 48000);
    }

    // Red from the font choice is stored as 0x0000FF.
    CSystemTimeStampDlg stamp(context(), nullptr);
    EXPECT_EQ(stamp.positions()->selected(), 5);
    // Starts from the current font, so only the weight differs and the other fields stay valid.
    FontRecord chosen = COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetTimeStampFont();
    chosen.weight = 700;
    choosers.font = FontChoice{chosen, 0x0000FF};
    stamp.fontButton()->click();
    // The preview follows the font choice at once. The option gets it only at ApplyToOptions,
    // checked further down.
    EXPECT_EQ(stamp.preview()->textColor(), 0x0000FFu);
    // The background colour dialog starts at black each time.
    choosers.colour = 0x00FF00u;
    stamp.backButton()->click();
    // The first click has already chosen 0x00FF00, yet the second must start at 0 again: the
    // chosen colour is not carried into the dialog.
    stamp.backButton()->click();
    EXPECT_EQ(choosers.colourStarts, (std::vector<unsigned>{0u, 0u}));
    stamp.transparent()->setChecked(true);
    EXPECT_TRUE(stamp.preview()->transparent());
    stamp.ApplyToOptions();
    {
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        EXPECT_EQ(a->GetTimeStampFontColor(), 0x0000FF);
        EXPECT_EQ(a->GetTimeStampBkTransparent(), 1);
        EXPECT_EQ(a->GetTimeStampBkColor(), 0x00FF00);
        EXPECT_EQ(a->timeStampFont().style, 2);
    }

    CCaptionDlg caption(context(), nullptr);
    EXPECT_EQ(caption.captionText()->currentText(), QStringLiteral("A"));
    // Typed into the edit field instead of picked from the list, although the same text is already
    // the second entry.
    caption.captionText()->setEditText(QStringLiteral("B"));
    caption.ApplyToOptions();
    QStringList list;
    COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetCaptionList(&list);
    // B moves to the front and the others keep their order. It must not appear twice, which would
    // push C out of the three stored captions.
    EXPECT_EQ(list, (QStringList{"B", "A", "C"}));
}

// The skin keeps a folder per scale: the program's pictures are those of
// any scale, so a default stored at another scale than today's does not
// open the chooser among the program's files.
TEST(WatermarkChooser, StartsInThePicturesUnlessTheLastChoiceIsTheUsers)
{
    // Needs neither app nor fixture: the function gets its folders as arguments. The directory and
    // its contents are removed when root goes out of scope.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString theme = root.filePath(QStringLiteral("theme/Dark"));
    const QString pictures = root.filePath(QStringLiteral("Pictures"));
    const QString mine = root.filePath(QStringLiteral("mine"));
    // Makes each folder that the cases need to exist. "gone" is deliberately left out, for the
    // last case.
    for (const QString& folder : {theme + "/100/Screen Capture", theme + "/150", pictures, mine})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The skin folder is that of scale 150 and ends in a slash. A plain prefix test against it
    // would miss pictures below /100, so the function has to compare with the theme folder one
    // level up.
    const QString skin = theme + QStringLiteral("/150/");
    struct Case {
        const char* what;
        QString current, start;
    };
    // The entries are written as Case{...} because a range-based for cannot deduce the type of a
    // list of bare braces. The list lives as long as the loop does.
    for (const Case& c : {
             Case{"the default of this scale", theme + "/150/Watermark_Opacity_Demo.png", pictures},
             Case{"the default stored at another scale", theme + "/100/Watermark_Opacity_Demo.png", pictures},
             Case{"a picture deeper in another scale's folder", theme + "/100/Screen Capture/a.png", pictures},
             Case{"nothing chosen yet", QString(), pictures},
             Case{"the user's picture", mine + "/logo.png", mine + "/logo.png"},
             Case{"a picture whose folder is gone", root.filePath(QStringLiteral("gone/logo.png")), pictures},
         }) {
        SCOPED_TRACE(c.what);
        // For the user's own picture the start is the file itself, not its folder, so the chooser
        // can open with it selected.
        EXPECT_EQ(WatermarkChooserStart(c.current, skin, pictures), c.start);
    }
}

TEST_F(OptionPages, GeneralPageClashAndNoHardware)
{
    makeApp();
    CGeneralSettingDlg page(context(), nullptr);
    // With no hardware found, the box and the list are both disabled and the list shows the reason
    // as its only text.
    EXPECT_FALSE(page.useGpu()->isEnabled());
    EXPECT_FALSE(page.gpuList()->isEnabled());
    EXPECT_EQ(page.gpuList()->currentText(), QStringLiteral("No Hardware Device Detected."));
    // The drop-down list's rows are the recorder's 16 scaled, not the editor's 22.
    EXPECT_EQ(page.gpuList()->itemHeight(), CDpiHelper::ScaleY(16));
    EXPECT_EQ(page.gpuList()->view()->sizeHintForRow(0), CDpiHelper::ScaleY(16));
    // The text to fall back to. This local hides the fixture's stored() function for the rest of
    // the test.
    const QString stored = page.outputFolder()->text();
    // The temporary folder in capitals: the two paths count as the same even when only the case
    // differs. Setting the text triggers the check at once, and the old folder comes back.
    page.outputFolder()->setText(page.tempFolder()->text().toUpper());
    ASSERT_EQ(choosers.messages.size(), 1);
    EXPECT_EQ(choosers.messages[0], QStringLiteral("Output directory cannot be the same as the temporary storage folder. "
                                                   "Please select another output directory."));
    EXPECT_EQ(page.outputFolder()->text(), stored);
    choosers.folder = home.file(QStringLiteral("picked"));
    page.outputBrowse()->click();
    EXPECT_EQ(page.outputFolder()->text(), home.file(QStringLiteral("picked")));
    // Still the one message from the clash: a folder picked by browsing that differs from the
    // temporary one is taken without a word.
    EXPECT_EQ(choosers.messages.size(), 1);
}

} // namespace

namespace {

// Position button frames: normal, hover, disabled, checked.
const QColor kPositionFrames[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(230, 230, 0)};
// Flat colours that differ from each other and from the position frames, so one pixel is enough to
// tell which picture was drawn.
const QColor kSliderLeft(0, 160, 160), kSliderRight(90, 90, 90), kSliderHead(250, 250, 250);

// Paints equal upright bands, one per colour: 96 pixels with four colours give bands of 24. The
// width must divide evenly, since leftover columns are not painted, and bands must not be empty.
// The function returns void because ASSERT_TRUE needs that.
void writePicture(const QString& path, QSize size, const std::vector<QColor>& bands)
{
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    const int band = size.width() / int(bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
        p.fillRect(int(i) * band, 0, band, size.height(), bands[i]);
    // The painter must be finished with the image before it is saved.
    p.end();
    ASSERT_TRUE(image.save(path));
}

// Returns null if no group has the title. inPage would dereference that, so the tables that use
// this function check each widget before measuring it.
CMoGroupBox* groupTitled(QWidget* page, const QString& title)
{
    for (CMoGroupBox* g : page->findChildren<CMoGroupBox*>())
        if (g->titleText() == title)
            return g;
    return nullptr;
}

// The widget's rectangle in the page's coordinates, also for controls nested in a group. The page
// must be an ancestor of the widget, or mapTo has no valid result.
QRect inPage(QWidget* page, QWidget* w)
{
    return QRect(w->mapTo(page, QPoint(0, 0)), w->size());
}

// One table row: a borrowed widget and its place, written as x, y, width and height.
struct Placed {
    QWidget* widget;
    QRect expected;
};

} // namespace

// Writes its own small skin and builds the app at once, so these tests must not depend on settings
// stored in the test body. The pictures have to exist before makeApp, which is why it comes last
// in the constructor.
class SkinnedPages : public OptionPages {
protected:
    SkinnedPages()
    {
        const QString skin = home.file(QStringLiteral("skin/"));
        // Four square frames of 24 by 24 side by side, in the order normal, hover, disabled,
        // checked. The frame size equals the size of a position button at 96 DPI.
        writePicture(skin + QStringLiteral("Watermark_Position.png"), {96, 24},
                     {kPositionFrames[0], kPositionFrames[1], kPositionFrames[2], kPositionFrames[3]});
        writePicture(skin + QStringLiteral("Screen Capture/Screen_Capture_Watermark_Slider_Left.png"), {89, 6}, {kSliderLeft});
        writePicture(skin + QStringLiteral("Screen Capture/Screen_Capture_Watermark_Slider_Right.png"), {89, 6}, {kSliderRight});
        writePicture(skin + QStringLiteral("Screen Capture/Screen_Capture_Watermark_Slider_Head.png"), {8, 14}, {kSliderHead});
        makeApp();
    }

    // The selected code's button shows the checked frame, the rest the normal one.
    void expectSelectedFrame(QWidget* page, PositionGrid* grid, int selected)
    {
        // A fresh picture on each call, so the check sees the state after the latest click.
        const QImage shot = page->grab().toImage();
        for (int code = 1; code <= 9; ++code) {
            const QPoint centre = inPage(page, grid->button(code)).center();
            // Frame 3 is the checked one and frame 0 the normal one. Looking at all nine codes
            // also catches an old selection that stayed checked.
            EXPECT_EQ(shot.pixelColor(centre), kPositionFrames[code == selected ? 3 : 0]) << "code " << code;
        }
    }
};

namespace {

void expectGeneralSkin(CGeneralSettingDlg& page)
{
    const QImage shot = page.grab().toImage();
    // The names only serve the failure text. Both general page tests use this list, at 96 and at
    // 144 DPI.
    const std::vector<std::pair<QWidget*, const char*>> controls = {
        {page.screensaver(), "screensaver"}, {page.outputLabel(), "output label"},
        {page.outputFolder(), "output"},     {page.outputBrowse(), "output browse"},
        {page.prompt(), "prompt"},           {page.tempFolder(), "temp"},
        {page.tempBrowse(), "temp browse"},  {page.useGpu(), "use gpu"},
        {page.gpuList(), "gpu list"},
    };
    for (const auto& [control, what] : controls)
        ExpectSkinDrawn(shot, &page, control, what);
}

} // namespace

TEST_F(SkinnedPages, WatermarkPageSitsAtItsPixelGeometry)
{
    CWatermarkDlg page(context(), nullptr);
    page.resize(390, 340);
    page.show();
    QCoreApplication::processEvents();
    // The page's edges moved in by 5: with a width of 390 the right edge is 385. The table is
    // written as offsets from these edges, so its numbers hold for the page size set above.
    const int L = 5, T = 5, R = 385;
    std::vector<Placed> table = {
        {groupTitled(&page, QStringLiteral("Watermark")), {L, T, R - L, 324}},
        {page.pathLabel(), {L + 20, T + 29, 94, 22}},
        {page.path(), {L + 115, T + 29, 193, 22}},
        {page.browseButton(), {L + 313, T + 29, 20, 22}},
        {groupTitled(&page, QStringLiteral("Position")), {L + 20, T + 66, R - 20 - (L + 20), 113}},
        {page.positionPreview(), {L + 187, T + 78, 132, 95}},
        {groupTitled(&page, QStringLiteral("Opacity")), {L + 20, T + 194, R - 20 - (L + 20), 111}},
        {page.opacity(), {L + 34, T + 246, 89, 14}},
        {page.opacityText(), {L + 131, T + 246, 48, 14}},
        {page.opacityPreview(), {L + 189, T + 206, 132, 93}},
    };
    // Codes 1 to 9 run row by row with a step of 27, a button of 24 and a gap of 3. Code 6 is
    // column 2, row 1: x = 5 + 39 + 54 = 98 and y = 5 + 88 + 27 = 120.
    for (int code = 1; code <= 9; ++code)
        table.push_back({page.positions()->button(code),
                         {L + 39 + 27 * ((code - 1) % 3), T + 88 + 27 * ((code - 1) / 3), 24, 24}});
    for (size_t i = 0; i < table.size(); ++i) {
        // Fatal, because a missing group would be dereferenced in the next line.
        ASSERT_NE(table[i].widget, nullptr) << "row " << i;
        EXPECT_EQ(inPage(&page, table[i].widget), table[i].expected) << "row " << i;
    }

    expectSelectedFrame(&page, page.positions(), 5);
    ClickWidget(page.positions()->button(9));
    expectSelectedFrame(&page, page.positions(), 9);
    // Stored by the click alone, without ApplyToOptions.
    EXPECT_EQ(COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetWatermarkPosition(), 9);

    const QImage shot = page.grab().toImage();
    // The outer group starts at 5, 5, so this pixel shows the bare page background.
    EXPECT_EQ(shot.pixelColor(2, 2), ColourOf(0x2B251E));
    ExpectSkinDrawn(shot, &page, page.pathLabel(), "label");
    ExpectSkinDrawn(shot, &page, page.path(), "path");
    ExpectSkinDrawn(shot, &page, page.browseButton(), "browse");
    ExpectSkinDrawn(shot, &page, page.opacityText(), "opacity");
    // The slider draws its skin pictures, not a toolkit groove.
    const QRect slider = inPage(&page, page.opacity());
    bool skinned = false;
    // Searches the slider's middle row for either track colour. One hit is enough, since a groove
    // drawn by the toolkit would contain neither.
    for (int x = slider.left(); x <= slider.right(); ++x)
        for (const QColor& c : {kSliderLeft, kSliderRight})
            skinned = skinned || shot.pixelColor(x, slider.center().y()) == c;
    EXPECT_TRUE(skinned);
    // At 100 the whole head sits at the slider's right end, inside it.
    EXPECT_EQ(shot.pixelColor(slider.right() - 1, slider.center().y()), kSliderHead);
    // The head is 8 wide and must cover right - 7 to right. The slider spans 39 to 127, so the
    // head is at 120 to 127, and the two checks look at 126 and 120. A head that stuck out or
    // stopped short would miss one of them.
    EXPECT_EQ(shot.pixelColor(slider.right() - 7, slider.center().y()), kSliderHead);
    SaveArtifact(shot, QStringLiteral("watermark-skin"));
}

TEST_F(SkinnedPages, WebcamPageSitsAtItsPixelGeometry)
{
    CWebcamDlg page(context(), nullptr);
    page.resize(400, 380);
    page.show();
    QCoreApplication::processEvents();
    // cl and cr are the page's own edges, L and R the same moved in by 5. Some controls are placed
    // from one pair and some from the other, and the table keeps that difference.
    const int cl = 0, cr = 400, L = 5, T = 5, R = 395;
    std::vector<Placed> table = {
        {groupTitled(&page, QStringLiteral("Webcam")), {L, T, R - L, 370}},
        {groupTitled(&page, QStringLiteral("Position")), {L + 16, T + 22, 158, 114}},
        {groupTitled(&page, QStringLiteral("Size")), {L + 186, T + 22, cr - 21 - (L + 186), 114}},
        {page.size(), {L + 205, T + 73, 89, 14}},
        {page.sizeText(), {L + 298, T + 73, 40, 14}},
        {page.preview(), {cl + 21, T + 151, cr - cl - 42, 203}},
    };
    // The same step of 27 as on the watermark page, from another origin. Code 5 is at x = 5 + 59 +
    // 27 = 91 and y = 5 + 48 + 27 = 80.
    for (int code = 1; code <= 9; ++code)
        table.push_back({page.positions()->button(code),
                         {L + 59 + 27 * ((code - 1) % 3), T + 48 + 27 * ((code - 1) / 3), 24, 24}});
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_NE(table[i].widget, nullptr) << "row " << i;
        EXPECT_EQ(inPage(&page, table[i].widget), table[i].expected) << "row " << i;
    }
    ExpectSkinDrawn(page.grab().toImage(), &page, page.sizeText(), "size");
    expectSelectedFrame(&page, page.positions(), 4);
    ClickWidget(page.positions()->button(3));
    expectSelectedFrame(&page, page.positions(), 3);
    SaveArtifact(page.grab().toImage(), QStringLiteral("webcam-skin"));
}

TEST_F(SkinnedPages, TextPagesSitAtTheirPixelGeometry)
{
    const int cl = 0, cr = 400, L = 5, T = 5, R = 395;
    CSystemTimeStampDlg stamp(context(), nullptr);
    CCaptionDlg caption(context(), nullptr);
    // The casts give the list one common pointer type, which it needs to be deduced.
    for (QWidget* page : {static_cast<QWidget*>(&stamp), static_cast<QWidget*>(&caption)}) {
        page->resize(cr, 380);
        page->show();
    }
    QCoreApplication::processEvents();
    // Width of the buttons in the Text group: 400 - 31 - 163 = 206. The caption page uses the same
    // value.
    const int stampButtons = cr - 31 - (L + 158);
    std::vector<Placed> table = {
        {groupTitled(&stamp, QStringLiteral("System Time Stamp")), {L, T, cr - 5 - L, 371}},
        {groupTitled(&stamp, QStringLiteral("Position")), {L + 16, T + 23, 120, 115}},
        {groupTitled(&stamp, QStringLiteral("Text")), {L + 148, T + 23, cr - 21 - (L + 148), 115}},
        {stamp.fontButton(), {L + 158, T + 49, stampButtons, 24}},
        {stamp.backButton(), {L + 158, T + 76, stampButtons, 24}},
        {stamp.transparent(), {L + 158, T + 103, stampButtons, 20}},
        {stamp.preview(), {cl + 21, T + 155, cr - cl - 42, 205}},
        {stamp.positions()->button(1), {L + 36, T + 49, 24, 24}},
        {stamp.positions()->button(6), {L + 36 + 54, T + 49 + 27, 24, 24}},
        {groupTitled(&caption, QStringLiteral("Caption")), {L, T, R - L, 371}},
        {caption.captionText(), {L + 16, T + 33, R - L - 32, 22}},
        {groupTitled(&caption, QStringLiteral("Position")), {L + 16, T + 69, 120, 110}},
        {groupTitled(&caption, QStringLiteral("Text")), {L + 148, T + 69, cr - 21 - (L + 148), 110}},
        {caption.fontButton(), {L + 158, T + 93, stampButtons, 22}},
        {caption.backButton(), {L + 158, T + 118, stampButtons, 24}},
        {caption.transparent(), {L + 158, T + 145, stampButtons, 20}},
        {caption.preview(), {cl + 21, T + 196, cr - cl - 42, 130}},
        {caption.promptBox(), {cl + 21, T + 338, R - L - 32, 15}},
        {caption.positions()->button(8), {L + 36 + 27, T + 95 + 54, 24, 24}},
    };
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_NE(table[i].widget, nullptr) << "row " << i;
        // The pages have no parent, so each is its own window. This finds the right page for a
        // row, as the table mixes controls of both.
        QWidget* page = table[i].widget->window();
        EXPECT_EQ(inPage(page, table[i].widget), table[i].expected) << "row " << i;
    }
    for (CTextOverlayPage* page : {static_cast<CTextOverlayPage*>(&stamp), static_cast<CTextOverlayPage*>(&caption)}) {
        const QImage shot = page->grab().toImage();
        ExpectSkinDrawn(shot, page, page->fontButton(), "font");
        ExpectSkinDrawn(shot, page, page->backButton(), "back");
        ExpectSkinDrawn(shot, page, page->transparent(), "transparent");
    }
    ExpectSkinDrawn(caption.grab().toImage(), &caption, caption.promptBox(), "prompt");
    // The prompt box is as wide as the caption list: its caption is whole.
    EXPECT_FALSE(caption.promptBox()->isCaptionCut());
    // The tool tip is there to show a caption that was cut, so a box that shows its whole caption
    // must have none.
    EXPECT_TRUE(caption.promptBox()->toolTip().isEmpty());
    EXPECT_TRUE(caption.transparent()->toolTip().isEmpty());
    expectSelectedFrame(&stamp, stamp.positions(), 5);
    SaveArtifact(stamp.grab().toImage(), QStringLiteral("timestamp-skin"));
    SaveArtifact(caption.grab().toImage(), QStringLiteral("caption-skin"));
}

TEST_F(SkinnedPages, PageGeometryScalesWithTheScreen)
{
    // Set before the page is built, so that it is laid out with the factor 144 / 96 = 1.5.
    CDpiHelper::SetDpiForTesting(144, 144);
    CWatermarkDlg page(context(), nullptr);
    // 390 pixels at 96 DPI; scaled values are cut, not rounded.
    page.resize(585, 510);
    page.show();
    QCoreApplication::processEvents();
    // From 120, 34, 193, 22 at 96 DPI: the width of 289.5 is cut to 289, the other values come out
    // whole.
    EXPECT_EQ(inPage(&page, page.path()), QRect(180, 51, 289, 33));
    EXPECT_EQ(inPage(&page, groupTitled(&page, QStringLiteral("Opacity"))), QRect(37, 298, 510, 166));
    // Parts are scaled and cut before they are added. At 96 DPI the button's y is 93 + 27 = 120,
    // which would give 180 in one piece, but 139 + 40 gives 179. Changing the order of cutting and
    // adding moves the buttons by a pixel.
    EXPECT_EQ(inPage(&page, page.positions()->button(5)), QRect(106, 179, 36, 36));
    EXPECT_EQ(inPage(&page, page.pathLabel()), QRect(37, 51, 141, 33));
    EXPECT_EQ(inPage(&page, page.browseButton()), QRect(477, 51, 30, 33));
    const QImage shot = page.grab().toImage();
    ExpectSkinDrawn(shot, &page, page.pathLabel(), "label");
    ExpectSkinDrawn(shot, &page, page.path(), "path");
    ExpectSkinDrawn(shot, &page, page.browseButton(), "browse");

    // The general page at 144 DPI: the controls of the table, scaled and cut.
    CGeneralSettingDlg general(context(), nullptr);
    // 400 by 390 at 96 DPI, the page size of the unscaled general test, times 1.5.
    general.resize(600, 585);
    general.show();
    QCoreApplication::processEvents();
    // 96-DPI client width 400: L 5, T 5, R 395.
    const std::vector<Placed> table = {
        {general.screensaver(), {37, 52, 547, 22}},
        {general.outputLabel(), {37, 159, 547, 27}},
        {general.outputFolder(), {37, 198, 429, 33}},
        {general.outputBrowse(), {474, 198, 30, 33}},
        {general.prompt(), {37, 246, 547, 19}},
        {general.useGpu(), {37, 465, 330, 22}},
        {general.gpuList(), {37, 502, 525, 33}},
    };
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(inPage(&general, table[i].widget), table[i].expected) << "row " << i;
    // The check box square grows with the screen too.
    EXPECT_EQ(general.prompt()->boxRect().size(), QSize(19, 19));
    expectGeneralSkin(general);
    SaveArtifact(general.grab().toImage(), QStringLiteral("general-skin-144dpi"));
}

TEST_F(SkinnedPages, InputPageSitsAtItsPixelGeometryWithTheAudioHidden)
{
    CInputDlg page(context(), nullptr);
    page.resize(400, 380);
    page.show();
    QCoreApplication::processEvents();
    const int L = 5, T = 5, R = 395;
    const std::vector<Placed> table = {
        {groupTitled(&page, QStringLiteral("Video")), {L, T, R - L, 97}},
        {page.frameRates(), {L + 16, T + 65, R - 16 - (L + 16), 22}},
        {page.audioGroup(), {L, T + 117, R - L, 95}},
        {page.formats(), {L + 86, T + 144, R - 16 - (L + 86), 22}},
        {page.properties(), {L + 86, T + 177, R - 16 - (L + 86), 22}},
    };
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_NE(table[i].widget, nullptr) << "row " << i;
        // The hidden audio controls are measured too: they keep their places in the layout
        // although nobody sees them.
        EXPECT_EQ(inPage(&page, table[i].widget), table[i].expected) << "row " << i;
    }
    // Shows that the page itself is visible. Without this, the checks below that the audio
    // controls are not visible could pass for the wrong reason.
    EXPECT_TRUE(page.frameRates()->isVisible());
    ExpectSkinDrawn(page.grab().toImage(), &page, page.frameRates(), "frame rates");
    for (QWidget* hidden : {static_cast<QWidget*>(page.audioGroup()), static_cast<QWidget*>(page.formats()),
                            static_cast<QWidget*>(page.properties())})
        EXPECT_FALSE(hidden->isVisible());
    SaveArtifact(page.grab().toImage(), QStringLiteral("input-skin"));
}

TEST_F(SkinnedPages, HotkeyPageSitsAtItsPixelGeometry)
{
    CHotkeyDlg page(context(), nullptr);
    page.resize(400, 340);
    page.show();
    QCoreApplication::processEvents();
    const int L = 5, T = 5, R = 395;
    // The boxes of a row touch: for Start, 27 + 60 = 87, 87 + 51 = 138, 138 + 60 = 198, where the
    // key list begins. The Save row starts at 25, so its controls are not straight below those of
    // Start.
    const std::vector<Placed> table = {
        {groupTitled(&page, QStringLiteral("Start/Resume/Pause")), {L, T, R - L, 156}},
        {page.modifier(CHotkeyDlg::Start, 0), {L + 27, T + 53, 60, 22}},
        {page.modifier(CHotkeyDlg::Start, 1), {L + 87, T + 53, 51, 22}},
        {page.modifier(CHotkeyDlg::Start, 2), {L + 138, T + 53, 60, 22}},
        {page.keyCombo(CHotkeyDlg::Start), {L + 198, T + 53, R - 25 - (L + 198), 22}},
        {groupTitled(&page, QStringLiteral("Save")), {L, T + 178, R - L, 133}},
        {page.modifier(CHotkeyDlg::Save, 0), {L + 25, T + 231, 60, 22}},
        {page.modifier(CHotkeyDlg::Save, 2), {L + 136, T + 231, 60, 22}},
        {page.keyCombo(CHotkeyDlg::Save), {L + 196, T + 231, R - 25 - (L + 196), 22}},
        {page.head(CHotkeyDlg::Start, 0), {L + 25, T + 37, 56, 16}},
        {page.head(CHotkeyDlg::Save, 2), {L + 137, T + 215, 56, 16}},
    };
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_NE(table[i].widget, nullptr) << "row " << i;
        EXPECT_EQ(inPage(&page, table[i].widget), table[i].expected) << "row " << i;
    }
    const QImage shot = page.grab().toImage();
    for (int row : {CHotkeyDlg::Start, CHotkeyDlg::Save}) {
        for (int m = 0; m < 3; ++m) {
            // row * 3 + m gives each modifier box its own number in the failure text, and the
            // heads use the same numbering.
            ExpectSkinDrawn(shot, &page, page.modifier(row, m), "modifier " + std::to_string(row * 3 + m));
            ExpectSkinDrawn(shot, &page, page.head(row, m), "head " + std::to_string(row * 3 + m));
        }
        ExpectSkinDrawn(shot, &page, page.keyCombo(row), "key " + std::to_string(row));
        ExpectSkinDrawn(shot, &page, page.description(row), "description " + std::to_string(row));
    }
    SaveArtifact(shot, QStringLiteral("hotkey-skin"));
}

TEST_F(SkinnedPages, GeneralPageSitsAtItsPixelGeometry)
{
    CGeneralSettingDlg page(context(), nullptr);
    page.resize(400, 390);
    page.show();
    QCoreApplication::processEvents();
    const int L = 5, T = 5, R = 395, W = R - L;
    // The last group is tied to the page's bottom, not to a fixed height: 390 - 17 - (5 + 285) =
    // 83. The other rows do not depend on the page's height.
    const std::vector<Placed> table = {
        {groupTitled(&page, QStringLiteral("Record")), {L, T, W, 61}},
        {page.screensaver(), {L + 20, T + 30, W - 25, 15}},
        {groupTitled(&page, QStringLiteral("Saving")), {L, T + 77, W, 106}},
        {page.outputLabel(), {L + 20, T + 101, R - 5 - (L + 20), 18}},
        {page.outputFolder(), {L + 20, T + 127, 286, 22}},
        {page.outputBrowse(), {L + 311, T + 127, 20, 22}},
        {page.prompt(), {L + 20, T + 159, R - 5 - (L + 20), 13}},
        {groupTitled(&page, QStringLiteral("Temporary Storage Folder")), {L, T + 199, W, 70}},
        {page.tempFolder(), {L + 20, T + 228, 286, 22}},
        {page.tempBrowse(), {L + 311, T + 228, 20, 22}},
        // Down to 17 above the client's bottom.
        {groupTitled(&page, QStringLiteral("Hardware Acceleration")), {L, T + 285, W, 390 - 17 - (T + 285)}},
        {page.useGpu(), {L + 20, T + 305, 220, 15}},
        {page.gpuList(), {L + 20, T + 330, R - 20 - (L + 20), 22}},
    };
    for (size_t i = 0; i < table.size(); ++i) {
        ASSERT_NE(table[i].widget, nullptr) << "row " << i;
        EXPECT_EQ(inPage(&page, table[i].widget), table[i].expected) << "row " << i;
    }
    expectGeneralSkin(page);
    SaveArtifact(page.grab().toImage(), QStringLiteral("general-skin"));
}
