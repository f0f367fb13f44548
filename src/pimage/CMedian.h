#pragma once

#include "pimage/TableFilter.h"

#include <cstdint>

namespace pimage {

class CMedianParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int window = 0; // 0 square 3 x 3, 1 plus, 2 diagonal cross; others count as 0
};

// The median of exactly nine values (the fixed 19-step exchange network).
std::uint8_t MedianOf9(std::uint8_t v[9]);
std::uint16_t MedianOf9(std::uint16_t v[9]);
// The lower middle value of any count (quickselect, in place).
std::uint8_t SelectMedian(std::uint8_t* v, int count);
std::uint16_t SelectMedian(std::uint16_t* v, int count);

// Per-channel median over a small window; bands share one output.
class CMedian : public CTableFilter {
public:
    CMedian() : CTableFilter("CMedian") {}
    bool HandlesAlpha(const CFilterParams*) const override { return true; }
    static int Median8(CDIB& output, const CDIB& source, const CMedianParams& params);
    static int Median16(CDIB& output, const CDIB& source, const CMedianParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
