/*
 * Checks the transition builders by the effects they make and the matrices they report, without
 * drawing a picture. A test sets progress, and size or left where the kind uses them, on a
 * builder, calls CreateEffects, and then reads properties back from the entries of the returned
 * chain. GetTransform is read after that call and, where the kind moves or scales the image,
 * compared with the matrix held by the affine entry. Builders come either straight from their
 * class or from MakeTransitionBuilder by kind number.
 */
#include "composition/CD2DTransition.h"

#include "gfx/CustomEffect.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The ASSERT macros need a void function, so a failed read is recorded with EXPECT and the value
// is returned all the same.
float floatProperty(const gfx::EffectPtr& effect, std::uint32_t index)
{
    // No case expects this value, so a read that leaves v untouched also fails the caller's
    // comparison.
    float v = -12345;
    EXPECT_EQ(effect->GetValue(index, &v, 4), gfx::S_OK);
    return v;
}

gfx::Matrix3x2F matrixProperty(const gfx::EffectPtr& effect)
{
    gfx::Matrix3x2F m;
    EXPECT_EQ(effect->GetValue(gfx::AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &m, sizeof(m)), gfx::S_OK);
    return m;
}

// A null chain, an empty one and a null first entry all give nullptr, so callers need a single
// ASSERT_TRUE before they read properties.
gfx::EffectPtr firstEffect(const std::shared_ptr<pimage::CAdjustmentLayerEffectChain>& chain)
{
    return chain && !chain->entries.empty() && chain->entries[0] ? chain->entries[0]->effect : nullptr;
}

// GoogleTest constructs the fixture anew for each test, so no test shares its context with
// another.
struct Builders : ::testing::Test {
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
};

} // namespace

TEST_F(Builders, TheBaseBuildsNoChainAndLeavesTheImageWhereItIs)
{
    CD2DTransition base;
    EXPECT_EQ(base.progress, 0.0f);
    EXPECT_EQ(base.size, 0);
    EXPECT_EQ(base.left, 0);
    // With progress above zero, the identity below can't merely be the start of a movement.
    base.progress = 0.7f;
    EXPECT_EQ(base.CreateEffects(wrapper), nullptr);
    EXPECT_TRUE(base.GetTransform().IsIdentity());
    // Kinds outside the table have no builder at all.
    EXPECT_EQ(MakeTransitionBuilder(-1), nullptr);
    // Count is one past the last kind, so this and -1 probe the values just outside the range.
    EXPECT_EQ(MakeTransitionBuilder(TransitionKind::Count), nullptr);
}

TEST_F(Builders, SlidesMoveByTheirSizeTimesTheProgress)
{
    // Left and bottom give negative offsets, right and top positive ones: SlideLeft with size 1920
    // at 0.25 gives dx = -480, SlideTop with size 1080 at 0.25 gives dy = 270. These steps of
    // progress are exact in a float, so the matrices can be compared with EXPECT_EQ.
    struct SlideCase {
        int kind;
        int size;
        float progress;
        float dx, dy;
    };
    const SlideCase cases[] = {
        {TransitionKind::SlideLeft, 1920, 0.25f, -480, 0}, {TransitionKind::SlideBottom, 1080, 0.5f, 0, -540},
        {TransitionKind::SlideRight, 1920, 0.5f, 960, 0},  {TransitionKind::SlideTop, 1080, 0.25f, 0, 270},
        {TransitionKind::SlideLeft, 1920, 0.0f, 0, 0},     {TransitionKind::SlideRight, 1920, 0.0f, 0, 0},
        {TransitionKind::SlideTop, 1080, 0.0f, 0, 0},      {TransitionKind::SlideBottom, 1080, 0.0f, 0, 0},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.progress);
        TransitionBuilderPtr slide = MakeTransitionBuilder(c.kind);
        ASSERT_TRUE(slide);
        slide->size = c.size;
        slide->progress = c.progress;
        const auto chain = slide->CreateEffects(wrapper);
        ASSERT_TRUE(chain);
        ASSERT_EQ(chain->entries.size(), 1u);
        EXPECT_EQ(chain->entries[0]->inputIndex, 0);
        const gfx::Matrix3x2F expected = gfx::Matrix3x2F::Translation(c.dx, c.dy);
        EXPECT_EQ(slide->GetTransform(), expected);
        // The affine step moves the pixels by the very same translation.
        EXPECT_EQ(matrixProperty(chain->entries[0]->effect), expected);
        if (c.dx == 0 && c.dy == 0) {
            EXPECT_TRUE(slide->GetTransform().IsIdentity());
        }
    }
}

TEST_F(Builders, ASlideWithoutADeviceStillReportsItsTranslation)
{
    CD2DTransitionSlideLeft slide;
    slide.size = 1920;
    slide.progress = 0.25f;
    const auto chain = slide.CreateEffects(nullptr);
    // Without a context a slide returns an empty chain, not a null one, unlike the custom kinds,
    // which return nullptr. Callers must tell the two apart.
    ASSERT_TRUE(chain);
    EXPECT_TRUE(chain->entries.empty());
    EXPECT_EQ(slide.GetTransform(), gfx::Matrix3x2F::Translation(-480, 0));
}

TEST_F(Builders, FoldNarrowsTowardsTheLeftEdgeOrWidensShiftedBySize)
{
    // The scales fit (1 + cos(pi * progress)) / 2 when left is set and (1 - cos(pi * progress)) /
    // 2 when it is 0. For left 1 at 0.25 that is (1 + 0.707107) / 2 = 0.853553. The shift doesn't
    // depend on progress: it is 0 with left set and the full size otherwise.
    struct FoldCase {
        int left;
        float progress;
        float scale;
        float shift;
    };
    const FoldCase cases[] = {
        {1, 0.0f, 1.0f, 0}, {1, 0.5f, 0.5f, 0}, {1, 0.25f, 0.853553f, 0},
        {0, 1.0f, 1.0f, 300}, {0, 0.5f, 0.5f, 300},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "left " << c.left << " at " << c.progress);
        CD2DTransitionFold fold;
        fold.left = c.left;
        fold.size = 300;
        fold.progress = c.progress;
        const auto chain = fold.CreateEffects(wrapper);
        ASSERT_TRUE(chain);
        const gfx::Matrix3x2F m = fold.GetTransform();
        EXPECT_NEAR(m._11, c.scale, 1e-5);
        EXPECT_EQ(m._31, c.shift);
        EXPECT_EQ(m._22, 1.0f);
        EXPECT_EQ(m._12, 0.0f);
        EXPECT_EQ(m._32, 0.0f);
        // The shading kernel first, with its side; then the fold itself.
        ASSERT_EQ(chain->entries.size(), 2u);
        const auto* kernel = dynamic_cast<const gfx::CustomEffect*>(chain->entries[0]->effect.get());
        ASSERT_TRUE(kernel);
        EXPECT_EQ(kernel->GetName(), "Fold");
        EXPECT_EQ(floatProperty(chain->entries[0]->effect, 0), c.progress);
        EXPECT_EQ(floatProperty(chain->entries[0]->effect, 1), c.left ? 1.0f : 0.0f);
        // The reported matrix and the one that moves the pixels must agree.
        EXPECT_EQ(matrixProperty(chain->entries[1]->effect), m);
    }
}

TEST_F(Builders, PixelateWidthRisesToTheMiddleInHundredths)
{
    // The width is 1 - |2 * progress - 1|, cut down to hundredths and not rounded: 0.123 gives
    // 0.246 and so 0.24, while 0.75 gives 0.5.
    struct WidthCase {
        float progress;
        float width;
    };
    const WidthCase cases[] = {{0.3f, 0.6f}, {0.75f, 0.5f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.123f, 0.24f}};
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_FLOAT_EQ(CD2DTransitionPixelate::WidthFor(c.progress), c.width);
        CD2DTransitionPixelate pixelate;
        pixelate.progress = c.progress;
        const gfx::EffectPtr effect = firstEffect(pixelate.CreateEffects(wrapper));
        ASSERT_TRUE(effect);
        // For this kind property 0 holds the width, where the other kernels hold the progress.
        EXPECT_FLOAT_EQ(floatProperty(effect, 0), c.width);
    }
}

TEST_F(Builders, TheSideFlagReachesTheKernelsAsExactlyOneOrZero)
{
    const int kinds[] = {TransitionKind::PuzzleIn, TransitionKind::Stretch, TransitionKind::CircleStretch,
                         TransitionKind::Cube, TransitionKind::GradientWipe, TransitionKind::Fold};
    // Any nonzero flag, negative ones included, must arrive as 1, so 7 and -3 catch a builder that
    // passes the raw integer on.
    const struct {
        int flag;
        float expected;
    } flags[] = {{0, 0.0f}, {1, 1.0f}, {7, 1.0f}, {-3, 1.0f}};
    for (int kind : kinds)
        for (const auto& f : flags) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " left " << f.flag);
            TransitionBuilderPtr builder = MakeTransitionBuilder(kind);
            builder->left = f.flag;
            // 0.25 differs from both side values, so swapped properties would show.
            builder->progress = 0.25f;
            const gfx::EffectPtr effect = firstEffect(builder->CreateEffects(wrapper));
            ASSERT_TRUE(effect);
            EXPECT_EQ(floatProperty(effect, 1), f.expected);
            EXPECT_EQ(floatProperty(effect, 0), 0.25f);
            // The cube keeps its side first in its constants.
            const auto* kernel = dynamic_cast<const gfx::CustomEffect*>(effect.get());
            ASSERT_TRUE(kernel);
            // Property indices are the same for all these kinds, but the order of the two floats
            // in the constant block is not. With flag 7 the block begins with 1 for Cube and with
            // 0.25 for Stretch.
            const std::vector<std::uint8_t> block = kernel->GetConstantBuffer();
            ASSERT_EQ(block.size(), 8u);
            float first = 0;
            std::memcpy(&first, block.data(), 4);
            EXPECT_EQ(first, kind == TransitionKind::Cube ? f.expected : 0.25f);
        }
}

TEST_F(Builders, EveryCustomKindMakesTheKernelOfItsName)
{
    struct KindName {
        int kind;
        const char* name;
    };
    // The kinds are written as plain numbers, so renumbering one fails here. Kinds 0, 1, 18 and 19
    // are not in this list.
    const KindName kinds[] = {
        {2, "Barn"}, {3, "Insert"}, {4, "DepositUp"}, {5, "Blinds"}, {6, "Checkerboard"}, {7, "Skew"},
        {8, "Fold"}, {9, "RoundZoom"}, {10, "Fade"}, {11, "ZigZag"}, {12, "Pixelate"},
        {13, "FadeThroughBlack"}, {14, "Iris"}, {15, "RadialWipe"}, {16, "Wheel"}, {17, "Strips"},
        {20, "PuzzleIn"}, {21, "PuzzleOut"}, {22, "Stretch"}, {23, "Spiral"}, {24, "Flip"},
        {25, "FadeThroughWhite"}, {26, "Ripple"}, {27, "CircleStretch"}, {28, "Cube"}, {29, "GradientWipe"},
        {30, "RandomDissolve"}, {31, "RandomBars"},
    };
    for (const KindName& k : kinds) {
        SCOPED_TRACE(k.name);
        TransitionBuilderPtr builder = MakeTransitionBuilder(k.kind);
        ASSERT_TRUE(builder);
        builder->progress = 0.4f;
        const auto chain = builder->CreateEffects(wrapper);
        ASSERT_TRUE(chain);
        // The pointer firstEffect returns is a temporary; chain keeps the effect alive while
        // kernel is in use.
        const auto* kernel = dynamic_cast<const gfx::CustomEffect*>(firstEffect(chain).get());
        ASSERT_TRUE(kernel);
        EXPECT_EQ(kernel->GetName(), k.name);
        EXPECT_EQ(chain->entries[0]->inputIndex, 0);
        EXPECT_EQ(chain->entries.size(), k.kind == TransitionKind::Fold ? 2u : 1u);
        if (k.kind != TransitionKind::Pixelate) {
            EXPECT_EQ(floatProperty(chain->entries[0]->effect, 0), 0.4f);
        }
        EXPECT_TRUE(builder->GetTransform().IsIdentity() || k.kind == TransitionKind::Fold);
    }
}

TEST_F(Builders, AnEffectNameWithoutAKernelMakesNoChain)
{
    CD2DCustomTransition unknown("NoSuchTransition", false);
    unknown.progress = 0.5f;
    // An unknown name is accepted by the constructor and only shows as a null chain here.
    EXPECT_EQ(unknown.CreateEffects(wrapper), nullptr);
    EXPECT_TRUE(unknown.GetTransform().IsIdentity());
    // Nor without a context to make it on.
    CD2DTransitionFade fade;
    EXPECT_EQ(fade.CreateEffects(nullptr), nullptr);
}
