/*
 * Checks animated text, in which a start and an end state each carry a transform and a text style.
 * Presets compute the end state, GetValueAt blends the two for a given time, and the setters and
 * style edits keep frame, transform scale and font scale in step. Two limits recur in the expected
 * values: a scaled frame side stays within 4096, and the fixture allows a font scale of up to 4.
 * The last test sends an animation through the controller's JSON and back.
 */
#include "ModelFixtures.h"

#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <gtest/gtest.h>
#include <json/value.h>

namespace {

// The project canvas values are static in CTDocument and so shared by all tests. The constructor
// saves them before setting its own, and the destructor puts them back even when a test stops
// early.
struct AnimationCanvasScope {
    AnimationCanvasScope(int w, int h)
    {
        saved = CTDocument::GetProjectCanvasValues();
        CTDocument::SetProjectCanvasValues({w, h, 1.0f});
    }
    ~AnimationCanvasScope() { CTDocument::SetProjectCanvasValues(saved); }
    ProjectCanvasValues saved;
};

struct TextAnimation : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the element goes before the
    // canvas is restored and before the document it was made with.
    DocumentFixture f;
    AnimationCanvasScope canvas{1920, 1080};
    std::shared_ptr<TestText> element = std::make_shared<TestText>(f.track, f.doc);

    // Both states get the same frame, the text "x", one font run of size 100 and a maximum font
    // scale of 4. The animation lasts from 0 to 2, which puts its middle at 1.0.
    std::shared_ptr<CTextAnimationProperty> make(int type, int frameW, int frameH)
    {
        auto a = std::dynamic_pointer_cast<CTextAnimationProperty>(
            CPropertyController::CreateProperty(element->GetController(), PropertyTypeId::TextAnimation, type));
        EXPECT_TRUE(a);
        for (const TextPropertyPtr& s : {a->StartState(), a->EndState()}) {
            s->GetStyle()->editFrameWidth = frameW;
            s->GetStyle()->editFrameHeight = frameH;
            s->GetStyle()->content = QStringLiteral("x");
            s->GetStyle()->textFontSize.push_back({100, 100, 100, {{0, 0}}});
            s->GetStyle()->SetFontMaxSizeScale(4.0f);
        }
        a->SetTimes(0, 2);
        return a;
    }
};

} // namespace

// ScaleUp aims at 1.48, but 3000 * 1.48 = 4440 passes the 4096 limit, so x stops at 4096 / 3000
// while y keeps 1.48. ScaleToFit fills the canvas on each axis: 1920 / 960 = 2 and 1080 / 270 = 4.
// In each case the font scale is the smaller of the two.
TEST_F(TextAnimation, PresetsFitTheFrameLimit)
{
    struct Case {
        int type;
        int frameW, frameH;
        float endX, endY, fontScale;
    };
    const Case cases[] = {
        {AnimationType::ScaleUp, 3000, 100, 4096.0f / 3000.0f, 1.48f, 4096.0f / 3000.0f},
        {AnimationType::ScaleUp, 100, 100, 1.48f, 1.48f, 1.48f},
        {AnimationType::TiltLeft, 960, 540, 1.0f, 1.0f, 1.0f},     // min(1920 * .5 / 960, 1080 * .5 / 540, 4)
        {AnimationType::TiltRight, 100, 100, 4.0f, 4.0f, 4.0f},    // capped at 4
        {AnimationType::ScaleToFit, 960, 270, 2.0f, 4.0f, 2.0f},
        {AnimationType::ScaleToFit, 0, 270, 1.0f, 1.0f, 1.0f},     // no frame: nothing to fit
        {AnimationType::TiltLeft, 0, 0, 1.0f, 1.0f, 1.0f},         // no division by a zero frame
    };
    for (const Case& c : cases) {
        auto a = make(c.type, c.frameW, c.frameH);
        a->ApplyPreset();
        const ImageTransform& e = a->EndState()->GetTransform()->transform;
        EXPECT_FLOAT_EQ(e.xScale, c.endX) << c.type << " " << c.frameW;
        EXPECT_FLOAT_EQ(e.yScale, c.endY) << c.type << " " << c.frameW;
        EXPECT_FLOAT_EQ(a->EndState()->GetStyle()->fontSizeScale, c.fontScale) << c.type << " " << c.frameW;
    }
    auto tilt = make(AnimationType::TiltLeft, 960, 540);
    tilt->ApplyPreset();
    EXPECT_FLOAT_EQ(tilt->EndState()->GetTransform()->transform.xOffset, -480.0f);
    EXPECT_FLOAT_EQ(tilt->EndState()->GetTransform()->transform.yRotate, 30.0f);

    // Scale Down follows the start's font scale, not its transform.
    auto down = make(AnimationType::ScaleDown, 100, 100);
    down->StartState()->GetStyle()->fontSizeScale = 0.5f;
    down->ApplyPreset();
    // The start's font scale times the preset's factor: 0.5 * 0.74 = 0.37. The transform starts
    // from 1 and so gets the plain 0.74.
    EXPECT_FLOAT_EQ(down->EndState()->GetStyle()->fontSizeScale, 0.37f);
    EXPECT_FLOAT_EQ(down->EndState()->GetTransform()->transform.xScale, 0.74f);

    auto restore = make(AnimationType::Restore, 100, 100);
    // Restore takes its end state from the element's own text, so that text has to be set before
    // the preset is applied; make had put "x" there.
    element->GetController()->GetTextProperty()->GetStyle()->content = QStringLiteral("own");
    restore->ApplyPreset();
    EXPECT_EQ(restore->EndState()->GetStyle()->content, "own");
}

TEST_F(TextAnimation, EasesTransformAndFontScales)
{
    auto a = make(AnimationType::Custom, 100, 100);
    a->EndState()->GetTransform()->transform.xOffset = 100;
    a->EndState()->GetStyle()->SetFontSizeScale(3.0f);
    a->EndState()->GetStyle()->content = QStringLiteral("end text");
    // Time 1.0 is half of the two seconds: the offset is midway between 0 and 100, and the font
    // scale midway between 1 and 3. The run of 100 is therefore laid out at 200.
    auto mid = std::dynamic_pointer_cast<CTextProperty>(a->GetValueAt(1.0));
    ASSERT_TRUE(mid);
    EXPECT_NE(mid.get(), a->StartState().get());
    EXPECT_FLOAT_EQ(mid->GetTransform()->transform.xOffset, 50);
    EXPECT_FLOAT_EQ(mid->GetStyle()->fontSizeScale, 2.0f);
    EXPECT_EQ(mid->GetStyle()->textFontSize[0].fontSize, 200) << "laid out at the eased size";
    EXPECT_EQ(mid->GetStyle()->content, "x") << "the rest of the style is the start's";
    // Before the start and after the end the state itself is returned, not a copy, so a change
    // made to that result would change the animation.
    EXPECT_EQ(a->GetValueAt(-1).get(), a->StartState().get());
    EXPECT_EQ(a->GetValueAt(5).get(), a->EndState().get());
}

TEST_F(TextAnimation, TransformSettersClampAndMoveFontScales)
{
    auto a = make(AnimationType::Custom, 3000, 100);
    CImageProperty edit(nullptr);
    edit.transform.xScale = 2.0f;
    edit.transform.yScale = 3.0f;
    edit.opacity = 10;
    // A frame 3000 wide at scale 2 would be 6000, so x is cut to 4096 / 3000; y at 3 makes only
    // 300 and passes. The font scale follows the smaller axis.
    a->SetStartTransformClamped(&edit);
    const TextPropertyPtr& s = a->StartState();
    EXPECT_FLOAT_EQ(s->GetTransform()->transform.xScale, 4096.0f / 3000.0f);
    EXPECT_FLOAT_EQ(s->GetTransform()->opacity, 100) << "the clamped form takes no opacity";
    EXPECT_FLOAT_EQ(s->GetStyle()->fontSizeScale, 4096.0f / 3000.0f);
    EXPECT_FLOAT_EQ(s->GetStyle()->fontMaxSizeScale, 4.0f) << "only the size scale";
    // This form moves the maximum font scale along with the size, where the clamped one above
    // leaves it at 4.
    a->SetEndState(&edit);
    EXPECT_FLOAT_EQ(a->EndState()->GetStyle()->fontMaxSizeScale, 4096.0f / 3000.0f);
    // The plain form: a size scale above the maximum is cut to it.
    a->EndState()->GetStyle()->fontMaxSizeScale = 1.0f;
    a->SetEndTransform(&edit);
    EXPECT_FLOAT_EQ(a->EndState()->GetStyle()->fontSizeScale, 1.0f);
}

TEST_F(TextAnimation, StyleEditsReachBothStatesKeepingTheirSize)
{
    auto a = make(AnimationType::Custom, 100, 100);
    a->EndState()->GetTransform()->transform.xScale = 2;
    a->EndState()->GetTransform()->transform.yScale = 2;
    CTextProperty resized(nullptr);
    resized.GetStyle()->CopyFrom(*a->StartState()->GetStyle());
    resized.GetStyle()->editFrameWidth = 200;
    resized.GetStyle()->content = QStringLiteral("wider");
    a->StartState()->GetStyle()->fontSizeScale = 1.0f;
    // The frame doubles from 100 to 200, so each x scale halves, 1 to 0.5 and 2 to 1, and the text
    // keeps its width on the canvas. The start's smaller scale drops from 1 to 0.5, and its font
    // scale shrinks by that same ratio.
    a->ApplyResizedTextProperty(resized);
    EXPECT_FLOAT_EQ(a->StartState()->GetTransform()->transform.xScale, 0.5f);
    EXPECT_FLOAT_EQ(a->EndState()->GetTransform()->transform.xScale, 1.0f);
    EXPECT_FLOAT_EQ(a->StartState()->GetStyle()->fontSizeScale, 0.5f) << "by the ratio of the minimum scales";
    EXPECT_EQ(a->EndState()->GetStyle()->content, "wider");

    // A zero frame in the new style never divides.
    CTextProperty flat(nullptr);
    flat.GetStyle()->editFrameWidth = 0;
    flat.GetStyle()->editFrameHeight = 0;
    a->ApplyResizedTextProperty(flat);
    a->ApplyTextStyle(*flat.GetStyle());
    EXPECT_TRUE(std::isfinite(a->StartState()->GetTransform()->transform.xScale));
    EXPECT_TRUE(std::isfinite(a->StartState()->GetStyle()->fontSizeScale));

    // A style too wide for the end state's scale: the scale gives way.
    CTextStyleData wide = *a->StartState()->GetStyle();
    // The flat style has just been applied to both states, so the copy needs a real frame again.
    // At scale 2 a width of 3000 would reach 6000, and both the transform and the style are cut to
    // 4096 / 3000.
    wide.editFrameWidth = 3000;
    wide.editFrameHeight = 100;
    a->EndState()->GetTransform()->transform.xScale = 2;
    a->ApplyTextStyleWithTransform(wide);
    EXPECT_FLOAT_EQ(a->EndState()->GetTransform()->transform.xScale, 4096.0f / 3000.0f);
    EXPECT_FLOAT_EQ(a->EndState()->GetStyle()->xScale, 4096.0f / 3000.0f);
}

TEST_F(TextAnimation, ProjectKeysRoundTripThroughTheController)
{
    auto a = make(AnimationType::ScaleUp, 200, 50);
    a->EndState()->GetStyle()->content = QStringLiteral("end");
    element->GetController()->GetAnimationController()->AddAnimation(a);
    Json::Value o(Json::objectValue);
    element->GetController()->GetAnimationController()->WriteJson(o);
    ASSERT_EQ(o["attributesAnimations"].size(), 1u);
    EXPECT_EQ(o["attributesAnimations"][0]["animationtype"].asInt(), 35);
    EXPECT_EQ(o["attributesAnimations"][0]["endanimationproperty"]["textstyledata"]["textStyleContent"].asString(),
              "end");
    auto other = std::make_shared<TestText>(f.track, f.doc);
    // The end is set to 5 before reading, beyond the animation's end at 2 and the time 3.0 asked
    // for below.
    other->SetEndTime(5);
    other->GetController()->GetAnimationController()->ReadJson(o);
    ASSERT_EQ(other->GetController()->GetAnimationController()->GetAnimations().size(), 1u);
    auto back = std::dynamic_pointer_cast<CTextAnimationProperty>(
        other->GetController()->GetAnimationController()->GetAnimations()[0]);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->EndState()->GetStyle()->content, "end");
    Json::Value again(Json::objectValue);
    other->GetController()->GetAnimationController()->WriteJson(again);
    // Comparing the whole text catches any key that is written but not read back, without naming
    // each one.
    EXPECT_EQ(again.toStyledString(), o.toStyledString());
    // The text in effect at a time follows the animation.
    EXPECT_EQ(other->GetController()->GetTextPropertyAt(3.0)->GetStyle()->content, "end");
}
