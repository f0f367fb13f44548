#include "pimage/CRowScaler.h"

#include "pimage/RowConverters.h"

#include <algorithm>
#include <cstring>

namespace {

int rowScalerMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const std::int64_t p = std::int64_t(a) * b;
    return int((p + (p >= 0 ? c / 2 : -c / 2)) / c);
}

int strideOf(int bits, int width)
{
    return (bits * width + 31) / 32 * 4;
}

} // namespace

int CRowScaler::Init(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int srcBitsPerPixel, bool greyOutput,
                     const pimage::RGBQUAD* palette, bool sharpen)
{
    // Sides beyond any image's keep the row sizes and strides in range.
    const int side = int(pimage::kMaxDIBSide);
    srcWidth_ = std::clamp(srcWidth, 1, side);
    srcHeight_ = std::clamp(srcHeight, 1, side);
    dstWidth_ = std::clamp(dstWidth, 1, side);
    dstHeight_ = std::clamp(dstHeight, 1, side);
    srcBitsPerPixel_ = srcBitsPerPixel;
    greyOutput_ = greyOutput;
    outBitsPerPixel_ = greyOutput ? 8 : 24;
    sharpen_ = sharpen;
    palette_.clear();
    if (srcBitsPerPixel >= 1 && srcBitsPerPixel <= 8) {
        palette_.assign(std::size_t(1) << srcBitsPerPixel, pimage::RGBQUAD{0, 0, 0, 0});
        if (palette)
            std::copy(palette, palette + palette_.size(), palette_.begin());
        else
            for (std::size_t i = 0; i < palette_.size(); ++i) {
                const auto v = std::uint8_t(i * 255 / (palette_.size() - 1));
                palette_[i] = pimage::RGBQUAD{v, v, v, 0};
            }
    }
    Setup();
    return 0;
}

void CRowScaler::Setup()
{
    srcStride_ = strideOf(srcBitsPerPixel_, srcWidth_);
    dstStride_ = strideOf(outBitsPerPixel_, dstWidth_);
    accRed_.assign(std::size_t(srcWidth_), 0);
    accGreen_.assign(std::size_t(srcWidth_), 0);
    accBlue_.assign(std::size_t(srcWidth_), 0);
    expandedRow_.assign(std::size_t(srcWidth_) * 4, 0);
    verticalRow_.assign(std::size_t(srcWidth_) * 4, 0);
    sharpenInput_.assign(std::size_t(dstStride_) + 3, 0);
    // A step of 0 (a source thousands of times the target) would never
    // complete a row.
    horizontalStep_ = std::max(1, rowScalerMulDiv(dstWidth_, 4096, srcWidth_));
    verticalStep_ = std::max(1, rowScalerMulDiv(dstHeight_, 4096, srcHeight_));
    weight_ = verticalStep_;
    need_ = 2048;
    rowsOut_ = 0;
    if (sharpen_)
        sharpener_.Init(dstWidth_, dstHeight_, outBitsPerPixel_);
}

int CRowScaler::greyOf(const std::uint8_t* row, int x) const
{
    int index;
    switch (srcBitsPerPixel_) {
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4); break;
    case 8: index = row[x]; break;
    default: return 0;
    }
    return palette_[std::size_t(index)].rgbGreen;
}

void CRowScaler::pixel(const std::uint8_t* row, int x, int bgr[3]) const
{
    switch (srcBitsPerPixel_) {
    case 1:
    case 4:
    case 8: {
        const int index = srcBitsPerPixel_ == 8 ? row[x]
                          : srcBitsPerPixel_ == 4 ? ((x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4))
                                                  : (row[x / 8] >> (7 - x % 8)) & 1;
        const pimage::RGBQUAD& q = palette_[std::size_t(index)];
        bgr[0] = q.rgbBlue, bgr[1] = q.rgbGreen, bgr[2] = q.rgbRed;
        break;
    }
    case 16: {
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        bgr[0] = ((v & 31) * 255 + 16) / 31;
        bgr[1] = (((v >> 5) & 31) * 255 + 16) / 31;
        bgr[2] = (((v >> 10) & 31) * 255 + 16) / 31;
        break;
    }
    case 24:
        bgr[0] = row[3 * x], bgr[1] = row[3 * x + 1], bgr[2] = row[3 * x + 2];
        break;
    default:
        bgr[0] = bgr[1] = bgr[2] = 0;
    }
}

void CRowScaler::AccumulateRow(const std::uint8_t* row)
{
    const std::int64_t w = weight_;
    for (int x = 0; x < srcWidth_; ++x) {
        if (greyOutput_) {
            accGreen_[std::size_t(x)] += w * greyOf(row, x);
        } else {
            int bgr[3];
            pixel(row, x, bgr);
            accBlue_[std::size_t(x)] += w * bgr[0];
            accGreen_[std::size_t(x)] += w * bgr[1];
            accRed_[std::size_t(x)] += w * bgr[2];
        }
    }
}

void CRowScaler::FinishRow(const std::uint8_t* row)
{
    const std::int64_t n = need_;
    const int shift = rowsOut_ == 0 ? 11 : 12;
    for (int x = 0; x < srcWidth_; ++x) {
        const std::size_t i = std::size_t(x);
        if (greyOutput_) {
            verticalRow_[i] = std::uint8_t(std::min<std::int64_t>(255, (greyOf(row, x) * n + accGreen_[i]) >> shift));
            accGreen_[i] = 2048;
        } else {
            int bgr[3];
            pixel(row, x, bgr);
            verticalRow_[3 * i] = std::uint8_t(std::min<std::int64_t>(255, (bgr[0] * n + accBlue_[i]) >> shift));
            verticalRow_[3 * i + 1] = std::uint8_t(std::min<std::int64_t>(255, (bgr[1] * n + accGreen_[i]) >> shift));
            verticalRow_[3 * i + 2] = std::uint8_t(std::min<std::int64_t>(255, (bgr[2] * n + accRed_[i]) >> shift));
            accBlue_[i] = accGreen_[i] = accRed_[i] = 2048;
        }
    }
    ++rowsOut_;
}

template <int N>
void CRowScaler::scaleRow(const std::uint8_t* in, std::uint8_t* out) const
{
    if (dstWidth_ == srcWidth_) {
        std::memcpy(out, in, std::size_t(dstWidth_) * N);
        return;
    }
    std::int64_t sums[N];
    std::fill(sums, sums + N, 0);
    std::int64_t w = horizontalStep_;
    std::int64_t need = 2048;
    int left = dstWidth_;
    int written = 0;
    const std::uint8_t* p = in;
    // Each source pixel may complete output pixels; source pixels are never
    // read past the row's end.
    for (int x = 0; x < srcWidth_ && left > 0; ++x, p += N) {
        while (w >= need && left > 0) {
            const int shift = written == 0 ? 11 : 12;
            for (int c = 0; c < N; ++c) {
                out[written * N + c] = std::uint8_t(std::min<std::int64_t>(255, (sums[c] + p[c] * need) >> shift));
                sums[c] = 2048;
            }
            w -= need;
            need = 4096;
            ++written;
            --left;
        }
        for (int c = 0; c < N; ++c)
            sums[c] += p[c] * w;
        need -= w;
        w = horizontalStep_;
    }
    // Rounding of the step can leave the last output pixels short of
    // weight: they take the last source pixel.
    const std::uint8_t* last = in + std::size_t(srcWidth_ - 1) * N;
    for (; left > 0; --left, ++written)
        std::memcpy(out + written * N, last, N);
}

void CRowScaler::ScaleColourRow(const std::uint8_t* in, std::uint8_t* out) const
{
    scaleRow<3>(in, out);
}

void CRowScaler::ScaleGreyRow(const std::uint8_t* in, std::uint8_t* out) const
{
    scaleRow<1>(in, out);
}

int CRowScaler::PushRow(const std::uint8_t* row, std::uint8_t* out)
{
    if (rowsOut_ >= dstHeight_) {
        if (sharpen_)
            return sharpener_.PushRow(sharpenInput_.data(), out);
        return 0;
    }
    int result = 0;
    if (weight_ >= need_) {
        FinishRow(row);
        std::uint8_t* target = sharpen_ ? sharpenInput_.data() : out;
        if (greyOutput_)
            ScaleGreyRow(verticalRow_.data(), target);
        else
            ScaleColourRow(verticalRow_.data(), target);
        weight_ -= need_;
        need_ += 4096;
        result = sharpen_ ? sharpener_.PushRow(sharpenInput_.data(), out) : 1;
    }
    AccumulateRow(row);
    need_ -= verticalStep_;
    weight_ = verticalStep_;
    return result;
}

void CRowScaler::ScaleRow(const std::uint8_t* row, std::uint8_t* out)
{
    if (greyOutput_) {
        if (srcBitsPerPixel_ == 8) {
            ScaleGreyRow(row, out);
        } else {
            for (int x = 0; x < srcWidth_; ++x)
                expandedRow_[std::size_t(x)] = std::uint8_t(greyOf(row, x));
            ScaleGreyRow(expandedRow_.data(), out);
        }
        return;
    }
    switch (srcBitsPerPixel_) {
    case 1: pimage::ConvertRow1BitTo24(row, expandedRow_.data(), srcWidth_, palette_.data()); break;
    case 4: pimage::ConvertRow4BitTo24(row, expandedRow_.data(), srcWidth_, palette_.data()); break;
    case 8: pimage::ConvertRow8BitTo24(row, expandedRow_.data(), srcWidth_, palette_.data()); break;
    case 16: pimage::ConvertRow555To24(row, expandedRow_.data(), srcWidth_); break;
    case 24: ScaleColourRow(row, out); return;
    default: std::memset(out, 0, std::size_t(dstStride_)); return;
    }
    ScaleColourRow(expandedRow_.data(), out);
}
