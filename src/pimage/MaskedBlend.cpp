/*
 * Blends a source image into a destination of the same pixel format, with a weight per pixel made
 * from an opacity and up to two masks. Both public entry points bring the source to the
 * destination's format and then call BlendDIBWithMaskCore, which checks the inputs, finds the
 * overlapping rectangle and takes one of three paths: a row copy, a blend through the source mask
 * alone at full opacity, or the general loop. The copying entry also widens 8-bit masks, as the
 * core refuses a mask whose depth does not match its image. Rows count from the bottom of the
 * picture, while the options give positions from the top.
 */
#include "pimage/MaskedBlend.h"

#include "pimage/BlendModes.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RowBlocks.h"
#include "pimage/RowRandom.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace pimage {

namespace {

bool isSixteen(const CDIB& d)
{
    return d.IsSixteenBitsPerChannel();
}

// Reads one mask sample in its own range, 0 to 255 or 0 to 65535. A null row stands for an absent
// mask and gives -1, so callers must test that the mask exists before using the number.
int maskValue(const std::uint8_t* row, int column, int bits)
{
    if (!row)
        return -1;
    return bits == 16 ? reinterpret_cast<const std::uint16_t*>(row)[column] : row[column];
}

// Two pixels share a byte, the even column in the high half: column 5 is the low half of byte 2.
int nibble(const std::uint8_t* row, int c)
{
    return (c & 1) ? (row[c >> 1] & 0x0F) : (row[c >> 1] >> 4);
}

} // namespace

// A mask value of 255 becomes 65280, so a full 8-bit mask weighs slightly less than the 16-bit
// maximum. The callback may be null; a stop drops the partly filled result.
CDIBRef ConvertMask8To16(const CDIBRef& mask, ProgressCallback progress, void* context)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (mask.IsEmpty() || !factory || mask->GetBitCount() != 8)
        return CDIBRef();
    const int w = mask->GetWidth(), h = mask->GetHeight();
    CDIBRef out = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true);
    if (out.IsEmpty())
        return out;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = mask->GetRow(y);
        auto* d = reinterpret_cast<std::uint16_t*>(out->GetRow(y));
        for (int x = 0; x < w; ++x)
            d[x] = std::uint16_t(s[x] << 8);
        if (progress && !progress(context, y, h))
            return CDIBRef();
    }
    return out;
}

// Writes straight into the destination, so a stop in the general loop leaves the rows blended so
// far in place. The result is 0 for refused input or a stop, and 1 also when the images do not
// overlap. Nothing is converted here: both images must arrive with the same bit count.
int BlendDIBWithMaskCore(const CDIBRef& dstRef, const CDIBRef& dstMaskRef, const CDIBRef& srcRef,
                         const CDIBRef& srcMaskRef, const BlendOptions& o, ProgressCallback progress, void* context)
{
    if (dstRef.IsEmpty() || srcRef.IsEmpty() || !dstRef->GetHeader() || !srcRef->GetHeader())
        return 0;
    const CDIB& dst = *dstRef;
    const CDIB& src = *srcRef;
    const int bits = dst.GetBitCount();
    if (src.GetBitCount() != bits)
        return 0;
    const CDIB* dm = dstMaskRef.IsEmpty() ? nullptr : dstMaskRef.Get();
    const CDIB* sm = srcMaskRef.IsEmpty() ? nullptr : srcMaskRef.Get();
    for (const CDIB* m : {dm, sm})
        if (m && ((m->GetBitCount() != 8 && m->GetBitCount() != 16) || isSixteen(*m) != isSixteen(dst)))
            return 0;
    // The general loop reads both masks with a single bit count, so the two have to agree.
    if (dm && sm && dm->GetBitCount() != sm->GetBitCount())
        return 0;
    // Each mask is indexed with the coordinates of its own image and so must have that image's
    // size.
    if ((dm && dm->GetSize() != dst.GetSize()) || (sm && sm->GetSize() != src.GetSize()))
        return 0;

    const bool wide = bits == 16 || bits == 64;
    const int M = wide ? 65535 : 255;
    const int opacity = std::clamp(o.opacity, 0, 100);
    // Opacity is scaled to the channel maximum and truncated: 50 percent gives 127 of 255, or
    // 32767 of 65535.
    const int O = opacity * M / 100;
    const double F = double(O) / M;
    const std::int64_t Hd = dst.GetHeight(), Wd = dst.GetWidth(), Hs = src.GetHeight(), Ws = src.GetWidth();
    const std::int64_t rowOffset = Hd - o.y - Hs;
    std::int64_t left = std::max<std::int64_t>(o.x, 0), right = std::min<std::int64_t>(std::int64_t(o.x) + Ws, Wd);
    std::int64_t top = std::max<std::int64_t>(rowOffset, 0), bottom = std::min<std::int64_t>(Hd - o.y, Hd);
    // The clip rectangle is top-down as well, so its bottom edge limits the lowest row and its top
    // edge the highest.
    if (o.clipRect) {
        left = std::max<std::int64_t>(left, o.clipRect->left);
        right = std::min<std::int64_t>(right, o.clipRect->right);
        top = std::max<std::int64_t>(top, Hd - o.clipRect->bottom);
        bottom = std::min<std::int64_t>(bottom, Hd - o.clipRect->top);
    }
    if (left >= right || top >= bottom)
        return 1;
    // Narrowing waits until an overlap is known: extreme offsets have been turned away by then,
    // and the remaining bounds and row shift fit an int.
    const int L = int(left), R = int(right), T = int(top), B = int(bottom);
    const int x0 = o.x;
    const int rowOff = int(rowOffset);
    const int mode = o.blendMode;
    const int am = o.alphaMode;
    const int bytes = bits / 8;

    // Plain copy.
    if (!dm && !sm && mode == BlendNormal && O == M && am != AlphaComposite
        && (bits == 8 || bits == 16 || bits == 24 || bits == 32 || bits == 64)) {
        // AlphaComposite is kept out of this path because its result depends on the source's
        // alpha. L - x0 skips source columns hanging over the left edge: x = -5 gives L = 0 and
        // starts at source column 5. Neither this path nor the next one calls the progress
        // callback.
        ForEachRowBlock(T, B, [&](int r, int) {
            std::memcpy(dst.GetRow(r) + std::size_t(L) * bytes, src.GetRow(r - rowOff) + std::size_t(L - x0) * bytes,
                        std::size_t(R - L) * bytes);
            return true;
        });
        return 1;
    }
    // Source mask only, full opacity.
    if (opacity == 100 && mode == BlendNormal && !dm && sm && bits != 1 && bits != 4) {
        const int mbits = sm->GetBitCount();
        ForEachRowBlock(T, B, [&](int r, int) {
            std::uint8_t* d = dst.GetRow(r);
            const std::uint8_t* s = src.GetRow(r - rowOff);
            const std::uint8_t* mr = sm->GetRow(r - rowOff);
            for (int c = L; c < R; ++c) {
                const int sc = c - x0;
                const int m = maskValue(mr, sc, mbits);
                switch (bits) {
                case 24:
                    if (m)
                        BlendNormalPixel8(d + 3 * c, s + 3 * sc, m, 3, am);
                    break;
                case 32:
                    if (m)
                        BlendNormalPixel8(d + 4 * c, s + 4 * sc, m, 4, am);
                    break;
                // Moves the destination toward the source by m / 255, rounded: from 100 to 200
                // with m = 128 the step is 50.2, giving 150.
                case 8:
                    if (m)
                        d[c] = std::uint8_t(std::clamp(
                            d[c] + int(std::lrintf(float(m) * float(s[sc] - d[c]) * (1.0f / 255.0f))), 0, 255));
                    break;
                // The product of a 16-bit difference and a 16-bit mask needs 64 bits before the
                // shift.
                case 16: {
                    auto* dw = reinterpret_cast<std::uint16_t*>(d);
                    const auto* sw = reinterpret_cast<const std::uint16_t*>(s);
                    if (m)
                        dw[c] = std::uint16_t(dw[c] + (((std::int64_t(sw[sc]) - dw[c]) * m) >> 16));
                    break;
                }
                case 64: {
                    auto* dp = reinterpret_cast<std::uint16_t*>(d) + 4 * c;
                    const auto* sp = reinterpret_cast<const std::uint16_t*>(s) + 4 * sc;
                    // BlendAlphaColourOnly is handled here by mixing three channels and leaving
                    // the fourth as it was. The shift divides by 65536, so a full mask would stop
                    // just short of the source; m == 65535 therefore copies the value.
                    if (am != AlphaColourOnly)
                        BlendNormalPixel16(dp, sp, m, 4, am);
                    else
                        for (int k = 0; k < 3; ++k)
                            dp[k] = m == 65535 ? sp[k]
                                               : std::uint16_t(dp[k] + (((std::int64_t(sp[k]) - dp[k]) * m) >> 16));
                    break;
                }
                default:
                    break;
                }
            }
            return true;
        });
        return 1;
    }

    // An absent mask leaves its bit count unused, since maskValue returns before looking at it;
    // with two masks the counts were checked to be equal.
    const int mbits = dm ? dm->GetBitCount() : sm ? sm->GetBitCount() : 8;
    const bool noMask = !dm && !sm;
    const int span = B - T;
    return ForEachRowBlock(T, B, [&](int r, int thread) {
        // The Dissolve pattern of a row depends on the row alone.
        CrtRandom dissolve(RowRandom::RowSeed(1, r));
        // The generator lives only for this row, so the pointer to it is cleared again before the
        // row function returns.
        if (mode == BlendDissolve)
            SetDissolveRandom(&dissolve);
        std::uint8_t* d = dst.GetRow(r);
        const std::uint8_t* s = src.GetRow(r - rowOff);
        const std::uint8_t* dmr = dm ? dm->GetRow(r) : nullptr;
        const std::uint8_t* smr = sm ? sm->GetRow(r - rowOff) : nullptr;
        for (int c = L; c < R; ++c) {
            const int sc = c - x0;
            const int a = maskValue(dmr, c, mbits), b = maskValue(smr, sc, mbits);
            int m;
            // Two masks multiply. The 8-bit grey form divides by 255 and rounds, so 255 x 255
            // stays 255; the shifted forms truncate, giving 254 for colour and 65534 for 16-bit
            // channels.
            if (dm && sm) {
                if (bits == 8)
                    m = int(std::lrintf(float(double(a) * double(b) / 255.0)));
                else if (wide)
                    m = int((std::uint64_t(a) * std::uint64_t(b)) >> 16);
                else
                    m = (a * b) >> 8;
            } else {
                // Without masks the full maximum stands in, leaving opacity alone to set the
                // weight.
                m = dm ? a : sm ? b : M;
            }
            switch (bits) {
            case 24: {
                // Truncated integer weight: m = 128 with O = 127 gives 63. A weight of 0 leaves
                // the switch and the pixel untouched.
                const int weight = m * O / 255;
                if (weight == 0)
                    break;
                if (mode == BlendNormal)
                    BlendNormalPixel8(d + 3 * c, s + 3 * sc, weight, 3, am);
                else
                    BlendPixel8(d + 3 * c, s + 3 * sc, weight, mode, 3, o.screenOverlayWeight);
                break;
            }
            case 32: {
                std::uint8_t* dp = d + 4 * c;
                const std::uint8_t* sp = s + 4 * sc;
                // An unmasked composite at full opacity onto an opaque pixel needs just a mix by
                // source alpha, and the destination alpha stays 255. Source 200 at alpha 128 over
                // 100 gives 150.2, stored as 150. Other destination alphas go through the general
                // composite.
                if (am == AlphaComposite && mode == BlendNormal && noMask && O == 255) {
                    if (dp[3] == 255) {
                        const float av = sp[3] / 255.0f;
                        for (int k = 0; k < 3; ++k)
                            dp[k] = std::uint8_t(std::min(sp[k] * av + dp[k] * (1.0f - av), 255.0f));
                    } else {
                        BlendNormalPixel8(dp, sp, 255, 4, AlphaComposite);
                    }
                    break;
                }
                const int weight = m * O / 255;
                if (weight == 0)
                    break;
                if (mode == BlendNormal)
                    BlendNormalPixel8(dp, sp, weight, 4, am);
                else
                    BlendPixelWithAlpha8(dp, sp, weight, mode, 4, am, nullptr);
                break;
            }
            case 64: {
                // The product can reach 65535 x 65535, beyond a signed int, hence the unsigned
                // 64-bit step.
                const int weight = int(std::uint64_t(std::uint32_t(m)) * std::uint32_t(O) / 65535u);
                auto* dp = reinterpret_cast<std::uint16_t*>(d) + 4 * c;
                const auto* sp = reinterpret_cast<const std::uint16_t*>(s) + 4 * sc;
                if (weight == 0)
                    break;
                if (mode == BlendNormal)
                    BlendNormalPixel16(dp, sp, weight, 4, am);
                else
                    BlendPixelWithAlpha16(dp, sp, weight, mode, 4, am, nullptr);
                break;
            }
            case 16: {
                const int weight = int(std::lrintf(float(m * F)));
                if (weight)
                    BlendGreyPixel16(reinterpret_cast<std::uint16_t*>(d) + c,
                                     reinterpret_cast<const std::uint16_t*>(s) + sc, weight, mode, nullptr);
                break;
            }
            case 8: {
                // Grey weights are rounded, unlike the colour ones: m = 128 at 50 percent gives
                // 63.75 and so 64.
                const int weight = int(std::lrintf(float(m * F)));
                if (weight)
                    BlendGreyPixel8(d + c, s + sc, weight, mode, nullptr);
                break;
            }
            case 4:
                // Packed pixels cannot be mixed: the source value replaces the old one wherever
                // the present masks are nonzero, and mode and opacity play no part. The other half
                // of the byte is kept.
                if ((!dm || a) && (!sm || b)) {
                    const int v = nibble(s, sc);
                    d[c >> 1] = std::uint8_t((c & 1) ? (d[c >> 1] & 0xF0) | v : (d[c >> 1] & 0x0F) | (v << 4));
                }
                break;
            case 1:
                if ((!dm || a) && (!sm || b)) {
                    // Column 0 is the highest bit of a byte: column 10 is bit 0x20 of byte 1.
                    const std::uint8_t bit = std::uint8_t(0x80 >> (c & 7));
                    if (s[sc >> 3] & (0x80 >> (sc & 7)))
                        d[c >> 3] |= bit;
                    else
                        d[c >> 3] &= std::uint8_t(~bit);
                }
                break;
            default:
                break;
            }
        }
        SetDissolveRandom(nullptr);
        // Only thread 0 reports, on rows divisible by ten. A null context silences the callback
        // just as a null callback does.
        if (thread == 0 && r % 10 == 0 && progress && context)
            return progress(context, r, span) != 0;
        return true;
    }) ? 1 : 0;
}

int BlendDIBWithMask(const CDIBRef& destination, const CDIBRef& destinationMask, const CDIBRef& source,
                     const CDIBRef& sourceMask, const BlendOptions& options, ProgressCallback progress,
                     void* context)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return 0;
    CDIBRef src = source;
    if (src->GetPixelFormat() != destination->GetPixelFormat()) {
        src = ConvertDIBPixelFormat(source, destination->GetPixelFormat(), progress, context);
        if (src.IsEmpty())
            return 0;
    }
    // The core gets no callback, so once the blend into the caller's image begins it cannot be
    // stopped halfway.
    return BlendDIBWithMaskCore(destination, destinationMask, src, sourceMask, options, nullptr, nullptr);
}

CDIBRef BlendDIBWithMaskCopy(const CDIBRef& destination, const CDIBRef& destinationMask, const CDIBRef& source,
                             const CDIBRef& sourceMask, const BlendOptions& options, ProgressCallback progress,
                             void* context)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (destination.IsEmpty() || source.IsEmpty() || !factory)
        return CDIBRef();
    CDIBRef copy = factory->CopyDIB(destination);
    if (copy.IsEmpty())
        return copy;
    CDIBRef src = source;
    if (src->GetPixelFormat() != copy->GetPixelFormat()) {
        src = ConvertDIBPixelFormat(source, copy->GetPixelFormat());
        if (src.IsEmpty())
            return CDIBRef();
    }
    CDIBRef sm = sourceMask, dm = destinationMask;
    // Tested after the source conversion, because the converted format decides which mask depth
    // the core accepts.
    if (!sm.IsEmpty() && src->IsSixteenBitsPerChannel() && !sm->IsSixteenBitsPerChannel()) {
        sm = ConvertMask8To16(sm, progress, context);
        if (sm.IsEmpty())
            return CDIBRef();
    }
    if (!dm.IsEmpty() && copy->IsSixteenBitsPerChannel() && !dm->IsSixteenBitsPerChannel()) {
        dm = ConvertMask8To16(dm, progress, context);
        if (dm.IsEmpty())
            return CDIBRef();
    }
    // The same callback serves the mask widening and the blend, each counting its own rows. A
    // failed or stopped blend drops the copy and leaves the caller's destination unchanged.
    if (BlendDIBWithMaskCore(copy, dm, src, sm, options, progress, context) != 1)
        return CDIBRef();
    return copy;
}

} // namespace pimage
