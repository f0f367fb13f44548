#pragma once

#include "pimage/CDIB.h"
#include "pimage/CRowSharpener.h"

#include <cstdint>
#include <vector>

// Reduces an image while its rows arrive: a box reduction in 1/4096 steps
// along rows and columns into 24-bit colour or 8-bit grey, optionally
// sharpened.  Push source rows in order, then the last one again until
// the target height has come out.
class CRowScaler {
public:
    CRowScaler() = default;

    int Init(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int srcBitsPerPixel, bool greyOutput,
             const pimage::RGBQUAD* palette, bool sharpen);
    // 1 when an output row (dstStride bytes) was written.
    int PushRow(const std::uint8_t* row, std::uint8_t* out);
    // Reduces one row along its length only.
    void ScaleRow(const std::uint8_t* row, std::uint8_t* out);

    int DstStride() const { return dstStride_; }
    int SrcStride() const { return srcStride_; }
    int OutBitsPerPixel() const { return outBitsPerPixel_; }

private:
    void Setup();
    void AccumulateRow(const std::uint8_t* row);
    void FinishRow(const std::uint8_t* row);
    void ScaleColourRow(const std::uint8_t* in, std::uint8_t* out) const;
    void ScaleGreyRow(const std::uint8_t* in, std::uint8_t* out) const;
    // Blue, green, red of pixel x of a source row.
    void pixel(const std::uint8_t* row, int x, int bgr[3]) const;
    int greyOf(const std::uint8_t* row, int x) const;
    template <int N>
    void scaleRow(const std::uint8_t* in, std::uint8_t* out) const;

    int srcWidth_ = 0, srcHeight_ = 0, dstWidth_ = 0, dstHeight_ = 0;
    int srcBitsPerPixel_ = 0, outBitsPerPixel_ = 0;
    bool greyOutput_ = false;
    std::vector<pimage::RGBQUAD> palette_;
    std::vector<std::uint8_t> expandedRow_, verticalRow_, sharpenInput_;
    int horizontalStep_ = 0, verticalStep_ = 0;
    // 64-bit sums: a weight times a channel cannot overflow them.
    std::vector<std::int64_t> accRed_, accGreen_, accBlue_;
    int need_ = 0, weight_ = 0, rowsOut_ = 0;
    int srcStride_ = 0, dstStride_ = 0;
    bool sharpen_ = true;
    CRowSharpener sharpener_;
};
