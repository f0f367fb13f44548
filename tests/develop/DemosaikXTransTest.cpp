#include "DemosaicFixtures.h"
#include "DevelopImageTest.h"
#include "pimage/FilterTestSupport.h"

#include "develop/filters/CDemosaik.h"
#include "develop/filters/CDemosaikXTrans.h"
#include "pimage/DevelopFilterParams.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using develop::CDemosaik;
using develop::CPattern6x6Demosaic;
using pimage::CDemosaikParams;
using pimage::CDIBRef;
using namespace demosaic_fixtures;

namespace {

// Keeps each pixel's sample of its 6 x 6 pattern colour, clears the rest.
CDIBRef mosaic6x6(const CDIBRef& picture)
{
    const int w = picture->GetWidth(), h = picture->GetHeight();
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int k = CPattern6x6Demosaic::PatternColour(r, c);
            std::uint16_t* out = px(d, r, c);
            std::memset(out, 0, 8);
            out[k] = px(picture, r, c)[k];
        }
    return d;
}

CDemosaikParams params6x6()
{
    CDemosaikParams p;
    p.method = int(CDemosaik::kPattern6x6);
    p.variant = 1;
    return p;
}

CDIBRef demosaic(const CDIBRef& source, const CDemosaikParams& p = params6x6())
{
    CDemosaik filter;
    return filter.Apply(source, &p);
}

// Rows top .. top + h - 1 of a picture.
CDIBRef rowsOf(const CDIBRef& d, int top, int h)
{
    CDIBRef part = pimage::GetDIBFactoryHandle()->GetDIB(d->GetWidth(), h, 64);
    for (int r = 0; r < h; ++r)
        std::memcpy(part->GetRow(r), d->GetRow(top + r), std::size_t(d->GetWidth()) * 8);
    return part;
}

// Every pixel has all three channels set (the gradients used have none
// at zero), i.e. no pixel was left as a bare mosaic sample.
bool everyPixelFilled(const CDIBRef& d)
{
    for (int r = 0; r < d->GetHeight(); ++r)
        for (int c = 0; c < d->GetWidth(); ++c)
            for (int k = 0; k < 3; ++k)
                if (px(d, r, c)[k] == 0)
                    return false;
    return true;
}

// The road alone on a copy of a mosaic, on `threads` threads.
CDIBRef runRoad(const CDIBRef& mosaic, const CPattern6x6Demosaic::Layout* layout, bool* ok, int threads = 0)
{
    CDIBRef copy = pimage::GetDIBFactoryHandle()->CopyDIB(mosaic);
    std::vector<std::uint16_t*> rows;
    for (int r = 0; r < copy->GetHeight(); ++r)
        rows.push_back(reinterpret_cast<std::uint16_t*>(copy->GetRow(r)));
    *ok = CPattern6x6Demosaic::Run(rows.data(), copy->GetWidth(), copy->GetHeight(), nullptr, nullptr, 0, 1, threads,
                                   layout);
    return copy;
}

class DemosaikXTransTest : public DevelopImageTest {};

} // namespace

TEST_F(DemosaikXTransTest, LayoutHasTwentyGreensAndEveryColourNearEverySite)
{
    int greens = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            greens += CPattern6x6Demosaic::PatternColour(r, c) == 1;
            // The colour completion needs a red and a blue around every
            // site of another colour.
            for (int k : {0, 2}) {
                if (CPattern6x6Demosaic::PatternColour(r, c) == k)
                    continue;
                bool found = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        found = found || ((dy || dx) && CPattern6x6Demosaic::PatternColour(r + dy, c + dx) == k);
                EXPECT_TRUE(found) << r << "," << c << " colour " << k;
            }
        }
    EXPECT_EQ(greens, 20);
    EXPECT_EQ(CPattern6x6Demosaic::PatternColour(-1, -1), CPattern6x6Demosaic::PatternColour(5, 5));
}

TEST_F(DemosaikXTransTest, RestoresTheKnownPictures)
{
    // Sizes give several tiles across and partial tiles at the edges.
    const CDIBRef gradient = gradientPicture(600, 400);
    const CDIBRef smooth = demosaic(mosaic6x6(gradient));
    ASSERT_FALSE(smooth.IsEmpty());
    EXPECT_GE(psnr(smooth, gradient, 0), 38.0) << "gradient";

    const CDIBRef patches = patchPicture(320, 288);
    const CDIBRef flat = demosaic(mosaic6x6(patches));
    ASSERT_FALSE(flat.IsEmpty());
    int worst = 0;
    for (int r = 0; r < 288; ++r)
        for (int c = 0; c < 320; ++c) {
            if (std::abs(r - 144) < 12 || std::abs(c - 160) < 12)
                continue;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(px(flat, r, c)[k]) - int(px(patches, r, c)[k])));
        }
    EXPECT_LE(worst, 1) << "flat patches";

    const CDIBRef detail = detailedPicture(640, 480);
    if (detail.IsEmpty())
        GTEST_SKIP() << "ffmpeg gave no testsrc2 picture";
    const CDIBRef out = demosaic(mosaic6x6(detail));
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_GE(psnr(out, detail, 0), 30.0) << "testsrc2";
}

TEST_F(DemosaikXTransTest, SameOutputForAnyThreadCount)
{
    const CDIBRef detail = detailedPicture(400, 320);
    const CDIBRef source = mosaic6x6(detail.IsEmpty() ? gradientPicture(400, 320) : detail);
    ExpectSameForAnyThreadCount([&] { return demosaic(source); }, "6x6 demosaic");

    // The road's own thread count, past the 16 bands too.
    CDIBRef first;
    for (int threads : {1, 2, 3, 7, 16, 40}) {
        bool ok = false;
        const CDIBRef out = runRoad(source, nullptr, &ok, threads);
        ASSERT_TRUE(ok);
        if (first.IsEmpty())
            first = out;
        else
            EXPECT_TRUE(samePixels(first, out)) << threads << " threads";
    }
}

// Each output pixel depends only on the mosaic within 16 pixels of it, so
// rows of a short crop (started on a whole period) must match the same
// rows of the tall picture exactly: a band reading another band's output,
// or rows skipped or read above the image, shows up here.
TEST_F(DemosaikXTransTest, ShortImagesMatchTheSameRowsOfATallOne)
{
    const CDIBRef detail = detailedPicture(300, 600);
    const CDIBRef picture = detail.IsEmpty() ? gradientPicture(300, 600) : detail;
    const CDIBRef tall = demosaic(mosaic6x6(picture));
    ASSERT_FALSE(tall.IsEmpty());
    for (int h : {33, 34, 40, 100, 271, 272, 290}) {
        SCOPED_TRACE(testing::Message() << h << " rows");
        const int top = 60;
        const CDIBRef part = demosaic(mosaic6x6(rowsOf(picture, top, h)));
        ASSERT_FALSE(part.IsEmpty());
        int differing = 0;
        for (int r = 16; r < h - 16; ++r)
            for (int c = 16; c < 300 - 16; ++c)
                differing += std::memcmp(px(part, r, c), px(tall, top + r, c), 6) != 0;
        EXPECT_EQ(differing, 0);
    }
    // Images with no interior or hardly any still come out whole (one row
    // holds no blue near its first columns, so it is only demosaiced).
    for (int h : {1, 2, 5, 16, 31, 32, 33, 50}) {
        const CDIBRef g = gradientPicture(64, h);
        const CDIBRef out = demosaic(mosaic6x6(g));
        ASSERT_FALSE(out.IsEmpty()) << h;
        if (h > 1) {
            EXPECT_TRUE(everyPixelFilled(out)) << h << " rows";
        }
    }
}

// A sensor's layout of another phase (or a crop of the mosaic) gives the
// same pixels as the default layout at the matching place.
TEST_F(DemosaikXTransTest, ShiftedLayoutsMatchTheDefaultAtTheirPlace)
{
    const CDIBRef detail = detailedPicture(320, 320);
    const CDIBRef picture = detail.IsEmpty() ? gradientPicture(320, 320) : detail;
    const CDIBRef whole = mosaic6x6(picture);
    bool ok = false;
    const CDIBRef reference = runRoad(whole, nullptr, &ok);
    ASSERT_TRUE(ok);
    for (const auto& [dy, dx] : {std::pair{1, 2}, std::pair{3, 5}, std::pair{5, 0}}) {
        SCOPED_TRACE(testing::Message() << "shift " << dy << "," << dx);
        const int w = 320 - dx, h = 320 - dy;
        CDIBRef part = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
        for (int r = 0; r < h; ++r)
            std::memcpy(part->GetRow(r), px(whole, r + dy, dx), std::size_t(w) * 8);
        CPattern6x6Demosaic::Layout layout{};
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                layout[std::size_t(r)][std::size_t(c)] =
                    std::uint8_t(CPattern6x6Demosaic::PatternColour(r + dy, c + dx));
        const CDIBRef out = runRoad(part, &layout, &ok);
        ASSERT_TRUE(ok);
        int differing = 0;
        for (int r = 16; r < h - 16; ++r)
            for (int c = 16; c < w - 16; ++c)
                differing += std::memcmp(px(out, r, c), px(reference, r + dy, c + dx), 6) != 0;
        EXPECT_EQ(differing, 0);

        // The same through the filter's parameters.
        CDemosaikParams p = params6x6();
        p.layout6x6 = layout;
        const CDIBRef filtered = demosaic(part, p);
        ASSERT_FALSE(filtered.IsEmpty());
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                differing += std::memcmp(px(filtered, r, c), px(out, r, c), 6) != 0;
        EXPECT_EQ(differing, 0) << "through the filter";
    }
    CPattern6x6Demosaic::Layout bad = CPattern6x6Demosaic::DefaultLayout();
    bad[2][3] = 3;
    runRoad(whole, &bad, &ok);
    EXPECT_FALSE(ok) << "a fourth colour is refused";
}

TEST_F(DemosaikXTransTest, AnImageAlreadyDemosaicedIsReturnedUnchanged)
{
    const CDIBRef source = mosaic6x6(gradientPicture(96, 96));
    source->AddUserFlags(develop::kDemosaicedFlag);
    CDemosaikParams p = params6x6();
    p.applyChannelGains = 1;
    p.channelGains = {2.0, 1.0, 1.5, 1.0};
    const CDIBRef out = demosaic(source, p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_TRUE(samePixels(out, source)) << "not even colour-balanced";

    const CDIBRef plain = mosaic6x6(gradientPicture(96, 96));
    const CDIBRef done = demosaic(plain, p);
    ASSERT_FALSE(done.IsEmpty());
    EXPECT_FALSE(samePixels(done, plain)) << "without the flag it is demosaiced";
}

TEST_F(DemosaikXTransTest, MultipliersBalanceAndComeBack)
{
    // A grey card seen through the multipliers: balanced it is grey, so
    // each channel comes back to its own mosaic level.
    const std::array<double, 3> gains = {2.0, 1.0, 1.6};
    const CDIBRef card =
        colourPicture(128, 128, [&](int, int) { return Rgb{int(30000 / gains[0]), 30000, int(30000 / gains[2])}; });
    CDemosaikParams p = params6x6();
    p.applyChannelGains = 1;
    p.channelGains = {gains[0], gains[1], gains[2], 1.0};
    const CDIBRef out = demosaic(mosaic6x6(card), p);
    ASSERT_FALSE(out.IsEmpty());
    int worst = 0;
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) {
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(px(out, r, c)[k]) - int(px(card, r, c)[k])));
            EXPECT_EQ(px(out, r, c)[3], 15000) << "balanced green in channel 3";
        }
    EXPECT_LE(worst, 2);
}

namespace {

struct StopAfter {
    std::atomic<int> calls{0};
    int stopAt = 1;
    static int callback(void* context, std::uint32_t, std::uint32_t)
    {
        auto* s = static_cast<StopAfter*>(context);
        return ++s->calls >= s->stopAt ? 0 : 1;
    }
};

} // namespace

TEST_F(DemosaikXTransTest, StopGivesNoImageAndConcurrentRunsStopOnlyThemselves)
{
    const CDIBRef source = mosaic6x6(gradientPicture(600, 600));
    const CDIBRef before = pimage::GetDIBFactoryHandle()->CopyDIB(source);
    // Without multipliers every report comes from the tiles, at least
    // three of them on the calling thread.
    for (int stopAt : {1, 2}) {
        StopAfter stop;
        stop.stopAt = stopAt;
        CDemosaikParams p = params6x6();
        p.applyChannelGains = 0;
        p.progressCallback = StopAfter::callback;
        p.progressContext = &stop;
        EXPECT_TRUE(demosaic(source, p).IsEmpty()) << stopAt;
        EXPECT_EQ(stop.calls.load(), stopAt) << "no report after the stop";
        EXPECT_TRUE(samePixels(source, before)) << "the caller's mosaic is kept";
    }
    {
        StopAfter never;
        never.stopAt = 1 << 30;
        CDemosaikParams p = params6x6();
        p.applyChannelGains = 0;
        p.progressCallback = StopAfter::callback;
        p.progressContext = &never;
        EXPECT_FALSE(demosaic(source, p).IsEmpty());
        EXPECT_GT(never.calls.load(), 0);
    }

    // One run stopped at its first report while another runs alongside:
    // the other completes and equals a run on its own.
    const CDIBRef alone = demosaic(source);
    ASSERT_FALSE(alone.IsEmpty());
    for (int round = 0; round < 3; ++round) {
        StopAfter early;
        CDemosaikParams stopped = params6x6();
        stopped.applyChannelGains = 0;
        stopped.progressCallback = StopAfter::callback;
        stopped.progressContext = &early;
        CDIBRef other;
        std::thread t([&] { other = demosaic(source); });
        EXPECT_TRUE(demosaic(source, stopped).IsEmpty());
        t.join();
        ASSERT_FALSE(other.IsEmpty()) << "round " << round;
        EXPECT_TRUE(samePixels(other, alone)) << "round " << round;
    }
}
