/*
 * Sharpens a picture by pushing each brightness sample away from its blurred value, and can hold
 * the result back to the edges. Run chooses the output image and one of two sharpeners: the
 * general one uses a cached luma plane, its blur and local detail masks, while the 64-bit one
 * converts and blurs rows in a small moving window. Both take their correction from SharpenScales.
 * With masking, an edge map is then built or reused, and brings the unsharpened source back where
 * edges are weak. The m_ array divides the progress range among these stages.
 */
#include "pimage/CUnsharpMask.h"

#include "pimage/BlendModes.h"
#include "pimage/CCrop.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/CResample.h"
#include "pimage/CAdjustmentMaskSets.h"
#include "pimage/ImageCaches.h"
#include "pimage/MulDiv.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RowBlocks.h"
#include "pimage/YCbCrConverters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace pimage {

// ------------------------------------------------------------ the correction

SharpenScales SharpenScales::For(int threshold, int detail, int amount, bool sixteen)
{
    // The scales describe a curve over the difference between a sample and its blur: the
    // correction rises up to T, then falls back to 0 at T + W. Strong edges beyond that are left
    // alone, which keeps halos off them.
    SharpenScales s;
    s.sixteen = sixteen;
    // x runs from 0.25 at detail 0 to 0.65 at detail 100, so for 8-bit samples W goes from 15 to
    // 107.
    const double x = 1.0 - (75 - MulDiv(std::clamp(detail, 0, 100), 40, 100)) * 0.01;
    s.T = sixteen ? threshold * 256 : threshold;
    s.W = int(x * x * (sixteen ? 65535.0 : 255.0));
    if (amount <= 0) {
        // No strength: the scales of the ramp would be MulDiv's -1.
        s.P = s.Q = 0;
        // A negative T is the mark by which Correction knows to return 0 before it divides by P or
        // Q.
        s.T = -1;
        s.W = 0;
        return s;
    }
    // P and Q carry the strength inside the divisor: 51200 is 512 * 100, so dividing a product
    // that holds a factor of 512 by them leaves amount / 100. P is made from the unscaled
    // threshold even for 16-bit samples, which Correction makes up for with a smaller factor.
    s.P = MulDiv(threshold, 51200, amount);
    s.Q = MulDiv(s.W, 51200, amount);
    return s;
}

std::int64_t SharpenScales::Correction(int d) const
{
    // d is blur minus sample, and the result has the opposite sign, so a sample brighter than its
    // blur gets brighter still. With threshold 4, detail 0 and amount 100 in 8 bits, T is 4, W 15,
    // P 2048 and Q 7680; d = -10 lies on the falling side and gives 5120 * 9 / 7680 = 6.
    const int a = d < 0 ? -d : d;
    if (d == 0 || T < 0)
        return 0;
    // The rising side, d * (a / T) * amount / 100. For 16 bits T is 256 times the threshold in P,
    // hence 2 in place of 512. T = 0 cannot reach the division, since d = 0 has already returned.
    if (a <= T)
        return -std::int64_t(MulDiv(sixteen ? d * 2 : d * 512, a, P));
    // The falling side meets the rising one at T with the full d * amount / 100. W is already in
    // sample units, so 512 fits both depths.
    if (a < T + W)
        return -std::int64_t(MulDiv(d * 512, T + W - a, Q));
    return 0;
}

int SharpenScales::Correct(int v, int b) const
{
    // Takes the sample v and its blur b. The sum is formed in 64 bits and clamped only at the end,
    // so a large strength saturates and does not wrap.
    const int top = sixteen ? 65535 : 255;
    return int(std::clamp<std::int64_t>(v + Correction(b - v), 0, top));
}

namespace {

// A 16-bit grey copy of an RGBA 16-bit image (0.3, 0.59, 0.11).
CDIBRef grey16Of(const CDIBRef& image)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory || image.IsEmpty() || image->GetBitCount() != 64)
        return CDIBRef();
    const int w = image->GetWidth(), h = image->GetHeight();
    CDIBRef out = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    if (out.IsEmpty())
        return out;
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(image->GetRow(y));
        auto* d = reinterpret_cast<std::uint16_t*>(out->GetRow(y));
        // The weights fall on words 0, 1 and 2 of each four-word pixel; the fourth word does not
        // count.
        for (int x = 0; x < w; ++x)
            d[x] = std::uint16_t(std::clamp(0.3 * s[4 * x] + 0.59 * s[4 * x + 1] + 0.11 * s[4 * x + 2], 0.0, 65535.0));
    }
    return out;
}

template <typename T>
int sampleAt(const CDIB& d, int y, int x)
{
    // x counts samples of type T, not bytes or pixels, so this suits planes with one channel.
    return reinterpret_cast<const T*>(d.GetRow(y))[x];
}

// The detail masks that raise or lower the strength locally, with their common size and an
// optional overlay to paint over the result.
struct ActiveMasks {
    std::vector<CAdjustmentMaskList> lists;
    SIZE size;
    CDIBRef overlay;
    std::uint8_t overlayBgr[3] = {};
    bool Active() const
    {
        // Goes by the lists' counts, not by the masks in them: a list stays active even if
        // collectMasks has dropped its masks for their size. The sharpening loop therefore still
        // has to skip empty ones.
        for (const auto& l : lists)
            if (l.count > 0)
                return true;
        return false;
    }
};

ActiveMasks collectMasks(const CUnsharpMaskParams& p)
{
    // Gathers one list for each kind of detail adjustment that is active. Without adjustment sets
    // the result has no lists and an empty overlay, which callers treat as uniform strength.
    ActiveMasks m;
    const CAdjustmentMaskSets* s = AdjustmentMaskSetsOf(p.developParams);
    if (!s)
        return m;
    const bool b = s->m_detailBrushes.IsActive(), g = s->m_detailGradients.IsActive(),
               r = s->m_detailRadialGradients.IsActive();
    if (b) {
        m.lists.emplace_back();
        CollectDetailBrushMasks(nullptr, p.developParams, &m.lists.back());
    }
    if (g) {
        m.lists.emplace_back();
        CollectDetailGradientMasks(nullptr, p.developParams, &m.lists.back());
    }
    if (r) {
        m.lists.emplace_back();
        CollectDetailRadialGradientMasks(nullptr, p.developParams, &m.lists.back());
    }
    GetAdjustmentMaskSize(s, CAdjustmentMaskSet::kDetail, &m.size);
    std::uint16_t overlay64[4] = {};
    if (p.showDetailOverlay)
        m.overlay = s->GetDetailOverlayMask(b, g, r, m.overlayBgr, overlay64);
    // Masks of another size than the common one are not read.
    for (auto& list : m.lists)
        for (std::size_t i = 0; i < list.masks.size(); ++i)
            if (list.masks[i].IsEmpty() || list.masks[i]->GetBitCount() != 8
                || list.masks[i]->GetWidth() != m.size.cx || list.masks[i]->GetHeight() != m.size.cy)
                list.masks[i].Reset();
    // The overlay is read with the same row and column as the masks, so it has to share their size
    // and depth.
    if (!m.overlay.IsEmpty()
        && (m.overlay->GetBitCount() != 8 || m.overlay->GetWidth() != m.size.cx || m.overlay->GetHeight() != m.size.cy))
        m.overlay.Reset();
    return m;
}

bool destinationRegion(const CUnsharpMaskParams& p, RECT* region)
{
    // Fills region and returns true only for an active detail brush with a non-empty rectangle.
    // Otherwise region is left untouched, so callers must not read it after false.
    const CAdjustmentMaskSets* s = AdjustmentMaskSetsOf(p.developParams);
    if (!s || !s->detailBrushActive)
        return false;
    const RECT& d = s->detailDestinationRegion;
    if (d.right <= d.left || d.bottom <= d.top)
        return false;
    *region = d;
    return true;
}

} // namespace

CUnsharpMask::CUnsharpMask() : CTableFilter("CUnsharpMask") {}

CUnsharpMask::~CUnsharpMask() = default;

void CUnsharpMask::SetCacheEnabled(bool enable)
{
    // Switching the cache off also drops what is held, so no image stays in memory unused.
    if (!enable)
        ClearCaches();
    CImageFilter::SetCacheEnabled(enable);
}

void CUnsharpMask::ClearCaches()
{
    // Images and keys are dropped together: a key left behind could match a picture whose plane is
    // gone. The sizes and region of the edge mask may stay, because an empty edgeMask_ already
    // counts as not cached.
    edgeMask_.Reset();
    luma_.Reset();
    planesSource_ = CachedImageKey{};
    lumaKey_ = CachedImageKey{};
    maskSource_ = CachedImageKey{};
    blurCache.Clear();
}

bool CUnsharpMask::report(const CUnsharpMaskParams& p, double from, double to, int row, int height) const
{
    // Returns false when the callback asks to stop, and the row loops pass that on. The row is
    // placed between from and to: row 50 of 100 between 0.0 and 0.5 reports 25. Without a callback
    // or rows the work simply goes on.
    if (!p.progressCallback || height <= 0)
        return true;
    const double v = std::floor((from + (to - from) * double(row) / height) * 100.0);
    return p.progressCallback(p.progressContext, std::uint32_t(std::clamp(v, 0.0, 100.0)), 100) != 0;
}

CDIBRef CUnsharpMask::getBlurredLuma(float radius, const CUnsharpMaskParams& p)
{
    // Returns the blur of the brightness, or an empty image on failure or a stop. Grey input is
    // its own luma and is blurred directly; colour input also leaves its plane in luma_, which
    // sharpenLuma reads afterwards.
    const CDIBRef& input = currentInput;
    const int bits = input->GetBitCount();
    if (bits == 8 || bits == 16)
        return GetBlurredImage(input, radius, 0, p.progressCallback, p.progressContext, m_[2], m_[3]);
    // The luma plane and its blur are reused only for the image they came
    // from; it is private and never changes once made, so its own key is
    // worked out once.
    std::optional<CachedImageKey> key;
    // The source is only checksummed here if there is a plane to compare with. On a mismatch the
    // key is kept, and the loop below need not sum the source again.
    if (!luma_.IsEmpty()) {
        key = CachedImageKey::Of(input);
        if (*key == planesSource_)
            return blurCache.Get(luma_, lumaKey_, radius, 0, p.progressCallback, p.progressContext, m_[2], m_[3]);
    }
    // Everything derived from the old picture goes before the new plane is made, so a failure or a
    // stop on the way leaves the cache empty and not half replaced.
    luma_.Reset();
    planesSource_ = CachedImageKey{};
    lumaKey_ = CachedImageKey{};
    blurCache.Clear();
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory || (bits != 24 && bits != 32 && bits != 64))
        return CDIBRef();
    const int w = input->GetWidth(), h = input->GetHeight();
    CDIBRef luma = bits == 64 ? factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : factory->GetDIB(w, h, 8);
    if (luma.IsEmpty())
        return CDIBRef();
    const CRGBToYCbCr to8;
    const CRGBToYCbCr16 to16;
    // Both keys are summed as the plane is made, while its rows and the
    // source's are at hand.
    // Four rows a step, for the checksums' sake (see RowChecksums::AddRows).
    RowChecksums sourceSums(*input), lumaSums(*luma);
    // Steps of four rows are shared among the workers; the last one may be shorter. With h = 10
    // there are 3 steps, and the third has 2 rows.
    const bool ok = ForEachRowShared(0, (h + 3) / 4, [&](int g, int worker) {
        const int y0 = 4 * g, rows = std::min(4, h - y0);
        for (int y = y0; y < y0 + rows; ++y) {
            if (bits == 64) {
                // The converter writes all three planes, but only the luma is kept. The chroma
                // goes into buffers each thread reuses, and sharpenLuma converts it again when
                // needed.
                thread_local std::vector<std::uint16_t> cb, cr;
                cb.resize(std::size_t(w));
                cr.resize(std::size_t(w));
                to16.ConvertRow(reinterpret_cast<const std::uint16_t*>(input->GetRow(y)),
                                reinterpret_cast<std::uint16_t*>(luma->GetRow(y)), cb.data(), cr.data(), w, 4);
            } else {
                thread_local std::vector<std::uint8_t> cb, cr;
                cb.resize(std::size_t(w));
                cr.resize(std::size_t(w));
                to8.ConvertRow(input->GetRow(y), luma->GetRow(y), cb.data(), cr.data(), w, bits / 8);
            }
        }
        if (!key)
            sourceSums.AddRows(y0, rows);
        lumaSums.AddRows(y0, rows);
        // Only worker 0 reports, so the callback is not entered by several threads at once.
        return worker != 0 || g % 3 != 0 || report(p, m_[1], m_[2], y0, h);
    });
    if (!ok)
        return CDIBRef();
    ++planeBuilds_;
    // The plane is stored only after every row is done, with the key of its source and its own key
    // for the blur cache.
    luma_ = luma;
    planesSource_ = key ? *key : CachedImageKey::Of(input, sourceSums.Sum());
    lumaKey_ = CachedImageKey::Of(luma_, lumaSums.Sum());
    return blurCache.Get(luma_, lumaKey_, radius, 0, p.progressCallback, p.progressContext, m_[2], m_[3]);
}

int CUnsharpMask::sharpenLuma(CDIB& output, const CUnsharpMaskParams& p, bool sixteen)
{
    // Sharpens the brightness and joins it with the source's own chroma. Output may be the source
    // itself or a smaller part of it. Returns 1 on success and 0 on a format it does not take, a
    // failed blur or a stop.
    const CDIBRef input = currentInput;
    const int bits = input->GetBitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64)
        return 0;
    const bool grey = bits == 8 || bits == 16;
    // This has to come before luma_ is used below, since for colour input the call is what makes
    // or confirms that plane.
    CDIBRef B = getBlurredLuma(p.radius, p);
    if (B.IsEmpty())
        return 0;
    const CDIB& luma = grey ? *input : *luma_;
    if (B->GetSize() != luma.GetSize())
        return 0;
    const ActiveMasks masks = collectMasks(p);
    const bool active = masks.Active() && masks.size.cx > 0 && masks.size.cy > 0;
    const SharpenScales base = SharpenScales::For(p.threshold, p.detail, p.amount, sixteen);
    const int w = input->GetWidth(), h = input->GetHeight();
    const int ow = output.GetWidth(), oh = output.GetHeight();
    // The region: the output rectangle inside the source, and where the
    // detail masks lie relative to it.
    int pr = 0, pc = 0;
    RECT region;
    if (destinationRegion(p, &region)) {
        // Row 0 lies at the rectangle's bottom edge, so the row offset is counted from there: with
        // h = 100 and a region from top 10 to bottom 40, the output's 30 rows start at source row
        // 60. The clamps keep the window inside the source, and make both offsets 0 when output is
        // the source itself.
        pc = std::clamp(region.left, 0, std::max(0, w - ow));
        pr = std::clamp(h - region.bottom, 0, std::max(0, h - oh));
    }
    // Whatever the sizes, neither image is read or written past its end.
    const int rows = std::min(oh, h - pr), cols = std::min(ow, w - pc);
    double s = 1.0;
    int mr0 = 0, mc0 = 0;
    if (active && p.imageSize.cx > 0 && p.imageSize.cy > 0) {
        // The input may be a part of a larger picture that the masks cover as a whole. With masks
        // 1000 wide for an image 4000 wide, s is 0.25, and a region starting at column 800 begins
        // at mask column 200. The one scale, taken from the widths, serves rows too.
        s = double(masks.size.cx) / p.imageSize.cx;
        mc0 = int(p.regionRect.left * s);
        mr0 = int((p.imageSize.cy - p.regionRect.bottom) * s);
    } else if (active) {
        // Without an image size, the masks are taken to span the input itself.
        s = double(masks.size.cx) / w;
    }
    const int bpp = bits / 8;
    const CRGBToYCbCr to8;
    const CRGBToYCbCr16 to16;
    const CYCbCrToRGB from8;
    const CYCbCrToRGB16 from16;
    // Without detail masks every sample takes the one set of scales, and its
    // correction depends on the difference to its blur alone: one table of
    // every difference serves them all.
    const int top = sixteen ? 65535 : 255;
    // Held to +-top, which leaves every clamped sum as it was, in 16 bits
    // for 8-bit samples and 32 for 16-bit ones so the table stays small.
    std::vector<std::int32_t> corrections;
    std::vector<std::int16_t> corrections8;
    if (!active) {
        // Differences run from -top to top, so there are 511 entries for 8 bits and 131071 for 16,
        // with difference 0 at index top. Only the table of the depth in use is filled.
        const std::size_t size = 2 * std::size_t(top) + 1;
        sixteen ? corrections.resize(size) : corrections8.resize(size);
        for (int d = -top; d <= top; ++d) {
            const std::int64_t c = base.Correction(d);
            if (sixteen)
                corrections[std::size_t(d + top)] = std::int32_t(std::clamp<std::int64_t>(c, -top, top));
            else
                corrections8[std::size_t(d + top)] = std::int16_t(std::clamp<std::int64_t>(c, -top, top));
        }
    }
    const bool ok = ForEachRowShared(0, rows, [&](int y, int worker) {
        thread_local std::vector<int> corrected;
        thread_local std::vector<std::uint8_t> Y8;
        thread_local std::vector<std::uint16_t> Y16;
        // The buffers belong to the thread and outlive the row, so they are sized anew each time
        // and may hold an earlier row's samples until overwritten. At least one element keeps
        // data() usable when cols is 0.
        corrected.resize(std::size_t(std::max(cols, 1)));
        Y8.resize(sixteen ? 0 : std::size_t(std::max(cols, 1)));
        Y16.resize(sixteen ? std::size_t(std::max(cols, 1)) : 0);
        if (!active) {
            auto correctRow = [&](auto sample, auto* to, const auto* correction) {
                using T = decltype(sample);
                // The table pointer passed in already points at the entry for 0, so it can be
                // indexed with a negative difference. The result goes to a buffer first, as grey
                // input in place has its only copy of the row in output.
                const T* v = reinterpret_cast<const T*>(luma.GetRow(y + pr)) + pc;
                const T* b = reinterpret_cast<const T*>(B->GetRow(y + pr)) + pc;
                using Wide = decltype(correction[0] + 0);
                for (int x = 0; x < cols; ++x)
                    to[x] = T(std::clamp<Wide>(v[x] + correction[int(b[x]) - int(v[x])], 0, top));
            };
            if (sixteen)
                correctRow(std::uint16_t{}, Y16.data(), corrections.data() + top);
            else
                correctRow(std::uint8_t{}, Y8.data(), corrections8.data() + top);
        }
        int maskRow = 0;
        if (active || !masks.overlay.IsEmpty()) {
            // The mask row is floored and then moved back by one; the second clamp keeps row 0
            // from becoming -1.
            maskRow = std::clamp(mr0 + int(std::floor(y * s)), 0, masks.size.cy - 1) - 1;
            maskRow = std::max(maskRow, 0);
        }
        for (int x = 0; active && x < cols; ++x) {
            // With masks the strength can change from pixel to pixel, so the shared table does not
            // apply and the scales are worked out for each one.
            SharpenScales scales = base;
            {
                const int mcol = std::clamp(mc0 + int(std::lrintf(float(x * s))), 0, masks.size.cx - 1);
                double M = 0.0;
                for (const auto& list : masks.lists)
                    for (std::size_t i = 0; i < list.masks.size(); ++i) {
                        if (list.masks[i].IsEmpty())
                            continue;
                        const int m = list.masks[i]->GetRow(maskRow)[mcol];
                        // Each mask adds its own value in proportion to its coverage, and
                        // overlapping masks add up. A negative value lowers the strength.
                        if (m)
                            M += double(list.values[i]) * m / 255.0;
                    }
                // With amount 50, a value of 20 and a mask sample of 128, M is about 10.04 and the
                // local strength 50 + 3 * 10 = 80. The lower bound of 1 keeps SharpenScales::For
                // out of its branch for no strength.
                const int local = std::clamp(p.amount + 3 * int(M), 1, 900);
                scales = SharpenScales::For(p.threshold, p.detail, local, sixteen);
            }
            const int v = sixteen ? sampleAt<std::uint16_t>(luma, y + pr, x + pc) : sampleAt<std::uint8_t>(luma, y + pr, x + pc);
            const int b = sixteen ? sampleAt<std::uint16_t>(*B, y + pr, x + pc) : sampleAt<std::uint8_t>(*B, y + pr, x + pc);
            corrected[std::size_t(x)] = scales.Correct(v, b);
        }
        for (int x = 0; active && x < cols; ++x) {
            if (sixteen)
                Y16[std::size_t(x)] = std::uint16_t(corrected[std::size_t(x)]);
            else
                Y8[std::size_t(x)] = std::uint8_t(corrected[std::size_t(x)]);
        }
        // Cb and Cr of the source row, read before the row is written (it
        // is the same row in place).
        thread_local std::vector<std::uint8_t> luma8, cb8, cr8;
        thread_local std::vector<std::uint16_t> luma16, cb16, cr16;
        if (!grey && sixteen) {
            for (auto* v : {&luma16, &cb16, &cr16})
                v->resize(std::size_t(std::max(cols, 1)));
            // The luma made here is not used: the corrected row takes its place in the conversion
            // back, so only the brightness changes.
            to16.ConvertRow(reinterpret_cast<const std::uint16_t*>(input->GetRow(y + pr)) + 4 * std::size_t(pc),
                            luma16.data(), cb16.data(), cr16.data(), cols, 4);
        } else if (!grey) {
            for (auto* v : {&luma8, &cb8, &cr8})
                v->resize(std::size_t(std::max(cols, 1)));
            to8.ConvertRow(input->GetRow(y + pr) + std::size_t(pc) * bpp, luma8.data(), cb8.data(), cr8.data(), cols,
                           bpp);
        }
        std::uint8_t* out = output.GetRow(y);
        if (grey) {
            if (sixteen)
                std::memcpy(out, Y16.data(), std::size_t(cols) * 2);
            else
                std::memcpy(out, Y8.data(), std::size_t(cols));
        } else if (sixteen) {
            auto* words = reinterpret_cast<std::uint16_t*>(out);
            // Written in place, the converter's 0 would be the source's alpha
            // lost for good; keep it.
            if (&output == input.Get())
                from16.ConvertRowKeepingAlpha(Y16.data(), cb16.data(), cr16.data(), words, cols);
            else
                from16.ConvertRow(Y16.data(), cb16.data(), cr16.data(), words, cols, 4);
        } else {
            from8.ConvertRow(Y8.data(), cb8.data(), cr8.data(), out, cols, bpp);
            // Painted on 8-bit colour only, after the sharpening, so the overlay's colour is not
            // sharpened itself. A full mask sample of 255 gives an opacity of 150.
            if (!masks.overlay.IsEmpty() && active)
                for (int x = 0; x < cols; ++x) {
                    const int mcol = std::clamp(mc0 + int(std::lrintf(float(x * s))), 0, masks.size.cx - 1);
                    const int o = masks.overlay->GetRow(maskRow)[mcol];
                    if (o)
                        BlendPixel24(out + std::size_t(x) * bpp, masks.overlayBgr, o * 150 / 255, BlendNormal);
                }
        }
        return worker != 0 || y % 10 != 0 || report(p, m_[3], m_[4], y, rows);
    });
    return ok ? 1 : 0;
}

int CUnsharpMask::sharpenDirect64(CDIB& output, const CUnsharpMaskParams& p)
{
    // Does the whole job for 64-bit images without a stored luma plane or blur, at one strength
    // throughout. It knows no region or masks, hence the demand for equal sizes.
    const CDIB& src = *currentInput;
    if (src.GetBitCount() != 64 || output.GetBitCount() != 64 || !(p.radius >= 1.0f) || p.amount < 1
        || output.GetSize() != src.GetSize())
        return 0;
    // The upper bound limits the window to 31 rows for each thread.
    const int R = std::clamp(int(p.radius), 1, 15);
    const int w = src.GetWidth(), h = src.GetHeight();
    std::vector<std::uint32_t> weight(static_cast<std::size_t>(2 * R + 1));
    // The weights fall off as a square: for R = 2 they are 1, 4, 9, 4, 1. They are left
    // unnormalised, because the sums divide by the weights really used.
    for (int k = -R; k <= R; ++k)
        weight[std::size_t(k + R)] = std::uint32_t((R + 1 - std::abs(k)) * (R + 1 - std::abs(k)));
    const SharpenScales scales = SharpenScales::For(p.threshold, p.detail, p.amount, true);
    // Rows are read from the source while they are written; writing into a
    // separate image keeps every block's window intact whatever the threads do.
    CDIBRef target;
    CDIB* out = &output;
    if (&output == currentInput.Get()) {
        target = GetDIBFactoryHandle()->GetDIB(w, h, 64);
        if (target.IsEmpty())
            return 0;
        out = target.Get();
    }
    const CRGBToYCbCr16 to;
    const CYCbCrToRGB16 from;
    // One source row in luma and chroma, with its luma already blurred along the row. A row of -1
    // matches no real row, so a fresh slot is always filled.
    struct Slot {
        int row = -1;
        std::vector<std::uint16_t> y, cb, cr;
        std::vector<std::uint32_t> blurred;
    };
    const int windowRows = 2 * R + 1;
    // Each run starts every thread's window afresh: rows of an earlier
    // image must not be taken for this one's.
    static std::atomic<unsigned> runs{0};
    // The count is raised before it is read, so the first run is 1 and differs from the 0 every
    // new thread starts with.
    const unsigned run = ++runs;
    const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
        thread_local std::vector<Slot> window;
        thread_local unsigned windowRun = 0;
        if (windowRun != run) {
            window.assign(std::size_t(windowRows), Slot{});
            windowRun = run;
        }
        auto slotFor = [&](int row) -> Slot& {
            // Any 2 * R + 1 consecutive rows have different remainders, so the whole window fits
            // without two of its rows sharing a slot. When y moves on by one, only the row
            // entering the window has to be converted and blurred.
            Slot& s = window[std::size_t(row % windowRows)];
            if (s.row != row) {
                s.row = row;
                s.y.resize(std::size_t(w));
                s.cb.resize(std::size_t(w));
                s.cr.resize(std::size_t(w));
                s.blurred.resize(std::size_t(w));
                to.ConvertRow(reinterpret_cast<const std::uint16_t*>(src.GetRow(row)), s.y.data(), s.cb.data(),
                              s.cr.data(), w, 4);
                for (int x = 0; x < w; ++x) {
                    std::uint64_t sum = 0, total = 0;
                    for (int k = -R; k <= R; ++k) {
                        const int c = x + k;
                        // Neighbours outside the row are left out of both sum and total, so the
                        // ends do not darken. For R = 2 at x = 0 the weights 9, 4, 1 are divided
                        // by 14.
                        if (c < 0 || c >= w)
                            continue;
                        sum += std::uint64_t(weight[std::size_t(k + R)]) * s.y[std::size_t(c)];
                        total += weight[std::size_t(k + R)];
                    }
                    s.blurred[std::size_t(x)] = std::uint32_t(sum / total);
                }
            }
            return s;
        };
        // All rows of the window must be ready before the column pass, which reads the slots
        // directly and does not check which row they hold.
        for (int r = std::max(0, y - R); r <= std::min(h - 1, y + R); ++r)
            slotFor(r);
        const Slot& centre = slotFor(y);
        std::vector<std::uint16_t> corrected(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x) {
            // The second half of the blur, down the column over the rows blurred above. The 2D
            // weight is the product of the two passes, which costs far less than a full square of
            // samples.
            std::uint64_t sum = 0, total = 0;
            for (int k = -R; k <= R; ++k) {
                const int r = y + k;
                if (r < 0 || r >= h)
                    continue;
                sum += std::uint64_t(weight[std::size_t(k + R)]) * window[std::size_t(r % windowRows)].blurred[std::size_t(x)];
                total += weight[std::size_t(k + R)];
            }
            corrected[std::size_t(x)] = std::uint16_t(scales.Correct(centre.y[std::size_t(x)], int(sum / total)));
        }
        from.ConvertRow(corrected.data(), centre.cb.data(), centre.cr.data(),
                        reinterpret_cast<std::uint16_t*>(out->GetRow(y)), w, 4);
        return worker != 0 || y % 100 != 0 || report(p, m_[3], m_[4], y, h);
    });
    // Back into the source: colour words only, its alpha stays.
    if (ok && out != &output)
        for (int y = 0; y < h; ++y) {
            // In place, this copy runs only after the whole pass has succeeded, so a stopped run
            // leaves the source as it was.
            auto* d = reinterpret_cast<std::uint16_t*>(output.GetRow(y));
            const auto* t = reinterpret_cast<const std::uint16_t*>(out->GetRow(y));
            for (int x = 0; x < w; ++x)
                std::memcpy(d + 4 * x, t + 4 * x, 6);
        }
    return ok ? 1 : 0;
}

// ------------------------------------------------------------ edge masking

bool CUnsharpMask::IsEdgeMaskCached(const CDIBRef& image, const CUnsharpMaskParams& p) const
{
    // Cheap tests come first, because the key of the image is summed over its pixels.
    if (edgeMask_.IsEmpty() || image.IsEmpty() || edgeMask_->GetSize() != image->GetSize())
        return false;
    // A mask built without a mask size is never reused.
    if (maskSize_.cx == 0 || maskSize_.cy == 0)
        return false;
    // The image itself is part of the key: another picture of the same size
    // has other edges.
    if (!(CachedImageKey::Of(image) == maskSource_))
        return false;
    // A mask for a region is good only for the same flag and rectangle; one for the whole picture
    // needs the same mask size and must not have been built for a region.
    if (p.cropMask)
        return p.cropMask == maskRegionFlag_ && p.regionRect == maskRect_;
    return p.maskSize == maskSize_ && maskRegionFlag_ == 0;
}

int CUnsharpMask::BuildEdgeMask(const CDIBRef& edgeSource, const CUnsharpMaskParams& p)
{
    // Leaves the edge map in edgeMask_ and returns 1, or returns 0 with edgeMask_ empty. The map
    // has one channel in 8 or 16 bits, matching the depth of its source.
    if (IsEdgeMaskCached(edgeSource, p))
        return 1;
    edgeMask_.Reset();
    const int bits = edgeSource->GetBitCount();
    CDIBRef grey;
    if (bits == 8 || bits == 16)
        grey = edgeSource;
    else if (bits == 24 || bits == 32)
        grey = ConvertDIBPixelFormat(edgeSource, PF_GREY8);
    else if (bits == 64)
        grey = grey16Of(edgeSource);
    if (grey.IsEmpty())
        return 0;
    const bool sixteen = grey->GetBitCount() == 16;
    CDIBRef mask = MakeLike(grey);
    if (mask.IsEmpty())
        return 0;
    // The loop below leaves out the outermost rows and columns, which have no full set of
    // neighbours, so they must be 0 beforehand and count as having no edge.
    for (int y = 0; y < mask->GetHeight(); ++y)
        std::memset(mask->GetRow(y), 0, std::size_t(mask->GetStride()));
    CGaussianBlur blur;
    CGaussianBlurParams bp;
    // A light blur first, so that single noisy pixels do not pass for edges.
    bp.radius = 1.0f;
    CDIBRef a = blur.Apply(grey, &bp);
    if (a.IsEmpty())
        return 0;
    const int w = a->GetWidth(), h = a->GetHeight();
    const int top = sixteen ? 65535 : 255;
    const bool ok = ForEachRowBlock(1, h - 1, [&](int y, int worker) {
        auto at = [&](int yy, int xx) {
            return sixteen ? sampleAt<std::uint16_t>(*a, yy, xx) : sampleAt<std::uint8_t>(*a, yy, xx);
        };
        for (int x = 1; x < w - 1; ++x) {
            // Sobel differences: gv between the rows below and above, gh between the columns on
            // either side. The middle neighbour counts double, so the weights of a side add up to
            // 4.
            const int gv = (at(y - 1, x - 1) + 2 * at(y - 1, x) + at(y - 1, x + 1))
                           - (at(y + 1, x - 1) + 2 * at(y + 1, x) + at(y + 1, x + 1));
            const int gh = (at(y - 1, x - 1) + 2 * at(y, x - 1) + at(y + 1, x - 1))
                           - (at(y - 1, x + 1) + 2 * at(y, x + 1) + at(y + 1, x + 1));
            const float g = std::sqrt(float(gv) * float(gv) + float(gh) * float(gh));
            // A straight vertical step of 10 in the blurred grey, complete across the three
            // columns, gives a strength of 40; one of 100 would give 400 and is held at 255.
            const int v = int(std::clamp<long>(std::lrintf(g), 0, top));
            if (sixteen)
                reinterpret_cast<std::uint16_t*>(mask->GetRow(y))[x] = std::uint16_t(v);
            else
                mask->GetRow(y)[x] = std::uint8_t(v);
        }
        return worker != 0 || y % 10 != 0 || report(p, m_[4], m_[5], y, h);
    });
    if (!ok)
        return 0;
    // The mask and what it was built for are recorded together, and only after a full pass, as
    // IsEdgeMaskCached compares all of them.
    edgeMask_ = mask;
    maskSize_ = p.maskSize;
    maskRect_ = p.regionRect;
    maskRegionFlag_ = p.cropMask;
    maskSource_ = CachedImageKey::Of(edgeSource);
    ++edgeMaskBuilds_;
    return 1;
}

int CUnsharpMask::ApplyEdgeMask(const CDIBRef& source, CDIBRef& output, const CDIBRef& mask,
                                const CUnsharpMaskParams& p)
{
    // On entry output holds the sharpened picture, on return the blend with source. All three
    // images must have the same size, and source and output the same depth.
    if (source.IsEmpty() || output.IsEmpty() || mask.IsEmpty() || source->GetBitCount() != output->GetBitCount()
        || source->GetSize() != output->GetSize() || mask->GetSize() != output->GetSize())
        return 0;
    const int bits = output->GetBitCount();
    const bool sixteen = bits == 16 || bits == 64;
    const bool maskSixteen = mask->GetBitCount() == 16;
    const int top = sixteen ? 65535 : 255;
    // Colour images have three channels blended even when a pixel holds four; step moves past the
    // fourth, which keeps output's value.
    const int channels = (bits == 8 || bits == 16) ? 1 : 3;
    const int step = sixteen ? bits / 16 : bits / 8;
    const int maskStep = std::max(1, mask->GetBitCount() / (maskSixteen ? 16 : 8));
    const double L = p.maskAmount * 0.01;
    const int w = output->GetWidth(), h = output->GetHeight();
    const CDIB& s = *source;
    const CDIB& o = *output;
    const bool ok = ForEachRowBlock(0, h, [&](int y, int worker) {
        for (int x = 0; x < w; ++x) {
            const double m = maskSixteen ? reinterpret_cast<const std::uint16_t*>(mask->GetRow(y))[x * maskStep] / 65535.0
                                         : mask->GetRow(y)[x * maskStep] / 255.0;
            double weight = 1.0;
            // The weight is 0 where the edge is weak and 1 where it is strong, and a larger
            // maskAmount asks for stronger edges. With maskAmount 50, L is 0.5: m = 0 gives -0.2,
            // held at 0, m = 0.5 about 0.75, and m = 1 about 1.10, held at 1. For L = 0 the weight
            // stays 1, which also avoids dividing by it.
            if (L > 0)
                weight = std::clamp(1.3 - 1.5 * std::exp(-m / L), 0.0, 1.0);
            for (int c = 0; c < channels; ++c) {
                const std::size_t i = std::size_t(x) * step + c;
                const double sv = sixteen ? reinterpret_cast<const std::uint16_t*>(s.GetRow(y))[i] : s.GetRow(y)[i];
                const double ov = sixteen ? reinterpret_cast<const std::uint16_t*>(o.GetRow(y))[i] : o.GetRow(y)[i];
                // To show the mask, the weight itself is written as a grey level in place of the
                // picture.
                const double v = p.showMask ? weight * top : sv * (1.0 - weight) + ov * weight;
                const int r = int(std::clamp<long>(std::lrintf(float(v)), 0, top));
                if (sixteen)
                    reinterpret_cast<std::uint16_t*>(o.GetRow(y))[i] = std::uint16_t(r);
                else
                    o.GetRow(y)[i] = std::uint8_t(r);
            }
        }
        return worker != 0 || y % 10 != 0 || report(p, m_[5], m_[6], y, h);
    });
    if (!ok) {
        // A stop midway leaves some rows blended and others not, so the output is given up, and
        // Run then returns an empty image.
        output.Reset();
        return 0;
    }
    return 1;
}

void CUnsharpMask::maskingStage(const CDIBRef& source, CDIBRef& output, const CUnsharpMaskParams& p)
{
    // A separate mask picture can supply the edges, but showing the mask always uses those of the
    // source.
    const CDIBRef edgeSource = (!p.mask.IsEmpty() && !p.showMask) ? p.mask : source;
    if (!edgeSource.IsEmpty())
        BuildEdgeMask(edgeSource, p);
    // Without an edge map the output stays sharpened all over.
    if (edgeMask_.IsEmpty())
        return;
    CDIBRef g = edgeMask_;
    // The map may have been made from a picture of another scale. It is brought to the image size
    // first, because regionRect, which cuts it below, is then in the same units.
    if (p.maskSize.cx != 0 && p.maskSize.cy != 0 && p.maskSize != p.imageSize && p.imageSize.cx > 0
        && p.imageSize.cy > 0) {
        CResample resample;
        CResampleParams rp;
        rp.width = p.imageSize.cx;
        rp.height = p.imageSize.cy;
        CDIBRef resized = resample.Apply(g, &rp);
        if (!resized.IsEmpty())
            g = resized;
    }
    auto crop = [](const CDIBRef& image, const RECT& r) {
        CCrop c;
        CCropParams cp;
        cp.cropRect = r;
        return c.Apply(image, &cp);
    };
    if ((p.cropMask && source->GetWidth() != g->GetWidth()) || source->GetHeight() != g->GetHeight()) {
        CDIBRef cut = crop(g, p.regionRect);
        if (cut.IsEmpty())
            return;
        g = cut;
    }
    RECT D;
    if (!destinationRegion(p, &D)) {
        ApplyEdgeMask(source, output, g, p);
        return;
    }
    // source and g may cover only regionRect, so the destination is made relative to its corner: a
    // left edge of 150 in a region starting at 100 becomes 50.
    const RECT Rd{D.left - p.regionRect.left, D.top - p.regionRect.top, D.right - p.regionRect.left,
                  D.bottom - p.regionRect.top};
    // Only images that differ from the output in size are cut; one that already fits is used as it
    // is.
    const CDIBRef sourcePart = source->GetSize() != output->GetSize() ? crop(source, Rd) : source;
    const CDIBRef maskPart = g->GetSize() != output->GetSize() ? crop(g, Rd) : g;
    if (!sourcePart.IsEmpty() && !maskPart.IsEmpty())
        ApplyEdgeMask(sourcePart, output, maskPart, p);
}

// ------------------------------------------------------------ run

CDIBRef CUnsharpMask::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CUnsharpMaskParams>(params);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!p || source.IsEmpty() || !source->GetHeader() || !factory)
        return CDIBRef();
    const double s = p->progressStart, e = p->progressEnd;
    // The inner bounds lie a fifth of the range apart: luma plane, blur, sharpening, edge map and
    // blending take one fifth each. For 0 to 1 they are 0, 0.2, 0.4, 0.6, 0.8 and 1.
    m_[0] = m_[1] = s;
    for (int i = 2; i <= 5; ++i)
        m_[i] = s + 0.2 * (i - 1) * (e - s);
    m_[6] = e;
    const bool masking = p->maskAmount > 0 || p->showMask;
    // No strength and no detail masks to raise it: nothing to sharpen.
    if (p->amount <= 0 && !collectMasks(*p).Active() && !masking)
        return p->inPlace ? source : factory->CopyDIB(source);
    // The sharpeners read their source from currentInput, so it is set before they run and
    // released after them.
    currentInput = source;
    CDIBRef output;
    // Masking needs the unsharpened source for its blend, so a request for in-place work is then
    // met with a new image.
    const bool inPlace = p->inPlace && p->maskAmount <= 0 && !p->showMask;
    if (inPlace) {
        output = source;
    } else {
        QSize size = source->GetSize();
        RECT region;
        // With an active detail brush, only its destination rectangle is produced, and the output
        // is smaller than the source.
        if (destinationRegion(*p, &region))
            size = QSize(region.right - region.left, region.bottom - region.top);
        if (size.width() > 0 && size.height() > 0 && size.width() <= kMaxDIBSide && size.height() <= kMaxDIBSide)
            output = factory->GetDIB(size.width(), size.height(), source->GetBitCount(), source->GetColorCount(),
                                     source->GetColorTable(), nullptr,
                                     source->GetHeader()->biCompression == kCompressionGrey16);
    }
    int ok = 0;
    if (!output.IsEmpty()) {
        switch (source->GetBitCount()) {
        case 8:
        case 24:
        case 32:
            ok = sharpenLuma(*output, *p, false);
            break;
        case 16:
            ok = sharpenLuma(*output, *p, true);
            break;
        case 64:
            // The direct way is taken only without develop settings, which are where regions and
            // detail masks come from, and below radius 16, as its own radius stops at 15.
            ok = (p->detail != 100 && p->radius < 16.0f && p->allowFastPath && !p->developParams)
                     ? sharpenDirect64(*output, *p)
                     : sharpenLuma(*output, *p, true);
            break;
        default:
            break;
        }
    }
    if (ok && masking)
        maskingStage(source, output, *p);
    ReleaseInput();
    if (!ok || output.IsEmpty())
        return inPlace && ok ? source : CDIBRef();
    return output;
}

} // namespace pimage
