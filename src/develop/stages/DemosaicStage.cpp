// The demosaic stage: the wanted rectangle of the sensor image, demosaiced
// with the layout of the raw data, marked so that it is never demosaiced
// again.
#include "develop/CDevelopProcessor.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBOperations.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <omp.h>

namespace develop {

using pimage::CDIBRef;

CDIBRef CDevelopProcessor::DemosaicRegion(CDIBRef raw, const pimage::RECT& rect, const CDevelopParams& settings,
                                          int quality, bool useInputAsIs)
{
    return demosaic(std::move(raw), rect, settings, quality, useInputAsIs, false);
}

CDIBRef CDevelopProcessor::demosaic(CDIBRef raw, const pimage::RECT& rect, const CDevelopParams& settings, int quality,
                                    bool useInputAsIs, bool intoInput)
{
    if (raw.IsEmpty() || raw->GetPixelFormat() != pimage::PF_RGBA64)
        return CDIBRef();
    ++m_stageRuns.demosaic;
    const RawSensorInfo& info = m_request.RawInfo;
    CDIBRef working;
    if (intoInput) {
        if (raw->GetUserFlags() & kMarkDemosaiced)
            return raw;
        working = raw;
    } else if (useInputAsIs) {
        if (raw->GetUserFlags() & kMarkDemosaiced)
            return raw;
        working = raw;
    } else {
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        if (w <= 0 || h <= 0 || rect.left < 0 || rect.top < 0 || rect.right > raw->GetWidth() ||
            rect.bottom > raw->GetHeight())
            return CDIBRef();
        working = pimage::GetDIBFactoryHandle()->GetDIB(w, h, 64);
        if (working.IsEmpty())
            return CDIBRef();
        working->AddUserFlags(raw->GetUserFlags());
        std::atomic<bool> cancelled{false};
        const auto callback = settings.progressCallback;
        const double start = settings.progressStart;
        // Each worker copies a run of rows, its pages of the fresh copy made
        // present first in one go.
        gfx::followUsableProcessors();
#pragma omp parallel
        {
            const int threads = omp_get_num_threads(), id = omp_get_thread_num();
            const int y0 = int(std::int64_t(h) * id / threads), y1 = int(std::int64_t(h) * (id + 1) / threads);
            pimage::PopulateDIBRows(*working, y0, y1);
            for (int y = y0; y < y1; ++y) {
                if (cancelled.load(std::memory_order_relaxed))
                    break;
                std::memcpy(working->GetRow(y), raw->GetRow(rect.top + y) + 8 * std::size_t(rect.left),
                            8 * std::size_t(w));
                if (callback && y % 100 == 0 && id == 0 &&
                    callback(settings.progressContext, std::uint32_t(std::lround(std::max(0.0, start) * 100)), 100) ==
                        0)
                    cancelled.store(true, std::memory_order_relaxed);
            }
        }
        if (cancelled.load())
            return CDIBRef();
    }
    // Let go of the mosaic: when the caller handed it over, its memory is
    // free for the stages after the copy.
    raw.Reset();
    pimage::CDemosaikParams p;
    if (info.CfaLayout == CDemosaik::kPattern6x6) {
        // The sensor's layout, moved to the region's first row and column.
        const int top = useInputAsIs || intoInput ? 0 : rect.top, left = useInputAsIs || intoInput ? 0 : rect.left;
        for (int m = 0; m < 6; ++m)
            for (int c = 0; c < 6; ++c)
                p.layout6x6[std::size_t(m)][std::size_t(c)] = info.Cfa6x6[(m + top) % 6][(c + left) % 6];
    }
    p.progressCallback = settings.progressCallback;
    p.progressContext = settings.progressContext;
    p.progressStart = settings.progressStart;
    p.progressEnd = settings.progressEnd;
    p.method = int(info.CfaLayout);
    p.noFastPath = m_request.DemosaicFlag;
    p.variant = quality;
    p.binX = info.ColumnStep;
    p.binY = info.RowStep;
    p.colorCount = info.Pattern;
    const double gains[4] = {info.DemosaicGainsA[0], info.DemosaicGainsA[1], info.DemosaicGainsB[0],
                             info.DemosaicGainsB[1]};
    // Gains the source left unset (or unusable) balance nothing.
    for (int k = 0; k < 4; ++k)
        p.channelGains[std::size_t(k)] = std::isfinite(gains[k]) && gains[k] > 0 ? gains[k] : 1.0;
    p.applyChannelGains = 1;
    // In place only on this stage's own copy or a mosaic nothing reads
    // again: a stop must not leave a shared or cached mosaic half
    // demosaiced.
    p.inPlace = useInputAsIs && !intoInput ? 0 : 1;
    CDIBRef result = m_pDemosaik->Apply(working, &p);
    // The filter holds on to the last picture it worked on; a fresh one
    // (it keeps nothing else between runs) lets that picture go as soon as
    // the chain is done with it instead of when this processor goes.
    m_pDemosaik = std::make_unique<CDemosaik>();
    if (!result.IsEmpty())
        result->AddUserFlags(kMarkDemosaiced);
    return result;
}

} // namespace develop
