#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "develop/RawDevelopInput.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cstring>

using pimage::CDIBRef;

namespace {

struct OurPlugIns : PlugInHost {
    OurPlugIns() { StartImagePlugIns(*manager); }
};

std::uint16_t sampleAt(const CDIBRef& d, int x, int yFromTop, int channel)
{
    std::uint16_t v;
    std::memcpy(&v, d->GetRow(d->GetHeight() - 1 - yFromTop) + 8 * x + 2 * channel, 2);
    return v;
}

bool samePixels(const CDIBRef& a, const CDIBRef& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t row = std::size_t(a->GetWidth()) * std::size_t(a->GetBitCount() / 8);
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetRow(y), b->GetRow(y), row) != 0)
            return false;
    return true;
}

constexpr int kPatch = 12;

// The camera value of patch (i, j) in a colour, black subtracted.
int patchValue(int i, int j, int colour)
{
    return 500 + 1500 * ((i * 3 + j + colour) % 7);
}

} // namespace

// A raw photo opened through the host comes out demosaiced: every patch
// interior holds the patch's camera values in all three channels.
TEST(RawDevelop, PatchesComeOutInCameraSpaceThroughTheHost)
{
    OurPlugIns host;
    struct Case {
        const char* phase;
        int width, height;
    };
    const Case cases[] = {{"RGGB", 96, 72}, {"GBRG", 96, 73}, {"BGGR", 84, 60}, {"GRBG", 85, 61}};
    for (const Case& c : cases) {
        DngFixture f;
        f.width = c.width;
        f.height = c.height;
        f.black = 64;
        f.cfa = BayerPhase(c.phase);
        FillMosaic(&f, [&](int y, int x, int colour) { return f.black + patchValue(y / kPatch, x / kPatch, colour); });
        const QString path = host.home.file(QStringLiteral("patches.dng"));
        ASSERT_TRUE(WriteDng(path, f));
        CDIBRef dib;
        ASSERT_TRUE(LoadImageFile(path, &dib, host.manager.get())) << c.phase;
        ASSERT_EQ(dib->GetBitCount(), 64);
        ASSERT_EQ(dib->GetWidth(), c.width);
        ASSERT_EQ(dib->GetHeight(), c.height);
        EXPECT_TRUE(dib->GetUserFlags() & develop::kMarkDemosaiced);
        const double tolerance = 0.01 * (f.white - f.black);
        int worst = 0;
        for (int i = 0; (i + 1) * kPatch <= c.height; ++i)
            for (int j = 0; (j + 1) * kPatch <= c.width; ++j)
                for (int y = i * kPatch + 2; y < (i + 1) * kPatch - 2; ++y)
                    for (int x = j * kPatch + 2; x < (j + 1) * kPatch - 2; ++x)
                        for (int ch = 0; ch < 3; ++ch)
                            worst = std::max(worst, std::abs(int(sampleAt(dib, x, y, ch)) - patchValue(i, j, ch)));
        EXPECT_LE(worst, tolerance) << c.phase;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(sampleAt(dib, x, y, 3), 65535) << c.phase;
    }
}

TEST(RawDevelop, SameSettingsGiveTheSamePixelsOnOneAndOnAllThreads)
{
    OurPlugIns host;
    DngFixture f = BayerPatchFixture(128, 96, 10);
    const QString path = host.home.file(QStringLiteral("threads.dng"));
    ASSERT_TRUE(WriteDng(path, f));
    const int all = omp_get_max_threads();
    CDIBRef one, many, again;
    omp_set_num_threads(1);
    ASSERT_TRUE(LoadImageFile(path, &one, host.manager.get()));
    omp_set_num_threads(std::max(all, 4));
    ASSERT_TRUE(LoadImageFile(path, &many, host.manager.get()));
    ASSERT_TRUE(LoadImageFile(path, &again, host.manager.get()));
    omp_set_num_threads(all);
    EXPECT_TRUE(samePixels(one, many));
    EXPECT_TRUE(samePixels(many, again));
}
