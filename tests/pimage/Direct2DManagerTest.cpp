#include "FilterTestSupport.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/RunD2DEffectOnDIB.h"

#include "gfx/DeviceContext.h"

#include <cstring>

using namespace pimage;

namespace {

// The program runs as the editor does: with the manager alive from start to
// exit.  Tests that need it gone destroy it and make it again.
class Direct2DManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CreateDirect2DManager(); }
    void TearDown() override { DestroyDirect2DManager(); }
};
const ::testing::Environment* const kManagerEnvironment =
    ::testing::AddGlobalTestEnvironment(new Direct2DManagerEnvironment);

class EffectRunnerTest : public FilterTest {
protected:
    void TearDown() override
    {
        CreateDirect2DManager();
        FilterTest::TearDown();
    }
    // Passes the uploaded source straight through a one-input effect.
    static D2DEffectFactory passThrough(int* calls)
    {
        return [calls](const CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) -> gfx::EffectPtr {
            ++*calls;
            gfx::EffectPtr effect;
            auto dc = wrapper->GetDeviceContext();
            if (!gfx::Succeeded(dc->CreateEffect("gaussianblur", &effect)) || !effect)
                return nullptr;
            effect->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 0.0f);
            effect->SetInput(0, input, true);
            return effect;
        };
    }
    CDIBRef opaque(int w, int h)
    {
        CDIBRef d = noise(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d->GetRow(y)[4 * x + 3] = 255;
        return d;
    }
};

TEST_F(EffectRunnerTest, RunsOnlyWhileTheManagerLives)
{
    int calls = 0;
    CDIBRef image = opaque(12, 9);
    CDIBRef out = RunD2DEffectOnDIB(nullptr, image, 12, 9, passThrough(&calls));
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out->GetPixelFormat(), PF_BGRA32);

    CDirect2DManagerHandle held = GetDirect2DManagerHandle();
    DestroyDirect2DManager();
    EXPECT_FALSE(GetDirect2DManagerHandle()) << "the handle is gone after destruction";
    EXPECT_TRUE(held) << "a copy taken before keeps the manager";
    held.Release();
    EXPECT_TRUE(RunD2DEffectOnDIB(nullptr, image, 12, 9, passThrough(&calls)).IsEmpty());
    EXPECT_EQ(calls, 1) << "the factory is never called without a manager";
}

TEST_F(EffectRunnerTest, TargetSizeAndUndrawnPixels)
{
    int calls = 0;
    CDIBRef out = RunD2DEffectOnDIB(nullptr, opaque(6, 5), 10, 8, passThrough(&calls));
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetWidth(), 10);
    EXPECT_EQ(out->GetHeight(), 8);
    // Uploads and read-backs keep stored row order, so the source lands on
    // stored rows 0 .. 4 and columns 0 .. 5; the rest stays transparent black.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const std::uint8_t* p = out->GetRow(y) + 4 * x;
            const bool drawn = y < 5 && x < 6;
            EXPECT_EQ(p[3], drawn ? 255 : 0) << x << "," << y;
            if (!drawn) {
                EXPECT_EQ(p[0] | p[1] | p[2], 0) << x << "," << y;
            }
        }
}

} // namespace
