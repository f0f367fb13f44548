#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

#include <array>

namespace pimage {

class CSolarizeParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int threshold = 128; // 0 .. 255
    int invertAbove = 1;
};

class CThresholdParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int threshold = 128;
    int keepColors = 0;
};

class CPosterizeParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int levels = 4; // 2 .. 255
};

class CAddNoiseParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int density = 500; // 1 .. 1000, about density / 1024 of the pixels
    int amount = 32;   // 1 .. 255
    int addTint = 0;
    int useReferenceColor = 0;
    int monochrome = 0;
    COLORREF tintLimit = 0;
    COLORREF referenceColor = 0;
    int seed = 1; // 1 .. 999
};

class CSolarize : public CTableFilter {
public:
    CSolarize() : CTableFilter("CSolarize") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

class CThreshold : public CTableFilter {
public:
    CThreshold() : CTableFilter("CThreshold") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

class CPosterize : public CTableFilter {
public:
    CPosterize() : CTableFilter("CPosterize") {}
    static std::array<std::uint8_t, 256> Table(int levels);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Random noise from a generator per row started from the seed and the row,
// so the picture does not depend on how it is split: the filter runs its
// own row loop instead of bands (a band does not know where its rows lie).
class CAddNoise : public CTableFilter {
public:
    CAddNoise() : CTableFilter("CAddNoise") {}
    bool SupportsBands() const override { return false; }

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
