// The half-size develop's source: a mosaic binned by its 2 x 2 cells.
#include "develop/stages/HalfSizeMosaic.h"

#include "develop/CDevelopProcessor.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"

#include <cstdint>

namespace develop {

using pimage::CDIBRef;

namespace {

int channelOf(const RawSensorInfo& info, int row, int column)
{
    const int colour = CDemosaik::ColorAt(info.CfaLayout, row, column);
    // With three planes the second green is green.
    return info.Pattern == 3 && colour == 3 ? 1 : colour;
}

// Whether every 2 x 2 cell of the pattern's eight rows holds red, green and
// blue (and the fourth colour of a four-plane mosaic).
bool cellsHoldEveryColour(const RawSensorInfo& info)
{
    if (info.CfaLayout == 0 || info.CfaLayout == CDemosaik::kPattern6x6)
        return false;
    for (int row = 0; row < 8; row += 2) {
        int seen = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                seen |= 1 << channelOf(info, row + dy, dx);
        const int wanted = info.Pattern == 4 ? 15 : 7;
        if ((seen & wanted) != wanted)
            return false;
    }
    return true;
}

// 2 x 2 means of a 64-bit picture, or of the samples of each colour of a
// mosaic when info is given.
CDIBRef halved(const CDIBRef& image, const RawSensorInfo* info)
{
    const int w = image->GetWidth() / 2, h = image->GetHeight() / 2;
    CDIBRef out = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
    if (out.IsEmpty())
        return out;
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
        const std::uint16_t* rows[2] = {reinterpret_cast<const std::uint16_t*>(image->GetRow(2 * y)),
                               reinterpret_cast<const std::uint16_t*>(image->GetRow(2 * y + 1))};
        auto* dst = reinterpret_cast<std::uint16_t*>(out->GetRow(y));
        for (int x = 0; x < w; ++x) {
            std::uint32_t sum[4] = {}, count[4] = {};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint16_t* px = rows[dy] + 4 * (2 * x + dx);
                    if (info) {
                        // A site's sample is in its colour's channel; the
                        // others are empty.
                        const int k = channelOf(*info, 2 * y + dy, 2 * x + dx);
                        sum[k] += std::uint32_t(px[0]) + px[1] + px[2] + px[3];
                        ++count[k];
                    } else {
                        for (int k = 0; k < 4; ++k) {
                            sum[k] += px[k];
                            ++count[k];
                        }
                    }
                }
            for (int k = 0; k < 4; ++k)
                dst[4 * x + k] = std::uint16_t(count[k] ? (sum[k] + count[k] / 2) / count[k] : 0);
        }
    }
    out->AddUserFlags(image->GetUserFlags() | kMarkDemosaiced);
    return out;
}

} // namespace

CDIBRef HalveMosaic(const CDIBRef& raw, const RawSensorInfo& info, CDevelopProcessor* processor)
{
    if (raw.IsEmpty() || raw->GetPixelFormat() != pimage::PF_RGBA64 || raw->GetWidth() < 2 || raw->GetHeight() < 2)
        return CDIBRef();
    if (raw->GetUserFlags() & kMarkDemosaiced)
        return halved(raw, nullptr);
    if (cellsHoldEveryColour(info) && info.RowStep <= 1 && info.ColumnStep <= 1)
        return halved(raw, &info);
    if (!processor)
        return CDIBRef();
    CDevelopParams settings(true);
    const CDIBRef whole =
        processor->DemosaicRegion(raw, pimage::RECT{0, 0, raw->GetWidth(), raw->GetHeight()}, settings, 1, false);
    return whole.IsEmpty() ? whole : halved(whole, nullptr);
}

} // namespace develop
