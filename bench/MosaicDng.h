#pragma once

// Mosaics written as camera raw files for the converter the develop
// benchmarks compare with, and one timed run of that converter.
#include "pimage/CDIB.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

// Little-endian TIFF pieces.
inline void put16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 255)).append(char(v >> 8));
}
inline void put32(QByteArray& b, std::uint32_t v)
{
    put16(b, std::uint16_t(v & 0xFFFF));
    put16(b, std::uint16_t(v >> 16));
}

// The mosaic (64-bit, each pixel's sample in its colour's channel) as an
// uncompressed single-strip DNG, top row first.  colourAt(storedRow, x)
// names the colour of a site (0 red, 1 green, 2 blue) in a pattern of
// `pattern` x `pattern` sites, 2 or 6; the file's pattern starts with the
// top row, stored row h - 1.
inline QByteArray mosaicDng(const pimage::CDIBRef& mosaic, int pattern,
                            const std::function<int(int, int)>& colourAt)
{
    const std::uint32_t w = std::uint32_t(mosaic->GetWidth()), h = std::uint32_t(mosaic->GetHeight());
    const std::uint32_t dataBytes = w * h * 2;
    QByteArray b;
    b.reserve(int(dataBytes) + 4096);
    b.append("II*", 3).append('\0');
    put32(b, 8 + dataBytes); // the directory follows the pixels
    for (std::uint32_t y = 0; y < h; ++y) {
        const int row = int(h - 1 - y);
        const auto* s = reinterpret_cast<const std::uint16_t*>(mosaic->GetRow(row));
        for (std::uint32_t x = 0; x < w; ++x)
            put16(b, s[4 * x + colourAt(row, int(x))]);
    }
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        QByteArray value; // little-endian, padded by the writer
    };
    auto shorts = [](std::initializer_list<std::uint16_t> v) {
        QByteArray o;
        for (std::uint16_t x : v)
            put16(o, x);
        return o;
    };
    auto longs = [](std::initializer_list<std::uint32_t> v) {
        QByteArray o;
        for (std::uint32_t x : v)
            put32(o, x);
        return o;
    };
    auto rationals = [](std::initializer_list<std::int32_t> v) {
        QByteArray o;
        for (std::int32_t x : v) {
            put32(o, std::uint32_t(x));
            put32(o, 10000);
        }
        return o;
    };
    const QByteArray make("Velmora\0", 8), model("Bench\0", 6), unique("Velmora Bench\0", 14);
    // Type codes: 1 byte, 2 text, 3 short, 4 long, 5 rational, 10 signed rational.
    QByteArray cfa;
    for (int r = 0; r < pattern; ++r)
        for (int c = 0; c < pattern; ++c)
            cfa.append(char(colourAt(int(h) - 1 - r, c)));
    const std::uint16_t dim = std::uint16_t(pattern);
    const std::vector<Entry> entries = {
        {254, 4, 1, longs({0})},
        {256, 4, 1, longs({w})},
        {257, 4, 1, longs({h})},
        {258, 3, 1, shorts({16})},
        {259, 3, 1, shorts({1})},
        {262, 3, 1, shorts({32803})},
        {271, 2, 8, make},
        {272, 2, 6, model},
        {273, 4, 1, longs({8})},
        {277, 3, 1, shorts({1})},
        {278, 4, 1, longs({h})},
        {279, 4, 1, longs({dataBytes})},
        {284, 3, 1, shorts({1})},
        {33421, 3, 2, shorts({dim, dim})},
        {33422, 1, std::uint32_t(cfa.size()), cfa},
        {50706, 1, 4, QByteArray("\1\4\0\0", 4)},
        {50708, 2, 14, unique},
        {50717, 4, 1, longs({65535})},
        // XYZ to camera: the sRGB primaries' inverse, so the camera is sRGB.
        {50721, 10, 9, rationals({32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570})},
        {50728, 5, 3, rationals({10000, 10000, 10000})},
        {50778, 3, 1, shorts({21})},
    };
    const std::uint32_t directory = 8 + dataBytes;
    std::uint32_t extra = directory + 2 + std::uint32_t(entries.size()) * 12 + 4;
    QByteArray tail;
    put16(b, std::uint16_t(entries.size()));
    for (const Entry& e : entries) {
        put16(b, e.tag);
        put16(b, e.type);
        put32(b, e.count);
        if (e.value.size() <= 4) {
            QByteArray v = e.value;
            v.append(QByteArray(4 - v.size(), '\0'));
            b.append(v);
        } else {
            put32(b, extra + std::uint32_t(tail.size()));
            tail.append(e.value);
            if (tail.size() % 2)
                tail.append('\0');
        }
    }
    put32(b, 0);
    b.append(tail);
    return b;
}

// LibRaw's converter over the DNG at a quality, writing a 16-bit TIFF;
// -1 when it fails.
inline double dcrawSeconds(const QString& dng, int quality, int threads)
{
    const std::string command = "OMP_NUM_THREADS=" + std::to_string(threads) + " dcraw_emu -q "
                                + std::to_string(quality) + " -4 -T '" + dng.toStdString() + "' >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return rc == 0 ? seconds : -1;
}

} // namespace bench
