/*
 * Runs the red-eye filter on small drawn pictures and checks exact pixels, the eye rectangles it
 * reports and its handling of odd input. Eye positions are fractions of the full picture's width
 * and height, and eye sizes are radii as fractions of its diagonal. SetContext comes before Apply
 * and gives the region the source covers, the full and target sizes, and optional settings whose
 * geometry moves the eyes. EyeRects is read after Apply. Test coordinates mostly count rows from
 * the top, while images store the bottom row first.
 */
#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDevelopRedEye.h"

#include <cmath>

using develop::CDevelopParams;
using develop::CDevelopRedEye;
using develop::CRedEyeParams;
using pimage::CDIBRef;

namespace {

class DevelopRedEyeTest : public DevelopImageTest {
protected:
    struct RGB {
        int r, g, b;
        bool operator==(const RGB&) const = default;
    };
    CDIBRef filled(int w, int h, RGB c)
    {
        CDIBRef d = make(w, h, 24);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                set(d, x, y, c);
        return d;
    }
    static void set(const CDIBRef& d, int x, int topDownY, RGB c)
    {
        // Row 0 is the bottom of the picture, so top row 0 of 41 is stored row 40. A 24-bit pixel
        // is stored as blue, green, red.
        std::uint8_t* p = d->GetRow(d->GetHeight() - 1 - topDownY) + 3 * x;
        p[0] = std::uint8_t(c.b), p[1] = std::uint8_t(c.g), p[2] = std::uint8_t(c.r);
    }
    static RGB get(const CDIBRef& d, int x, int topDownY)
    {
        const std::uint8_t* p = d->GetRow(d->GetHeight() - 1 - topDownY) + 3 * x;
        return {p[2], p[1], p[0]};
    }
    // One eye whose rectangle is (0, 0, 40, 40) on a 41 x 41 picture.
    static CRedEyeParams oneEye(double amount)
    {
        CRedEyeParams p;
        p.eyePositions = {{20.0 / 41, 20.0 / 41}};
        // The diagonal of the picture is sqrt(2 * 41 * 41), so the radius comes to 20.001 pixels
        // around centre 20. The small excess keeps rounding error from pulling the radius below 20
        // and moving the rectangle's edges off 0 and 40.
        p.eyeSizes = {20.001 / std::sqrt(2.0 * 41 * 41)};
        p.darkeningAmounts = {amount};
        return p;
    }
    CDIBRef run(CDevelopRedEye& filter, const CDIBRef& src, const CRedEyeParams& p)
    {
        // The region is the whole picture and the full and target sizes are equal, so eyes are
        // neither scaled nor shifted.
        filter.SetContext({0, 0, src->GetWidth(), src->GetHeight()}, {src->GetWidth(), src->GetHeight()},
                          {src->GetWidth(), src->GetHeight()}, nullptr, nullptr);
        return filter.Apply(src, &p);
    }
};

} // namespace

TEST_F(DevelopRedEyeTest, WorkedPixelsAtTheCentre)
{
    struct Case {
        RGB in;
        double amount;
        RGB out;
    };
    // Amount 0 still removes the red, turning pure red into grey 128, and amount 1 darkens that to
    // 32. Neutral grey stays as it is and a green pixel hardly moves, from 200 to 198.
    const Case cases[] = {
        {{255, 0, 0}, 1.0, {32, 32, 32}},    {{255, 0, 0}, 0.0, {128, 128, 128}},
        {{200, 40, 50}, 1.0, {27, 27, 27}},  {{200, 40, 50}, 0.5, {73, 73, 73}},
        {{120, 120, 120}, 1.0, {120, 120, 120}}, {{40, 200, 50}, 1.0, {40, 198, 50}},
    };
    // One filter serves all the cases, so nothing it keeps from one amount may affect the next.
    CDevelopRedEye filter;
    for (const Case& c : cases) {
        // The trace packs the colour into one number: 200, 40, 50 reads as 200040050.
        SCOPED_TRACE(c.in.r * 1000000 + c.in.g * 1000 + c.in.b);
        const CDIBRef src = filled(41, 41, c.in);
        const CDIBRef out = run(filter, src, oneEye(c.amount));
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(filter.EyeRects().size(), 1u);
        EXPECT_EQ(filter.EyeRects()[0], (pimage::RECT{0, 0, 40, 40}));
        EXPECT_EQ(get(out, 20, 20), c.out);
    }
}

TEST_F(DevelopRedEyeTest, WeightsFallOffTowardTheEdge)
{
    CDevelopRedEye filter;
    const CDIBRef src = filled(41, 41, {255, 0, 0});
    const CDIBRef out = run(filter, src, oneEye(1.0));
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(get(out, 20, 20), (RGB{32, 32, 32}));
    // Half way out the pixel is still pure grey, only less dark. At distance 15 the red returns:
    // 191, 64, 64 lies midway between the source red and the undarkened grey 128.
    EXPECT_EQ(get(out, 30, 20), (RGB{73, 73, 73}));
    EXPECT_EQ(get(out, 35, 20), (RGB{191, 64, 64}));
    EXPECT_EQ(get(out, 40, 20), (RGB{255, 0, 0})); // on the circle: outside
    EXPECT_EQ(get(out, 20, 0), (RGB{255, 0, 0}));
    // Inside the eye's rectangle but about 24 pixels from the centre, so beyond the circle of 20.
    EXPECT_EQ(get(out, 3, 3), (RGB{255, 0, 0}));

    // 16 bits per channel; the fourth channel is never written.
    CDIBRef wide = make(41, 41, 64);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            auto* p = reinterpret_cast<std::uint16_t*>(wide->GetRow(y)) + 4 * x;
            // With 64 bits red is the first channel, not the third as in the 24-bit pictures.
            p[0] = 65535, p[1] = 0, p[2] = 0, p[3] = 1234;
        }
    const CDIBRef wideOut = run(filter, wide, oneEye(1.0));
    ASSERT_FALSE(wideOut.IsEmpty());
    // Row 20 is the middle of 41 rows from either end, so no flip is needed.
    const auto* centre = reinterpret_cast<const std::uint16_t*>(wideOut->GetRow(20)) + 4 * 20;
    EXPECT_EQ(centre[0], 8192);
    EXPECT_EQ(centre[1], 8192);
    EXPECT_EQ(centre[2], 8192);
    EXPECT_EQ(centre[3], 1234);
    // Back to 8 bits: the tables follow the depth.
    EXPECT_EQ(get(run(filter, src, oneEye(1.0)), 20, 20), (RGB{32, 32, 32}));
}

TEST_F(DevelopRedEyeTest, ListsRegionsAndScaling)
{
    CDevelopRedEye filter;
    const CDIBRef src = filled(41, 41, {255, 0, 0});
    CRedEyeParams p = oneEye(1.0);
    // Lists of unequal length are handled in two ways: too few sizes gives an empty image, while
    // too few amounts gives the source back unchanged, as does a set with no eyes.
    p.eyePositions.push_back({0.2, 0.2});
    EXPECT_TRUE(run(filter, src, p).IsEmpty()); // two positions, one size
    p.eyeSizes.push_back(0.05);
    EXPECT_TRUE(sameImage(run(filter, src, p), src)); // two eyes, one amount
    EXPECT_TRUE(sameImage(run(filter, src, CRedEyeParams()), src));

    // A source whose size is not the region's.
    filter.SetContext({0, 0, 41, 42}, {41, 41}, {41, 41}, nullptr, nullptr);
    EXPECT_TRUE(filter.Apply(src, &p).IsEmpty());

    // Scaled from the full picture to the target without settings.
    const CDIBRef small = filled(1000, 750, {10, 10, 10});
    CRedEyeParams eye;
    eye.eyePositions = {{0.5, 0.5}};
    // The full diagonal is 5000, so the radius is 50 there and 12.5 at quarter size. Around the
    // centre 500, 375 this gives 487.5 to 512.5 and 362.5 to 387.5, cut down to whole numbers.
    eye.eyeSizes = {0.01};
    eye.darkeningAmounts = {1};
    filter.SetContext({0, 0, 1000, 750}, {4000, 3000}, {1000, 750}, nullptr, nullptr);
    ASSERT_FALSE(filter.Apply(small, &eye).IsEmpty());
    EXPECT_EQ(filter.EyeRects()[0], (pimage::RECT{487, 362, 512, 387}));

    // Damaged eyes never crash: sizes of zero, below zero or not numbers.
    for (double size : {0.0, -0.5, std::nan(""), 1e9}) {
        // The amount is not a number either. An image must still come back, but its pixels are not
        // checked.
        CRedEyeParams bad = oneEye(std::nan(""));
        bad.eyeSizes = {size};
        filter.SetContext({0, 0, 41, 41}, {41, 41}, {41, 41}, nullptr, nullptr);
        const CDIBRef out = filter.Apply(src, &bad);
        EXPECT_FALSE(out.IsEmpty());
    }
}

// Red discs drawn on the undeveloped picture are found on a turned, cropped
// and halved develop of it.
TEST_F(DevelopRedEyeTest, DiscsAreFoundThroughTheGeometry)
{
    const int W = 320, H = 240;
    struct Disc {
        int x, y;
    };
    const Disc discs[] = {{110, 100}, {210, 100}, {160, 170}};
    CDIBRef full = make(W, H, 64);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            auto* p = reinterpret_cast<std::uint16_t*>(full->GetRow(H - 1 - y)) + 4 * x;
            // A face-like warm background with a little shading.
            p[0] = std::uint16_t(52000 - 40 * y), p[1] = std::uint16_t(38000 - 30 * y), p[2] = 30000, p[3] = 65535;
            for (const Disc& d : discs)
                if (std::hypot(x - d.x, y - d.y) <= 9) {
                    p[0] = 60000, p[1] = 8000, p[2] = 9000;
                }
        }
    CDevelopParams settings;
    settings.m_pRotation->Active = 1;
    settings.m_pRotation->Rotate90 = 1;
    settings.m_pCrop->Active = 1;
    settings.m_pCrop->Left = 0.1, settings.m_pCrop->Top = 0.05, settings.m_pCrop->Right = 0.95,
    settings.m_pCrop->Bottom = 0.9;
    develop::CDevelopProcessor processor;
    processor.SetRenderRequest(develop::RawDevelopInput());
    const CDIBRef developed = processor.ApplyGeometry(full, settings, false, false, false, false, 0, nullptr, false);
    ASSERT_FALSE(developed.IsEmpty());
    // Half size, 2 x 2 means.
    const int Wt = developed->GetWidth() / 2, Ht = developed->GetHeight() / 2;
    CDIBRef target = make(Wt, Ht, 64);
    for (int y = 0; y < Ht; ++y)
        for (int x = 0; x < Wt; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += reinterpret_cast<const std::uint16_t*>(developed->GetRow(2 * y + k / 2))[4 * (2 * x + k % 2) + c];
                reinterpret_cast<std::uint16_t*>(target->GetRow(y))[4 * x + c] = std::uint16_t(sum / 4);
            }

    double meanRed[3] = {};
    const double amounts[3] = {0.0, 0.5, 1.0};
    for (int a = 0; a < 3; ++a) {
        CRedEyeParams p;
        for (const Disc& d : discs) {
            p.eyePositions.push_back({double(d.x) / W, double(d.y) / H});
            // The diagonal of 320 x 240 is 400, so the radius is 12 pixels there and 6 in the
            // halved target, which leaves a margin around the drawn disc.
            p.eyeSizes.push_back(12.0 / 400);
            p.darkeningAmounts.push_back(amounts[a]);
        }
        CDevelopRedEye filter;
        // Positions refer to the undeveloped picture, so the filter needs its size and the
        // settings to carry them through the turn and crop.
        filter.SetContext({0, 0, Wt, Ht}, {W, H}, {Wt, Ht}, nullptr, &settings);
        const CDIBRef out = filter.Apply(target, &p);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(filter.EyeRects().size(), 3u);
        double sum = 0;
        int n = 0, changedOutside = 0;
        for (const pimage::RECT& rc : filter.EyeRects()) {
            const double cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
            for (int y = 0; y < Ht; ++y)
                for (int x = 0; x < Wt; ++x) {
                    const int stored = Ht - 1 - y;
                    const auto* o = reinterpret_cast<const std::uint16_t*>(out->GetRow(stored)) + 4 * x;
                    const auto* s = reinterpret_cast<const std::uint16_t*>(target->GetRow(stored)) + 4 * x;
                    const double dist = std::hypot(x - cx, y - cy);
                    // Staying 1.5 pixels inside the disc's edge avoids blended edge pixels and
                    // allows for the centre being cut to whole pixels.
                    if (dist <= 3) { // inside the drawn disc (radius 4.5 here)
                        EXPECT_LT(o[0], o[1] + o[2]) << x << "," << y;
                        EXPECT_GT(s[0], s[1] + s[2]) << x << "," << y; // the disc was found
                        sum += o[0];
                        ++n;
                    }
                    // Another eye's circle may rightly change a pixel far from this one, so a
                    // pixel counts as outside only when all the circles miss it.
                    bool outsideAll = true;
                    for (const pimage::RECT& other : filter.EyeRects())
                        outsideAll = outsideAll
                                     && std::hypot(x - (other.left + other.right) / 2, y - (other.top + other.bottom) / 2)
                                            >= (other.right - other.left) * 0.5;
                    // Eight bytes are all four 16-bit channels, so the fourth is covered too.
                    if (outsideAll && std::memcmp(o, s, 8) != 0)
                        ++changedOutside;
                }
        }
        EXPECT_EQ(changedOutside, 0);
        // Three full discs of radius 3 hold 29 pixels each, 87 in all. The bound keeps the test
        // from passing with hardly any pixel examined.
        EXPECT_GT(n, 40);
        meanRed[a] = sum / std::max(n, 1);
    }
    EXPECT_GT(meanRed[0], meanRed[1]);
    EXPECT_GT(meanRed[1], meanRed[2]);
}

// A region of the target corrected alone gets the pixels of the same part
// of the whole corrected target.
TEST_F(DevelopRedEyeTest, ARegionMatchesThePartOfTheWhole)
{
    const int W = 120, H = 90;
    CDIBRef whole = filled(W, H, {60, 40, 30});
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (std::hypot(x - 70, y - 30) < 8 || std::hypot(x - 30, y - 60) < 6)
                set(whole, x, y, {230, 20, 30});
    CRedEyeParams p;
    p.eyePositions = {{70.0 / W, 30.0 / H}, {30.0 / W, 60.0 / H}};
    p.eyeSizes = {10.0 / 150, 8.0 / 150};
    p.darkeningAmounts = {0.8, 0.3};
    CDevelopRedEye filter;
    const CDIBRef all = run(filter, whole, p);
    ASSERT_FALSE(all.IsEmpty());
    // The first eye spans 60 to 80 across and 20 to 40 down, within the region. The second ends at
    // x = 38, left of it, and must leave the part alone.
    const pimage::RECT region{50, 20, 110, 75};
    CDIBRef part = make(60, 55, 24);
    // 54 is the last of the part's 55 rows and 180 bytes are its 60 pixels. Picture row 20 goes
    // from stored row 69 of the whole to row 54 of the part.
    for (int y = region.top; y < region.bottom; ++y)
        std::memcpy(part->GetRow(54 - (y - region.top)), whole->GetRow(H - 1 - y) + 3 * region.left, 180);
    // The region is given in target pixels, while p keeps its fractions of the full picture.
    filter.SetContext(region, {W, H}, {W, H}, nullptr, nullptr);
    const CDIBRef corrected = filter.Apply(part, &p);
    ASSERT_FALSE(corrected.IsEmpty());
    for (int y = region.top; y < region.bottom; ++y)
        EXPECT_EQ(std::memcmp(corrected->GetRow(54 - (y - region.top)), all->GetRow(H - 1 - y) + 3 * region.left, 180), 0)
            << y;
    // Without this, a filter that changed nothing would pass the comparison above.
    EXPECT_FALSE(sameImage(all, whole));
}
