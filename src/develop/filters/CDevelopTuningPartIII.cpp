/*
 * Applies clarity, soft focus, vignette, colour matrix, soft clip and the mask overlay to each
 * pixel in that order, in a single pass over the rows. Run picks the sample type from the bit
 * depth and hands over to body. Before the pass, body prepares what the rows share: the frame
 * geometry, the mask lists, the lookup tables and a blurred copy of the input. The row workers
 * only read these and write their own output rows. The blur is finished before a row is written,
 * so the output may be the source itself.
 */
#include "develop/filters/CDevelopTuningPartIII.h"

#include "develop/settings/CDevelopParams.h"
#include "develop/tables/TransferTable.h"

#include "pimage/BlendModes.h"
#include "pimage/CAdjustmentMaskSets.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBOperations.h"
#include "pimage/CRangeWeightTable.h"
#include "pimage/FilterClassTable.h"
#include "pimage/GeometryFunctions.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

CDevelopTuningPartIII::CDevelopTuningPartIII()
{
    SetClassDefaults(*pimage::FindFilterClass("CDevelopTuningPartIII"));
}

CDIBRef CDevelopTuningPartIII::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CDevelopTuningPartIIIParams>(source, params);
    if (!p)
        return CDIBRef();
    // The transfer tables depend on this run's parameters and are dropped here. The clarity tables
    // depend on the sample depth alone and are kept between runs.
    decodeTable_.clear();
    encodeTable_.clear();
    CDIBRef output = p->inPlace ? source : pimage::GetDIBFactoryHandle()->CopyDIB(source);
    bool ok = !output.IsEmpty();
    if (ok) {
        const int bits = source->GetBitCount();
        if (bits == 8 || bits == 24)
            ok = body<std::uint8_t>(output, *p);
        else if (bits == 16 || bits == 64)
            ok = body<std::uint16_t>(output, *p);
        else
            ok = false;
    }
    currentInput = CDIBRef();
    return ok ? output : CDIBRef();
}

namespace {

// Rounding to nearest, ties to even, of a value first taken to single
// precision: how the frame centres are placed.
int roundSingle(double v)
{
    // Ties go to the even number under the default rounding mode: 2000.5 gives 2000 and 2001.5
    // gives 2002.
    return int(std::nearbyint(float(v)));
}

// Ties move away from zero, 2.5 to 3 and -2.5 to -3, so equal pushes up and down in the clarity
// step stay equal after rounding.
int roundHalfAway(double v)
{
    return int(std::lround(v));
}

// The post-crop vignette's shape around the frame: an ellipse for positive
// roundness, a rectangle with elliptical corners for negative.
struct VignetteShape {
    VignetteShape(double W, double H, double radius, double feathering, double roundness)
        : roundness(roundness)
    {
        // The edge's softness: feathering 0.5 with roundness 0 gives 0.151. The added 0.001 keeps
        // it above 0 at feathering 0, since falloff is a divisor in Weight.
        const double u = (std::min(0.2 * roundness, 0.0) + 0.3) * feathering + 0.001;
        falloff = 2 * u * u;
        // Scales the frame into the shape's half axes. Radius 1, roundness 0 and u 0.151 give
        // 0.801, so a 4000-wide frame gets A = 3204. Its side at x = 2000 is then at distance
        // -0.376 and has a weight of about 0.045.
        const double w = radius * 0.25 * std::min(1 + 0.6 * roundness, 1.0) + 0.4 + u;
        // Positive roundness pulls both axes toward their mean: at 1 a 4000 x 3000 frame uses 3500
        // for both and the shape is a circle.
        const double v = std::max(std::min(roundness, 1.0), 0.0);
        const double a = (W + H) * 0.5 * v;
        A = (W * (1 - v) + a) * w;
        B = (H * (1 - v) + a) * w;
        // The share of each half axis that stays straight before the corner begins. Roundness -1
        // with u = 0.051 gives 0.847, leaving 0.153 for the corner; at roundness 0 it is 0 and the
        // shape is a full ellipse.
        const double t = (3 * u - 1) * std::max(std::min(roundness, 0.0), -1.0);
        Ai = A * t;
        Bi = B * t;
        Ac = A - Ai;
        Bc = B - Bi;
        // Equals 1 - t. It rescales the corner's distance so that on the line where corner and
        // side meet it equals ay / B - 1 or ax / A - 1, and the vignette shows no step there.
        k = (Ac + Bc) / (A + B);
    }
    // The signed distance past the shape's edge (negative inside).
    double Distance(double x, double y) const
    {
        if (roundness > 0)
            return std::sqrt(x * x / (A * A) + y * y / (B * B)) - 1;
        const double ax = std::abs(x), ay = std::abs(y);
        const double T = (std::sqrt((ay - Bi) * (ay - Bi) / (Bc * Bc) + (ax - Ai) * (ax - Ai) / (Ac * Ac)) - 1) * k;
        if (ax > Ai && ay > Bi)
            return std::min(1.0, T);
        if (ax <= Ai && ay > Bi)
            return std::min(ay / B - 1, T);
        if (ax > Ai)
            return std::min(std::min(ax / A - 1, 1.0), T);
        return std::min(std::max(ax / A - 1, ay / B - 1), T);
    }
    double Weight(double x, double y) const
    {
        const double D = Distance(x, y);
        // Full effect from the edge outward and a Gaussian fade inward; both give 1 at distance 0,
        // so the two parts join smoothly.
        return D > 0 ? 1.0 : std::exp(-D * D / falloff);
    }
    double roundness, falloff, A, B, Ai, Bi, Ac, Bc, k;
};

// Without settings this answers false, so a clarity strength given in the parameters still works.
// With settings, a missing or switched-off exposure section turns that strength off.
bool exposureInactive(const CDevelopParams* settings)
{
    return settings && (!settings->m_pExposure || !settings->m_pExposure->Active);
}

} // namespace

// Answers false when the alpha copy or the blur fails, when the blur has another size or depth
// than the output, or when the progress callback stops the run.
template <typename Sample>
bool CDevelopTuningPartIII::body(const CDIBRef& output, const CDevelopTuningPartIIIParams& p)
{
    constexpr int MAX = sizeof(Sample) == 1 ? 255 : 65535;
    // Clarity strength 1 stands for a quarter of the sample range, 63.75 levels at 8 bits, before
    // the ramp and midtone weight reduce it.
    constexpr double SCALE = MAX / 4.0;
    constexpr int entries = MAX + 1;
    const int width = output->GetWidth(), height = output->GetHeight();
    const int channels = output->GetBitCount() / (8 * int(sizeof(Sample)));
    const bool colour = channels >= 3;
    const bool bgr = sizeof(Sample) == 1; // 24-bit pixels are B, G, R; 64-bit R, G, B, A
    const int iR = bgr ? 2 : 0, iB = bgr ? 0 : 2;

    const double range = p.progressEnd - p.progressStart;
    // Splits the progress range: for 0 to 1 the blur reports from 0.1 to 0.7 and the pixel pass
    // takes the rest.
    const double blurProgress = p.progressStart + 0.1 * range, pixelProgress = p.progressStart + 0.7 * range;

    // Geometry: the full picture, where this image lies in it, and the
    // processed region with the vignette's box (the crop when there is one).
    pimage::SIZE size{width, height};
    if (p.imageSize.cx && p.imageSize.cy)
        size = p.imageSize;
    pimage::RECT place{0, 0, width, height};
    if (p.regionRect.right != p.regionRect.left && p.regionRect.bottom != p.regionRect.top)
        place = p.regionRect;
    pimage::RECT region{0, 0, width, height};
    int cx = roundSingle(size.cx * 0.5), cy = roundSingle(size.cy * 0.5);
    double W = size.cx, H = size.cy;
    const pimage::RECT& crop = p.frameRect;
    if (crop.right != crop.left && crop.bottom != crop.top) {
        region = crop;
        cx = roundSingle((crop.left + crop.right) * 0.5);
        // Rows are stored bottom first, so the vertical centre is counted from the bottom. On a
        // height of 3000, a crop from 0 to 1000 has its centre at 3000 - 500 = 2500.
        cy = roundSingle(size.cy - (crop.top + crop.bottom) * 0.5);
        W = crop.right - crop.left;
        H = crop.bottom - crop.top;
    }
    // A region reaching past the image is cut to it.
    region.left = std::clamp(region.left, 0, width);
    // The right edge is limited from the left one upward, so a reversed rectangle becomes empty
    // instead of having a negative width. W and H were taken before this cut, so the vignette
    // keeps the shape of the whole crop.
    region.right = std::clamp(region.right, region.left, width);
    region.top = std::clamp(region.top, 0, height);
    region.bottom = std::clamp(region.bottom, region.top, height);
    const VignetteShape shape(W, H, p.postCropVignetteRadius, p.postCropVignetteFeathering,
                              p.postCropVignetteRoundness);

    // Tuning masks.
    const CDevelopParams* settings = p.developParams;
    const pimage::CAdjustmentMaskSets* sets = pimage::AdjustmentMaskSetsOf(settings);
    const bool tuning = sets && sets->AnyTuningSetActive() && p.imageSize.cx >= 1 && size.cy >= 1;
    // The order matters: the overlay request further down passes i == 0, 1 and 2 as flags for
    // brushes, gradients and radial gradients.
    const pimage::CAdjustmentMaskSet* tuningSets[3] = {};
    if (sets) {
        tuningSets[0] = &sets->m_tuningBrushes;
        tuningSets[1] = &sets->m_tuningGradients;
        tuningSets[2] = &sets->m_tuningRadialGradients;
    }
    pimage::CAdjustmentMaskList lists[3];
    bool clarityMasks = false;
    for (int i = 0; i < 3 && tuning; ++i)
        if (tuningSets[i]->HasAdjustment(pimage::kClarityAdjustment)) {
            pimage::CollectAdjustmentMasks(*tuningSets[i], &pimage::CAdjustmentMaskItem::Clarity, &lists[i]);
            clarityMasks = clarityMasks || lists[i].count > 0;
        }

    // Masks alone are enough to switch clarity on, even when the overall strength is 0 or the
    // exposure section is off.
    const bool clarity = (p.clarityStrength != 0 && !exposureInactive(settings)) || clarityMasks;
    // A strength that is not a number leaves its effect off.
    const bool softFocus = p.softFocusStrength != 0 && std::isfinite(p.softFocusStrength);
    const bool vignette = p.postCropVignetteStrength != 0 && std::isfinite(p.postCropVignetteStrength);
    // K0 has two units. Without masks it is already in sample levels; with masks it stays a plain
    // strength, because the mask sum is added per pixel before scaling.
    double K0 = p.clarityStrength * SCALE;
    if (clarityMasks)
        K0 = exposureInactive(settings) ? 0.0 : p.clarityStrength;

    // The table sizes tell the depth they were built for, so they are rebuilt when the depth
    // changes between runs.
    if (clarity && (int(midtoneWeights_.size()) != entries || int(differenceRamp_.size()) != entries)) {
        midtoneWeights_.assign(std::size_t(entries), 0.0);
        pimage::FillGaussianCurve(0.5, 0, 1, 0.15, false, false, midtoneWeights_.data(), entries);
        differenceRamp_.assign(std::size_t(entries), 1.0);
        // The sine rises over the lower half of the range and the table stays at 1 above it, so
        // small differences, often noise or smooth tone, are pushed less: at 8 bits a difference
        // of 64 gets about 0.71.
        const int sineEnd = sizeof(Sample) == 1 ? 128 : 32767;
        for (int i = 0; i < sineEnd; ++i)
            differenceRamp_[std::size_t(i)] = std::sin(i * 3.14 / MAX);
    }
    const bool matrix = colour && p.colorMatrix.rows > 0 && p.colorMatrix.cols > 0;
    if (matrix) {
        decodeTable_.assign(std::size_t(entries), 0);
        encodeTable_.assign(std::size_t(entries), 0);
        // Both tables start as the identity before the transfer function is filled in. The clamp
        // afterwards keeps the entries inside the sample range.
        for (int i = 0; i < entries; ++i)
            decodeTable_[std::size_t(i)] = encodeTable_[std::size_t(i)] = i;
        FillTransferTable(entries, p.option1, decodeTable_.data());
        FillTransferTable(entries, p.option2, encodeTable_.data());
        for (auto* table : {&decodeTable_, &encodeTable_})
            for (std::int32_t& v : *table)
                v = std::clamp(v, 0, MAX);
    }
    // At least 0.4, so the later division by its square is valid. At tonal width 0, pure black and
    // white keep about 0.044 of the soft focus strength.
    const double TW = 2 * p.softFocusTonalWidth * p.softFocusTonalWidth + 0.4;

    CDIBRef blurred;
    if (clarity || softFocus) {
        // The neighbourhood is of the colours alone.  The render layer blurs
        // a picture with alpha weighted by it, and the develop's 16-bit
        // pictures carry alpha 0 until the develop ends: the blur of those
        // would be black.
        CDIBRef blurSource = currentInput;
        if (channels == 4 && !currentInput->IsKnownOpaque()) {
            // The alpha is changed on a copy, since the row pass still reads the original input.
            blurSource = pimage::GetDIBFactoryHandle()->CopyDIB(currentInput);
            if (blurSource.IsEmpty())
                return false;
            pimage::SetDIBAlpha(blurSource, 1.0f);
        }
        blurred = GetBlurredImage(blurSource, float(p.clarityRadius), 1, p.progressCallback, p.progressContext,
                                  blurProgress, pixelProgress);
        // The rows below use the same row and column offsets in the blur as in the output, so both
        // must have the same size and depth.
        if (blurred.IsEmpty() || blurred->GetSize() != output->GetSize()
            || blurred->GetBitCount() != output->GetBitCount())
            return false;
    }

    CDIBRef overlay;
    std::uint8_t overlayBgr[3] = {};
    std::uint16_t overlayRgb16[4] = {};
    if (p.engineFlag && sets)
        for (int i = 0; i < 3; ++i)
            if (tuningSets[i]->FirstOverlayIndex() != -1) {
                // The first set with an overlay wins, in the order of tuningSets. The call also
                // fills the overlay's colour for both sample depths.
                overlay = sets->GetTuningOverlayMask(i == 0, i == 1, i == 2, overlayBgr, overlayRgb16);
                break;
            }
    const bool drawOverlay = colour && tuning && !overlay.IsEmpty();

    // Mask coordinates: full-picture positions scaled to the masks' size.
    pimage::SIZE maskSize{0, 0};
    double sx = 1, sy = 1;
    const bool maskCoords = clarityMasks || !overlay.IsEmpty();
    if (maskCoords) {
        pimage::GetAdjustmentMaskSize(sets, pimage::CAdjustmentMaskSet::kTuning, &maskSize);
        // Masks 1000 wide for a 4000-wide picture give 0.25, so column 2000 reads mask column 500.
        sx = double(maskSize.cx) / size.cx;
        sy = double(maskSize.cy) / size.cy;
    }
    // A mask that is empty or not 8 bits deep counts as 0. Positions outside are moved to the
    // nearest edge pixel, and the row is flipped because masks too are stored bottom first: in a
    // height of 100, top-down row 0 is stored row 99.
    auto maskValue = [](const CDIBRef& mask, int column, int topDownRow) -> int {
        if (mask.IsEmpty() || mask->GetBitCount() != 8)
            return 0;
        const int mx = std::clamp(column, 0, mask->GetWidth() - 1);
        const int my = std::clamp(topDownRow, 0, mask->GetHeight() - 1);
        return mask->GetRow(mask->GetHeight() - 1 - my)[mx];
    };

    const CDIBRef& src = currentInput;
    std::atomic<bool> ok{true};
    // Stored rows of the region, bottom first; k counts them from region.top
    // as the progress and the mask rows do.
    const int firstStored = height - region.bottom;
    const int rows = region.bottom - region.top;
    const double strength = p.postCropVignetteStrength;
    // A positive strength fades toward white, a negative one toward black.
    const int vignetteTarget = strength > 0 ? MAX : 0;
    const bool finished = pimage::ForEachRowBlock(0, rows, [&](int r, int worker) {
        if (!ok.load(std::memory_order_relaxed))
            return false;
        const int s = firstStored + r;
        const Sample* in = reinterpret_cast<const Sample*>(src->GetRow(s));
        const Sample* blur = blurred.IsEmpty() ? nullptr : reinterpret_cast<const Sample*>(blurred->GetRow(s));
        Sample* out = reinterpret_cast<Sample*>(output->GetRow(s));
        int maskRow = 0;
        if (maskCoords) {
            // Turns the stored row into a top-down mask row. With place.bottom 3000, sy 0.25 and s
            // = 0 this gives 750, which the clamp brings to 749, the last row of a 750-row mask.
            maskRow = int(std::trunc(place.bottom * sy)) - int(std::trunc(s * sy));
            if (maskSize.cy)
                maskRow = std::clamp(maskRow, 0, maskSize.cy - 1);
        }
        // The distance from the frame's centre, counted upward from the bottom of the full picture
        // like cy. With both the height and place.bottom at 3000, stored row 2500 gives 0 for a
        // centre at 2500.
        const double y = size.cy - place.bottom + s - cy;
        for (int c = region.left; c < region.right; ++c) {
            const Sample* pin = in + std::size_t(c) * channels;
            const Sample* pblur = blur ? blur + std::size_t(c) * channels : nullptr;
            Sample* pout = out + std::size_t(c) * channels;
            int v[3];
            const int n = colour ? 3 : 1;
            // Works on whole numbers in storage order. A fourth sample is left out, so the effect
            // steps leave the output's alpha as it is.
            for (int i = 0; i < n; ++i)
                v[i] = pin[i];
            const int maskColumn = maskCoords ? roundHalfAway((c + place.left) * sx) : 0;
            if (clarity) {
                double K = K0;
                if (clarityMasks) {
                    double S = 0;
                    for (const auto& list : lists)
                        for (int m = 0; m < list.count; ++m) {
                            const int mv = maskValue(list.masks[std::size_t(m)], maskColumn, maskRow);
                            if (mv)
                                S += list.values[std::size_t(m)] * mv / 255.0;
                        }
                    // Mask values count as hundredths. Strength 0.4 and a mask sum of 20 give 0.6
                    // * 63.75 = 38.25 levels at 8 bits.
                    K = (K0 + 0.01 * S) * SCALE;
                }
                double weight;
                // The midtone weight comes from the pixel's own luminance in colour pictures, and
                // from the blurred sample in single-channel ones.
                if (colour)
                    weight = midtoneWeights_[std::size_t(
                        std::clamp(roundHalfAway(0.2126 * v[iR] + 0.7152 * v[1] + 0.0722 * v[iB]), 0, MAX))];
                else
                    weight = midtoneWeights_[pblur[0]];
                for (int i = 0; i < n; ++i) {
                    // Pushes the sample away from its neighbourhood's mean, which raises local
                    // contrast. At 8 bits, 140 over a blur of 100 with K 31.875 and weight 1 gains
                    // 31.875 * 0.473, rounded to 15, and becomes 155; a negative K pulls it toward
                    // the blur.
                    const int d = v[i] - pblur[i];
                    const double sign = d > 0 ? 1.0 : d < 0 ? -1.0 : 0.0;
                    v[i] = std::clamp(v[i] + roundHalfAway(sign * differenceRamp_[std::size_t(std::abs(d))] * K * weight),
                                      0, MAX);
                }
            }
            if (softFocus) {
                const double P = colour ? 0.2126 * v[iR] + 0.7152 * v[1] + 0.0722 * v[iB] : double(v[0]);
                const double t = P / MAX - 0.5;
                // Strongest at middle luminance and weaker toward black and white. The luminance
                // is taken after clarity has changed the pixel.
                double g = std::exp(-2 / (TW * TW) * t * t) * p.softFocusStrength;
                if (!std::isfinite(g))
                    g = 0;
                auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
                const double Br = finite(p.softFocusBrightness * g), Co = finite(p.softFocusContrast * g);
                // The plain blend with the blur shrinks as brightness and contrast take over,
                // reaching 0 when they add up to 1. Brightness 0.2, contrast 0.3 and g 0.5 give
                // 0.5 * 0.5 * 0.75 = 0.1875.
                const double mix =
                    finite((1 - std::min(p.softFocusBrightness + p.softFocusContrast, 1.0)) * g * 0.75);
                // b x r reaches 65535² on 16 bits, past a 32-bit integer; a
                // strength far out of range only needs to stay far out.
                auto roundWide = [](double x) { return std::int64_t(std::lround(std::clamp(x, -4e9, 4e9))); };
                for (int i = 0; i < n; ++i) {
                    const std::int64_t b = pblur[i];
                    std::int64_t r2 = roundWide((1 - mix) * v[i] + mix * double(b));
                    // Moves toward a screen blend with the blur, reached at Br = 1: 128 over 128
                    // at 8 bits gives 128 + 128 - 64 = 192.
                    if (Br != 0)
                        r2 = roundWide(double(r2) + Br * double(b - b * r2 / MAX));
                    if (Co != 0) {
                        // The blur decides the side: a bright one lightens by screening, a dark
                        // one darkens by multiplying. A blur of 200 over 100 at 8 bits gives 2 *
                        // (300 - 78) - 255 = 189, and Co sets how far the sample moves there.
                        const std::int64_t o = 2 * b >= MAX ? 2 * (b + r2 - b * r2 / MAX) - MAX : 2 * (b * r2 / MAX);
                        r2 = roundWide(double(r2) + Co * double(o - r2));
                    }
                    v[i] = int(std::clamp<std::int64_t>(r2, 0, MAX));
                }
            }
            if (vignette) {
                // The share of black or white mixed in: strength -0.5 outside the shape gives a =
                // 0.5 and takes 200 to 100.
                double a = std::abs(strength * shape.Weight(place.left + c - cx, y));
                if (!std::isfinite(a))
                    a = 0; // a shape of damaged settings changes nothing
                for (int i = 0; i < n; ++i)
                    v[i] = std::clamp(roundHalfAway(vignetteTarget * a + (1 - a) * v[i]), 0, MAX);
            }
            if (matrix) {
                // The matrix expects red, green, blue whatever the storage order. Samples are
                // decoded, multiplied, then rounded and clamped so that the sums are valid indices
                // into the encoding table.
                const double t[3] = {double(decodeTable_[std::size_t(v[iR])]), double(decodeTable_[std::size_t(v[1])]),
                                     double(decodeTable_[std::size_t(v[iB])])};
                const auto& m = p.colorMatrix.m;
                int rgb[3];
                for (int row = 0; row < 3; ++row)
                    rgb[row] = encodeTable_[std::size_t(std::clamp(
                        roundHalfAway(m[std::size_t(row)][0] * t[0] + m[std::size_t(row)][1] * t[1]
                                      + m[std::size_t(row)][2] * t[2]),
                        0, MAX))];
                v[iR] = rgb[0];
                v[1] = rgb[1];
                v[iB] = rgb[2];
            }
            if (colour && p.softClip)
                pimage::SoftClipRGB(v[iR], v[1], v[iB], MAX, p.softClipOption, p.softClipLimit);
            for (int i = 0; i < n; ++i)
                pout[i] = Sample(std::clamp(v[i], 0, MAX));
            // Drawn on the finished output pixel, so the overlay's colour does not pass through
            // the effects above.
            if (drawOverlay) {
                const int m = maskValue(overlay, maskColumn, maskRow);
                if (m) {
                    // A full mask value of 255 gives opacity 150 at 8 bits and 38550 at 16; the
                    // second is 150 * 257, the same share of the larger range.
                    if constexpr (sizeof(Sample) == 1)
                        pimage::BlendPixel24(reinterpret_cast<std::uint8_t*>(pout), overlayBgr, m * 150 / 255,
                                             pimage::BlendNormal);
                    else
                        pimage::BlendPixel64(reinterpret_cast<std::uint16_t*>(pout), overlayRgb16, m * 38550 / 255,
                                             pimage::BlendNormal, pimage::AlphaColourOnly);
                }
            }
        }
        const int k = region.top + r;
        if (worker == 0 && k % 10 == 0 && p.progressCallback) {
            // Runs from the end of the blur's share to progressEnd. With a range of 0 to 1, row
            // 500 of 1000 reports 85. Negative values are raised to 0 before the unsigned
            // conversion.
            const int at = int(100 * (pixelProgress + double(k) / height * (p.progressEnd - pixelProgress)));
            if (!p.progressCallback(p.progressContext, std::uint32_t(std::max(0, at)), 100)) {
                // Tells the other workers to stop at their next row; Run then returns an empty
                // image.
                ok = false;
                return false;
            }
        }
        return true;
    });
    return finished && ok.load();
}

} // namespace develop
