/*
 * Cuts a rectangle out of a bitmap and, apart from that, works out where in a full-size image a
 * filter should start. Run checks its parameters, takes the caller's destination or gets a new
 * image from the factory, and lets CopyRect move the pixels; a failure or a stop there comes back
 * as an empty handle. Rectangles count rows from the top while bitmaps store the bottom row first,
 * so both CopyRect and CalcFilterRegionOfInterest flip the row numbers.
 */
#include "pimage/CCrop.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimage {

CCrop::CCrop()
{
    // The table must hold an entry under this name, since the result is dereferenced at once.
    SetClassDefaults(*FindFilterClass("CCrop"));
}

bool CCrop::CopyRect(const CDIB& source, CDIB& output, const RECT& r, const CFilterParams* params)
{
    const int hs = source.GetHeight();
    // Checked before any width is taken: with both edges inside the source, the int subtraction
    // below cannot overflow and no row or column read lies outside it.
    if (r.left < 0 || r.top < 0 || r.right > source.GetWidth() || r.bottom > hs || r.left >= r.right
        || r.top >= r.bottom)
        return false;
    const int ho = output.GetHeight();
    const int w = r.right - r.left;
    const int bits = output.GetBitCount();
    // An output larger than the rectangle (a caller's destination) gets only
    // the rectangle's rows and columns.
    const int rows = std::min(ho, r.bottom - r.top);
    const int columns = std::min(w, output.GetWidth());
    for (int i = 0; i < rows; ++i) {
        // Row i from the top is stored at height - 1 - i: in a 100-row source with top 10, the
        // first row read is 89.
        const std::uint8_t* src = source.GetRow(hs - 1 - r.top - i);
        std::uint8_t* dst = output.GetRow(ho - 1 - i);
        if (!src || !dst)
            return false;
        switch (bits) {
        case 1:
            // Pixels are ORed in below, so the row has to start from zero; this also clears the
            // columns beyond the rectangle in a wider output.
            std::memset(dst, 0, std::size_t(output.GetStride()));
            for (int j = 0; j < columns; ++j) {
                const int k = r.left + j;
                // The highest bit is the leftmost pixel. With left 3, column 0 tests 0x10 of the
                // first byte and sets 0x80 in the output.
                if (src[k >> 3] & (0x80 >> (k & 7)))
                    dst[j >> 3] |= std::uint8_t(0x80 >> (j & 7));
            }
            break;
        case 4:
            std::memset(dst, 0, std::size_t(output.GetStride()));
            for (int j = 0; j < columns; ++j) {
                const int k = r.left + j;
                // An even column sits in the high half of its byte, an odd one in the low half, so
                // an odd left edge swaps the halves on the way.
                const int v = (k & 1) ? (src[k >> 1] & 0x0F) : (src[k >> 1] >> 4);
                dst[j >> 1] |= std::uint8_t((j & 1) ? v : v << 4);
            }
            break;
        case 8:
        case 16:
        case 24:
        case 32:
        case 64:
            std::memcpy(dst, src + std::size_t(r.left) * std::size_t(bits / 8),
                        std::size_t(columns) * std::size_t(bits / 8));
            break;
        default:
            break;
        }
        if (params && params->progressCallback) {
            const double s = params->progressStart, e = params->progressEnd;
            const long a = std::lround((double(i) / hs * (e - s) + s) * 100.0);
            const long b = std::lround((double(i + 1) / hs * (e - s) + s) * 100.0);
            // Called only when the rounded percentage rises: over 1000 source rows and a range of
            // 0 to 1, about every tenth row.
            if (a < b && !params->progressCallback(params->progressContext, std::uint32_t(std::max(0L, b)), 100))
                return false;
        }
    }
    return true;
}

CDIBRef CCrop::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CCropParams>(params);
    if (!p || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    currentInput = source;
    const RECT& r = p->cropRect;
    CDIBRef output = p->destination;
    if (output.IsEmpty()) {
        CDIBFactoryHandle factory = GetDIBFactoryHandle();
        // Widened before subtracting, as the rectangle is still unchecked here and extreme edges
        // would overflow an int.
        const std::int64_t w = std::int64_t(r.right) - r.left, h = std::int64_t(r.bottom) - r.top;
        if (factory && w > 0 && h > 0 && w <= kMaxDIBSide && h <= kMaxDIBSide)
            output = factory->GetDIB(int(w), int(h), source->GetBitCount(), source->GetColorCount(),
                                     source->GetColorTable(), nullptr,
                                     source->GetHeader()->biCompression == kCompressionGrey16);
    }
    // CopyRect moves raw pixels at the output's depth, so the depths must agree. Palette indices
    // are copied as they are, without matching the two tables.
    if (!output.IsEmpty() && (output->GetBitCount() != source->GetBitCount() || !CopyRect(*source, *output, r, p)))
        output.Reset();
    ReleaseInput();
    return output;
}

void CalcFilterRegionOfInterest(const RECT& sel, const FilterRegionOfInterest& in, FilterRegionResult* out)
{
    if (!out)
        return;
    auto empty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
    out->ratio = 1.0;
    if (in.fullSize.cx != 0 && in.referenceWidth != 0)
        out->ratio = double(in.fullSize.cx) / double(in.referenceWidth);
    RECT c;
    if (in.useSelection) {
        c.left = std::max(sel.left, 0);
        c.top = std::max(sel.top, 0);
        // Right and bottom are capped at the last column and row, not one past them; the start row
        // below relies on it: in a 100-row image, bottom 99 gives start row 0.
        c.right = std::min(sel.right, in.fullSize.cx - 1);
        c.bottom = std::min(sel.bottom, in.fullSize.cy - 1);
    }
    const RECT& v = in.visibleRect;
    if (!empty(v)) {
        out->outRect = v;
        if (in.sizeA != in.sizeB) {
            out->offsetX = v.left - in.regionRect.left;
            // Vertical offsets count from the bottom edge, in stored row order.
            out->offsetY = std::max(in.regionRect.bottom - v.bottom, 0);
            int height = v.bottom - v.top;
            // Keeps the span inside sizeB: with cy 100, an offset of 30 cuts a height of 80 to 70.
            if (out->offsetY + height > in.sizeB.cy)
                height = in.sizeB.cy - out->offsetY;
            out->endX = in.originX + (v.right - v.left);
            out->endY = in.originY + height;
        }
    }
    if (!empty(c)) {
        out->startColumn = c.left;
        out->startRow = in.fullSize.cy - c.bottom - 1;
    } else if (!empty(in.regionRect)) {
        const RECT& r = in.regionRect;
        // The region is in reference-width units, so it is scaled up first: with ratio 4 and 300
        // full-size rows, bottom 50 becomes 200 and the start row 99.
        out->startColumn = int(double(r.left) * out->ratio);
        out->startRow = std::max(in.fullSize.cy - int(double(r.bottom) * out->ratio) - 1, 0);
    }
}

} // namespace pimage
