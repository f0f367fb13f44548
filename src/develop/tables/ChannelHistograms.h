#pragma once

#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"

#include <vector>

namespace develop {

// Luma of 8-bit channels, as every develop stage weighs them.
inline int Luma8(int red, int green, int blue)
{
    return (306 * red + 601 * green + 117 * blue) >> 10;
}

// Fills the given arrays (any may be null) with the red, green, blue and
// luma counts of the image: 65536 bins for 64-bit images, 256 otherwise.
// False for a format it does not read or when progress answers 0.
bool ComputeHistogram(const pimage::CDIB& image, int* red, int* green, int* blue, int* luma,
                      pimage::FilterProgressCallback progress = nullptr, void* context = nullptr);

// Four channel histograms of one bin count and their largest counts.
struct CChannelHistogram {
    CChannelHistogram();
    // Cleared, n bins, valid.
    void Resize(int n);
    // 0 also returns to 256 cleared bins.
    void SetValid(int valid);
    void UpdateMaxima();
    // 65536 bins to 256, each the sum of 256 neighbours.
    void ReduceTo256();

    int BinCount = 256;
    int Valid = 0;
    std::vector<int> Red, Green, Blue, Luma;
    int MaxRed = 0, MaxGreen = 0, MaxBlue = 0, MaxLuma = 0;
};

// Three histograms in slots; slot -1 means the current one.
class CHistogramSet {
public:
    static constexpr int kSlots = 3;

    bool Compute(const pimage::CDIBRef& image, int slot = -1);
    bool SetHistogram(const int* red, const int* green, const int* blue, const int* luma, int binCount,
                      int pixelCount, int slot = -1);
    void SetValid(int slot, int valid);
    // The share of pixels at the top and at the bottom bin of the current
    // slot (luma for grey pictures, the channels' mean otherwise); nothing
    // written while the slot is invalid.
    void GetClippingFractions(double* high, double* low) const;

    const CChannelHistogram& Slot(int slot) const { return slots_[index(slot)]; }
    void SetCurrentSlot(int slot) { current_ = index(slot); }

    int BinCount = 256;
    int PixelCount = 0;
    int IsGrey = 0;

private:
    int index(int slot) const { return slot >= 0 && slot < kSlots ? slot : current_; }
    bool invalid(CChannelHistogram& h);

    CChannelHistogram slots_[kSlots];
    int current_ = 0;
};

} // namespace develop
