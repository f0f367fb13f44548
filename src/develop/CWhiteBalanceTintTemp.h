#pragma once

#include "pimage/CImageFilter.h"

namespace develop {

class CWhiteBalanceTintTempParams : public pimage::CFilterParams {
public:
    bool IsEqual(const pimage::CFilterParams* other) const override;
    pimage::CFilterParams* Clone() const override;
    float TemperatureOffset = 0; // -1..1
    float TintOffset = 0;        // -1..1
    float Amount = 1;            // 1: the full correction
};

// Takes the colour cast of a temperature and tint out of the picture: each
// channel divided by its gain, the less the brighter the pixel, so that
// highlights keep their white.  32-bit and 64-bit pictures, alpha copied.
class CWhiteBalanceTintTemp : public pimage::CImageFilter {
public:
    CWhiteBalanceTintTemp();
    ~CWhiteBalanceTintTemp() override;

protected:
    pimage::CDIBRef Run(const pimage::CDIBRef& source, const pimage::CFilterParams* params) override;
};

} // namespace develop
