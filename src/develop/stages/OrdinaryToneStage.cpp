/*
 * Tones and colours an ordinary (non-raw) picture in one pass over its pixels, and hands raw ones
 * to another method. ApplyToneAndLocalAdjustments turns the settings into tables, flags and
 * borrowed pointers in one OrdinaryToneContext, which ordinaryToneRows then reads from several
 * threads, sending each pixel through tonePixel and then applyCurves. Statistics pixels are
 * counted between those two steps and again after them, in blocks owned by each thread. Effects
 * that need a pixel's neighbours run afterwards on the finished picture, and the same effects run
 * on the small statistics picture. The last step sums the counts into m_levels, so the context has
 * to be complete before the rows start and the histograms are read only after they end.
 */
#include "develop/CDevelopProcessor.h"

#include "develop/filters/CDevelopTuningPartIII.h"
#include "develop/stages/LocalAdjustmentMasks.h"
#include "develop/tables/BrightenTable.h"
#include "develop/tables/SmallCurveTables.h"
#include "develop/tables/ToneTableBuilders.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/GeometryFunctions.h"
#include "pimage/RightAngleTransforms.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <omp.h>

namespace develop {

using pimage::CDIBRef;

namespace {

// Everything the row body reads; shared by all threads, read-only but for
// the counters.
struct OrdinaryToneContext {
    // The raw pointers in this struct are borrowed. The references that own the pictures live in
    // ApplyToneAndLocalAdjustments and have to outlast the row loop.
    const pimage::CDIB* input = nullptr;
    pimage::CDIB* output = nullptr;
    pimage::RECT region{};      // the output's place in the picture
    pimage::RECT processRect{}; // the rows and columns visited
    int max = 255;
    bool sixteen = false, grey = false;
    int channels = 3;      // samples per pixel in memory
    int sampleBytes = 1;   // bytes per sample
    // Each table has max + 1 entries, so an index must be clamped to 0..max first. The weights run
    // from 16384 (full white balance) down to 0.
    std::vector<int> exposure, contrast, wbWeight;
    double wbMul[3] = {1, 1, 1};
    bool exposureStep = false, contrastStep = false, whiteBalance = false;
    const CAdvancedColorProcessor* colour = nullptr;
    bool useTransform = false;
    int globalSaturation = 0;
    std::vector<std::uint16_t> cross16;
    std::vector<std::uint8_t> cross8;
    // Runs from -1 to 1, and 0 turns the step off. A negative strength pushes levels away from the
    // table's colour instead of towards it.
    double crossStrength = 0;
    bool splitTone = false;
    bool clipping = false; // marks clipped pixels red (white) or green (black)
    // Local adjustments: exposure through the 256 x 256 table in stops,
    // contrast and fill light worked out per pixel, saturation amounts.
    MaskEntries masks[kMaskKinds];
    MaskPlacement place;
    // When set, it replaces the exposure table above, and the global stops are added to each
    // pixel's mask sum. When null, exposureStep decides.
    const std::uint16_t* localExposure = nullptr;
    double exposureStops = 0;
    bool localTone = false, saturationMasks = false;
    // fill is held before squaring and contrastAmount before scaling, because the mask sums are
    // added first. The values handed to contrastTable are already squared and scaled.
    double fill = 0, contrastAmount = 0, black = 0, white = 1;
    const pimage::CDIB* soloMask = nullptr;
    const pimage::CDIB* overlayMask = nullptr;
    std::uint8_t overlay24[3] = {};
    std::uint16_t overlay64[4] = {};
    // Lighting: the neighbourhood levels and the light curve.
    bool lighting = false;
    const pimage::CDIB* lightA = nullptr;
    const pimage::CDIB* lightB = nullptr;
    // Added to picture coordinates to find the light sample; negative when the light sources cover
    // only the region.
    int lightOffsetX = 0, lightOffsetY = 0;
    double darken[256] = {};
    // 256 rows of 256 entries: the row is picked by the lightB level, the column by the top eight
    // bits of the sample.
    std::vector<float> brighten;
    // A region pass reads an input that holds the region alone.
    int inputOffsetX = 0, inputOffsetY = 0;
    // Every statStep-th row and column counted into four 256-bin histograms
    // (red, green, blue, luma) per thread, before and after the tone curves.
    bool statistics = false;
    int statStep = 1, histogramShift = 0;
    // One block of kOrdinaryToneStageBlock counters per thread, so threads count without locks.
    std::vector<int> before, after;
    // With effects or looks to come, the statistics pixels after the curves
    // go into a small picture (one pixel per statistics pixel) that takes
    // them too; its histograms are the result's.
    pimage::CDIB* grid = nullptr;
    // Goes up by 3 for each counted pixel, per thread; the total is divided by 3 again before it
    // is reported.
    std::vector<long long> samples;
    SplitToneTables split;
    const std::uint16_t* outputLut = nullptr;
    double progressStart = 0, progressEnd = 1;
    // Both are atomic because worker threads touch them during the loop: each finished row adds to
    // the first, and the progress callback sets the second.
    std::atomic<int> rowsDone{0};
    std::atomic<int> cancelled{0};
};

// Cuts off the fraction, so callers round beforehand. NaN and infinities become 0, which also
// covers logarithms of negative numbers in contrastLevel.
int clampTo(double v, int max)
{
    return std::isfinite(v) ? int(std::clamp(v, 0.0, double(max))) : 0;
}

// Levels through the highlight curve and the exposure gain.
std::vector<int> exposureTable(int max, double highlight, double gain, const pimage::RGBQUAD* palette)
{
    // A palette is indexed by i up to max, so it may be passed only with max = 255 and at least
    // 256 entries.
    std::vector<int> t(std::size_t(max) + 1);
    for (int i = 0; i <= max; ++i) {
        const double x = ExposeLevel((palette ? palette[i].rgbGreen : i) / double(max), highlight, gain);
        t[std::size_t(i)] = clampTo(std::trunc(x * max + 0.5), max);
    }
    return t;
}

// The fill light's curve base: ln((F - 1) x + 1) / ln F lifts the shadows.
double fillBase(double fill)
{
    // Both callers pass a square, so the first two cases serve them: a fill light of 0.5 arrives
    // as 0.25 and gives F = 6. F = 1 means no fill. The small constant in the last case keeps F
    // above 0 at -1, where the logarithm would otherwise have no value.
    return fill > 0 ? 20 * fill + 1 : (fill == 0 ? 1 : fill + 1.000001);
}

// One level v of 0..max through the black and white points, the sine
// contrast and the logarithmic fill light (F from fillBase).
int contrastLevel(int v, int max, double F, double contrast, double black, double white)
{
    double x = double(v) / max;
    // Equal points would divide by zero, so they leave the level unstretched. Stretching can push
    // x below 0 or above 1, and without contrast nothing clamps it before the fill step.
    if (white != black)
        x = (x - black) / (white - black);
    // Blends towards an S curve built from a sine. At contrast 1, level 64 of 255 has x = 0.251
    // and the curve gives 0.148, so the result is 38. A negative contrast moves away from the
    // curve and flattens the tones.
    if (contrast != 0)
        x = std::clamp(((std::sin((v - max / 2.0) * std::numbers::pi / max) + 1) * 0.5 - x) * contrast + x, 0.0, 1.0);
    const double k = std::log(F);
    // F = 1 would divide 0 by 0, so that case is skipped. With F = 6 a level of 0.5 becomes ln 3.5
    // / ln 6, about 0.70, while 0 and 1 stay where they are.
    if (F != 1 && k != 0)
        x = std::log((F - 1) * x + 1) / k;
    return clampTo(std::trunc(x * max + 0.5), max);
}

// Runs contrastLevel once per level, so that without fill or contrast masks a pixel costs one
// lookup. tonePixel calls the same function directly when masks make the amounts differ from pixel
// to pixel.
std::vector<int> contrastTable(int max, double fill, double contrast, double black, double white)
{
    const double F = fillBase(fill);
    std::vector<int> t(std::size_t(max) + 1);
    for (int i = 0; i <= max; ++i)
        t[std::size_t(i)] = contrastLevel(i, max, F, contrast, black, white);
    return t;
}

// The mask rows of one picture row, per kind.
struct MaskRows {
    // rows[k][i] belongs to masks[k].masks[i]. MaskSum pairs rows and amounts by position, so the
    // order must match.
    std::vector<const std::uint8_t*> rows[kMaskKinds];
};

// Exposure in stops through the 256 x 256 table: s steps of 1/25.6 stop
// from -5, interpolated between two steps.  16-bit values are also
// interpolated between two levels (the last level repeated), so that an
// exposure brush keeps all sixteen bits of every value, painted or not.
int localExposure(const OrdinaryToneContext& c, int v, double s)
{
    // s lies in 0..256 because the caller holds the stops within -5..5. No stops give s = 128
    // exactly, and 1.5 stops give 166.4, which is step 166 plus 0.4 of the way to 167.
    const int k = int(std::trunc(s));
    const double t = s - k;
    auto at = [&](int level) {
        const std::uint16_t* row = c.localExposure + std::size_t(level) * 256;
        // Column 255 has no right neighbour, so steps from 255 to 256 use it as it stands rather
        // than read into the next level's row.
        return k < 255 ? row[k] + (row[k + 1] - row[k]) * t : double(row[255]);
    };
    if (!c.sixteen)
        return int(std::trunc(at(std::clamp(v, 0, 255))));
    // The high byte picks the table level and the low byte the place between two levels: 32896 is
    // level 128 and half way to 129.
    const int level = std::clamp(v >> 8, 0, 255);
    const double a = at(level) * 256;
    // Past level 255 the last difference is added once more. Without it the 256 brightest 16-bit
    // values would all come out the same.
    const double b = level < 255 ? at(level + 1) * 256 : a + (a - at(level - 1) * 256);
    return std::clamp(int(std::trunc(a + (b - a) * ((v & 255) / 256.0))), 0, c.max);
}

// One pixel's tone and colour work, values in 0..max (r = g = b for grey).
void tonePixel(const OrdinaryToneContext& c, int v[3], const MaskRows& m, int x, const std::uint8_t* lightRowA,
               const std::uint8_t* lightRowB)
{
    // Grey pixels are worked on in v[0] alone until the value is copied to the other two, which
    // saves two thirds of the tone work.
    const int n = c.grey ? 1 : 3;
    if (c.localExposure) {
        // Held within the table's -5 .. +5 stops: below -5 the distance
        // from -5 would brighten again.
        const double e = std::clamp(c.exposureStops + MaskSum(c.masks[kExposureMasks], m.rows[kExposureMasks], x, c.place),
                                    -5.0, 5.0);
        const double s = (e + 5) * 25.6;
        for (int i = 0; i < n; ++i)
            v[i] = localExposure(c, std::clamp(v[i], 0, c.max), s);
    } else if (c.exposureStep) {
        for (int i = 0; i < n; ++i)
            v[i] = c.exposure[std::size_t(std::clamp(v[i], 0, c.max))];
    }
    if (c.lighting && lightRowA && lightRowB) {
        // a mixes the lifted level with max: at 1 only the lifted level remains, and smaller
        // values pull the pixel towards white.
        const double a = c.darken[lightRowA[x + c.lightOffsetX]];
        const float* lut = c.brighten.data() + std::size_t(lightRowB[x + c.lightOffsetX]) * 256;
        for (int i = 0; i < n; ++i) {
            const int s = std::clamp(v[i], 0, c.max);
            // The table holds different things per depth: a factor to multiply s by in 16 bits,
            // picked by the high byte, and the finished level in 8 bits. BuildBrightenTable is
            // told the depth for this reason.
            const double lifted = c.sixteen ? a * s * lut[s >> 8] : a * lut[std::min(s, 255)];
            v[i] = clampTo(std::rint(lifted + (1 - a) * c.max + 0.5), c.max);
        }
    }
    // Exposure through the local table can leave values out of range, and contrastLevel has no
    // check of its own on v.
    for (int i = 0; i < n; ++i)
        v[i] = std::clamp(v[i], 0, c.max);
    if (c.localTone) {
        const double fs = MaskSum(c.masks[kFillMasks], m.rows[kFillMasks], x, c.place);
        const double cs = MaskSum(c.masks[kContrastMasks], m.rows[kContrastMasks], x, c.place);
        // The mask sum joins the global fill before squaring, so 0.2 painted over 0.3 gives 0.25,
        // just as a global 0.5 would. Squaring each part alone would give 0.13.
        const double f = (fs + c.fill) * (fs + c.fill);
        const double k0 = cs + c.contrastAmount;
        // The scaling has to stay equal to the one used for the contrast table, or painting an
        // area with amount 0 would change its look.
        const double k = k0 > 0 ? k0 * 0.02 : k0 * 0.01;
        const double F = fillBase(f);
        for (int i = 0; i < n; ++i)
            v[i] = contrastLevel(v[i], c.max, F, k, c.black, c.white);
    } else if (c.contrastStep) {
        for (int i = 0; i < n; ++i)
            v[i] = c.contrast[std::size_t(std::clamp(v[i], 0, c.max))];
    }
    // The histograms count all three values and the output takes v[1], so v[0] alone would not do.
    if (c.grey)
        v[1] = v[2] = v[0];
    if (c.whiteBalance && !c.grey) {
        // The weights add up to 1024, so the shift by 10 divides them out and 512 rounds. The
        // clamp keeps the result a valid index into wbWeight.
        const int luma = std::clamp((v[1] * 601 + v[0] * 306 + v[2] * 117 + 512) >> 10, 0, c.max);
        const std::int64_t w = c.wbWeight[std::size_t(luma)];
        for (int i = 0; i < 3; ++i) {
            const std::int64_t s = v[i];
            // A mix in 14-bit fixed point of the multiplied and the plain sample. With s = 100, a
            // multiplier of 1.5 and w = 16320 it is (2448000 + 6400) >> 14 = 149. A 16-bit sample
            // times 16384 times a multiplier of up to 8 does not fit 32 bits, hence the 64-bit
            // sums.
            v[i] = std::clamp(int((std::int64_t(std::rint(double(s) * double(w) * c.wbMul[i])) + s * (16384 - w)) >> 14),
                              0, c.max);
        }
    }
    if (c.colour && !c.grey) {
        if (c.saturationMasks) {
            const float sum = float(MaskSum(c.masks[kSaturationMasks], m.rows[kSaturationMasks], x, c.place));
            // The painted amount is rounded to a whole number. The global saturation is added here
            // only for AdjustHsl; TransformColorAmount gets the painted part alone.
            const int a = int(std::round(sum));
            if (c.useTransform)
                TransformColorAmount(*c.colour, v[0], v[1], v[2], a);
            else
                AdjustHsl(*c.colour, v[0], v[1], v[2], a + c.globalSaturation);
        } else if (c.useTransform) {
            TransformColor(*c.colour, v[0], v[1], v[2]);
        } else {
            AdjustHsl(*c.colour, v[0], v[1], v[2], c.globalSaturation);
        }
    }
    if (c.crossStrength != 0) {
        const double k = c.crossStrength;
        for (int i = 0; i < 3; ++i) {
            const int s = std::clamp(v[i], 0, c.max);
            // 16-bit entries are red, green, blue; 8-bit ones blue, green, red.
            const double target = c.sixteen ? c.cross16[std::size_t(s) * 4 + std::size_t(i)]
                                             : c.cross8[std::size_t(s) * 4 + std::size_t(2 - i)];
            // For a level of 100 and a target of 140, a strength of 0.5 gives 120 and -0.5 gives
            // 80.
            v[i] = clampTo(std::rint(target * k + (1 - k) * s), c.max);
        }
    }
    if (c.splitTone)
        ApplySplitTone(c.split, c.max, v);
    // applyCurves and the histogram counters use these values as indexes without a check, so this
    // clamp must stay the last step.
    for (int i = 0; i < 3; ++i)
        v[i] = std::clamp(v[i], 0, c.max);
}

// The table holds three runs of max + 1 entries, for red, green and blue in turn. A null table
// leaves the pixel as it is.
void applyCurves(const OrdinaryToneContext& c, int v[3])
{
    if (c.outputLut) {
        const std::size_t levels = std::size_t(c.max) + 1;
        for (int i = 0; i < 3; ++i)
            v[i] = c.outputLut[std::size_t(i) * levels + std::size_t(v[i])];
    }
}

// Four histograms of 256 bins in the order red, green, blue, luma. The offsets 256, 512 and 768
// used when counting and when filling m_levels depend on this layout.
constexpr int kOrdinaryToneStageBlock = 4 * 256;

// v >> shift must fall in 0..255, since the first three bins are not clamped; the shift is 8 for
// 16-bit samples and 0 for 8-bit ones.
void ordinaryToneStageCountPixel(int* h, const int v[3], int shift)
{
    const int r = v[0] >> shift, g = v[1] >> shift, b = v[2] >> shift;
    ++h[r];
    ++h[256 + g];
    ++h[512 + b];
    ++h[768 + std::clamp((b * 117 + g * 601 + r * 306 + 512) >> 10, 0, 255)];
}

int readSample(const std::uint8_t* p, bool sixteen)
{
    return sixteen ? *reinterpret_cast<const std::uint16_t*>(p) : *p;
}

void writeSample(std::uint8_t* p, bool sixteen, int v)
{
    if (sixteen)
        *reinterpret_cast<std::uint16_t*>(p) = std::uint16_t(v);
    else
        *p = std::uint8_t(v);
}

// The rows of the region, shared statically among the threads.
void ordinaryToneRows(OrdinaryToneContext& c, const CDevelopParams& settings, int threads)
{
    const pimage::RECT& r = c.processRect;
    const pimage::RECT& out0 = c.region;
    const int height = std::max(1, int(r.bottom - r.top));
    const int inputHeight = c.input->GetHeight(), outputHeight = c.output->GetHeight();
    const std::size_t pixelBytes = std::size_t(c.channels * c.sampleBytes);
    // Memory order of the colour samples: 24-bit is blue, green, red; 64-bit
    // red, green, blue, alpha.
    const int order[3] = {c.sixteen ? 0 : 2, 1, c.sixteen ? 2 : 0};
    gfx::followUsableProcessors();
#pragma omp parallel num_threads(threads)
    {
    MaskRows masks;
#pragma omp for schedule(static)
    for (int y = int(r.top); y < int(r.bottom); ++y) {
        // An OpenMP loop cannot be left with break, so after a cancel the remaining rows are run
        // through empty. Relaxed order is enough, because no other data is read on the strength of
        // this flag.
        if (c.cancelled.load(std::memory_order_relaxed))
            continue;
        // Outside the region only the statistics pixels are worked out.
        const bool outputRow = y >= out0.top && y < out0.bottom;
        const bool statisticsRow = c.statistics && y % c.statStep == 0;
        if (!outputRow && !statisticsRow) {
            // Skipped rows count as done too, so that the share of finished rows still adds up.
            c.rowsDone.fetch_add(1);
            continue;
        }
        // GetRow counts from the bottom while y counts from the top: in a picture 100 rows high, y
        // = 0 reads row 99. In a region pass the offsets first make y and x relative to the
        // region.
        const std::uint8_t* in = c.input->GetRow(inputHeight - 1 - (y - c.inputOffsetY)) +
                                 std::size_t(r.left - c.inputOffsetX) * pixelBytes;
        // Null on rows visited only for statistics. It is used only after the outputPixel test,
        // which such rows fail.
        std::uint8_t* outRow = outputRow ? c.output->GetRow(outputHeight - 1 - (y - int(out0.top))) : nullptr;
        for (int k = 0; k < kMaskKinds; ++k) {
            // Each thread has its own vectors and clear keeps their memory, so later rows refill
            // them without new allocations.
            masks.rows[k].clear();
            for (const pimage::CDIB* m : c.masks[k].masks)
                masks.rows[k].push_back(c.place.Row(m, y));
        }
        const std::uint8_t* soloRow = c.soloMask ? c.place.Row(c.soloMask, y) : nullptr;
        const std::uint8_t* overlayRow = c.overlayMask ? c.place.Row(c.overlayMask, y) : nullptr;
        const std::uint8_t* lightRowA = nullptr;
        const std::uint8_t* lightRowB = nullptr;
        if (c.lighting) {
            lightRowA = c.lightA->GetRow(c.lightA->GetHeight() - 1 - (y + c.lightOffsetY));
            lightRowB = c.lightB->GetRow(c.lightB->GetHeight() - 1 - (y + c.lightOffsetY));
        }
        // The input pointer moves in the loop header, so the continue statements below keep it in
        // step with x.
        for (int x = int(r.left); x < int(r.right); ++x, in += pixelBytes) {
            const bool outputPixel = outputRow && x >= out0.left && x < out0.right;
            const bool statisticsPixel = statisticsRow && x % c.statStep == 0;
            if (!outputPixel && !statisticsPixel)
                continue;
            // Outside the solo area's paint the new picture keeps what it
            // was made with.
            if (soloRow && soloRow[c.place.Column(c.soloMask, x)] == 0)
                continue;
            int v[3];
            if (c.grey) {
                v[0] = v[1] = v[2] = readSample(in, c.sixteen);
            } else {
                for (int i = 0; i < 3; ++i)
                    v[i] = readSample(in + order[i] * c.sampleBytes, c.sixteen);
            }
            tonePixel(c, v, masks, x, lightRowA, lightRowB);
            int* counts = nullptr;
            if (statisticsPixel) {
                // Counted after tone and colour but before the output curves; this becomes
                // histogram 0. Pixels skipped by the solo test are not counted at all.
                counts = c.before.data() + std::size_t(omp_get_thread_num()) * kOrdinaryToneStageBlock;
                ordinaryToneStageCountPixel(counts, v, c.histogramShift);
                c.samples[std::size_t(omp_get_thread_num())] += 3;
            }
            applyCurves(c, v);
            if (counts && c.grid) {
                const int gx = x / c.statStep, gy = y / c.statStep;
                // The grid is sized from the input while x and y are picture coordinates, which in
                // a region pass can lie beyond it. The test keeps the write inside. Each
                // statistics row has its own grid row, so threads do not write to the same one.
                if (gx < c.grid->GetWidth() && gy < c.grid->GetHeight()) {
                    std::uint8_t* g = c.grid->GetRow(c.grid->GetHeight() - 1 - gy);
                    if (c.grey) {
                        g[gx] = std::uint8_t(v[1] >> c.histogramShift);
                    } else {
                        // The grid is 24-bit, stored blue, green, red, hence the reversed index.
                        // 16-bit samples keep their high byte.
                        for (int i = 0; i < 3; ++i)
                            g[3 * gx + i] = std::uint8_t(v[2 - i] >> c.histogramShift);
                    }
                }
            } else if (counts) {
                ordinaryToneStageCountPixel(c.after.data() + std::size_t(omp_get_thread_num()) * kOrdinaryToneStageBlock, v, c.histogramShift);
            }
            if (!outputPixel)
                continue;
            std::uint8_t* out = outRow + std::size_t(x - out0.left) * pixelBytes;
            // Marks are applied after counting, so they do not show up in the histograms.
            if (c.clipping)
                pimage::SoftClipRGB(v[0], v[1], v[2], c.max, 0, c.max);
            if (c.grey) {
                // Grey output is the value that went through the green output curve.
                writeSample(out, c.sixteen, v[1]);
            } else {
                for (int i = 0; i < 3; ++i)
                    writeSample(out + order[i] * c.sampleBytes, c.sixteen, v[i]);
                if (c.channels == 4) // alpha is carried over
                    writeSample(out + 3 * c.sampleBytes, c.sixteen, readSample(in + 3 * c.sampleBytes, c.sixteen));
                if (overlayRow) {
                    const int b = overlayRow[c.place.Column(c.overlayMask, x)];
                    if (c.sixteen)
                        BlendOverlay64(reinterpret_cast<std::uint16_t*>(out), b, c.overlay64);
                    else
                        BlendOverlay24(out, b, c.overlay24);
                }
            }
        }
        const int done = c.rowsDone.fetch_add(1) + 1;
        // Only one thread calls back, so the callback need not cope with several at once; its
        // figure still includes the rows of the others.
        if (omp_get_thread_num() == 0 && settings.progressCallback) {
            // The share of finished rows is mapped into this stage's part of the whole: half the
            // rows between 0.2 and 0.6 report 40. A callback that returns 0 cancels the stage.
            const double f = (double(done) / height * (c.progressEnd - c.progressStart) + c.progressStart) * 100;
            const int percent = std::isfinite(f) ? int(std::clamp(std::rint(f), 0.0, 1e6)) : 0;
            if (settings.progressCallback(settings.progressContext, std::uint32_t(percent), 100) == 0)
                c.cancelled.store(1);
        }
    }
    }
}

} // namespace

// Returns an empty reference on empty input, an unsupported format, a region outside the picture,
// a failed allocation or a cancel. On this path regionInOut is written only on success, so a
// failed call leaves the caller's rectangle alone.
CDIBRef CDevelopProcessor::ApplyToneAndLocalAdjustments(const CDIBRef& input, pimage::RECT* regionInOut,
                                                         const CDevelopParams& settings, const ToneStageArgs& args)
{
    if (input.IsEmpty())
        return CDIBRef();
    if (m_request.IsRaw)
        return ApplyToneAndColor(input, regionInOut, settings, args);

    OrdinaryToneContext c;
    const int bits = input->GetBitCount();
    const bool grey16 = input->GetHeader()->biCompression == pimage::kCompressionGrey16;
    switch (bits) {
    case 8:
        c.grey = true, c.channels = 1, c.sampleBytes = 1;
        break;
    case 16:
        c.grey = true, c.sixteen = true, c.channels = 1, c.sampleBytes = 2;
        break;
    case 24:
        c.channels = 3, c.sampleBytes = 1;
        break;
    case 64:
        c.sixteen = true, c.channels = 4, c.sampleBytes = 2;
        break;
    default:
        return CDIBRef(); // other formats are converted before the chain
    }
    // Other 16-bit layouts have the same bit count, and without this test their pixels would be
    // read as grey levels.
    if (bits == 16 && !grey16)
        return CDIBRef();
    c.max = c.sixteen ? 65535 : 255;
    const int width = input->GetWidth(), height = input->GetHeight();

    // The tuning sets that take part, and which of their amounts.
    const pimage::CAdjustmentMaskSet* tuning[3] = {&settings.m_tuningBrushes, &settings.m_tuningGradients,
                                                   &settings.m_tuningRadialGradients};
    bool setActive[3], kinds[3][kMaskKinds] = {};
    bool anyKind[kMaskKinds] = {};
    for (int i = 0; i < 3; ++i) {
        setActive[i] = tuning[i]->IsActive();
        if (!setActive[i])
            continue;
        kinds[i][kExposureMasks] = tuning[i]->HasAdjustment(pimage::kExposureAdjustment);
        kinds[i][kFillMasks] = tuning[i]->HasAdjustment(pimage::kFillLightAdjustment);
        kinds[i][kContrastMasks] = tuning[i]->HasAdjustment(pimage::kContrastAdjustment);
        kinds[i][kSaturationMasks] = tuning[i]->HasAdjustment(pimage::kSaturationAdjustment);
        // Contrast and fill are worked out together from every area.
        kinds[i][kFillMasks] = kinds[i][kContrastMasks] = kinds[i][kFillMasks] || kinds[i][kContrastMasks];
        for (int k = 0; k < kMaskKinds; ++k)
            anyKind[k] = anyKind[k] || kinds[i][k];
    }
    const bool anyTuning = setActive[0] || setActive[1] || setActive[2];

    // The brushes' rectangle, when there is one, wins over the caller's region, and an empty
    // region comes to mean the full picture.
    pimage::RECT region = regionInOut ? *regionInOut : pimage::RECT{};
    // A brush editor's preview limits the work to the brushes' rectangle.
    if (setActive[0] && !IsRectEmpty(settings.m_tuningBrushes.Rect))
        region = settings.m_tuningBrushes.Rect;
    // In a region pass the input holds the region alone of a picture of
    // the full size.
    const int fullW = args.IsRegionPass ? args.FullWidth : width;
    const int fullH = args.IsRegionPass ? args.FullHeight : height;
    if (IsRectEmpty(region))
        region = pimage::RECT{0, 0, fullW, fullH};
    // A region reaching outside the picture is refused before anything is made.
    if (region.left < 0 || region.top < 0 || region.right > fullW || region.bottom > fullH)
        return CDIBRef();
    if (args.IsRegionPass) {
        if (width < region.right - region.left || height < region.bottom - region.top)
            return CDIBRef();
        // The input's first pixel is the region's top left corner, so these offsets turn picture
        // coordinates into input coordinates.
        c.inputOffsetX = region.left;
        c.inputOffsetY = region.top;
    }

    const auto& e = *settings.m_pExposure;
    // Damaged settings must not turn into NaN tables.
    auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
    // A group that is not active falls back to neutral values: no stops, no recovery, black 0 and
    // white 1.
    const double stops = e.Active ? std::clamp(finite(e.Exposure), -10.0, 10.0) : 0.0;
    const double highlight = e.Active ? std::clamp(finite(e.HighlightRecovery), 0.0, 1.0) : 0.0;
    const double black = e.Active ? std::clamp(e.BlackPoint, 0, 255) / 255.0 : 0.0;
    const double white = e.Active ? std::clamp(e.WhitePoint, 0, 255) / 255.0 : 1.0;
    // Shorter palettes are ignored, because the tables look up all 256 indexes.
    const pimage::RGBQUAD* palette = bits == 8 && input->GetColorCount() >= 256 ? input->GetColorTable() : nullptr;

    if (anyKind[kExposureMasks]) {
        // The pointer leads into a table kept by this object, so Ensure must not be called again
        // while the rows are running.
        c.localExposure = m_localExposureTable.Ensure(highlight, palette).data();
        c.exposureStops = stops;
    } else {
        const double gain = std::exp2(stops);
        // A palette forces this step even at gain 1, because the samples are then indexes that
        // must be turned into levels.
        c.exposureStep = gain != 1 || highlight > 0 || palette;
        if (c.exposureStep)
            c.exposure = exposureTable(c.max, highlight, gain, palette);
    }
    c.black = black;
    c.white = white;
    if (anyKind[kFillMasks] || anyKind[kContrastMasks]) {
        // Fill and contrast share one function, so a mask on either makes both per-pixel. The
        // global amounts are passed on raw, to be added to the mask sums.
        c.localTone = true;
        c.fill = e.Active ? std::clamp(finite(e.FillLight), -1.0, 1.0) : 0.0;
        c.contrastAmount = e.Active ? e.Contrast : 0;
    } else {
        const double fill = e.Active ? finite(e.FillLight) * finite(e.FillLight) : 0.0;
        // Positive amounts count double: 50 becomes 1.0, while -50 becomes -0.5.
        const double contrast = e.Active ? (e.Contrast > 0 ? e.Contrast * 0.02 : e.Contrast * 0.01) : 0.0;
        c.contrastStep = fill != 0 || contrast != 0 || black != 0 || white != 1;
        if (c.contrastStep)
            c.contrast = contrastTable(c.max, fill, contrast, black, white);
    }
    c.saturationMasks = anyKind[kSaturationMasks] && !c.grey;
    CollectTuningMasks(tuning, kinds, c.masks);
    // Masks span the full picture, so the scale is taken from the full width even when the input
    // is only a region: 4000 over a 1000 wide mask gives 4.
    c.place.scale = TuningMaskScale(settings, fullW);
    c.place.offsetX = args.MaskOffsetX;
    c.place.offsetY = args.MaskOffsetY;
    c.place.positiveRowsOnly = true;
    if (setActive[0])
        c.soloMask = SoloMask(settings.m_tuningBrushes);

    const auto& wb = *settings.m_pWhiteBalance;
    c.whiteBalance = wb.Active && !wb.AsShot && (wb.Temperature != 4990 || wb.Tint != 0);
    if (c.whiteBalance) {
        GetWhiteBalanceMultipliers(settings, &c.wbMul[0], &c.wbMul[1], &c.wbMul[2]);
        // A broken multiplier becomes 1, which changes nothing, and the limit of 8 bounds the
        // fixed-point product in tonePixel.
        for (double& m : c.wbMul)
            m = std::isfinite(m) ? std::clamp(m, 0.0, 8.0) : 1.0;
        c.wbWeight.resize(std::size_t(c.max) + 1);
        // The weight falls with the eighth power of brightness: 16384 at black, 16320 at half
        // level and 0 at max. Mid tones get nearly the full correction while pure white stays
        // white.
        for (int i = 0; i <= c.max; ++i)
            c.wbWeight[std::size_t(i)] = int(std::lround((1 - std::pow(double(i) / c.max, 8)) * 16384));
    }

    const bool vibrance = e.Active && e.Vibrance != 0;
    // Highlight recovery brings up to 20 points of saturation with it: 0.5 and a setting of 15
    // make 25, handed on as 0.25.
    const int saturationAmount = e.Active ? int(std::lround(highlight * 20)) + e.Saturation : 0;
    if (!c.grey && (IsColorAdjustmentActive(settings) || vibrance || saturationAmount != 0 || c.saturationMasks)) {
        CAdvancedColorProcessorParams p = ColourProcessorParams(settings);
        p.m_fSaturation = float(saturationAmount * 0.01);
        // The processor is made on first use and kept for later calls; c.colour only borrows it.
        if (!m_pAdvancedColor)
            m_pAdvancedColor = std::make_unique<CAdvancedColorProcessor>();
        // The black-and-white mode has no saturation to paint.
        if (p.m_nMode == 2)
            c.saturationMasks = false;
        // A colour table that cannot be made fails the stage rather than
        // leave the colour work reading a missing table.
        if (!m_pAdvancedColor->Prepare(p, c.sixteen, c.saturationMasks && p.m_nMode == 1))
            return CDIBRef();
        c.colour = m_pAdvancedColor.get();
        c.useTransform = p.m_nMode != 0;
        c.globalSaturation = m_pAdvancedColor->GetSaturationPercent();
    }

    const auto& style = *settings.m_pStyle;
    if (!c.grey && style.Active && style.CrossProcessStrength != 0 && std::isfinite(style.CrossProcessStrength)) {
        BuildCrossProcessTable(&c.cross16, &c.cross8, c.max, c.sixteen);
        const std::size_t need = (std::size_t(c.max) + 1) * 4;
        // If the table came out too short the strength stays 0, so tonePixel skips the step
        // instead of reading past the end.
        if ((c.sixteen ? c.cross16.size() : c.cross8.size()) >= need)
            c.crossStrength = std::clamp(double(style.CrossProcessStrength), -1.0, 1.0);
    }

    const auto& st = *settings.m_pSplitTone;
    c.splitTone = !c.grey && st.Active && (st.ShadowsSaturation != 0 || st.HighlightsSaturation != 0);
    if (c.splitTone)
        BuildSplitToneTables(st, c.max, &c.split);

    c.outputLut = EnsureOutputCurves(settings, c.max + 1);

    // The effects that read a neighbourhood run on the toned picture.
    const auto& pcv = *settings.m_pPostCropVignette;
    const auto& sf = *settings.m_pSoftFocus;
    const bool vignette = pcv.Active && pcv.Strength != 0 && !args.NoPostCropVignette;
    bool clarityMasks = false;
    for (int i = 0; i < 3; ++i)
        clarityMasks = clarityMasks || (setActive[i] && tuning[i]->HasAdjustment(pimage::kClarityAdjustment));
    const bool clarity = (e.Active && e.ClarityStrength != 0 && std::isfinite(e.ClarityStrength)) || clarityMasks;
    const bool softFocus = sf.Active && sf.Strength != 0;
    const bool neighbourhood = vignette || clarity || softFocus;
    // The effects to come would read clip marks as picture content, so with any of them the
    // marking is left to the filter, through softClip below.
    c.clipping = m_request.ShowClipping && !c.grey && !neighbourhood;

    // The areas a preview shows, in the brushes' overlay colour.
    pimage::CDIBRef overlay;
    if (anyTuning && !c.grey && m_request.MaskOverlay && !neighbourhood) {
        // overlay owns the mask and is declared outside this block, because c.overlayMask keeps
        // only a pointer to it during the row loop.
        overlay = settings.GetTuningOverlayMask(setActive[0], setActive[1], setActive[2], c.overlay24, c.overlay64);
        if (!overlay.IsEmpty() && overlay->GetBitCount() == 8)
            c.overlayMask = overlay.Get();
    }

    // Lighting: the light curve over the neighbourhood levels of the
    // analysis (or the caller's sources).
    if (m_request.ForceLightingAnalysis)
        EnsureLightCurve(input, settings);
    // Declared outside the block for the same reason: the context holds plain pointers to both
    // pictures.
    CDIBRef lightA, lightB;
    if (IsLightingActive(settings)) {
        lightA = args.LightingSourceA.IsEmpty() ? LightingIntermediateA() : args.LightingSourceA;
        lightB = args.LightingSourceB.IsEmpty() ? LightingIntermediateB() : args.LightingSourceB;
        const int rw = region.right - region.left, rh = region.bottom - region.top;
        if (lightA.IsEmpty() || lightB.IsEmpty() || lightA->GetBitCount() != 8 || lightB->GetBitCount() != 8 ||
            lightA->GetSize() != lightB->GetSize() || lightA->GetWidth() < rw || lightA->GetHeight() < rh)
            return CDIBRef();
        // Sources of the region's size line up with the region.
        c.lightOffsetX = lightA->GetWidth() < region.right ? -region.left : 0;
        c.lightOffsetY = lightA->GetHeight() < region.bottom ? -region.top : 0;
        if (!SetupLightCurve(input, settings))
            return CDIBRef();
        double brighten[256];
        m_lightCurve.GetBrightenCurve(brighten);
        m_lightCurve.GetDarkenCurve(c.darken);
        // A weight of 1 adds nothing towards white, so a broken entry falls back to the brighten
        // table alone.
        for (double& a : c.darken)
            a = std::isfinite(a) ? a : 1.0;
        c.brighten = BuildBrightenTable(brighten, c.sixteen);
        c.lightA = lightA.Get();
        c.lightB = lightB.Get();
        c.lighting = true;
    }

    const int w = region.right - region.left, h = region.bottom - region.top;
    CDIBRef output = pimage::GetDIBFactoryHandle()->GetDIB(w, h, bits, input->GetColorCount(), input->GetColorTable(),
                                                           nullptr, grey16);
    if (output.IsEmpty())
        return CDIBRef();
    if (c.soloMask)
        ClearPicture(*output);
    c.input = input.Get();
    c.output = output.Get();
    c.region = region;
    c.processRect = region;
    c.progressStart = settings.progressStart;
    c.progressEnd = settings.progressEnd;
    // The counter blocks are sized by this number and the parallel region asks for the same one,
    // so every thread number has a block.
    const int threads = gfx::teamSize();
    c.statistics = !args.NoStatistics && !(anyTuning && m_request.BrushEditing);
    if (c.statistics) {
        // Aims at roughly 100,000 samples whatever the size: 6000 x 4000 gives sqrt(240), so a
        // step of 15 and 400 x 267 pixels. Multiplying as double keeps large sizes from
        // overflowing, and small pictures use every pixel.
        c.statStep = std::max(1, int(std::trunc(std::sqrt(double(width) * height * 1e-5))));
        c.histogramShift = c.sixteen ? 8 : 0;
        c.before.assign(std::size_t(threads) * kOrdinaryToneStageBlock, 0);
        c.after.assign(std::size_t(threads) * kOrdinaryToneStageBlock, 0);
        c.samples.assign(std::size_t(threads), 0);
        // The histograms are of the whole picture, whatever part is shown;
        // an input or lighting sources of the region alone hold no more.
        if (!args.IsRegionPass && c.lightOffsetX == 0 && c.lightOffsetY == 0 &&
            (!c.lighting || (c.lightA->GetWidth() >= width && c.lightA->GetHeight() >= height)))
            c.processRect = pimage::RECT{0, 0, width, height};
    }
    CDIBRef grid;
    if (c.statistics && (neighbourhood || settings.NeedsStyleStage())) {
        // Rounds up, so the last sampled column and row have a place: width 6000 at step 15 gives
        // 400, and 6001 gives 401.
        grid = pimage::GetDIBFactoryHandle()->GetDIB((width - 1) / c.statStep + 1, (height - 1) / c.statStep + 1,
                                                     c.grey ? 8 : 24);
        if (grid.IsEmpty())
            return CDIBRef();
        // Pixels that a solo area skips are not written to the grid either, so they must start
        // from a known value.
        ClearPicture(*grid);
        c.grid = grid.Get();
    }
    ordinaryToneRows(c, settings, threads);
    if (c.cancelled.load())
        return CDIBRef();
    if (neighbourhood) {
        CDevelopTuningPartIIIParams p;
        FillNeighbourhoodEffects(settings, clarity, softFocus, vignette, fullW, fullH, &p);
        if (!grid.IsEmpty()) {
            // The same effects on the statistics picture, at its own size;
            // without the clipping and overlay marks, which are no part of
            // the picture's levels.
            CDevelopTuningPartIIIParams g;
            const int gw = grid->GetWidth(), gh = grid->GetHeight();
            FillNeighbourhoodEffects(settings, clarity, softFocus, vignette, gw, gh, &g);
            // The grid holds 8-bit samples even for a 16-bit picture, so its limit is 255 and not
            // c.max.
            g.softClipLimit = 255;
            g.imageSize = pimage::SIZE{gw, gh};
            g.regionRect = g.frameRect = pimage::RECT{0, 0, gw, gh};
            g.developParams = const_cast<CDevelopParams*>(&settings);
            CDevelopTuningPartIII gridFilter;
            grid = gridFilter.Apply(grid, &g);
            if (grid.IsEmpty())
                return CDIBRef();
        }
        // Now that the neighbourhood effects are about to run, the marks held back earlier are
        // requested for the full picture only.
        p.softClip = m_request.ShowClipping && !c.grey ? 1 : 0;
        p.softClipOption = 0;
        p.softClipLimit = c.max;
        p.engineFlag = anyTuning && m_request.MaskOverlay ? 1 : 0;
        p.imageSize = pimage::SIZE{fullW, fullH};
        p.regionRect = region;
        p.frameRect = region;
        p.developParams = const_cast<CDevelopParams*>(&settings);
        CDevelopTuningPartIII tuningFilter;
        const CDIBRef toned = tuningFilter.Apply(output, &p);
        if (toned.IsEmpty())
            return CDIBRef();
        output = toned;
    }
    if (c.statistics) {
        // Each thread counted into its own block; the sums are made here.
        const std::vector<int> first = SumThreadHistograms(c.before, threads);
        // All zeros when a grid was used, because the pixels after the curves went there instead;
        // the sum is then not used.
        const std::vector<int> second = SumThreadHistograms(c.after, threads);
        long long samples = 0;
        for (long long n : c.samples)
            samples += n;
        // Samples were counted three per pixel. The cap at 2^30 keeps the number within an int.
        const int pixels = int(std::min<long long>(samples / 3, 1 << 30));
        // Slot 0 holds the levels before the output curves and slot 1 those after them.
        m_levels.SetHistogram(first.data(), first.data() + 256, first.data() + 512, first.data() + 768, 256, pixels, 0);
        if (!grid.IsEmpty()) {
            // The looks come after this stage; the levels shown are of the
            // finished picture.
            const CDIBRef styled = RunStyleStage(grid, settings, pimage::SIZE{fullW, fullH});
            m_levels.Compute(styled.IsEmpty() ? grid : styled, 1);
        } else
            m_levels.SetHistogram(second.data(), second.data() + 256, second.data() + 512, second.data() + 768, 256,
                                  pixels, 1);
        m_levels.SetCurrentSlot(1);
        m_levels.GetClippingFractions(&m_highlightClipFraction, &m_shadowClipFraction);
    }
    // Tells the caller which part the output covers, which may differ from the request after a
    // brush rectangle or an empty region.
    if (regionInOut)
        *regionInOut = region;
    output->AddUserFlags(input->GetUserFlags());
    return output;
}

} // namespace develop
