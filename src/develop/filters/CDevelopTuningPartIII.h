#pragma once

#include "pimage/CImageFilter.h"
#include "pimage/DevelopFilterParams.h"

#include <cstdint>
#include <vector>

namespace develop {

using pimage::CDevelopTuningPartIIIParams;

// Clarity, soft focus, the post-crop vignette, a colour-space step with a
// clipping warning and the tuning-mask overlay in one pass over the pixels,
// clarity and soft focus sharing one blurred copy of the source.
//
// Parameter fields: clarityStrength the global clarity, clarityRadius the
// blur radius, softClip the clipping warning with softClipOption the shadow
// and softClipLimit the highlight clip level, engineFlag the mask overlay,
// option1 and option2 the transfer curves around colorMatrix, imageSize the
// full picture, regionRect where this image lies in it and frameRect the
// crop (the processed region and the vignette's box), all top-down.
class CDevelopTuningPartIII : public pimage::CImageFilter {
public:
    CDevelopTuningPartIII();
    int GetFilterType() const override { return 52; }
    int GetNameStringID() const override { return 8134; }

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;

private:
    template <typename Sample>
    bool body(const pimage::CDIBRef& output, const CDevelopTuningPartIIIParams& p);

    std::vector<double> midtoneWeights_;
    std::vector<double> differenceRamp_;
    std::vector<std::int32_t> decodeTable_;
    std::vector<std::int32_t> encodeTable_;
};

} // namespace develop
