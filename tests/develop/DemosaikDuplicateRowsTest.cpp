#include "DevelopImageTest.h"
#include "MosaicPattern.h"

#include "develop/filters/CDemosaik.h"
#include "develop/filters/CDemosaikDuplicateRows.h"

#include <cmath>

using develop::CDemosaik;
using pimage::CDemosaikParams;
using pimage::CDIBRef;

namespace {

// RGGB in stored rows.
std::uint32_t rggb()
{
    return MosaicPatternWord(0, 1, 1, 2);
}

class DemosaikDuplicateRowsTest : public DevelopImageTest {
protected:
    // The mosaic of a smooth picture with bars, one sample per pixel.
    CDIBRef mosaic(int w, int h)
    {
        CDIBRef d = make(w, h, 64);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const int v[3] = {20000 + 100 * c + ((c / 9) % 2) * 9000, 30000 + 60 * r, 45000 - 80 * c + 50 * r};
                auto* p = reinterpret_cast<std::uint16_t*>(d->GetRow(r)) + 4 * c;
                std::memset(p, 0, 8);
                const int k = CDemosaik::ColorAt(rggb(), r, c);
                p[k] = std::uint16_t(std::clamp(v[k], 0, 65535));
            }
        return d;
    }
    // Every row stored `k` times, and `extra` rows of noise after them.
    CDIBRef doubled(const CDIBRef& reduced, int k, int extra)
    {
        const int w = reduced->GetWidth(), h = reduced->GetHeight();
        CDIBRef d = make(w, h * k + extra, 64);
        for (int r = 0; r < h * k + extra; ++r)
            for (int x = 0; x < w * 4; ++x)
                reinterpret_cast<std::uint16_t*>(d->GetRow(r))[x] =
                    r < h * k ? reinterpret_cast<const std::uint16_t*>(reduced->GetRow(r / k))[x] : std::uint16_t(777 * x);
        return d;
    }
    static CDemosaikParams params(int binY, int binX = 1)
    {
        CDemosaikParams p;
        p.method = int(rggb());
        p.variant = 1;
        p.binY = binY;
        p.binX = binX;
        return p;
    }
};

} // namespace

TEST_F(DemosaikDuplicateRowsTest, DoubledRowsGiveThePlainDemosaicDoubled)
{
    // 100 reduced rows run as one band, 240 as two.
    for (int h : {100, 240}) {
        SCOPED_TRACE(h);
        const CDIBRef reduced = mosaic(96, h);
        CDemosaik plain;
        const CDemosaikParams one = params(1);
        const CDIBRef expected = plain.Apply(reduced, &one);
        ASSERT_FALSE(expected.IsEmpty());
        const CDIBRef source = doubled(reduced, 2, 1);
        CDemosaik filter;
        const CDemosaikParams two = params(2);
        const CDIBRef out = filter.Apply(source, &two);
        ASSERT_FALSE(out.IsEmpty());
        ASSERT_EQ(out->GetSize(), source->GetSize());
        for (int r = 0; r < 2 * h; ++r)
            ASSERT_EQ(std::memcmp(out->GetRow(r), expected->GetRow(r / 2), 96 * 8), 0) << r;
        // The row past the last whole pair stays as it was.
        EXPECT_EQ(std::memcmp(out->GetRow(2 * h), source->GetRow(2 * h), 96 * 8), 0);
        // One band or two, any thread count: the same picture.
        const CDIBRef single = develop::CDemosaikDuplicateRows::Run(source, two, 1);
        EXPECT_TRUE(sameImage(single, out));
        const auto [a, b] = onOneAndManyThreads([&] { return filter.Apply(source, &two); });
        EXPECT_TRUE(sameImage(a, out));
        EXPECT_TRUE(sameImage(b, out));
    }
}

TEST_F(DemosaikDuplicateRowsTest, AColumnStepSplitsWithoutDroppingRows)
{
    const CDIBRef source = mosaic(80, 200);
    CDemosaik plain;
    const CDemosaikParams one = params(1);
    const CDIBRef expected = plain.Apply(source, &one);
    CDemosaik filter;
    const CDemosaikParams secondary = params(1, 2);
    EXPECT_TRUE(sameImage(filter.Apply(source, &secondary), expected));
}

TEST_F(DemosaikDuplicateRowsTest, StopsReachBothBandsAndDamagedInputFails)
{
    const CDIBRef source = doubled(mosaic(64, 200), 2, 0);
    CDemosaik filter;
    CDemosaikParams p = params(2);
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
    p.progressCallback = nullptr;
    p.method = 0;
    EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
    // Fewer rows than one group, and a huge factor.
    p = params(1000);
    EXPECT_TRUE(filter.Apply(source, &p).IsEmpty());
    p = params(3);
    EXPECT_FALSE(filter.Apply(make(16, 3, 64), &p).IsEmpty());
}
