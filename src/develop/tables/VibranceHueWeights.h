#pragma once

#include <array>
#include <vector>

namespace develop {

// Weights over hue (entry j at j x 360 / count degrees, 0 red) by which the
// develop engine scales vibrance: one table for positive vibrance, one for
// negative.  Made empty; BuildVibranceHueWeights fills it.
class CVibranceHueWeightBuilder {
public:
    const float* PositiveWeights() const { return positive_.empty() ? nullptr : positive_.data(); }
    const float* NegativeWeights() const { return negative_.empty() ? nullptr : negative_.data(); }
    int Count() const { return int(positive_.size()); }
    // How many times the tables were (re)built.
    int Builds() const { return builds_; }

private:
    friend bool BuildVibranceHueWeights(CVibranceHueWeightBuilder& builder, int, int, int, int, int);
    std::array<int, 4> controls_{-1, -1, -1, -1};
    std::vector<float> positive_, negative_;
    int builds_ = 0;
};

// (Re)builds the tables when the control values or the count changed.  The
// four control values are percentages: the weight at the centre of the skin
// hues for positive and for negative vibrance, then the weight at the skin
// band's shoulders for each (values outside 0..100 are held to it).  False
// when the tables cannot be made (a count below 1 or above 65536, or no
// memory); the builder is then empty.
bool BuildVibranceHueWeights(CVibranceHueWeightBuilder& builder, int skinPositive, int skinNegative,
                             int shoulderPositive, int shoulderNegative, int count);

} // namespace develop
