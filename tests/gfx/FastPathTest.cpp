// The integer 8-bit paths against the float paths they stand in for.
#include "SurfaceFixtures.h"
#include "gfx/DeviceContext.h"
#include "gfx/Effect.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

using namespace gfx;

namespace {

// Premultiplied pixels of every kind: opaque, translucent, clear.
BitmapPtr noise(int w, int h, DxgiFormat f, unsigned seed)
{
    // The generator starts from the seed on each call, so a test gets the same picture on every
    // run. Callers pass different seeds for backdrop, source and stale content so that the
    // pictures do not match by accident.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0, 1);
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (auto& p : row) {
            const float kind = u(rng);
            // About 30% of the pixels are opaque, 10% clear and 60% of random alpha. A kind of
            // 0.35 gives alpha 0, and with it colour 0.
            const float a = kind < 0.3f ? 1.0f : kind < 0.4f ? 0.0f : u(rng);
            // Multiplying by alpha keeps each colour channel at or below it, the premultiplied
            // rule the blend formulas rely on. The braces also fix the order of the random draws,
            // left to right.
            p = F4{u(rng) * a, u(rng) * a, u(rng) * a, a};
        }
        // The row is rounded to the bitmap's format here, so references must be computed from
        // pixels loaded back, not from the random floats.
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// Largest channel difference between two bitmaps, in 8-bit units.
float maxDifference(const Bitmap& a, const Bitmap& b)
{
    // Both buffers take their size from the first bitmap while the second is loaded at its own
    // width, so the two bitmaps must have the same dimensions. Formats may differ, as both sides
    // become floats.
    std::vector<F4> ra(std::size_t(a.width())), rb(ra.size());
    float worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        loadRow(a, y, 0, a.width(), ra.data());
        loadRow(b, y, 0, b.width(), rb.data());
        for (std::size_t x = 0; x < ra.size(); ++x)
            worst = std::max({worst, std::fabs(ra[x].r - rb[x].r), std::fabs(ra[x].g - rb[x].g),
                              std::fabs(ra[x].b - rb[x].b), std::fabs(ra[x].a - rb[x].a)});
    }
    // One 8-bit level comes out as 1.0. A finer format on one side gives fractions, which is why
    // the limits below are values such as 0.51 or 1.5.
    return worst * 255;
}

} // namespace

TEST(GfxFastPaths, DrawBitmapIn8BitsMatchesTheFloatSampler)
{
    // The text names the case in a failure message. The matrix alone moves the picture, because
    // the draw below uses one rectangle as both source and destination.
    struct DrawCase {
        const char* what;
        Matrix4x4F m;
        float opacity;
    };
    Matrix4x4F perspective = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(3.25f, -2.5f));
    // These two terms make the divisor 1 + 0.01x - 0.004y. Over the drawn rectangle it runs from
    // 0.95 at (1, 15) to 1.192 at (20, 2), so it stays positive and no point falls behind the
    // viewer.
    perspective._14 = 0.01f;
    perspective._24 = -0.004f;
    Matrix4x4F scaled = Matrix4x4FromMatrix3x2(Matrix3x2F{1.7f, 0.3f, -0.2f, 0.8f, 5.5f, 1.25f});
    // The cases go from simple to general: whole-pixel offsets, fixed fractional weights, weights
    // that change along the row, and a division per pixel. Three of the opacities are below 1, so
    // scaling by opacity is tested together with sampling.
    const DrawCase cases[] = {
        {"shift", Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(4, -3)), 0.7f},
        {"half-shift", Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(0.5f, 0.25f)), 1.0f},
        {"affine", scaled, 0.45f},
        {"perspective", perspective, 0.9f},
    };
    const BitmapPtr src8 = noise(23, 17, DxgiFormat::B8G8R8A8_UNorm, 1);
    const BitmapPtr back8 = noise(40, 30, DxgiFormat::B8G8R8A8_UNorm, 2);
    const RectF rect{1, 2, 20, 15}; // a part of the source, so its edges are inside the bitmap
    for (const auto& c : cases) {
        DeviceContext dc(std::make_shared<Factory>());
        // The 16-bit target draws through the float sampler from identical pixels.
        BitmapPtr fast = copyAs(*back8, DxgiFormat::B8G8R8A8_UNorm);
        // 65535 is 255 x 257, so an 8-bit level has an exact 16-bit counterpart and both targets
        // start from equal pixels. A difference found later must come from the drawing.
        BitmapPtr reference = copyAs(*back8, DxgiFormat::R16G16B16A16_UNorm);
        dc.SetTarget(fast);
        dc.DrawBitmap(src8, &rect, c.opacity, Interpolation::Linear, &rect, &c.m);
        dc.SetTarget(reference);
        dc.DrawBitmap(copyAs(*src8, DxgiFormat::R16G16B16A16_UNorm), &rect, c.opacity, Interpolation::Linear, &rect,
                      &c.m);
        // The limit lets an 8-bit result be one level off plus the fraction that only the 16-bit
        // target can hold. Two whole levels fail.
        EXPECT_LE(maxDifference(*fast, *reference), 1.5f) << c.what;
    }
}

TEST(GfxFastPaths, IntegerScreenAndMultiplyMatchTheFormulas)
{
    // Both pictures are 64 x 8, and the loops below use those numbers directly, so a change of
    // size has to be made there as well.
    const BitmapPtr d = noise(64, 8, DxgiFormat::B8G8R8A8_UNorm, 3);
    const BitmapPtr s = noise(64, 8, DxgiFormat::B8G8R8A8_UNorm, 4);
    for (std::uint32_t mode : {BLEND_MODE_SCREEN, BLEND_MODE_MULTIPLY}) {
        EffectPtr blend = CreateBlendEffect();
        blend->SetValue(BLEND_PROP_MODE, mode);
        blend->SetInput(0, d);
        blend->SetInput(1, s);
        const Surface out = blend->Evaluate();
        ASSERT_TRUE(out.bitmap);
        // The reference is kept in floats so that it is not rounded itself. Rounding on both sides
        // would blur the tight limit used below.
        BitmapPtr want = Bitmap::Create(d->GetPixelSize(), DxgiFormat::R32G32B32A32_Float, AlphaMode::Premultiplied, 0);
        std::vector<F4> rd(64), rs(64);
        for (int y = 0; y < 8; ++y) {
            // The backdrop row is loaded into the buffer that then receives the blended pixels.
            // Each pixel is read before it is replaced, so one buffer serves for both.
            loadRow(*d, y, 0, 64, rd.data());
            loadRow(*s, y, 0, 64, rs.data());
            for (int x = 0; x < 64; ++x)
                rd[std::size_t(x)] = BlendPixel(mode, rd[std::size_t(x)], rs[std::size_t(x)], x, y);
            storeRow(*want, y, 0, 64, rd.data());
        }
        // Rounding to the nearest level is off by at most 0.5, and the extra 0.01 covers float
        // error. A result that was truncated, or rounded twice, could exceed this.
        EXPECT_LE(maxDifference(*out.bitmap, *want), 0.51f) << mode;
    }
}

TEST(GfxFastPaths, MergeWritesIntoAFittingOutputTarget)
{
    const BitmapPtr d = noise(8, 8, DxgiFormat::B8G8R8A8_UNorm, 5);
    // The layer is smaller than the backdrop, so 39 of the 64 pixels must be filled from the
    // backdrop alone. Those are the places where old target content would show through.
    const BitmapPtr s = noise(5, 5, DxgiFormat::B8G8R8A8_UNorm, 6);
    EffectPtr comp = CreateCompositeEffect();
    comp->SetInput(0, d);
    comp->SetInput(1, s);
    // Evaluated before a target is set, this gives the picture that the run into the target has to
    // repeat exactly.
    const BitmapPtr plain = comp->Evaluate().bitmap;
    BitmapPtr target = noise(8, 8, DxgiFormat::B8G8R8A8_UNorm, 7); // old content must vanish
    comp->SetOutputTarget(target);
    // The pointers are compared, so an equal picture in a newly made bitmap would not pass.
    EXPECT_EQ(comp->Evaluate().bitmap, target);
    EXPECT_EQ(maxDifference(*target, *plain), 0.0f);
    // The target serves once, and only when it fits.
    EXPECT_NE(comp->Evaluate().bitmap, target);
    // This target is one row short of the 8 x 8 result. The height of 8 shows that the effect used
    // another bitmap instead of cutting its output to fit.
    comp->SetOutputTarget(noise(8, 7, DxgiFormat::B8G8R8A8_UNorm, 8));
    EXPECT_EQ(comp->Evaluate().bitmap->height(), 8);
}

TEST(GfxFastPaths, RowPoolRunsEveryRowOnceAndNestsSerially)
{
    // A fixed count keeps the test independent of the number of cores in the machine.
    setWorkerCount(6);
    // One and two rows are fewer than the workers, seven is one more, and a thousand makes many
    // chunks.
    for (int count : {1, 2, 7, 1000}) {
        // Rows may run on several threads, so the counters are atomic. They are created at full
        // size because atomics cannot be moved if a vector grows.
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
        parallelRows(count, [&](int y) {
            hits[std::size_t(y)].fetch_add(1);
            // A loop inside a row runs on that row's thread.
            int inner = 0;
            // The counter is a plain int on purpose. If the nested loop handed its rows to other
            // threads, the increments would race and the total of 3 could not be relied on.
            parallelRows(3, [&](int) { ++inner; });
            EXPECT_EQ(inner, 3);
        });
        for (int y = 0; y < count; ++y)
            ASSERT_EQ(hits[std::size_t(y)].load(), 1) << count << " row " << y;
    }
    EXPECT_EQ(workerCount(), 6);
    // The worker count outlives the test, so each pool test ends by setting 0 and does not pass
    // its own number on to the next.
    setWorkerCount(0);
}

TEST(GfxFastPaths, RowChunksKeepTheirWorkerBoundAndStop)
{
    setWorkerCount(6);
    struct Case {
        int count, workers, chunk;
    };
    // The cases cover one row offered to six workers, a single worker, a limit below the pool's
    // size, and a request for 20 threads from a pool of 6, which the check below caps at 6.
    for (const Case& c : {Case{1, 6, 0}, Case{50, 1, 0}, Case{50, 3, 4}, Case{997, 6, 0}, Case{997, 20, 1}}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(c.count));
        std::mutex m;
        std::set<std::thread::id> threads;
        int firstRowWorker = -1;
        // The callback gets the row and the index of the worker running it, and returns true to
        // carry on. One false makes the whole call return false.
        const bool done = runRowChunks(c.count, c.workers, c.chunk, [&](int y, int worker) {
            hits[std::size_t(y)].fetch_add(1);
            // The lock guards the set and the first row's worker. The hit counters are atomic and
            // stay outside it. After the call returns, both are read without a lock, since the
            // rows are finished by then.
            std::lock_guard<std::mutex> lock(m);
            threads.insert(std::this_thread::get_id());
            if (y == 0)
                firstRowWorker = worker;
            return true;
        });
        EXPECT_TRUE(done);
        for (int y = 0; y < c.count; ++y)
            ASSERT_EQ(hits[std::size_t(y)].load(), 1) << c.count << " row " << y;
        // The calling thread runs the first chunk (its reports come first),
        // and no more threads than allowed take part.
        EXPECT_EQ(firstRowWorker, 0);
        EXPECT_LE(int(threads.size()), std::min(c.workers, 6)) << c.count;
    }
    // A stop leaves the rows not yet begun: with one-row chunks on the
    // calling thread alone, nothing after the stopping row runs.
    std::atomic<int> ran{0};
    // Rows 0 to 8 return true and row 9 returns false, which makes ten calls. The exact count
    // holds because a single worker takes the rows in order.
    EXPECT_FALSE(runRowChunks(100, 1, 1, [&](int y, int) {
        ran.fetch_add(1);
        return y < 9;
    }));
    EXPECT_EQ(ran.load(), 10);
    // Many threads stopping at once still return, every worker having left.
    std::atomic<int> seen{0};
    // The counter's old value is tested, so fifty calls return true and the later ones false, on
    // several threads at about the same time. Rows already begun still count, hence a check for
    // fewer than 10000 and not for an exact number.
    EXPECT_FALSE(runRowChunks(10000, 6, 1, [&](int, int) { return seen.fetch_add(1) < 50; }));
    EXPECT_LT(seen.load(), 10000);
    // A row that throws on the calling thread (the first chunk is its) ends
    // the batch with the workers gone from it, and the pool goes on.
    EXPECT_THROW(runRowChunks(1000, 6, 1,
                              [](int y, int) -> bool {
                                  if (y == 0)
                                      throw std::runtime_error("row 0");
                                  return true;
                              }),
                 std::runtime_error);
    std::atomic<int> after{0};
    // The comparison is true for every row, so nothing stops this batch. It counts the rows to
    // show that the pool still completes work after the exception.
    EXPECT_TRUE(runRowChunks(500, 6, 0, [&](int, int) { return after.fetch_add(1) >= 0; }));
    EXPECT_EQ(after.load(), 500);
    setWorkerCount(0);
}

// Rows worth sharing are shared: the caller weighs its first chunk before
// waking anyone, and a batch of slow rows still reaches the workers.
TEST(GfxFastPaths, RowPoolSharesRowsThatTakeAWhile)
{
    setWorkerCount(4);
    std::mutex m;
    std::set<std::thread::id> threads;
    std::vector<std::atomic<int>> hits(64);
    parallelRows(64, [&](int y) {
        // At 1 ms or more a row, one thread would need at least 64 ms, which makes the rows
        // clearly worth sharing.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hits[std::size_t(y)].fetch_add(1);
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
    });
    for (int y = 0; y < 64; ++y)
        ASSERT_EQ(hits[std::size_t(y)].load(), 1) << "row " << y;
    // Only a second thread is demanded, because the scheduler decides how many workers arrive in
    // time. The upper limit of 4 is firm.
    EXPECT_GT(threads.size(), 1u);
    EXPECT_LE(threads.size(), 4u);
    setWorkerCount(0);
}

namespace {

TEST(GfxFastPaths, OpacityMaskIn8BitsMatchesTheFloatPath)
{
    // The same fill on an 8-bit target (integer path) and a 16-bit one (the
    // float path), with a 1:1 mask at a whole-pixel offset.
    const BitmapPtr mask8 = noise(37, 23, DxgiFormat::B8G8R8A8_UNorm, 5);
    const BitmapPtr brushImage = noise(16, 16, DxgiFormat::B8G8R8A8_UNorm, 6);
    struct Case {
        bool image;
        float opacity;
        float tx, ty;
    };
    for (const Case& c : {Case{false, 1.0f, 0, 0}, Case{true, 0.6f, 5, -3}, Case{true, 1.0f, -7, 4}}) {
        // The base stays untouched beside its two copies, so that the last check can tell how much
        // the fill changed.
        const BitmapPtr base = noise(48, 32, DxgiFormat::B8G8R8A8_UNorm, 7);
        BitmapPtr t8 = copyAs(*base, DxgiFormat::B8G8R8A8_UNorm), t16 = copyAs(*base, DxgiFormat::R16G16B16A16_UNorm);
        Brush brush;
        brush.color = ColorF{0.3f, 0.6f, 0.9f, 0.8f};
        brush.opacity = c.opacity;
        // The image is 16 pixels wide and the filled area 32 x 18, so the brush has to repeat its
        // tile in both directions.
        if (c.image) {
            brush.image = brushImage;
            brush.sourceRect = RectF{0, 0, 16, 16};
        }
        // Both rectangles are 32 x 18, which makes the mapping 1:1. With the offset (-7, 4) the
        // destination runs from x = -3 to 29, so three columns fall off the target and the
        // clipping at the left edge is tested too.
        const RectF src{2, 3, 34, 21}, dst{4, 5, 36, 23};
        for (const BitmapPtr& t : {t8, t16}) {
            DeviceContext dc(std::make_shared<Factory>());
            dc.SetTarget(t);
            dc.SetTransform(Matrix3x2F::Translation(c.tx, c.ty));
            dc.BeginDraw();
            dc.FillOpacityMask(mask8, brush, &dst, &src);
            dc.EndDraw();
        }
        // Two roundings to 8 bits (the masked brush, then the blend) against none.
        EXPECT_LE(maxDifference(*t8, *t16), 1.5f) << c.image << " " << c.opacity;
        // Without this check the comparison above would also pass if neither target had been drawn
        // on.
        EXPECT_GT(maxDifference(*t8, *base), 10.0f) << "the fill drew something";
    }
}

} // namespace

namespace {

TEST(GfxFastPaths, RectangleFillIn8BitsMatchesTheFloatPath)
{
    const BitmapPtr brushImage = noise(16, 16, DxgiFormat::B8G8R8A8_UNorm, 9);
    for (bool image : {false, true}) {
        const BitmapPtr base = noise(40, 30, DxgiFormat::B8G8R8A8_UNorm, 10);
        BitmapPtr t8 = copyAs(*base, DxgiFormat::B8G8R8A8_UNorm), t16 = copyAs(*base, DxgiFormat::R16G16B16A16_UNorm);
        Brush brush;
        // Alpha 0.7 and opacity 0.75 keep the solid fill translucent, so the backdrop counts in
        // the result and a plain overwrite would fail.
        brush.color = ColorF{0.9f, 0.2f, 0.4f, 0.7f};
        brush.opacity = 0.75f;
        if (image) {
            brush.image = brushImage;
            brush.sourceRect = RectF{0, 0, 16, 16};
        }
        for (const BitmapPtr& t : {t8, t16}) {
            DeviceContext dc(std::make_shared<Factory>());
            dc.SetTarget(t);
            dc.SetTransform(Matrix3x2F::Translation(3, 2));
            dc.BeginDraw();
            // The offset (3, 2) puts the rectangle at x 4 to 33 and y 3 to 22, on whole pixels
            // inside the 40 x 30 target, so no partly covered edges are involved.
            dc.FillRectangle(RectF{1, 1, 30, 20}, brush);
            dc.EndDraw();
        }
        EXPECT_LE(maxDifference(*t8, *t16), 1.5f) << image;
        EXPECT_GT(maxDifference(*t8, *base), 10.0f) << image;
    }
}

} // namespace

// Runs of opaque source pixels are copied: every mix of run lengths and
// translucent pixels gives the per-pixel formula's bytes, in place too.
TEST(GfxFastPaths, SourceOverCopiesOpaqueRunsWithTheFormulasBytes)
{
    std::mt19937 rng(7);
    // The lengths lie on and beside multiples of 4 and 16, where a loop that works in blocks
    // changes over to its remainder.
    for (int n : {1, 3, 4, 5, 15, 16, 17, 64, 333}) {
        for (int opaqueShare : {0, 50, 90, 100}) {
            std::vector<std::uint8_t> src(std::size_t(4 * n)), dst(src.size());
            for (int i = 0; i < n; ++i) {
                const bool opaque = int(rng() % 100) < opaqueShare;
                // The remainder by 255 ends at 254, so a pixel not chosen as opaque cannot become
                // so by chance, and a share of 0 has no opaque pixel.
                const std::uint8_t a = opaque ? 255 : std::uint8_t(rng() % 255);
                for (int c = 0; c < 3; ++c)
                    src[std::size_t(4 * i + c)] = std::uint8_t(rng() % (a + 1u));
                src[std::size_t(4 * i + 3)] = a;
                for (int c = 0; c < 4; ++c)
                    dst[std::size_t(4 * i + c)] = std::uint8_t(rng());
            }
            // The expected bytes are worked out before the in-place call changes the backdrop. For
            // source 100 at alpha 200 over 80, the formula gives 100 + 80 x 55 / 255 = 117.
            std::vector<std::uint8_t> expected(src.size());
            for (std::size_t i = 0; i < src.size(); i += 4)
                for (int c = 0; c < 4; ++c)
                    expected[i + std::size_t(c)] =
                        std::uint8_t(std::min(255u, src[i + std::size_t(c)] + mulDiv255(dst[i + std::size_t(c)], 255u - src[i + 3])));
            std::vector<std::uint8_t> out(src.size());
            sourceOverRow8(dst.data(), src.data(), out.data(), n);
            EXPECT_EQ(out, expected) << n << " pixels, " << opaqueShare << "% opaque";
            // This call must come second, since it overwrites the backdrop that the
            // separate-output call still needs.
            sourceOverRow8(dst.data(), src.data(), dst.data(), n);
            EXPECT_EQ(dst, expected) << n << " pixels in place, " << opaqueShare << "% opaque";
        }
    }
}

// With an opacity the source is scaled first, rounded to nearest; every
// row length (the four-pixel blocks and their tails) and opacity gives the
// per-pixel formula's bytes.
TEST(GfxFastPaths, SourceOverWithAnOpacityGivesTheFormulasBytes)
{
    std::mt19937 rng(11);
    for (float opacity : {0.0f, 0.004f, 0.25f, 0.5f, 0.6f, 0.999f, 1.0f}) {
        const std::uint32_t op16 = opacity16(opacity);
        // Lengths 1 and 3 are all tail, 4 and 8 are whole blocks, and 5, 17 and 333 leave one
        // pixel after the last block.
        for (int n : {1, 3, 4, 5, 8, 17, 333}) {
            std::vector<std::uint8_t> src(std::size_t(4 * n)), dst(src.size());
            for (int i = 0; i < n; ++i) {
                // Every third pixel is opaque, so the opaque one changes its place from one block
                // of four to the next.
                const std::uint8_t a = i % 3 == 0 ? 255 : std::uint8_t(rng() % 256);
                for (int c = 0; c < 3; ++c)
                    src[std::size_t(4 * i + c)] = std::uint8_t(rng() % (a + 1u));
                src[std::size_t(4 * i + 3)] = a;
                for (int c = 0; c < 4; ++c)
                    dst[std::size_t(4 * i + c)] = std::uint8_t(rng());
            }
            std::vector<std::uint8_t> expected(dst);
            for (std::size_t i = 0; i < src.size(); i += 4) {
                std::uint32_t scaled[4];
                // The opacity is a fraction of 65536, and adding 32768 before the shift rounds to
                // nearest: byte 201 at 32768 gives 101 from 100.5. Full opacity skips the scaling.
                for (int c = 0; c < 4; ++c)
                    scaled[c] = std::min<std::uint32_t>(65536u, op16) == 65536u
                                    ? src[i + std::size_t(c)]
                                    : (src[i + std::size_t(c)] * op16 + 32768u) >> 16;
                // The backdrop is weighted by the scaled alpha, not the stored one. At opacity 0
                // the scaled source is zero, so the backdrop must come through unchanged.
                for (int c = 0; c < 4; ++c)
                    expected[i + std::size_t(c)] =
                        std::uint8_t(std::min(255u, scaled[c] + mulDiv255(dst[i + std::size_t(c)], 255u - scaled[3])));
            }
            sourceOverRowOpacity8(dst.data(), src.data(), n, op16);
            EXPECT_EQ(dst, expected) << n << " pixels at opacity " << opacity;
        }
    }
}

// A clear with a colour writes the converted colour into every pixel.
TEST(GfxFastPaths, ClearWithAColourFillsEveryPixel)
{
    auto context = std::make_shared<DeviceContext>(nullptr);
    // Red, green and blue differ in the clear colour, so a fill that ignored the channel order
    // would fail in one of the two formats.
    for (DxgiFormat f : {DxgiFormat::B8G8R8A8_UNorm, DxgiFormat::R8G8B8A8_UNorm}) {
        BitmapPtr b = Bitmap::Create(SizeU{37, 5}, f, AlphaMode::Premultiplied, 0);
        context->SetTarget(b);
        context->Clear(ColorF{0.2f, 0.4f, 0.6f, 0.5f});
        // The clear colour is straight and the stored pixel premultiplied: 0.2, 0.4 and 0.6 are
        // halved by alpha 0.5.
        F4 want{0.1f, 0.2f, 0.3f, 0.5f};
        BitmapPtr one = Bitmap::Create(SizeU{1, 1}, f, AlphaMode::Premultiplied, 0);
        // The expected bytes come from storeRow and not from numbers written here, so a value such
        // as 0.1 x 255 = 25.5 is rounded in one agreed way.
        storeRow(*one, 0, 0, 1, &want);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(0, std::memcmp(b->row(y) + 4 * x, one->row(0), 4)) << x << "," << y;
    }
}
