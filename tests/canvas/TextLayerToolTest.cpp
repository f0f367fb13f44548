/*
 * Checks that the move tool treats a text layer like a picture: the outline is the text's edit
 * frame, and a drag changes the text's transform in one undoable edit. AddText takes the place of
 * rig.Build, and TransformOf reads the result. The rig's picture lies above the text, but rig.Drag
 * calls the tool directly, so the view does not pick that picture instead.
 */
#include "ToolRig.h"

#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"

#include <gtest/gtest.h>

namespace {

using MoveRig = ToolRig<CMoMoveTool>;

// A text with a 200 x 100 frame on the track below the rig's picture,
// selected for the move tool.
std::shared_ptr<CTText> AddText(MoveRig& rig)
{
    auto style = std::make_shared<CTextStyleData>();
    style->content = QStringLiteral("Move");
    style->horizontal = 1;
    style->editFrameWidth = 200;
    style->editFrameHeight = 100;
    style->opacity = 100;
    style->xScale = style->yScale = 1;
    auto text = CTText::Create(rig.stack.doc.Track(2), rig.stack.doc.doc, style);
    text->SetBeginTime(0);
    text->SetEndTime(10);
    rig.stack.doc.Track(2)->AddChild(text);
    // The text must be on its track before the layer manager is built, and Prepare comes last so
    // that the tool takes up the selected text.
    rig.manager = rig.stack.Build();
    rig.renderer->SetLayerManager(rig.manager);
    DocumentQueries::SelectOnly(*rig.stack.doc.doc, text);
    rig.manager->SelectLayerByElement(text.get());
    rig.tool->Prepare();
    return text;
}

const ImageTransform& TransformOf(const CTText& text)
{
    return text.GetController()->GetTextProperty()->GetTransform()->transform;
}

TEST(TextLayerOnCanvas, TheOutlineIsTheTextsFrameAndADragIsOneUndoableEdit)
{
    MoveRig rig;
    const auto text = AddText(rig);
    ASSERT_GT(rig.Width(), 0) << "the text is selected";
    EXPECT_NEAR(rig.Width(), 200, 0.5);
    EXPECT_NEAR(rig.Height(), 100, 0.5);
    EXPECT_NEAR(rig.Centre().x(), 400, 1);
    EXPECT_NEAR(rig.Centre().y(), 200, 1);

    const QPoint from = rig.Centre();
    rig.Drag(MoveHit::Inside, from, from + QPoint(30, 20), int(Qt::ControlModifier), 4);
    ASSERT_EQ(rig.edits.size(), 1u) << "one edit for the whole drag";
    EXPECT_FLOAT_EQ(TransformOf(*text).xOffset, 30);
    EXPECT_FLOAT_EQ(TransformOf(*text).yOffset, -20);
    // Brings the outline up to date before it is measured.
    rig.tool->Prepare();
    EXPECT_NEAR(rig.Centre().x(), 430, 1) << "the outline follows the text";
    EXPECT_NEAR(rig.Centre().y(), 220, 1);

    rig.edits[0]->Undo();
    EXPECT_FLOAT_EQ(TransformOf(*text).xOffset, 0);
    EXPECT_FLOAT_EQ(TransformOf(*text).yOffset, 0);
}

TEST(TextLayerOnCanvas, ACornerDragScalesTheFrameInOneEdit)
{
    MoveRig rig;
    const auto text = AddText(rig);
    const QPoint corner = rig.Corner(2);
    // The width grows from 200 to 300, a scale of 1.5, and without Shift the height follows from
    // 100 to 150.
    rig.Drag(MoveHit::BottomRight, corner, corner + QPoint(100, 0), int(Qt::ControlModifier), 3);
    ASSERT_EQ(rig.edits.size(), 1u);
    EXPECT_NEAR(TransformOf(*text).xScale, 1.5f, 0.01f);
    EXPECT_NEAR(TransformOf(*text).yScale, 1.5f, 0.01f) << "a corner keeps the aspect";
    rig.tool->Prepare();
    EXPECT_NEAR(rig.Width(), 300, 1) << "the frame drawn at the new scale";
    EXPECT_NEAR(rig.Height(), 150, 1);
    rig.edits[0]->Undo();
    EXPECT_NEAR(TransformOf(*text).xScale, 1.0f, 1e-5f);
}

} // namespace
