#include "FilterTestSupport.h"
#include "pimage/CRowScaler.h"
#include "pimage/ResizeDIB.h"

#include <cstring>

#include <vector>

using namespace pimage;

namespace {

class ResizeDIBTest : public FilterTest {
protected:
    CDIBRef greyRamp8(int w, int h)
    {
        RGBQUAD ramp[256];
        for (int i = 0; i < 256; ++i)
            ramp[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
        CDIBRef d = factory->GetDIB(w, h, 8, 256, ramp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                d->GetRow(y)[x] = std::uint8_t((x * 7 + y * 3) & 0xFF);
        return d;
    }
};

struct ProgressLog {
    std::vector<std::uint32_t> done;
    std::uint32_t total = 0;
    int stopAt = -1;
};

int logProgress(void* context, std::uint32_t done, std::uint32_t total)
{
    auto* log = static_cast<ProgressLog*>(context);
    log->done.push_back(done);
    log->total = total;
    return int(log->done.size()) - 1 == log->stopAt ? 0 : 1;
}

TEST_F(ResizeDIBTest, NearestModeTakesEveryOtherRowAndReportsEachRow)
{
    CDIBRef src = noise(40, 100, 24, 3);
    // Every byte of a row holds its row number.
    for (int y = 0; y < 100; ++y)
        std::memset(src->GetRow(y), y, 120);
    ProgressLog log;
    CDIBRef out = ResizeDIB(src, 20, 50, 3, logProgress, &log, 5, 1);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetBitCount(), 24);
    for (int r = 0; r < 50; ++r)
        EXPECT_EQ(out->GetRow(r)[0], 2 * r);
    ASSERT_EQ(log.done.size(), 50u);
    EXPECT_EQ(log.done.front(), 0u);
    EXPECT_EQ(log.done.back(), 49u);
    EXPECT_EQ(log.total, 50u);
}

TEST_F(ResizeDIBTest, NearestModeKeepsEveryDepthAndItsTable)
{
    for (int bits : {1, 4, 8, 16, 24, 32, 64}) {
        CDIBRef src = noise(33, 21, bits, unsigned(bits));
        CDIBRef out = ResizeDIB(src, 11, 7, 3, nullptr, nullptr, 5, 1);
        ASSERT_FALSE(out.IsEmpty()) << bits;
        EXPECT_EQ(out->GetBitCount(), bits);
        EXPECT_EQ(out->GetSize(), QSize(11, 7));
        EXPECT_EQ(out->GetColorCount(), src->GetColorCount());
    }
    CDIBRef grey16 = noise(20, 20, 16, 1, true);
    CDIBRef out = ResizeDIB(grey16, 10, 10, 3, nullptr, nullptr, 5, 1);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_EQ(out->GetPixelFormat(), PF_GREY16);
}

TEST_F(ResizeDIBTest, AreaModeGivesGreyForAGreyRampAndTwentyFourBitsOtherwise)
{
    for (int mode : {0, 1}) {
        CDIBRef grey = ResizeDIB(greyRamp8(64, 48), 16, 12, mode, nullptr, nullptr, 5, 1);
        ASSERT_FALSE(grey.IsEmpty());
        EXPECT_EQ(grey->GetPixelFormat(), PF_GREY8);
        EXPECT_EQ(grey->GetSize(), QSize(16, 12));
        CDIBRef colour = ResizeDIB(noise(64, 48, 24), 16, 12, mode, nullptr, nullptr, 5, 1);
        ASSERT_FALSE(colour.IsEmpty());
        EXPECT_EQ(colour->GetBitCount(), 24);
    }
}

// Modes 0 and 1 push every source row through the row scaler, mode 1 with
// its sharpening of output rows; progress follows each push.
TEST_F(ResizeDIBTest, AreaModesPushEachRowAndModeOneSharpens)
{
    CDIBRef src = noise(64, 48, 24, 9);
    for (int mode : {0, 1}) {
        CRowScaler scaler;
        scaler.Init(64, 48, 16, 12, 24, false, nullptr, mode == 1);
        std::vector<std::uint8_t> expected(std::size_t(scaler.DstStride()) * 12);
        int pushed = 0, written = 0;
        while (written < 12) {
            if (scaler.PushRow(src->GetRow(std::min(pushed, 47)), expected.data() + std::size_t(written) * 48))
                ++written;
            ++pushed;
        }
        ProgressLog log;
        CDIBRef out = ResizeDIB(src, 16, 12, mode, logProgress, &log, 5, 1);
        ASSERT_FALSE(out.IsEmpty()) << mode;
        for (int r = 0; r < 12; ++r)
            EXPECT_EQ(std::memcmp(out->GetRow(r), expected.data() + std::size_t(r) * 48, 48), 0) << mode << " row " << r;
        ASSERT_EQ(int(log.done.size()), pushed) << mode;
        EXPECT_EQ(log.done.front(), 1u);
        EXPECT_EQ(log.done.back(), std::uint32_t(std::min(pushed, 48))) << "the rows pushed until the last came out";
        EXPECT_EQ(log.total, 48u);
    }
    // The sharpened rows are not the plain ones.
    CDIBRef plain = ResizeDIB(src, 16, 12, 0, nullptr, nullptr, 5, 1);
    CDIBRef sharp = ResizeDIB(src, 16, 12, 1, nullptr, nullptr, 5, 1);
    bool differ = false;
    for (int r = 0; r < 12 && !differ; ++r)
        differ = std::memcmp(plain->GetRow(r), sharp->GetRow(r), 48) != 0;
    EXPECT_TRUE(differ);
    // A stop request from the callback ends the resize with nothing.
    ProgressLog stop;
    stop.stopAt = 5;
    EXPECT_TRUE(ResizeDIB(src, 16, 12, 1, logProgress, &stop, 5, 1).IsEmpty());
}

TEST_F(ResizeDIBTest, AreaModeOnDeepSourcesKeepsTheirDepth)
{
    for (int bits : {32, 64}) {
        CDIBRef out = ResizeDIB(noise(64, 48, bits), 16, 12, 0, nullptr, nullptr, 5, 1);
        ASSERT_FALSE(out.IsEmpty()) << bits;
        EXPECT_EQ(out->GetBitCount(), bits);
        EXPECT_EQ(out->GetSize(), QSize(16, 12));
    }
}

TEST_F(ResizeDIBTest, ATargetLargerThanTheSourceIsResampled)
{
    CDIBRef src = noise(30, 30, 24);
    for (int mode : {0, 3}) {
        CDIBRef out = ResizeDIB(src, 31, 20, mode, nullptr, nullptr, 5, 1);
        ASSERT_FALSE(out.IsEmpty()) << mode;
        EXPECT_EQ(out->GetSize(), QSize(31, 20));
        EXPECT_EQ(out->GetBitCount(), 24) << "resampled in the source's depth";
    }
    CDIBRef viaResample = ResampleDIB(src, 31, 20, 5);
    EXPECT_TRUE(samePixels(viaResample, ResizeDIB(src, 31, 20, 3, nullptr, nullptr, 5, 1)));
}

TEST_F(ResizeDIBTest, AStopRequestOrABadSizeGivesNothing)
{
    ProgressLog log;
    log.stopAt = 3;
    EXPECT_TRUE(ResizeDIB(noise(40, 100, 24), 20, 50, 3, logProgress, &log, 5, 1).IsEmpty());
    EXPECT_TRUE(ResizeDIB(noise(4, 4, 24), 0, 3, 3, nullptr, nullptr, 5, 1).IsEmpty());
    EXPECT_TRUE(ResizeDIB(CDIBRef(), 3, 3, 3, nullptr, nullptr, 5, 1).IsEmpty());
}

TEST_F(ResizeDIBTest, QuarterTurnsInEveryDepth)
{
    for (int bits : {1, 4, 8, 16, 24, 32, 64}) {
        CDIBRef src = noise(64, 48, bits, unsigned(bits));
        CDIBRef turned = RotateDIB(src, 90, nullptr, nullptr, 0, 1);
        ASSERT_FALSE(turned.IsEmpty()) << bits;
        EXPECT_EQ(turned->GetSize(), QSize(48, 64));
        EXPECT_EQ(turned->GetBitCount(), bits);
        EXPECT_TRUE(samePixels(RotateDIB(src, -90, nullptr, nullptr, 0, 1), RotateDIB(src, 270, nullptr, nullptr, 0, 1)))
            << bits;
        EXPECT_TRUE(samePixels(RotateDIB(turned, 270, nullptr, nullptr, 0, 1), src)) << bits;
        EXPECT_TRUE(samePixels(RotateDIB(src, 0, nullptr, nullptr, 0, 1), src)) << bits;
    }
    CDIBRef big = noise(640, 480, 24);
    EXPECT_EQ(RotateDIB(big, 90, nullptr, nullptr, 0, 1)->GetSize(), QSize(480, 640));
    EXPECT_TRUE(RotateDIB(big, 45, nullptr, nullptr, 0, 1).IsEmpty());
    EXPECT_TRUE(RotateDIB(big, -450, nullptr, nullptr, 0, 1).IsEmpty());
}

TEST_F(ResizeDIBTest, MirrorsInEveryDepth)
{
    for (int bits : {1, 4, 8, 16, 24, 32, 64}) {
        CDIBRef src = noise(40, 19, bits, unsigned(bits) + 9); // whole bytes: no padding bits to compare
        CDIBRef both = FlipDIB(src, true, true, nullptr, nullptr, 0, 1);
        ASSERT_FALSE(both.IsEmpty()) << bits;
        EXPECT_TRUE(samePixels(both, RotateDIB(src, 180, nullptr, nullptr, 0, 1))) << bits;
        CDIBRef lr = FlipDIB(src, true, false, nullptr, nullptr, 0, 1);
        ASSERT_FALSE(lr.IsEmpty());
        EXPECT_TRUE(samePixels(FlipDIB(lr, true, false, nullptr, nullptr, 0, 1), src)) << bits;
        EXPECT_FALSE(samePixels(lr, src)) << bits;
        CDIBRef tb = FlipDIB(src, false, true, nullptr, nullptr, 0, 1);
        const std::size_t bytes = std::size_t((40 * bits + 7) / 8);
        EXPECT_EQ(std::memcmp(tb->GetRow(0), src->GetRow(18), bytes), 0) << bits;
    }
    CDIBRef grey16 = noise(8, 8, 16, 2, true);
    EXPECT_EQ(FlipDIB(grey16, true, false, nullptr, nullptr, 0, 1)->GetPixelFormat(), PF_GREY16);
}

} // namespace
