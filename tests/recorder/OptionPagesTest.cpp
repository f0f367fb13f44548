// The pages of the recorder's options dialog and the dialog itself.
#include "RecorderTestSupport.h"

#include "recorder/CGeneralSettingDlg.h"
#include "recorder/CHotkeyDlg.h"
#include "recorder/CInputDlg.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/COptionDlg.h"
#include "recorder/COverlayPages.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CTreeViewerExplorer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

// Answers every chooser and message box as the test says, and remembers
// the messages.
class FakeChoosers : public IRecorderChoosers {
public:
    std::optional<QString> folder, picture;
    std::optional<FontChoice> font;
    std::optional<unsigned> colour;
    int answer = dialogresult::IDOK;
    QStringList messages;
    std::vector<int> buttonSets;

    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return folder; }
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString&) override { return picture; }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice&) override { return font; }
    std::optional<unsigned> ChooseColour(QWidget*, unsigned) override { return colour; }
    int ShowMessage(QWidget*, const QString& text, int set, int, QSize) override
    {
        messages << text;
        buttonSets.push_back(set);
        return answer;
    }
};

class OptionPages : public ::testing::Test, public RecorderFixture {
protected:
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
        s.volumes = [] {
            return std::vector<platform::MountedVolume>{{"/", "/dev/sda1", "ext4"}, {"/media/stick", "/dev/sdb", "vfat"}};
        };
        s.sysfsRoot = home.file(QStringLiteral("sys"));
        s.connectHotkeys = false;
        return s;
    }
    RecorderPageContext context() { return {app.get(), &choosers}; }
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
    const QString names[] = {"general", "timestamp", "caption", "watermark", "input", "hotkey", "webcam"};
    for (int page = 0; page < COptionDlg::kPageCount; ++page) {
        emit tree->itemLinkClicked(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.visiblePage(), page);
        EXPECT_EQ(dialog.page(page)->geometry(), dialog.page(0)->geometry());
        SaveArtifact(dialog.grab().toImage(), QStringLiteral("options-") + names[page]);
    }
    emit tree->itemLinkClicked(COptionDlg::Caption);
    const QRect before = dialog.page(COptionDlg::Caption)->geometry();
    emit tree->itemLinkClicked(COptionDlg::Caption);
    EXPECT_EQ(dialog.visiblePage(), COptionDlg::Caption);
    EXPECT_EQ(dialog.page(COptionDlg::Caption)->geometry(), before);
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
    general->outputFolder()->setText(QStringLiteral("/media/stick/videos"));
    caption->captionText()->setEditText(QStringLiteral("New caption"));
    for (int answer : {dialogresult::IDYES, dialogresult::IDCANCEL}) {
        choosers.answer = answer;
        dialog.okButton()->click();
        EXPECT_TRUE(dialog.isVisible()) << answer;
        ASSERT_FALSE(choosers.messages.isEmpty());
        EXPECT_TRUE(choosers.messages.last().startsWith("To prevent poor performance"));
        EXPECT_TRUE(choosers.messages.last().contains("\n\nWould you like to change"));
        EXPECT_EQ(choosers.buttonSets.back(), 3);
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        EXPECT_EQ(a->GetCurrentCaption(), QStringLiteral("Pixalto Velmora Video Recorder"));
    }
    choosers.answer = dialogresult::IDNO;
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), dialogresult::IDOK);
    EXPECT_EQ(COptionsGroupLock<CGeneralOptions>(app->GetOptions()->GetGeneralOptions())->GetOutputFolder(),
              QStringLiteral("/media/stick/videos"));
    EXPECT_EQ(COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetCurrentCaption(),
              QStringLiteral("New caption"));
}

TEST_F(OptionPages, CancelPutsEveryGroupBack)
{
    makeApp();
    for (int way = 0; way < 3; ++way) {
        COptionDlg dialog(context());
        dialog.show();
        // Position buttons write at once; a refused hotkey test leaves
        // every page's values applied.
        static_cast<CWebcamDlg*>(dialog.page(COptionDlg::Webcam))->positions()->button(9)->click();
        static_cast<CSystemTimeStampDlg*>(dialog.page(COptionDlg::TimeStamp))->positions()->button(1)->click();
        auto* hotkeys = static_cast<CHotkeyDlg*>(dialog.page(COptionDlg::Hotkey));
        hotkeys->keyCombo(CHotkeyDlg::Save)->setCurrentIndex(0);
        static_cast<CInputDlg*>(dialog.page(COptionDlg::Input))->frameRates()->setCurrentIndex(5);
        dialog.okButton()->click();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamPosition(), 9);
        EXPECT_EQ(COptionsGroupLock<CInputOptions>(app->GetOptions()->GetInputOptions())->GetVideoFrameRateSel(), 5);
        if (way == 0) {
            dialog.cancelButton()->click();
        } else if (way == 1) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &escape);
        } else {
            ClickWidget(dialog.closeButton());
        }
        EXPECT_FALSE(dialog.isVisible()) << way;
        EXPECT_EQ(dialog.result(), dialogresult::IDCANCEL) << way;
        EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamPosition(), 4) << way;
        EXPECT_EQ(COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetTimeStampPosition(), 5);
        EXPECT_EQ(COptionsGroupLock<CInputOptions>(app->GetOptions()->GetInputOptions())->GetVideoFrameRateSel(), 2);
        EXPECT_EQ(COptionsGroupLock<CHotkeyOptions>(app->GetOptions()->GetHotkeyOptions())->GetHotkeySaveKey(),
                  QStringLiteral("F10"));
    }
}

TEST_F(OptionPages, HotkeyWithoutAKeyFailsWithItsConflictText)
{
    makeApp();
    {
        COptionsGroupLock<CHotkeyOptions> h(app->GetOptions()->GetHotkeyOptions());
        h->SetHotkeySaveKey(QStringLiteral("None"));
    }
    COptionDlg dialog(context());
    dialog.show();
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(choosers.messages.size(), 1);
    EXPECT_EQ(choosers.messages[0], QStringLiteral("Save hotkey ()\nThese hotkeys are registered to another program. "
                                                   "Please change the default hotkeys."));
    EXPECT_EQ(choosers.buttonSets[0], 2);
    EXPECT_EQ(COptionDlg::HotkeyConflictText({}, true, true, true, false, QStringLiteral("F9")),
              QStringLiteral("Start/Resume/Pause hotkey (Ctrl +Shift +F9)\nThese hotkeys are registered to another "
                             "program. Please change the default hotkeys."));
}

TEST_F(OptionPages, HotkeyPageRefusesEqualHotkeys)
{
    store([](DualRegistryKey& key) { key.SetString(RecorderValueName("HotkeyStartKey"), QStringLiteral("f9")); });
    makeApp();
    CHotkeyDlg page(context(), nullptr);
    // "f9" is no exact key name: it shows "None".
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Start)->currentIndex(), 0);
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Save)->currentText(), QStringLiteral("F10"));
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Save)->count(), 49);
    struct Case { const char* what; std::function<void()> act; std::function<bool()> undone; const char* text; };
    const Case cases[] = {
        {"start key made F10",
         [&] { page.keyCombo(CHotkeyDlg::Start)->setCurrentIndex(page.keyCombo(CHotkeyDlg::Start)->findText("F10")); },
         [&] { return page.keyCombo(CHotkeyDlg::Start)->currentIndex() == 0; },
         "Start/Resume/Pause hotkey is in conflict with Save hotkey."},
    };
    for (const Case& c : cases) {
        choosers.messages.clear();
        c.act();
        EXPECT_EQ(choosers.messages, QStringList{QString::fromLatin1(c.text)}) << c.what;
        EXPECT_TRUE(c.undone()) << c.what;
    }
    // Save made None with Shift, then start Shift + None: equal, refused.
    page.keyCombo(CHotkeyDlg::Save)->setCurrentIndex(0);
    EXPECT_EQ(choosers.messages.size(), 2);
    EXPECT_EQ(page.keyCombo(CHotkeyDlg::Save)->currentIndex(), 0 + page.keyCombo(CHotkeyDlg::Save)->findText("F10"));
    page.modifier(CHotkeyDlg::Save, 1)->click();
    page.keyCombo(CHotkeyDlg::Save)->setCurrentIndex(0);
    choosers.messages.clear();
    page.modifier(CHotkeyDlg::Start, 1)->click();
    EXPECT_EQ(choosers.messages, QStringList{"Start/Resume/Pause hotkey is in conflict with Save hotkey."});
    EXPECT_FALSE(page.modifier(CHotkeyDlg::Start, 1)->isChecked());
    // Enter on a focused box is a click.
    page.show();
    page.modifier(CHotkeyDlg::Start, 0)->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &enter);
    EXPECT_TRUE(page.modifier(CHotkeyDlg::Start, 0)->isChecked());
    page.ApplyToOptions();
    COptionsGroupLock<CHotkeyOptions> h(app->GetOptions()->GetHotkeyOptions());
    EXPECT_EQ(h->GetHotkeyStartKey(), QStringLiteral("None"));
    EXPECT_EQ(h->GetHotkeyStartCtrl(), 1);
    EXPECT_EQ(h->GetHotkeySaveShift(), 1);
    EXPECT_EQ(h->GetHotkeySaveKey(), QStringLiteral("None"));
}

TEST_F(OptionPages, OverlayPagesShowAndStoreTheirValues)
{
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
    EXPECT_EQ(watermark.opacityText()->text(), QStringLiteral("100%"));
    EXPECT_EQ(COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetWatermarkOpacity(), 100);
    watermark.opacity()->setValue(50);
    EXPECT_EQ(watermark.opacityText()->text(), QStringLiteral("50%"));
    EXPECT_EQ(watermark.opacityPreview()->opacity(), 50);

    CWebcamDlg webcam(context(), nullptr);
    EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamSize(), 10);
    EXPECT_EQ(webcam.sizeText()->text(), QStringLiteral("10%"));
    EXPECT_EQ(webcam.positions()->selected(), 4);
    webcam.size()->setValue(40);
    EXPECT_EQ(webcam.sizeText()->text(), QStringLiteral("50%"));
    EXPECT_EQ(webcam.preview()->pictureSizePercent(), 50);
    webcam.ApplyToOptions();
    EXPECT_EQ(COptionsGroupLock<CWebCamOptions>(app->GetOptions()->GetWebCamOptions())->GetWebCamSize(), 50);

    CInputDlg input(context(), nullptr);
    EXPECT_EQ(input.frameRates()->count(), 6);
    EXPECT_EQ(input.frameRates()->currentIndex(), 0);
    EXPECT_EQ(input.frameRates()->itemText(5), QStringLiteral("1 fps"));
    EXPECT_FALSE(input.audioGroup()->isVisibleTo(&input));
    EXPECT_EQ(input.properties()->currentIndex(), 35);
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
    FontRecord chosen = COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetTimeStampFont();
    chosen.weight = 700;
    choosers.font = FontChoice{chosen, 0x0000FF};
    stamp.fontButton()->click();
    EXPECT_EQ(stamp.preview()->textColor(), 0x0000FFu);
    stamp.transparent()->setChecked(true);
    EXPECT_TRUE(stamp.preview()->transparent());
    stamp.ApplyToOptions();
    {
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        EXPECT_EQ(a->GetTimeStampFontColor(), 0x0000FF);
        EXPECT_EQ(a->GetTimeStampBkTransparent(), 1);
        EXPECT_EQ(a->timeStampFont().style, 2);
    }

    CCaptionDlg caption(context(), nullptr);
    EXPECT_EQ(caption.captionText()->currentText(), QStringLiteral("A"));
    caption.captionText()->setEditText(QStringLiteral("B"));
    caption.ApplyToOptions();
    QStringList list;
    COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetCaptionList(&list);
    EXPECT_EQ(list, (QStringList{"B", "A", "C"}));
}

TEST_F(OptionPages, GeneralPageClashAndNoHardware)
{
    makeApp();
    CGeneralSettingDlg page(context(), nullptr);
    EXPECT_FALSE(page.useGpu()->isEnabled());
    EXPECT_FALSE(page.gpuList()->isEnabled());
    EXPECT_EQ(page.gpuList()->currentText(), QStringLiteral("No Hardware Device Detected."));
    const QString stored = page.outputFolder()->text();
    page.outputFolder()->setText(page.tempFolder()->text().toUpper());
    ASSERT_EQ(choosers.messages.size(), 1);
    EXPECT_EQ(choosers.messages[0], QStringLiteral("Output directory cannot be the same as the temporary storage folder. "
                                                   "Please select another output directory."));
    EXPECT_EQ(page.outputFolder()->text(), stored);
    choosers.folder = home.file(QStringLiteral("picked"));
    page.outputBrowse()->click();
    EXPECT_EQ(page.outputFolder()->text(), home.file(QStringLiteral("picked")));
    EXPECT_EQ(choosers.messages.size(), 1);
}

} // namespace
