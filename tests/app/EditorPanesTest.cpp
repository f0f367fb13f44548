/*
 * Checks which editor pane the frame shows, the caption pane or the text pane, as edit mode,
 * selection and playhead change. The tests put elements straight into the application document's
 * tracks and then call the frame's update methods themselves, so each check follows an explicit
 * update. The two panes share one place: showing one hides the other.
 */
#include "FrameFixture.h"

#include "document/CElementFactory.h"
#include "library/CCaptionLibraryWnd.h"
#include "model/CTDocument.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "text/CCaptionWnd.h"
#include "text/CTextWnd.h"

#include <QTest>

namespace {

class EditorPanes : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        makeFrame();
        frame().CreatePanes();
        frame().resize(1280, 800);
        frame().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
        doc_ = CTDocument::GetAppDocument();
        ASSERT_TRUE(doc_);
        // Elements go into rows 1 and 2 below, so a document with fewer children is topped up to
        // three first.
        while (doc_->GetChildCount() < 3)
            doc_->AddChild(CTDocument::CreateTrack(doc_, false));
        caption_ = frame().findChild<CCaptionWnd*>();
        // By its own type: the pane declares no meta-object of its own.
        for (QWidget* w : frame().findChildren<QWidget*>())
            if (auto* text = dynamic_cast<CTextWnd*>(w))
                text_ = text;
        ASSERT_TRUE(caption_ && text_);
    }
    ElementPtr add(ElementPtr e, int row, double b, double end, bool editing)
    {
        e->SetBeginTime(b);
        e->SetEndTime(end);
        // Selection and edit mode are set together, before the element joins its track, so the
        // document does not hold it half prepared.
        e->Select(editing ? 1 : 0);
        e->SetEditMode(editing ? 1 : 0);
        doc_->GetTrack(row)->AddChild(e);
        return e;
    }
    void playheadAt(double t) { doc_->GetPlayheadItem()->time = t; }

    DocumentPtr doc_;
    CCaptionWnd* caption_ = nullptr;
    CTextWnd* text_ = nullptr;
};

} // namespace

TEST_F(EditorPanes, TheCaptionPaneFollowsTheEditedCaptionUnderThePlayhead)
{
    // The caption runs from 2 to 5, so a playhead at 3 is inside it and one at 6 is past its end.
    const ElementPtr caption =
        add(CElementFactory::CreateCaptionElement(doc_, doc_->GetTrack(1)), 1, 2, 5, true);
    CCaptionLibraryWnd* captionsList = frame().findChild<CCaptionLibraryWnd*>();
    ASSERT_TRUE(captionsList && captionsList->List());
    playheadAt(3);
    frame().UpdateCaptionEditor(false);
    EXPECT_TRUE(caption_->isVisible());
    EXPECT_FALSE(text_->isVisible());
    // The library's captions list is read again with the pane.
    ASSERT_EQ(captionsList->List()->Captions().size(), 1u);
    EXPECT_EQ(captionsList->List()->Captions().front(), caption);

    playheadAt(6);
    frame().UpdateCaptionEditor(false);
    EXPECT_FALSE(caption_->isVisible());

    // While the style popup is open an unforced update leaves the pane.
    playheadAt(3);
    frame().UpdateCaptionEditor(false);
    caption_->ShowStylePopup();
    // The popup may not open in every test environment; then only this part is left out.
    if (caption_->IsStylePopupShown()) {
        playheadAt(6);
        frame().UpdateCaptionEditor(false);
        EXPECT_TRUE(caption_->isVisible());
        caption_->CloseStylePopup();
    }
    // Set again because the branch above may have been skipped, leaving the playhead at 3.
    playheadAt(6);
    frame().UpdateCaptionEditor(true);
    EXPECT_FALSE(caption_->isVisible());
}

TEST_F(EditorPanes, OneEditedTextShowsTheTextPaneAndTwoHideIt)
{
    const ElementPtr caption =
        add(CElementFactory::CreateCaptionElement(doc_, doc_->GetTrack(1)), 1, 0, 5, true);
    playheadAt(1);
    frame().UpdateCaptionEditor(false);
    ASSERT_TRUE(caption_->isVisible());

    // Only the selection is dropped; the caption keeps its edit mode, yet the text alone decides
    // the pane.
    caption->Select(0);
    const ElementPtr first = add(CTText::Create(doc_->GetTrack(2), doc_, nullptr), 2, 0, 4, true);
    frame().UpdateTextEditor();
    EXPECT_TRUE(text_->isVisible());
    EXPECT_FALSE(caption_->isVisible()) << "one pane at a time";
    EXPECT_EQ(text_->GetElement(), std::dynamic_pointer_cast<CTText>(first));

    // Same track as the first text, from 4 to 6, so it begins where the first ends and the two do
    // not overlap.
    const ElementPtr second = add(CTText::Create(doc_->GetTrack(3 - 1), doc_, nullptr), 2, 4, 6, true);
    frame().UpdateTextEditor();
    EXPECT_FALSE(text_->isVisible());
    // Hiding the pane is not all: with two texts being edited, the update also takes both out of
    // edit mode.
    EXPECT_FALSE(first->IsInEditMode());
    EXPECT_FALSE(second->IsInEditMode());
}
