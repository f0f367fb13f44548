#pragma once

#include "pimage/TableFilter.h"

namespace pimage {

// The develop engine's edge detector: the 3 x 3 kernel 1, 1, 1 / 1, -8, 1 /
// 1, 1, 1 through the convolution, undivided.
class CEdgeDetect : public CTableFilter {
public:
    CEdgeDetect() : CTableFilter("CEdgeDetect") {}
    static const std::vector<int>& Kernel();

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
