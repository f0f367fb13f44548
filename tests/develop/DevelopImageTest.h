/*
 * Gives each image test its own DIB factory and fails the test if images are still registered when
 * it ends. Handles made through the fixture belong to that factory, so they must be dropped before
 * TearDown. Static helpers compare stored pixels and repeat one job under two OpenMP team sizes.
 */
#pragma once

#include "pimage/CDIBFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <omp.h>
#include <utility>

// Tests that make images: a fresh factory, and nothing leaked afterwards.
class DevelopImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pimage::CreateDIBFactory();
        factory = pimage::GetDIBFactoryHandle();
    }
    void TearDown() override
    {
        // Locals of the test body are gone by now, so a count above zero means some other owner
        // still keeps an image.
        EXPECT_EQ(factory->RegistrationCount(), 0) << factory->ReportDIBs().toStdString();
        factory.reset();
        pimage::DestroyDIBFactory();
    }
    pimage::CDIBRef make(int w, int h, int bpp, bool grey16 = false, int colours = 0,
                         const pimage::RGBQUAD* table = nullptr)
    {
        return factory->GetDIB(w, h, bpp, colours, table, nullptr, grey16);
    }
    // Same size, depth and stored pixels.
    static bool sameImage(const pimage::CDIBRef& a, const pimage::CDIBRef& b)
    {
        if (a.IsEmpty() || b.IsEmpty() || a->GetSize() != b->GetSize() || a->GetBitCount() != b->GetBitCount())
            return false;
        // Bytes past the pixels of a row are ignored: 41 pixels at 24 bits compare 123 bytes.
        const std::size_t bytes = std::size_t(a->GetWidth() * a->GetBitCount() / 8);
        for (int y = 0; y < a->GetHeight(); ++y)
            if (std::memcmp(a->GetRow(y), b->GetRow(y), bytes) != 0)
                return false;
        return true;
    }
    // A run on one thread and on at least four, the team size restored.
    template <typename Run>
    static std::pair<pimage::CDIBRef, pimage::CDIBRef> onOneAndManyThreads(Run&& run)
    {
        const int all = omp_get_max_threads();
        omp_set_num_threads(1);
        pimage::CDIBRef one = run();
        omp_set_num_threads(std::max(all, 4));
        pimage::CDIBRef many = run();
        omp_set_num_threads(all);
        return {one, many};
    }
    pimage::CDIBFactoryHandle factory;
};
