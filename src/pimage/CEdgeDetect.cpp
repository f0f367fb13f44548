/*
 * Hands edge detection to CConvolve with a fixed kernel whose weights add up to 0, so an even area
 * has a weighted sum of 0.
 */
#include "pimage/CEdgeDetect.h"

#include "pimage/ConvolutionFilters.h"

namespace pimage {

const std::vector<int>& CEdgeDetect::Kernel()
{
    static const std::vector<int> kKernel = {1, 1, 1, 1, -8, 1, 1, 1, 1};
    return kKernel;
}

CDIBRef CEdgeDetect::Run(const CDIBRef& source, const CFilterParams* params)
{
    if (!params || source.IsEmpty())
        return CDIBRef();
    CConvolve convolve;
    CConvolveParams local;
    // Only the kernel and progress fields are passed on; the others keep CConvolveParams'
    // defaults.
    local.kernel = Kernel();
    local.progressCallback = params->progressCallback;
    local.progressContext = params->progressContext;
    local.progressStart = params->progressStart;
    local.progressEnd = params->progressEnd;
    return convolve.Apply(source, &local);
}

} // namespace pimage
