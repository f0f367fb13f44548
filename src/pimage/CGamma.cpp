#include "pimage/CGamma.h"

#include "pimage/CDIBFactory.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pimage {

CGammaTable::CGammaTable()
{
    SetGamma(1.0);
}

void CGammaTable::SetGamma(double g)
{
    if (g == 0.0 || !std::isfinite(g))
        g = 1.0;
    if (g == gamma)
        return;
    gamma = g;
    const double e = 1.0 / g;
    for (int i = 0; i < 256; ++i)
        byteTable[std::size_t(i)] = std::uint8_t(std::clamp(std::trunc(std::pow(i * 0.00392156862745098, e) * 255.0), 0.0, 255.0));
    for (int i = 0; i < 32; ++i)
        fiveBitTable[std::size_t(i)] = std::uint16_t(std::clamp(std::trunc(std::pow(i * 0.03225806451612903, e) * 31.0), 0.0, 31.0));
}

void CGammaTable::ApplyToRow32(std::uint8_t* e, int count) const
{
    for (int i = 0; i < count; ++i, e += 4)
        e[0] = byteTable[e[0]], e[1] = byteTable[e[1]], e[2] = byteTable[e[2]];
}

void CGammaTable::ApplyToRow16(const std::uint16_t* s, std::uint16_t* d, int count) const
{
    for (int i = 0; i < count; ++i) {
        const unsigned v = s[i];
        d[i] = std::uint16_t((fiveBitTable[(v >> 10) & 31] << 10) | (fiveBitTable[(v >> 5) & 31] << 5)
                             | fiveBitTable[v & 31]);
    }
}

void CGammaTable::ApplyToRow24(const std::uint8_t* s, std::uint8_t* d, int count) const
{
    for (int i = 0; i < 3 * count; ++i)
        d[i] = byteTable[s[i]];
}

int CGamma::ApplyGamma(CDIB& dst, const CDIB& src, const CGammaParams& p)
{
    if (!src.GetHeader() || !dst.GetHeader() || dst.GetSize() != src.GetSize() || dst.GetBitCount() != src.GetBitCount())
        return 0;
    CGammaTable table;
    table.SetGamma(p.gamma);
    const int w = src.GetWidth(), h = src.GetHeight(), bits = src.GetBitCount();
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        // The caller hands the colour table to correct; without one, the
        // picture's own.
        std::vector<RGBQUAD> palette = p.palette;
        if (palette.empty() && src.GetColorTable())
            palette.assign(src.GetColorTable(), src.GetColorTable() + src.GetColorCount());
        table.ApplyToRow32(reinterpret_cast<std::uint8_t*>(palette.data()), int(palette.size()));
        if (&dst != &src)
            for (int y = 0; y < h; ++y)
                std::copy_n(src.GetRow(y), std::size_t((w * bits + 7) / 8), dst.GetRow(y));
        if (RGBQUAD* out = dst.GetColorTable())
            std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), std::size_t(dst.GetColorCount())), out);
        return 1;
    }
    // Rows are independent (in place too: a row reads only itself).
    case 16:
        ForEachRowBlock(0, h, [&](int y, int) {
            table.ApplyToRow16(reinterpret_cast<const std::uint16_t*>(src.GetRow(y)),
                               reinterpret_cast<std::uint16_t*>(dst.GetRow(y)), w);
            return true;
        }, SerialBelowRows(w));
        return 1;
    case 24:
        ForEachRowBlock(0, h, [&](int y, int) {
            table.ApplyToRow24(src.GetRow(y), dst.GetRow(y), w);
            return true;
        }, SerialBelowRows(w));
        return 1;
    default:
        return 0;
    }
}

CDIBRef CGamma::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CGammaParams>(params);
    if (!p || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    currentInput = source;
    CDIBRef out = p->inPlace ? source : MakeLike(source);
    if (!out.IsEmpty() && !ApplyGamma(*out, *source, *p))
        out.Reset();
    ReleaseInput();
    return out;
}

} // namespace pimage
