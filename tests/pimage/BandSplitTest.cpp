/*
 * Runs two probe filters through CImageFilter::Apply with different processor counts and compares
 * the results with a run on one thread. BoxFilter stands for filters whose bands get a slice of
 * the image with rows of context, FlipFilter for those whose bands write into one shared output.
 * The calling thread works on a band itself, and the other bands get filters from the registered
 * factories, so bandFiltersMade is 0 when nothing was split and one less than the thread count
 * otherwise. Faults and cancelling are switched on through ProbeParams, whose clones carry the
 * switches to the band threads.
 */
#include "FilterTestSupport.h"
#include "pimage/CImageFilterBands.h"
#include "pimage/DIBOperations.h"

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace pimage;

namespace {

// Each filter's GetFilterType must return the number its factory is registered under, or the bands
// could not make a filter of the same type.
constexpr int kBoxType = 9001;
constexpr int kFlipType = 9002;

// Written in SetUp before a filter runs, and afterwards only read, so the band threads need no
// lock for it.
std::thread::id mainThread;
std::atomic<int> bandFiltersMade{0};
std::atomic<int> runCalls{0};

struct ProbeParams : CFilterParams {
    int radius = 0;        // rows of context the box filter reads and asks for
    int failOnBandThread = 0;
    int failOnMainThread = 0;
    int throwInRun = 0;
    bool IsEqual(const CFilterParams* other) const override
    {
        // A null or differently typed argument makes the cast give null, and the objects count as
        // different.
        const auto* o = dynamic_cast<const ProbeParams*>(other);
        return o && radius == o->radius && failOnBandThread == o->failOnBandThread
               && failOnMainThread == o->failOnMainThread && throwInRun == o->throwInRun;
    }
    CFilterParams* Clone() const override { return CloneFilterParams(*this); }
};

bool shouldFail(const ProbeParams& p)
{
    // Comes before the thread test, so the throw happens on whichever thread runs the filter.
    if (p.throwInRun)
        throw std::runtime_error("filter fault");
    // With several bands some run on the calling thread and some do not, so each flag can make one
    // side fail while the other succeeds.
    const bool onMain = std::this_thread::get_id() == mainThread;
    return (onMain && p.failOnMainThread) || (!onMain && p.failOnBandThread);
}

// Split mode: each output row is the mean of the rows within `radius`,
// clamped to the image it is given, so a band gives the whole-image answer
// only when it was handed enough rows of context.
class BoxFilter : public CImageFilter {
public:
    // Images in other formats have to be converted before Run, which the last two tests use.
    BoxFilter() { supportedFormats = {PF_BGR24, PF_GREY8}; }
    int GetFilterType() const override { return kBoxType; }
    bool SupportsBands() const override { return true; }
    // Must ask for as many rows as Run reads on each side; with fewer, rows near a band's edge
    // would average the wrong neighbours.
    int BandOverlapRows(int, const CFilterParams* params) const override
    {
        const auto* p = dynamic_cast<const ProbeParams*>(params);
        return p ? p->radius : 0;
    }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override
    {
        ++runCalls;
        const auto* p = ParamsAs<ProbeParams>(params);
        if (!p || shouldFail(*p))
            return CDIBRef();
        // A false answer means the run was cancelled, and the empty image passes that on before an
        // output is allocated.
        if (!ReportRows(params, 0, source->GetHeight()))
            return CDIBRef();
        CDIBRef out = GetDIBFactoryHandle()->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                                    source->GetColorCount(), source->GetColorTable());
        const int h = source->GetHeight();
        // Exact because both accepted formats use whole bytes per pixel, 3 or 1. Averaging byte by
        // byte treats each channel separately.
        const int bytes = source->GetWidth() * source->GetBitCount() / 8;
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < bytes; ++i) {
                int sum = 0, n = 0;
                // With radius 3 in 101 rows, row 1 averages rows 0 to 4, so n is 5. The row itself
                // is always in range, so n is at least 1.
                for (int k = std::max(0, y - p->radius); k <= std::min(h - 1, y + p->radius); ++k, ++n)
                    sum += source->GetRow(k)[i];
                out->GetRow(y)[i] = std::uint8_t(sum / n);
            }
        return out;
    }
};

// Shared-output mode: a vertical flip; every row written is counted, so two
// bands writing one row show up.
std::mutex writesLock; // guards rowWrites
// A test sizes this before the run it wants counted. SetUp does not clear it, so counts from an
// earlier run stay until assign is called.
std::vector<int> rowWrites;

class FlipFilter : public CImageFilter {
public:
    int GetFilterType() const override { return kFlipType; }
    bool SupportsBands() const override { return true; }
    bool BandsShareOutput() const override { return true; }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override
    {
        ++runCalls;
        const auto* p = ParamsAs<ProbeParams>(params);
        if (!p || shouldFail(*p))
            return CDIBRef();
        const int h = source->GetHeight();
        // A destination given in the parameters means this is one band, limited to rows
        // bandFirstRow up to but not including bandEndRow. Without one, the filter makes its own
        // output and writes all of it.
        CDIBRef out = params->destination;
        int first = params->bandFirstRow, end = params->bandEndRow;
        if (out.IsEmpty()) {
            out = GetDIBFactoryHandle()->GetDIB(source->GetWidth(), h, 24);
            first = 0;
            end = h;
        }
        for (int y = first; y < end; ++y) {
            // Asked before each row and counted from the band's own first row, so a cancelled band
            // stops before writing another row.
            if (!ReportRows(params, y - first, end - first))
                return CDIBRef();
            // Row y comes from the opposite end of the image, usually from another band's range,
            // so this mode needs the whole source and not a slice.
            std::memcpy(out->GetRow(y), source->GetRow(h - 1 - y), std::size_t(source->GetStride()));
            // Protects the counters alone. The pixel rows need no lock as long as the bands do not
            // overlap.
            std::lock_guard<std::mutex> lock(writesLock);
            // Tests that do not count rows may leave the vector empty or shorter than the image.
            if (std::size_t(y) < rowWrites.size())
                ++rowWrites[std::size_t(y)];
        }
        return out;
    }
};

class BandSplitTest : public FilterTest {
protected:
    void SetUp() override
    {
        FilterTest::SetUp();
        // The test body runs on the same thread as SetUp, so this is the thread that later calls
        // Apply.
        mainThread = std::this_thread::get_id();
        bandFiltersMade = 0;
        runCalls = 0;
        // The factory counts each filter it makes, which is how the tests see whether and how far
        // a run was split.
        RegisterFilterType(kBoxType, [] { ++bandFiltersMade; return std::make_unique<BoxFilter>(); });
        RegisterFilterType(kFlipType, [] { ++bandFiltersMade; return std::make_unique<FlipFilter>(); });
    }
    void TearDown() override
    {
        // One test has already removed this type itself, so removing it a second time must do no
        // harm.
        UnregisterFilterType(kBoxType);
        UnregisterFilterType(kFlipType);
        FilterTest::TearDown();
    }
    CDIBRef runWith(int processors, CImageFilter& filter, const CDIBRef& image, const CFilterParams& params)
    {
        // Set before each run, so no run inherits the count of the one before.
        CImageFilter::SetProcessorCountForTests(processors);
        return filter.Apply(image, &params);
    }
};

} // namespace

TEST(BandRows, SharedBandsNeverOverlapTheCallingThreadsRows)
{
    struct Case { int h, threads; std::vector<std::pair<int, int>> bands; };
    // For 100 rows and 4 threads each share is 100 / 4 + 1 = 26 rows. The calling thread takes the
    // last 26, from 74, so the third band is cut from 78 to 74. With 20 rows and 8 threads the
    // share is 3, and the seventh band is left empty at 17.
    const Case cases[] = {
        {100, 4, {{0, 26}, {26, 52}, {52, 74}}},           // the calling thread takes 74..100
        {20, 8, {{0, 3}, {3, 6}, {6, 9}, {9, 12}, {12, 15}, {15, 17}, {17, 17}}},
        {21, 2, {{0, 10}}},
    };
    for (const Case& c : cases) {
        std::vector<int> cover(std::size_t(c.h), 0);
        const int k = c.h / c.threads + 1;
        // Marks the calling thread's rows first, so a band reaching into them shows up as a count
        // of 2.
        for (int y = c.h - k; y < c.h; ++y)
            ++cover[std::size_t(y)];
        for (int i = 0; i < c.threads - 1; ++i) {
            int first, end;
            CImageFilterBands::SharedBandRows(c.h, c.threads, i, &first, &end);
            EXPECT_EQ(std::make_pair(first, end), c.bands[std::size_t(i)]) << c.h << "/" << c.threads << " band " << i;
            for (int y = first; y < end; ++y)
                ++cover[std::size_t(y)];
        }
        // A 0 would be a row nobody writes, and a 2 a row written by two threads at once.
        for (int y = 0; y < c.h; ++y)
            EXPECT_EQ(cover[std::size_t(y)], 1) << "row " << y << " of " << c.h;
    }
}

TEST_F(BandSplitTest, SplitResultIsTheSameForEveryBandCount)
{
    for (int radius : {0, 3, 7}) {
        // 101 is prime, so none of the thread counts divides the rows evenly. With 16 threads a
        // band has about six rows, and a radius of 7 reaches beyond the neighbouring band.
        CDIBRef image = noise(37, 101, 24, unsigned(radius + 1));
        const std::uint64_t before = ImageChecksum(image);
        ProbeParams params;
        params.radius = radius;
        BoxFilter filter;
        bandFiltersMade = 0;
        CDIBRef one = runWith(1, filter, image, params);
        ASSERT_FALSE(one.IsEmpty());
        EXPECT_EQ(bandFiltersMade.load(), 0);
        for (int threads : {2, 3, 4, 7, 16}) {
            bandFiltersMade = 0;
            CDIBRef banded = runWith(threads, filter, image, params);
            ASSERT_FALSE(banded.IsEmpty()) << threads;
            // One fewer than the threads, because the calling thread uses the filter object it was
            // given.
            EXPECT_EQ(bandFiltersMade.load(), threads - 1);
            EXPECT_TRUE(samePixels(one, banded)) << "radius " << radius << ", " << threads << " bands";
        }
        EXPECT_EQ(ImageChecksum(image), before) << "the input was written";
    }
}

TEST_F(BandSplitTest, SharedOutputWritesEveryRowOnceForEveryBandCount)
{
    CDIBRef image = noise(19, 100, 24);
    const std::uint64_t before = ImageChecksum(image);
    ProbeParams params;
    FlipFilter filter;
    CDIBRef one = runWith(1, filter, image, params);
    ASSERT_FALSE(one.IsEmpty());
    for (int threads : {2, 4, 8, 15}) {
        // Cleared after the single-thread run and before each split, so the counts belong to this
        // run alone.
        rowWrites.assign(100, 0);
        CDIBRef banded = runWith(threads, filter, image, params);
        ASSERT_FALSE(banded.IsEmpty()) << threads;
        EXPECT_TRUE(samePixels(one, banded)) << threads;
        // Equal pixels are not proof enough: two bands writing the same row would leave the same
        // bytes.
        for (int y = 0; y < 100; ++y)
            EXPECT_EQ(rowWrites[std::size_t(y)], 1) << "row " << y << " with " << threads << " bands";
    }
    EXPECT_EQ(ImageChecksum(image), before);
}

TEST_F(BandSplitTest, ABandFailureEmptiesTheWholeResult)
{
    CDIBRef image = noise(16, 64, 24);
    struct Case { int bandThread, mainThread, throws; bool shared; };
    // Each kind of fault, on a band thread, on the calling thread, or thrown, is tried in both
    // output modes. One failing band must empty the result although the others succeed.
    const Case cases[] = {{1, 0, 0, false}, {0, 1, 0, false}, {1, 0, 0, true}, {0, 1, 0, true},
                          {0, 0, 1, false}, {0, 0, 1, true}};
    for (const Case& c : cases) {
        ProbeParams params;
        params.failOnBandThread = c.bandThread;
        params.failOnMainThread = c.mainThread;
        params.throwInRun = c.throws;
        BoxFilter box;
        FlipFilter flip;
        // The two filters are unrelated types, so one side is cast to the base class to give the
        // conditional a common type.
        CImageFilter& filter = c.shared ? static_cast<CImageFilter&>(flip) : box;
        EXPECT_TRUE(runWith(4, filter, image, params).IsEmpty())
            << c.bandThread << c.mainThread << c.throws << c.shared;
        // A throwing band says why; a band that gave nothing is a stop.
        if (c.throws) {
            EXPECT_TRUE(filter.LastError().contains(QStringLiteral("filter fault")))
                << filter.LastError().toStdString();
        }
    }
}

TEST_F(BandSplitTest, CancellingTheCallingBandStopsTheOthers)
{
    CDIBRef image = noise(8, 400, 24);
    ProbeParams params;
    // Returning 0 asks the run to stop; the next test returns 1 to let it go on.
    params.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    FlipFilter filter;
    rowWrites.assign(400, 0);
    // Only the empty result is checked. How many rows the other bands write before they stop
    // depends on timing.
    EXPECT_TRUE(runWith(4, filter, image, params).IsEmpty());
    BoxFilter box;
    EXPECT_TRUE(runWith(4, box, image, params).IsEmpty());
}

TEST_F(BandSplitTest, BandThreadsGetClonesAndTheCallerKeepsItsParameters)
{
    CDIBRef image = noise(8, 60, 24);
    ProbeParams params;
    params.radius = 2;
    // Kept in a variable so that the same pointer can be compared after the run.
    const FilterProgressCallback callback = [](void*, std::uint32_t, std::uint32_t) { return 1; };
    params.progressCallback = callback;
    FlipFilter filter;
    ASSERT_FALSE(runWith(3, filter, image, params).IsEmpty());
    // The shared output and the row ranges are put into the clones. If they leaked into the
    // caller's object, its next run would be taken for a band.
    EXPECT_TRUE(params.destination.IsEmpty());
    EXPECT_EQ(params.bandFirstRow, 0);
    EXPECT_EQ(params.bandEndRow, 0);
    EXPECT_EQ(params.progressCallback, callback);
}

TEST_F(BandSplitTest, AnUnknownTypeFailsItsBand)
{
    // The calling thread could still finish its own band, but the others can no longer make a
    // filter, so the result must be empty.
    UnregisterFilterType(kBoxType);
    CDIBRef image = noise(8, 60, 24);
    ProbeParams params;
    BoxFilter filter;
    EXPECT_TRUE(runWith(3, filter, image, params).IsEmpty());
    // A run on one thread uses the given filter directly and needs no registered type.
    EXPECT_FALSE(runWith(1, filter, image, params).IsEmpty());
}

TEST_F(BandSplitTest, ApplyDecidesWhenToSplit)
{
    struct Case { int height, radius, processors, multithreaded; bool split; };
    // The pairs sit on either side of a limit: 19 rows stay whole and 20 are split; at 30 rows on
    // 4 processors an overlap of 12 is split and 13 is not. One processor or multithreaded 0 rules
    // out a split even at 200 rows.
    const Case cases[] = {
        {19, 0, 8, 1, false}, {20, 0, 8, 1, true},  {30, 12, 4, 1, true}, {30, 13, 4, 1, false},
        {200, 0, 1, 1, false}, {200, 0, 8, 0, false},
    };
    for (const Case& c : cases) {
        CDIBRef image = noise(5, c.height, 24);
        ProbeParams params;
        params.radius = c.radius;
        params.multithreaded = c.multithreaded;
        BoxFilter filter;
        bandFiltersMade = 0;
        // Split or not, the run must give an image; the decision shows in the factory count alone.
        ASSERT_FALSE(runWith(c.processors, filter, image, params).IsEmpty()) << c.height;
        EXPECT_EQ(bandFiltersMade.load() > 0, c.split) << c.height << " rows, overlap " << c.radius;
    }
}

TEST_F(BandSplitTest, ConvertedRunsAreSplitAndConvertedBack)
{
    // A 4-bit grey image goes to the box filter (24-bit or grey 8) and back.
    CDIBRef image = noise(9, 64, 4);
    ProbeParams params;
    params.radius = 2;
    BoxFilter filter;
    CDIBRef one = runWith(1, filter, image, params);
    CDIBRef four = runWith(4, filter, image, params);
    ASSERT_FALSE(one.IsEmpty());
    ASSERT_FALSE(four.IsEmpty());
    // The caller gets its own format back, not the one the filter worked in.
    EXPECT_EQ(four->GetPixelFormat(), image->GetPixelFormat());
    EXPECT_TRUE(samePixels(one, four));
}

TEST_F(BandSplitTest, AlphaRepairKeepsTheRunOnOneThread)
{
    // 32-bit to a 24-bit filter: the alpha repair rules out bands.
    CDIBRef image = noise(6, 80, 32);
    ProbeParams params;
    BoxFilter filter;
    bandFiltersMade = 0;
    CDIBRef out = runWith(8, filter, image, params);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), PF_BGRA32);
    // 80 rows on 8 processors with no overlap would otherwise be split, so a count of 0 shows that
    // the alpha repair prevented it.
    EXPECT_EQ(bandFiltersMade.load(), 0);
    // Alpha is the fourth byte of a pixel. The filter works on 24 bits and never sees it, so it
    // has to come from the input unchanged.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(out->GetRow(y)[4 * x + 3], image->GetRow(y)[4 * x + 3]);
}
