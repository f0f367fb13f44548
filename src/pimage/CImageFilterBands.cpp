/*
 * Splits one filter run over several threads and joins them before returning. Run picks one of two
 * ways: runShared lets the bands write separate rows of one output image, while runSplit gives
 * them overlapping views of the input and copies the rows they own out of their separate results.
 * Band threads use a fresh filter made from the type number, because a filter keeps its current
 * input and caches as members; the calling thread runs the last rows on the caller's filter. If
 * that band yields nothing, an atomic flag tells the others to stop.
 */
#include "pimage/CImageFilterBands.h"

#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "platform/Trace.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace pimage {

namespace {

// The band threads of one run, joined whatever happens (also when a later
// step throws), so that no thread outlives the records it writes.
class BandThreads {
public:
    ~BandThreads() { Join(); }
    // On false no thread runs for this band. The callers then start no more bands, and those
    // already running are still joined.
    bool Start(CImageFilterBand* band, void (*fn)(CImageFilterBand*), QString& error)
    {
        try {
            threads_.emplace_back(fn, band);
            return true;
        } catch (...) {
            error = QStringLiteral("a band thread could not start: ") + platform::currentExceptionText();
            return false;
        }
    }
    // Called once by hand and again from the destructor, so threads already joined must be
    // skipped.
    void Join()
    {
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
    }

private:
    std::vector<std::thread> threads_;
};

// The team size of the row loops inside each of `bands` bands.
int innerThreadsOf(int bands)
{
    // With 8 processors and 3 bands each band gets 2 threads; with 2 processors and 4 bands the
    // quotient is 0 and is raised to 1.
    return std::max(1, CImageFilter::ProcessorCount() / std::max(1, bands));
}

// The calling thread's band runs with its share of the cores as team size;
// the team size is put back afterwards.
class OwnBandTeam {
public:
    // The old size is read in the initialiser, before the body overwrites it.
    explicit OwnBandTeam(int bands) : before_(gfx::teamSize()) { omp_set_num_threads(innerThreadsOf(bands)); }
    ~OwnBandTeam() { omp_set_num_threads(before_); }
    OwnBandTeam(const OwnBandTeam&) = delete;
    OwnBandTeam& operator=(const OwnBandTeam&) = delete;

private:
    int before_;
};

// Needs the parameters already cloned into the band. Replacing the callback keeps the caller's
// progress function off the band threads, which just poll the flag instead.
void prepareBand(CImageFilterBand& band, const CImageFilter& filter, std::atomic<int>& go, int bands)
{
    band.innerThreads = innerThreadsOf(bands);
    band.type = filter.GetFilterType();
    band.parameters->progressCallback = &CImageFilterBands::BandProgressCallback;
    band.parameters->progressContext = &go;
}

CDIBRef convertBack(CDIBRef result, bool converted, int sourceFormat)
{
    if (converted && !result.IsEmpty())
        return ConvertDIBPixelFormat(result, sourceFormat);
    return result;
}

} // namespace

int CImageFilterBands::BandProgressCallback(void* context, std::uint32_t, std::uint32_t)
{
    // Zero asks the filter's row loop to stop; without a context the band carries on.
    return context ? static_cast<std::atomic<int>*>(context)->load() : 1;
}

void CImageFilterBands::SharedBandRows(int height, int threads, int band, int* first, int* end)
{
    // The + 1 makes threads * k exceed height, so the bands and the calling thread's last k rows
    // leave no gap. For 100 rows and 4 threads k is 26 and limit 74: bands 0..26, 26..52 and
    // 52..74 (ends excluded), then 74..100 for the calling thread. Late bands can be empty: 20
    // rows and 16 threads give k = 2 and limit = 18, so bands 9 to 14 get nothing.
    const int k = height / threads + 1;
    const int limit = std::max(0, height - k);
    *first = std::min(band * k, limit);
    *end = std::min((band + 1) * k, limit);
}

void CImageFilterBands::worker(CImageFilterBand* band)
{
    if (band->input.IsEmpty() || !band->parameters)
        return;
    // A band thread starts with the process's default team size; its own
    // row loops share the cores with the other bands instead of each taking
    // all of them.
    omp_set_num_threads(band->innerThreads);
    // An exception leaving a thread function would end the process, so it becomes the band's error
    // text, which is read after the join.
    try {
        std::unique_ptr<CImageFilter> filter = CreateFilterOfType(band->type);
        if (filter)
            band->output = filter->callRun(band->input, band->parameters.get());
        else
            band->error = QStringLiteral("no filter of type %1 for a band").arg(band->type);
    } catch (...) {
        band->output.Reset();
        band->error = QStringLiteral("a band failed: ") + platform::currentExceptionText();
    }
}

CDIBRef CImageFilterBands::Run(CImageFilter& filter, const CDIBRef& work, bool converted, int sourceFormat,
                               int threads, const CFilterParams* params, QString* error)
{
    QString reason;
    CDIBRef result;
    if (work.IsEmpty() || !params || threads < 2) {
        reason = QStringLiteral("nothing to split into bands");
    } else {
        // The band threads hold this flag's address. It outlives them because both ways join
        // before they return.
        std::atomic<int> go{1};
        result = filter.BandsShareOutput() ? runShared(filter, work, threads, params, go, reason)
                                           : runSplit(filter, work, threads, params, go, reason);
        result = convertBack(result, converted, sourceFormat);
        if (result.IsEmpty() && reason.isEmpty() && converted)
            reason = QStringLiteral("the result could not be converted back to the source's pixel format");
    }
    if (error)
        *error = result.IsEmpty() ? reason : QString();
    return result;
}

CDIBRef CImageFilterBands::runShared(CImageFilter& filter, const CDIBRef& work, int threads,
                                     const CFilterParams* params, std::atomic<int>& go, QString& error)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    // The output takes the size the filter announces, and its height, not the input's, is what the
    // bands divide.
    const QSize size = filter.GetOutputSize(work, params);
    const int h = size.height();
    if (!factory || size.width() <= 0 || h <= 0)
        return CDIBRef();
    CDIBRef out = factory->GetDIB(size.width(), h, work->GetBitCount(), work->GetColorCount(), work->GetColorTable(),
                                  nullptr, work->GetPixelFormat() == PF_GREY16);
    if (out.IsEmpty())
        return CDIBRef();
    std::unique_ptr<CFilterParams> own(params->Clone());
    if (!own)
        return CDIBRef();
    // Set before the band copies are cloned from own, which is how the shared image reaches them.
    own->destination = out;

    // Sized once and not grown later, since running threads hold pointers to the elements.
    std::vector<CImageFilterBand> bands(std::size_t(threads - 1));
    std::vector<bool> used(bands.size(), false);
    bool started = true;
    CDIBRef mine;
    {
        BandThreads running;
        for (int i = 0; i < threads - 1 && started; ++i) {
            int first, end;
            SharedBandRows(h, threads, i, &first, &end);
            if (first >= end)
                continue; // the calling thread's rows cover this band
            CImageFilterBand& band = bands[std::size_t(i)];
            band.input = work;
            band.parameters.reset(own->Clone());
            if (!band.parameters) {
                error = QStringLiteral("the parameters could not be copied for a band");
                started = false;
                break;
            }
            band.parameters->bandFirstRow = first;
            band.parameters->bandEndRow = end;
            prepareBand(band, filter, go, threads);
            // Bands skipped for having no rows stay unmarked, so their empty output does not count
            // as a failure below.
            used[std::size_t(i)] = true;
            started = running.Start(&band, &CImageFilterBands::worker, error);
        }
        if (started) {
            // The same k as in SharedBandRows. The two must agree, or rows would be left out or
            // written by two threads.
            own->bandFirstRow = std::max(0, h - (h / threads + 1));
            own->bandEndRow = h;
            const OwnBandTeam team(threads);
            try {
                mine = filter.callRun(work, own.get());
            } catch (...) {
                mine.Reset();
                error = QStringLiteral("the calling thread's band failed: ") + platform::currentExceptionText();
            }
        }
        // Also true when a band could not be started. The others read 0 at their next progress
        // report and need not finish work that will be thrown away.
        if (mine.IsEmpty())
            go.store(0);
        // Outputs and error texts may be read only after this, as the threads write them without a
        // lock.
        running.Join();
    }
    own.reset();
    bool ok = started && !mine.IsEmpty();
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i].parameters.reset();
        if (used[i] && bands[i].output.IsEmpty()) {
            ok = false;
            if (error.isEmpty())
                error = bands[i].error;
        }
    }
    // The image returned by the calling thread's band is the shared destination, so it carries the
    // other bands' rows as well.
    return ok ? mine : CDIBRef();
}

CDIBRef CImageFilterBands::runSplit(CImageFilter& filter, const CDIBRef& source, int threads,
                                    const CFilterParams* params, std::atomic<int>& go, QString& error)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    // Views need one block of rows.
    CDIBRef work = MakeContiguousDIB(source);
    if (!factory || work.IsEmpty() || !work->GetBits())
        return CDIBRef();
    const int height = work->GetHeight();
    // Leaves at least one row per band, so n cannot be 0.
    threads = std::min(threads, height);
    const int n = height / threads;
    const int v = std::max(0, filter.BandOverlapRows(height, params));
    const std::int64_t stride = work->GetStride();
    const bool grey16 = work->GetPixelFormat() == PF_GREY16;

    // Band i owns rows i*n .. (i+1)*n (the last one up to the height) and
    // sees up to v rows of context on each side, limited to the image.
    struct Span {
        int first, end, own, skip;
    };
    std::vector<Span> spans;
    // For 100 rows, 3 threads and an overlap of 5, n is 33. Band 1 owns rows 33..66, sees 28..71
    // and has a skip of 5; the last band owns 66..100 and so takes the spare row.
    for (int i = 0; i < threads; ++i) {
        const int own = i * n;
        const int ownEnd = i == threads - 1 ? height : own + n;
        const int first = std::max(0, own - v);
        const int end = std::min(height, ownEnd + v);
        spans.push_back({first, end, ownEnd - own, own - first});
    }
    std::vector<CDIBRef> views;
    for (const Span& s : spans) {
        CDIBRef view = factory->GetDIBView(work->GetWidth(), s.end - s.first, work->GetBitCount(),
                                           work->GetColorCount(), work->GetColorTable(), grey16, work,
                                           std::ptrdiff_t(s.first) * stride);
        if (view.IsEmpty())
            return CDIBRef();
        views.push_back(view);
    }

    std::vector<CImageFilterBand> bands(std::size_t(threads - 1));
    bool started = true;
    CDIBRef last;
    {
        BandThreads running;
        for (int i = 0; i < threads - 1 && started; ++i) {
            CImageFilterBand& band = bands[std::size_t(i)];
            band.input = views[std::size_t(i)];
            band.parameters.reset(params->Clone());
            if (!band.parameters) {
                error = QStringLiteral("the parameters could not be copied for a band");
                started = false;
                break;
            }
            // The band must return an image of its own, so no destination from the caller's
            // parameters may reach it.
            band.parameters->destination.Reset();
            prepareBand(band, filter, go, threads);
            started = running.Start(&band, &CImageFilterBands::worker, error);
        }
        if (started) {
            const OwnBandTeam team(threads);
            try {
                // Runs with the caller's own parameters, so progress comes from this band alone. A
                // stop asked for there leaves last empty, which clears the flag for the others.
                last = filter.callRun(views.back(), params);
            } catch (...) {
                last.Reset();
                error = QStringLiteral("the calling thread's band failed: ") + platform::currentExceptionText();
            }
        }
        if (last.IsEmpty())
            go.store(0);
        running.Join();
    }
    views.clear();
    bool ok = started && !last.IsEmpty();
    for (CImageFilterBand& band : bands) {
        band.input.Reset();
        band.parameters.reset();
        // Unlike in runShared, every band has rows here, so an empty output means a failure or a
        // stop.
        if (band.output.IsEmpty()) {
            ok = false;
            if (error.isEmpty())
                error = band.error;
        }
    }
    if (!ok)
        return CDIBRef();

    // The depth and colour table come from a band's result and not from the input, since a filter
    // may return another format.
    CDIBRef out = factory->GetDIB(work->GetWidth(), height, last->GetBitCount(), last->GetColorCount(),
                                  last->GetColorTable(), nullptr, last->GetPixelFormat() == PF_GREY16);
    if (out.IsEmpty())
        return CDIBRef();
    // Copies the rows a part owns and leaves out its context rows. A part with another width or
    // depth, or with too few rows, is refused and the whole run gives an empty image.
    auto stitch = [&](const CDIBRef& part, const Span& s, int own) {
        if (part->GetWidth() != out->GetWidth() || part->GetBitCount() != out->GetBitCount()
            || part->GetHeight() < s.skip + s.own)
            return false;
        // The strides of the two images may differ; the smaller one stays inside both rows.
        const std::size_t bytes = std::size_t(std::min(part->GetStride(), out->GetStride()));
        for (int y = 0; y < s.own; ++y)
            std::memcpy(out->GetRow(own + y), part->GetRow(s.skip + y), bytes);
        return true;
    };
    for (int i = 0; i < threads - 1; ++i) {
        if (!stitch(bands[std::size_t(i)].output, spans[std::size_t(i)], i * n))
            return CDIBRef();
        // Released as soon as it is copied, so that the band results do not all stay in memory
        // until the end.
        bands[std::size_t(i)].output.Reset();
    }
    if (!stitch(last, spans.back(), (threads - 1) * n))
        return CDIBRef();
    return out;
}

} // namespace pimage
