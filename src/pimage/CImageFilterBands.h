#pragma once

#include "pimage/CImageFilter.h"

#include <atomic>
#include <memory>

namespace pimage {

// One band thread's work: its input (the whole image, or its view of the
// rows), its result and its own copy of the parameters.
struct CImageFilterBand {
    CDIBRef input;
    CDIBRef output;
    std::unique_ptr<CFilterParams> parameters;
    int type = 0;
    QString error; // why the band has no output, when it failed
    int innerThreads = 1; // team size of the band's own row loops
};

// Band-split execution of a filter run: T - 1 threads and the calling
// thread, each on its own rows, joined before Run returns.
class CImageFilterBands {
public:
    // Work is the (possibly converted) image; when converted, the result is
    // converted back to sourceFormat.  Empty when any band fails, with the
    // first failure's reason in error (left empty after a stop).
    static CDIBRef Run(CImageFilter& filter, const CDIBRef& work, bool converted, int sourceFormat, int threads,
                       const CFilterParams* params, QString* error = nullptr);

    // Rows of band i (of threads - 1 band threads) in shared-output mode:
    // first..end; the calling thread takes height - k .. height.  The band
    // threads stop at height - k so that no two threads write one row.
    static void SharedBandRows(int height, int threads, int band, int* first, int* end);

    // The progress callback of the band threads: the continue flag of the
    // run, whose address is the context.
    static int BandProgressCallback(void* context, std::uint32_t done, std::uint32_t total);

private:
    static CDIBRef runShared(CImageFilter& filter, const CDIBRef& work, int threads, const CFilterParams* params,
                             std::atomic<int>& go, QString& error);
    static CDIBRef runSplit(CImageFilter& filter, const CDIBRef& work, int threads, const CFilterParams* params,
                            std::atomic<int>& go, QString& error);
    static void worker(CImageFilterBand* band);
};

} // namespace pimage
