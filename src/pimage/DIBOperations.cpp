/*
 * Fills, copies, measures and rewrites pixels of DIBs, most of it concerned with the alpha
 * channel. Alpha is the fourth element of a pixel, a byte in 32-bit images and a 16-bit word in
 * 64-bit ones, so most functions check for alpha once and then take a byte or a word path. Some
 * change the given picture in place, which every holder of it sees; others leave the source alone
 * and return a new picture from the factory. Pixels are reached through row pointers, and
 * functions that need evenly spaced rows refuse pictures in strips. Refusal shows in the result:
 * 0, false, -1 or an empty reference.
 */
#include "pimage/DIBOperations.h"

#include "platform/PopulatePages.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace pimage {

namespace {

inline std::uint16_t* dibWords(std::uint8_t* row) { return reinterpret_cast<std::uint16_t*>(row); }
inline const std::uint16_t* dibWords(const std::uint8_t* row) { return reinterpret_cast<const std::uint16_t*>(row); }

// Gives a picture of the same size and depth without copying pixels, so callers have to write
// every row.
CDIBRef sameDepth(const CDIBRef& dib)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    return f ? f->GetDIB(dib->GetWidth(), dib->GetHeight(), dib->GetBitCount()) : CDIBRef();
}

} // namespace

// Returns 1 when filled and 0 when refused. The 64-bit path fetches every row by itself and so
// also serves pictures in strips; the other depths need one block of memory.
int FillDIB(const CDIBRef& dib, COLORREF color, std::uint16_t alpha)
{
    if (dib.IsEmpty())
        return 0;
    const int bpp = dib->GetBitCount(), w = dib->GetWidth(), h = dib->GetHeight();
    const std::uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    if (bpp == 64) {
        // Multiplying by 257 spreads a byte over the full 16-bit range: 255 becomes 65535 and 128
        // becomes 32896. Alpha arrives as 16 bits already and is taken as it is.
        const std::uint16_t px[4] = {std::uint16_t(r * 257.0), std::uint16_t(g * 257.0), std::uint16_t(b * 257.0), alpha};
        gfx::parallelRows(h, [&](int y) {
            std::uint8_t* row = dib->GetRow(y);
            for (int x = 0; x < w; ++x)
                std::memcpy(row + 8 * x, px, 8);
        });
        return 1;
    }
    if (dib->IsStriped() || !dib->GetBits())
        return 0;
    std::uint8_t* row0 = dib->GetRow(0);
    const int stride = dib->GetStride();
    if (h == 0)
        return 1;
    switch (bpp) {
    case 8: std::memset(row0, r, std::size_t(stride)); break;
    case 16: for (int x = 0; x < w; ++x) dibWords(row0)[x] = std::uint16_t(r * 257); break;
    case 24: for (int x = 0; x < w; ++x) { row0[3 * x] = b; row0[3 * x + 1] = g; row0[3 * x + 2] = r; } break;
    case 32:
        for (int x = 0; x < w; ++x) {
            // Only the high byte of the 16-bit alpha fits here, so 0x8000 is stored as 0x80.
            row0[4 * x] = b; row0[4 * x + 1] = g; row0[4 * x + 2] = r; row0[4 * x + 3] = std::uint8_t(alpha >> 8);
        }
        break;
    case 1: case 4: case 48: std::memset(row0, 0, std::size_t(stride)); break;
    default: return 0;
    }
    // Row 0 serves as the pattern for the others. The whole stride is copied, padding included.
    for (int y = 1; y < h; ++y)
        std::memcpy(dib->GetRow(y), row0, std::size_t(stride));
    return 1;
}

// The level runs from 0 to 1 and is scaled to the depth, cut down and clamped: 0.5 gives 127 in
// 32-bit images and 32767 in 64-bit ones, and 2.0 gives the top value. Colours stay as they are,
// with no premultiplying.
bool SetDIBAlpha(const CDIBRef& dib, float level)
{
    if (dib.IsEmpty() || !dib->HasAlpha())
        return false;
    const int w = dib->GetWidth();
    if (dib->GetBitCount() == 32) {
        const auto a = std::uint8_t(std::clamp(int(level * 255), 0, 255));
        gfx::parallelMemoryRows(dib->GetHeight(), [&](int y) {
            std::uint8_t* row = dib->GetRow(y);
            for (int x = 0; x < w; ++x)
                row[4 * x + 3] = a;
        });
    } else {
        const auto a = std::uint16_t(std::clamp(int(level * 65535), 0, 65535));
        gfx::parallelMemoryRows(dib->GetHeight(), [&](int y) {
            std::uint16_t* row = dibWords(dib->GetRow(y));
            for (int x = 0; x < w; ++x)
                row[4 * x + 3] = a;
        });
    }
    return true;
}

CDIBRef OpaqueDIB(const CDIBRef& dib)
{
    if (dib.IsEmpty() || !dib->HasAlpha())
        return dib;
    // Asked before any handle of ours is taken, which would count as another holder.
    if (GetDIBFactoryHandle()->IsSoleHandle(dib)) {
        // With no other holder the picture can be changed directly, which saves both the scan for
        // opacity and the copy.
        SetDIBAlpha(dib, 1.0f);
        return dib;
    }
    // The scan comes before the copy because a picture that is opaque already can be shared as it
    // is.
    if (IsDIBOpaque(dib))
        return dib;
    CDIBRef own = GetDIBFactoryHandle()->CopyDIB(dib);
    if (!own.IsEmpty())
        SetDIBAlpha(own, 1.0f);
    return own;
}

// Copies alpha only and leaves the destination's colours alone. Both pictures need the same size
// and pixel format, so the depth of the source decides the element width for both.
int CopyAlphaChannel(const CDIBRef& s, const CDIBRef& d)
{
    if (s.IsEmpty() || d.IsEmpty() || !s->HasSameSize(d) || !s->HasAlpha() || s->GetPixelFormat() != d->GetPixelFormat())
        return 0;
    if (s.Get() == d.Get())
        return 1; // an image filtered in place kept its own alpha
    const int w = s->GetWidth();
    const bool bytes = s->GetBitCount() == 32;
    gfx::parallelMemoryRows(s->GetHeight(), [&](int y) {
        if (bytes) {
            const std::uint8_t* from = s->GetRow(y);
            std::uint8_t* to = d->GetRow(y);
            for (int x = 0; x < w; ++x)
                to[4 * x + 3] = from[4 * x + 3];
        } else {
            const std::uint16_t* from = dibWords(s->GetRow(y));
            std::uint16_t* to = dibWords(d->GetRow(y));
            for (int x = 0; x < w; ++x)
                to[4 * x + 3] = from[4 * x + 3];
        }
    });
    return 1;
}

// Clamps the range to the picture, then works out the span of memory from its first and last row.
// An empty range or a missing row address ends the call without effect.
void PopulateDIBRows(const CDIB& dib, int first, int end)
{
    first = std::max(first, 0);
    end = std::min(end, dib.GetHeight());
    if (end <= first || dib.IsStriped())
        return;
    const std::size_t rowBytes = std::size_t((std::int64_t(dib.GetWidth()) * dib.GetBitCount() + 7) / 8);
    const auto a = reinterpret_cast<std::uintptr_t>(dib.GetRow(first));
    const auto b = reinterpret_cast<std::uintptr_t>(dib.GetRow(end - 1));
    if (!a || !b)
        return;
    // Taking the smaller and larger address allows for either order of the two rows. Four rows of
    // 98 used bytes at stride 100 span 3 * 100 + 98 = 398, within the limit of 400 tested next. A
    // larger span would mean memory between the rows that isn't theirs.
    const std::uintptr_t lo = std::min(a, b), hi = std::max(a, b) + rowBytes;
    // Rows in one run of memory only.
    if (hi - lo > std::size_t(end - first) * std::size_t(std::max<std::int64_t>(dib.GetStride(), 1)))
        return;
    platform::PopulatePages(reinterpret_cast<void*>(lo), hi - lo);
}

CDIBRef ExtractAlphaChannel(const CDIBRef& dib)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    if (dib.IsEmpty() || !dib->HasAlpha() || !f)
        return CDIBRef();
    const int w = dib->GetWidth(), h = dib->GetHeight();
    const bool wide = dib->GetBitCount() == 64;
    // The grey picture keeps the precision of the alpha: 16-bit grey for 64-bit images, 8-bit grey
    // for 32-bit ones.
    CDIBRef out = wide ? f->GetDIB(w, h, 16, 0, nullptr, nullptr, true) : f->GetGreyDIB(w, h);
    if (out.IsEmpty())
        return out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (wide) dibWords(out->GetRow(y))[x] = dibWords(dib->GetRow(y))[4 * x + 3];
            else out->GetRow(y)[x] = dib->GetRow(y)[4 * x + 3];
        }
    return out;
}

// Writes into the alpha of the given picture in place. The mask has to be true grey of 8 or 16
// bits and equal in size; 8-bit images with a palette are refused, as their bytes are indices.
bool SetAlphaFromMask(const CDIBRef& mask, const CDIBRef& dib)
{
    if (mask.IsEmpty() || dib.IsEmpty() || !mask->HasSameSize(dib) || !dib->HasAlpha())
        return false;
    const int mf = mask->GetPixelFormat();
    if (mf != PF_GREY8 && mf != PF_GREY16)
        return false;
    const int w = dib->GetWidth();
    const bool wide = dib->GetBitCount() == 64;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const std::uint8_t* m = mask->GetRow(y);
        std::uint8_t* row = dib->GetRow(y);
        for (int x = 0; x < w; ++x) {
            if (!wide && mf == PF_GREY8) row[4 * x + 3] = m[x];
            else if (!wide) row[4 * x + 3] = std::uint8_t(dibWords(m)[x] * (1.0 / 257));
            else if (mf == PF_GREY16) dibWords(row)[4 * x + 3] = dibWords(m)[x];
            else dibWords(row)[4 * x + 3] = std::uint16_t(m[x] * 257.0);
        }
    }
    return true;
}

// Returns a new picture with each colour multiplied by alpha as a fraction of its maximum, and
// with alpha itself unchanged. Products are cut down, so 200 at alpha 128 gives 100.39 and is
// stored as 100.
CDIBRef PremultiplyDIBAlpha(const CDIBRef& dib)
{
    if (dib.IsEmpty() || !dib->HasAlpha())
        return CDIBRef();
    CDIBRef out = sameDepth(dib);
    if (out.IsEmpty())
        return out;
    const int w = dib->GetWidth();
    if (dib->GetBitCount() == 32) {
        gfx::parallelRows(dib->GetHeight(), [&](int y) {
            const std::uint8_t* s = dib->GetRow(y);
            std::uint8_t* d = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                const float a = float(s[4 * x + 3]) * (1.0f / 255.0f);
                d[4 * x] = std::uint8_t(float(s[4 * x]) * a);
                d[4 * x + 1] = std::uint8_t(float(s[4 * x + 1]) * a);
                d[4 * x + 2] = std::uint8_t(float(s[4 * x + 2]) * a);
                d[4 * x + 3] = s[4 * x + 3];
            }
        });
    } else {
        gfx::parallelRows(dib->GetHeight(), [&](int y) {
            const std::uint16_t* s = dibWords(dib->GetRow(y));
            std::uint16_t* d = dibWords(out->GetRow(y));
            for (int x = 0; x < w; ++x) {
                const float a = float(s[4 * x + 3]) * (1.0f / 65535.0f);
                for (int c = 0; c < 3; ++c)
                    d[4 * x + c] = std::uint16_t(float(s[4 * x + c]) * a);
                d[4 * x + 3] = s[4 * x + 3];
            }
        });
    }
    return out;
}

// Divides the colours by alpha again, into a new picture. What premultiplying cut off is lost: 100
// at alpha 128 comes back as 199.2, stored as 199, where 200 went in.
CDIBRef UnpremultiplyDIBAlpha(const CDIBRef& dib)
{
    if (dib.IsEmpty() || !dib->HasAlpha())
        return CDIBRef();
    CDIBRef out = sameDepth(dib);
    if (out.IsEmpty())
        return out;
    const int w = dib->GetWidth();
    if (dib->GetBitCount() == 32) {
        gfx::parallelRows(dib->GetHeight(), [&](int y) {
            const std::uint8_t* s = dib->GetRow(y);
            std::uint8_t* d = out->GetRow(y);
            for (int x = 0; x < w; ++x) {
                const std::uint8_t a = s[4 * x + 3];
                // A fully transparent pixel has no colour to recover, so the factor 0 makes it
                // black and avoids dividing by zero.
                const float f = a ? 255.0f / float(a) : 0.0f;
                for (int c = 0; c < 3; ++c)
                    d[4 * x + c] = std::uint8_t(std::min(float(s[4 * x + c]) * f, 255.0f));
                d[4 * x + 3] = a;
            }
        });
    } else {
        gfx::parallelRows(dib->GetHeight(), [&](int y) {
            const std::uint16_t* s = dibWords(dib->GetRow(y));
            std::uint16_t* d = dibWords(out->GetRow(y));
            for (int x = 0; x < w; ++x) {
                const std::uint16_t a = s[4 * x + 3];
                const float f = a ? 65535.0f / float(a) : 0.0f;
                for (int c = 0; c < 3; ++c)
                    d[4 * x + c] = std::uint16_t(std::min(float(s[4 * x + c]) * f, 65535.0f));
                d[4 * x + 3] = a;
            }
        });
    }
    return out;
}

// Gives 1 only when every alpha is at its maximum. A picture without an alpha channel gives 0, so
// callers test for alpha separately.
int IsDIBOpaque(const CDIBRef& dib)
{
    if (dib.IsEmpty() || !dib->HasAlpha())
        return 0;
    // Shared by all workers. Relaxed access is enough, because the flag only goes from true to
    // false and guards no other data.
    std::atomic<bool> opaque{true};
    const int w = dib->GetWidth();
    const bool wide = dib->GetBitCount() == 64;
    gfx::parallelMemoryRows(dib->GetHeight(), [&](int y) {
        // The parallel loop can't be left early, so once a transparent pixel is found the
        // remaining rows return at once.
        if (!opaque.load(std::memory_order_relaxed))
            return;
        const std::uint8_t* row = dib->GetRow(y);
        for (int x = 0; x < w; ++x)
            if (wide ? dibWords(row)[4 * x + 3] != 65535 : row[4 * x + 3] != 255) {
                opaque.store(false, std::memory_order_relaxed);
                return;
            }
    });
    return opaque.load() ? 1 : 0;
}

// Each pixel's grey is the plain mean of its three channels, cut down, so 10, 20 and 31 give 20.
// Pixels whose mask byte is 0 are left out. A mask of another depth or size is ignored and the
// whole picture counts. Returns -1 for unsuitable input, and 0 when the mask leaves no pixel.
int GetAverageGrey24(const CDIBRef& dib, const CDIBRef& mask)
{
    if (dib.IsEmpty() || dib->GetBitCount() != 24 || !dib->GetBits())
        return -1;
    std::int64_t sum = 0, count = 0;
    const int w = dib->GetWidth();
    const bool useMask = !mask.IsEmpty() && mask->GetBitCount() == 8 && mask->HasSameSize(dib);
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const std::uint8_t* p = dib->GetRow(y);
        const std::uint8_t* m = useMask ? mask->GetRow(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (m && !m[x])
                continue;
            sum += (p[3 * x] + p[3 * x + 1] + p[3 * x + 2]) / 3;
            ++count;
        }
    }
    return count ? int(sum / count) : 0;
}

// Works like the 24-bit average, but on the 16-bit scale of 0 to 65535 and with rows shared among
// threads. The mask may have 8 or 16 bits; at any other depth it excludes nothing.
int GetAverageGrey64(const CDIBRef& dib, const CDIBRef& mask)
{
    if (dib.IsEmpty() || dib->GetBitCount() != 64)
        return -1;
    const int w = dib->GetWidth(), h = dib->GetHeight();
    const bool useMask = !mask.IsEmpty() && mask->HasSameSize(dib);
    const int mbits = useMask ? mask->GetBitCount() : 0;
    // Every thread adds up its own part and the parts are joined at the end. Sums need 64 bits:
    // 65537 white pixels already fill an unsigned 32-bit one. Being integers, they come out the
    // same however the rows are split.
    std::int64_t sum = 0, count = 0;
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static) reduction(+ : sum, count)
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* p = dibWords(dib->GetRow(y));
        const std::uint8_t* m = useMask ? mask->GetRow(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (mbits == 8 && !m[x])
                continue;
            if (mbits == 16 && !dibWords(m)[x])
                continue;
            sum += (p[4 * x] + p[4 * x + 1] + p[4 * x + 2]) / 3;
            ++count;
        }
    }
    return count ? int(sum / count) : 0;
}

// Fills rows first to end - 1 of the destination from consecutive source rows. With first 10, end
// 20 and sourceFirst 5, row 10 comes from row 5 and row 19 from row 14. Strides have to match
// because whole rows are copied with their padding; pixel formats are not compared, so that is up
// to the caller.
int CopyDIBRows(const CDIBRef& s, const CDIBRef& d, int first, int end, int sourceFirst)
{
    if (s.IsEmpty() || d.IsEmpty() || first < 0 || end > d->GetHeight() || sourceFirst < 0
        || sourceFirst + (end - first) > s->GetHeight() || s->GetStride() != d->GetStride() || s->IsStriped()
        || d->IsStriped())
        return 0;
    for (int y = first; y < end; ++y)
        std::memcpy(d->GetRow(y), s->GetRow(sourceFirst + y - first), std::size_t(s->GetStride()));
    return 1;
}

// Makes one tile of two by two squares, the first colour in the squares on one diagonal and the
// second in the others. For an odd size the extra row and column go to the upper half of the
// indices: size 5 splits into 2 and 3.
CDIBRef MakeCheckerboardDIB(int size, COLORREF first, COLORREF second)
{
    CDIBFactoryHandle f = GetDIBFactoryHandle();
    if (!f || size <= 0)
        return CDIBRef();
    CDIBRef board = f->GetDIB(size, size, 24);
    if (board.IsEmpty())
        return board;
    const int half = size / 2;
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) {
            const COLORREF col = ((r < half && c < half) || (r >= half && c >= half)) ? first : second;
            std::uint8_t* p = board->GetRow(r) + 3 * c;
            // The colour has red in its low byte and the pixel has blue first, so the bytes are
            // taken in reverse order.
            p[0] = (col >> 16) & 0xFF;
            p[1] = (col >> 8) & 0xFF;
            p[2] = col & 0xFF;
        }
    return ConvertDIBPixelFormat(board, PF_BGRA32);
}

} // namespace pimage
