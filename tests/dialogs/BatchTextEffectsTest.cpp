/*
 * Exercises the batch edit of text effects end to end: a fixture puts three selected texts into a
 * fresh document, BatchEditText hands them to a real dialog, and a lambda plays the user while
 * that dialog is open. Edits act on the elements at once, so the tests compare a string picture of
 * each element's effects before, during and after. Cancelling has to restore the opening picture,
 * while OK keeps the edit as one step in the command history, a singleton that each test starts
 * and leaves released.
 */
#include "OptionPageTestSupport.h"

#include "commands/BatchTextEdit.h"
#include "commands/CCommandHistory.h"
#include "dialogs/CMultipleTextElementsEffectWnd.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoSelectTreeWnd.h"
#include "uicontrols/CRoundButton.h"

#include <QApplication>
#include <QPushButton>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace dialogresult;

namespace {

CTextStyleData& styleOf(const std::shared_ptr<CTText>& text)
{
    return *text->GetController()->GetTextProperty()->GetStyle();
}

// What an element shows of its effects: each switch, and the values of the
// effects that are on (an effect switched off keeps values nobody sees).
QString shownEffects(const CTextStyleData& s)
{
    QStringList parts;
    parts << QStringLiteral("general %1 %2 %3").arg(s.generalEnabled).arg(s.alignment).arg(s.position);
    // Values are dropped when the switch is off: a blur that is off with strength 10 gives just
    // "blur off", so two styles that differ only in hidden values compare equal.
    auto add = [&](const char* name, int on, const QString& values) {
        parts << QString::fromLatin1(name) + (on ? QStringLiteral(" on ") + values : QStringLiteral(" off"));
    };
    add("glow", s.innerGlow.enabled, QStringLiteral("%1 %2 %3").arg(s.innerGlow.thickness).arg(s.innerGlow.blur).arg(s.innerGlow.opacity));
    add("inner", s.innerShadow.enabled, QStringLiteral("%1 %2 %3").arg(s.innerShadow.blur).arg(s.innerShadow.distance).arg(s.innerShadow.angle));
    add("bevel", s.bevel.enabled, QStringLiteral("%1 %2 %3").arg(s.bevel.elevation).arg(s.bevel.radius).arg(s.bevel.weight));
    add("outline", s.outline.enabled, QStringLiteral("%1 %2").arg(s.outline.thickness).arg(s.outline.blur));
    add("blur", s.blur.enabled, QString::number(s.blur.strength));
    add("shadow", s.shadow.enabled, QStringLiteral("%1 %2 %3").arg(s.shadow.blur).arg(s.shadow.distance).arg(s.shadow.opacity));
    return parts.join(u'|');
}

struct BatchTextEffects : ::testing::Test {
    BatchTextEffects()
    {
        // The history is shared by the whole process, so steps left by an earlier test would spoil
        // the undo counts.
        CCommandHistory::Release();
        doc = CTDocument::Create(nullptr, {});
        doc->InitNew();
        CTDocument::SetAppDocument(doc);
        const TrackPtr track = doc->GetTrack(1);
        // The texts follow each other without overlap at 0-2, 2-4 and 4-6, with frame widths 300,
        // 320 and 340 and alignments 0, 1 and 2. The differing values show whether a reset
        // restores each element's own state rather than one common state.
        for (int i = 0; i < 3; ++i) {
            auto style = std::make_shared<CTextStyleData>();
            style->content = QStringLiteral("Text %1").arg(i);
            style->editFrameWidth = 300 + 20 * i;
            style->editFrameHeight = 100;
            style->alignment = i % 3;
            if (i == 1) // one element already has a shadow of its own
                style->shadow = TextShadow{1, 4, 5, 60, 90.0f, 0};
            auto text = CTText::Create(track, doc, style);
            text->SetBeginTime(2.0 * i);
            text->SetEndTime(2.0 * i + 2.0);
            track->AddChild(text);
            text->Select(1);
            texts.push_back(text);
        }
        // Taken last, once every text is complete; the tests use it as the state that cancel,
        // reset and undo must bring back.
        for (const auto& t : texts)
            atOpening.push_back(shownEffects(styleOf(t)));
    }
    // Members are destroyed after this body, so the application lets go of the document before the
    // fixture's own reference goes.
    ~BatchTextEffects() override
    {
        CTDocument::SetAppDocument(nullptr);
        CCommandHistory::Release();
    }

    QStringList shown() const
    {
        QStringList list;
        for (const auto& t : texts)
            list << shownEffects(styleOf(t));
        return list;
    }

    // Runs the batch edit with `inside` acting on the open dialog.
    int runBatch(const std::function<void(CMultipleTextElementsEffectWnd&)>& inside)
    {
        return BatchEditText(doc, [&](const std::vector<TextElementPtr>& elements) {
            CMultipleTextElementsEffectWnd::Services services;
            services.document = doc;
            CMultipleTextElementsEffectWnd dialog(services);
            // The elements have to be in place before show(), because the dialog's start runs
            // there.
            dialog.elements.assign(elements.begin(), elements.end());
            dialog.show(); // runs the dialog's start, as DoModal would
            inside(dialog);
            return dialog.result();
        });
    }

    // A click on a tab's check picture, as the user ticks it, or on its
    // text, as the user picks its panel.
    static void clickCheck(CMultipleTextElementsEffectWnd& dialog, int tab, bool onText = false)
    {
        CMoSelectTreeWnd* list = dialog.tabList();
        const CMoSelectTreeNodeItem& node = *list->nodes()[size_t(tab)];
        const QPointF at = (onText ? node.m_rcText : node.m_rcImage).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt reports the buttons still held after the event, so the press carries the left
            // button and the release none.
            QMouseEvent event(type, at, list->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list, &event);
        }
        QApplication::processEvents();
    }

    static void typeInto(CMoNumberEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        edit->setText(text);
        pressKey(edit, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Declared first, so it is set up before the document and the texts and torn down after them.
    SkinAtDpi skin;
    DocumentPtr doc;
    std::vector<std::shared_ptr<CTText>> texts;
    QStringList atOpening;
};

} // namespace

TEST_F(BatchTextEffects, OpeningChangesNothing)
{
    const int result = runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Batch Edit Text");
        // No tab is ticked although the second text has a shadow of its own switched on: the ticks
        // start clear whatever the elements hold.
        for (int tab = 0; tab < TextEffectTab::Count; ++tab)
            EXPECT_FALSE(dialog.tabList()->GetNodeState(tab)) << tab;
        EXPECT_EQ(dialog.shownTab(), TextEffectTab::General);
        EXPECT_TRUE(dialog.resetButton()->isHidden());
        EXPECT_EQ(dialog.record()->blur.strength, 10);
        EXPECT_EQ(dialog.record()->alignment, 2);
        EXPECT_EQ(shown(), atOpening);
        EXPECT_EQ(dialog.size(), QSize(542, 378));
        saveArtifact(dialog, "batch-text-effects-dialog");
        dialog.cancelButton()->click();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown(), atOpening);
    EXPECT_FALSE(CCommandHistory::GetInstance().CanUndo());
}

TEST_F(BatchTextEffects, TickingBlurSwitchesItOnWithStrengthTenOnEveryElement)
{
    runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        clickCheck(dialog, TextEffectTab::Blur);
        EXPECT_TRUE(dialog.tabList()->GetNodeState(TextEffectTab::Blur));
        for (const auto& t : texts) {
            EXPECT_EQ(styleOf(t).blur.enabled, 1);
            EXPECT_EQ(styleOf(t).blur.strength, 10);
        }
        EXPECT_FALSE(dialog.resetButton()->isHidden());
        // Unticking switches it off again everywhere.
        clickCheck(dialog, TextEffectTab::Blur);
        for (const auto& t : texts)
            EXPECT_EQ(styleOf(t).blur.enabled, 0);
        dialog.cancelButton()->click();
    });
    EXPECT_EQ(shown(), atOpening);
}

TEST_F(BatchTextEffects, AShadowChangeTicksItsTabAndResetPutsEveryElementBack)
{
    runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        // A click on the node's text only shows the panel; the tick follows later, when a value is
        // typed.
        clickCheck(dialog, TextEffectTab::Shadow, true);
        EXPECT_EQ(dialog.shownTab(), TextEffectTab::Shadow);
        EXPECT_TRUE(dialog.tabList()->nodes()[TextEffectTab::Shadow]->m_bSelected);
        EXPECT_FALSE(dialog.tabList()->GetNodeState(TextEffectTab::Shadow)); // picking is not ticking
        CTextEffectPanel* shadow = dialog.panel(TextEffectTab::Shadow);
        ASSERT_GE(shadow->editCount(), 2);
        typeInto(shadow->edit(1), QStringLiteral("50")); // distance
        EXPECT_TRUE(dialog.isVisible()); // Enter in a panel only commits the value
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_TRUE(dialog.tabList()->GetNodeState(TextEffectTab::Shadow));
        EXPECT_FALSE(dialog.resetButton()->isHidden());
        // One typed distance switches the shadow on everywhere and brings the panel's other values
        // with it: even the second text, which had its own shadow, ends with distance 50 and blur
        // 15.
        for (const auto& t : texts) {
            EXPECT_EQ(styleOf(t).shadow.enabled, 1);
            EXPECT_EQ(styleOf(t).shadow.distance, 50);
            EXPECT_EQ(styleOf(t).shadow.blur, 15);
        }
        // Out of range is held to the panel's limit.
        typeInto(shadow->edit(2), QStringLiteral("900"));
        EXPECT_EQ(styleOf(texts[0]).shadow.opacity, 100);
        clickCheck(dialog, TextEffectTab::Outline);
        styleOf(texts[2]).editFrameWidth = 999; // as a resize in the dialog would
        saveArtifact(dialog, "batch-text-effects-shadow");

        // Reset has to undo more than the shadow typed here: the outline tick and the frame width
        // written straight into the style go back too, the latter to 300 + 20 * 2 = 340.
        dialog.OnReset();
        EXPECT_EQ(shown(), atOpening);
        EXPECT_EQ(styleOf(texts[2]).editFrameWidth, 340);
        for (int tab = 0; tab < TextEffectTab::Count; ++tab)
            EXPECT_FALSE(dialog.tabList()->GetNodeState(tab)) << tab;
        EXPECT_TRUE(dialog.resetButton()->isHidden());
        // The panel's own edits are refilled as well: the 50 typed above gives way to 35.
        EXPECT_EQ(shadow->edit(1)->text(), "35");
        dialog.cancelButton()->click();
    });
}

TEST_F(BatchTextEffects, OkMakesOneUndoableEditAndCancelPutsTheElementsBack)
{
    QStringList edited;
    const int ok = runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        clickCheck(dialog, TextEffectTab::Blur);
        dialog.OnTabSelected(TextEffectTab::Shadow);
        typeInto(dialog.panel(TextEffectTab::Shadow)->edit(0), QStringLiteral("22"));
        edited = shown();
        dialog.okButton()->click();
    });
    EXPECT_EQ(ok, IDOK);
    EXPECT_NE(edited, atOpening);
    EXPECT_EQ(shown(), edited);
    CCommandHistory& history = CCommandHistory::GetInstance();
    // Blur and shadow were changed separately, yet the whole dialog run counts as one step, so a
    // single Undo returns all three texts to the opening state.
    EXPECT_EQ(history.UndoCount(), 1);
    history.Undo();
    EXPECT_EQ(shown(), atOpening);
    history.Redo();
    EXPECT_EQ(shown(), edited);

    // The second run starts from the edited state, so cancelling must return to that and not to
    // the first opening state.
    const int cancel = runBatch([&](CMultipleTextElementsEffectWnd& dialog) {
        clickCheck(dialog, TextEffectTab::Bevel);
        EXPECT_NE(shown(), edited);
        dialog.reject();
    });
    EXPECT_EQ(cancel, IDCANCEL);
    EXPECT_EQ(shown(), edited);
    // The count stays at 1: the cancelled run adds no step and leaves the earlier one in place.
    EXPECT_EQ(history.UndoCount(), 1);
}
