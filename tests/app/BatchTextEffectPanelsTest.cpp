// The batch effects dialog with the text panels the frame gives it.
#include "app/BatchTextEffectPanels.h"

#include "commands/BatchTextEdit.h"
#include "commands/CCommandHistory.h"
#include "dialogs/CMultipleTextElementsEffectWnd.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "text/CTextEffectGeneralWnd.h"
#include "text/CTextEffectPanelWnd.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoSelectTreeWnd.h"
#include "uicontrols/CPixaltoFancySlider.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/SkinTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The reference reaches the text's live style through its controller, so each call sees the text
// as it is at that moment. The copies in `opened` are what it is compared with.
CTextStyleData& styleOf(const std::shared_ptr<CTText>& text)
{
    return *text->GetController()->GetTextProperty()->GetStyle();
}

// Two selected texts that differ in size and alignment, so that giving both the look of one of
// them would be noticed. Everything that looks into the dialog runs inside runBatch().
struct BatchDialogWithTextPanels : ::testing::Test {
    BatchDialogWithTextPanels()
    {
        // The history is shared by the whole process. Dropping it here makes a later CanUndo()
        // speak only of steps this test made.
        CCommandHistory::Release();
        doc = CTDocument::Create(nullptr, {});
        doc->InitNew();
        CTDocument::SetAppDocument(doc);
        const TrackPtr track = doc->GetTrack(1);
        // Text 0 gets size 80, alignment 0 and the time 0 to 2; text 1 gets size 120, alignment 1
        // and 2 to 4, so the two don't overlap on their track.
        for (int i = 0; i < 2; ++i) {
            auto style = std::make_shared<CTextStyleData>();
            style->horizontal = 1;
            style->xScale = style->yScale = 1;
            style->content = QStringLiteral("Title %1").arg(i);
            style->SetFontSize(80 + 40 * i);
            style->alignment = i;
            auto text = CTText::Create(track, doc, style);
            text->SetBeginTime(2.0 * i);
            text->SetEndTime(2.0 * i + 2.0);
            track->AddChild(text);
            text->Select(1);
            texts.push_back(text);
            // Stored by value: the edits made through the dialog can't reach these.
            opened.push_back(*style);
        }
    }
    ~BatchDialogWithTextPanels() override
    {
        CTDocument::SetAppDocument(nullptr);
        CCommandHistory::Release();
    }

    // The batch edit as the frame runs it, with `inside` acting on the open
    // dialog; the eyedropper's modes are recorded.
    int runBatch(const std::function<void(CMultipleTextElementsEffectWnd&)>& inside)
    {
        // The dialog lives on this lambda's stack, so panels and buttons fetched in `inside` must
        // not be used after runBatch() returns. A failed ASSERT in `inside` leaves only that
        // lambda; the dialog's result is still returned and the checks after runBatch() still run.
        return BatchEditText(doc, [&](const std::vector<TextElementPtr>& elements) {
            CMultipleTextElementsEffectWnd::Services services;
            services.document = doc;
            services.makePanel = TextEffectPanelsForBatchDialog([this](int mode) { pickModes.push_back(mode); });
            CMultipleTextElementsEffectWnd dialog(services);
            dialog.elements.assign(elements.begin(), elements.end());
            dialog.show(); // runs the dialog's start, as DoModal would
            inside(dialog);
            return dialog.result();
        });
    }

    static CTextEffectHostedPanel* hosted(CMultipleTextElementsEffectWnd& dialog, int tab)
    {
        // Null when the tab holds another kind of panel. The first test checks this for each tab;
        // the others use the result directly.
        return dynamic_cast<CTextEffectHostedPanel*>(dialog.panel(tab));
    }

    SkinAtDpi skin;
    DocumentPtr doc;
    std::vector<std::shared_ptr<CTText>> texts;
    std::vector<CTextStyleData> opened;
    std::vector<int> pickModes;
};

} // namespace

TEST_F(BatchDialogWithTextPanels, EveryTabShowsItsTextPanelLoadedFromTheRecord)
{
    runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        for (int tab = 0; tab < TextEffectTab::Count; ++tab) {
            CTextEffectHostedPanel* panel = hosted(dialog, tab);
            ASSERT_TRUE(panel) << tab;
            // Exactly the General tab has a general panel. The rest hold effect panels, numbered
            // without the General tab: tab 1 shows effect 0, tab 2 effect 1.
            EXPECT_EQ(panel->general() != nullptr, tab == TextEffectTab::General) << tab;
            if (tab != TextEffectTab::General) {
                ASSERT_TRUE(panel->effect()) << tab;
                EXPECT_EQ(panel->effect()->EffectIndex(), tab - 1);
            }
        }
        EXPECT_EQ(dialog.shownTab(), TextEffectTab::General);
        CTextEffectHostedPanel* general = hosted(dialog, TextEffectTab::General);
        EXPECT_EQ(general->general()->geometry(), general->rect()) << "the text panel fills the dialog's place";
        // Two empty rectangles would also have passed the comparison above.
        EXPECT_FALSE(general->general()->size().isEmpty());
        // The record's starting values are what the panels show.
        auto* blurStrength = static_cast<CPixaltoFancySlider*>(hosted(dialog, TextEffectTab::Blur)->effect()->RowControl(0));
        EXPECT_EQ(blurStrength->GetValueInt(), 10);
        // 210 is neither text's size (80 and 120): the slider shows the record, not the selection.
        EXPECT_EQ(general->general()->SizeSlider()->GetValueInt(), 210);
        // The eyedropper of an effect's colour reaches the canvas's pick mode.
        auto* shadowColour = static_cast<CMoColorPickerButton*>(hosted(dialog, TextEffectTab::Shadow)->effect()->RowControl(0));
        // Emitted directly, without a click on the button: true has to arrive as mode 1 and false
        // as mode 0, in that order.
        emit shadowColour->pickMode(true);
        emit shadowColour->pickMode(false);
        EXPECT_EQ(pickModes, (std::vector<int>{1, 0}));

        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/app");
        QDir().mkpath(folder);
        dialog.OnTabSelected(TextEffectTab::Shadow);
        // The picture is for looking at; no check reads it.
        renderWidget(dialog).save(folder + QStringLiteral("/batch-text-effects-text-panels.png"));
        dialog.cancelButton()->click();
    });
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(styleOf(texts[i]).textFontSize, opened[i].textFontSize);
}

TEST_F(BatchDialogWithTextPanels, AnEffectPanelChangeTicksItsTabAndOkMakesOneStep)
{
    const int result = runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        CTextEffectPanelWnd* shadow = hosted(dialog, TextEffectTab::Shadow)->effect();
        // The value goes to both texts at once, long before OK, and with it the tab's tick and the
        // Reset button appear.
        shadow->SetRowValue(3, 60); // distance
        EXPECT_TRUE(dialog.tabList()->GetNodeState(TextEffectTab::Shadow));
        EXPECT_FALSE(dialog.resetButton()->isHidden());
        for (const auto& t : texts) {
            EXPECT_EQ(styleOf(t).shadow.enabled, 1);
            EXPECT_EQ(styleOf(t).shadow.distance, 60);
            EXPECT_EQ(styleOf(t).shadow.blur, 15) << "the record's other shadow values come along";
        }
        // Unticking the tab switches the shadow off on every element.
        dialog.OnTabChecked(TextEffectTab::Shadow, false);
        for (const auto& t : texts)
            EXPECT_EQ(styleOf(t).shadow.enabled, 0);
        // Ticked again so that the 0 found after Reset is the work of Reset and not of the untick
        // above.
        dialog.OnTabChecked(TextEffectTab::Shadow, true);
        // Reset puts the opening back, and the panels show the record again.
        dialog.OnReset();
        for (const auto& t : texts)
            EXPECT_EQ(styleOf(t).shadow.enabled, 0);
        EXPECT_FALSE(dialog.tabList()->GetNodeState(TextEffectTab::Shadow));
        // 35 is the record's own distance, in place of the 60 set earlier.
        EXPECT_EQ(static_cast<CPixaltoFancySlider*>(shadow->RowControl(3))->GetValueInt(), 35);
        // With the shadow reset, this blur is the one change left for OK to keep.
        hosted(dialog, TextEffectTab::Blur)->effect()->SetRowValue(0, 40);
        EXPECT_TRUE(dialog.tabList()->GetNodeState(TextEffectTab::Blur));
        dialog.okButton()->click();
    });
    EXPECT_EQ(result, kBatchTextOk);
    for (const auto& t : texts)
        EXPECT_EQ(styleOf(t).blur.strength, 40);
    ASSERT_TRUE(CCommandHistory::GetInstance().CanUndo());
    // A single Undo has to empty the history. The ticking, unticking and resetting before OK must
    // therefore leave no steps of their own.
    CCommandHistory::GetInstance().Undo();
    EXPECT_FALSE(CCommandHistory::GetInstance().CanUndo()) << "one step for the whole dialog";
    for (const auto& t : texts)
        EXPECT_EQ(styleOf(t).blur.enabled, 0);
}

TEST_F(BatchDialogWithTextPanels, TheGeneralTabAppliesAndGivesBackEachTextsOwnLook)
{
    runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        CTextEffectGeneralWnd* general = hosted(dialog, TextEffectTab::General)->general();
        general->SizeSlider()->SetValueInt(333, false); // as the user drags it
        // The handler is called by hand once the slider stands at 333, so both agree on the value.
        general->OnSizeChanged(333);
        EXPECT_TRUE(dialog.tabList()->GetNodeState(TextEffectTab::General)) << "a general change ticks its tab";
        EXPECT_FALSE(dialog.resetButton()->isHidden());
        for (size_t i = 0; i < texts.size(); ++i) {
            ASSERT_FALSE(styleOf(texts[i]).textFontSize.empty());
            EXPECT_EQ(styleOf(texts[i]).textFontSize[0].fontSize, 333);
            EXPECT_EQ(styleOf(texts[i]).alignment, opened[i].alignment) << "no alignment button is checked yet";
        }
        // Both texts go to alignment 2, which neither had: they opened with 0 and 1.
        general->OnButton(CTextEffectGeneralWnd::Center);
        for (const auto& t : texts)
            EXPECT_EQ(styleOf(t).alignment, 2);
        // Unticking gives each text the look it had when the dialog opened.
        dialog.OnTabChecked(TextEffectTab::General, false);
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(styleOf(texts[i]).textFontSize, opened[i].textFontSize) << i;
            EXPECT_EQ(styleOf(texts[i]).alignment, opened[i].alignment) << i;
        }
        // Ticking again brings back 333 without a new edit, so unticking must not lose the chosen
        // values. It also leaves the texts changed, which gives Cancel something to take back.
        dialog.OnTabChecked(TextEffectTab::General, true);
        for (const auto& t : texts)
            EXPECT_EQ(styleOf(t).textFontSize[0].fontSize, 333);
        dialog.cancelButton()->click();
    });
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(styleOf(texts[i]).textFontSize, opened[i].textFontSize) << "Cancel leaves them as they were";
    // A cancelled dialog adds no step to the history, though the texts were changed while it was
    // open.
    EXPECT_FALSE(CCommandHistory::GetInstance().CanUndo());
}
