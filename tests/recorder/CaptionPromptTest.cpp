// The caption prompt before a recording and its caption options.
#include "RecorderTestSupport.h"

#include "recorder/CCaptionPromptDlg.h"
#include "recorder/CMoTextPosWnd.h"
#include "uicontrols/CRoundButton.h"
#include "recorder/COptionPageBase.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/COverlayPages.h"
#include "uicontrols/CMoGroupBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

// Answers the choosers at once with fixed values, so a click on a font or colour button runs to
// its end without a window waiting for the user. Folder and picture choices come back empty, as if
// nothing was chosen, and messages are answered with OK.
class FontAndColour : public IRecorderChoosers {
public:
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice& c) override
    {
        // The other font fields stay as the dialog passed them in; only the height and the colour
        // change, so a test can tell the answer from the defaults.
        FontChoice out = c;
        // A height of -40 reaches the caption options as size 40.
        out.font.height = -40;
        out.colour = 0x00FF00;
        return out;
    }
    std::optional<unsigned> ChooseColour(QWidget*, unsigned) override { return 0x112233; }
    int ShowMessage(QWidget*, const QString&, int, int, QSize) override { return dialogresult::IDOK; }
};

// Starts each test with the captions A, B and C in the store and an application that has read
// them. The dialogs get pointers to app and choosers and are locals of the tests, so they are gone
// before either of these is destroyed.
class CaptionPrompt : public ::testing::Test, public RecorderFixture {
protected:
    CaptionPrompt()
    {
        // The captions have to be in the store before the application is made, as its options take
        // their values from there.
        store([](DualRegistryKey& key) {
            key.SetString(RecorderValueName("CaptionFirst"), QStringLiteral("A"));
            key.SetString(RecorderValueName("CaptionSecond"), QStringLiteral("B"));
            key.SetString(RecorderValueName("CaptionThird"), QStringLiteral("C"));
        });
        CaptureAppSetup s;
        s.programFolder = QCoreApplication::applicationDirPath();
        s.services = services();
        // No volumes and no hotkeys: the application then depends neither on the machine's mounts
        // nor on an X server.
        s.volumes = [] { return std::vector<platform::MountedVolume>{}; };
        s.connectHotkeys = false;
        app = std::make_unique<CPixaltoCaptureApp>(s);
    }
    QStringList captions()
    {
        QStringList list;
        // The temporary lock lasts until the end of this statement, so the list is filled under
        // the lock and the group is free again when the caller gets the copy.
        COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetCaptionList(&list);
        return list;
    }

    FontAndColour choosers;
    std::unique_ptr<CPixaltoCaptureApp> app;
};

// The cases build on each other, as the list lives in the application and not in the prompt. From
// A, B, C, typing B moves it to the front without a second copy: B, A, C. D is new and goes in
// front: D, B, A, C. Cancel drops E, and an empty text at OK changes nothing.
TEST_F(CaptionPrompt, OkPutsTheTextFirstAndCancelKeepsTheList)
{
    struct Case { const char* typed; bool ok; QStringList expected; };
    const Case cases[] = {
        {"B", true, {"B", "A", "C"}},
        {"D", true, {"D", "B", "A", "C"}},
        {"E", false, {"D", "B", "A", "C"}},
        {"", true, {"D", "B", "A", "C"}},
    };
    for (const Case& c : cases) {
        CCaptionPromptDlg prompt({app.get(), &choosers});
        prompt.show();
        EXPECT_EQ(prompt.size(), QSize(400, 120));
        EXPECT_EQ(prompt.captionText()->currentIndex(), 0);
        prompt.captionText()->setEditText(QString::fromLatin1(c.typed));
        // QByteArray makes this a comparison of the characters; two plain char pointers would be
        // compared by address.
        if (c.typed == QByteArray("B"))
            SaveArtifact(prompt.grab().toImage(), QStringLiteral("caption-prompt"));
        (c.ok ? prompt.okButton() : prompt.cancelButton())->click();
        EXPECT_EQ(prompt.result(), c.ok ? dialogresult::IDOK : dialogresult::IDCANCEL) << c.typed;
        EXPECT_EQ(captions(), c.expected) << c.typed;
    }
    // The store keeps the first three.
    app->GetOptions()->SaveAll();
    // The list in memory is D, B, A, C at this point. A is third and is stored, while C, in fourth
    // place, is not.
    EXPECT_EQ(stored("CaptionThird")->text, QStringLiteral("A"));
}

// The dialog has two ways of storing. A click on a position goes to the options at once and
// survives Cancel, while the font, the colours and the transparency wait for OK. The first dialog
// is cancelled to show the difference, the second is closed with OK to show that everything
// arrives.
TEST_F(CaptionPrompt, CaptionOptionsStoreAtOkAndCancelKeepsOnlyTheClickedPosition)
{
    {
        CCaptionPromptOptionDlg options({app.get(), &choosers});
        options.SetPreviewText(QStringLiteral("Lecture 3"));
        options.show();
        EXPECT_EQ(options.windowTitle(), QStringLiteral("Caption Options"));
        EXPECT_EQ(options.positions()->selected(), 5);
        ClickWidget(options.positions()->button(9));
        EXPECT_EQ(options.preview()->position(), 9);
        options.fontButton()->click();
        options.transparent()->setChecked(true);
        SaveArtifact(options.grab().toImage(), QStringLiteral("caption-options"));
        options.cancelButton()->click();
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        EXPECT_EQ(a->GetCaptionPosition(), 9) << "stored on the click";
        // The chooser's green 0x00FF00 was taken by the dialog but must not get here: the colour
        // is still the default white.
        EXPECT_EQ(a->GetCaptionFontColor(), 0xFFFFFF);
        EXPECT_EQ(a->GetCaptionBkTransparent(), 0);
    }
    CCaptionPromptOptionDlg options({app.get(), &choosers});
    options.show();
    ClickWidget(options.positions()->button(7));
    options.fontButton()->click();
    options.backButton()->click();
    options.transparent()->setChecked(true);
    options.okButton()->click();
    EXPECT_EQ(options.result(), dialogresult::IDOK);
    COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
    EXPECT_EQ(a->GetCaptionPosition(), 7);
    EXPECT_EQ(a->GetCaptionFontColor(), 0x00FF00);
    EXPECT_EQ(a->GetCaptionBkColor(), 0x112233);
    EXPECT_EQ(a->GetCaptionBkTransparent(), 1);
    // This is the chooser's height of -40, stored as a positive size.
    EXPECT_EQ(a->captionFont().size, 40);
}

// Gives a widget's rectangle in the dialog's coordinates. geometry() would be relative to the
// direct parent, which goes wrong for a control that sits inside another widget.
QRect inDialog(QWidget* dialog, QWidget* w)
{
    return QRect(w->mapTo(dialog, QPoint(0, 0)), w->size());
}

TEST_F(CaptionPrompt, PromptDialogsSitOnTheGridWithSkinnedControls)
{
    // At 96 and 144 DPI: positions and sizes of the 96-DPI layout, scaled and cut.
    for (int dpi : {96, 144}) {
        // The DPI has to be set before the dialogs are built, so that they are laid out for it.
        CDpiHelper::SetDpiForTesting(dpi, dpi);
        // Integer division cuts the fraction, and each position and size is cut on its own. At 144
        // DPI the options button's x of 305 gives 457 and its width of 75 gives 112, so its right
        // edge is at 569, not at the 570 that scaling the sum 380 would give.
        auto s = [dpi](int v) { return v * dpi / 96; };
        auto r = [&](int x, int y, int w, int h) { return QRect(s(x), s(y), s(w), s(h)); };
        const std::string at = std::to_string(dpi) + " dpi ";

        CCaptionPromptDlg prompt({app.get(), &choosers});
        prompt.show();
        // Lets pending layout and paint events run before positions are read and pictures taken.
        QCoreApplication::processEvents();
        EXPECT_EQ(prompt.size(), QSize(s(400), s(120))) << at;
        const std::vector<std::pair<QWidget*, QRect>> promptTable = {
            {prompt.captionText(), r(20, 45, 275, 22)},
            {prompt.optionsButton(), r(305, 45, 75, 22)},
            {prompt.okButton(), r(218, 82, 76, 22)},
            {prompt.cancelButton(), r(304, 82, 76, 22)},
        };
        for (size_t i = 0; i < promptTable.size(); ++i)
            EXPECT_EQ(inDialog(&prompt, promptTable[i].first), promptTable[i].second) << at << "prompt row " << i;
        // One picture of the whole dialog serves the checks of all its buttons, so they are judged
        // as they appear together.
        const QImage promptShot = prompt.grab().toImage();
        for (QWidget* b : {static_cast<QWidget*>(prompt.optionsButton()), static_cast<QWidget*>(prompt.okButton()),
                           static_cast<QWidget*>(prompt.cancelButton())})
            ExpectSkinDrawn(promptShot, &prompt, b, at + "prompt button");

        CCaptionPromptOptionDlg options({app.get(), &choosers});
        options.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(options.size(), QSize(s(438), s(404))) << at;
        const std::vector<std::pair<QWidget*, QRect>> optionsTable = {
            {options.positionGroup(), r(20, 34, 136, 136)},
            {options.positions()->button(1), r(49, 67, 24, 24)},
            {options.textGroup(), r(168, 34, 250, 136)},
            {options.fontButton(), r(178, 58, 230, 22)},
            {options.backButton(), r(178, 83, 230, 24)},
            {options.transparent(), r(178, 110, 230, 20)},
            {options.preview(), r(20, 182, 398, 159)},
            {options.okButton(), r(260, 366, 76, 22)},
            {options.cancelButton(), r(342, 366, 76, 22)},
        };
        for (size_t i = 0; i < optionsTable.size(); ++i)
            EXPECT_EQ(inDialog(&options, optionsTable[i].first), optionsTable[i].second) << at << "options row " << i;
        EXPECT_EQ(options.positionGroup()->titleText(), QStringLiteral("Position"));
        EXPECT_EQ(options.textGroup()->titleText(), QStringLiteral("Text"));
        const QImage shot = options.grab().toImage();
        for (QWidget* w : {static_cast<QWidget*>(options.fontButton()), static_cast<QWidget*>(options.backButton()),
                           static_cast<QWidget*>(options.transparent()), static_cast<QWidget*>(options.okButton()),
                           static_cast<QWidget*>(options.cancelButton())})
            ExpectSkinDrawn(shot, &options, w, at + "options control");
        // Only the larger scale is saved here; the tests above save the pictures of both dialogs
        // under the plain names.
        if (dpi == 144) {
            SaveArtifact(promptShot, QStringLiteral("caption-prompt-144dpi"));
            SaveArtifact(shot, QStringLiteral("caption-options-144dpi"));
        }
    }
    // The DPI is a static setting that outlives the dialogs, so it is put back for whatever runs
    // next in this process.
    CDpiHelper::SetDpiForTesting(96, 96);
}

// The dialogs and the page get a null application but must still open, react to clicks and close
// with the right result. The fixture's own application exists all the while, and its options are
// compared at the end to show that nothing was written by another route.
TEST_F(CaptionPrompt, WithoutTheApplicationNothingIsReadOrStored)
{
    const QStringList before = captions();
    {
        CCaptionPromptOptionDlg options({nullptr, &choosers});
        options.show();
        // With no options to read, the dialog starts at position 5, the same as the default.
        EXPECT_EQ(options.positions()->selected(), 5);
        ClickWidget(options.positions()->button(3));
        // The preview follows the buttons directly and does not need the position to be stored.
        EXPECT_EQ(options.preview()->position(), 3);
        options.okButton()->click();
        EXPECT_EQ(options.result(), dialogresult::IDOK);
    }
    {
        CCaptionPromptOptionDlg options({nullptr, &choosers});
        options.show();
        options.cancelButton()->click();
        EXPECT_EQ(options.result(), dialogresult::IDCANCEL);
    }
    {
        CCaptionPromptDlg prompt({nullptr, &choosers});
        prompt.show();
        prompt.captionText()->setEditText(QStringLiteral("typed"));
        prompt.okButton()->click();
        EXPECT_EQ(prompt.result(), dialogresult::IDOK);
    }
    CCaptionDlg page({nullptr, &choosers}, nullptr);
    page.resize(400, 380);
    page.show();
    ClickWidget(page.positions()->button(2));
    page.promptBox()->setChecked(true);
    // Applying counts as a success even without an application, although there is nowhere to store
    // the values.
    EXPECT_TRUE(page.ApplyToOptions());
    COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
    EXPECT_EQ(a->GetCaptionPosition(), 5);
    EXPECT_EQ(a->GetCaptionPrompt(), 0);
    QStringList after;
    a->GetCaptionList(&after);
    EXPECT_EQ(after, before);
}

// The tooltip is filled only while the caption does not fit. The widths go 400, 60 and 400 again,
// so the last step shows that a tooltip set earlier is taken away once there is room.
TEST(ThemedCheckBox, ACutCaptionIsWholeInTheTooltip)
{
    CThemedCheckBox box(QStringLiteral("Prompt before recording"));
    QFont font(QStringLiteral("Tahoma"));
    // A size in pixels keeps the text's width independent of the screen's DPI, so that 60 pixels
    // stay too few and 400 enough.
    font.setPixelSize(14);
    box.setFont(font);
    struct Case { int width; bool cut; };
    for (const Case& c : {Case{400, false}, Case{60, true}, Case{400, false}}) {
        box.resize(c.width, 15);
        // Taking a picture paints the box without showing it, so the values below belong to the
        // new width.
        box.grab();
        EXPECT_EQ(box.isCaptionCut(), c.cut) << c.width;
        EXPECT_EQ(box.toolTip(), c.cut ? box.text() : QString()) << c.width;
    }
    // A new text is measured again.
    box.resize(60, 15);
    // The width stays at 60, so only the shorter text can make the caption fit.
    box.setText(QStringLiteral("On"));
    box.grab();
    EXPECT_FALSE(box.isCaptionCut());
    EXPECT_TRUE(box.toolTip().isEmpty());
}

} // namespace
