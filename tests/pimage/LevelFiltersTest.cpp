/*
 * Checks the solarize, threshold, posterize and add-noise filters against hand-worked pixels,
 * expected level tables and a plain scalar version of the noise formula. Small inputs are written
 * as literal triples, larger ones are generated pictures. Most tests reuse one parameter struct
 * across several Apply calls, so a setting stays in force until a later line changes it, and the
 * order of the checks matters. The multi-thread runs require the same pixels for any thread count.
 */
#include "FilterTestSupport.h"
#include "pimage/LevelFilters.h"
#include "pimage/RowRandom.h"

#include <algorithm>
#include <cstdlib>

#include <set>

using namespace pimage;

namespace {

class LevelTest : public FilterTest {
protected:
    // Builds a picture one row high from triples in stored byte order, blue first. Values are
    // narrowed to a byte, so they should lie in 0 to 255.
    CDIBRef pixels(std::initializer_list<std::array<int, 3>> bgr)
    {
        CDIBRef d = make(int(bgr.size()), 1, 24);
        int x = 0;
        for (const auto& p : bgr) {
            for (int c = 0; c < 3; ++c)
                d->GetRow(0)[3 * x + c] = std::uint8_t(p[std::size_t(c)]);
            ++x;
        }
        return d;
    }
    static std::array<int, 3> at(const CDIBRef& d, int x) { return {d->GetRow(0)[3 * x], d->GetRow(0)[3 * x + 1], d->GetRow(0)[3 * x + 2]}; }
};

TEST_F(LevelTest, Solarize)
{
    CSolarize s;
    CSolarizeParams p;
    CDIBRef img = pixels({{10, 20, 30}, {200, 200, 200}, {255, 255, 255}});
    p.threshold = 20;
    // The first pixel's level equals the threshold of 20, so neither direction may invert it: both
    // comparisons have to be strict.
    for (int above : {0, 1}) {
        p.invertAbove = above;
        CDIBRef out = s.Apply(img, &p);
        EXPECT_EQ(at(out, 0), (std::array<int, 3>{10, 20, 30})) << "L = t is never inverted";
    }
    // A threshold of 300 has to act like 255. Level 200 lies below it and becomes 255 - 200 = 55,
    // while white sits exactly on it and is kept.
    p.threshold = 300;
    p.invertAbove = 0;
    CDIBRef out = s.Apply(img, &p);
    EXPECT_EQ(at(out, 1), (std::array<int, 3>{55, 55, 55}));
    EXPECT_EQ(at(out, 2), (std::array<int, 3>{255, 255, 255})) << "white stays white at 255";
}

TEST_F(LevelTest, Threshold)
{
    CThreshold t;
    CThresholdParams p;
    CDIBRef img = pixels({{10, 20, 30}, {200, 100, 0}});
    // Only levels above the threshold pass. At -1 even the dark pixel turns white, and with
    // keepColors a passing pixel keeps its own colour instead. At 255 nothing can pass, so the
    // result is black although keepColors is still set.
    p.threshold = -1;
    EXPECT_EQ(at(t.Apply(img, &p), 0), (std::array<int, 3>{255, 255, 255}));
    p.keepColors = 1;
    EXPECT_EQ(at(t.Apply(img, &p), 1), (std::array<int, 3>{200, 100, 0}));
    p.threshold = 255;
    EXPECT_EQ(at(t.Apply(img, &p), 1), (std::array<int, 3>{0, 0, 0}));
    // A picture shorter than the thread count reports without dividing by zero.
    int calls = 0;
    // The callback returns 1 to let the filter go on. The context points at the local counter, so
    // the callback is cleared before the later calls.
    p.progressCallback = [](void* c, std::uint32_t, std::uint32_t) { ++*static_cast<int*>(c); return 1; };
    p.progressContext = &calls;
    EXPECT_FALSE(t.Apply(pixels({{1, 2, 3}}), &p).IsEmpty());
    EXPECT_GE(calls, 1);
    CDIBRef grey = noise(10, 10, 8);
    p.progressCallback = nullptr;
    p.threshold = 100;
    p.keepColors = 0;
    CDIBRef g = t.Apply(grey, &p);
    ASSERT_FALSE(g.IsEmpty());
    EXPECT_EQ(g->GetBitCount(), 8);
    // A grey picture stays at 8 bits, and a level equal to the threshold counts as below it.
    EXPECT_EQ(g->GetRow(3)[4], grey->GetRow(3)[4] <= 100 ? 0 : 255);
}

TEST(Posterize, Tables)
{
    struct Range { int from, to, value; };
    struct Case { int levels; std::vector<Range> ranges; };
    // Each range gives the first and last input level and the output they share. Up to five levels
    // the ranges cover the whole table; for 16 and 255 they are samples from both ends. Counts of
    // 0 and 1 must give the two-level table.
    const Case cases[] = {
        {2, {{0, 128, 0}, {129, 255, 255}}},
        {3, {{0, 85, 0}, {86, 172, 129}, {173, 255, 255}}},
        {4, {{0, 64, 0}, {65, 130, 86}, {131, 196, 174}, {197, 255, 255}}},
        {5, {{0, 51, 0}, {52, 104, 65}, {105, 157, 131}, {158, 210, 197}, {211, 255, 255}}},
        {1, {{0, 128, 0}, {129, 255, 255}}},
        {0, {{0, 128, 0}, {129, 255, 255}}},
        {16, {{0, 16, 0}, {17, 34, 18}, {35, 52, 37}, {233, 250, 248}, {251, 255, 255}}},
        {255, {{0, 1, 0}, {2, 4, 2}, {5, 7, 5}, {254, 255, 254}}},
    };
    for (const Case& c : cases) {
        const auto t = CPosterize::Table(c.levels);
        for (const Range& r : c.ranges)
            for (int i = r.from; i <= r.to; ++i)
                ASSERT_EQ(t[std::size_t(i)], r.value) << c.levels << " at " << i;
    }
    EXPECT_EQ(CPosterize::Table(300), CPosterize::Table(255));
    auto distinct = [](const std::array<std::uint8_t, 256>& t) { return std::set<int>(t.begin(), t.end()).size(); };
    // The number of distinct outputs can be lower than the levels asked for. For 16, the first
    // step spans 0 to 16, thirteen steps of 18 inputs follow up to 250, and the last starts at
    // 251, which makes 15. For 255, two end steps of two inputs surround 84 steps of three, which
    // makes 86.
    EXPECT_EQ(distinct(CPosterize::Table(16)), 15u);
    EXPECT_EQ(distinct(CPosterize::Table(255)), 86u);
}

TEST_F(LevelTest, AddNoise)
{
    CDIBRef image = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(image.IsEmpty());
    CAddNoise noiseFilter;
    CAddNoiseParams p;
    p.density = 1000;
    p.amount = 40;
    p.seed = 7;
    CDIBRef first = ExpectSameForAnyThreadCount([&] { return noiseFilter.Apply(image, &p); }, "add noise");
    CDIBRef again = noiseFilter.Apply(image, &p);
    EXPECT_TRUE(samePixels(first, again)) << "a fixed function of the seed";
    int changed = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            changed += std::memcmp(first->GetRow(y) + 3 * x, image->GetRow(y) + 3 * x, 3) != 0;
    // The bound is 16320 of 19200 pixels, well under the expected share, because a selected pixel
    // may still draw zero noise or be clamped back to its old value.
    EXPECT_GT(changed, 160 * 120 * 85 / 100) << "about 1000 in 1024 get noise";
    // Rows do not repeat one another.
    EXPECT_NE(std::memcmp(first->GetRow(10), first->GetRow(11), 480), 0);
    p.seed = 0;
    CAddNoiseParams one = p;
    one.seed = 1;
    EXPECT_TRUE(samePixels(noiseFilter.Apply(image, &p), noiseFilter.Apply(image, &one))) << "seed 0 acts as 1";
    // Seeds above the range act as its top, 999.
    p.seed = 5000;
    CAddNoiseParams top = p;
    top.seed = 999;
    EXPECT_TRUE(samePixels(noiseFilter.Apply(image, &p), noiseFilter.Apply(image, &top)));
    p.monochrome = 1;
    CDIBRef mono = noiseFilter.Apply(image, &p);
    int grey = 0, noisy = 0;
    for (int x = 0; x < 160; ++x) {
        const std::uint8_t* q = mono->GetRow(50) + 3 * x;
        // Pixels that the density test passed over keep their colours, so only changed pixels are
        // required to be grey.
        if (std::memcmp(q, image->GetRow(50) + 3 * x, 3) != 0) {
            ++noisy;
            grey += q[0] == q[1] && q[1] == q[2];
        }
    }
    EXPECT_EQ(grey, noisy);
    p.monochrome = 0;
    // Lowest density with tint and reference colour together; this only asks that the filter
    // delivers a picture. The exact pixels of such mixes are compared in the next test.
    p.density = 1;
    p.addTint = 1;
    p.tintLimit = 0x00FF00FF;
    p.useReferenceColor = 1;
    EXPECT_FALSE(noiseFilter.Apply(image, &p).IsEmpty());
}

// The noise formula drawn one number at a time, with plain divisions: the
// filter's own road must give these pixels for every switch and extreme.
CDIBRef plainNoise(const CDIBRef& image, const CAddNoiseParams& p, CDIBRef out)
{
    const int w = image->GetWidth(), h = image->GetHeight();

    const int d = std::clamp(p.density, 1, 1000), a = std::clamp(p.amount, 1, 255), seed = std::clamp(p.seed, 1, 999);
    // Scales a draw of 0 to 32767 to the noise range. For amount 20, D is 40, half is 20 and s is
    // 819, so draw / s runs from 0 to 40 and the noise from -20 to 20. The integer division can
    // overshoot: amount 255 gives s = 64, and the top draw yields 511 - 255 = 256, which the final
    // clamp absorbs.
    const int D = 2 * a, half = D / 2, s = 32767 / D;
    int tint[3];
    // A limit of 0 is raised to 1 to avoid dividing by zero. A limit of 255 gives the divisor 128,
    // so the tint adds 0 to 255.
    for (int c = 0; c < 3; ++c)
        tint[c] = 32767 / std::max(1, int((p.tintLimit >> (8 * c)) & 0xFF)); // R, G, B
    // COLORREF keeps red in its low byte, so the shifts run downwards here to match the blue-first
    // order of the pixel bytes.
    const int ref[3] = {int((p.referenceColor >> 16) & 0xFF), int((p.referenceColor >> 8) & 0xFF),
                        int(p.referenceColor & 0xFF)}; // B, G, R
    for (int y = 0; y < h; ++y) {
        // Each row starts its own generator from the seed and the row number, so its pixels do not
        // depend on which rows were done before or on which thread.
        CrtRandom r(RowRandom::RowSeed(std::uint32_t(seed), y));
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* i = image->GetRow(y) + 3 * x;
            std::uint8_t* o = out->GetRow(y) + 3 * x;
            int e = 0;
            // Colours far from the reference get noise less often. A pixel 10 levels off in each
            // channel has e = 90, which uses up 90 of the density.
            if (p.useReferenceColor)
                for (int c = 0; c < 3; ++c)
                    e += 3 * std::abs(ref[c] - i[c]);
            // This draw is taken for every pixel, changed or not. A skipped pixel uses one number,
            // a grey one two, a coloured one four and a tinted one seven, so one draw more or less
            // would shift the rest of the row.
            if (r.Next() / 32 + e > d) {
                std::copy(i, i + 3, o);
                continue;
            }
            if (p.monochrome) {
                // The red byte is the base for all three channels, and the tint is not applied on
                // this path.
                o[0] = o[1] = o[2] = std::uint8_t(std::clamp(i[2] + r.Next() / s - half, 0, 255));
                continue;
            }
            int n[3]; // R, G, B as drawn
            // All three noise values are drawn before the first tint value. Merging the two loops
            // would hand the same numbers to other channels.
            for (int c = 0; c < 3; ++c)
                n[c] = r.Next() / s - half;
            if (p.addTint)
                for (int c = 0; c < 3; ++c)
                    n[c] += r.Next() / tint[c];
            // The draws are in red, green, blue order and the bytes in blue, green, red, hence the
            // index 2 - c.
            for (int c = 0; c < 3; ++c)
                o[c] = std::uint8_t(std::clamp(i[c] + n[2 - c], 0, 255));
        }
    }
    return out;
}

TEST_F(LevelTest, AddNoiseGivesThePlainFormulasPixels)
{
    // The second picture is taller than the rows whose generators run side
    // by side and ends in part of such a group; both widths leave pixels
    // past the last whole vector.
    CDIBRef images[] = {LavfiPicture(QStringLiteral("testsrc2"), 98, 30),
                        LavfiPicture(QStringLiteral("testsrc2"), 62, 70)};
    for (const CDIBRef& image : images)
        ASSERT_FALSE(image.IsEmpty());
    struct Case {
        int density, amount, tint, reference, mono;
        COLORREF tintLimit, referenceColor;
        int seed;
    };
    // The columns are density, amount, tint, reference, mono, tint limit, reference colour and
    // seed. The row with -4, -7 and -3 must act as 1, 1 and 1, and amount 300 as 255.
    const Case cases[] = {
        {1000, 20, 0, 0, 0, 0, 0, 1},          {500, 32, 0, 0, 0, 0, 0, 3},
        {1000, 1, 0, 0, 0, 0, 0, 999},         {1000, 255, 0, 0, 0, 0, 0, 42},
        {1000, 300, 0, 0, 0, 0, 0, 5},         {-4, -7, 0, 0, 0, 0, 0, -3},
        {700, 40, 0, 0, 1, 0, 0, 11},          {1000, 255, 0, 0, 1, 0, 0, 12},
        {1000, 30, 1, 0, 0, 0x00FF01FF, 0, 8}, {900, 200, 1, 0, 0, 0x00000000, 0, 9},
        {1000, 7, 1, 0, 0, 0x00010101, 0, 10}, {1000, 50, 0, 1, 0, 0, 0x00808080, 13},
        {1000, 50, 1, 1, 0, 0x00406080, 0x00FF0000, 14}, {800, 90, 0, 1, 1, 0, 0x0000FF00, 15},
        // Divisors of every kind: odd, just above and below powers of two.
        {1000, 77, 1, 0, 0, 0x00FE7F03, 0, 16}, {1000, 129, 0, 0, 1, 0, 0, 17},
        {950, 128, 1, 0, 0, 0x00817F02, 0, 18},
    };
    for (const CDIBRef& image : images) {
        const int w = image->GetWidth(), h = image->GetHeight();
        for (const Case& c : cases) {
            CAddNoiseParams p;
            p.density = c.density, p.amount = c.amount, p.addTint = c.tint, p.useReferenceColor = c.reference;
            p.monochrome = c.mono, p.tintLimit = c.tintLimit, p.referenceColor = c.referenceColor, p.seed = c.seed;
            CAddNoise filter;
            CDIBRef out = filter.Apply(image, &p);
            ASSERT_FALSE(out.IsEmpty());
            EXPECT_TRUE(samePixels(out, plainNoise(image, p, make(w, h, 24))))
                << w << " x " << h << ": density " << c.density << " amount " << c.amount << " tint " << c.tint
                << " reference " << c.reference << " mono " << c.mono;
        }
    }
}

TEST_F(LevelTest, ThreadsAndFormats)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("mandelbrot"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    CSolarizeParams s;
    CPosterizeParams q;
    CThresholdParams t;
    // The filter is created inside the lambda, so every run starts with a new object and default
    // parameters.
    ExpectSameForAnyThreadCount([&] { CSolarize f; return f.Apply(picture, &s); }, "solarize");
    ExpectSameForAnyThreadCount([&] { CPosterize f; return f.Apply(picture, &q); }, "posterize");
    ExpectSameForAnyThreadCount([&] { CThreshold f; return f.Apply(picture, &t); }, "threshold");
    CPosterize f;
    CDIBRef wide = noise(20, 20, 32);
    CDIBRef out = f.Apply(wide, &q);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), PF_BGRA32) << "converted and back";
}

} // namespace
