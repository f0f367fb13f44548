#include "develop/filters/CDemosaikDuplicateRows.h"

#include "develop/filters/CDemosaik.h"

#include "pimage/CDIBFactory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <omp.h>
#include <thread>

namespace develop {

using pimage::CDIBRef;

namespace {

// The stages read up to eight rows around the rows they write: a band is
// demosaiced with this many more on either side.
constexpr int kBandMargin = 16;

// Rows first .. end - 1 of the reduced mosaic, demosaiced on a copy of them
// and their margins, written into the same rows of `out`.  The copy starts
// on a multiple of 8 rows so that the pattern word keeps its phase.
bool demosaicRows(const CDIBRef& reduced, const CDIBRef& out, int first, int end,
                  const pimage::CDemosaikParams& params)
{
    const int h = reduced->GetHeight(), w = reduced->GetWidth();
    const int lo = std::max(0, first - kBandMargin) & ~7;
    const int hi = std::min(h, end + kBandMargin);
    CDIBRef part = pimage::GetDIBFactoryHandle()->GetDIB(w, hi - lo, 64);
    if (part.IsEmpty())
        return false;
    const std::size_t bytes = std::size_t(w) * 8;
    for (int r = lo; r < hi; ++r)
        std::memcpy(part->GetRow(r - lo), reduced->GetRow(r), bytes);
    pimage::CDemosaikParams p = params;
    p.binX = p.binY = 1;
    p.inPlace = 1;
    CDemosaik demosaic;
    const CDIBRef done = demosaic.Apply(part, &p);
    if (done.IsEmpty())
        return false;
    for (int r = first; r < end; ++r)
        std::memcpy(out->GetRow(r), done->GetRow(r - lo), bytes);
    return true;
}

// The worker band's stop: the run's own flag, never a process-wide one.
int keepGoing(void* flag, std::uint32_t, std::uint32_t)
{
    return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

CDIBRef CDemosaikDuplicateRows::Run(const CDIBRef& source, const pimage::CDemosaikParams& params, int bands)
{
    if (source.IsEmpty() || source->GetBitCount() != 64 || params.method == 0)
        return CDIBRef();
    const int k = std::max(1, params.binY);
    const int W = source->GetWidth(), H = source->GetHeight();
    const int h = H / k;
    if (h < 1)
        return CDIBRef();
    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    const std::size_t bytes = std::size_t(W) * 8;
    CDIBRef reduced = factory->GetDIB(W, h, 64);
    CDIBRef demosaiced = factory->GetDIB(W, h, 64);
    CDIBRef result = factory->CopyDIB(source);
    if (reduced.IsEmpty() || demosaiced.IsEmpty() || result.IsEmpty())
        return CDIBRef();
    for (int i = 0; i < h; ++i)
        std::memcpy(reduced->GetRow(i), source->GetRow(i * k), bytes);

    bool ok;
    // A thread started here would take the process-wide default thread count,
    // not the caller's: the two bands share the caller's count, and with one
    // thread the rows are demosaiced in one go.
    const int team = std::max(1, omp_get_max_threads());
    if (bands < 2 || h < kMinimumSplitRows || std::thread::hardware_concurrency() < 2 || team < 2) {
        ok = demosaicRows(reduced, demosaiced, 0, h, params);
    } else {
        const int m = (h / 2) & ~7;
        std::atomic<bool> going{true};
        pimage::CDemosaikParams workerParams = params;
        workerParams.progressCallback = keepGoing;
        workerParams.progressContext = &going;
        bool workerOk = false;
        std::thread worker;
        try {
            worker = std::thread([&] {
                omp_set_num_threads(team / 2);
                workerOk = demosaicRows(reduced, demosaiced, 0, m, workerParams);
            });
        } catch (const std::system_error&) {
            workerOk = demosaicRows(reduced, demosaiced, 0, m, workerParams); // no thread: this one does it
        }
        omp_set_num_threads(worker.joinable() ? team - team / 2 : team);
        ok = demosaicRows(reduced, demosaiced, m, h, params);
        omp_set_num_threads(team);
        if (!ok)
            going = false;
        if (worker.joinable())
            worker.join();
        ok = ok && workerOk;
    }
    if (!ok)
        return CDIBRef();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < k; ++j)
            std::memcpy(result->GetRow(i * k + j), demosaiced->GetRow(i), bytes);
    return result;
}

} // namespace develop
