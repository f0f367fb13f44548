#include "pimage/CResample.h"

#include "pimage/ClassicFilterParams.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/SeparableFilter.h"
#include "platform/Trace.h"

#include <cmath>
#include <numbers>

namespace pimage {

namespace {

constexpr int kAreaSampling = 7;
constexpr int kGpuCubic = 9;

double lanczos3(double t)
{
    t = std::fabs(t);
    if (t < 1e-9)
        return 1.0;
    if (t >= 3.0)
        return 0.0;
    const double a = std::numbers::pi * t;
    return 3.0 * std::sin(a) * std::sin(a / 3.0) / (a * a);
}

std::vector<FilterTap> lanczosTaps(int outSize, int inSize)
{
    const double scale = double(inSize) / outSize;
    const double stretch = std::max(1.0, scale);
    const double support = 3.0 * stretch;
    return MakeFilterTaps(outSize, inSize, false, [&](int o) {
        const double centre = (o + 0.5) * scale - 0.5;
        RawTaps raw;
        for (int i = int(std::floor(centre - support)); i <= int(std::ceil(centre + support)); ++i)
            raw.emplace_back(i, float(lanczos3((i - centre) / stretch)));
        return raw;
    });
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
    if (p && p->method == kAreaSampling && (pixelFormat == PF_GREY8 || pixelFormat == PF_BGRA32))
        return false;
    return CImageFilter::SupportsFormat(pixelFormat, params);
}

CDIBRef CResample::ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams* params)
{
    const auto* p = dynamic_cast<const CResampleParams*>(params);
    if (p && p->method == kAreaSampling)
        return ConvertDIBPixelFormat(image, PF_BGR24);
    return CImageFilter::ConvertToSupportedFormat(image, params);
}

bool CResample::HandlesAlpha(const CFilterParams* params) const
{
    const auto* p = dynamic_cast<const CResampleParams*>(params);
    return !p || p->method != kAreaSampling;
}

int CResample::GetThreadCount() const
{
    return threadLimit == 1 ? 1 : 2;
}

CDIBRef CResample::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CResampleParams>(params);
    if (!p || source.IsEmpty() || p->width <= 0 || p->height <= 0)
        return CDIBRef();
    const std::int64_t bytes = DIBStride(p->width, source->GetBitCount(), source->GetBitCount() == 32) * p->height;
    if (bytes <= 0 || bytes > 0x7FFFFFFF)
        return CDIBRef();
    if (p->method == kGpuCubic)
        platform::trace(QStringLiteral("IP_HighQualityCubicOnGPU resampling failed to resize a %1 x %2, %3 bit image "
                                       "to %4 x %5")
                            .arg(source->GetWidth())
                            .arg(source->GetHeight())
                            .arg(source->GetBitCount())
                            .arg(p->width)
                            .arg(p->height));
    return ApplySeparableFilter(source, lanczosTaps(p->width, source->GetWidth()),
                                lanczosTaps(p->height, source->GetHeight()), p);
}

} // namespace pimage
