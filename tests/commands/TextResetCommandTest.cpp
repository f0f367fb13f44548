// The text panel's reset of a text's placement: one step at the time,
// splitting a text animation that holds it, that Undo and Redo reverse.
#include "PropertyCommandFixture.h"
#include "RealElements.h"

#include "commands/CommandRunHelpers.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"

namespace {

// Resets a text's rotation and blend mode by command, once on a still text and once inside a text
// animation. Values() prepares the two transforms the command takes, and RotationAt() reads the
// result through the controller at a given time. CycleCheck calls the test's lambda with done
// telling whether the reset is in force, so one lambda states both sides of the step.
struct TextReset : PropertyCommandFixture {
    ElementPtr text;
    // Borrowed from the text, which has to stay held for as long as this pointer is used.
    CPropertyController* c = nullptr;
    void SetUp() override
    {
        PropertyCommandFixture::SetUp();
        text = AddText(track(1), 0, 10);
        c = text->GetController();
        Reset();
    }
    float RotationAt(double t) const { return c->GetTextPropertyAt(t)->GetTransform()->transform.zRotate; }
    // The transform in effect at t with the rotation, and the panel's reset of it.
    void Values(double t, float rotation, CImageProperty& edited, CImageProperty& reset) const
    {
        // Both transforms begin as the one in effect at t, so they differ from each other in the
        // rotation alone.
        edited.CopyFrom(*c->GetTextPropertyAt(t)->GetTransform());
        edited.transform.zRotate = rotation;
        reset.CopyFrom(edited);
        reset.transform.zRotate = 0;
    }
};

} // namespace

TEST_F(TextReset, ThePlacementOfAStillTextGoesBackAndForth)
{
    CImageProperty edited(nullptr), reset(nullptr);
    Values(2, 30, edited, reset);
    std::vector<PropertyPtr> removed, added;
    // Applied directly, without a command: this is the state that Undo has to bring back, rotation
    // 30 and blend mode 4.
    c->ApplyTextImagePropertyAt(2, &edited, removed, added);
    c->blendMode = 4;
    ASSERT_FLOAT_EQ(RotationAt(2), 30);
    CycleCheck cycle{*this,
                     [&](bool done) {
                         EXPECT_FLOAT_EQ(RotationAt(2), done ? 0.f : 30.f);
                         EXPECT_EQ(c->blendMode, done ? 0 : 4);
                     },
                     {}, {}};
    cycle.Run([&] { return RunResetTextImagePropertyCommonValueCommand(text, 2, edited, 4, reset, 0); },
              QStringLiteral("COMMAND: RESET_TEXT_IMAGE_PROPERTY_COMMON_VALUE"));
    EXPECT_TRUE(c->GetImageProperty() == nullptr || c->GetImageProperty()->transform.zRotate == 0)
        << "the text's own transform is what changed";
}

TEST_F(TextReset, InsideATextAnimationTheAnimationIsSplitAndUndoGivesBackTheVeryBar)
{
    auto bar = std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::TextAnimation, 0));
    ASSERT_TRUE(bar);
    bar->SetTimes(1, 5);
    c->GetAnimationController()->AddAnimation(bar);
    // A copy of the pointers, so the comparison after Undo asks for the same bar objects and not
    // merely equal ones.
    const std::vector<AnimationPtr> before = c->GetAnimationController()->GetAnimations();
    CImageProperty edited(nullptr), reset(nullptr);
    Values(3, 45, edited, reset);
    // No edit was applied in this test, so the transform to go back to carries the rotation really
    // in effect at 3 s instead of the 45.
    edited.transform.zRotate = RotationAt(3);
    CycleCheck cycle{*this,
                     [&](bool done) {
                         const auto& now = c->GetAnimationController()->GetAnimations();
                         if (done) {
                             EXPECT_GT(now.size(), before.size()) << "split at the time";
                             EXPECT_EQ(std::find(now.begin(), now.end(), bar), now.end());
                         } else {
                             EXPECT_EQ(now, before);
                         }
                     },
                     {}, {}};
    cycle.Run([&] { return RunResetTextImagePropertyCommonValueCommand(text, 3, edited, 0, reset, 0); },
              QStringLiteral("COMMAND: RESET_TEXT_IMAGE_PROPERTY_COMMON_VALUE"));
}
