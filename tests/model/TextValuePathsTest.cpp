/*
 * Stores transform, style and content edits on a text element at given times and checks which
 * values take them: the base property, the states of a neighbouring animation, or the halves of an
 * animation split at that time. The fixture builds one text element from 0 to 10, and tests add
 * animations to it as they need them. Edits are made on loose property objects and handed to the
 * controller, so where the time lies relative to the animations decides the result.
 */
#include "ModelFixtures.h"

#include "model/elements/CTText.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <gtest/gtest.h>

namespace {

struct TextValues : ::testing::Test {
    DocumentFixture f;
    std::shared_ptr<CTText> text;
    CPropertyController* c = nullptr;

    void SetUp() override
    {
        auto style = std::make_shared<CTextStyleData>();
        style->content = QStringLiteral("base");
        style->editFrameWidth = 1000;
        style->editFrameHeight = 300;
        style->textFontSize.push_back({100, 100, 100, {{0, 3}}});
        text = CTText::Create(f.track, f.doc, style);
        text->SetBeginTime(0);
        text->SetEndTime(10);
        f.track->AddChild(text);
        c = text->GetController();
    }
    // Both states take the base's value as it stands at this call and are separate from it
    // afterwards, so a state that reads differently later was written by the call under test.
    std::shared_ptr<CTextAnimationProperty> animate(double b, double e)
    {
        auto a = std::make_shared<CTextAnimationProperty>(c, AnimationType::Custom);
        a->SetTimes(b, e);
        a->SetStartProperty(c->GetTextProperty());
        a->SetEndProperty(c->GetTextProperty());
        c->GetAnimationController()->AddAnimation(a);
        return a;
    }
    // Copies the whole base and changes the content alone, so storing the result leaves the other
    // style fields as they were. The base itself is not touched by this.
    std::shared_ptr<CTextProperty> valueWith(const QString& content) const
    {
        auto v = std::make_shared<CTextProperty>(nullptr);
        v->CopyFrom(*c->GetTextProperty());
        v->GetStyle()->content = content;
        return v;
    }
};

} // namespace

TEST_F(TextValues, TransformEditsKeepTheFrameLimit)
{
    CImageProperty edit(nullptr);
    edit.transform.xScale = 5;
    edit.transform.yScale = 5;
    // No animation exists yet, so the base takes the edit. The frame is 1000 wide: a scale of 5
    // would give 5000, and 4.096 holds it at 4096. The height keeps 5, as 300 * 5 is 1500.
    c->StoreTransformAt(1, &edit);
    // A reference into the base, read again after the later edits; it shows them because the
    // stores change this transform in place.
    const ImageTransform& t = c->GetTextProperty()->GetTransform()->transform;
    EXPECT_FLOAT_EQ(t.xScale, 4.096f);
    EXPECT_FLOAT_EQ(t.yScale, 5.0f) << "1500 fits";
    EXPECT_FLOAT_EQ(c->GetTextProperty()->GetStyle()->xScale, 4.096f) << "the style's copy follows";
    EXPECT_EQ(c->GetImagePropertyAt(1).get(), c->GetTextProperty()->GetTransform().get());

    // The base setter takes the value without the limit.
    c->SetBaseImageProperty(&edit);
    EXPECT_FLOAT_EQ(t.xScale, 5.0f);
    EXPECT_FLOAT_EQ(c->GetTextProperty()->GetStyle()->fontSizeScale, 1.0f) << "capped by the maximum scale";

    // Animated: the animations take it at t, the base only before the first.
    auto a = animate(2, 4);
    edit.transform.xScale = 2;
    // Time 5 lies after the animation's end at 4, so its end state takes the value and the base
    // keeps 5. Time 1 below lies before its begin, where the base and the start state change
    // together.
    c->StoreTransformAt(5, &edit);
    EXPECT_FLOAT_EQ(a->EndState()->GetTransform()->transform.xScale, 2.0f);
    EXPECT_FLOAT_EQ(t.xScale, 5.0f);
    c->StoreTransformAt(1, &edit);
    EXPECT_FLOAT_EQ(t.xScale, 2.0f);
    EXPECT_FLOAT_EQ(a->StartState()->GetTransform()->transform.xScale, 2.0f);
}

TEST_F(TextValues, TextValuesGoWhereTheTimeStands)
{
    // A null value is accepted and leaves the base as it was: the states copied from it next still
    // start as "base".
    c->StoreTextPropertyAt(1, nullptr);
    auto a = animate(2, 4);
    auto b = animate(6, 8);
    const auto early = valueWith(QStringLiteral("early"));
    c->StoreTextPropertyAt(1, early.get());
    EXPECT_EQ(c->GetTextProperty()->GetStyle()->content, "early");
    EXPECT_EQ(a->StartState()->GetStyle()->content, "early");

    const auto gap = valueWith(QStringLiteral("gap"));
    // Time 5 falls between 2..4 and 6..8, so the two states that border the gap must agree or the
    // text would jump there.
    c->StoreTextPropertyAt(5, gap.get());
    EXPECT_EQ(a->EndState()->GetStyle()->content, "gap");
    EXPECT_EQ(b->StartState()->GetStyle()->content, "gap");
    EXPECT_EQ(c->GetTextProperty()->GetStyle()->content, "early") << "after the first: the base stays";

    const auto inside = valueWith(QStringLiteral("inside"));
    c->StoreTextPropertyAt(7, inside.get());
    EXPECT_EQ(b->EndState()->GetStyle()->content, "base") << "strictly inside: nothing";
    EXPECT_EQ(b->StartState()->GetStyle()->content, "gap");

    // The text at a time follows the animations; the preview keeps a copy.
    EXPECT_EQ(c->GetTextPropertyAt(5)->GetStyle()->content, "gap");
    c->SetPreviewTextProperty(c->GetTextPropertyAt(5).get());
    EXPECT_EQ(c->GetPreviewTextProperty()->GetStyle()->content, "gap");
    c->SetPreviewTextProperty(nullptr);
    EXPECT_FALSE(c->GetPreviewTextProperty());
    auto image = AddClip(f.doc, f.track, 20, 25);
    image->GetController()->SetPreviewTextProperty(gap.get());
    EXPECT_FALSE(image->GetController()->GetPreviewTextProperty()) << "only text elements keep one";
    EXPECT_FALSE(image->GetController()->GetTextPropertyAt(21));
}

TEST_F(TextValues, FontSizeEditInsideAnAnimationSplitsOnce)
{
    auto a = animate(2, 6);
    const auto bigger = valueWith(QStringLiteral("base"));
    bigger->GetStyle()->textFontSize[0] = {200, 200, 200, {{0, 3}}};
    int recorded = 0;
    std::vector<PropertyPtr> removedSeen, addedSeen;
    // Receives the animations taken out and put in, which is what a caller needs to record the
    // split. Counting the calls shows whether one took place.
    auto record = [&](CPropertyController&, std::vector<PropertyPtr> removed, std::vector<PropertyPtr> added) {
        ++recorded;
        removedSeen = removed;
        addedSeen = added;
    };
    // True reports a split: 2..6 is replaced by two animations that meet at 3, and both states at
    // the meeting point take the new size.
    EXPECT_TRUE(c->SetTextPropertyAt(3, bigger.get(), record));
    EXPECT_EQ(recorded, 1);
    ASSERT_EQ(removedSeen.size(), 1u);
    EXPECT_EQ(removedSeen[0].get(), a.get());
    ASSERT_EQ(c->GetAnimationController()->GetAnimations().size(), 2u);
    auto first = std::dynamic_pointer_cast<CTextAnimationProperty>(c->GetAnimationController()->GetAnimations()[0]);
    auto second = std::dynamic_pointer_cast<CTextAnimationProperty>(c->GetAnimationController()->GetAnimations()[1]);
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->GetEndTime(), 3);
    EXPECT_EQ(first->EndState()->GetStyle()->textFontSize[0].fontDefaultSize, 200);
    EXPECT_EQ(second->StartState()->GetStyle()->textFontSize[0].fontDefaultSize, 200);
    // The rest of the same edit stores at the new boundary.
    EXPECT_FALSE(c->SetTextPropertyAt(3, bigger.get(), record));
    EXPECT_EQ(recorded, 1);

    // Not animated: the base alone.
    c->GetAnimationController()->RemoveAnimation(first);
    c->GetAnimationController()->RemoveAnimation(second);
    EXPECT_FALSE(c->SetTextPropertyAt(3, bigger.get(), record));
    EXPECT_EQ(c->GetTextProperty()->GetStyle()->textFontSize[0].fontDefaultSize, 200);
}

TEST_F(TextValues, ImageValueInsideAnAnimationSplitsWithTheTextThere)
{
    auto a = animate(2, 6);
    // A distinct end shows below that the second half keeps the old end state instead of the value
    // at the split.
    a->EndState()->GetStyle()->content = QStringLiteral("end");
    CImageProperty edit(nullptr);
    edit.transform.xOffset = 40;
    std::vector<PropertyPtr> removed, added;
    c->ApplyTextImagePropertyAt(4, &edit, removed, added);
    ASSERT_EQ(added.size(), 2u);
    auto first = std::dynamic_pointer_cast<CTextAnimationProperty>(added[0]);
    auto second = std::dynamic_pointer_cast<CTextAnimationProperty>(added[1]);
    ASSERT_TRUE(first && second);
    EXPECT_FLOAT_EQ(first->EndState()->GetTransform()->transform.xOffset, 40);
    EXPECT_FLOAT_EQ(second->StartState()->GetTransform()->transform.xOffset, 40);
    EXPECT_EQ(second->EndState()->GetStyle()->content, "end");
    EXPECT_FLOAT_EQ(c->GetTextProperty()->GetTransform()->transform.xOffset, 0) << "the base stays";

    // A style change of the element reaches every state.
    c->GetTextProperty()->GetStyle()->outline = {1, 3, 0, 100, 0xFF};
    // The states hold their own styles, so a change made straight on the base reaches them through
    // this call.
    c->SyncTextAnimations();
    for (const PropertyPtr& p : added) {
        auto anim = std::dynamic_pointer_cast<CTextAnimationProperty>(p);
        EXPECT_EQ(anim->StartState()->GetStyle()->outline.enabled, 1);
        EXPECT_EQ(anim->EndState()->GetStyle()->outline.enabled, 1);
    }
}
