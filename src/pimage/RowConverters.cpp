#include "pimage/RowConverters.h"

#include <algorithm>
#include <cstring>

namespace pimage {

void ConvertRow555To24(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        std::uint16_t w;
        std::memcpy(&w, src + 2 * i, 2);
        dst[3 * i] = std::uint8_t((w & 0x1F) << 3);
        dst[3 * i + 1] = std::uint8_t(((w >> 5) & 0x1F) << 3);
        dst[3 * i + 2] = std::uint8_t(((w >> 10) & 0x1F) << 3);
    }
}

static inline void putEntry(std::uint8_t* dst, const RGBQUAD* table, int index)
{
    dst[0] = table[index].rgbBlue;
    dst[1] = table[index].rgbGreen;
    dst[2] = table[index].rgbRed;
}

void ConvertRow1BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table)
{
    for (int i = 0; i < count; ++i)
        putEntry(dst + 3 * i, table, (src[i / 8] >> (7 - i % 8)) & 1);
}

void ConvertRow4BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table)
{
    for (int i = 0; i < count; ++i)
        putEntry(dst + 3 * i, table, i % 2 ? src[i / 2] & 0x0F : src[i / 2] >> 4);
}

void ConvertRow8BitTo24(const std::uint8_t* src, std::uint8_t* dst, int count, const RGBQUAD* table)
{
    for (int i = 0; i < count; ++i)
        putEntry(dst + 3 * i, table, src[i]);
}

void ConvertRow32To24(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i) {
        dst[3 * i] = src[4 * i];
        dst[3 * i + 1] = src[4 * i + 1];
        dst[3 * i + 2] = src[4 * i + 2];
    }
}

void ConvertRow1BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count, std::uint8_t zero, std::uint8_t one)
{
    for (int i = 0; i < count; ++i)
        dst[i] = ((src[i / 8] >> (7 - i % 8)) & 1) ? one : zero;
}

void ExpandRow4BitTo8(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; ++i)
        dst[i] = i % 2 ? src[i / 2] & 0x0F : src[i / 2] >> 4;
}

void PackRow8To1(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    std::memset(dst, 0, std::size_t((count + 7) / 8));
    for (int i = 0; i < count; ++i)
        if (src[i] & 1)
            dst[i / 8] |= std::uint8_t(0x80 >> (i % 8));
}

void PackRow8To4(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    for (int i = 0; i < count; i += 2) {
        const std::uint8_t hi = std::uint8_t((src[i] & 0x0F) << 4);
        dst[i / 2] = i + 1 < count ? std::uint8_t(hi | (src[i + 1] & 0x0F)) : hi;
    }
}

// ---------------------------------------------------------------- two-pass

bool CTwoPassQuantizer::Init(int colors, bool dither, int width, const RGBQUAD* table)
{
    if (colors < 2 || colors > 256 || width <= 0)
        return false;
    colors_ = colors;
    dither_ = dither;
    width_ = width;
    histogram_.assign(32768, 0);
    palette_.clear();
    if (table)
        SetPalette(table, colors);
    errors_.assign(std::size_t(2 * (width + 2) * 3), 0);
    return true;
}

void CTwoPassQuantizer::CountRow(const std::uint8_t* row)
{
    for (int i = 0; i < width_; ++i) {
        const int bin = ((row[3 * i + 2] >> 3) << 10) | ((row[3 * i + 1] >> 3) << 5) | (row[3 * i] >> 3);
        ++histogram_[std::size_t(bin)];
    }
}

namespace {
struct Box {
    int lo[3], hi[3]; // inclusive 5-bit ranges, index 0 = red
    std::uint64_t count;
};
} // namespace

void CTwoPassQuantizer::FinishHistogram()
{
    auto at = [&](int r, int g, int b) { return histogram_[std::size_t((r << 10) | (g << 5) | b)]; };
    auto shrink = [&](Box& box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        std::uint64_t count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                    if (const std::uint32_t n = at(r, g, b)) {
                        count += n;
                        const int v[3] = {r, g, b};
                        for (int c = 0; c < 3; ++c) {
                            lo[c] = std::min(lo[c], v[c]);
                            hi[c] = std::max(hi[c], v[c]);
                        }
                    }
        box.count = count;
        if (count)
            for (int c = 0; c < 3; ++c) {
                box.lo[c] = lo[c];
                box.hi[c] = hi[c];
            }
    };
    std::vector<Box> boxes{Box{{0, 0, 0}, {31, 31, 31}, 0}};
    shrink(boxes[0]);
    while (int(boxes.size()) < colors_) {
        // Split the box with the longest side among those that can be split.
        int best = -1, bestLen = 0;
        for (int i = 0; i < int(boxes.size()); ++i)
            for (int c = 0; c < 3; ++c)
                if (boxes[std::size_t(i)].count && boxes[std::size_t(i)].hi[c] - boxes[std::size_t(i)].lo[c] > bestLen) {
                    bestLen = boxes[std::size_t(i)].hi[c] - boxes[std::size_t(i)].lo[c];
                    best = i;
                }
        if (best < 0)
            break;
        Box box = boxes[std::size_t(best)];
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (box.hi[c] - box.lo[c] > box.hi[axis] - box.lo[axis])
                axis = c;
        // The median along that axis.
        std::uint64_t half = box.count / 2, seen = 0;
        int cut = box.lo[axis];
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            Box slab = box;
            slab.lo[axis] = slab.hi[axis] = v;
            for (int r = slab.lo[0]; r <= slab.hi[0]; ++r)
                for (int g = slab.lo[1]; g <= slab.hi[1]; ++g)
                    for (int b = slab.lo[2]; b <= slab.hi[2]; ++b)
                        seen += at(r, g, b);
            cut = v;
            if (seen >= half)
                break;
        }
        Box a = box, b = box;
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        shrink(a);
        shrink(b);
        boxes[std::size_t(best)] = a;
        boxes.push_back(b);
    }
    palette_.clear();
    for (const Box& box : boxes) {
        std::uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b)
                    if (const std::uint32_t c = at(r, g, b)) {
                        sum[0] += std::uint64_t(c) * std::uint64_t((r << 3) | 4);
                        sum[1] += std::uint64_t(c) * std::uint64_t((g << 3) | 4);
                        sum[2] += std::uint64_t(c) * std::uint64_t((b << 3) | 4);
                        n += c;
                    }
        if (!n)
            continue;
        palette_.push_back(RGBQUAD{std::uint8_t(sum[2] / n), std::uint8_t(sum[1] / n), std::uint8_t(sum[0] / n), 0});
    }
    if (palette_.empty())
        palette_.push_back(RGBQUAD{0, 0, 0, 0});
    inverse_.assign(32768, -1);
}

void CTwoPassQuantizer::SetPalette(const RGBQUAD* table, int count)
{
    palette_.assign(table, table + std::max(0, std::min(count, 256)));
    inverse_.assign(32768, -1);
}

int CTwoPassQuantizer::nearest(int r, int g, int b)
{
    const int bin = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    if (!dither_ && inverse_[std::size_t(bin)] >= 0)
        return inverse_[std::size_t(bin)];
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < int(palette_.size()); ++i) {
        const int dr = r - palette_[std::size_t(i)].rgbRed, dg = g - palette_[std::size_t(i)].rgbGreen,
                  db = b - palette_[std::size_t(i)].rgbBlue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    if (!dither_)
        inverse_[std::size_t(bin)] = std::int16_t(best);
    return best;
}

void CTwoPassQuantizer::MapRow(const std::uint8_t* row, std::uint8_t* out, int width)
{
    width = std::min(width, width_);
    if (palette_.empty())
        return;
    if (!dither_) {
        for (int i = 0; i < width; ++i)
            out[i] = std::uint8_t(nearest(row[3 * i + 2], row[3 * i + 1], row[3 * i]));
        return;
    }
    // Floyd-Steinberg with a serpentine walk; errors in sixteenths.
    const int stride = (width_ + 2) * 3;
    int* cur = errors_.data();
    int* next = errors_.data() + stride;
    std::fill(next, next + stride, 0);
    const int dir = forward_ ? 1 : -1;
    for (int k = 0; k < width; ++k) {
        const int i = forward_ ? k : width - 1 - k;
        int v[3];
        for (int c = 0; c < 3; ++c)
            v[c] = std::clamp(row[3 * i + 2 - c] + (cur[(i + 1) * 3 + c] + 8) / 16, 0, 255);
        const int idx = nearest(v[0], v[1], v[2]);
        out[i] = std::uint8_t(idx);
        const RGBQUAD& p = palette_[std::size_t(idx)];
        const int e[3] = {v[0] - p.rgbRed, v[1] - p.rgbGreen, v[2] - p.rgbBlue};
        for (int c = 0; c < 3; ++c) {
            cur[(i + 1 + dir) * 3 + c] += e[c] * 7;
            next[(i + 1 - dir) * 3 + c] += e[c] * 3;
            next[(i + 1) * 3 + c] += e[c] * 5;
            next[(i + 1 + dir) * 3 + c] += e[c];
        }
    }
    std::copy(next, next + stride, cur);
    forward_ = !forward_;
}

int CTwoPassQuantizer::GetPalette(RGBQUAD* out) const
{
    std::copy(palette_.begin(), palette_.end(), out);
    return int(palette_.size());
}

void CTwoPassQuantizer::Free()
{
    histogram_.clear();
    histogram_.shrink_to_fit();
    inverse_.clear();
    errors_.clear();
}

// ---------------------------------------------------------------- one-pass

bool COnePassQuantizer::Init(int colors, int ditherMode, int width, int sourceBits, const RGBQUAD* table)
{
    if (width <= 0 || colors < 2)
        return false;
    width_ = width;
    dither_ = std::clamp(ditherMode, 0, 4);
    sourceBits_ = sourceBits;
    sourceTable_.clear();
    if (table && sourceBits <= 8)
        sourceTable_.assign(table, table + (1 << sourceBits));
    direct_ = colors > 256;
    palette_.clear();
    if (!direct_) {
        levels_ = 2;
        while ((levels_ + 1) * (levels_ + 1) * (levels_ + 1) <= colors)
            ++levels_;
        for (int r = 0; r < levels_; ++r)
            for (int g = 0; g < levels_; ++g)
                for (int b = 0; b < levels_; ++b)
                    palette_.push_back(RGBQUAD{std::uint8_t(b * 255 / (levels_ - 1)), std::uint8_t(g * 255 / (levels_ - 1)),
                                               std::uint8_t(r * 255 / (levels_ - 1)), 0});
    }
    errors_.assign(std::size_t((width + 2) * 3), 0);
    row24_.assign(std::size_t(width) * 3, 0);
    return true;
}

void COnePassQuantizer::MapRow(const std::uint8_t* src, std::uint8_t* out, int, int, int)
{
    const std::uint8_t* row = src;
    switch (sourceBits_) {
    case 1: ConvertRow1BitTo24(src, row24_.data(), width_, sourceTable_.data()); row = row24_.data(); break;
    case 4: ConvertRow4BitTo24(src, row24_.data(), width_, sourceTable_.data()); row = row24_.data(); break;
    case 8: ConvertRow8BitTo24(src, row24_.data(), width_, sourceTable_.data()); row = row24_.data(); break;
    case 16: ConvertRow555To24(src, row24_.data(), width_); row = row24_.data(); break;
    case 32: ConvertRow32To24(src, row24_.data(), width_); row = row24_.data(); break;
    default: break;
    }
    int carry[3] = {0, 0, 0};
    for (int i = 0; i < width_; ++i) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
            const int add = dither_ ? (carry[c] + errors_[std::size_t((i + 1) * 3 + c)]) / 2 : 0;
            v[c] = std::clamp(row[3 * i + 2 - c] + add, 0, 255);
        }
        int q[3];
        if (direct_) {
            for (int c = 0; c < 3; ++c)
                q[c] = (v[c] >> 3) << 3;
            const std::uint16_t w = std::uint16_t(((v[0] >> 3) << 10) | ((v[1] >> 3) << 5) | (v[2] >> 3));
            std::memcpy(out + 2 * i, &w, 2);
        } else {
            int idx[3];
            for (int c = 0; c < 3; ++c) {
                idx[c] = (v[c] * (levels_ - 1) + 127) / 255;
                q[c] = idx[c] * 255 / (levels_ - 1);
            }
            out[i] = std::uint8_t((idx[0] * levels_ + idx[1]) * levels_ + idx[2]);
        }
        for (int c = 0; c < 3; ++c) {
            carry[c] = v[c] - q[c];
            errors_[std::size_t((i + 1) * 3 + c)] = carry[c];
        }
    }
}

int COnePassQuantizer::GetPalette(RGBQUAD* out) const
{
    std::copy(palette_.begin(), palette_.end(), out);
    return int(palette_.size());
}

void COnePassQuantizer::Free()
{
    errors_.clear();
    row24_.clear();
}

} // namespace pimage
