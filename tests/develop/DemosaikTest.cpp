#include "DemosaicFixtures.h"
#include "DevelopImageTest.h"
#include "MosaicPattern.h"
#include "DevelopReferences.h"

#include "develop/filters/BayerRowsAvx2.h"
#include "develop/filters/CDemosaik.h"
#include "develop/filters/SharedOpenCLContext.h"
#include "pimage/DevelopFilterParams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using develop::CDemosaik;
using pimage::CDemosaikParams;
using pimage::CDIBRef;
using namespace demosaic_fixtures;

namespace {

std::uint32_t patternWord(int a, int b, int c, int d)
{
    return MosaicPatternWord(a, b, c, d);
}

struct Phase {
    const char* name;
    std::uint32_t word;
};
const Phase kPhases[] = {{"RGGB", patternWord(0, 1, 1, 2)},
                         {"GRBG", patternWord(1, 0, 2, 1)},
                         {"GBRG", patternWord(1, 2, 0, 1)},
                         {"BGGR", patternWord(2, 1, 1, 0)}};

// Keeps each pixel's sample of its pattern colour, clears the rest.
CDIBRef mosaic(const CDIBRef& picture, std::uint32_t word, const std::array<double, 3>& gains = {1, 1, 1})
{
    const int w = picture->GetWidth(), h = picture->GetHeight();
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int k = CDemosaik::ColorAt(word, r, c);
            std::uint16_t* out = px(d, r, c);
            std::memset(out, 0, 8);
            out[k] = std::uint16_t(std::lround(px(picture, r, c)[k == 3 ? 1 : k] / gains[std::size_t(k == 3 ? 1 : k)]));
        }
    return d;
}

// A zone plate in luminance with colours that follow it, as real scenes
// do; rings reach a third of the sampling rate in the corners.
CDIBRef zonePlate(int w, int h)
{
    return colourPicture(w, h, [&](int r, int c) {
        const double x = double(c) / w, y = double(r) / h;
        const double d2 = double((c - w / 2) * (c - w / 2) + (r - h / 2) * (r - h / 2));
        const double l = 30000 + 20000 * std::cos(0.0004 * d2 * (640.0 / w) * (640.0 / w));
        return Rgb{int(l * 0.8 + 3000 + 2000 * x), int(l), int(l * 0.6 + 9000 * y)};
    });
}

CDemosaikParams paramsFor(std::uint32_t word, int quality)
{
    CDemosaikParams p;
    p.method = int(word);
    p.variant = quality;
    return p;
}

struct DemosaikProgress {
    std::vector<std::uint32_t> values;
    std::uint32_t stopAt = 1000;
    static int callback(void* context, std::uint32_t done, std::uint32_t total)
    {
        auto* log = static_cast<DemosaikProgress*>(context);
        EXPECT_EQ(total, 100u);
        log->values.push_back(done);
        return done >= log->stopAt ? 0 : 1;
    }
};

class DemosaikTest : public DevelopImageTest {};

} // namespace

TEST_F(DemosaikTest, EveryPhaseAndQualityRestoresThePicture)
{
    const CDIBRef gradient = gradientPicture(96, 80);
    const CDIBRef patches = patchPicture(96, 80);
    const CDIBRef detail = detailedPicture(320, 240);
    const CDIBRef zone = zonePlate(320, 240);
    for (const Phase& phase : kPhases) {
        double detailQuick = 0;
        for (int quality : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << phase.name << " quality " << quality);
            CDemosaik filter;
            const CDemosaikParams p = paramsFor(phase.word, quality);

            const CDIBRef flat = filter.Apply(mosaic(patches, phase.word), &p);
            ASSERT_FALSE(flat.IsEmpty());
            int worst = 0;
            for (int r = 8; r < 72; ++r)
                for (int c = 8; c < 88; ++c) {
                    if (std::abs(r - 40) < 8 || std::abs(c - 48) < 8)
                        continue;
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(int(px(flat, r, c)[k]) - int(px(patches, r, c)[k])));
                }
            EXPECT_LE(worst, 1) << "flat patches";

            const CDIBRef smooth = filter.Apply(mosaic(gradient, phase.word), &p);
            ASSERT_FALSE(smooth.IsEmpty());
            EXPECT_GE(psnr(smooth, gradient, 0), 40.0);

            const CDIBRef rings = filter.Apply(mosaic(zone, phase.word), &p);
            ASSERT_FALSE(rings.IsEmpty());
            EXPECT_GE(psnr(rings, zone, 8), 45.0) << "zone plate";

            if (detail.IsEmpty())
                continue;
            const CDIBRef out = filter.Apply(mosaic(detail, phase.word), &p);
            ASSERT_FALSE(out.IsEmpty());
            const double db = psnr(out, detail, 0);
            EXPECT_GE(db, 30.0) << "testsrc2";
            if (quality == 0)
                detailQuick = db;
            else
                EXPECT_GE(db, detailQuick - 0.05) << "full quality below quick";
        }
    }
    if (detail.IsEmpty())
        GTEST_SKIP() << "ffmpeg gave no testsrc2 picture";
}

TEST_F(DemosaikTest, SameOutputForAnyThreadCount)
{
    const CDIBRef picture = patchPicture(64, 64);
    const CDIBRef detail = detailedPicture(96, 72);
    const CDIBRef source = mosaic(detail.IsEmpty() ? gradientPicture(96, 72) : detail, kPhases[0].word);
    for (int quality : {0, 1, 2}) {
        CDemosaik filter;
        const CDemosaikParams p = paramsFor(kPhases[0].word, quality);
        ExpectSameForAnyThreadCount([&] { return filter.Apply(source, &p); }, "demosaic");
    }
    (void)picture;
}

namespace {

// A mosaic that reaches every branch: smooth ramps, hard edges both ways,
// noise, samples at both ends of the range, and unrelated values in the
// channels that are not the pixel's colour.
CDIBRef awkwardMosaic(int w, int h, std::uint32_t word)
{
    std::mt19937 gen(std::uint32_t(w * 977 + h));
    std::uniform_int_distribution<int> any(0, 65535), noise(-900, 900), spike(0, 49);
    CDIBRef d = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int k = CDemosaik::ColorAt(word, r, c);
            std::uint16_t* out = px(d, r, c);
            for (int i = 0; i < 4; ++i)
                out[i] = std::uint16_t(any(gen));
            int v = 9000 + 300 * c + 170 * r + 4000 * k + noise(gen);
            if ((c / 5) % 3 == 1)
                v += 25000;
            if ((r / 4) % 2 == 1)
                v -= 12000;
            const int s = spike(gen);
            v = s == 0 ? 0 : s == 1 ? 65535 : v;
            out[k] = std::uint16_t(std::clamp(v, 0, 65535));
        }
    return d;
}

// The pattern word of an eight-row layout given as (even, odd) column
// colours per row.
std::uint32_t wordOf(const int (&rows)[8][2])
{
    std::uint32_t word = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 2; ++c)
            word |= std::uint32_t(rows[r][c]) << (((r << 1) + c) << 1);
    return word;
}

} // namespace

// Held to reference pictures taken from the plain per-sample code run
// stage by stage over the whole picture: sizes around the vector widths,
// tiny pictures, a picture taller than the rows the chain keeps at once,
// the four Bayer phases, layouts whose stages read what they write in
// neighbouring rows, with and without channel gains.  The wide row steps
// must give the per-sample code's bytes, and all cores what one thread
// gives.  Each size's reference holds a row per quality of the fourteen
// results (seven layouts, without and with gains), pictures past 192
// pixels by three tiles of eight; the fourth colour plane is the PNG's
// alpha.
TEST_F(DemosaikTest, AwkwardSizesKeepTheirReferencePictures)
{
    const int rgbg[8][2] = {{0, 1}, {1, 2}, {2, 1}, {1, 0}, {0, 1}, {1, 2}, {2, 1}, {1, 0}};
    const int columnOfGreens[8][2] = {{1, 0}, {1, 2}, {1, 0}, {1, 2}, {1, 0}, {1, 2}, {1, 0}, {1, 2}};
    const int fourColours[8][2] = {{0, 1}, {3, 2}, {0, 1}, {3, 2}, {0, 1}, {3, 2}, {0, 1}, {3, 2}};
    std::vector<std::uint32_t> words;
    for (const Phase& phase : kPhases)
        words.push_back(phase.word);
    words.push_back(wordOf(rgbg));
    words.push_back(wordOf(columnOfGreens));
    words.push_back(wordOf(fourColours));
    const int sizes[][2] = {{1, 1},   {2, 2},   {3, 5},   {4, 4},   {5, 6},   {6, 5},   {7, 9},
                            {10, 12}, {13, 11}, {16, 16}, {17, 15}, {31, 18}, {33, 20}, {47, 13},
                            {64, 9},  {70, 33}, {101, 37}, {37, 64}, {40, 700}};
    const int cores = omp_get_num_procs();
    // The wide row steps where the processor has them, then the per-sample
    // code alone.
    struct WideStepsBack {
        ~WideStepsBack() { develop::bayer_rows::AllowWideSteps(true); }
    } wideStepsBack;
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        std::vector<CDIBRef> sources;
        for (std::uint32_t word : words)
            sources.push_back(awkwardMosaic(w, h, word));
        std::vector<testrefs::ChannelPicture> cells;
        for (int quality : {0, 1, 2})
            for (std::size_t i = 0; i < words.size(); ++i)
                for (bool gains : {false, true}) {
                    SCOPED_TRACE(testing::Message() << w << " x " << h << " quality " << quality << " layout " << i
                                                    << (gains ? " gains" : ""));
                    CDemosaikParams p = paramsFor(words[i], quality);
                    p.applyChannelGains = gains;
                    p.channelGains = {2.0, 1.0, 1.5, 1.0};
                    CDemosaik filter;
                    CDIBRef plain;
                    for (const bool wide : {false, true})
                        for (const int threads : {1, cores}) {
                            develop::bayer_rows::AllowWideSteps(wide);
                            omp_set_num_threads(threads);
                            const CDIBRef out = filter.Apply(sources[i], &p);
                            ASSERT_FALSE(out.IsEmpty());
                            if (plain.IsEmpty())
                                plain = out;
                            else
                                EXPECT_TRUE(samePixels(out, plain))
                                    << threads << " threads" << (wide ? ", wide steps" : "");
                        }
                    cells.push_back(testrefs::heldPart(channelsOf(plain), 8));
                }
        const std::string name = "Demosaik-" + std::to_string(w) + "x" + std::to_string(h);
        EXPECT_TRUE(matchesDevelopReference(testrefs::sheetOf(cells, int(2 * words.size())), name.c_str()));
    }
    omp_set_num_threads(cores);
}

// The chain cuts a Bayer picture into more bands the more threads it may
// use, each going over the rows beyond its edges on its own: band edges
// on either row parity, bands of a few dozen rows, edges near the stages'
// first and last rows, every quality, with and without gains and the wide
// steps, all give what one band gives.
TEST_F(DemosaikTest, BandsSideBySideGiveWhatOneBandGives)
{
    struct WideStepsBack {
        ~WideStepsBack() { develop::bayer_rows::AllowWideSteps(true); }
    } wideStepsBack;
    const int cores = omp_get_num_procs();
    const int sizes[][2] = {{101, 129}, {250, 333}, {37, 701}};
    for (const auto& size : sizes)
        for (const Phase& phase : kPhases) {
            const CDIBRef source = awkwardMosaic(size[0], size[1], phase.word);
            for (const bool wide : {true, false})
                for (int quality : {0, 1, 2})
                    for (bool gains : {false, true}) {
                        SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << " " << phase.name
                                                        << " quality " << quality << (gains ? " gains" : "")
                                                        << (wide ? "" : " per sample"));
                        develop::bayer_rows::AllowWideSteps(wide);
                        CDemosaikParams p = paramsFor(phase.word, quality);
                        p.applyChannelGains = gains;
                        p.channelGains = {2.0, 1.0, 1.5, 1.0};
                        CDemosaik filter;
                        omp_set_num_threads(1);
                        const CDIBRef one = filter.Apply(source, &p);
                        ASSERT_FALSE(one.IsEmpty());
                        for (int threads : {2, 3, 5, 8}) {
                            omp_set_num_threads(threads);
                            const CDIBRef banded = filter.Apply(source, &p);
                            ASSERT_FALSE(banded.IsEmpty()) << threads;
                            EXPECT_TRUE(samePixels(one, banded)) << threads << " threads";
                        }
                    }
        }
    omp_set_num_threads(cores);
}

TEST_F(DemosaikTest, GreenRuleUsesArithmeticHalvesInTheFlatterDirection)
{
    // RGGB, red at (4, 4), the only interior red whose neighbours are set
    // here.  The row through it is flat in green, the column is not, so the
    // horizontal estimate is taken; its colour term -3 halves to -2, not -1.
    const std::uint32_t word = kPhases[0].word;
    const CDIBRef m = pimage::GetDIBFactoryHandle()->GetDIB(9, 9, 64);
    auto set = [&](int dr, int dc, int value) {
        std::uint16_t* p = px(m, 4 + dr, 4 + dc);
        p[CDemosaik::ColorAt(word, 4 + dr, 4 + dc)] = std::uint16_t(value);
    };
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            std::memset(px(m, r, c), 0, 8);
            set(r - 4, c - 4, 1000);
        }
    set(0, 0, 600);
    set(0, -2, 601);
    set(0, 2, 602);
    set(-1, 0, 500);
    set(1, 0, 1500);
    set(-2, 0, 600);
    set(2, 0, 600);
    CDemosaik filter;
    const CDemosaikParams quick = paramsFor(word, 0);
    const CDIBRef out = filter.Apply(m, &quick);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(px(out, 4, 4)[1], 998);
    EXPECT_EQ(px(out, 4, 4)[0], 600);

    // The vertical way when it is the flatter one.
    set(0, -2, 1200);
    set(0, 2, 1000);
    set(-1, 0, 900);
    set(1, 0, 901);
    set(-2, 0, 603);
    set(2, 0, 600);
    const CDIBRef vertical = filter.Apply(m, &quick);
    ASSERT_FALSE(vertical.IsEmpty());
    EXPECT_EQ(px(vertical, 4, 4)[1], ((900 + 901) >> 1) + ((1200 - 1203) >> 1));

    // With both ways equal: the mean of the four greens plus an eighth of
    // the colour Laplacian, each term shifted down.
    set(-1, 0, 1000);
    set(1, 0, 1000);
    for (auto [dr, dc] : {std::pair{0, -2}, {0, 2}, {-2, 0}, {2, 0}})
        set(dr, dc, 604);
    const CDIBRef equal = filter.Apply(m, &quick);
    ASSERT_FALSE(equal.IsEmpty());
    EXPECT_EQ(px(equal, 4, 4)[1], ((4 * 600 - 4 * 604) >> 3) + 1000);
}

TEST_F(DemosaikTest, BorderPixelsTakeTheMeanOfTheirNeighboursSamples)
{
    const std::uint32_t word = kPhases[0].word;
    const CDIBRef m = pimage::GetDIBFactoryHandle()->GetDIB(4, 4, 64);
    int v = 100;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            std::uint16_t* p = px(m, r, c);
            std::memset(p, 0, 8);
            p[CDemosaik::ColorAt(word, r, c)] = std::uint16_t(v += 37);
        }
    CDemosaik filter;
    const CDemosaikParams p = paramsFor(word, 2);
    const CDIBRef source = pimage::GetDIBFactoryHandle()->CopyDIB(m);
    const CDIBRef out = filter.Apply(m, &p);
    ASSERT_FALSE(out.IsEmpty());
    // Red corner (0, 0): greens at (0, 1) and (1, 0), blue at (1, 1).
    EXPECT_EQ(px(out, 0, 0)[0], px(source, 0, 0)[0]);
    EXPECT_EQ(px(out, 0, 0)[1], (px(source, 0, 1)[1] + px(source, 1, 0)[1]) / 2);
    EXPECT_EQ(px(out, 0, 0)[2], px(source, 1, 1)[2]);
    // Green (1, 2): reds at (0, 1.. ) rows 0 and 2, blues at (1, 1), (1, 3).
    const int reds = px(source, 0, 2)[0] + px(source, 2, 2)[0];
    EXPECT_EQ(px(out, 1, 2)[0], reds / 2);
    EXPECT_EQ(px(out, 1, 2)[2], (px(source, 1, 1)[2] + px(source, 1, 3)[2]) / 2);
    // The inverse balance leaves the interpolated green in the fourth channel.
    EXPECT_EQ(px(out, 0, 0)[3], px(out, 0, 0)[1]);
}

TEST_F(DemosaikTest, GreyCardUnderMultipliersComesOutNeutral)
{
    const CDIBRef card = colourPicture(40, 40, [](int, int) { return Rgb{30000, 30000, 30000}; });
    const std::array<double, 3> gains{2.0, 1.0, 1.5};
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        CDemosaikParams p = paramsFor(kPhases[0].word, quality);
        p.channelGains = {2.0, 1.0, 1.5, 1.0};
        CDemosaik filter;
        const CDIBRef out = filter.Apply(mosaic(card, kPhases[0].word, gains), &p);
        ASSERT_FALSE(out.IsEmpty());
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 40; ++c) {
                const std::uint16_t* q = px(out, r, c);
                // Balanced by the multipliers, every channel is the card's grey.
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(q[k] * gains[std::size_t(k)], 30000.0, 2.0) << r << "," << c << " ch " << k;
                // The fourth channel keeps the balanced green: grey / 2.
                ASSERT_NEAR(q[3], 15000, 1);
            }
    }
}

// One band on one thread, and bands side by side (which only the calling
// thread's reports carry) on a picture tall enough for them.
TEST_F(DemosaikTest, ProgressEndsAtTheChainsShareOfTheRange)
{
    struct Run {
        int w, h, threads;
    };
    for (const Run run : {Run{32, 24, 1}, Run{64, 300, 4}})
        for (int quality : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << run.h << " rows, " << run.threads << " threads, quality " << quality);
            const CDIBRef source = mosaic(gradientPicture(run.w, run.h), kPhases[0].word);
            DemosaikProgress log;
            CDemosaikParams p = paramsFor(kPhases[0].word, quality);
            p.progressCallback = &DemosaikProgress::callback;
            p.progressContext = &log;
            omp_set_num_threads(run.threads);
            CDemosaik filter;
            EXPECT_FALSE(filter.Apply(source, &p).IsEmpty());
            omp_set_num_threads(omp_get_num_procs());
            ASSERT_FALSE(log.values.empty());
            EXPECT_TRUE(std::is_sorted(log.values.begin(), log.values.end()));
            // Ten stages of eleven shares for full quality, six of six quick.
            EXPECT_EQ(log.values.back(), quality == 0 ? 100u : 91u);
        }
}

// On one band and on bands side by side, which all stop.
TEST_F(DemosaikTest, CancelLeavesTheCallersMosaicAsItWas)
{
    for (const int rows : {64, 300}) {
        const CDIBRef source = mosaic(gradientPicture(64, rows), kPhases[1].word);
        const CDIBRef before = pimage::GetDIBFactoryHandle()->CopyDIB(source);
        omp_set_num_threads(rows > 64 ? 4 : omp_get_num_procs());
        for (int quality : {0, 2}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, quality " << quality);
            DemosaikProgress log;
            log.stopAt = 50;
            CDemosaikParams p = paramsFor(kPhases[1].word, quality);
            p.progressCallback = &DemosaikProgress::callback;
            p.progressContext = &log;
            CDemosaik filter;
            EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
            EXPECT_TRUE(samePixels(source, before));
            EXPECT_EQ(source->GetUserFlags() & develop::kDemosaicIncompleteFlag, 0);
            // Nothing after the stop was reported beyond the stopping row's.
            EXPECT_GE(log.values.back(), 50u);

            // Allowed to work in place, the half-done mosaic is marked.
            const CDIBRef own = pimage::GetDIBFactoryHandle()->CopyDIB(before);
            p.inPlace = 1;
            EXPECT_TRUE(filter.Apply(own, &p).IsEmpty());
            EXPECT_NE(own->GetUserFlags() & develop::kDemosaicIncompleteFlag, 0);
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

TEST_F(DemosaikTest, InPlaceRunReturnsTheSourceItself)
{
    const CDIBRef source = mosaic(gradientPicture(32, 32), kPhases[0].word);
    CDemosaikParams p = paramsFor(kPhases[0].word, 1);
    p.inPlace = 1;
    CDemosaik filter;
    const CDIBRef out = filter.Apply(source, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_TRUE(out == source);
}

TEST_F(DemosaikTest, DamagedParametersGiveNoImageAndLeaveTheSource)
{
    struct Case {
        const char* what;
        std::function<void(CDemosaikParams&)> damage;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"no pattern", [](CDemosaikParams& p) { p.method = 0; }},
        {"interpolation off", [](CDemosaikParams& p) { p.noFastPath = 1; }},
        {"four colours", [](CDemosaikParams& p) { p.colorCount = 4; }},
        {"quality 3", [](CDemosaikParams& p) { p.variant = 3; }},
        {"quality -1", [](CDemosaikParams& p) { p.variant = -1; }},
        {"zero multiplier", [](CDemosaikParams& p) { p.channelGains[0] = 0.0; }},
        {"negative multiplier", [](CDemosaikParams& p) { p.channelGains[2] = -1.0; }},
        {"NaN multiplier", [nan](CDemosaikParams& p) { p.channelGains[1] = nan; }},
        {"huge multiplier", [](CDemosaikParams& p) { p.channelGains[1] = 1e300; }},
    };
    const CDIBRef source = mosaic(gradientPicture(24, 24), kPhases[0].word);
    const CDIBRef before = pimage::GetDIBFactoryHandle()->CopyDIB(source);
    for (const Case& c : cases) {
        CDemosaikParams p = paramsFor(kPhases[0].word, 1);
        c.damage(p);
        CDemosaik filter;
        EXPECT_TRUE(filter.Apply(source, &p).IsEmpty()) << c.what;
        EXPECT_TRUE(samePixels(source, before)) << c.what;
    }
    // Tiny images have only border pixels and still come out whole.
    for (int size : {1, 2, 3, 5}) {
        const CDIBRef tiny = mosaic(gradientPicture(size, size), kPhases[2].word);
        for (int quality : {0, 1, 2}) {
            CDemosaik filter;
            const CDemosaikParams p = paramsFor(kPhases[2].word, quality);
            EXPECT_FALSE(filter.Apply(tiny, &p).IsEmpty()) << size << " quality " << quality;
        }
    }
}

TEST_F(DemosaikTest, OtherFormatsAreConvertedAndOpenCLIsNeverTaken)
{
    CDemosaik filter;
    const CDemosaikParams p = paramsFor(kPhases[0].word, 0);
    EXPECT_EQ(filter.GetFilterType(), 25);
    EXPECT_EQ(filter.GetNameStringID(), 8148);
    EXPECT_TRUE(filter.CanUseOpenCL(&p));
    const CDemosaikParams six = paramsFor(9, 0);
    EXPECT_FALSE(filter.CanUseOpenCL(&six));
    EXPECT_FALSE(develop::HasUsableOpenCLContext());
    const CDIBRef rgb = make(16, 16, 24);
    const CDIBRef out = filter.Apply(rgb, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), pimage::PF_BGR24);
}

namespace {

// The 5 x 5 median as a running histogram over a row of windows: each
// window settles from where the last one rested (the plain form of the rule,
// bin by bin).
std::vector<int> histogramMedians(const std::vector<std::array<int, 25>>& windows)
{
    constexpr int kBias = 65535;
    std::vector<int> hist(131072, 0), out;
    int t = 0, n = 0;
    const std::array<int, 25>* last = nullptr;
    for (const auto& w : windows) {
        if (last)
            for (int v : *last) {
                --hist[std::size_t(v + kBias)];
                if (v + kBias < t)
                    --n;
            }
        for (int v : w) {
            ++hist[std::size_t(v + kBias)];
            if (v + kBias < t)
                ++n;
        }
        while (n < 12)
            n += hist[std::size_t(t++)];
        while (n > 12)
            n -= hist[std::size_t(--t)];
        out.push_back(t - kBias);
        last = &w;
    }
    return out;
}

TEST(DemosaikMedian, NetworkAndRestingRuleMatchTheRunningHistogram)
{
    std::mt19937 gen(7);
    // Narrow ranges make ties (equal 12th and 13th values) common; wide
    // ones make gaps between them.
    for (const int spread : {3, 40, 5000, 65535}) {
        SCOPED_TRACE(spread);
        std::uniform_int_distribution<int> value(-spread, spread);
        std::vector<std::array<int, 25>> windows(400);
        for (auto& w : windows)
            for (int& v : w)
                v = value(gen);
        const std::vector<int> expected = histogramMedians(windows);
        int previous = std::numeric_limits<int>::min();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            std::array<int, 25> v = windows[i];
            for (const auto& [p, q] : develop::MedianNetwork25())
                if (v[std::size_t(q)] < v[std::size_t(p)])
                    std::swap(v[std::size_t(p)], v[std::size_t(q)]);
            std::array<int, 25> sorted = windows[i];
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(v[11], sorted[11]);
            ASSERT_EQ(v[12], sorted[12]);
            previous = develop::SettledMedian(v[11], v[12], previous);
            ASSERT_EQ(previous, expected[i]) << i;
        }
    }
}

} // namespace
