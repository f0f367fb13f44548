/*
 * Sharpens an image with a 3 by 3 filter as its rows stream in, one row behind the input. PushRow
 * copies each row into a window of three buffers sized by Init, and filters once three rows are
 * in. The first and last rows come out unchanged; one extra call after the last row brings that
 * one out.
 */
#include "pimage/CRowSharpener.h"

#include <cstring>

int CRowSharpener::Init(int width, int height, int bitsPerPixel)
{
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    stride_ = (bitsPerPixel * width + 31) / 32 * 4;
    block_.assign(std::size_t(stride_) * 3, 0);
    for (int i = 0; i < 3; ++i)
        rows_[i] = block_.data() + std::size_t(stride_) * std::size_t(i);
    counter_ = 0;
    return 0;
}

int CRowSharpener::PushRow(const std::uint8_t* row, std::uint8_t* out)
{
    if (width_ < 3 || height_ < 3) {
        std::memcpy(out, row, std::size_t(stride_));
        return 1;
    }
    ++counter_;
    // Calls past the last row store nothing, so it stays in rows_[2] for the extra call.
    if (counter_ <= height_) {
        std::uint8_t* oldest = rows_[0];
        std::memcpy(oldest, row, std::size_t(stride_));
        rows_[0] = rows_[1];
        rows_[1] = rows_[2];
        rows_[2] = oldest;
    }
    if (counter_ == 1)
        return 0;
    if (counter_ == 2) {
        std::memcpy(out, rows_[1], std::size_t(stride_)); // the first row, unchanged
        return 1;
    }
    if (counter_ == height_ + 1) {
        std::memcpy(out, rows_[2], std::size_t(stride_)); // the last row, unchanged
        return 1;
    }
    if (counter_ > height_ + 1)
        return 0;
    sharpenMiddle(out);
    return 1;
}

void CRowSharpener::sharpenMiddle(std::uint8_t* out) const
{
    const int bpp = bitsPerPixel_ == 24 ? 3 : 1;
    const std::uint8_t* up = rows_[0];
    const std::uint8_t* mid = rows_[1];
    const std::uint8_t* down = rows_[2];
    std::memcpy(out, mid, std::size_t(stride_));
    for (int x = 1; x < width_ - 1; ++x)
        for (int c = 0; c < bpp; ++c) {
            const int i = x * bpp + c;
            // The weights sum to 16 (28 - 8 - 4), so a flat area of 100 gives 1600, and (1600 + 7)
            // >> 4 is 100 again.
            int v = 28 * mid[i] - 2 * (up[i] + down[i] + mid[i - bpp] + mid[i + bpp]) -
                    (up[i - bpp] + up[i + bpp] + down[i - bpp] + down[i + bpp]);
            out[i] = v < 0 ? 0 : v <= 4080 ? std::uint8_t((v + 7) >> 4) : 255;
        }
}
