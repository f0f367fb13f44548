/*
 * Exercises the runner that renders one effect over one input picture: SetInputImage and SetEffect
 * hand over the pieces, in either order, and Render returns a new picture or an empty one. A small
 * inverting effect stands in for real filters because its result can be computed per pixel, and it
 * counts its renders and reports progress midway. The tests cover bit depth, reuse of a runner,
 * missing pieces, stopping through the progress callback, and independence from the thread count.
 */
#include "DevelopRenderTest.h"

#include "develop/filters/CDirect2DFilterRunner.h"
#include "gfx/CustomEffect.h"
#include "gfx/Parallel.h"
#include "pimage/CDirect2DManager.h"
#include "pimage/DevelopFilterParams.h"

#include <omp.h>

#include <vector>

using namespace develop;
using pimage::CDIBRef;

namespace {

// Inverts colour (alpha kept) in two stages, reporting between them; counts
// its renders.
class InvertInStages : public gfx::CustomEffect, public CRunnerStages {
public:
    InvertInStages() : CustomEffect("InvertInStages", {"Source"}, 0) {}
    int renders = 0;

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override
    {
        // Counted before the stage report, so a run stopped at that report still shows one render.
        ++renders;
        // A false answer means the run was told to stop; the empty surface returned here leaves
        // the runner without a result.
        if (!ReportStage(0.5))
            return {};
        return mapPixels(in[0], [](const gfx::F4& p, int, int) {
            // Surfaces hold colour multiplied by alpha, so the inversion has to work on straight
            // colour. At alpha 0.5 a straight 0.2 is stored as 0.1; it becomes 0.8, stored as 0.4.
            // Inverting the stored 0.1 would give 0.9, more than the alpha allows.
            const gfx::F4 c = gfx::unpremultiply(p);
            return gfx::premultiply(1 - c.r, 1 - c.g, 1 - c.b, p.a);
        });
    }
};

struct RunnerProgress {
    std::vector<std::uint32_t> positions;
    int stopAt = -1; // the answer at this call is 0
};

int logProgress(void* context, std::uint32_t done, std::uint32_t total)
{
    auto* log = static_cast<RunnerProgress*>(context);
    EXPECT_EQ(total, 100u);
    log->positions.push_back(done);
    // The index of this call is the number of logged positions less one, so stopAt 0 stops at the
    // first report, and -1 matches no call.
    return int(log->positions.size()) - 1 == log->stopAt ? 0 : 1;
}

class Direct2DFilterRunnerTest : public DevelopRenderTest {
protected:
    // A 32-bit BGRA picture with distinct colours and alphas per pixel.
    CDIBRef picture32(int w, int h)
    {
        CDIBRef d = make(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = d->GetRow(y) + 4 * x;
                p[0] = std::uint8_t(x * 7 + y);
                p[1] = std::uint8_t(y * 11 + 3);
                p[2] = std::uint8_t((x * y) & 255);
                // Every third column is opaque and the others are partly transparent, so both
                // kinds of pixel pass through the premultiplying.
                p[3] = std::uint8_t(x % 3 == 0 ? 255 : 128 + x);
            }
        return d;
    }
    CDIBRef picture64(int w, int h)
    {
        CDIBRef d = make(w, h, 64);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // At the 120 by 97 size used for the thread test the first two channels wrap past
                // 65535 and give sharp jumps, while the third only falls to 4300.
                auto* p = reinterpret_cast<std::uint16_t*>(d->GetRow(y)) + 4 * x;
                p[0] = std::uint16_t(x * 1500 + y * 7);
                p[1] = std::uint16_t(y * 2100 + 9);
                p[2] = std::uint16_t(40000 - x * 300);
                p[3] = 65535;
            }
        return d;
    }
    // The optional second handle shares ownership, so a test can still read the render count after
    // the runner has taken the returned one.
    static gfx::EffectPtr invert(std::shared_ptr<InvertInStages>* keep = nullptr)
    {
        auto e = std::make_shared<InvertInStages>();
        if (keep)
            *keep = e;
        return e;
    }
};

TEST_F(Direct2DFilterRunnerTest, RendersTheEffectOverTheInputInTheInputsDepth)
{
    struct Case {
        int bits;
        int expectBits;
    };
    for (const Case c : {Case{32, 32}, Case{64, 64}}) {
        SCOPED_TRACE(c.bits);
        CDIBRef src = c.bits == 32 ? picture32(9, 5) : picture64(9, 5);
        // A second reference to the same picture, since SetInputImage empties src and the pixels
        // are needed for the comparison.
        CDIBRef keep = src;
        CDirect2DFilterRunner runner(c.bits == 64);
        ASSERT_TRUE(runner.GetContextWrapper());
        ASSERT_TRUE(runner.SetInputImage(src));
        EXPECT_TRUE(src.IsEmpty()); // the caller's handle is consumed
        gfx::EffectPtr e = invert();
        runner.SetEffect(e);
        EXPECT_FALSE(e);
        CDIBRef out = runner.Render();
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetBitCount(), c.expectBits);
        ASSERT_EQ(out->GetSize(), keep->GetSize());
        // Stored rows stay stored rows; colours come back straight.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                if (c.bits == 32) {
                    const std::uint8_t* s = keep->GetRow(y) + 4 * x;
                    const std::uint8_t* o = out->GetRow(y) + 4 * x;
                    EXPECT_EQ(o[3], s[3]);
                    // Premultiplying at alpha 128 loses up to two steps.
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(o[k], 255 - s[k], 3) << x << "," << y << " ch " << k;
                } else {
                    const auto* s = reinterpret_cast<const std::uint16_t*>(keep->GetRow(y)) + 4 * x;
                    const auto* o = reinterpret_cast<const std::uint16_t*>(out->GetRow(y)) + 4 * x;
                    EXPECT_EQ(o[3], 65535);
                    // All pixels are opaque here, so premultiplying costs nothing and two steps
                    // out of 65535 are enough tolerance.
                    for (int k = 0; k < 3; ++k)
                        EXPECT_NEAR(o[k], 65535 - s[k], 2) << x << "," << y << " ch " << k;
                }
            }
    }
}

TEST_F(Direct2DFilterRunnerTest, KeepsOneContextAndOneEffectAcrossRunsAndResultsStayIndependent)
{
    CDirect2DFilterRunner runner(false);
    const pimage::CDirect2DContextWrapperPtr context = runner.GetContextWrapper();
    std::shared_ptr<InvertInStages> effect;
    CDIBRef first, second;
    for (int run = 0; run < 3; ++run) {
        CDIBRef src = picture32(6 + run, 4);
        ASSERT_TRUE(runner.SetInputImage(src));
        // True in the first run only: the runner keeps its effect after a render, whereas the
        // input is set anew each time.
        if (!runner.GetEffect()) {
            gfx::EffectPtr e = invert(&effect);
            runner.SetEffect(e);
        }
        CDIBRef out = runner.Render();
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_EQ(out->GetWidth(), 6 + run); // the size follows each input
        (run == 0 ? first : second) = out;
    }
    EXPECT_EQ(runner.GetContextWrapper(), context);
    EXPECT_EQ(runner.GetContextCreations(), 1);
    EXPECT_EQ(runner.GetEffect().get(), effect.get());
    EXPECT_EQ(effect->renders, 3);
    // The later runs drew into targets of their own.
    EXPECT_TRUE(sameImage(first, [&] {
        // Renders the first run's 6 by 4 input again on an untouched runner. Had a later run
        // written into the first result's pixels, the two would differ.
        CDirect2DFilterRunner fresh(false);
        CDIBRef src = picture32(6, 4);
        fresh.SetInputImage(src);
        gfx::EffectPtr e = invert();
        fresh.SetEffect(e);
        return fresh.Render();
    }()));
    // Storing the held effect again changes nothing; another replaces it.
    gfx::EffectPtr same = runner.GetEffect();
    runner.SetEffect(same);
    EXPECT_EQ(runner.GetEffect().get(), effect.get());
    gfx::EffectPtr other = invert();
    // The address is noted before the call because SetEffect empties the handle passed to it.
    gfx::Effect* otherRaw = other.get();
    runner.SetEffect(other);
    EXPECT_EQ(runner.GetEffect().get(), otherRaw);
}

TEST_F(Direct2DFilterRunnerTest, MissingPiecesGiveEmptyResults)
{
    {
        CDirect2DFilterRunner runner(false);
        EXPECT_TRUE(runner.Render().IsEmpty()); // no input, no effect
        CDIBRef src = picture32(4, 4);
        ASSERT_TRUE(runner.SetInputImage(src));
        EXPECT_TRUE(runner.Render().IsEmpty()); // no effect yet
        CDIBRef none;
        EXPECT_FALSE(runner.SetInputImage(none)); // the held input is dropped
        gfx::EffectPtr e = invert();
        runner.SetEffect(e);
        // The effect is present now, but the refused empty picture has also removed the earlier
        // input, so there is nothing to render.
        EXPECT_TRUE(runner.Render().IsEmpty());
    }
    {
        // An effect with an unconnected second input yields nothing: the
        // run fails rather than handing back the cleared target.
        CDirect2DFilterRunner runner(false);
        CDIBRef src = picture32(4, 4);
        ASSERT_TRUE(runner.SetInputImage(src));
        gfx::EffectPtr blend = gfx::CreateBlendEffect();
        runner.SetEffect(blend);
        EXPECT_TRUE(runner.Render().IsEmpty());
    }
    // Without the manager a runner gets no context. Setting an input then fails but still consumes
    // the handle, just as a successful call does.
    pimage::DestroyDirect2DManager();
    {
        CDirect2DFilterRunner runner(true);
        EXPECT_FALSE(runner.GetContextWrapper());
        CDIBRef src = picture32(4, 4);
        EXPECT_FALSE(runner.SetInputImage(src));
        EXPECT_TRUE(src.IsEmpty());
        gfx::EffectPtr e = invert();
        runner.SetEffect(e);
        EXPECT_TRUE(runner.Render().IsEmpty());
    }
    // Restored for the tests that follow. The block above uses EXPECT rather than ASSERT, so a
    // failed check there doesn't return before this line.
    pimage::CreateDirect2DManager();
}

TEST_F(Direct2DFilterRunnerTest, ProgressStaysInTheRangeAndAZeroAnswerStopsTheRun)
{
    pimage::CDehazeParams params;
    // The callback counts to 100, so this range must show up as positions from 20 to 60.
    params.progressStart = 0.2;
    params.progressEnd = 0.6;
    params.progressCallback = logProgress;
    // The answers that stop the run are, in turn, none, the one at the start, the one in the
    // middle of the effect and the one at the end. Even the last discards a picture that has
    // already been rendered.
    for (int stopAt : {-1, 0, 1, 2}) {
        SCOPED_TRACE(stopAt);
        RunnerProgress log;
        log.stopAt = stopAt;
        params.progressContext = &log;
        CDirect2DFilterRunner runner(false);
        CDIBRef src = picture32(5, 5);
        runner.SetInputImage(src);
        std::shared_ptr<InvertInStages> effect;
        gfx::EffectPtr e = invert(&effect);
        runner.SetEffect(e);
        CDIBRef out = runner.Render(&params);
        EXPECT_EQ(out.IsEmpty(), stopAt >= 0);
        ASSERT_FALSE(log.positions.empty());
        for (std::uint32_t p : log.positions) {
            EXPECT_GE(p, 20u);
            EXPECT_LE(p, 60u);
        }
        // Start, the effect's stage, end; nothing after a stop.
        EXPECT_EQ(int(log.positions.size()), stopAt < 0 ? 3 : stopAt + 1);
        // A stop at the first report comes before the effect is asked to render; a later one finds
        // it already counted.
        EXPECT_EQ(effect->renders, stopAt == 0 ? 0 : 1);
        if (stopAt < 0) {
            EXPECT_EQ(log.positions.back(), 60u);
        }
    }
}

TEST_F(Direct2DFilterRunnerTest, SameResultForAnyThreadCount)
{
    // Everything is built inside the lambda, so each thread count starts from a new runner and
    // input. A blur reads neighbouring pixels, which would expose seams between the parts that
    // threads work on.
    expectSameForAnyThreadCount([&] {
        CDirect2DFilterRunner runner(true);
        CDIBRef src = picture64(120, 97);
        runner.SetInputImage(src);
        gfx::EffectPtr blur = gfx::CreateGaussianBlurEffect();
        blur->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 3.5f);
        runner.SetEffect(blur);
        return runner.Render();
    });
}

} // namespace
