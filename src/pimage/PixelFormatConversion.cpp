/*
 * Converts images between pixel formats and reduces them to palettes. ConvertDIBPixelFormat is the
 * centre: it uses a per-row function where one exists for the pair, builds the wide targets
 * through 24-bit, and sends the rest to ConvertRows, first cutting sources with wide channels or
 * alpha to 24-bit. ConvertRows works on raw header and bits and returns a new header, table and
 * pixel block that viaConvertRows makes into an image. QuantizeDIB is a separate way to palette or
 * 16-bit output, with the method chosen by the caller. A stop or failure in the conversions gives
 * an empty result.
 */
#include "pimage/PixelFormatConversion.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/ColourQuantizers.h"
#include "pimage/RowConverters.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace pimage {

namespace {

// The position of a code in this list is its row and column in kDistance, so both must change
// together.
const int kFormats[] = {37, 40, 48, 65, 68, 72, 80, 129, 132, 136, 296};
// Rows are sources and columns targets; smaller is nearer. The table is not symmetric: first to
// fourth format costs 10, the way back 7. Each row holds 0 to 10 once, so two different targets
// never tie.
const int kDistance[11][11] = {
    {0, 1, 3, 10, 8, 6, 7, 9, 5, 4, 2},  {3, 0, 2, 10, 8, 6, 7, 9, 5, 4, 1},  {3, 2, 0, 10, 8, 7, 6, 9, 5, 4, 1},
    {7, 8, 10, 0, 2, 4, 6, 1, 3, 5, 9},  {5, 6, 8, 10, 0, 2, 4, 9, 1, 3, 7},  {6, 3, 5, 10, 8, 0, 2, 9, 7, 1, 4},
    {6, 4, 1, 10, 8, 2, 0, 9, 7, 3, 5},  {5, 3, 4, 9, 8, 6, 7, 0, 1, 2, 10},  {5, 2, 3, 10, 8, 6, 7, 9, 0, 1, 4},
    {4, 1, 3, 10, 8, 5, 6, 9, 7, 0, 2},  {3, 2, 1, 10, 8, 6, 7, 9, 5, 4, 0},
};

int formatIndex(int f)
{
    for (int i = 0; i < 11; ++i)
        if (kFormats[i] == f)
            return i;
    return -1;
}

// Copying through memcpy lets the row functions read 16-bit values from byte pointers without
// relying on alignment.
template <typename T>
inline T pixelFormatConversionLoad(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void pixelFormatConversionStore(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// Walks the rows of a direct conversion on one thread (or in parallel), with
// the progress rule of the converters; false when stopped.
template <typename RowFn>
bool eachRow(int height, bool parallel, ProgressCallback progress, void* context, RowFn&& fn)
{
    if (parallel)
        return gfx::parallelRowsWithProgress(
            height, [&](int row, int total) { return !progress || progress(context, row, total); }, fn);
    // The row is finished before it is reported, so a stop takes effect after the current row.
    for (int y = 0; y < height; ++y) {
        fn(y);
        if (progress && !progress(context, y, height))
            return false;
    }
    return true;
}

using PixelFn = void (*)(const std::uint8_t* src, std::uint8_t* dst, int width);

// Makes the target image and runs one row function over it. With greyRamp set the factory's grey
// image is used, and bpp and grey16 have no effect. A stopped run returns empty, never a
// half-filled image.
CDIBRef direct(const CDIBRef& src, int bpp, bool grey16, bool greyRamp, bool parallel, ProgressCallback progress,
               void* context, PixelFn fn)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    CDIBRef dst = greyRamp ? factory->GetGreyDIB(src->GetWidth(), src->GetHeight())
                           : factory->GetDIB(src->GetWidth(), src->GetHeight(), bpp, 0, nullptr, nullptr, grey16);
    if (dst.IsEmpty())
        return dst;
    const int width = src->GetWidth();
    const bool ok = eachRow(src->GetHeight(), parallel, progress, context,
                            [&](int y) { fn(src->GetRow(y), dst->GetRow(y), width); });
    return ok ? dst : CDIBRef();
}

void bgr24ToBgra32(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        d[4 * x] = s[3 * x];
        d[4 * x + 1] = s[3 * x + 1];
        d[4 * x + 2] = s[3 * x + 2];
        d[4 * x + 3] = 255;
    }
}
void bgra32ToBgr24(const std::uint8_t* s, std::uint8_t* d, int w) { ConvertRow32To24(s, d, w); }
// Takes the blue byte as the grey, without weighting; a pixel with B = G = R keeps its value.
void bgra32ToGrey8(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x)
        d[x] = s[4 * x];
}
void grey8ToBgra32(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = s[x];
        d[4 * x + 3] = 255;
    }
}
// Keeps the high byte, so 0x80FF becomes 0x80, and makes the pixel opaque.
void grey16ToBgra32(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = std::uint8_t(pixelFormatConversionLoad<std::uint16_t>(s + 2 * x) >> 8);
        d[4 * x + 3] = 255;
    }
}
void grey16ToBgr24(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x)
        d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = std::uint8_t(pixelFormatConversionLoad<std::uint16_t>(s + 2 * x) >> 8);
}
void grey16ToRgba64(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        const std::uint16_t v = pixelFormatConversionLoad<std::uint16_t>(s + 2 * x);
        const std::uint16_t p[4] = {v, v, v, 65535};
        std::memcpy(d + 8 * x, p, 8);
    }
}
void grey16ToGrey8(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x)
        d[x] = std::uint8_t(pixelFormatConversionLoad<std::uint16_t>(s + 2 * x) >> 8);
}
// Multiplying by 256 is undone exactly by the high-byte reduction in grey16ToGrey8, so a value
// survives the trip up and back.
void grey8ToGrey16(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x)
        pixelFormatConversionStore<std::uint16_t>(d + 2 * x, std::uint16_t(s[x] * 256));
}
// The 64-bit layout starts with red and the 32-bit one with blue, so channels 0 and 2 change
// places.
void rgba64ToBgra32(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        std::uint16_t p[4];
        std::memcpy(p, s + 8 * x, 8);
        d[4 * x] = std::uint8_t(p[2] >> 8);
        d[4 * x + 1] = std::uint8_t(p[1] >> 8);
        d[4 * x + 2] = std::uint8_t(p[0] >> 8);
        d[4 * x + 3] = std::uint8_t(p[3] >> 8);
    }
}
void rgba64ToBgr24(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        std::uint16_t p[4];
        std::memcpy(p, s + 8 * x, 8);
        d[3 * x] = std::uint8_t(p[2] >> 8);
        d[3 * x + 1] = std::uint8_t(p[1] >> 8);
        d[3 * x + 2] = std::uint8_t(p[0] >> 8);
    }
}
// Alpha is scaled like the colours, so an opaque 255 becomes 65280, while sources without alpha
// get 65535.
void bgra32ToRgba64(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        const std::uint16_t p[4] = {std::uint16_t(s[4 * x + 2] * 256), std::uint16_t(s[4 * x + 1] * 256),
                                    std::uint16_t(s[4 * x] * 256), std::uint16_t(s[4 * x + 3] * 256)};
        std::memcpy(d + 8 * x, p, 8);
    }
}
void bgr24ToRgba64(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        const std::uint16_t p[4] = {std::uint16_t(s[3 * x + 2] * 256), std::uint16_t(s[3 * x + 1] * 256),
                                    std::uint16_t(s[3 * x] * 256), 65535};
        std::memcpy(d + 8 * x, p, 8);
    }
}
// The weights add up to 1 and the sum is truncated; alpha is ignored. Red 1001, green 2000 and
// blue 3000 give 1810.3, stored as 1810.
void rgba64ToGrey16(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        std::uint16_t p[4];
        std::memcpy(p, s + 8 * x, 8);
        pixelFormatConversionStore<std::uint16_t>(d + 2 * x, std::uint16_t(0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]));
    }
}
// The weights add up to 257, which stretches 255 to 65535; the minimum catches a floating-point
// sum landing above that.
void bgr24ToGrey16(const std::uint8_t* s, std::uint8_t* d, int w)
{
    for (int x = 0; x < w; ++x) {
        const double v = 77.1 * s[3 * x + 2] + 151.63 * s[3 * x + 1] + 28.27 * s[3 * x];
        pixelFormatConversionStore<std::uint16_t>(d + 2 * x, std::uint16_t(std::min(v, 65535.0)));
    }
}

// Expands one source row of any palette or low depth to B, G, R.
bool expandTo24(int format, const std::uint8_t* src, std::uint8_t* dst, int width, const RGBQUAD* table)
{
    // Palette formats read their colours from the table, which must belong to the source. Formats
    // with 16-bit channels are not handled and give false, so they have to be reduced before they
    // get here.
    switch (format) {
    case PF_RGB555: ConvertRow555To24(src, dst, width); return true;
    case PF_BGR24: std::memcpy(dst, src, std::size_t(width) * 3); return true;
    case PF_GREY1:
    case PF_PAL1: ConvertRow1BitTo24(src, dst, width, table); return true;
    case PF_GREY4:
    case PF_PAL4: ConvertRow4BitTo24(src, dst, width, table); return true;
    case PF_GREY8:
    case PF_PAL8: ConvertRow8BitTo24(src, dst, width, table); return true;
    case PF_BGRA32: ConvertRow32To24(src, dst, width); return true;
    default: return false;
    }
}

// Depth of the formats ConvertRows can write, plus 32-bit; 0 marks the others.
int bitsOf(int format)
{
    switch (format) {
    case PF_RGB555: return 16;
    case PF_BGR24: return 24;
    case PF_GREY1: case PF_PAL1: return 1;
    case PF_GREY4: case PF_PAL4: return 4;
    case PF_GREY8: case PF_PAL8: return 8;
    case PF_BGRA32: return 32;
    default: return 0;
    }
}

} // namespace

// Gives -1 when either format is not in the list; callers must not take that for a small distance.
int PixelFormatDistance(int source, int target)
{
    const int s = formatIndex(source), t = formatIndex(target);
    return s < 0 || t < 0 ? -1 : kDistance[s][t];
}

// Unknown list entries are skipped, and -1 comes back when none is left or the list is empty. For
// source 37 and the list {48, 40} the distances are 3 and 1, so 40 is chosen.
int ChooseNearestPixelFormat(int source, const int* list, int length)
{
    int choice = -1, best = 1 << 30;
    for (int i = length - 1; i >= 0; --i) {
        const int d = PixelFormatDistance(source, list[i]);
        if (d >= 0 && d < best) {
            best = d;
            choice = list[i];
        }
    }
    return choice;
}

// On success there are two outcomes. With sameAsSource set, nothing was made and outBits stays
// null; otherwise the caller owns the new bits and must release them with FreeDIBBits or hand them
// on. On failure the block has been freed already. The source's colour table is expected directly
// behind its header.
bool ConvertRows(int sf, const BITMAPINFOHEADER* sh, const std::uint8_t* sbits, int target, ProgressCallback progress,
                 void* context, const RGBQUAD* table, int colorCount, std::vector<std::uint8_t>* outHeader,
                 void** outBits, bool* sameAsSource)
{
    *sameAsSource = false;
    *outBits = nullptr;
    if (!sh || !sbits)
        return false;
    const int width = std::abs(sh->biWidth), height = std::abs(sh->biHeight);
    const int sbpp = sh->biBitCount;
    const std::int64_t sstride = DIBStride(width, sbpp, sbpp == 32);
    const auto* stable = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const std::uint8_t*>(sh) + sh->biSize);
    const int scount = ColorCountFromHeader(sh);
    // With a table given, even an equal palette format has to be mapped again, since its indices
    // would point to other colours.
    if (sf == target && (bitsOf(target) > 8 || !table)) {
        *sameAsSource = true;
        return true;
    }
    int tbpp = 0;
    std::vector<RGBQUAD> ttable;
    switch (target) {
    case PF_RGB555: tbpp = 16; break;
    case PF_BGR24: tbpp = 24; break;
    case PF_GREY1: case PF_PAL1: tbpp = 1; break;
    case PF_GREY4: case PF_PAL4: tbpp = 4; break;
    case PF_GREY8: case PF_PAL8: tbpp = 8; break;
    default: return false;
    }
    const std::int64_t tstride = DIBStride(width, tbpp, false);
    if (sstride < 0 || tstride < 0)
        return false;
    auto* bits = static_cast<std::uint8_t*>(AllocateDIBBits(tstride * height));
    if (!bits)
        return false;
    // Clearing gives the padding at the row ends a defined value.
    std::memset(bits, 0, std::size_t(tstride * height));
    auto srow = [&](int y) { return sbits + sstride * y; };
    auto trow = [&](int y) { return bits + tstride * y; };
    std::vector<std::uint8_t> row24(std::size_t(width) * 3);
    std::vector<std::uint8_t> idx(static_cast<std::size_t>(width));
    auto report = [&](int y, int total) { return !progress || progress(context, y, total); };
    bool ok = true;

    // Maps the whole image to palette indices. With useHistogram the source is read twice, once to
    // count colours and once to map them; otherwise ttable must hold the palette before the call.
    auto twoPass = [&](int colors, bool useHistogram, int packBits) {
        auto q = std::make_unique<CTwoPassQuantizer>();
        if (!q->Init(colors, true, width))
            return false;
        if (!useHistogram)
            q->SetPalette(ttable.data());
        if (useHistogram) {
            for (int y = 0; y < height; ++y) {
                if (!expandTo24(sf, srow(y), row24.data(), width, stable))
                    return false;
                q->CountRow(row24.data());
                // Progress covers both readings: for 100 rows counting reports 0 to 99 of 200, and
                // mapping goes on from 100.
                if (!report(y, 2 * height))
                    return false;
            }
            q->FinishHistogram();
        }
        for (int y = 0; y < height; ++y) {
            if (!expandTo24(sf, srow(y), row24.data(), width, stable))
                return false;
            q->MapRow(row24.data(), idx.data(), width);
            if (packBits == 1) PackRow8To1Bit(idx.data(), trow(y), width);
            else if (packBits == 4) PackRow8To4Bit(idx.data(), trow(y), width);
            else std::memcpy(trow(y), idx.data(), std::size_t(width));
            if (!report(useHistogram ? height + y : y, useHistogram ? 2 * height : height))
                return false;
        }
        // GetPalette needs room for 256 entries; the table is then cut to the number it returns,
        // which later sizes the header.
        ttable.resize(256);
        ttable.resize(std::size_t(q->GetPalette(ttable.data())));
        return true;
    };
    // Copies rows as they are, for pairs with the same depth and index meaning, and takes over the
    // source's table.
    auto copyRows = [&]() {
        for (int y = 0; y < height; ++y)
            std::memcpy(trow(y), srow(y), std::size_t(tstride));
        ttable.assign(stable, stable + scount);
    };

    if (target == PF_RGB555) {
        if (sf == PF_RGB555) {
            copyRows();
            ttable.clear();
        } else {
            COnePassQuantizer q;
            // A 32-bit source is refused here; ConvertDIBPixelFormat turns it into 24-bit before
            // coming this way.
            ok = q.Init(32878, 3, width, 24, nullptr, 0) && sf != PF_BGRA32;
            for (int y = 0; ok && y < height; ++y) {
                ok = expandTo24(sf, srow(y), row24.data(), width, stable);
                if (ok) {
                    q.MapRow(row24.data(), trow(y), y);
                    ok = report(y, height);
                }
            }
        }
    } else if (target == PF_BGR24) {
        for (int y = 0; ok && y < height; ++y) {
            ok = expandTo24(sf, srow(y), trow(y), width, stable);
            // Reports every tenth row, so a stop request may be seen up to nine rows late.
            if (ok && y % 10 == 0)
                ok = report(y, height);
        }
    } else if (target == PF_PAL1 && sf == PF_PAL1 && !table) {
        copyRows();
    } else if (target == PF_GREY1 || target == PF_PAL1) {
        // Two fixed colours, black and white; a table from the caller is not used for this target.
        ttable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        ok = twoPass(2, false, 1);
    } else if (target == PF_GREY4) {
        if (sf == PF_GREY4 && !table) {
            copyRows();
        } else if (sf == PF_GREY1) {
            // The indices 0 and 1 keep their meaning, so they are only repacked, and the result
            // carries the source's two colours instead of a full ramp.
            for (int y = 0; y < height; ++y) {
                ConvertRow1BitTo8(srow(y), idx.data(), width, 0, 1);
                PackRow8To4Bit(idx.data(), trow(y), width);
                if (!(ok = report(y, height)))
                    break;
            }
            ttable.assign(stable, stable + 2);
        } else {
            // Steps of 17 spread 16 greys over the whole range: entry 8 is 136 and entry 15 is
            // 255.
            for (int i = 0; i < 16; ++i)
                ttable.push_back(RGBQUAD{std::uint8_t(17 * i), std::uint8_t(17 * i), std::uint8_t(17 * i), 0});
            ok = twoPass(16, false, 4);
        }
    } else if (target == PF_GREY8) {
        for (int i = 0; i < 256; ++i)
            ttable.push_back(RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
        std::uint8_t greyOf[256];
        // The weights add up to 1024, so the shift by 10 keeps white at 255; pure green gives 149.
        // Working out the grey once per table entry reduces each indexed pixel to a lookup.
        for (int i = 0; i < scount; ++i)
            greyOf[i] = std::uint8_t((stable[i].rgbGreen * 601 + stable[i].rgbRed * 306 + stable[i].rgbBlue * 117) >> 10);
        for (int y = 0; ok && y < height; ++y) {
            std::uint8_t* t = trow(y);
            if (bitsOf(sf) <= 8 && scount) {
                if (sf == PF_GREY8 || sf == PF_PAL8) for (int x = 0; x < width; ++x) t[x] = greyOf[srow(y)[x]];
                else if (bitsOf(sf) == 4) { ExpandRow4BitTo8(srow(y), t, width); for (int x = 0; x < width; ++x) t[x] = greyOf[t[x]]; }
                else { ConvertRow1BitTo8(srow(y), t, width, greyOf[0], greyOf[1]); }
            } else {
                // Sources without a usable table are expanded to B, G, R and weighted pixel by
                // pixel with the same factors.
                ok = expandTo24(sf, srow(y), row24.data(), width, stable);
                for (int x = 0; ok && x < width; ++x) {
                    const std::uint8_t* p = row24.data() + 3 * x;
                    t[x] = std::uint8_t((p[1] * 601 + p[2] * 306 + p[0] * 117) >> 10);
                }
            }
            if (ok)
                ok = report(y, height);
        }
    } else if (target == PF_PAL4 || target == PF_PAL8) {
        const int limit = target == PF_PAL4 ? 16 : 256;
        // A missing count means the full palette, and a larger one is cut: 20 colours for a 4-bit
        // target become 16. When a table is given it must hold this many entries.
        const int colors = colorCount > 0 ? std::min(colorCount, limit) : limit;
        if (table) {
            ttable.assign(table, table + colors);
            ok = twoPass(colors, false, target == PF_PAL4 ? 4 : 8);
        } else if (sf == target || (target == PF_PAL4 && sf == PF_GREY4) || (target == PF_PAL8 && sf == PF_GREY8)) {
            copyRows();
        } else if (bitsOf(sf) < bitsOf(target) && bitsOf(sf) >= 1) {
            // A shallower source already fits the target, so its indices are kept and merely
            // widened, and its own table goes along without any colour search.
            for (int y = 0; y < height; ++y) {
                if (bitsOf(sf) == 1) ConvertRow1BitTo8(srow(y), idx.data(), width, 0, 1);
                else ExpandRow4BitTo8(srow(y), idx.data(), width);
                if (target == PF_PAL4) PackRow8To4Bit(idx.data(), trow(y), width);
                else std::memcpy(trow(y), idx.data(), std::size_t(width));
                if (target == PF_PAL4 && !(ok = report(y, height)))
                    break;
            }
            ttable.assign(stable, stable + scount);
        } else {
            // The palette has to be found from the picture itself, which takes the histogram pass.
            ok = twoPass(colors, true, target == PF_PAL4 ? 4 : 8);
        }
    }
    // The one place where a failed or stopped conversion releases the block, so the branches above
    // record failure in ok instead of returning.
    if (!ok) {
        FreeDIBBits(bits);
        return false;
    }
    // The table follows the 40-byte header at four bytes an entry: 256 colours make 1064 bytes.
    // Zero filling leaves the fields not set below at 0.
    outHeader->assign(40 + 4 * ttable.size(), 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(outHeader->data());
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = std::uint16_t(tbpp);
    h->biClrUsed = h->biClrImportant = std::uint32_t(ttable.size());
    if (!ttable.empty())
        std::memcpy(outHeader->data() + 40, ttable.data(), 4 * ttable.size());
    *outBits = bits;
    return true;
}

namespace {

// ConvertRows steps through one continuous block at a fixed stride, so striped images and images
// without direct bits are refused.
CDIBRef viaConvertRows(const CDIBRef& src, int target, ProgressCallback progress, void* context,
                       const RGBQUAD* table, int count)
{
    if (src->IsStriped() || !src->GetBits())
        return CDIBRef();
    std::vector<std::uint8_t> header;
    void* bits = nullptr;
    bool same = false;
    if (!ConvertRows(src->GetPixelFormat(), src->GetHeader(), src->GetBits(), target, progress, context, table, count,
                     &header, &bits, &same))
        return CDIBRef();
    // The reference returned is the source itself, not a copy.
    if (same)
        return src;
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory) {
        // The bits have no owner yet at this point; past it they are handed to the factory and not
        // freed here.
        FreeDIBBits(bits);
        return CDIBRef();
    }
    return factory->GetDIBFromHeaderAndBits(std::move(header), bits);
}

} // namespace

// When no change is needed the result is dib itself, so writing into it writes into the source. A
// conversion in two steps runs the callback from row 0 twice. The table and count matter only for
// palette targets, and an unknown target gives empty.
CDIBRef ConvertDIBPixelFormat(const CDIBRef& dib, int target, ProgressCallback progress, void* context,
                              const RGBQUAD* table, int count)
{
    if (dib.IsEmpty() || !dib->GetHeader())
        return CDIBRef();
    const int source = dib->GetPixelFormat();
    if (source == target && (dib->GetBitCount() > 8 || !table))
        return dib;
    auto go = [&](int bpp, bool grey16, bool greyRamp, bool parallel, PixelFn fn) {
        return direct(dib, bpp, grey16, greyRamp, parallel, progress, context, fn);
    };
    // Pairs that can be converted in one pass. They must come before the general routes below,
    // which go through 24-bit and would lose alpha or the low bytes.
    if (source == PF_BGR24 && target == PF_BGRA32) return go(32, false, false, false, bgr24ToBgra32);
    if (source == PF_BGRA32 && target == PF_GREY8) return go(8, false, true, true, bgra32ToGrey8);
    if (source == PF_GREY8 && target == PF_BGRA32) return go(32, false, false, false, grey8ToBgra32);
    if (source == PF_GREY16 && target == PF_BGRA32) return go(32, false, false, false, grey16ToBgra32);
    if (source == PF_BGRA32 && target == PF_BGR24) return go(24, false, false, false, bgra32ToBgr24);
    if (source == PF_RGBA64 && target == PF_BGRA32) return go(32, false, false, false, rgba64ToBgra32);
    if (source == PF_BGRA32 && target == PF_RGBA64) return go(64, false, false, false, bgra32ToRgba64);
    if (source == PF_RGBA64 && target == PF_GREY16) return go(16, true, false, false, rgba64ToGrey16);
    if (source == PF_GREY16 && target == PF_RGBA64) return go(64, false, false, false, grey16ToRgba64);
    if (source == PF_GREY16 && target == PF_GREY8) return go(8, false, true, false, grey16ToGrey8);
    if (dib->GetBitCount() == 8 && target == PF_GREY16) return go(16, true, false, false, grey8ToGrey16);

    // The remaining sources have at most 8 bits per channel, so 24-bit in between costs no colour
    // depth. Alpha of a 32-bit source is dropped here.
    if (target == PF_RGBA64 || target == PF_GREY16 || target == PF_BGRA32) {
        CDIBRef bgr = source == PF_BGR24 ? dib : viaConvertRows(dib, PF_BGR24, progress, context, nullptr, 0);
        if (bgr.IsEmpty())
            return bgr;
        PixelFn fn = target == PF_RGBA64 ? bgr24ToRgba64 : target == PF_GREY16 ? bgr24ToGrey16 : bgr24ToBgra32;
        return direct(bgr, target == PF_RGBA64 ? 64 : target == PF_GREY16 ? 16 : 32, target == PF_GREY16, false,
                      false, progress, context, fn);
    }
    if (formatIndex(target) < 0)
        return CDIBRef();
    // ConvertRows cannot read 16-bit channels and refuses 32-bit for 5-5-5, so these three sources
    // are cut to 24-bit first. If that was the target, the work is done.
    CDIBRef work = dib;
    if (source == PF_RGBA64)
        work = direct(dib, 24, false, false, true, progress, context, rgba64ToBgr24);
    else if (source == PF_GREY16)
        work = direct(dib, 24, false, false, false, progress, context, grey16ToBgr24);
    else if (source == PF_BGRA32)
        work = direct(dib, 24, false, false, false, progress, context, bgra32ToBgr24);
    if (work.IsEmpty() || (work != dib && target == PF_BGR24))
        return work;
    return viaConvertRows(work, target, progress, context, table, count);
}

// Images already in one of the two alpha formats come back as they are, and PF_NONE gives empty.
CDIBRef ConvertDIBToNearestFormat(const CDIBRef& dib)
{
    if (dib.IsEmpty())
        return dib;
    const int f = dib->GetPixelFormat();
    if (f == PF_BGRA32 || f == PF_RGBA64)
        return dib;
    if (f == PF_NONE)
        return CDIBRef();
    // An equal distance goes to PF_RGBA64; that happens for a format missing from the table, where
    // both are -1.
    const int target = PixelFormatDistance(f, PF_BGRA32) < PixelFormatDistance(f, PF_RGBA64) ? PF_BGRA32 : PF_RGBA64;
    return ConvertDIBPixelFormat(dib, target);
}

// Replaces the caller's reference only on success; on 0 it still holds the old image. Images
// without 16-bit channels count as done and return 1. The 64-bit case ends in 24-bit, so its alpha
// is lost.
int ReduceDIBToEightBitChannels(CDIBRef& dib, ProgressCallback progress, void* context)
{
    if (dib.IsEmpty())
        return 0;
    const int f = dib->GetPixelFormat();
    if (f != PF_RGBA64 && f != PF_GREY16)
        return 1;
    CDIBRef reduced = f == PF_RGBA64 ? direct(dib, 24, false, false, true, progress, context, rgba64ToBgr24)
                                     : direct(dib, 8, false, true, false, progress, context, grey16ToGrey8);
    if (reduced.IsEmpty())
        return 0;
    // The new image needs the flags copied over before the old one is let go.
    reduced->AddUserFlags(dib->GetUserFlags());
    dib = reduced;
    return 1;
}

// Takes no callback and so cannot be stopped. A table is accepted with method 2 alone, and depths
// other than 8 and 16 give empty.
CDIBRef QuantizeDIB(const CDIBRef& dib, int method, int bitsPerPixel, int colors, const RGBQUAD* table)
{
    if (dib.IsEmpty() || !dib->GetBits() || dib->IsStriped() || (table && method != 2))
        return CDIBRef();
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    const int width = dib->GetWidth(), height = dib->GetHeight();
    const int sf = dib->GetPixelFormat();
    // One shared buffer holds the expanded row, so a pointer from sourceRow is good only until the
    // next call.
    std::vector<std::uint8_t> row24(std::size_t(width) * 3);
    // Rows the one-pass reducer cannot read as they are go through 24-bit.
    auto sourceRow = [&](int y, bool direct) -> const std::uint8_t* {
        if (direct)
            return dib->GetRow(y);
        return expandTo24(sf, dib->GetRow(y), row24.data(), width, dib->GetColorTable()) ? row24.data() : nullptr;
    };
    if (bitsPerPixel == 8) {
        if (colors < 2 || colors > 256 || method < 0 || method > 3)
            return CDIBRef();
        std::vector<RGBQUAD> palette(256);
        CDIBRef out;
        // Method 3 finds its palette from the picture, and method 2 with a table maps onto the
        // given colours. Without a table the palette size is set by 236, and colors is merely
        // checked for range.
        if (method == 3 || (method == 2 && table)) {
            auto q = std::make_unique<CTwoPassQuantizer>();
            // A given table is read no further than the count it comes with.
            if (!q->Init(table ? std::min(236, colors) : 236, true, width))
                return CDIBRef();
            if (table) {
                q->SetPalette(table);
            } else {
                // Counting has to see the whole picture before FinishHistogram, and the palette is
                // read after that; mapping then goes through the rows a second time.
                for (int y = 0; y < height; ++y) {
                    const std::uint8_t* row = sourceRow(y, sf == PF_BGR24);
                    if (!row)
                        return CDIBRef();
                    q->CountRow(row);
                }
                q->FinishHistogram();
            }
            const int n = q->GetPalette(palette.data());
            out = factory->GetDIB(width, height, 8, n, palette.data());
            if (out.IsEmpty())
                return out;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = sourceRow(y, sf == PF_BGR24);
                if (!row)
                    return CDIBRef();
                q->MapRow(row, out->GetRow(y), width);
            }
        } else {
            // The dithering modes read index, 5-5-5 and 24-bit rows; the plain one 24-bit only.
            const bool indexed = dib->GetBitCount() <= 8 && dib->GetColorTable() && dib->GetColorCount() > 0;
            const bool direct = sf == PF_BGR24 || (method != 0 && (indexed || sf == PF_RGB555));
            COnePassQuantizer q;
            // The depth passed here must match the rows handed to MapRow: the image's own depth
            // when they are read directly, 24 when they are expanded.
            if (!q.Init(colors, method, width, direct ? dib->GetBitCount() : 24, dib->GetColorTable(),
                        dib->GetColorCount()))
                return CDIBRef();
            const int n = q.GetPalette(palette.data());
            out = factory->GetDIB(width, height, 8, n, palette.data());
            if (out.IsEmpty())
                return out;
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = sourceRow(y, direct);
                if (!row)
                    return CDIBRef();
                // The third argument here is the row number, whereas the two-pass MapRow takes the
                // width in that place.
                q.MapRow(row, out->GetRow(y), y);
            }
            q.Free();
        }
        return out;
    }
    if (bitsPerPixel == 16) {
        // 16-bit output has no palette, so a colour count other than 0 is refused.
        if (colors != 0)
            return CDIBRef();
        COnePassQuantizer q;
        // Method 1 selects mode 3 of the reducer; all other values fall back to mode 0.
        if (!q.Init(65536, method == 1 ? 3 : 0, width, 24, nullptr, 0))
            return CDIBRef();
        CDIBRef out = factory->GetDIB(width, height, 16);
        if (out.IsEmpty())
            return out;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = sourceRow(y, sf == PF_BGR24);
            if (!row)
                return CDIBRef();
            q.MapRow(row, out->GetRow(y), y);
        }
        q.Free();
        return out;
    }
    return CDIBRef();
}

} // namespace pimage
