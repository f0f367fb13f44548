/*
 * Writes small synthetic Bayer raw files into a host's own home folder, opens them again through
 * the image plug-ins and checks the 64-bit picture that comes back. One test holds it to colours
 * computed from the scene, one compares loads made with different thread counts, and one sets the
 * reduced-size develop against the full one. Each test builds its own host first, because both the
 * folder and the plug-in manager come from it. Pixel reads go through one helper that turns rows
 * counted from the top into the picture's bottom-up rows.
 */
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "develop/RawDevelopInput.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstring>

using pimage::CDIBRef;

namespace {

// The base is built before this constructor body runs, so the manager already exists when the
// plug-ins are started on it.
struct DevelopPlugIns : PlugInHost {
    DevelopPlugIns() { StartImagePlugIns(*manager); }
};

// Valid only for 64-bit pictures and coordinates inside them, as nothing is checked here. Row 0 is
// the bottom one, hence the flip; a pixel takes 8 bytes and a channel 2, so x = 3, channel 2 reads
// at byte 28.
std::uint16_t developSampleAt(const CDIBRef& d, int x, int yFromTop, int channel)
{
    std::uint16_t v;
    std::memcpy(&v, d->GetRow(d->GetHeight() - 1 - yFromTop) + 8 * x + 2 * channel, 2);
    return v;
}

// Two empty pictures count as different, so a failed load can't pass as a match.
bool samePixels(const CDIBRef& a, const CDIBRef& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Only the bytes that hold pixels are compared, 768 for a 96-pixel row of 64 bits, so padding
    // at a row's end has no say.
    const std::size_t row = std::size_t(a->GetWidth()) * std::size_t(a->GetBitCount() / 8);
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetRow(y), b->GetRow(y), row) != 0)
            return false;
    return true;
}

constexpr int kPatch = 12;

} // namespace

// A raw photo opened through the host comes out developed: patches that
// are grey under the shot's light come out grey at the sRGB code of their
// share of the white level, in every Bayer phase and with odd sizes.
TEST(RawDevelop, GreyPatchesComeOutGreyInSRGBThroughTheHost)
{
    DevelopPlugIns host;
    struct Case {
        const char* phase;
        int width, height;
    };
    const Case cases[] = {{"RGGB", 96, 72}, {"GBRG", 96, 73}, {"BGGR", 84, 60}, {"GRBG", 85, 61}};
    // Runs from 0.04 to 0.88, short of white so that no patch clips; patch (1, 2) gives 0.04 +
    // 0.12 * 5 = 0.64. Neighbours always differ.
    auto share = [](int i, int j) { return 0.04 + 0.12 * ((i * 3 + j) % 8); };
    auto srgb = [](double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055; };
    for (const Case& c : cases) {
        DngFixture f;
        f.width = c.width;
        f.height = c.height;
        f.black = 64;
        f.cfa = BayerPhase(c.phase);
        const double range = f.white - f.black;
        // Scaling by the as-shot neutral gives each colour the raw level a grey surface has under
        // the shot's light, so white balance must bring the three back together. The black level
        // is added after scaling because it is an offset, not light.
        FillMosaic(&f, [&](int y, int x, int colour) {
            return f.black + int(std::lround(share(y / kPatch, x / kPatch) * range * f.asShotNeutral[colour]));
        });
        const QString path = host.home.file(QStringLiteral("patches.dng"));
        ASSERT_TRUE(WriteDng(path, f));
        CDIBRef dib;
        ASSERT_TRUE(LoadImageFile(path, &dib, host.manager.get())) << c.phase;
        ASSERT_EQ(dib->GetBitCount(), 64);
        ASSERT_EQ(dib->GetWidth(), c.width);
        ASSERT_EQ(dib->GetHeight(), c.height);
        EXPECT_TRUE(dib->GetUserFlags() & develop::kMarkDemosaiced);
        double worstGrey = 0, worstLevel = 0;
        // Only whole patches are measured: with 73 rows the last row belongs to a cut-off seventh
        // patch and is left out. The inset of 2 keeps the 8 x 8 middle, away from demosaic
        // blending across edges.
        for (int i = 0; (i + 1) * kPatch <= c.height; ++i)
            for (int j = 0; (j + 1) * kPatch <= c.width; ++j)
                for (int y = i * kPatch + 2; y < (i + 1) * kPatch - 2; ++y)
                    for (int x = j * kPatch + 2; x < (j + 1) * kPatch - 2; ++x) {
                        const double r = developSampleAt(dib, x, y, 0) / 65535.0, g = developSampleAt(dib, x, y, 1) / 65535.0,
                                     b = developSampleAt(dib, x, y, 2) / 65535.0;
                        worstGrey = std::max({worstGrey, std::abs(r - g), std::abs(b - g)});
                        worstLevel = std::max(worstLevel, std::abs(g - srgb(share(i, j))));
                    }
        EXPECT_LE(worstGrey, 0.01) << c.phase;
        EXPECT_LE(worstLevel, 0.02) << c.phase;
        // Alpha is checked over the full frame, including the borders and cut-off patches skipped
        // above.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(developSampleAt(dib, x, y, 3), 65535) << c.phase;
    }
}

TEST(RawDevelop, SameSettingsGiveTheSamePixelsOnOneAndOnAllThreads)
{
    DevelopPlugIns host;
    DngFixture f = BayerPatchFixture(128, 96, 10);
    const QString path = host.home.file(QStringLiteral("threads.dng"));
    ASSERT_TRUE(WriteDng(path, f));
    const int all = omp_get_max_threads();
    CDIBRef one, many, again;
    omp_set_num_threads(1);
    ASSERT_TRUE(LoadImageFile(path, &one, host.manager.get()));
    // At least four threads are asked for even on a smaller machine, so the comparison with one
    // thread still means something. The second load at this count shows up differences between
    // runs.
    omp_set_num_threads(std::max(all, 4));
    ASSERT_TRUE(LoadImageFile(path, &many, host.manager.get()));
    ASSERT_TRUE(LoadImageFile(path, &again, host.manager.get()));
    omp_set_num_threads(all);
    EXPECT_TRUE(samePixels(one, many));
    EXPECT_TRUE(samePixels(many, again));
}

// A raw photo wanted at half its size or less is developed at half size
// from its colour cells: each pixel the mean of the full develop's 2 x 2
// block inside the patches; a larger wish gets the full develop.
TEST(RawDevelop, APictureWantedAtHalfSizeOrLessIsDevelopedAtHalfSize)
{
    DevelopPlugIns host;
    constexpr int W = 96, H = 72, patch = 12;
    DngFixture f = BayerPatchFixture(W, H, patch);
    const QString path = host.home.file(QStringLiteral("half.dng"));
    ASSERT_TRUE(WriteDng(path, f));
    // Goes through a decode request, which can carry a size limit. A failed decode leaves the
    // result empty, which the caller asserts against.
    auto decode = [&](int maxWidth, int maxHeight) {
        auto image = std::make_shared<IImage>(path, 0, host.manager.get());
        DecodeRequest request;
        request.maxWidth = maxWidth;
        request.maxHeight = maxHeight;
        int exception = 0;
        CDIBRef out;
        if (RunImageDecode(image, request, &exception) != 0)
            out = image->GetPageDIB(-1);
        return out;
    };
    CDIBRef full;
    ASSERT_TRUE(LoadImageFile(path, &full, host.manager.get()));
    ASSERT_EQ(full->GetWidth(), W);
    struct Wish {
        int maxWidth, maxHeight;
        bool half;
    };
    // The quarter-size wish also expects 48 x 36, since the develop stops at half size and doesn't
    // shrink further. The 72 x 54 wish is above half and must match the full develop byte for
    // byte.
    const Wish wishes[] = {{W / 2, H / 2, true}, {W / 4, H / 4, true}, {W * 3 / 4, H * 3 / 4, false}};
    for (const Wish& w : wishes) {
        const CDIBRef got = decode(w.maxWidth, w.maxHeight);
        ASSERT_FALSE(got.IsEmpty()) << w.maxWidth;
        ASSERT_EQ(got->GetBitCount(), 64);
        if (!w.half) {
            EXPECT_TRUE(samePixels(got, full)) << w.maxWidth;
            continue;
        }
        ASSERT_EQ(got->GetWidth(), W / 2) << w.maxWidth;
        ASSERT_EQ(got->GetHeight(), H / 2) << w.maxWidth;
        int worst = 0;
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W / 2; ++x) {
                // Away from the patch edges, where the two develops differ.
                const int px = (2 * x) % patch, py = (2 * y) % patch;
                // Both offsets are even, so 4, 6 and 8 pass; the blocks then cover pixels 4 to 9
                // of a 12-pixel patch, at least two from its edge.
                if (px < 3 || px > patch - 4 || py < 3 || py > patch - 4)
                    continue;
                for (int k = 0; k < 3; ++k) {
                    // Adding 2 before dividing by 4 rounds to nearest: a sum of 10 gives 3, not 2.
                    const int mean = (developSampleAt(full, 2 * x, 2 * y, k) + developSampleAt(full, 2 * x + 1, 2 * y, k) +
                                      developSampleAt(full, 2 * x, 2 * y + 1, k) + developSampleAt(full, 2 * x + 1, 2 * y + 1, k) +
                                      2) /
                                     4;
                    worst = std::max(worst, std::abs(mean - int(developSampleAt(got, x, y, k))));
                }
            }
        // About 1 % of the 16-bit range.
        EXPECT_LE(worst, 655) << w.maxWidth;
    }
}
