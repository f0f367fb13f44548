#pragma once

#include <cstdint>
#include <vector>

// A three-row window that sharpens rows as they stream through the row
// scaler: each output row is the middle one of the window.
class CRowSharpener {
public:
    int Init(int width, int height, int bitsPerPixel);
    // 1 when an output row was written.
    int PushRow(const std::uint8_t* row, std::uint8_t* out);

private:
    void sharpenMiddle(std::uint8_t* out) const;

    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    int stride_ = 0;
    std::vector<std::uint8_t> block_;
    std::uint8_t* rows_[3] = {nullptr, nullptr, nullptr}; // oldest, middle, newest
    int counter_ = 0;
};
