/*
 * Applies six per-pixel colour adjustments to a source image and returns the result as a new
 * image, or an empty reference on bad input, an unsupported bit depth or cancellation. Each Run
 * checks its parameters, holds the source in currentInput while it works, fills the output row by
 * row and calls ReleaseInput before leaving. Bytes are handled in blue, green, red order, while
 * 64-bit pixels are four words starting with red, green, blue. The hue shift, channel mixer and
 * split tone share their rows among workers; the others run in a plain loop.
 */
#include "pimage/ColourFilters.h"

#include "pimage/BlendModes.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CRangeWeightTable.h"
#include "pimage/HslConversion.h"
#include "pimage/RowBlocks.h"
#include "platform/Trace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace pimage {

// Generates Clone and IsEqual for one parameter class. The condition is pasted in without
// parentheses after "o &&", so its terms must be joined by && alone: with a top-level || the
// right-hand side would be evaluated even when the cast gave null.
#define VELMORA_PARAMS(C, ...)                                                                                      \
    CFilterParams* C::Clone() const { return CloneFilterParams(*this); }                                          \
    bool C::IsEqual(const CFilterParams* other) const                                                               \
    {                                                                                                               \
        const auto* o = dynamic_cast<const C*>(other);                                                              \
        return o && __VA_ARGS__;                                                                                    \
    }

VELMORA_PARAMS(CHSLParams, hueShift == o->hueShift && saturationShift == o->saturationShift
                               && lightnessShift == o->lightnessShift)
VELMORA_PARAMS(CColorizeParams, hue == o->hue && saturation == o->saturation)
VELMORA_PARAMS(CChannelMixerParams, redPercent == o->redPercent && bluePercent == o->bluePercent
                                        && greenPercent == o->greenPercent && offset == o->offset)
VELMORA_PARAMS(CSaturationParams, amount == o->amount)
VELMORA_PARAMS(CRGBParams, redPercent == o->redPercent && greenPercent == o->greenPercent
                               && bluePercent == o->bluePercent)
VELMORA_PARAMS(CSplitToneParams, shadowHue == o->shadowHue && shadowStrength == o->shadowStrength
                                     && highlightHue == o->highlightHue && highlightStrength == o->highlightStrength
                                     && balance == o->balance)

#undef VELMORA_PARAMS

namespace {

// Reports progress and tells whether to go on: a callback result of 0 means stop, and having no
// callback means continue. Negative rows are raised to 0 because the conversion to unsigned would
// turn them into huge numbers.
bool colourFiltersRowDone(const CFilterParams& p, int row, int height)
{
    return !p.progressCallback
           || p.progressCallback(p.progressContext, std::uint32_t(std::max(row, 0)), std::uint32_t(height)) != 0;
}

// Views a row of a 64-bit image as 16-bit channel words; offsets added to the result count words,
// not bytes.
std::uint16_t* colourFiltersWords(std::uint8_t* row)
{
    return reinterpret_cast<std::uint16_t*>(row);
}
const std::uint16_t* colourFiltersWords(const std::uint8_t* row)
{
    return reinterpret_cast<const std::uint16_t*>(row);
}


// The shifts of one row: its shifted triples, then its levels, each in a
// loop of selects that the compiler vectorises (one loop for both it does
// not), then the stores; the AVX clones take eight pixels at a time where the
// processor has it (the same float steps, no fused multiply-add).
struct HslShifts {
    // Fractions of the full range: a setting of 25 arrives here as 0.25.
    float hue, saturation, lightness;
};
struct HslRowBuffers {
    // Each pointer refers to its own stretch of at least n elements. The stretches must not
    // overlap, as the row loops declare them __restrict.
    float *hue, *sat, *light;
    int *red, *green, *blue;
};

// Shifts n triples and converts them to levels from 0 to M. The forced inlining puts the body into
// each processor-specific clone of its callers; as a separate function it would not be built with
// their instruction set.
template <int M>
[[gnu::always_inline]] inline void hslShiftLevels(const HslShifts& k, const HSLTriple* __restrict t,
                                                  const HslRowBuffers& b, int n)
{
    float* __restrict hue = b.hue;
    float* __restrict sat = b.sat;
    float* __restrict light = b.light;
    int* __restrict red = b.red;
    int* __restrict green = b.green;
    int* __restrict blue = b.blue;
    // Local copies spare the loop from reading the shifts again after each float it stores.
    const float dh = k.hue, ds = k.saturation, dl = k.lightness;
    for (int x = 0; x < n; ++x) {
        const HSLTriple s = t[x];
        // One correction by a whole turn is enough because the caller limits the shift to -1..1. A
        // hue of 0.9 shifted by 0.3 gives 1.2 and wraps to 0.2; 0.1 shifted by -0.3 gives -0.2 and
        // wraps to 0.8.
        const float turned = s.hue + dh;
        const float up = turned < 0 ? turned + 1.0f : turned;
        const float wrapped = turned > 1 ? turned - 1.0f : up;
        // A hue of exactly -1 is a marker rather than an angle and passes through; shifting it
        // would turn it into an ordinary hue.
        hue[x] = s.hue != -1.0f ? wrapped : s.hue;
        // Held by value (as std::clamp and std::min hold them).
        const float saturation = s.saturation + ds, lightness = s.lightness + dl;
        sat[x] = saturation < 0.0f ? 0.0f : 1.0f < saturation ? 1.0f : saturation;
        light[x] = lightness < 0 ? 0.0f : 1.0f < lightness ? 1.0f : lightness;
    }
    // Runs over the finished hue, saturation and lightness arrays, so the first loop must have
    // completed for the whole row.
    for (int x = 0; x < n; ++x)
        HslLevelsOf<M>(hue[x], sat[x], light[x], red[x], green[x], blue[x]);
}

__attribute__((target_clones("avx2", "default"))) void hslShiftRow24(const HslShifts& k, const HSLTriple* t,
                                                                     const HslRowBuffers& b, std::uint8_t* o, int n)
{
    // The levels are bounded by 255 here, which lets the stores below narrow them to bytes.
    hslShiftLevels<255>(k, t, b, n);
    for (int x = 0; x < n; ++x) {
        o[3 * x] = std::uint8_t(b.blue[x]);
        o[3 * x + 1] = std::uint8_t(b.green[x]);
        o[3 * x + 2] = std::uint8_t(b.red[x]);
    }
}

// The 16-bit counterpart of hslShiftRow24. It needs the source row besides the triples because a
// triple does not carry the pixel's fourth word.
__attribute__((target_clones("avx2", "default"))) void hslShiftRow64(const HslShifts& k, const HSLTriple* t,
                                                                     const HslRowBuffers& b, const std::uint8_t* s,
                                                                     std::uint8_t* o, int n)
{
    hslShiftLevels<65535>(k, t, b, n);
    for (int x = 0; x < n; ++x) {
        std::uint16_t* q = colourFiltersWords(o) + 4 * x;
        q[0] = std::uint16_t(b.red[x]), q[1] = std::uint16_t(b.green[x]), q[2] = std::uint16_t(b.blue[x]);
        q[3] = colourFiltersWords(s)[4 * x + 3];
    }
}

} // namespace

CDIBRef CHSL::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CHSLParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    const int bits = source->GetBitCount();
    // A buffer past 32 MB is fresh memory every run, whose page faults cost
    // more than the conversions it saves: such pictures convert each row as
    // it is shifted and keep no buffer.
    const std::size_t pixels = std::size_t(source->GetWidth()) * std::size_t(source->GetHeight());
    // The limit is counted in pixels: if a triple takes 12 bytes, 32 MB is reached at about 2.8
    // million pixels.
    const bool rowByRow = pixels >= (std::size_t(32) << 20) / sizeof(HSLTriple);
    HSLTriple* hsl = out.IsEmpty() || (bits != 24 && bits != 64) || rowByRow
                         ? nullptr
                         : GetHSLBuffer(p->progressCallback, p->progressContext);
    // A null buffer is a failure except in row-by-row mode, where it is expected; even then the
    // output must exist and the depth be 24 or 64. The input is released here because this return
    // skips the end of the function.
    if (!hsl && !(rowByRow && !out.IsEmpty() && (bits == 24 || bits == 64))) {
        ReleaseInput();
        return CDIBRef();
    }
    // Shifts beyond a whole turn wrap: the hue stays a hue.
    const float kH = float(std::clamp(p->hueShift, -100, 100)) * 0.01f;
    // These two need no limit here, since hslShiftLevels clamps the sums: saturation 0.7 with a
    // setting of 50 gives 1.2 and ends at 1.0.
    const float kS = float(p->saturationShift) * 0.01f, kL = float(p->lightnessShift) * 0.01f;
    const int w = source->GetWidth(), h = source->GetHeight();
    const HslShifts shifts{kH, kS, kL};
    // Every row stands alone: the rows share the team (one worker, inside a
    // band).
    const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
        std::uint8_t* o = out->GetRow(y);
        const std::uint8_t* s = source->GetRow(y);
        // One buffer per thread, kept from row to row: workers never write into each other's
        // triples, and rows of the same width need no new allocation.
        thread_local std::vector<HSLTriple> ownTriples;
        const HSLTriple* t = hsl ? hsl + std::size_t(y) * std::size_t(w) : nullptr;
        if (!hsl) {
            ownTriples.resize(std::size_t(w));
            HslTriplesOfRow(s, bits, ownTriples.data(), w);
            t = ownTriples.data();
        }
        thread_local std::vector<int> rowLevels;
        thread_local std::vector<float> rowTriples;
        rowLevels.resize(3 * std::size_t(w));
        rowTriples.resize(3 * std::size_t(w));
        // Each vector of 3 * w elements is cut into three consecutive stretches of w, one for each
        // component.
        HslRowBuffers buffers{rowTriples.data(), rowTriples.data() + w, rowTriples.data() + 2 * w, rowLevels.data(),
                              rowLevels.data() + w, rowLevels.data() + 2 * w};
        if (bits == 24)
            hslShiftRow24(shifts, t, buffers, o, w);
        else
            hslShiftRow64(shifts, t, buffers, s, o, w);
        // Only worker 0 calls the progress callback, so it is not entered by several workers at
        // once. The others return true and cannot cancel by themselves.
        return worker != 0 || colourFiltersRowDone(*p, y, h);
    }, SerialBelowRows(w));
    // A cancelled run leaves some rows unwritten, so the partial image is dropped.
    if (!ok)
        out.Reset();
    ReleaseInput();
    return out;
}

// Tints by brightness alone: the 256 possible levels are converted once into blue, green, red
// entries, and each pixel then becomes a table lookup. The result has 24 bits even for an 8-bit
// source.
CDIBRef CColorize::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CColorizeParams>(params);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!p || source.IsEmpty() || !factory)
        return CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 8 && bits != 24)
        return CDIBRef();
    currentInput = source;
    const int w = source->GetWidth(), h = source->GetHeight();
    CDIBRef out = factory->GetDIB(w, h, 24);
    std::uint8_t table[256][3];
    const float S = float(p->saturation) * 0.01f, H = float(p->hue) * 0.01f;
    // Level 255 gives a lightness of 255/256, just below 1, so the brightest entry stays slightly
    // short of full lightness.
    for (int i = 0; i < 256; ++i)
        HslToRgb8(H, std::clamp(S, 0.0f, 1.0f), float(i) * (1.0f / 256.0f), &table[i][2], &table[i][1], &table[i][0]);
    for (int y = 0; !out.IsEmpty() && y < h; ++y) {
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* o = out->GetRow(y);
        for (int x = 0; x < w; ++x) {
            // An 8-bit pixel value is used directly as the level, without a palette lookup. For
            // colour the weights add up to 1000 and the 500 rounds, so the index cannot pass 255:
            // pure green gives (587 * 255 + 500) / 1000 = 150.
            const int level = bits == 8 ? s[x] : (587 * s[3 * x + 1] + 299 * s[3 * x + 2] + 114 * s[3 * x] + 500) / 1000;
            std::copy_n(table[level], 3, o + 3 * x);
        }
        // Emptying the output also ends the loop, whose condition tests it before the next row.
        if (!colourFiltersRowDone(*p, y, h))
            out.Reset();
    }
    ReleaseInput();
    return out;
}

CDIBRef CChannelMixer::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CChannelMixerParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 32 && bits != 64)
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    const double wR = p->redPercent * 0.01, wB = p->bluePercent * 0.01, wG = p->greenPercent * 0.01;
    const bool wide = bits == 64;
    // The offset is given in 8-bit steps and is scaled for words: 10 adds 10 to a byte but 2560 to
    // a 16-bit level.
    const double k = wide ? p->offset * 256.0 : p->offset;
    const double M = wide ? 65535.0 : 255.0;
    const int w = source->GetWidth(), h = source->GetHeight();
    const int step = bits / 8;
    if (!out.IsEmpty()) {
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            const std::uint8_t* s = source->GetRow(y);
            std::uint8_t* o = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                double R, G, B;
                if (wide)
                    R = colourFiltersWords(s)[4 * x], G = colourFiltersWords(s)[4 * x + 1], B = colourFiltersWords(s)[4 * x + 2];
                else
                    R = s[step * x + 2], G = s[step * x + 1], B = s[step * x];
                // The weighted sum is rounded before the offset is added. With weights of 40, 40
                // and 20 percent for red, green and blue, the pixel 100, 150, 50 gives 40 + 60 +
                // 10 = 110, and an offset of 10 makes it 120.
                double v = k + std::trunc(R * wR + B * wB + G * wG + 0.5);
                // Must come before the casts below, since converting a floating value outside the
                // target's range to an integer is undefined.
                v = std::max(std::min(v, M), 0.0);
                if (wide) {
                    std::uint16_t* q = colourFiltersWords(o) + 4 * x;
                    // The three colour channels receive the same value, so the result is a grey
                    // picture in a colour format.
                    q[0] = q[1] = q[2] = std::uint16_t(v);
                    q[3] = colourFiltersWords(s)[4 * x + 3];
                } else {
                    o[step * x] = o[step * x + 1] = o[step * x + 2] = std::uint8_t(v);
                    if (step == 4)
                        o[4 * x + 3] = s[4 * x + 3];
                }
            }
            return worker != 0 || colourFiltersRowDone(*p, y, h);
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

CDIBRef CSaturation::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CSaturationParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    // An amount of 0 gives the factor 1 and leaves colours unchanged; -100 gives 0, which leaves
    // only the weighted grey.
    const double f = p->amount * 0.01 + 1;
    // The weights 79, 156 and 21 add up to 256, matching the shift by 8 below. They are scaled by
    // 1 - f so that what the factor adds to or takes from a channel is balanced by grey.
    const int wR = int((1 - f) * 79), wG = int((1 - f) * 156), wB = int((1 - f) * 21);
    const int w = source->GetWidth(), h = source->GetHeight();
    const double M = bits == 64 ? 65535.0 : 255.0;
    for (int y = 0; !out.IsEmpty() && y < h; ++y) {
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* o = out->GetRow(y);
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                const int R = s[3 * x + 2], G = s[3 * x + 1], B = s[3 * x];
                // With an amount of 50 the weights are -39, -78 and -10. The pixel R 200, G 100, B
                // 50 sums to -16100, which shifts to -63, so the channels become 300 - 63 = 237,
                // 150 - 63 = 87 and 75 - 63 = 12.
                const std::int64_t o8 = (std::int64_t(R) * wR + std::int64_t(G) * wG + std::int64_t(B) * wB) >> 8;
                for (int c = 0; c < 3; ++c)
                    o[3 * x + c] = std::uint8_t(std::clamp(std::trunc(s[3 * x + c] * f + double(o8)), 0.0, M));
            } else {
                const std::uint16_t* q = colourFiltersWords(s) + 4 * x;
                const std::int64_t o16 = (std::int64_t(q[0]) * wR + std::int64_t(q[1]) * wG + std::int64_t(q[2]) * wB) >> 8;
                for (int c = 0; c < 3; ++c)
                    colourFiltersWords(o)[4 * x + c] = std::uint16_t(std::clamp(std::trunc(q[c] * f + double(o16)), 0.0, M));
            }
        }
        if (!colourFiltersRowDone(*p, y, h))
            out.Reset();
    }
    ReleaseInput();
    return out;
}

CDIBRef CRGB::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CRGBParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    // Stored in the byte order of a 24-bit pixel, so the channel offset indexes the factors and
    // tables directly. A percentage of 50 gives 1.5: level 100 becomes 150, and 200 is capped at
    // 255.
    const float k[3] = {1 + p->bluePercent * 0.01f, 1 + p->greenPercent * 0.01f, 1 + p->redPercent * 0.01f}; // B, G, R
    std::uint8_t table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            table[c][i] = std::uint8_t(std::trunc(std::min(std::max(float(i) * k[c], 0.0f), 255.0f) + 0.5f));
    const int w = source->GetWidth(), h = source->GetHeight();
    const bool bytes = source->GetBitCount() == 24;
    // Dropping the output makes the row loop run zero times, and the normal exit then releases the
    // input and returns an empty reference.
    if (!bytes && source->GetBitCount() != 64)
        out.Reset();
    for (int y = 0; !out.IsEmpty() && y < h; ++y) {
        // Progress is reported before the row is processed, hence y + 1; a cancellation leaves
        // this row untouched.
        if (!colourFiltersRowDone(*p, y + 1, h)) {
            out.Reset();
            break;
        }
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* o = out->GetRow(y);
        for (int x = 0; x < w; ++x) {
            if (bytes) {
                for (int c = 0; c < 3; ++c)
                    o[3 * x + c] = table[c][s[3 * x + c]];
            } else {
                // The factors are reversed because a 64-bit pixel starts with red. No table is
                // used here: each word is multiplied, limited and rounded on its own.
                const float kk[3] = {k[2], k[1], k[0]}; // R, G, B
                for (int c = 0; c < 3; ++c)
                    colourFiltersWords(o)[4 * x + c] = std::uint16_t(
                        std::trunc(std::min(std::max(float(colourFiltersWords(s)[4 * x + c]) * kk[c], 0.0f), 65535.0f) + 0.5f));
                colourFiltersWords(o)[4 * x + 3] = colourFiltersWords(s)[4 * x + 3];
            }
        }
    }
    ReleaseInput();
    return out;
}

CDIBRef CSplitTone::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CSplitToneParams>(params);
    if (!p || source.IsEmpty())
        return CDIBRef();
    // With nothing to tint, the caller gets the source image itself, not a copy. This comes before
    // the depth check, so formats refused below still pass through here.
    if (p->shadowStrength == 0 && p->highlightStrength == 0)
        return source;
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return CDIBRef();
    currentInput = source;
    CDIBRef out = MakeLike(source);
    const bool wide = bits == 64;
    const int M = wide ? 65535 : 255;
    std::vector<double> W, T;
    std::vector<float> shadow, highlight; // three values per level
    // At 64 bits the four tables have 65536 levels each and take about 2.5 MB together. If that
    // fails, the error is traced and the output emptied, which skips the work but still reaches
    // ReleaseInput.
    try {
        W.resize(std::size_t(M) + 1);
        T.resize(std::size_t(M) + 1);
        shadow.resize(3 * (std::size_t(M) + 1));
        highlight.resize(3 * (std::size_t(M) + 1));
    } catch (...) {
        platform::traceException(QStringLiteral("shadow and highlight tables"));
        out.Reset();
    }
    if (!out.IsEmpty()) {
        // The curve parameter depends on the size of the balance, not its sign: 0 gives 0.25, and
        // 100 or -100 gives 1.75.
        const double c = std::abs(double(p->balance)) * 0.02 * 0.75 + 0.25;
        FillGaussianCurve(c, 0.0, 1.0, 0.216, true, false, T.data(), M + 1);
        // W is the share of the shadow tint at each lightness level; the highlights get the rest.
        // A positive balance uses the curve mirrored and subtracted from one, a negative one uses
        // it directly.
        for (int i = 0; i <= M; ++i)
            W[std::size_t(i)] = p->balance >= 0 ? 1.0 - T[std::size_t(M - i)] : T[std::size_t(i)];
        // Tabulates the fully saturated colour of one hue at each lightness. Entries follow the
        // channel order of the pixel format, red first for words and blue first for bytes, so that
        // one index serves both pixel and table below.
        auto tint = [&](int hueDegrees, std::vector<float>& table) {
            for (int i = 0; i <= M; ++i) {
                const float L = float(i) / float(M);
                const float H = hueDegrees == -360 ? -1.0f : float(hueDegrees) / 360.0f;
                if (wide) {
                    std::uint16_t r, g, b;
                    HslToRgb16(H, 1.0f, L, &r, &g, &b);
                    table[3 * std::size_t(i)] = r, table[3 * std::size_t(i) + 1] = g, table[3 * std::size_t(i) + 2] = b;
                } else {
                    std::uint8_t r, g, b;
                    HslToRgb8(H, 1.0f, L, &r, &g, &b);
                    table[3 * std::size_t(i)] = b, table[3 * std::size_t(i) + 1] = g, table[3 * std::size_t(i) + 2] = r;
                }
            }
        };
        tint(p->shadowHue, shadow);
        tint(p->highlightHue, highlight);
        // Strengths above 133 would weigh the tint by more than one.
        const float sS = float(std::clamp(p->shadowStrength, -133, 133)) * 0.0075f;
        // The limit keeps the weight within 0.9975 on either side of zero. A negative strength
        // gives a negative weight and moves the pixel away from the tint.
        const float sH = float(std::clamp(p->highlightStrength, -133, 133)) * 0.0075f;
        const int w = source->GetWidth(), h = source->GetHeight();
        // Rows finish out of order across the workers, so completed rows are counted together
        // instead of using the row index as progress.
        std::atomic<int> count{0};
        const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
            const std::uint8_t* s = source->GetRow(y);
            std::uint8_t* o = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                int ch[3];
                if (wide)
                    ch[0] = colourFiltersWords(s)[4 * x], ch[1] = colourFiltersWords(s)[4 * x + 1], ch[2] = colourFiltersWords(s)[4 * x + 2];
                else
                    ch[0] = s[3 * x], ch[1] = s[3 * x + 1], ch[2] = s[3 * x + 2];
                const int mx = std::max({ch[0], ch[1], ch[2]}), mn = std::min({ch[0], ch[1], ch[2]});
                // Lightness is the mean of the largest and smallest channel as a fraction of the
                // maximum. For bytes 200, 100, 50 it is 250 / 510, about 0.49, which selects level
                // 125.
                const float L = float(mx + mn) * (wide ? 1.0f / 131070.0f : 1.0f / 510.0f);
                const int n = std::clamp(int(std::lrint(double(M) * L)), 0, M);
                const double wt = W[std::size_t(n)];
                for (int c = 0; c < 3; ++c) {
                    const float hc = highlight[3 * std::size_t(n) + c], sc = shadow[3 * std::size_t(n) + c];
                    // Mixes the highlight tint into the original channel: strength 100 gives a
                    // weight of 0.75, so a channel of 100 with a tint of 200 becomes 150 + 25 =
                    // 175.
                    const float hi = hc * sH + float(ch[c]) * (1 - sH);
                    const float sh = sc * sS + float(ch[c]) * (1 - sS);
                    // Blends the two tinted versions by the shadow share and rounds once at the
                    // end. With hi 175, sh 100 and a share of 0.25 the result is 131.25 + 25 =
                    // 156.25, stored as 156. The clamp catches values that negative strengths push
                    // out of range.
                    const long v = std::clamp(std::lrint(hi * (1 - wt) + sh * wt), 0L, long(M));
                    if (wide)
                        colourFiltersWords(o)[4 * x + c] = std::uint16_t(v);
                    else
                        o[3 * x + c] = std::uint8_t(v);
                }
                if (wide)
                    colourFiltersWords(o)[4 * x + 3] = colourFiltersWords(s)[4 * x + 3];
            }
            // Each worker counts its row, but only worker 0 passes the total on, so the callback
            // sees a rising number even though rows complete in mixed order.
            const int done = count.fetch_add(1) + 1;
            return worker != 0 || colourFiltersRowDone(*p, done, h);
        });
        if (!ok)
            out.Reset();
    }
    ReleaseInput();
    return out;
}

} // namespace pimage
