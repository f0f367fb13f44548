/*
 * Tones 64-bit pictures pixel by pixel: passA does the raw steps up to working RGB, passB the
 * colour, style, tone and output steps. PrepareToneStage fills a ToneStageContext that the row
 * workers of toneAndColorRows share, and FinishToneStage adds the neighbourhood effects and sums
 * the statistics. ApplyToneAndColor runs one context; ApplyRawTonePasses runs two in a single
 * sweep where each pixel depends on itself alone. prepareFusedRows folds suitable steps into
 * tables for a faster row. The contexts point into tables owned by the processor, so these must
 * stay unchanged during a sweep.
 */
#include "develop/CDevelopProcessor.h"
#include "develop/filters/CDevelopTuningPartIII.h"
#include "develop/stages/ToneAndColorStage.h"
#include "develop/stages/LocalAdjustmentMasks.h"
#include "develop/stages/RawToneRow.h"
#include "develop/stages/RoundToLevel.h"
#include "develop/tables/BrightenTable.h"
#include "develop/tables/OutputCurveTables.h"
#include "develop/tables/PrepareToneTables.h"
#include "develop/tables/SmallCurveTables.h"
#include "develop/tables/ToneTableBuilders.h"
#include "gfx/Parallel.h"
#include "pimage/BlendModes.h"
#include "pimage/CAdjustmentMaskSet.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CRangeWeightTable.h"
#include "pimage/PixelFormatConversion.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace develop {

using pimage::CDIBRef;

namespace {

constexpr int kMax = 65535;

// NaN fails the comparison and gives 0, like everything not above 0. The cast cuts fractions off,
// so callers that want the nearest level round first.
int clampMax(double v)
{
    if (!(v > 0))
        return 0;
    return v >= kMax ? kMax : int(v);
}

int clampMaxInt(int v)
{
    return std::clamp(v, 0, kMax);
}

} // namespace

// Everything the row passes read; shared by all threads, read-only but for
// the counters.
struct ToneStageContext {
    // region is the part written to the output, processRect the part walked over. They differ when
    // statistics need the whole picture; rows and columns outside region are then counted but not
    // stored.
    pimage::RECT processRect{}, region{};
    // These two pointers own nothing; the calling method keeps the pictures alive until the sweep
    // is over.
    const pimage::CDIB* input = nullptr;
    const pimage::CDIB* output = nullptr;
    // The position of the input's first pixel in the full picture: zero for a whole input, the
    // region's corner when the input holds the region alone.
    int inputOffsetX = 0, inputOffsetY = 0;
    const ToneStageArgs* args = nullptr;
    const DevelopToneTables* tables = nullptr;
    const CDevelopParams* settings = nullptr;
    int pattern = 3;
    int curvesActive = 0;
    int legacyCurve = 0;
    // Three tables of kLevels entries one after another, inside the processor's m_outputLut; null
    // when no tone curve is active.
    const std::uint16_t* outputLut = nullptr;
    float matrix[3][4] = {};
    float toOutput[3][3] = {};
    bool hasOutputMatrix = false;
    MaskEntries masks[kMaskKinds];
    MaskPlacement place;
    bool fastLocalExposure = false;
    // Only the painted part of the solo area is worked on (null: all).
    const pimage::CDIB* soloMask = nullptr;
    // The areas a preview shows, blended over the output in their colour.
    const pimage::CDIB* overlayMask = nullptr;
    std::uint16_t overlayColour[4] = {};
    // exposureValue has two meanings: with exposure masks it is in stops, so that a pixel's mask
    // sum can be added to it; otherwise it is the whole linear gain, baselineGain included.
    double exposureValue = 1.0, baselineGain = 1.0, fillLight = 0, highlightScale = 1.0;
    int contrast = 0;
    // Steps.
    bool localExposure = false, localFill = false, localContrast = false, saturationMasks = false;
    bool highlight = false, fill = false, cameraMatrix = false, contrastStep = false, colourStep = false;
    // deferOutput leaves the output conversion, the clipping colours and the mask overlay out of
    // passB, because neighbourhood effects still have to run on the working picture.
    bool defringe = false, crossProcess = false, splitTone = false, toneCurves = false, deferOutput = false;
    bool clipping = false, outputConversion = false;
    // Lighting: the neighbourhood levels and the light curve.
    bool lighting = false, lightingGain = false;
    const pimage::CDIB* lightA = nullptr;
    const pimage::CDIB* lightB = nullptr;
    // Added to picture coordinates to reach the lighting sources, which may cover the whole
    // picture or the region alone.
    int lightOffsetX = 0, lightOffsetY = 0;
    std::vector<float> brightenLut;
    double darkenCurve[256] = {};
    // Defringe.
    float defringeWeights[256] = {};
    double defringeHue = 0, defringeStrength = 0;
    const pimage::CDIB* defringeMask = nullptr;
    // Colour.
    const CAdvancedColorProcessor* colour = nullptr;
    bool useTransform = false;
    int globalSaturation = 0;
    // Style.
    std::vector<std::uint16_t> crossTable;
    double crossStrength = 0;
    SplitToneTables split;
    // Statistics: every statStep-th row and column of the whole image, four
    // 256-bin histograms (red, green, blue, luma) per set and thread.
    bool statistics = false, secondSet = false, beforeTone = false;
    int statStep = 1;
    std::vector<int> firstSet, secondSetCounts;
    // Grows by 3 for each counted pixel, one for each colour channel; FinishToneStage divides by 3
    // again.
    std::vector<long long> samples; // per thread
    // Counters.
    std::atomic<int> rowsDone{0};
    // Set when the progress callback returns 0; workers look at it before each row, and
    // FinishToneStage then drops the output.
    std::atomic<int> cancelled{0};
    double progressStart = 0, progressEnd = 1;
    // 16-bit copies of the transfer tables, half the cache lines to the
    // row passes; empty where a table is not a full one of levels 0..max.
    std::vector<std::uint16_t> workingEncode, workingDecode, outputEncode;
    // Both raw passes in one row of look-ups and matrices, where every step
    // between the two matrices reads one channel alone, or the first pass
    // alone so; the tables from a working level to what the output matrix
    // (or the second pass) reads, one per channel or one shared, and the
    // channel tables with the fill light.
    bool fusedRows = false, fusedFirstPass = false;
    RawToneRow fused;
    std::vector<std::uint16_t> fusedWorking[3], fusedChannel[3];
    // What the end of the stage needs of the set-up.
    int width = 0, height = 0, threads = 1;
    bool clarity = false, softFocus = false, vignette = false, anyTuning = false;
    // These references keep alive the pictures that lightA, lightB and overlayMask point to.
    pimage::CDIBRef lightHoldA, lightHoldB, overlayHold;
};

namespace {

double maskSum(const MaskEntries& e, const std::vector<const std::uint8_t*>& rows, int x, const ToneStageContext& c)
{
    return MaskSum(e, rows, x, c.place);
}

// The table holds 256 columns for each exposure level, and values between two columns are
// interpolated: 4736 is 18.5 * 256 and lands halfway between columns 18 and 19. From 65280 up
// there is no next column, so the last entry is used as it is.
int lookupExposure(const std::vector<std::uint16_t>& table, int level, int v)
{
    const int k = v >> 8;
    const std::uint16_t* t = table.data() + std::size_t(level) * 256;
    if (k < 255)
        return int(t[k] + (t[k + 1] - t[k]) * (v / 256.0 - k));
    return t[255];
}

// Gives the four channels after exposure. A pass that bypasses exposure copies them, since the
// pass before has applied it. With exposure masks the table row depends on the pixel; otherwise
// one look-up for each channel does.
void exposeChannels(const ToneStageContext& c, const std::uint16_t* in, double exposureSum, int v[4])
{
    const DevelopToneTables& t = *c.tables;
    if (c.args->BypassExposure) {
        for (int k = 0; k < 4; ++k)
            v[k] = in[k];
    } else if (c.localExposure) {
        const double e = std::clamp(c.exposureValue + exposureSum, -5.0, 5.0);
        // The range of -5 to 5 stops is cut into 700 levels of 1/70 stop: 0 stops is level 350,
        // and exactly 5 stops would be 700 and is held to 699, the last row.
        const int level = std::min(699, int(std::trunc((e + 5) * 70)));
        for (int k = 0; k < 4; ++k)
            v[k] = lookupExposure(t.LocalExposureLut[k], level, in[k]);
    } else {
        for (int k = 0; k < 4; ++k)
            v[k] = t.ChannelLut[k][in[k]];
    }
}

constexpr int kHistogramBlock = 4 * 256;

void toneAndColorStageCountPixel(int* h, int r, int g, int b)
{
    ++h[clampMaxInt(r) >> 8];
    ++h[256 + (clampMaxInt(g) >> 8)];
    ++h[512 + (clampMaxInt(b) >> 8)];
    // The luma weights 306, 601 and 117 add up to 1024, hence the shift by 10 with 512 for
    // rounding; the second shift by 8 turns the level into one of 256 bins. White stays at 65535
    // and falls in bin 255.
    ++h[768 + (((clampMaxInt(g) * 601 + clampMaxInt(r) * 306 + clampMaxInt(b) * 117 + 512) >> 10) >> 8)];
}

// Pass A: the raw steps of one pixel into 16-bit working RGB.
void passA(const ToneStageContext& c, const std::uint16_t* in, int x, const std::vector<const std::uint8_t*> rows[],
           int rowClip, const std::uint8_t* lightRowB, int* before, std::uint16_t* out)
{
    const DevelopToneTables& t = *c.tables;
    const double exposureSum = c.localExposure ? maskSum(c.masks[kExposureMasks], rows[kExposureMasks], x, c) : 0;
    int v[4];
    exposeChannels(c, in, exposureSum, v);
    // Without DevelopRaw nothing below changes these values, so such a pass hands the exposed or
    // copied channels straight on to passB.
    int rgb[3] = {v[0], v[1], v[2]};
    if (c.args->DevelopRaw) {
        if (c.highlight)
            for (int& s : v)
                s = clampMaxInt(t.HighlightLut[std::size_t(clampMaxInt(s))]);
        if (c.fill) {
            if (c.localFill) {
                const double sum = maskSum(c.masks[kFillMasks], rows[kFillMasks], x, c);
                // The fill amount becomes a table column: 0.25 in all gives column 64, and amounts
                // of 1 and near it are held to 255. Below column 1 the pixel is left alone.
                // fillLight is the plain setting here, not its square as in the global case.
                const int f = std::min(255, int(std::nearbyint((sum + c.fillLight) * 256)));
                if (f >= 1)
                    for (int& s : v) {
                        // The table has one row for each 256 levels, and the result is
                        // interpolated between this row and the next. For levels from 65280 the
                        // next row is number 256, so the table must hold 257 rows.
                        const int row = s >> 8;
                        const int base = t.LocalFillLightLut[std::size_t(row * 256 + f)];
                        const int next = t.LocalFillLightLut[std::size_t((row + 1) * 256 + f)];
                        s = base + int(std::rint((next - base) * (s & 255) / 256.0));
                    }
            } else {
                for (int& s : v)
                    s = t.FillLightLut[std::size_t(s)];
            }
        }
        if (c.cameraMatrix) {
            // The level a full sensor value reaches after exposure. With exposure masks the gain
            // differs from pixel to pixel, so the row's value is replaced: at -1 stop and a
            // baseline gain of 1 it is 32767.
            int clip = rowClip;
            if (c.localExposure) {
                const double e = std::clamp(c.exposureValue + exposureSum, -5.0, 5.0);
                const double g = c.fastLocalExposure ? FastExp2(e) : std::exp2(e);
                clip = int(std::trunc(g * c.baselineGain * kMax));
            }
            // With three planes the fourth channel holds no colour.
            const bool over = v[0] > clip || v[1] > clip || v[2] > clip || (c.pattern > 3 && v[3] > clip);
            // With highlight recovery on, every pixel takes this longer way, not just those past
            // the clip level.
            if (c.highlight || over) {
                // Clipped channels: keep the colour of the clipped values and
                // the brightness of the unclipped ones.
                double s = 0;
                for (int r = 0; r < 3; ++r)
                    s += std::max(0.0, double(c.matrix[r][0]) * v[0] + double(c.matrix[r][1]) * v[1] +
                                           double(c.matrix[r][2]) * v[2] + double(c.matrix[r][3]) * v[3]);
                int w[4];
                // The channels are exposed again from the input because v has been through the
                // highlight and fill tables by now, while the clip level applies to plain exposed
                // values.
                exposeChannels(c, in, exposureSum, w);
                double clipped[4];
                for (int k = 0; k < 4; ++k) {
                    double q = c.highlight ? std::rint(w[k] * c.highlightScale) : w[k];
                    clipped[k] = std::min(q, double(clip));
                }
                double m[3], sum = 0;
                for (int r = 0; r < 3; ++r) {
                    m[r] = std::max(0.0, double(c.matrix[r][0]) * clipped[0] + double(c.matrix[r][1]) * clipped[1] +
                                             double(c.matrix[r][2]) * clipped[2] + double(c.matrix[r][3]) * clipped[3]);
                    sum += m[r];
                }
                // Scales the clipped colour to the unclipped total: totals of 90000 and 60000 give
                // a factor of 1.5 for all three channels, which keeps their ratio. A black pixel
                // has a sum of 0 and stays black instead of dividing by it.
                const double k = sum > 0 ? s / sum : 0.0;
                for (int r = 0; r < 3; ++r)
                    rgb[r] = clampMax(std::rint(k * m[r] + 0.5));
            } else {
                for (int r = 0; r < 3; ++r)
                    rgb[r] = RoundToLevel(c.matrix[r][0] * float(v[0]) + c.matrix[r][1] * float(v[1]) +
                                          c.matrix[r][2] * float(v[2]) + c.matrix[r][3] * float(v[3]));
            }
        } else if (c.pattern <= 1) {
            // A single-plane picture has no colour to mix, so its one channel becomes a grey.
            rgb[0] = rgb[1] = rgb[2] = clampMaxInt(v[0]);
        } else {
            for (int r = 0; r < 3; ++r)
                rgb[r] = clampMaxInt(v[r]);
        }
        // The gain has 12 fraction bits, so 4096 leaves a value as it is: 40000 with a gain of
        // 6144 gives 60000. 0xffff000 is 65535 shifted by 12, the bound from which the result is
        // white. The product is made in 64 bits because it may not fit an int. The matching
        // darkening is done in passB.
        if (c.lightingGain && lightRowB) {
            const std::int64_t gain = t.BrightenGain[lightRowB[x + c.lightOffsetX]];
            for (int& s : rgb)
                s = std::int64_t(s) * gain < 0xffff000 ? int((std::int64_t(s) * gain) >> 12) : kMax;
        }
        // The 16-bit table holds the same clamped values as the int table below and is preferred
        // for its smaller size. Legacy camera curves skip this encoding altogether.
        if (!c.legacyCurve && !c.workingEncode.empty()) {
            for (int& s : rgb)
                s = c.workingEncode[std::size_t(s)];
        } else if (!c.legacyCurve && !t.WorkingEncodeLut.empty()) {
            for (int& s : rgb)
                s = clampMaxInt(t.WorkingEncodeLut[std::size_t(s)]);
        }
        // The same counters are handed to passB as well; beforeTone decides which of the two
        // passes may count, so that no pixel is counted twice.
        if (before && c.beforeTone)
            toneAndColorStageCountPixel(before, rgb[0], rgb[1], rgb[2]);
        // The size check protects the index: the three channel tables lie one after another, so a
        // shorter table would be read past its end.
        if (c.curvesActive && t.CameraCurveLut.size() == std::size_t(3) * DevelopToneTables::kLevels)
            for (int k = 0; k < 3; ++k)
                rgb[k] = t.CameraCurveLut[std::size_t(k) * DevelopToneTables::kLevels + std::size_t(rgb[k])];
    }
    for (int k = 0; k < 3; ++k)
        out[k] = std::uint16_t(clampMaxInt(rgb[k]));
    out[3] = 0;
}

// Pass B: colour, style and tone steps of one pixel, then the output space.
void passB(const ToneStageContext& c, const std::uint16_t* buffered, int x, const std::vector<const std::uint8_t*> rows[],
           const std::uint8_t* defringeRow, const std::uint8_t* lightRowA, const std::uint8_t* lightRowB,
           int* before, int* after, std::uint16_t* out)
{
    const DevelopToneTables& t = *c.tables;
    int v[3] = {buffered[0], buffered[1], buffered[2]};
    if (c.defringe && defringeRow) {
        // The mask starts at the processing rectangle's corner, not the picture's; columns beyond
        // it repeat its edge.
        const int mx = std::clamp(x - c.processRect.left, 0, c.defringeMask->GetWidth() - 1);
        const int m = defringeRow[mx];
        if (m != 0) {
            float h, s, l;
            pimage::RgbToHsl16(v[0], v[1], v[2], &h, &s, &l);
            // A negative hue means a grey, which has no fringe colour to take out.
            if (h >= 0) {
                // The weight falls off with the distance from the fringe hue. At the hue itself
                // the index is 128 and the weight 1; 0.1 of a turn away it is 115 and the weight
                // exp(-169 / 128), about 0.27. Weights up to 0.1 are ignored, which spares other
                // colours the round trip through HSL.
                const int index = std::clamp(int(std::trunc(128 - std::abs(h - c.defringeHue) * 128)), 0, 255);
                const double w = c.defringeWeights[index];
                if (w > 0.1) {
                    // Saturation drops with the mask, the weight and the strength: a mask of 128,
                    // weight 1 and strength 0.5 halve it. The clamp stops strong settings from
                    // turning it negative.
                    const double s2 = std::clamp((1 - m * 2 * w * c.defringeStrength / 256) * s, 0.0, 1.0);
                    std::uint16_t r, g, b;
                    pimage::HslToRgb16(h, float(s2), l, &r, &g, &b);
                    v[0] = r, v[1] = g, v[2] = b;
                }
            }
        }
    }
    if (c.lighting && lightRowB) {
        const int m = lightRowB[x + c.lightOffsetX];
        // Response curves darken with an offset and a 12-bit gain picked by the neighbourhood
        // level, after passA has brightened. The other way does both in one step from the table
        // row of that level.
        if (c.lightingGain) {
            for (int& s : v)
                s = int(std::clamp<std::int64_t>(
                    t.DarkenOffset[std::size_t(m)] + ((std::int64_t(s) * t.DarkenGain[std::size_t(m)]) >> 12), 0, kMax));
        } else if (lightRowA) {
            const double a = c.darkenCurve[lightRowA[x + c.lightOffsetX]];
            const float* lut = c.brightenLut.data() + std::size_t(m) * 256;
            for (int& s : v) {
                s = clampMaxInt(s);
                const int i = s >> 8;
                // With a above 1 this darkens but holds white in place: for a table factor of 1
                // and a of 1.25, 40000 becomes 50000 - 16383.75, about 33617, while 65535 stays.
                // Values below 256 go to 0.
                s = i == 0 ? 0 : clampMax(std::rint(lut[i] * (s * a) + (1 - a) * kMax + 0.5));
            }
        }
    }
    if (c.colourStep && c.colour) {
        // The saturation masks change the amount for each pixel. AdjustHsl gets it on top of the
        // global percentage; the transform gets the mask sum alone, as its position on the
        // saturation axis.
        if (c.saturationMasks) {
            const double sum = maskSum(c.masks[kSaturationMasks], rows[kSaturationMasks], x, c);
            const int a = int(std::round(sum));
            if (!c.useTransform)
                AdjustHsl(*c.colour, v[0], v[1], v[2], a + c.globalSaturation);
            else
                TransformColorAmount(*c.colour, v[0], v[1], v[2], a);
        } else if (!c.useTransform) {
            AdjustHsl(*c.colour, v[0], v[1], v[2], c.globalSaturation);
        } else {
            TransformColor(*c.colour, v[0], v[1], v[2]);
        }
    }
    if (c.crossProcess) {
        const double k = c.crossStrength;
        for (int ch = 0; ch < 3; ++ch) {
            const int s = clampMaxInt(v[ch]);
            // The table has four entries for each level, of which the first three are the
            // channels. The strength blends towards them: a target of 60000 for 40000 at strength
            // 0.25 gives 45000.
            const double target = c.crossTable[std::size_t(s) * 4 + std::size_t(ch)];
            v[ch] = clampMax(std::rint(target * k + (1 - k) * s));
        }
    }
    if (c.splitTone)
        ApplySplitTone(c.split, kMax, v);
    // Counted after the colour and style steps but ahead of the tone curve and contrast, which is
    // what sets this histogram apart from the one taken at the end.
    if (before && !c.beforeTone)
        toneAndColorStageCountPixel(before, v[0], v[1], v[2]);
    if (c.toneCurves && c.outputLut)
        for (int ch = 0; ch < 3; ++ch)
            v[ch] = c.outputLut[std::size_t(ch) * DevelopToneTables::kLevels + std::size_t(clampMaxInt(v[ch]))];
    if (c.contrastStep) {
        if (c.localContrast) {
            const double a = c.contrast + maskSum(c.masks[kContrastMasks], rows[kContrastMasks], x, c);
            if (a != 0) {
                // Maps an amount of -100 to 100 onto the table's columns, with 0 at column 128 and
                // 50 at column 192. Columns past 254 use the last one, as they have no neighbour
                // to interpolate with.
                const double p = (a + 100) * 1.28;
                const int col = std::max(0, int(std::rint(p)));
                for (int& s : v) {
                    const int* row = t.LocalContrastLut.data() + std::size_t(clampMaxInt(s) >> 8) * 256;
                    if (col > 254)
                        s = row[255];
                    else
                        s = int(row[col] + (row[col + 1] - row[col]) * (p - std::trunc(p)));
                }
            }
        } else {
            for (int& s : v)
                s = t.ContrastLut[std::size_t(clampMaxInt(s))];
        }
    }
    // The matrix is valid for linear values only, so the channels are decoded first and encoded
    // for the output space afterwards. The clamp in RoundToLevel also keeps the index inside the
    // encoding table.
    if (c.outputConversion) {
        float lin[3];
        for (int ch = 0; ch < 3; ++ch) {
            const std::size_t i = std::size_t(clampMaxInt(v[ch]));
            lin[ch] = float(c.workingDecode.empty() ? t.WorkingDecodeLut[i] : c.workingDecode[i]);
        }
        for (int r = 0; r < 3; ++r) {
            const int o = RoundToLevel(c.toOutput[r][0] * lin[0] + c.toOutput[r][1] * lin[1] + c.toOutput[r][2] * lin[2]);
            v[r] = c.outputEncode.empty() ? clampMaxInt(t.OutputEncodeLut[std::size_t(o)]) : c.outputEncode[std::size_t(o)];
        }
    }
    for (int& s : v)
        s = clampMaxInt(s);
    // Taken before the clipping colours are painted, so that the warning does not show up in the
    // histogram.
    if (after)
        toneAndColorStageCountPixel(after, v[0], v[1], v[2]);
    // A pixel visited for the statistics alone has nowhere to be written.
    if (!out)
        return;
    // Blends towards red by the share of channels at or above 65280: with 65535, 30000, 30000 one
    // of three is clipped, giving 65535, 20000, 20000. Only when none is that high are channels of
    // 255 and below counted, and those blend towards green.
    if (c.clipping) {
        int n = 0;
        for (int s : v)
            n += s >= kMax - 255 ? 1 : 0;
        if (n > 0) {
            const double k = n / 3.0;
            v[0] = clampMax(std::rint(v[0] * (1 - k) + kMax * k));
            v[1] = clampMax(std::rint(v[1] * (1 - k)));
            v[2] = clampMax(std::rint(v[2] * (1 - k)));
        } else {
            for (int s : v)
                n += s <= 255 ? 1 : 0;
            if (n > 0) {
                const double k = n / 3.0;
                v[0] = clampMax(std::rint(v[0] * (1 - k)));
                v[1] = clampMax(std::rint(v[1] * (1 - k) + kMax * k));
                v[2] = clampMax(std::rint(v[2] * (1 - k)));
            }
        }
    }
    out[0] = std::uint16_t(v[0]);
    out[1] = std::uint16_t(v[1]);
    out[2] = std::uint16_t(v[2]);
    out[3] = 0;
}

// The rows a row worker takes at a time in the tone sweep.
constexpr int kToneChunkRows = 4;

// One thread's share of the rows of the processing rectangle.
// With raw, each row first takes the raw steps of that context from its
// input into a row of the thread's own, which c then reads as its input.
void toneAndColorRows(ToneStageContext& c, const CDevelopParams& settings, const ToneStageContext* raw)
{
    const int threads = c.threads;
    const int top = c.processRect.top, bottom = c.processRect.bottom;
    const int left = c.processRect.left, right = c.processRect.right;
    const int height = std::max(1, bottom - top);
    const int inputHeight = c.input->GetHeight(), outputHeight = c.output->GetHeight();
    // This is a level only while exposureValue is a gain. With exposure masks it is in stops, and
    // passA works out a clip level for each pixel instead.
    const int rowClip = int(std::trunc(kMax * c.exposureValue));
    const int rawClip = raw ? int(std::trunc(kMax * raw->exposureValue)) : 0;
    // Each worker's rows of its own, made when it takes its first rows.
    struct Scratch {
        bool made = false;
        std::vector<std::uint16_t> buffer, rawRow, source;
        std::vector<int> clipped;
        std::vector<const std::uint8_t*> rows[kMaskKinds], rawRows[kMaskKinds];
    };
    // One set for each possible worker, picked by the thread number, so no lock is needed. The
    // context's thread count must cover the highest number runRowChunks hands out.
    std::vector<Scratch> scratch(static_cast<std::size_t>(threads));
    // The rows go to the row workers in small chunks taken in turn: an
    // OpenMP team's even shares and join wait for its slowest member, which
    // on a loaded machine left most of the team idle.
    gfx::runRowChunks(bottom - top, gfx::teamSize(), kToneChunkRows, [&](int row, int thread) {
        const int y = top + row;
        Scratch& own = scratch[std::size_t(thread)];
        if (!own.made) {
            own.buffer.resize(std::size_t(std::max(1, right - left)) * 4);
            own.rawRow.resize(raw ? own.buffer.size() : 0);
            own.clipped.resize(c.fusedRows || c.fusedFirstPass ? own.buffer.size() / 4 : 0);
            // Toned in its own rows, a fused row is read from a copy: its
            // pixels past the clip level are read again after the row is
            // written.
            own.source.resize(c.input == c.output ? std::size_t(std::max(0, right)) * 4 : 0);
            own.made = true;
        }
        std::vector<std::uint16_t>& buffer = own.buffer;
        std::vector<std::uint16_t>& rawRow = own.rawRow;
        std::vector<std::uint16_t>& source = own.source;
        std::vector<int>& clipped = own.clipped;
        auto& rows = own.rows;
        auto& rawRows = own.rawRows;
        auto rowDone = [&](int doneRow) {
            const int done = c.rowsDone.fetch_add(1) + 1;
            // All workers count rows, but only worker 0 reports, so the callback is not entered by
            // two threads at once. With a progress range of 0.5 to 1, 100 of 400 rows give 62.5,
            // reported as 63.
            if (thread == 0 && doneRow % 10 == 0 && settings.progressCallback) {
                const double f = (double(done) / height * (c.progressEnd - c.progressStart) + c.progressStart) * 100;
                const int percent = std::isfinite(f) ? int(std::clamp(std::round(f), 0.0, 1e6)) : 0;
                if (settings.progressCallback(settings.progressContext, std::uint32_t(percent), 100) == 0)
                    c.cancelled.store(1);
            }
        };
            // After a cancel the remaining rows are still handed out but return at once.
            if (c.cancelled.load(std::memory_order_relaxed))
                return true;
            // The walk may cover more than the region; a row outside it matters only if it is one
            // of the sampled rows.
            const bool outputRow = y >= c.region.top && y < c.region.bottom;
            const bool statisticsRow = c.statistics && y % c.statStep == 0;
            if (!outputRow && !statisticsRow)
                return true;
            const auto* in = reinterpret_cast<const std::uint16_t*>(
                c.input->GetRow(inputHeight - 1 - (y - c.inputOffsetY)));
            if (c.fusedRows || (!raw && c.fusedFirstPass)) {
                // The whole picture from its first column, with no masks.
                auto* out = reinterpret_cast<std::uint16_t*>(c.output->GetRow(outputHeight - 1 - y));
                if (!source.empty()) {
                    std::memcpy(source.data(), in, source.size() * sizeof(std::uint16_t));
                    in = source.data();
                }
                // The fused row tones all pixels and lists those past the clip level. These few
                // are redone by the ordinary passes, because there the channels depend on one
                // another and tables for single channels do not hold.
                const int n = RunRawToneRow(c.fused, in, out, right, clipped.data());
                for (int i = 0; i < n; ++i) {
                    const int x = clipped[std::size_t(i)];
                    if (!raw) {
                        passA(c, in + std::size_t(x) * 4, x, rows, rowClip, nullptr, nullptr, out + std::size_t(x) * 4);
                        continue;
                    }
                    std::uint16_t first[4], second[4];
                    passA(*raw, in + std::size_t(x) * 4, x, rawRows, rawClip, nullptr, nullptr, first);
                    passA(c, first, x, rows, rowClip, nullptr, nullptr, second);
                    passB(c, second, x, rows, nullptr, nullptr, nullptr, nullptr, nullptr, out + std::size_t(x) * 4);
                }
                rowDone(y);
                return true;
            }
            if (raw && c.fusedFirstPass) {
                // As the fused rows above, into the thread's row.
                const int n = RunRawToneRow(c.fused, in, rawRow.data(), right, clipped.data());
                for (int i = 0; i < n; ++i) {
                    const int x = clipped[std::size_t(i)];
                    passA(*raw, in + std::size_t(x) * 4, x, rawRows, rawClip, nullptr, nullptr,
                          rawRow.data() + std::size_t(x) * 4);
                }
                in = rawRow.data();
            } else if (raw) {
                // Both contexts cover the whole picture from its first column.
                for (int k = 0; k < kMaskKinds; ++k) {
                    rawRows[k].clear();
                    for (const pimage::CDIB* m : raw->masks[k].masks)
                        rawRows[k].push_back(raw->place.Row(m, y));
                }
                for (int x = left; x < right; ++x)
                    passA(*raw, in + std::size_t(x) * 4, x, rawRows, rawClip, nullptr, nullptr,
                          rawRow.data() + std::size_t(x - left) * 4);
                in = rawRow.data();
            }
            // The output is as large as the region, so its rows and columns count from the
            // region's corner.
            auto* out = outputRow ? reinterpret_cast<std::uint16_t*>(
                                        c.output->GetRow(outputHeight - 1 - (y - c.region.top)))
                                  : nullptr;
            int* before = statisticsRow ? c.firstSet.data() + std::size_t(thread) * kHistogramBlock : nullptr;
            int* after = statisticsRow && c.secondSet
                             ? c.secondSetCounts.data() + std::size_t(thread) * kHistogramBlock
                             : nullptr;
            // The mask rows are looked up once for each row, so that the pixel loop only has to
            // pick a column.
            for (int k = 0; k < kMaskKinds; ++k) {
                rows[k].clear();
                for (const pimage::CDIB* m : c.masks[k].masks)
                    rows[k].push_back(c.place.Row(m, y));
            }
            const std::uint8_t* soloRow = c.soloMask ? c.place.Row(c.soloMask, y) : nullptr;
            const std::uint8_t* overlayRow = c.overlayMask ? c.place.Row(c.overlayMask, y) : nullptr;
            const std::uint8_t* defringeRow = nullptr;
            if (c.defringe) {
                const int mh = c.defringeMask->GetHeight();
                defringeRow = c.defringeMask->GetRow(mh - 1 - std::clamp(y - top, 0, mh - 1));
            }
            const std::uint8_t* lightRowA = nullptr;
            const std::uint8_t* lightRowB = nullptr;
            if (c.lighting) {
                lightRowA = c.lightA->GetRow(c.lightA->GetHeight() - 1 - (y + c.lightOffsetY));
                lightRowB = c.lightB->GetRow(c.lightB->GetHeight() - 1 - (y + c.lightOffsetY));
            }
            for (int x = left; x < right; ++x) {
                const bool outputPixel = outputRow && x >= c.region.left && x < c.region.right;
                const bool statisticsPixel = statisticsRow && x % c.statStep == 0;
                if (!outputPixel && !statisticsPixel)
                    continue;
                // A skipped pixel keeps what the output held, which is why newToneOutput clears
                // the picture when there is a solo mask.
                if (soloRow && soloRow[c.place.Column(c.soloMask, x)] == 0)
                    continue;
                std::uint16_t* b = buffer.data() + std::size_t(x - left) * 4;
                // passA writes to the thread's buffer even when the pixel is not in the output, as
                // passB needs its result for the statistics.
                passA(c, in + std::size_t(x - c.inputOffsetX) * 4, x, rows, rowClip, lightRowB,
                      statisticsPixel ? before : nullptr, b);
                std::uint16_t* o = outputPixel ? out + std::size_t(x - c.region.left) * 4 : nullptr;
                if (statisticsPixel)
                    c.samples[std::size_t(thread)] += 3;
                if (c.args->DevelopRaw) {
                    // A raw pass ends here: its output is passA's working RGB, all four 16-bit
                    // channels of it.
                    if (o)
                        std::memcpy(o, b, 8);
                } else {
                    passB(c, b, x, rows, defringeRow, lightRowA, lightRowB, statisticsPixel ? before : nullptr,
                          statisticsPixel ? after : nullptr, o);
                    // Painted over the finished pixel, so the overlay's colour reaches neither the
                    // histograms nor the steps above.
                    if (o && overlayRow)
                        BlendOverlay64(o, overlayRow[c.place.Column(c.overlayMask, x)], c.overlayColour);
                }
            }
            rowDone(y);
            return true;
        });
}

// The table as 16-bit levels: clamped where every reader clamps, else
// only when each value is a level already.  Empty when it cannot be.
std::vector<std::uint16_t> narrowTable(const std::vector<int>& table, bool readersClamp)
{
    std::vector<std::uint16_t> out;
    if (table.size() != std::size_t(kMax) + 1)
        return out;
    // A table whose readers do not clamp may be narrowed only if nothing changes: an entry of
    // 70000 would turn into 65535, so the int table stays in use. Where the readers clamp, they
    // would have got 65535 anyway.
    if (!readersClamp && std::any_of(table.begin(), table.end(), [](int v) { return v < 0 || v > kMax; }))
        return out;
    out.resize(table.size());
    std::transform(table.begin(), table.end(), out.begin(), [](int v) { return std::uint16_t(clampMaxInt(v)); });
    return out;
}

// Whether a context reads each pixel of its whole input alone, from the
// first column.
bool pixelByPixelWhole(const ToneStageContext& c)
{
    const pimage::RECT whole{0, 0, c.input->GetWidth(), c.input->GetHeight()};
    auto isWhole = [&](const pimage::RECT& q) {
        return q.left == whole.left && q.top == whole.top && q.right == whole.right && q.bottom == whole.bottom;
    };
    // The neighbourhood effects need no test here, since FinishToneStage runs them on the finished
    // picture after the sweep.
    return !c.statistics && !c.soloMask && !c.lighting && !c.defringe && c.inputOffsetX == 0 && c.inputOffsetY == 0 &&
           isWhole(c.region) && isWhole(c.processRect);
}

bool withoutMasks(const ToneStageContext& c)
{
    return std::all_of(std::begin(c.masks), std::end(c.masks), [](const MaskEntries& e) { return e.masks.empty(); });
}

// Sets up the fused rows of the sweep (raw: the first pass, c: the second)
// where every step of the first pass but the camera matrix reads one
// channel alone, and with it the second pass where its steps before the
// output matrix do too.  Each table is those steps, in the passes' order,
// worked out for every level; a channel value past the clip level sends
// its pixel back to the passes.
void prepareFusedRows(ToneStageContext& c, const ToneStageContext& raw)
{
    constexpr std::size_t levels = DevelopToneTables::kLevels;
    const DevelopToneTables& t = *c.tables;
    const ToneStageArgs& first = *raw.args;
    const ToneStageArgs& second = *c.args;
    // Both flags are cleared first, so each early return below leaves the sweep on the ordinary
    // passes.
    c.fusedRows = c.fusedFirstPass = false;
    // Exposure or fill masks make a table depend on the pixel, and highlight recovery sends each
    // pixel through the step that mixes channels; neither can be folded into tables for one
    // channel.
    if (!first.DevelopRaw || first.BypassExposure || raw.localExposure || raw.highlight || raw.localFill ||
        !raw.cameraMatrix || raw.pattern != 3 || raw.lighting || raw.lightingGain || raw.statistics ||
        !withoutMasks(raw) || raw.tables != c.tables)
        return;
    for (int k = 0; k < 3; ++k)
        if (t.ChannelLut[k].size() != levels || raw.matrix[k][3] != 0)
            return;
    // The same choice of encoding as in passA. The two must stay alike, or the clipped pixels
    // redone by passA would not match their neighbours.
    const bool encode = !raw.legacyCurve && !raw.workingEncode.empty();
    const bool wideEncode = !raw.legacyCurve && !encode && !t.WorkingEncodeLut.empty();
    const bool cameraCurve = raw.curvesActive && t.CameraCurveLut.size() == 3 * levels;
    if ((raw.fill && t.FillLightLut.size() != levels) || (encode && raw.workingEncode.size() != levels) ||
        (wideEncode && t.WorkingEncodeLut.size() != levels))
        return;
    const bool toneCurves = c.toneCurves && c.outputLut;
    // The second pass joins only if nothing in it mixes channels before the output matrix.
    // Saturation, split tone and clipping colours look at all three, so with one of them on only
    // the first pass is fused.
    const bool both = !second.DevelopRaw && second.BypassExposure && !c.defringe && !c.lighting && !c.colourStep &&
                      !c.crossProcess && !c.splitTone && !c.statistics && !c.clipping && !c.overlayMask &&
                      !c.soloMask && !c.localContrast && withoutMasks(c) &&
                      !(c.contrastStep && t.ContrastLut.size() != levels) &&
                      !(c.outputConversion && (c.workingDecode.size() != levels || c.outputEncode.size() != levels));
    for (int k = 0; k < 3; ++k) {
        std::vector<std::uint16_t>& table = c.fusedWorking[k];
        table.resize(levels);
        // s is the level that comes out of the camera matrix. The steps follow in the order of
        // passA and passB: encoding, camera curve, tone curve, contrast, then decoding for the
        // output matrix. A step added to or moved in the passes has to follow here.
        for (std::size_t s = 0; s < levels; ++s) {
            int v = int(s);
            if (encode)
                v = raw.workingEncode[std::size_t(v)];
            else if (wideEncode)
                v = clampMaxInt(t.WorkingEncodeLut[std::size_t(v)]);
            if (cameraCurve)
                v = t.CameraCurveLut[std::size_t(k) * levels + std::size_t(v)];
            v = clampMaxInt(v);
            if (both) {
                if (toneCurves)
                    v = c.outputLut[std::size_t(k) * levels + std::size_t(v)];
                if (c.contrastStep)
                    v = clampMaxInt(t.ContrastLut[std::size_t(v)]);
                if (c.outputConversion)
                    v = c.workingDecode[std::size_t(v)];
            }
            table[s] = std::uint16_t(v);
        }
    }
    // One table read for all three channels where they agree: a third of
    // the cache lines.
    if (c.fusedWorking[1] == c.fusedWorking[0] && c.fusedWorking[2] == c.fusedWorking[0]) {
        c.fusedWorking[1] = {};
        c.fusedWorking[2] = {};
    }
    RawToneRow& f = c.fused;
    const int clip = int(std::trunc(kMax * raw.exposureValue));
    f.clip = clip;
    f.mayClip = false;
    for (int k = 0; k < 3; ++k) {
        const std::vector<std::uint16_t>* channel = &t.ChannelLut[k];
        if (raw.fill) {
            c.fusedChannel[k].resize(levels);
            // Exposure and fill light become a single look-up: each exposed level is replaced by
            // its filled one.
            std::transform(channel->begin(), channel->end(), c.fusedChannel[k].begin(),
                           [&](std::uint16_t v) { return t.FillLightLut[v]; });
            channel = &c.fusedChannel[k];
        }
        // These pointers go into vectors of the context and of the shared tone tables, which must
        // not be resized before the sweep has ended.
        f.channel[k] = channel->data();
        f.working[k] = c.fusedWorking[c.fusedWorking[k].empty() ? 0 : k].data();
        // False when no table entry lies above the clip level; at a gain of 1 the level is 65535,
        // which no 16-bit entry can pass.
        f.mayClip = f.mayClip || *std::max_element(channel->begin(), channel->end()) > clip;
        for (int j = 0; j < 3; ++j) {
            f.toWorking[k][j] = raw.matrix[k][j];
            f.toOutput[k][j] = c.toOutput[k][j];
        }
    }
    f.outputMatrix = both && c.outputConversion;
    f.outputEncode = f.outputMatrix ? c.outputEncode.data() : nullptr;
    // Without the second pass the tables end with the camera curve, so the flags must tell
    // toneAndColorRows which of the two kinds it has.
    c.fusedRows = both;
    c.fusedFirstPass = !both;
}

// Tells whether the lighting settings would change the picture: one slider off zero in mode 0, one
// equalizer point off zero in mode 1, and mode 2 regardless of its values. Unknown modes count as
// nothing to do.
bool lightingHasContent(const DevelopLightingSettings& l)
{
    switch (l.Mode) {
    case 0:
        return l.Shadows != 0 || l.Midtones != 0 || l.Highlights != 0;
    case 1:
        for (int i = 0; i < DevelopLightingSettings::kMaxEQPoints; ++i)
            if (l.BrighteningEQPoints[i] != 0 || l.DarkeningEQPoints[i] != 0)
                return true;
        return false;
    case 2:
        return true;
    default:
        return false;
    }
}

bool anyCurveValue(const int* values, int n)
{
    return std::any_of(values, values + n, [](int v) { return v != 0; });
}

} // namespace

// Treatment 1 counts even with all sliders at zero, because ColourProcessorParams then selects the
// black and white mode.
bool IsColorAdjustmentActive(const CDevelopParams& p)
{
    const auto& e = *p.m_pExposure;
    if (e.Active && (e.Treatment == 1 || e.Vibrance != 0 || e.Saturation != 0))
        return true;
    const auto& h = *p.m_pAdvancedHSL;
    constexpr int n = DevelopAdvancedHSLSettings::kCurveSize, k = DevelopAdvancedHSLSettings::kSliderCount;
    return h.Active && (anyCurveValue(h.SaturationCurve, n) || anyCurveValue(h.HueCurve, n) ||
                        anyCurveValue(h.BrightnessCurve, n) || anyCurveValue(h.SaturationSliders, k) ||
                        anyCurveValue(h.BrightnessSliders, k) || anyCurveValue(h.HueSliders, k));
}

// Gathers the colour settings into the parameters of the colour processor. Sliders in percent
// become fractions, 25 giving 0.25, whereas the curves of mode 0 are copied unscaled.
CAdvancedColorProcessorParams ColourProcessorParams(const CDevelopParams& settings)
{
    const auto& e = *settings.m_pExposure;
    const auto& hsl = *settings.m_pAdvancedHSL;
    const auto& bw = *settings.m_pAdvancedBlackAndWhite;
    CAdvancedColorProcessorParams p;
    // The black and white treatment wins over the mode of the HSL settings; that one is held to
    // 0..2, so a stray value still names a mode.
    p.m_nMode = e.Active && e.Treatment == 1 ? 2 : std::clamp(hsl.Mode, 0, 2);
    p.m_fSaturation = float((e.Active ? e.Saturation : 0) * 0.01);
    p.m_fVibrance = float((e.Active ? e.Vibrance : 0) * 0.01);
    constexpr int k = DevelopAdvancedHSLSettings::kSliderCount;
    if (p.m_nMode == 1 && hsl.Active) {
        for (int i = 0; i < k; ++i) {
            p.m_vHueBands.push_back(float(hsl.HueSliders[i] * 0.01));
            p.m_vSaturationBands.push_back(float(hsl.SaturationSliders[i] * 0.01));
            p.m_vBrightnessBands.push_back(float(hsl.BrightnessSliders[i] * 0.01));
        }
    } else if (p.m_nMode == 2 && bw.Active) {
        for (int i = 0; i < 8; ++i)
            p.m_vBrightnessBands.push_back(float(bw.BrightnessBandValues[i] * 0.01));
        p.m_fTintAmount = float(bw.TintAmount * 0.01);
        p.m_fTintHue = float(bw.TintHue);
    } else if (p.m_nMode == 0 && hsl.Active) {
        constexpr int n = DevelopAdvancedHSLSettings::kCurveSize;
        p.m_vHueCurve.assign(hsl.HueCurve, hsl.HueCurve + n);
        p.m_vSaturationCurve.assign(hsl.SaturationCurve, hsl.SaturationCurve + n);
        p.m_vBrightnessCurve.assign(hsl.BrightnessCurve, hsl.BrightnessCurve + n);
    }
    return p;
}

// Changes the colour in place by the processor's saturation, hue, vibrance and brightness settings
// plus the given amount, and returns the new b. Greys come back merely clamped, as they have no
// hue to look the curves up with.
int AdjustHsl(const CAdvancedColorProcessor& colour, int& r, int& g, int& b, int amount)
{
    const int maxValue = colour.GetMaxValue() > 255 ? 65535 : 255;
    r = std::clamp(r, 0, maxValue);
    g = std::clamp(g, 0, maxValue);
    b = std::clamp(b, 0, maxValue);
    float h, s, l;
    if (maxValue == 65535)
        pimage::RgbToHsl16(r, g, b, &h, &s, &l);
    else
        pimage::RgbToHsl8(r, g, b, &h, &s, &l);
    if (h < 0)
        return b;
    const int i = std::clamp(int(std::rint(h * 255)), 0, 255);
    int shift = 0;
    double C = s;
    if (colour.CurvesActive() || amount != 0) {
        amount += colour.GetSaturationCurve()[std::size_t(i)];
        shift = colour.GetHueCurve()[std::size_t(i)];
        // The scale differs by direction: -50 halves the saturation, since negative amounts are
        // percent, while positive ones count in 64ths, so that 32 gives 1.5 times and 64 twice the
        // saturation.
        C = (1 + (amount < 0 ? amount * 0.01 : amount / 64.0)) * s;
    }
    if (colour.GetVibrance() != 0 && colour.GetVibranceWeights()) {
        const double v = colour.GetVibrance() * colour.GetVibranceWeights()[i];
        if (v > 0)
            C = ((1 - s) * 2 * v + 1) * C;
        else if (v < 0)
            C = s * v * 1.2 + C;
    }
    const bool desaturate = C < s;
    const double target = desaturate ? std::clamp(C, 0.0, 2.0) : std::clamp(C, 0.0, 1.0);
    // Saturation is raised in HSL but lowered by mixing with grey further down. When lowering, HSL
    // therefore keeps the old saturation and changes at most the hue.
    const double hslSaturation = desaturate ? s : target;
    auto toRgb = [&](float hue, float sat) {
        if (maxValue == 65535) {
            std::uint16_t a, bb, c;
            pimage::HslToRgb16(hue, sat, l, &a, &bb, &c);
            r = a, g = bb, b = c;
        } else {
            std::uint8_t a, bb, c;
            pimage::HslToRgb8(hue, sat, l, &a, &bb, &c);
            r = a, g = bb, b = c;
        }
    };
    // Skipped when there is just less saturation and no hue shift, which saves the conversion and
    // its rounding.
    if (shift != 0 || !desaturate) {
        // The shift counts in 256ths of a turn and wraps round: hue 0.1 with a shift of 64 gives
        // -0.15 and so 0.85.
        double h2 = h - shift / 256.0;
        if (h2 < 0)
            h2 += 1;
        else if (h2 > 1)
            h2 -= 1;
        toRgb(float(std::clamp(h2, 0.0, 1.0)), float(hslSaturation));
    }
    if (desaturate && s > 0) {
        const double k = target / s;
        // The weights 79, 156 and 21 add up to 256, hence the shift by 8. With k 0.5 they become
        // 40, 78 and 10, and 200, 100, 50 has a grey part of 16300 >> 8 = 63; the result is 163,
        // 113, 88.
        const int grey = (int(std::rint((1 - k) * 79)) * r + int(std::rint((1 - k) * 156)) * g +
                          int(std::rint((1 - k) * 21)) * b) >> 8;
        r = std::clamp(int(std::rint(r * k + grey)), 0, maxValue);
        g = std::clamp(int(std::rint(g * k + grey)), 0, maxValue);
        b = std::clamp(int(std::rint(b * k + grey)), 0, maxValue);
    }
    const int offset = colour.GetBrightnessCurve()[std::size_t(i)];
    if (offset != 0) {
        // The curve counts in 8-bit levels, so 16-bit colours need 256 times the offset.
        const double o = offset * (maxValue == 65535 ? 256.0 : 1.0);
        // Weakens the offset near black and white: the factor 1 - 0.2 * q is about 0.87 at middle
        // lightness and close to 0 at both ends. Multiplying by the saturation also leaves
        // near-greys almost unchanged.
        const double q = std::pow(4.8, 1.04 - 2.6 * std::min<double>(l, 1 - l));
        const int n = int(std::rint(o * 2 * (1 - 0.2 * q) * s));
        r = std::clamp(r + n, 0, maxValue);
        g = std::clamp(g + n, 0, maxValue);
        b = std::clamp(b + n, 0, maxValue);
    }
    return b;
}

void TransformColor(const CAdvancedColorProcessor& colour, int& r, int& g, int& b)
{
    const std::uint16_t in[3] = {std::uint16_t(std::clamp(r, 0, kMax)), std::uint16_t(std::clamp(g, 0, kMax)),
                                 std::uint16_t(std::clamp(b, 0, kMax))};
    std::uint16_t out[3];
    // If the table gives no answer, the colour stays as it came in, not even clamped.
    if (!colour.EvaluateColor(in, out))
        return;
    r = out[0], g = out[1], b = out[2];
}

void TransformColorAmount(const CAdvancedColorProcessor& colour, int& r, int& g, int& b, int amount)
{
    // An amount of zero takes the plain transform and needs no saturation axis. Other amounts do
    // need it; PrepareToneStage asks for that axis when saturation masks meet mode 1.
    if (amount == 0) {
        TransformColor(colour, r, g, b);
        return;
    }
    if (!colour.HasSaturationTable())
        return;
    // Amounts of -100 to 100 are spread over the 16-bit axis: 50 becomes 150 * 65535 / 200 =
    // 49151.
    const std::uint16_t level = std::uint16_t(std::clamp(amount + 100, 0, 200) * 65535 / 200);
    const std::uint16_t in[3] = {std::uint16_t(std::clamp(r, 0, kMax)), std::uint16_t(std::clamp(g, 0, kMax)),
                                 std::uint16_t(std::clamp(b, 0, kMax))};
    std::uint16_t out[3];
    if (!colour.EvaluateSaturation(level, in, out))
        return;
    r = out[0], g = out[1], b = out[2];
}

// Runs one pass over a 64-bit picture. An empty rectangle in regionInOut stands for the whole
// picture; on success it is replaced by the region worked on, which a brush editor may have
// narrowed. The result is empty on wrong input, failure or cancel.
CDIBRef CDevelopProcessor::ApplyToneAndColor(const CDIBRef& input, pimage::RECT* regionInOut,
                                             const CDevelopParams& settings, const ToneStageArgs& args)
{
    if (input.IsEmpty() || input->GetBitCount() != 64 || !regionInOut)
        return CDIBRef();
    ToneStageContext c;
    pimage::RECT region = *regionInOut;
    if (!PrepareToneStage(input, region, settings, args, c))
        return CDIBRef();
    // A raw pass alone can be fused too; the context then serves as both the first pass and the
    // one that holds the tables.
    if (args.DevelopRaw && pixelByPixelWhole(c))
        prepareFusedRows(c, c);
    const CDIBRef output = newToneOutput(c);
    if (output.IsEmpty())
        return CDIBRef();
    toneAndColorRows(c, settings, nullptr);
    return FinishToneStage(c, input, output, settings, regionInOut);
}

CDIBRef CDevelopProcessor::ApplyRawTonePasses(const CDIBRef& input, pimage::RECT* regionInOut,
                                              const CDevelopParams& settings, const ToneStageArgs& first,
                                              const ToneStageArgs& second, const std::function<bool()>& betweenPasses,
                                              bool* handled)
{
    *handled = false;
    if (input.IsEmpty() || input->GetBitCount() != 64 || !regionInOut)
        return CDIBRef();
    // The second pass reads each pixel of the first alone only without
    // statistics, solo areas, lighting or colour fringes, over the whole
    // picture.  The light curve is also made from the picture a pass reads.
    const auto& ca = *settings.m_pChromaticAberration;
    // With handled false, an empty result means the passes have to be run one after the other.
    // Once it is true, an empty result means a failure or a cancel.
    if ((ca.bActive && ca.nDefringeStrength != 0) || IsLightingActive(settings) || !second.DefringeMask.IsEmpty())
        return CDIBRef();
    ToneStageContext a, b;
    pimage::RECT region = *regionInOut;
    if (!PrepareToneStage(input, region, settings, first, a) || !pixelByPixelWhole(a))
        return CDIBRef();
    // The second context is prepared with the first pass's input, which serves for its size; the
    // sweep gives it the pixels from the first pass's rows. Both contexts share m_toneTables.
    if (!PrepareToneStage(input, region, settings, second, b) || !pixelByPixelWhole(b))
        return CDIBRef();
    prepareFusedRows(b, a);
    *handled = true;
    // A picture nothing reads again is toned in its own rows: a fresh block
    // of its size would cost a page fault a page.
    CDIBRef output = input;
    // Input and output being the same picture is what makes toneAndColorRows keep a copy of each
    // source row for the fused path.
    if (MayWriteInto(input))
        b.output = input.Get();
    else
        output = newToneOutput(b);
    if (output.IsEmpty())
        return CDIBRef();
    toneAndColorRows(b, settings, &a);
    // The callback gets its turn after the sweep and before the neighbourhood effects; if it
    // returns false, the toned picture is dropped.
    if (b.cancelled.load() || (betweenPasses && !betweenPasses()))
        return CDIBRef();
    return FinishToneStage(b, input, output, settings, regionInOut);
}

CDIBRef CDevelopProcessor::newToneOutput(ToneStageContext& c)
{
    CDIBRef output =
        pimage::GetDIBFactoryHandle()->GetDIB(c.region.right - c.region.left, c.region.bottom - c.region.top, 64);
    if (output.IsEmpty())
        return CDIBRef();
    // Pixels outside the solo area are never written, so they must not be left with what the
    // memory held.
    if (c.soloMask)
        ClearPicture(*output);
    c.output = output.Get();
    return output;
}

// Checks the region and works out everything a sweep reads: step flags, tables, matrices, masks
// and counters. The tables come before the flags that depend on them, and a false return means
// that the context must not be used.
bool CDevelopProcessor::PrepareToneStage(const CDIBRef& input, pimage::RECT& region, const CDevelopParams& settings,
                                         const ToneStageArgs& args, ToneStageContext& c)
{
    const RawDevelopInput& r = m_request;
    const pimage::CAdjustmentMaskSet* tuning[3] = {&settings.m_tuningBrushes, &settings.m_tuningGradients,
                                                   &settings.m_tuningRadialGradients};
    const bool anyTuning = tuning[0]->Active || tuning[1]->Active || tuning[2]->Active;
    auto anyHas = [&](int kind) {
        for (const auto* set : tuning)
            if (set->Active && set->HasAdjustment(kind))
                return true;
        return false;
    };
    // Kept as pointers, so the arguments and settings must live as long as the context.
    c.args = &args;
    c.settings = &settings;
    c.tables = &m_toneTables;
    // A brush editor's preview limits the work to the brushes' rectangle.
    const bool brushesTakePart = settings.m_tuningBrushes.IsActive();
    if (brushesTakePart && !IsRectEmpty(settings.m_tuningBrushes.Rect))
        region = settings.m_tuningBrushes.Rect;
    // When the input is just the region, its own size says nothing about the picture, so the
    // caller's full size is used.
    const int width = args.IsRegionPass ? args.FullWidth : input->GetWidth();
    const int height = args.IsRegionPass ? args.FullHeight : input->GetHeight();
    if (IsRectEmpty(region))
        region = pimage::RECT{0, 0, width, height};
    if (region.left < 0 || region.top < 0 || width < region.right || height < region.bottom)
        return false;
    if (args.IsRegionPass) {
        c.inputOffsetX = region.left;
        c.inputOffsetY = region.top;
        if (input->GetWidth() < region.right - region.left || input->GetHeight() < region.bottom - region.top)
            return false;
    }

    // Exposure values.
    const auto& e = *settings.m_pExposure;
    c.localExposure = anyHas(pimage::kExposureAdjustment);
    c.localFill = anyHas(pimage::kFillLightAdjustment);
    c.localContrast = anyHas(pimage::kContrastAdjustment) && anyTuning;
    c.saturationMasks = anyHas(pimage::kSaturationAdjustment);
    const double stops = e.Active && std::isfinite(e.Exposure) ? std::clamp(e.Exposure, -10.0, 10.0) : 0.0;
    // 1 stop with a baseline gain of 1.5 gives a linear gain of 3 once the baseline is multiplied
    // in below. With exposure masks the value stays at 1 stop, and passA applies both for each
    // pixel.
    c.exposureValue = c.localExposure ? stops : std::exp2(stops);
    double fill = e.Active && std::isfinite(e.FillLight) ? e.FillLight : 0;
    // The global fill light uses the square, so 0.5 counts as 0.25. The local one stays linear,
    // because the mask sums are added to it.
    if (!c.localFill)
        fill *= fill;
    c.fillLight = fill;
    c.contrast = e.Active ? e.Contrast : 0;
    const double hr = e.Active && std::isfinite(e.HighlightRecovery) ? std::clamp(e.HighlightRecovery, 0.0, 1.0) : 0.0;
    c.baselineGain = GetExposureGain(r, settings);
    if (!c.localExposure)
        c.exposureValue *= c.baselineGain;

    // Steps.
    c.pattern = r.RawInfo.Pattern;
    c.cameraMatrix = c.pattern > 1;
    c.legacyCurve = settings.m_pCameraCurves->UseLegacyCameraCurve;
    c.curvesActive = r.Curves.CurvesActive;
    c.highlight = hr > 0;
    c.fill = c.fillLight > 0 || c.localFill;
    c.contrastStep = (e.Active && c.contrast != 0) || c.localContrast;
    const bool vibrance = e.Active && e.Vibrance != 0;
    c.colourStep = IsColorAdjustmentActive(settings) || c.saturationMasks || vibrance ||
                   (e.Active && e.Saturation != 0);
    const auto& ca = *settings.m_pChromaticAberration;
    c.defringe = ca.bActive && ca.nDefringeStrength >= 1 && !args.DefringeMask.IsEmpty() &&
                 args.DefringeMask->GetBitCount() == 8;
    const auto& pcv = *settings.m_pPostCropVignette;
    const bool vignette = pcv.Active && pcv.Strength != 0 && args.LocalEffects && !args.NoPostCropVignette;
    const bool clarity = ((e.Active && e.ClarityStrength != 0) || anyHas(pimage::kClarityAdjustment)) &&
                         args.LocalEffects;
    const auto& sf = *settings.m_pSoftFocus;
    const bool softFocus = sf.Active && sf.Strength != 0 && args.LocalEffects;
    // These three look at neighbouring pixels, which are not finished during the sweep; they run
    // afterwards in FinishToneStage, and the output conversion waits for them.
    c.deferOutput = vignette || clarity || softFocus;
    c.clipping = r.ShowClipping && c.pattern > 1 && !c.deferOutput;
    const auto& style = *settings.m_pStyle;
    c.crossProcess = style.Active && style.CrossProcessStrength != 0 && std::isfinite(style.CrossProcessStrength);
    const auto& lightingSettings = *settings.m_pLighting;
    // Response curves take part in both kinds of pass, brightening in passA and darkening in
    // passB; the other lighting belongs to the pass with local effects.
    c.lighting = IsLightingActive(settings) && (args.LocalEffects || lightingSettings.UseResponseCurves);
    c.lightingGain = c.lighting && lightingSettings.UseResponseCurves;

    // Defringe values.
    c.defringeHue = (ca.nDefringeColor - 50) * 0.005 + 0.8;
    c.defringeStrength = ca.nDefringeStrength * 0.1;
    if (c.defringe) {
        for (int i = 0; i < 256; ++i)
            c.defringeWeights[i] = float(std::exp(-double(i - 128) * (i - 128) / 128.0));
        // The radius is taken at the scale of the picture: a scaled radius of 1 leaves the
        // strength as it is, and 11 doubles it.
        c.defringeStrength *= (ca.nDefringeRadius * r.Scale - 1) * 0.1 + 1;
        c.defringeMask = args.DefringeMask.Get();
    }

    // Lighting sources: the caller's, else the neighbourhood levels of the
    // analysis; sources of the region's size only line up with the region.
    CDIBRef a, b;
    if (c.lighting) {
        a = args.LightingSourceA.IsEmpty() ? LightingIntermediateA() : args.LightingSourceA;
        b = args.LightingSourceB.IsEmpty() ? LightingIntermediateB() : args.LightingSourceB;
        const int rw = region.right - region.left, rh = region.bottom - region.top;
        if (a.IsEmpty() || b.IsEmpty() || a->GetBitCount() != 8 || b->GetBitCount() != 8 || a->GetSize() != b->GetSize() ||
            a->GetWidth() < rw || a->GetHeight() < rh)
            return false;
        // A source narrower than the region's right edge is taken to begin at the region. For
        // columns 1000 to 1400 and a source 400 wide the offset is -1000, so column 1000 reads the
        // source's first.
        c.lightOffsetX = a->GetWidth() < region.right ? -region.left : 0;
        c.lightOffsetY = a->GetHeight() < region.bottom ? -region.top : 0;
        c.lightHoldA = a, c.lightHoldB = b;
        c.lightA = a.Get();
        c.lightB = b.Get();
    }

    // Light curve.
    double brighten[256], darken[256];
    bool curvesGiven = false;
    // Highlight recovery needs the curves for its tables even without lighting. They are then
    // reset first, so that no curve left from an earlier run gets into the tables.
    if ((lightingSettings.Active && lightingHasContent(lightingSettings)) || (e.Active && hr > 0)) {
        if (IsLightingActive(settings)) {
            SetupLightCurve(input, settings);
        } else {
            m_lightCurve.ResetBrightenCurve();
            m_lightCurve.ResetDarkenCurve();
        }
        m_lightCurve.GetBrightenCurve(brighten);
        m_lightCurve.GetDarkenCurve(darken);
        std::copy(darken, darken + 256, c.darkenCurve);
        curvesGiven = true;
        if (c.lighting && !c.lightingGain)
            c.brightenLut = BuildBrightenTable(brighten, true);
    } else if (c.lighting) {
        // Lighting without a curve has nothing to apply, so passB must not look for one.
        c.lighting = c.lightingGain = false;
    }

    // Tables.
    PrepareToneTables(m_toneTables, settings, r, curvesGiven ? brighten : nullptr, curvesGiven ? darken : nullptr,
                      kMax, DevelopToneTables::kLevels);
    // From here to the highlight test, steps whose tables were not built are switched off, which
    // lets the passes index these tables without a check for each pixel.
    if (c.lightingGain && (m_toneTables.BrightenGain.size() != 256 || m_toneTables.DarkenGain.size() != 256))
        c.lighting = c.lightingGain = false;
    // Brings the response of full white back to full: a response of 52428 gives a factor of about
    // 1.25. The lower bound avoids a division by zero.
    c.highlightScale = kMax / std::max(1e-6, m_toneTables.HighlightResponse(kMax, hr));
    if (c.fill && (c.localFill ? m_toneTables.LocalFillLightLut.empty() : m_toneTables.FillLightLut.empty()))
        c.fill = false;
    if (c.contrastStep && (c.localContrast ? m_toneTables.LocalContrastLut.empty() : m_toneTables.ContrastLut.empty()))
        c.contrastStep = false;
    if (c.highlight && m_toneTables.HighlightLut.empty())
        c.highlight = false;

    c.toneCurves = !args.DevelopRaw && IsToneCurveActive(settings);
    c.outputLut = EnsureOutputCurves(settings, DevelopToneTables::kLevels);

    // Matrices.
    DevelopMatrix m;
    GetCameraToWorking(m_toneTables, &m);
    // Without a camera matrix the first three channels pass through unchanged.
    if (m.IsEmpty()) {
        m = DevelopMatrix{};
        m.Rows = 3, m.Cols = 4;
        for (int i = 0; i < 3; ++i)
            m.M[i][i] = 1;
    }
    // With three planes the fourth channel holds no colour and must not add to the sums;
    // prepareFusedRows also relies on this column being zero.
    if (c.pattern == 3)
        for (auto& row : m.M)
            row[3] = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            c.matrix[i][j] = float(m.M[i][j]);
    c.hasOutputMatrix = !m_toneTables.WorkingToOutput.IsEmpty() && !m_toneTables.WorkingDecodeLut.empty() &&
                        !m_toneTables.OutputEncodeLut.empty();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            c.toOutput[i][j] = float(m_toneTables.WorkingToOutput.M[i][j]);
    c.outputConversion = !args.DevelopRaw && c.hasOutputMatrix && !c.deferOutput;
    if (args.DevelopRaw && !c.legacyCurve)
        c.workingEncode = narrowTable(m_toneTables.WorkingEncodeLut, true);
    // passB uses the decoded levels unclamped, so that table is narrowed only if it loses nothing;
    // the encoded levels are clamped by the reader either way.
    if (c.outputConversion) {
        c.workingDecode = narrowTable(m_toneTables.WorkingDecodeLut, false);
        c.outputEncode = narrowTable(m_toneTables.OutputEncodeLut, true);
    }

    // Colour parameters.
    if (!args.DevelopRaw && c.colourStep) {
        CAdvancedColorProcessorParams p = ColourProcessorParams(settings);
        const bool saturationAxis = c.saturationMasks && p.m_nMode == 1;
        if (!m_pAdvancedColor)
            m_pAdvancedColor = std::make_unique<CAdvancedColorProcessor>();
        // A colour table that cannot be made fails the stage rather than
        // leave the colour work reading a missing table.
        if (!m_pAdvancedColor->Prepare(p, true, saturationAxis))
            return false;
        // Black and white leaves no saturation for the masks to change, so passB goes straight to
        // the plain transform.
        if (p.m_nMode == 2)
            c.saturationMasks = false;
        c.colour = m_pAdvancedColor.get();
        c.useTransform = p.m_nMode != 0;
        c.globalSaturation = m_pAdvancedColor->GetSaturationPercent();
    }

    // Style tables.
    if (!args.DevelopRaw && c.crossProcess) {
        BuildCrossProcessTable(&c.crossTable, nullptr, kMax, true);
        c.crossStrength = style.CrossProcessStrength;
        // passB reads four entries for each level, so a shorter table turns the step off.
        c.crossProcess = c.crossTable.size() >= std::size_t(kMax + 1) * 4;
    }
    const auto& st = *settings.m_pSplitTone;
    c.splitTone = !args.DevelopRaw && st.Active && (st.ShadowsSaturation != 0 || st.HighlightsSaturation != 0);
    if (c.splitTone)
        BuildSplitToneTables(st, kMax, &c.split);

    // Mask lists.
    if (c.localExposure || c.localFill || c.localContrast || c.saturationMasks) {
        bool wanted[3][kMaskKinds] = {};
        // All kinds of mask are asked for from each active set; the inactive sets are left out.
        for (int i = 0; i < 3; ++i)
            std::fill(wanted[i], wanted[i] + kMaskKinds, tuning[i]->Active != 0);
        CollectTuningMasks(tuning, wanted, c.masks);
    }
    c.place.scale = TuningMaskScale(settings, width);
    // Moves mask positions for a picture that is itself a part of a larger one.
    c.place.offsetX = args.MaskOffsetX;
    c.place.offsetY = args.MaskOffsetY;
    c.fastLocalExposure = brushesTakePart && settings.m_tuningBrushes.FastLocalExposure;
    if (brushesTakePart)
        c.soloMask = SoloMask(settings.m_tuningBrushes);
    pimage::CDIBRef overlay;
    if (r.MaskOverlay && !c.deferOutput && !args.DevelopRaw) {
        std::uint8_t bgr[3];
        overlay = settings.GetTuningOverlayMask(brushesTakePart, tuning[1]->IsActive(), tuning[2]->IsActive(), bgr,
                                                c.overlayColour);
        if (!overlay.IsEmpty() && overlay->GetBitCount() == 8)
            c.overlayMask = overlay.Get();
        c.overlayHold = overlay;
    }

    c.region = region;
    c.processRect = region;
    // Statistics of the whole image, for the histograms the editor shows.
    c.statistics = r.ForceToneStage && !args.NoStatistics && args.LocalEffects && !args.IsRegionPass &&
                   !(anyTuning && r.BrushEditing);
    // A block for each row worker that may take rows (see toneAndColorRows).
    const int threads = std::max({1, gfx::teamSize(), gfx::workerCount()});
    if (c.statistics) {
        c.processRect = pimage::RECT{0, 0, width, height};
        // Aims at roughly 100000 samples whatever the size: 6000 x 4000 gives the root of 240, cut
        // to 15, so 400 columns and 267 rows are counted. Pictures below that number are counted
        // in full.
        c.statStep = std::max(1, int(std::trunc(std::sqrt(double(width) * height * 1e-5))));
        c.beforeTone = r.HistogramBeforeTone != 0;
        // The second set is filled only if something between the two counts can change the values;
        // otherwise FinishToneStage uses the first set for both.
        c.secondSet = c.toneCurves || c.contrastStep || c.beforeTone || !m_toneTables.WorkingDecodeLut.empty();
        c.firstSet.assign(std::size_t(threads) * kHistogramBlock, 0);
        if (c.secondSet)
            c.secondSetCounts.assign(std::size_t(threads) * kHistogramBlock, 0);
    }
    c.samples.assign(std::size_t(threads), 0);
    c.threads = threads;
    c.input = input.Get();
    c.progressStart = settings.progressStart;
    c.progressEnd = settings.progressEnd;
    c.width = width, c.height = height;
    c.clarity = clarity, c.softFocus = softFocus, c.vignette = vignette, c.anyTuning = anyTuning;
    return true;
}

// Turns a swept output into the stage's result: neighbourhood effects where they were deferred,
// then the histograms, the region for the caller and the marks carried over from the input.
CDIBRef CDevelopProcessor::FinishToneStage(ToneStageContext& c, const CDIBRef& input, CDIBRef output,
                                           const CDevelopParams& settings, pimage::RECT* regionInOut)
{
    if (c.cancelled.load())
        return CDIBRef();
    const RawDevelopInput& r = m_request;
    const ToneStageArgs& args = *c.args;
    const int width = c.width, height = c.height, threads = c.threads;
    const pimage::RECT region = c.region;
    const bool clarity = c.clarity, softFocus = c.softFocus, vignette = c.vignette, anyTuning = c.anyTuning;

    if (!args.DevelopRaw && c.deferOutput) {
        CDevelopTuningPartIIIParams p;
        FillNeighbourhoodEffects(settings, clarity, softFocus, vignette, width, height, &p);
        p.softClip = r.ShowClipping && c.pattern > 1 ? 1 : 0;
        p.engineFlag = anyTuning && r.MaskOverlay ? 1 : 0;
        p.softClipOption = 255;
        // The same bound of 65280 from which passB counts a channel as clipped.
        p.softClipLimit = kMax - 255;
        // passB left the output conversion out, so the filter gets the matrix and the two curve
        // modes to do it after its effects.
        if (c.hasOutputMatrix) {
            p.colorMatrix.rows = p.colorMatrix.cols = 3;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    p.colorMatrix.m[std::size_t(i)][std::size_t(j)] = m_toneTables.WorkingToOutput.M[i][j];
            p.option1 = m_toneTables.WorkingDecodeMode;
            p.option2 = m_toneTables.OutputMode;
        }
        p.imageSize = pimage::SIZE{width, height};
        p.regionRect = region;
        p.frameRect = region;
        p.developParams = const_cast<CDevelopParams*>(&settings);
        CDevelopTuningPartIII tuningFilter;
        CDIBRef toned = tuningFilter.Apply(output, &p);
        if (toned.IsEmpty())
            return CDIBRef();
        output = toned;
    }
    if (c.statistics) {
        // Each thread counted into its own block; the sums are made here.
        const std::vector<int> first = SumThreadHistograms(c.firstSet, threads);
        const std::vector<int> second = c.secondSet ? SumThreadHistograms(c.secondSetCounts, threads) : first;
        long long samples = 0;
        for (int t = 0; t < threads; ++t)
            samples += c.samples[std::size_t(t)];
        // Three samples were counted for each pixel. The limit of 2^30 keeps the number inside an
        // int.
        const int pixels = int(std::min<long long>(samples / 3, 1 << 30));
        // With beforeTone on, passB leaves the first set uncounted, and passA counts only when it
        // develops raw. Without that pass the set is all zeros and must not replace the histogram
        // already there.
        if (!c.beforeTone || args.DevelopRaw)
            m_levels.SetHistogram(first.data(), first.data() + 256, first.data() + 512, first.data() + 768, 256,
                                  pixels, 0);
        // passB counted before the deferred effects ran, so in that case the histogram is taken
        // from the picture itself.
        if (c.deferOutput || settings.NeedsStyleStage())
            m_levels.Compute(output, 1); // the looks change what the counts saw
        else
            m_levels.SetHistogram(second.data(), second.data() + 256, second.data() + 512, second.data() + 768, 256,
                                  pixels, 1);
        m_levels.SetCurrentSlot(1);
        m_levels.GetClippingFractions(&m_highlightClipFraction, &m_shadowClipFraction);
    }
    *regionInOut = region;
    output->AddUserFlags(input->GetUserFlags() | (c.defringe ? kMarkDefringe : 0));
    return output;
}

// Copies the settings of the effects that are on; the fields of the others stay as the caller left
// them. The width and height are those of the full picture, so that a region gets the same radius
// as the whole.
void FillNeighbourhoodEffects(const CDevelopParams& settings, bool clarity, bool softFocus, bool vignette, int width,
                              int height, pimage::CDevelopTuningPartIIIParams* p)
{
    const auto& e = *settings.m_pExposure;
    const auto& sf = *settings.m_pSoftFocus;
    const auto& pcv = *settings.m_pPostCropVignette;
    if (clarity)
        p->clarityStrength = e.ClarityStrength;
    if (softFocus) {
        p->softFocusStrength = sf.Strength;
        p->softFocusBrightness = sf.Brightness;
        p->softFocusContrast = sf.Contrast;
        p->softFocusTonalWidth = sf.TonalWidth;
    }
    if (vignette) {
        p->postCropVignetteStrength = pcv.Strength;
        p->postCropVignetteRadius = pcv.Radius;
        p->postCropVignetteFeathering = pcv.Feathering;
        p->postCropVignetteRoundness = pcv.Roundness;
    }
    p->progressCallback = settings.progressCallback;
    p->progressContext = settings.progressContext;
    p->progressStart = settings.progressStart;
    p->progressEnd = settings.progressEnd;
    // The radius is 2 % of the diagonal and at least 1: 4000 x 3000 has a diagonal of 5000 and so
    // a radius of 100.
    p->clarityRadius = int(std::rint(std::max(1.0, std::sqrt(double(width) * width + double(height) * height) * 0.02)));
}

// Adds the threads' blocks bin by bin into one block of four histograms. Blocks that do not fit in
// the vector completely are left out, so an empty vector gives zeros.
std::vector<int> SumThreadHistograms(const std::vector<int>& blocks, int threads)
{
    constexpr std::size_t block = 4 * 256;
    std::vector<int> sum(block, 0);
    for (std::size_t t = 0; t < std::size_t(threads) && (t + 1) * block <= blocks.size(); ++t)
        for (std::size_t i = 0; i < block; ++i)
            sum[i] += blocks[t * block + i];
    return sum;
}

// Works out for each level the weight of the shadow tint and the two tint colours, so that
// ApplySplitTone needs just look-ups and a blend. Both vectors of colours hold three entries for
// each level.
void BuildSplitToneTables(const DevelopSplitToneSettings& st, int max, SplitToneTables* out)
{
    // A saturation of 100 gives 0.75, so at that setting a quarter of the pixel's own colour
    // remains.
    out->shadowSaturation = st.ShadowsSaturation * 0.0075;
    out->highlightSaturation = st.HighlightsSaturation * 0.0075;
    const std::size_t levels = std::size_t(max) + 1;
    std::vector<double> w(levels);
    pimage::FillGaussianCurve(std::abs(st.Balance) * 0.015 + 0.25, 0, 1, 0.216, true, false, w.data(), max + 1);
    out->balance.resize(levels);
    for (std::size_t i = 0; i < levels; ++i)
        out->balance[i] = float(st.Balance >= 0 ? 1 - w[levels - 1 - i] : w[i]);
    auto colours = [&](int hue, std::vector<std::uint16_t>* table) {
        table->resize(levels * 3);
        // A hue of -360 stands for no hue and is passed on as -1, the mark for greys used
        // throughout the colour steps.
        const float h = hue == -360 ? -1.0f : float(hue / 360.0);
        for (int i = 0; i <= max; ++i) {
            const float l = float(double(i) / max);
            std::uint16_t rgb[3];
            if (max == 65535) {
                pimage::HslToRgb16(h, 1.0f, l, &rgb[0], &rgb[1], &rgb[2]);
            } else {
                std::uint8_t r8, g8, b8;
                pimage::HslToRgb8(h, 1.0f, l, &r8, &g8, &b8);
                rgb[0] = r8, rgb[1] = g8, rgb[2] = b8;
            }
            std::copy(rgb, rgb + 3, table->begin() + std::ptrdiff_t(i) * 3);
        }
    };
    colours(st.ShadowsHue, &out->shadowColours);
    colours(st.HighlightsHue, &out->highlightColours);
}

// Tints one pixel in place. It clamps its input itself, because the result of the earlier steps is
// used as a table index here.
void ApplySplitTone(const SplitToneTables& t, int max, int v[3])
{
    for (int ch = 0; ch < 3; ++ch)
        v[ch] = std::clamp(v[ch], 0, max);
    const int hi = std::max({v[0], v[1], v[2]}), lo = std::min({v[0], v[1], v[2]});
    // The index is the middle of the largest and smallest channel, the lightness of HSL, so all
    // three channels share one weight and one tint.
    const int i = std::clamp(int(std::rint(double(hi + lo) / 2)), 0, max);
    const double w = t.balance[std::size_t(i)];
    for (int ch = 0; ch < 3; ++ch) {
        const double sh = t.shadowColours[std::size_t(i) * 3 + std::size_t(ch)];
        const double hl = t.highlightColours[std::size_t(i) * 3 + std::size_t(ch)];
        const double s = v[ch];
        // The weight splits the pixel between the two tints. At w 1 and a shadow saturation of
        // 0.75, a tint of 40000 over a value of 20000 gives 30000 + 5000 = 35000.
        const double r = std::rint((sh * t.shadowSaturation + (1 - t.shadowSaturation) * s) * w +
                                   (hl * t.highlightSaturation + (1 - t.highlightSaturation) * s) * (1 - w));
        v[ch] = std::isfinite(r) ? int(std::clamp(r, 0.0, double(max))) : 0;
    }
}

// Returns the three tone curve tables, or null when no curve is active or they cannot be built.
// The pointer goes into m_outputLut and holds until the tables are next rebuilt.
const std::uint16_t* CDevelopProcessor::EnsureOutputCurves(const CDevelopParams& settings, int levels)
{
    if (!IsToneCurveActive(settings))
        return nullptr;
    // The tables are kept between runs and made again when the curves differ from the last
    // parameters, the number of levels changed or the last attempt failed.
    if (!settings.m_pToneCurves->IsEqual(*m_pLastParams->m_pToneCurves) || !m_outputCurvesBuilt ||
        m_outputLutLevels != levels)
        m_outputLut.clear();
    if (m_outputLut.empty()) {
        m_outputLut.assign(std::size_t(3) * std::size_t(levels), 0);
        const auto& ch = settings.m_pToneCurves->Channels;
        const DevelopCurveChannel* const channels[3] = {&ch[1], &ch[2], &ch[3]};
        m_outputCurvesBuilt = BuildOutputCurveTables(m_outputLut.data(), ch[0], channels, levels, false);
        m_outputLutLevels = levels;
        // A table left half built would be taken for a good one on the next call, so it is
        // emptied.
        if (!m_outputCurvesBuilt)
            m_outputLut.clear();
    }
    return m_outputLut.empty() ? nullptr : m_outputLut.data();
}

} // namespace develop
