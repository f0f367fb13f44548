#pragma once

#include "ImageTestSupport.h"
#include "pimage/CImageFilter.h"
#include "pimage/FilterClassTable.h"
#include "pimage/ImageCaches.h"

#include <cstring>
#include <random>

// Filter tests: a fresh factory, and the processor count put back after each
// test.
class FilterTest : public DIBTest {
protected:
    void TearDown() override
    {
        pimage::CImageFilter::SetProcessorCountForTests(0);
        DIBTest::TearDown();
    }

    // An image of the given depth filled with reproducible noise.
    pimage::CDIBRef noise(int w, int h, int bpp, unsigned seed = 1, bool grey16 = false)
    {
        pimage::CDIBRef d = make(w, h, bpp, grey16);
        std::mt19937 gen(seed);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = d->GetRow(y);
            for (int i = 0; i < d->GetStride(); ++i)
                row[i] = std::uint8_t(gen());
        }
        return d;
    }

    static bool samePixels(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
    {
        if (a.IsEmpty() || b.IsEmpty() || a->GetSize() != b->GetSize() || a->GetBitCount() != b->GetBitCount())
            return false;
        const std::size_t bytes = std::size_t((a->GetWidth() * a->GetBitCount() + 7) / 8);
        for (int y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRow(y), b->GetRow(y), bytes) != 0)
                return false;
        return true;
    }

    static int maxDifference(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
    {
        const std::size_t bytes = std::size_t((a->GetWidth() * a->GetBitCount() + 7) / 8);
        int worst = 0;
        for (int y = 0; y < a->GetHeight(); ++y)
            for (std::size_t i = 0; i < bytes; ++i)
                worst = std::max(worst, std::abs(int(a->GetRow(y)[i]) - int(b->GetRow(y)[i])));
        return worst;
    }
};
