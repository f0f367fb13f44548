#include "pimage/CGaussianBlur.h"

#include "pimage/CDIBFactory.h"
#include "pimage/ClassicFilterParams.h"
#include "pimage/FilterClassTable.h"
#include "pimage/SeparableFilter.h"

#include <cmath>

namespace pimage {

CGaussianBlur::CGaussianBlur()
{
    SetClassDefaults(*FindFilterClass("CGaussianBlur"));
}

CDIBRef CGaussianBlur::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = ParamsAs<CGaussianBlurParams>(params);
    if (!p || source.IsEmpty() || !(p->radius >= 0.0f))
        return CDIBRef();
    const double sigma = p->radius;
    if (sigma < 1e-3) {
        CDIBFactoryHandle factory = GetDIBFactoryHandle();
        return factory ? factory->CopyDIB(source) : CDIBRef();
    }
    const int half = int(std::ceil(3.0 * sigma));
    std::vector<float> kernel(std::size_t(2 * half + 1));
    for (int i = -half; i <= half; ++i)
        kernel[std::size_t(i + half)] = float(std::exp(-double(i) * i / (2.0 * sigma * sigma)));
    auto taps = [&](int size) {
        return MakeFilterTaps(size, size, p->normalizeEdges != 0, [&](int o) {
            RawTaps raw;
            for (int i = -half; i <= half; ++i)
                raw.emplace_back(o + i, kernel[std::size_t(i + half)]);
            return raw;
        });
    };
    return ApplySeparableFilter(source, taps(source->GetWidth()), taps(source->GetHeight()), p);
}

} // namespace pimage
