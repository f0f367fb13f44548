/*
 * Creates the custom effects through a factory and checks their first constant buffers, the rules
 * their setters apply and the errors they return. All tests but the last fill a fresh Registry,
 * make effects by id, set properties by index and then compare what GetValue returns with the raw
 * bytes of the constant buffer. The expected numbers sit in tables, so a changed rule or layout
 * shows up as a row that no longer fits.
 */
#include "gfx/AdjustmentEffects.h"
#include "gfx/TextEffects.h"
#include "gfx/TransitionEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace gfx;

namespace {

// The registrations are checked with EXPECT, since ASSERT cannot be used in a constructor; a
// failed one is reported and the test still runs on.
struct Registry {
    Registry()
    {
        EXPECT_EQ(RegisterTransitionEffects(factory), S_OK);
        EXPECT_EQ(RegisterAdjustmentEffects(factory), S_OK);
        EXPECT_EQ(RegisterTextEffects(factory), S_OK);
    }
    // The cast gives null for an effect that is not a CustomEffect, which the ASSERT_TRUE checks
    // on the result catch before it is used.
    std::shared_ptr<CustomEffect> make(const std::string& id)
    {
        EffectPtr e;
        EXPECT_EQ(factory.CreateEffect(id, &e), S_OK) << id;
        return std::dynamic_pointer_cast<CustomEffect>(e);
    }
    Factory factory;
};

// The offset counts bytes, not floats, and is not checked against the block's size. The copy
// avoids reading a float through a byte pointer, which need not be aligned for it.
float floatAt(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    float v;
    std::memcpy(&v, block.data() + offset, 4);
    return v;
}

// Comparing bit patterns keeps 0 and -0 apart, which == would not: Fade set to -0.5 has to store
// plain 0.
std::uint32_t bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
}

// Initial constant buffers, byte for byte as floats (Mirror's second slot is
// an integer, checked apart).
struct Initial {
    const char* id;
    // One float for each four bytes, so the length also fixes the expected block size: six values
    // for PortionMosaic mean 24 bytes.
    std::vector<float> block;
};
// These values cannot be worked out from the setter rules. ColorFence starts at 0, yet setting it
// to 0 stores 1.
const Initial kInitial[] = {
    {"PortionMosaic", {0, 0, 0, 0, 0, 1}}, {"ColorPass", {0, 0, 0, 0, 0}}, {"RGB", {0, 0, 0}},
    {"BlackAndWhite", {0.3f, 0.59f, 0.11f, 0, -1}}, {"Exposure", {0, 0}}, {"Vibrance", {0, 0, 0, 0}},
    {"Vignette", {0, 0, 0}}, {"Reflection", {0.5f}}, {"TVWall", {0}}, {"VerticalDivide", {0}},
    {"PartialMosaic", {0, 0, 0}}, {"HueShift", {0}}, {"ColorFence", {0}}, {"Season", {0}}, {"Shake", {0, 5}},
    {"Pane", {0, 0.5f}}, {"RemoveColor", {0, 0, 0, 0, 0, 0}},
    {"AdjustAlpha", {0}}, {"AlphaThreshold", {0, 1}}, {"BumpMapBlend", {0.5f}}, {"Emboss", {0, 0, 0}},
    {"Fade", {0}}, {"Cube", {0, 0}}, {"Stretch", {0, 0}}, {"Pixelate", {0}}, {"ZigZag", {0}},
};

TEST(CustomEffects, EveryClassIsCreatedWithItsInputAndInitialBlock)
{
    Registry r;
    for (const char* id : kTransitionEffectIds) {
        auto e = r.make(id);
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->GetInputCount(), 1);
        EXPECT_EQ(e->GetInputNames(), std::vector<std::string>{"Source"});
        EXPECT_EQ(e->GetName(), id);
    }
    for (const char* id : kAdjustmentEffectIds)
        ASSERT_TRUE(r.make(id)) << id;
    for (const Initial& c : kInitial) {
        auto e = r.make(c.id);
        const std::vector<std::uint8_t> block = e->GetConstantBuffer();
        // Has to come before the loop, because floatAt would read past the end of a shorter block.
        ASSERT_EQ(block.size(), 4 * c.block.size()) << c.id;
        for (std::size_t i = 0; i < c.block.size(); ++i)
            EXPECT_EQ(bits(floatAt(block, 4 * i)), bits(c.block[i])) << c.id << " offset " << 4 * i;
    }
    auto mirror = r.make("Mirror");
    const std::vector<std::uint8_t> block = mirror->GetConstantBuffer();
    ASSERT_EQ(block.size(), 8u);
    // Read as an integer, since the float check would look for other bits: the integer 1 is
    // 0x00000001, while 1.0f is 0x3F800000.
    std::int32_t horizontal;
    std::memcpy(&horizontal, block.data() + 4, 4);
    EXPECT_EQ(horizontal, 1);
}

TEST(CustomEffects, TheSixTwoPropertyTransitionsAndTheirLayouts)
{
    Registry r;
    const char* withLeft[] = {"CircleStretch", "Cube", "Fold", "GradientWipe", "PuzzleIn", "Stretch"};
    for (const char* id : kTransitionEffectIds) {
        // The names are compared as std::string because == on two char pointers compares
        // addresses, not text.
        const bool two = std::find_if(std::begin(withLeft), std::end(withLeft),
                                      [&](const char* s) { return std::string(s) == id; }) != std::end(withLeft);
        auto e = r.make(id);
        EXPECT_EQ(e->GetPropertyCount(), two ? 2u : 1u) << id;
        EXPECT_EQ(e->GetConstantBuffer().size(), two ? 8u : 4u) << id;
    }
    // Left (property 1) lies at offset 0 in Cube and at offset 4 in the others.
    auto cube = r.make("Cube");
    ASSERT_EQ(cube->SetValue(1, 1.0f), S_OK);
    // The other slot still holds its initial 0, so the pair of checks shows that the value went to
    // one place and nowhere else.
    EXPECT_EQ(floatAt(cube->GetConstantBuffer(), 0), 1.0f);
    EXPECT_EQ(floatAt(cube->GetConstantBuffer(), 4), 0.0f);
    ASSERT_EQ(cube->SetValue(0, 0.25f), S_OK);
    EXPECT_EQ(floatAt(cube->GetConstantBuffer(), 4), 0.25f);
    auto stretch = r.make("Stretch");
    ASSERT_EQ(stretch->SetValue(1, 1.0f), S_OK);
    EXPECT_EQ(floatAt(stretch->GetConstantBuffer(), 4), 1.0f);
    EXPECT_EQ(floatAt(stretch->GetConstantBuffer(), 0), 0.0f);
}

struct SetCase {
    const char* id;
    std::uint32_t index;
    float value;
    float stored;
};
// Comparisons with NaN are false, so what a clamp makes of it depends on how its tests are
// written. The rows with NaN expect the lower limit: 0 for Fade, -1 for Emboss.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Not every row is a plain clamp. ColorPass 4 and RemoveColor 5 act as switches, with 0.99 giving
// 0 and 7 giving 1. Vignette turns 1.0 into 0.7 for property 1 and into 1.5 for property 2.
// PortionMosaic stores 1.4 as it is for property 3 but cuts it to 1 for property 2.
const SetCase kSetCases[] = {
    {"Fade", 0, 500.0f, 1.0f}, {"Fade", 0, 5.0f, 1.0f}, {"Fade", 0, -0.5f, 0.0f}, {"Fade", 0, kNaN, 0.0f},
    {"Cube", 0, 50.0f, 1.0f}, {"Pixelate", 0, 0.37f, 0.37f},
    {"Vignette", 1, 1.0f, 0.7f}, {"Vignette", 1, 2.0f, 1.0f}, {"Vignette", 1, -3.0f, -1.0f},
    {"Vignette", 2, -0.5f, 0.0f}, {"Vignette", 2, 1.0f, 1.5f}, {"Vignette", 2, 2.0f, 2.0f},
    {"Vignette", 0, -2.0f, -1.0f},
    {"ColorPass", 4, 0.99f, 0.0f}, {"ColorPass", 4, 1.0f, 1.0f}, {"ColorPass", 4, 7.0f, 1.0f},
    {"ColorPass", 4, kNaN, 0.0f}, {"RemoveColor", 5, 0.99f, 0.0f}, {"RemoveColor", 5, 7.0f, 1.0f},
    {"VerticalDivide", 0, 10.0f, 9.0f}, {"TVWall", 0, 10.0f, 5.0f},
    {"PortionMosaic", 3, 1.4f, 1.4f}, {"PortionMosaic", 2, 1.4f, 1.0f}, {"PortionMosaic", 5, -3.0f, -3.0f},
    {"Reflection", 0, 0.0f, 0.01f}, {"Reflection", 0, 1.0f, 0.99f},
    {"ColorFence", 0, 0.0f, 1.0f}, {"ColorFence", 0, 500.0f, 100.0f},
    {"RGB", 0, -5.0f, -1.0f}, {"Exposure", 0, 3.0f, 2.0f}, {"Exposure", 0, -3.0f, -2.0f},
    {"Exposure", 1, 3.0f, 1.0f}, {"HueShift", 0, 150.0f, 100.0f}, {"PartialMosaic", 0, 0.7f, 0.5f},
    {"Shake", 1, 0.0f, 1.0f}, {"Shake", 1, 11.0f, 10.0f}, {"Pane", 1, 2.0f, 1.0f},
    {"Emboss", 0, -0.5f, -0.5f}, {"Emboss", 0, -3.0f, -1.0f}, {"Emboss", 0, 2.0f, 1.0f},
    {"Emboss", 2, kNaN, -1.0f}, {"AlphaThreshold", 0, 500.0f, 1.0f}, {"AdjustAlpha", 0, 2.0f, 1.0f},
    {"BlackAndWhite", 4, -2.0f, -1.0f}, {"BlackAndWhite", 3, 2.0f, 1.0f}, {"Season", 0, 4.0f, 1.0f},
};

TEST(CustomEffects, SetterRulesStoreWhatTheRuleMakes)
{
    Registry r;
    for (const SetCase& c : kSetCases) {
        // A new effect for each row, so no row depends on what an earlier one stored.
        auto e = r.make(c.id);
        ASSERT_EQ(e->SetValue(c.index, c.value), S_OK) << c.id;
        float got = 0;
        ASSERT_EQ(e->GetValue(c.index, &got, 4), S_OK);
        EXPECT_EQ(bits(got), bits(c.stored)) << c.id << " property " << c.index << " set to " << c.value;
        // Cube holds its two properties in reverse: index 0 gives offset 4 and index 1 gives
        // offset 0. In the other effects of the table the offset is four times the index.
        const std::size_t offset = std::string(c.id) == "Cube" ? 4 - 4 * c.index : 4 * c.index;
        EXPECT_EQ(bits(floatAt(e->GetConstantBuffer(), offset)), bits(c.stored)) << c.id;
    }
    auto mosaic = r.make("PortionMosaic");
    mosaic->SetValue(5, kNaN);
    EXPECT_TRUE(std::isnan(floatAt(mosaic->GetConstantBuffer(), 20))) << "Scale is stored unchanged";
    auto fence = r.make("ColorFence");
    // Starts at a value that is not expected, so a GetValue that wrote nothing would fail the
    // check.
    float degree = -1;
    fence->GetValue(0, &degree, 4);
    EXPECT_EQ(degree, 0.0f) << "the initial value is stored past the setter";
}

TEST(CustomEffects, MirrorHorizontalIsAnIntegerStoredUnchanged)
{
    Registry r;
    auto mirror = r.make("Mirror");
    // The cast fixes the argument as a four-byte integer, and 7 shows that the value is not
    // reduced to 0 or 1.
    ASSERT_EQ(mirror->SetValue(1, std::int32_t(7)), S_OK);
    std::int32_t stored;
    std::memcpy(&stored, mirror->GetConstantBuffer().data() + 4, 4);
    EXPECT_EQ(stored, 7);
    std::int32_t back = 0;
    mirror->GetValue(1, &back, 4);
    EXPECT_EQ(back, 7);
}

TEST(CustomEffects, SizeChecksAndGetterContract)
{
    Registry r;
    auto fade = r.make("Fade");
    // A value other than the initial 0, so that the later check can tell a kept value from a reset
    // one.
    fade->SetValue(0, 0.5f);
    const double eight = 0.25;
    EXPECT_EQ(fade->SetValue(0, &eight, 8), E_INVALIDARG);
    const std::uint16_t two = 1;
    EXPECT_EQ(fade->SetValue(0, &two, 2), E_INVALIDARG);
    EXPECT_EQ(fade->SetValue(1, 0.5f), E_INVALIDARG) << "past the table";
    float v = 0;
    fade->GetValue(0, &v, 4);
    EXPECT_EQ(v, 0.5f) << "refused values leave the old one";
    std::uint32_t actual = 0;
    // A size of 0 asks for the length: the call succeeds and reports the four bytes needed,
    // whereas a size of 2 is an error.
    EXPECT_EQ(fade->GetValue(0, &v, 0, &actual), S_OK);
    EXPECT_EQ(actual, 4u);
    std::uint8_t small[2];
    EXPECT_EQ(fade->GetValue(0, small, 2), E_INSUFFICIENT_BUFFER);
    // A failing HRESULT has its top bit set, so it is compared as an unsigned number.
    EXPECT_EQ(std::uint32_t(E_INSUFFICIENT_BUFFER), 0x8007007Au);
}

TEST(CustomEffects, RegisteringTwiceStillCreatesAndUnregisteredIdsCannot)
{
    // A bare Factory, because the first check needs one in which nothing is registered yet.
    Factory f;
    EffectPtr e;
    EXPECT_NE(f.CreateEffect("Fade", &e), S_OK);
    EXPECT_EQ(CD2DEffectFade::Register(f), S_OK);
    EXPECT_EQ(CD2DEffectFade::Register(f), S_OK);
    EXPECT_EQ(f.CreateEffect("Fade", &e), S_OK);
    EXPECT_TRUE(e);
    EXPECT_NE(f.CreateEffect("Exposure", &e), S_OK);
}

} // namespace
