/*
 * Paints flat colour patches into a picture of a chosen depth, runs it through a develop processor
 * and reads the patches back as fractions of full scale. patches() writes through put(), and at()
 * undoes the same layout, so tests compare colours in 0..1 whatever the depth. The layouts differ:
 * 24-bit pixels are stored blue, green, red, while 64-bit pixels are red, green, blue, alpha in
 * 16-bit words.
 */
#pragma once

#include "DevelopImageTest.h"

#include "develop/CDevelopProcessor.h"

#include <cmath>
#include <cstdint>
#include <vector>

struct RGB {
    double r, g, b;
};

// Ordinary pictures (24-bit, 64-bit, 8- and 16-bit grey) of flat patches,
// 8 pixels square side by side, developed by a processor run.
class OrdinaryPictureTest : public DevelopImageTest {
protected:
    // The width follows from the number of colours: four give a 32 x 8 picture, and x / 8 picks
    // the patch, so x = 17 falls in colour 2.
    pimage::CDIBRef patches(const std::vector<RGB>& colours, int bits)
    {
        const int w = 8 * int(colours.size()), h = 8;
        pimage::CDIBRef d = make(w, h, bits, bits == 16);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = d->GetRow(y);
            for (int x = 0; x < w; ++x) {
                const RGB& c = colours[std::size_t(x / 8)];
                put(row, x, bits, c);
            }
        }
        return d;
    }
    // Components must lie in 0..1, because the casts wrap: 1.01 at 8 bits rounds to 258 and is
    // stored as 2. 0.5 becomes 128 at 8 bits and 32768 at 16. The grey depths take green alone, so
    // a coloured patch loses its red and blue there.
    static void put(std::uint8_t* row, int x, int bits, const RGB& c)
    {
        auto* row16 = reinterpret_cast<std::uint16_t*>(row);
        switch (bits) {
        case 8:
            row[x] = std::uint8_t(std::lround(c.g * 255));
            break;
        case 16:
            row16[x] = std::uint16_t(std::lround(c.g * 65535));
            break;
        case 24:
            row[3 * x] = std::uint8_t(std::lround(c.b * 255));
            row[3 * x + 1] = std::uint8_t(std::lround(c.g * 255));
            row[3 * x + 2] = std::uint8_t(std::lround(c.r * 255));
            break;
        default:
            row16[4 * x] = std::uint16_t(std::lround(c.r * 65535));
            row16[4 * x + 1] = std::uint16_t(std::lround(c.g * 65535));
            row16[4 * x + 2] = std::uint16_t(std::lround(c.b * 65535));
            row16[4 * x + 3] = 65535;
        }
    }
    static RGB at(const pimage::CDIBRef& d, int patch)
    {
        // Reads the middle of the patch, patch 1 at x = 12 in row 4, which keeps clear of the
        // borders with its neighbours.
        const int x = 8 * patch + 4;
        const std::uint8_t* row = d->GetRow(4);
        const auto* row16 = reinterpret_cast<const std::uint16_t*>(row);
        switch (d->GetBitCount()) {
        case 8:
            return {row[x] / 255.0, row[x] / 255.0, row[x] / 255.0};
        case 16:
            return {row16[x] / 65535.0, row16[x] / 65535.0, row16[x] / 65535.0};
        case 24:
            return {row[3 * x + 2] / 255.0, row[3 * x + 1] / 255.0, row[3 * x] / 255.0};
        default:
            return {row16[4 * x] / 65535.0, row16[4 * x + 1] / 65535.0, row16[4 * x + 2] / 65535.0};
        }
    }
    // The largest difference of two same-format pictures, in code values.
    static int largestDifference(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
    {
        const bool sixteen = a->GetBitCount() == 16 || a->GetBitCount() == 64;
        // Counts stored samples rather than pixels: a row of 32 pixels has 96 at 24 bits and 128
        // at 64 bits, where alpha is compared too. Both pictures must share size and format, since
        // the loops follow the first.
        const int samples = a->GetWidth() * a->GetBitCount() / (sixteen ? 16 : 8);
        int worst = 0;
        for (int y = 0; y < a->GetHeight(); ++y)
            for (int i = 0; i < samples; ++i) {
                const int va = sixteen ? reinterpret_cast<const std::uint16_t*>(a->GetRow(y))[i] : a->GetRow(y)[i];
                const int vb = sixteen ? reinterpret_cast<const std::uint16_t*>(b->GetRow(y))[i] : b->GetRow(y)[i];
                worst = std::max(worst, std::abs(va - vb));
            }
        return worst;
    }
    pimage::CDIBRef develop(const pimage::CDIBRef& source, const develop::CDevelopParams& settings, develop::CDevelopProcessor* kept = nullptr)
    {
        // Without a kept processor the run starts from a new one; passing one lets a test carry
        // its state from one picture to the next.
        develop::CDevelopProcessor fresh;
        develop::CDevelopProcessor& processor = kept ? *kept : fresh;
        develop::RawDevelopInput r;
        r.IsRaw = 0;
        r.FromEntry = 1;
        processor.SetRenderRequest(r);
        return processor.Apply(source, &settings);
    }
    static develop::CDevelopParams settings() { return develop::CDevelopParams(false); }
    static constexpr int kDepths[] = {8, 16, 24, 64};
    const std::vector<RGB> greys{{0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.5, 0.5, 0.5}, {0.8, 0.8, 0.8}};
};
