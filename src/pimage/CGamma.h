#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/TableFilter.h"

#include <array>
#include <cstdint>

namespace pimage {

// Display-gamma lookups for 8-bit channels and 5-bit channels of 5-5-5
// pixels.  Gamma 1.0 is deliberately not the identity: the tables are built
// as i / 255 raised and scaled back, truncated, which puts 24 byte values
// one lower.
class CGammaTable {
public:
    CGammaTable();
    void SetGamma(double gamma);
    void ApplyToRow32(std::uint8_t* entries, int count) const;
    void ApplyToRow16(const std::uint16_t* source, std::uint16_t* destination, int count) const;
    void ApplyToRow24(const std::uint8_t* source, std::uint8_t* destination, int count) const;

    double gamma = 0.0;
    std::array<std::uint8_t, 256> byteTable{};
    std::array<std::uint16_t, 32> fiveBitTable{};
};

// Gamma of pictures of 16 bits per pixel or less; palette pictures get a
// corrected colour table.
class CGamma : public CTableFilter {
public:
    CGamma() : CTableFilter("CGamma") {}
    static int ApplyGamma(CDIB& destination, const CDIB& source, const CGammaParams& params);

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
