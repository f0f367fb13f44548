// The property panels' blend-mode and reset steps: what Execute, Undo and
// Redo write, which notification each sends and for whom.
#include "CommandFixture.h"

#include "commands/ImagePropertyCommands.h"
#include "document/CElementFactory.h"
#include "model/CAnnotationItem.h"
#include "model/NotificationCodes.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAnnotationProperty.h"

namespace {

struct ResetCommands : CommandFixture {
    std::shared_ptr<CTVideo> clip;
    CPropertyController* c = nullptr;
    // Only the address matters: the command passes it on and the test compares it with the
    // notification's extra pointer.
    const int panel = 0; // stands for the panel window

    void SetUp() override
    {
        CommandFixture::SetUp();
        clip = AddVideoElement(doc, f.track, 0, 10);
        c = clip->GetController();
        // Comes last, so that what the setup did is not taken for the work of the command under
        // test.
        Reset();
    }
    float OpacityAt(double t) const { return c->GetImagePropertyAt(t)->opacity; }
};

} // namespace

// A clip and an annotation report the same edit under different codes. Execute passes on the panel
// that made the change, while Undo passes null, so a listener can tell the panel's own edit from
// one that comes out of the history.
TEST_F(ResetCommands, BlendModeNamesThePanelOnlyOnExecute)
{
    ElementPtr annotation = CElementFactory::CreateAnnotationElement(doc, f.track, std::make_shared<CAnnotationItem>(1));
    struct Case {
        const char* what;
        ElementPtr element;
        int code;
    };
    for (const Case& k : {Case{"a clip", clip, Notification::ImagePropertyChanged},
                          Case{"an annotation", annotation, Notification::BlendModeChanged}}) {
        SCOPED_TRACE(k.what);
        CPropertyController* pc = k.element->GetController();
        // Set to the old value handed to the command below, which is what Undo writes back.
        pc->blendMode = 0;
        Reset();
        ASSERT_TRUE(RunNewCommand<CCommandUpdateImageBlendMode>(k.element, 0, 3, &panel));
        EXPECT_EQ(pc->blendMode, 3);
        ASSERT_NE(recorder.Find(k.code), nullptr);
        EXPECT_EQ(recorder.Find(k.code)->extra, &panel);
        ExpectMarkedOnce();
        // Without this, Find could return the record from Execute, and the check for a null sender
        // would not be about Undo.
        Reset();
        history.Undo();
        EXPECT_EQ(pc->blendMode, 0);
        ASSERT_NE(recorder.Find(k.code), nullptr);
        EXPECT_EQ(recorder.Find(k.code)->extra, nullptr);
        ExpectMarkedOnce();
        history.Redo();
        EXPECT_EQ(pc->blendMode, 3);
    }
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: BLEND_MODE_UPDATE"));
}

TEST_F(ResetCommands, ResetOutsideAndInsideAnAnimation)
{
    // Two separate copies of the clip's property, one with opacity 30 and one with 100, act as the
    // old and new values. The first is also stored in the clip, so the state before the command
    // matches what Undo is to restore.
    CImageProperty edited(nullptr);
    edited.CopyFrom(*c->GetImagePropertyAt(1));
    edited.opacity = 30;
    c->StoreImagePropertyAt(1, &edited);
    CImageProperty reset(nullptr);
    reset.CopyFrom(edited);
    reset.opacity = 100;
    c->blendMode = 2;

    // The number after each property is the blend mode that goes with it: from 2 to 0 here, and
    // back to 2 on Undo.
    ASSERT_TRUE(RunNewCommand<CCommandResetImagePropertyValue>(clip, 1, edited, 2, reset, 0));
    EXPECT_FLOAT_EQ(OpacityAt(1), 100);
    EXPECT_EQ(c->blendMode, 0);
    EXPECT_EQ(recorder.Find(Notification::ImagePropertyReset), nullptr) << "no animation was split";
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_FLOAT_EQ(OpacityAt(1), 30);
    EXPECT_EQ(c->blendMode, 2);
    history.Redo();
    EXPECT_FLOAT_EQ(OpacityAt(1), 100);

    // Inside an animation the reset splits it; one undo gives it back whole.
    auto whole = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
    // The reset at 6 s falls inside this animation from 4 s to 8 s, unlike the one at 1 s, so it
    // leaves two animations where there was one.
    whole->SetTimes(4, 8);
    c->GetAnimationController()->AddAnimation(whole);
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandResetImagePropertyValue>(clip, 6, edited, 0, reset, 0));
    // A reference to the controller's own list, so the sizes checked after Undo and Redo are the
    // current ones.
    const auto& bars = c->GetAnimationController()->GetAnimations();
    EXPECT_EQ(bars.size(), 2u);
    EXPECT_NE(recorder.Find(Notification::ImagePropertyReset), nullptr);
    history.Undo();
    ASSERT_EQ(bars.size(), 1u);
    // Undo has to put the original object back, not join the two parts into an equal one.
    EXPECT_EQ(bars[0], whole);
    history.Redo();
    EXPECT_EQ(bars.size(), 2u) << "the split is made anew";
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: RESET_IMAGE_PROPERTY"));
}

TEST_F(ResetCommands, AnnotationResetTakesPlacementBlendAndDegree)
{
    ElementPtr annotation = CElementFactory::CreateAnnotationElement(doc, f.track, std::make_shared<CAnnotationItem>(1));
    CPropertyController* pc = annotation->GetController();
    // A plain pointer taken from the controller's shared one. It is used through all steps, so the
    // commands must change this property in place for the checks to see it.
    CAnnotationProperty* property = pc->GetAnnotationProperty().get();
    ASSERT_TRUE(property && property->GetImageProperty());
    property->degree = 40;
    pc->blendMode = 5;
    auto placed = std::make_shared<CImageProperty>(nullptr);
    placed->CopyFrom(*property->GetImageProperty());
    placed->opacity = 20;
    property->SetImageProperty(placed);
    auto cleared = std::make_shared<CImageProperty>(nullptr);
    cleared->CopyFrom(*placed);
    cleared->opacity = 100;

    // Each set holds the placement, the blend mode and the degree, in that order. The reset takes
    // them from opacity 20, blend 5 and degree 40 to opacity 100, blend 0 and degree 15.
    CCommandResetAnnotationPropertyValue::Values before{placed, 5, 40}, after{cleared, 0, 15};
    Reset();
    ASSERT_TRUE(RunNewCommand<CCommandResetAnnotationPropertyValue>(annotation, before, after));
    // If the command kept the pointer it was given, Undo would bring back 77 instead of the 20
    // checked below.
    placed->opacity = 77; // the caller's object; the command holds its own copy
    EXPECT_FLOAT_EQ(property->GetImageProperty()->opacity, 100);
    EXPECT_EQ(property->degree, 15);
    EXPECT_EQ(pc->blendMode, 0);
    EXPECT_NE(recorder.Find(Notification::BlendModeChanged), nullptr);
    ExpectMarkedOnce();
    history.Undo();
    EXPECT_FLOAT_EQ(property->GetImageProperty()->opacity, 20);
    EXPECT_EQ(property->degree, 40);
    EXPECT_EQ(pc->blendMode, 5);
    EXPECT_EQ(history.RedoCount(), 1);
    EXPECT_EQ(history.LastRedo()->GetName(), QStringLiteral("COMMAND : RESET_ANNOTATION_PROPERTY"));
}
