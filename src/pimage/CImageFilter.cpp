/*
 * Runs an image filter from start to finish around a subclass's own Run. Apply checks its
 * arguments, converts the image to a format the filter takes, chooses between bands and a single
 * run, and turns exceptions into an empty result with a reason. The single run goes through
 * runOnce, which converts back and repairs alpha; it and the alpha pass both reach Run through
 * callRun, which holds the input in currentInput. The HSL cache reads that same currentInput, as
 * does the blur cache when it gets no image of its own.
 */
#include "pimage/CImageFilter.h"

#include "pimage/CDIBFactory.h"
#include "pimage/CImageFilterBands.h"
#include "pimage/DIBOperations.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "platform/Trace.h"
#include "platform/UsableProcessors.h"

#include <algorithm>
#include <atomic>

namespace pimage {

namespace {
// Zero means no override; ProcessorCount then asks the platform.
std::atomic<int> processorOverride{0};

// Runs a filter with its input in currentInput for the duration, as every
// filter's own functions and the caches expect.
struct InputScope {
    InputScope(CDIBRef& slot, const CDIBRef& input, CImageFilter& filter)
        : slot_(slot)
        , filter_(filter)
    {
        slot_ = input;
    }
    // Also runs when Run throws, so the input is released in that case too. The slot is emptied,
    // not put back to a former value, so callRun must not be nested on one filter.
    ~InputScope() { filter_.ReleaseInput(); }
    CDIBRef& slot_;
    CImageFilter& filter_;
};
} // namespace

CImageFilter::CImageFilter() = default;

CImageFilter::~CImageFilter()
{
    ClearCaches();
}

void CImageFilter::SetClassDefaults(const FilterClassInfo& info)
{
    supportedFormats = info.formats;
    alphaMode = info.alphaMode;
    threadLimit = info.threadLimit;
}

void CImageFilter::SetCacheEnabled(bool enable)
{
    // Switching off empties both caches at once; switching on keeps what they hold.
    if (!enable)
        ClearCaches();
    cacheEnabled = enable ? 1 : 0;
}

void CImageFilter::ClearCaches()
{
    blurCache.Clear();
    hslBuffer.Clear();
}

bool CImageFilter::SupportsFormat(int pixelFormat, const CFilterParams*) const
{
    return std::find(supportedFormats.begin(), supportedFormats.end(), pixelFormat) != supportedFormats.end();
}

QSize CImageFilter::GetOutputSize(const CDIBRef& source, const CFilterParams*) const
{
    return source.IsEmpty() ? QSize() : source->GetSize();
}

int CImageFilter::GetNameStringID() const
{
    return kUnknownFilterNameId;
}

void CImageFilter::ReleaseInput()
{
    currentInput.Reset();
}

bool CImageFilter::HandlesAlpha(const CFilterParams* params) const
{
    // By default, taking a 32- or 64-bit format with alpha counts as handling alpha.
    return SupportsFormat(PF_BGRA32, params) || SupportsFormat(PF_RGBA64, params);
}

void CImageFilter::SetProcessorCountForTests(int count)
{
    processorOverride.store(std::max(0, count));
}

int CImageFilter::ProcessorCount()
{
    if (const int forced = processorOverride.load())
        return forced;
    return platform::usableProcessors();
}

int CImageFilter::GetThreadCount() const
{
    const int n = ProcessorCount();
    // A limit of -1 means none. With 8 processors a limit of 4 gives 4 threads; with 2 processors
    // it gives 2.
    return threadLimit != -1 && n >= threadLimit ? threadLimit : n;
}

CDIBRef CImageFilter::ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams*)
{
    if (supportedFormats.empty() || image.IsEmpty())
        return CDIBRef();
    const int target =
        ChooseNearestPixelFormat(image->GetPixelFormat(), supportedFormats.data(), int(supportedFormats.size()));
    if (target <= 0)
        return CDIBRef();
    return ConvertDIBPixelFormat(image, target);
}

bool CImageFilter::FilterAlphaChannel(const CDIBRef& source, const CDIBRef& result, const CFilterParams* params)
{
    bool ok = false;
    CDIBRef alpha = ExtractAlphaChannel(source);
    // The extracted channel has a pixel format of its own, which the filter may not take even
    // though it took the colour image.
    if (!alpha.IsEmpty() && !SupportsFormat(alpha->GetPixelFormat(), params))
        alpha = ConvertToSupportedFormat(alpha, params);
    if (!alpha.IsEmpty()) {
        // No cache of the colour run may serve the alpha image.
        SetCacheEnabled(false);
        CDIBRef grey = callRun(alpha, params);
        const int format = grey.IsEmpty() ? 0 : grey->GetPixelFormat();
        // The filter may return something other than grey; the mask is then brought to grey at the
        // result's depth.
        if (format && format != PF_GREY8 && format != PF_GREY16)
            grey = ConvertDIBPixelFormat(grey, result->IsSixteenBitsPerChannel() ? PF_GREY16 : PF_GREY8);
        ok = !grey.IsEmpty() && SetAlphaFromMask(grey, result);
    }
    // Drops whatever the alpha run put in the caches, so that no later run is served from it.
    // Caching stays off afterwards.
    SetCacheEnabled(false);
    return ok;
}

bool CImageFilter::ReportRows(const CFilterParams* params, int done, int total)
{
    if (!params || !params->progressCallback)
        return true;
    // Negative counts are raised to 0 first, since -1 would become 4294967295 as an unsigned
    // value.
    return params->progressCallback(params->progressContext, std::uint32_t(std::max(0, done)),
                                    std::uint32_t(std::max(0, total)))
           != 0;
}

CDIBRef CImageFilter::GetBlurredImage(const CDIBRef& image, float radius, int alternateKernel,
                                      FilterProgressCallback callback, void* context, double start, double end)
{
    return blurCache.Get(image.IsEmpty() ? currentInput : image, radius, alternateKernel, callback, context, start,
                         end);
}

HSLTriple* CImageFilter::GetHSLBuffer(FilterProgressCallback callback, void* context)
{
    return hslBuffer.GetOrBuild(currentInput, callback, context);
}

CDIBRef CImageFilter::callRun(const CDIBRef& input, const CFilterParams* params)
{
    InputScope scope(currentInput, input, *this);
    return Run(input, params);
}

CDIBRef CImageFilter::runOnce(const CDIBRef& working, const CDIBRef& source, const CFilterParams* params,
                              bool converted, bool repair)
{
    CDIBRef work = working;
    CDIBRef result;
    try {
        result = callRun(work, params);
        if (converted) {
            work.Reset();
            if (!result.IsEmpty()) {
                // Converting back comes before the alpha repair, so that the repair works on an
                // image in the source's own format.
                result = ConvertDIBPixelFormat(result, source->GetPixelFormat());
                if (result.IsEmpty()) {
                    fail(QStringLiteral("the result could not be converted back to the source's pixel format"));
                    return CDIBRef();
                }
            }
        }
        if (!result.IsEmpty() && repair) {
            bool repaired = true;
            // Mode 0 takes over the source's alpha unchanged, 2 sends it through the filter and 3
            // makes the image opaque; other modes leave the result as Run made it.
            switch (alphaMode) {
            case 0: CopyAlphaChannel(source, result); break;
            case 2: repaired = FilterAlphaChannel(source, result, params); break;
            case 3: SetDIBAlpha(result, 1.0f); break;
            default: break;
            }
            // Without its alpha channel the image is not finished.
            if (!repaired) {
                fail(QStringLiteral("the alpha channel could not be filtered"));
                return CDIBRef();
            }
        }
    } catch (...) {
        // Whatever the run made so far is not the filtered image.
        fail(QStringLiteral("the filter failed: ") + platform::currentExceptionText());
        return CDIBRef();
    }
    // Empty without a reason when Run itself returned nothing, because that is also how a stop
    // asked for by the caller looks.
    return result;
}

void CImageFilter::fail(const QString& reason)
{
    lastError_ = reason;
    platform::traceWarning(QStringLiteral("image filter %1: %2").arg(GetFilterType()).arg(reason));
}

CDIBRef CImageFilter::Apply(const CDIBRef& source, const CFilterParams* params)
{
    lastError_.clear();
    if (source.IsEmpty() || !source->GetHeader()) {
        fail(QStringLiteral("there is no image to filter"));
        return CDIBRef();
    }
    if (!params) {
        fail(QStringLiteral("the filter has no parameters"));
        return CDIBRef();
    }
    try {
        CDIBFactoryHandle factory = GetDIBFactoryHandle();
        const int flags = source->GetUserFlags();
        const int sourceFormat = source->GetPixelFormat();
        CDIBRef work = source;
        bool converted = false;
        if (params->convertFormat && !SupportsFormat(sourceFormat, params)) {
            work = ConvertToSupportedFormat(source, params);
            if (work.IsEmpty()) {
                fail(QStringLiteral("the image could not be converted to a pixel format the filter takes"));
                return CDIBRef();
            }
            converted = true;
        }
        // Alpha needs repair when the filter does not handle it, or when the conversion dropped it
        // before the filter could.
        const bool repair = source->HasAlpha() && (!HandlesAlpha(params) || (converted && !work->HasAlpha()));
        const int threads = GetThreadCount();
        const int h = work->GetHeight();
        const int overlap = BandOverlapRows(h, params);
        // At least a fifth of the height must remain after taking off the overlap twice. With 100
        // rows an overlap of 41 leaves 18, which is under 20, so the image runs whole.
        const bool tooSmall = double(h - 2 * overlap) < 0.2 * double(h) || h < 20;
        CDIBRef result;
        // A needed alpha repair rules out bands, because CImageFilterBands converts the format
        // back but has no alpha step.
        if (params->multithreaded && SupportsBands() && threads >= 2 && !tooSmall && !repair) {
            QString bandError;
            result = CImageFilterBands::Run(*this, work, converted, sourceFormat, threads, params, &bandError);
            if (result.IsEmpty() && !bandError.isEmpty())
                fail(bandError);
        } else
            result = runOnce(work, source, params, converted, repair);
        if (!result.IsEmpty())
            result->AddUserFlags(flags);
        return result;
    } catch (...) {
        // Catches what runOnce does not handle itself, such as a throw from the conversion, the
        // filter's queries or the band set-up.
        fail(QStringLiteral("the filter failed: ") + platform::currentExceptionText());
        return CDIBRef();
    }
}

} // namespace pimage
