#include "pimage/CResample.h"

#include "gfx/Parallel.h"
#include "pimage/AreaResample.h"
#include "pimage/CDIBFactory.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RunD2DEffectOnDIB.h"
#include "platform/Trace.h"

#include <omp.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

namespace pimage {

namespace {

constexpr std::uint32_t kScalePropBorderMode = 3;
constexpr std::uint32_t kScaleInterpolationHighQualityCubic = 5;

gfx::EffectPtr makeScaleEffect(const CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input, int width,
                               int height)
{
    std::shared_ptr<gfx::DeviceContext> dc = wrapper ? wrapper->GetDeviceContext() : nullptr;
    gfx::EffectPtr effect;
    if (!dc || !input || !gfx::Succeeded(dc->CreateEffect("scale", &effect)) || !effect)
        return nullptr;
    const float scale[2] = {float(width) / float(input->width()), float(height) / float(input->height())};
    effect->SetValue(gfx::SCALE_PROP_SCALE, scale, sizeof(scale));
    effect->SetValue(kScalePropBorderMode, gfx::BORDER_MODE_HARD);
    effect->SetValue(gfx::SCALE_PROP_INTERPOLATION_MODE, kScaleInterpolationHighQualityCubic);
    effect->SetInput(0, input, true);
    return effect;
}

// Bytes a pixel of the result takes, for the bound on its size.
int resultBytesPerPixel(const CDIB& source)
{
    if (source.GetBitCount() == 64)
        return 8;
    if (source.GetHeader()->biCompression == kCompressionGrey16)
        return 2;
    if (source.GetPixelFormat() == PF_BGRA32)
        return 4;
    if (source.GetBitCount() <= 8 && source.IsGreyscale())
        return 1;
    return 3;
}

} // namespace

CResample::CResample()
{
    SetClassDefaults(*FindFilterClass("CResample"));
}

QSize CResample::GetOutputSize(const CDIBRef&, const CFilterParams* params) const
{
    const auto* p = dynamic_cast<const CResampleParams*>(params);
    return p ? QSize(p->width, p->height) : QSize();
}

bool CResample::SupportsFormat(int pixelFormat, const CFilterParams* params) const
{
    const auto* p = dynamic_cast<const CResampleParams*>(params);
    if (p && p->method == Area && (pixelFormat == PF_GREY8 || pixelFormat == PF_BGRA32))
        return false;
    return CImageFilter::SupportsFormat(pixelFormat, params);
}

CDIBRef CResample::ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams* params)
{
    if (supportedFormats.empty())
        return CDIBRef();
    const auto* p = dynamic_cast<const CResampleParams*>(params);
    if (p && p->method == Area)
        return ConvertDIBPixelFormat(image, PF_BGR24);
    return CImageFilter::ConvertToSupportedFormat(image, params);
}

bool CResample::HandlesAlpha(const CFilterParams* params) const
{
    const auto* p = dynamic_cast<const CResampleParams*>(params);
    return !p || p->method != Area;
}

int CResample::GetThreadCount() const
{
    return threadLimit == 1 ? 1 : 2;
}

CDIBRef CResample::IP_HighQualityCubicOnGPU(const CDIBRef& source, const CResampleParams& params)
{
    const int width = params.width, height = params.height;
    return RunD2DEffectOnDIB(this, source, width, height,
                             [width, height](const CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& input) {
                                 return makeScaleEffect(wrapper, input, width, height);
                             });
}

CDIBRef ResampleNearestGrey(const CDIBRef& source, const CResampleParams& params)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (source.IsEmpty() || !factory || params.width <= 0 || params.height <= 0)
        return CDIBRef();
    CDIBRef output = factory->GetGreyDIB(params.width, params.height);
    if (output.IsEmpty())
        return output;
    const CDIB& src = *source;
    CDIB& dst = *output;
    const int srcW = src.GetWidth(), srcH = src.GetHeight();
    const double rx = double(srcW) / params.width, ry = double(srcH) / params.height;
    // The product is rounded through single precision, half to even.
    auto nearest = [](double product, int size) {
        return std::clamp(int(std::nearbyint(float(product))), 0, size - 1);
    };
    std::atomic<int> done{0};
    std::atomic<int> stop{0};
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static) if (std::int64_t(params.width) * params.height > (1 << 16))
    for (int y = 0; y < params.height; ++y) {
        if (stop.load(std::memory_order_relaxed))
            continue;
        const std::uint8_t* in = src.GetRow(nearest(y * ry, srcH));
        std::uint8_t* out = dst.GetRow(y);
        for (int x = 0; x < params.width; ++x)
            out[x] = in[nearest(x * rx, srcW)];
        const int rows = done.fetch_add(1) + 1;
        if (y % 10 == 0 && omp_get_thread_num() == 0 && params.progressCallback
            && !params.progressCallback(params.progressContext, std::uint32_t(rows), std::uint32_t(params.height)))
            stop.store(1, std::memory_order_relaxed);
    }
    if (stop.load())
        output.Reset();
    return output;
}

CDIBRef CResample::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* given = ParamsAs<CResampleParams>(params);
    if (!given || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    // Decisions read a copy, so the method change below stays in this run.
    std::unique_ptr<CResampleParams> p(static_cast<CResampleParams*>(given->Clone()));
    if (!p || p->width <= 0 || p->height <= 0)
        return CDIBRef();
    const int format = source->GetPixelFormat();
    if (p->method == NearestGrey && format == PF_GREY8)
        return ResampleNearestGrey(source, *p);
    if (p->method == HighQualityCubic) {
        if (format == PF_BGRA32 || format == PF_RGBA64) {
            CDIBRef scaled = IP_HighQualityCubicOnGPU(source, *p);
            if (!scaled.IsEmpty())
                return scaled;
            platform::traceWarning(QStringLiteral("IP_HighQualityCubicOnGPU resampling failed to resize a %1 x %2, %3 bit "
                                           "image to %4 x %5")
                                .arg(source->GetWidth())
                                .arg(source->GetHeight())
                                .arg(source->GetBitCount())
                                .arg(p->width)
                                .arg(p->height));
        }
        p->method = Lanczos3;
    }
    if (std::int64_t(resultBytesPerPixel(*source)) * p->width * p->height > 0x7FFFFFFF)
        return CDIBRef();
    // The area method's 5 x 5 neighbourhoods need 8 pixels each way on
    // both sides; smaller images are filtered like any other method.
    const bool area = p->method == Area && p->width >= 8 && p->height >= 8 && source->GetWidth() >= 8
                      && source->GetHeight() >= 8;
    std::optional<ContiguousAllocationScope> contiguous;
    if (area)
        contiguous.emplace();
    CDIBRef output = p->destination;
    if (output.IsEmpty()) {
        CDIBFactoryHandle factory = GetDIBFactoryHandle();
        if (!factory)
            return CDIBRef();
        output = factory->GetDIB(p->width, p->height, source->GetBitCount(), source->GetColorCount(),
                                 source->GetColorTable(), nullptr,
                                 source->GetHeader()->biCompression == kCompressionGrey16);
        if (output.IsEmpty())
            return CDIBRef();
    }
    const bool ok = area ? AreaResample(*source, *output, p->areaFactor, p->areaOption, p->progressCallback,
                                        p->progressContext)
                               != 0
                         : FilteredRescale(p->method, *source, *output, *p, p->progressCallback, p->progressContext,
                                           p->progressStart, p->progressEnd, p->allowVectorPath != 0);
    if (!ok)
        output.Reset();
    return output;
}

} // namespace pimage
