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

TEST(FrameScaler, HalfAndQuarterPreviewsAverageTheFullSizePicture)
{
    // A preview at a half or a quarter of a 4:2:0 source is the full-size
    // picture averaged over k x k blocks, within the rounding of the two
    // ways; a size that does not divide evenly goes through swscale's area
    // averaging, a little further off.
    struct Case {
        int w, h, k;
        AVPixelFormat fmt;
        double meanLevels, worstLevels;
    };
    for (const Case& c : {Case{640, 360, 2, AV_PIX_FMT_YUV420P, 1.0, 3.0}, Case{320, 242, 2, AV_PIX_FMT_YUVJ420P, 1.0, 3.0},
                          Case{640, 360, 4, AV_PIX_FMT_YUV420P, 1.0, 3.0}, Case{322, 240, 2, AV_PIX_FMT_YUV420P, 2.0, 6.0},
                          Case{644, 360, 4, AV_PIX_FMT_YUV420P, 2.0, 6.0}}) {
        SCOPED_TRACE(c.w * 10 + c.k);
        Picture420 p(c.w, c.h);
        ff::FrameScaler full;
        const std::vector<uint8_t> big = toBgra(full, p, c.w, c.h, c.fmt);
        ff::FrameScaler preview;
        preview.setPreview(true);
        const int rw = c.w / c.k, rh = c.h / c.k;
        const std::vector<uint8_t> small = toBgra(preview, p, rw, rh, c.fmt);
        double worst = 0, sum = 0;
        for (int r = 0; r < rh; ++r)
            for (int x = 0; x < rw; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    double want = 0;
                    for (int dy = 0; dy < c.k; ++dy)
                        for (int dx = 0; dx < c.k; ++dx)
                            want += big[(size_t(c.k * r + dy) * c.w + size_t(c.k * x + dx)) * 4 + size_t(ch)];
                    want /= c.k * c.k;
                    const double d = std::abs(small[(size_t(r) * rw + x) * 4 + size_t(ch)] - want);
                    worst = std::max(worst, d);
                    sum += d;
                }
        EXPECT_LE(sum / (double(rw) * rh * 3), c.meanLevels);
        EXPECT_LE(worst, c.worstLevels);
        // Opaque, as the full-size conversion.
        EXPECT_EQ(small[3], 255);
    }
}
