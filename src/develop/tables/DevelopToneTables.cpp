/*
 * Builds the lookup tables that turn a 16-bit level into its toned value, so that the costly
 * arithmetic runs per level and not per pixel. BuildCameraCurveLut fills three channel planes from
 * the camera curves, from the request's curves, or with the identity. FillChannelLuts applies
 * gains and white point to four channel tables and, when highlight recovery hr is above 0, fills
 * HighlightLut through HighlightResponse. The tables live in DevelopToneTables and are kept
 * between calls.
 */
#include "develop/tables/DevelopToneTables.h"

#include "develop/tables/TransferTable.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace develop {

DevelopToneTables::DevelopToneTables() : LastParams(std::make_unique<CDevelopParams>(false)) {}

DevelopToneTables::~DevelopToneTables() = default;

// Blends the level with a strongly compressed copy of itself, up to 70% of the copy at hr = 1; hr
// = 0 gives v back. Full scale compresses to about 0.175, so at hr = 1 level 65535 comes out near
// 0.42 of full scale.
double DevelopToneTables::HighlightResponse(double v, double hr) const
{
    const double c = v / 65535.0;
    double d;
    const double index = std::trunc(v);
    // Levels outside the table, or an empty table, take the loop of ten logarithms instead.
    if (!HighlightLogTable.empty() && index >= 0 && index < double(HighlightLogTable.size())) {
        d = HighlightLogTable[std::size_t(index)];
    } else {
        d = c;
        for (int i = 0; i < 10; ++i)
            d = std::log(d + 1);
    }
    const double b = 0.7 * hr;
    return ((1 - b) * c + b * d) * 65535.0;
}

// Compares with LastParams but does not update it.
void DevelopToneTables::BuildCameraCurveLut(const CDevelopParams& settings, const DevelopRequestCurves& request,
                                            int levels, const CurveTableBuilder& build)
{
    levels = std::clamp(levels, 1, kLevels);
    // A table just made holds nothing yet, whatever was last built.
    const bool fresh = CameraCurveLut.size() != std::size_t(3) * kLevels;
    if (fresh)
        CameraCurveLut.assign(std::size_t(3) * kLevels, 0);
    // The three planes lie one after another, kLevels entries each, whatever levels is; levels is
    // only passed on to build.
    std::uint16_t* red = CameraCurveLut.data();
    std::uint16_t* green = red + kLevels;
    std::uint16_t* blue = green + kLevels;
    const DevelopCurveSettings& camera = *settings.m_pCameraCurves;
    bool noCurve = !camera.Active;
    // One channel without usable nodes is enough to set the whole camera curve aside.
    for (const DevelopCurveChannel& channel : camera.Channels)
        noCurve = noCurve || channel.UsableNodeCount() == 0;
    if (noCurve) {
        if (!request.CurvesActive) {
            for (int i = 0; i < kLevels; ++i)
                red[i] = green[i] = blue[i] = std::uint16_t(i);
        } else if (fresh || !(request == RequestCurvesCopy) || camera.Active != LastParams->m_pCameraCurves->Active) {
            DevelopCurveChannel channels[4];
            for (int c = 0; c < 4; ++c) {
                const auto& from = request.Curves[c];
                // The count is clamped because it governs how many of the kMaxNodes copied points
                // are in use.
                channels[c].nodeCount = std::clamp(from.Count, 0, DevelopRequestCurves::kMaxNodes);
                std::copy(from.X, from.X + DevelopRequestCurves::kMaxNodes, channels[c].x);
                std::copy(from.Y, from.Y + DevelopRequestCurves::kMaxNodes, channels[c].y);
                channels[c].gamma = 1.0;
            }
            const DevelopCurveChannel* const curves[4] = {&channels[0], &channels[1], &channels[2], &channels[3]};
            if (build)
                build(curves, levels, red, green, blue);
            RequestCurvesCopy = request;
        }
    } else if (fresh || !camera.IsEqual(*LastParams->m_pCameraCurves)) {
        const DevelopCurveChannel* const curves[4] = {&camera.Channels[0], &camera.Channels[1], &camera.Channels[2],
                                                      &camera.Channels[3]};
        if (build)
            build(curves, levels, red, green, blue);
    }
}

// With white 16383, scale 4 and gain 1.5, level 1000 gives 6000, and level 16383 would give 98298
// but is held to maxValue. With hr at 0 or below, HighlightLut keeps its former contents.
void FillChannelLuts(DevelopToneTables& tables, const double gains[4], double scale, int white, int maxValue,
                     double r1, double r2, double hr)
{
    constexpr int n = DevelopToneTables::kLevels;
    for (auto& lut : tables.ChannelLut)
        lut.resize(n);
    if (hr > 0)
        tables.HighlightLut.resize(n);
    // The levels above the white point are held to it: their entries are
    // the white point's, copied rather than worked out one by one (three
    // quarters of the table for a 14-bit camera).
    const int worked = std::clamp(white, 0, n - 1) + 1;
    // Blocks of levels on the row workers (see FillTransferTable).
    const int levels = hr > 0 ? n : worked;
    pimage::ForEachRowBlock(0, (levels + kTableBlock - 1) / kTableBlock, [&](int block, int) {
        // Blocks cover separate levels, so workers never write the same entry; the last block may
        // be short.
        for (int i = block * kTableBlock, end = std::min(levels, (block + 1) * kTableBlock); i < end; ++i) {
            if (hr > 0)
                tables.HighlightLut[std::size_t(i)] = int(std::trunc(tables.HighlightResponse(i * r2, hr) + 0.5));
            if (i >= worked)
                continue;
            const double t = std::min(i, white) * scale;
            double x[4];
            for (int k = 0; k < 4; ++k)
                x[k] = gains[k] * t * (hr > 0 ? r1 : 1.0);
            for (int k = 0; k < 4; ++k)
                tables.ChannelLut[k][std::size_t(i)] =
                    std::uint16_t(std::clamp(std::trunc(x[k] + 0.5), 0.0, double(std::clamp(maxValue, 0, 65535))));
        }
        return true;
    }, 2);
    // Must come after the blocks, as it copies the entry at worked - 1 that they computed.
    for (auto& lut : tables.ChannelLut)
        std::fill(lut.begin() + worked, lut.end(), lut[std::size_t(worked - 1)]);
}

} // namespace develop
