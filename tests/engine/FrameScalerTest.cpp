#include "engine/FfmpegSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace KerboVE;

namespace {

// A 4:2:0 picture of smooth ramps in every plane, with its planes.
struct Picture420 {
    int w, h;
    std::vector<uint8_t> y, u, v;
    Picture420(int width, int height) : w(width), h(height)
    {
        y.resize(size_t(w) * h);
        u.resize(size_t(w / 2) * (h / 2));
        v.resize(u.size());
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                y[size_t(r) * w + c] = uint8_t(16 + 120 * c / w + 80 * r / h);
        for (int r = 0; r < h / 2; ++r)
            for (int c = 0; c < w / 2; ++c) {
                u[size_t(r) * (w / 2) + c] = uint8_t(90 + 80 * c / (w / 2));
                v[size_t(r) * (w / 2) + c] = uint8_t(170 - 90 * r / (h / 2));
            }
    }
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    void wire()
    {
        planes[0] = y.data(), planes[1] = u.data(), planes[2] = v.data();
        strides[0] = w, strides[1] = strides[2] = w / 2;
    }
};

std::vector<uint8_t> toBgra(ff::FrameScaler& s, Picture420& p, int w, int h, AVPixelFormat fmt = AV_PIX_FMT_YUV420P)
{
    p.wire();
    // swscale writes whole vector blocks: rows as the engine's frames have
    // them, aligned and padded, then packed.
    const int stride = (w * 4 + 63) / 64 * 64;
    std::vector<uint8_t> rows(size_t(stride) * (h + 1));
    uint8_t* dst[4] = {rows.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    EXPECT_TRUE(s.convert(p.planes, p.strides, p.w, p.h, fmt, dst, strides, w, h, AV_PIX_FMT_BGRA));
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(rows.data() + size_t(y) * stride, size_t(w) * 4, out.data() + size_t(y) * w * 4);
    return out;
}

} // namespace

TEST(FrameScaler, HalfSizePreviewsAverageTheFullSizePicture)
{
    // A preview at half the size of a 4:2:0 source is the full-size
    // picture averaged over 2 x 2 blocks, within the rounding of the two
    // ways; a width whose half is odd goes through swscale's area
    // averaging, a little further off.
    struct Case {
        int w, h;
        AVPixelFormat fmt;
        double meanLevels, worstLevels;
    };
    for (const Case& c : {Case{640, 360, AV_PIX_FMT_YUV420P, 1.0, 3.0}, Case{320, 242, AV_PIX_FMT_YUVJ420P, 1.0, 3.0},
                          Case{322, 240, AV_PIX_FMT_YUV420P, 2.0, 6.0}}) {
        SCOPED_TRACE(c.w);
        Picture420 p(c.w, c.h);
        ff::FrameScaler full;
        const std::vector<uint8_t> big = toBgra(full, p, c.w, c.h, c.fmt);
        ff::FrameScaler preview;
        preview.setPreview(true);
        const int hw = c.w / 2, hh = c.h / 2;
        const std::vector<uint8_t> half = toBgra(preview, p, hw, hh, c.fmt);
        double worst = 0, sum = 0;
        for (int r = 0; r < hh; ++r)
            for (int x = 0; x < hw; ++x)
                for (int k = 0; k < 3; ++k) {
                    auto at = [&](int dx, int dy) { return double(big[(size_t(2 * r + dy) * c.w + 2 * x + dx) * 4 + k]); };
                    const double want = (at(0, 0) + at(1, 0) + at(0, 1) + at(1, 1)) / 4;
                    const double d = std::abs(half[(size_t(r) * hw + x) * 4 + k] - want);
                    worst = std::max(worst, d);
                    sum += d;
                }
        EXPECT_LE(sum / (double(hw) * hh * 3), c.meanLevels);
        EXPECT_LE(worst, c.worstLevels);
        // Opaque, as the full-size conversion.
        EXPECT_EQ(half[3], 255);
    }
}
