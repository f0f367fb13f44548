/*
 * Runs the noise filter on pictures with known noise and checks that they come closer to the clean
 * ones, and tests its single passes on small pictures whose results can be worked out by hand.
 * Noise comes from generators with fixed seeds, so a failure repeats. The fixture fills grey
 * pictures from a function of x and y, and the signal-to-noise helper scores 24-bit results. Other
 * tests cover settings that return the source itself, stopping, thread counts and extreme values.
 */
#include "FilterTestSupport.h"
#include "pimage/CPyramidNoiseRemoval.h"
#include "pimage/PyramidDenoisePasses.h"

#include <QProcess>
#include <cmath>
#include <cstdio>
#include <random>

using namespace pimage;

namespace {

class PyramidTest : public FilterTest {
protected:
    // The function gets the stored row as y, so y = 0 is the bottom of the picture. Values are
    // cast to the pixel type and wrap if they do not fit.
    CDIBRef grey(int w, int h, const std::function<int(int, int)>& v, int bits = 8)
    {
        CDIBRef d = make(w, h, bits, bits == 16);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (bits == 16)
                    reinterpret_cast<std::uint16_t*>(d->GetRow(y))[x] = std::uint16_t(v(x, y));
                else
                    d->GetRow(y)[x] = std::uint8_t(v(x, y));
            }
        return d;
    }
};

// Expects two 24-bit pictures of one size. Noise with a deviation of 8 has a mean square of 64,
// which gives 10 * log10(65025 / 64), about 30 dB. Equal pictures divide by zero and give
// infinity, which still passes a "greater than" check.
double psnr(const CDIBRef& a, const CDIBRef& b)
{
    double s = 0;
    long n = 0;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int i = 0; i < 3 * a->GetWidth(); ++i, ++n)
            s += std::pow(double(a->GetRow(y)[i]) - b->GetRow(y)[i], 2);
    return 10 * std::log10(255.0 * 255.0 / (s / double(n)));
}

// ffmpeg's nlmeans with its strength at the noise's deviation (its default
// strength 1 leaves this noise alone), for comparison; empty when ffmpeg
// gives nothing.
CDIBRef ffmpegNlmeans(const CDIBRef& image, double sigma)
{
    const int w = image->GetWidth(), h = image->GetHeight();
    QByteArray raw;
    // ffmpeg reads raw rows from the top with no padding, so the rows go out in reverse and only 3
    // bytes for each pixel.
    for (int y = h - 1; y >= 0; --y)
        raw.append(reinterpret_cast<const char*>(image->GetRow(y)), qsizetype(w) * 3);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", QStringLiteral("%1x%2").arg(w).arg(h),
                  "-i", "-", "-vf", QStringLiteral("nlmeans=s=%1").arg(sigma), "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    ffmpeg.write(raw);
    // Closing the input tells ffmpeg that the picture is complete; without it, ffmpeg would go on
    // waiting for data and run into the timeout.
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0)
        return CDIBRef();
    const QByteArray out = ffmpeg.readAllStandardOutput();
    // A short answer has to be caught here, before the copy below reads a whole picture from it.
    if (out.size() != raw.size())
        return CDIBRef();
    CDIBRef d = GetDIBFactoryHandle()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memcpy(d->GetRow(h - 1 - y), out.constData() + qsizetype(y) * w * 3, std::size_t(w) * 3);
    return d;
}

// At its defaults the filter brings a noisy detailed picture closer to the
// clean one, at two noise levels.  ffmpeg's nlmeans on the same picture is
// printed beside it.
TEST_F(PyramidTest, DefaultsBringANoisyTestPictureCloser)
{
    const int w = 320, h = 240;
    const CDIBRef clean = LavfiPicture("testsrc2", w, h);
    if (clean.IsEmpty())
        GTEST_SKIP() << "ffmpeg gave no picture";
    for (double sigma : {8.0, 10.0}) {
        CDIBRef noisy = factory->CopyDIB(clean);
        // The generator starts afresh for each level, so both levels get the same random sequence,
        // scaled by the deviation.
        std::mt19937 gen(5);
        std::normal_distribution<double> n(0.0, sigma);
        // Values are clamped before the cast; otherwise bright pixels would wrap round to black
        // and add errors that are not the intended noise.
        for (int y = 0; y < h; ++y)
            for (int i = 0; i < 3 * w; ++i)
                noisy->GetRow(y)[i] = std::uint8_t(std::clamp(std::lround(noisy->GetRow(y)[i] + n(gen)), 0L, 255L));
        CPyramidNoiseRemoval filter;
        CPyramidNoiseRemovalParams p;
        const CDIBRef out = filter.Apply(noisy, &p);
        ASSERT_FALSE(out.IsEmpty());
        const CDIBRef theirs = ffmpegNlmeans(noisy, sigma);
        // The ffmpeg figure is printed for comparison and never tested, and 0.0 means it gave no
        // picture.
        std::printf("sigma %.0f: noisy %.2f dB, ours %.2f dB, ffmpeg nlmeans %.2f dB\n", sigma, psnr(noisy, clean),
                    psnr(out, clean), theirs.IsEmpty() ? 0.0 : psnr(theirs, clean));
        EXPECT_GT(psnr(out, clean), psnr(noisy, clean) + 0.2) << "sigma " << sigma;
        // The clean picture itself comes through nearly untouched.
        EXPECT_GT(psnr(filter.Apply(clean, &p), clean), 40.0);
    }
}

TEST_F(PyramidTest, CoringNumbers)
{
    // Detail is stored around 128, so these pixels are offsets of 2, 9 and -8. At threshold 10
    // they become 0, 9 and -6: small detail goes, middling detail shrinks and the strongest stays.
    CDIBRef level = grey(3, 1, [](int x, int) { return x == 0 ? 130 : x == 1 ? 137 : 120; });
    CoreDetailLevel(*level, 10.0, 1.0);
    EXPECT_EQ(level->GetRow(0)[0], 128);
    EXPECT_EQ(level->GetRow(0)[1], 137);
    EXPECT_EQ(level->GetRow(0)[2], 122);
    CDIBRef untouched = grey(3, 1, [](int, int) { return 130; });
    CoreDetailLevel(*untouched, 0.4, 1.0);
    EXPECT_EQ(untouched->GetRow(0)[0], 130) << "threshold 0.4 rounds to 0";
    // The picture still holds 130 from the call above, which changed nothing, so it can be used
    // again.
    CoreDetailLevel(*untouched, 10.0, 5.0);
    EXPECT_EQ(untouched->GetRow(0)[0], 128) << "weights above one count as one";
}

TEST_F(PyramidTest, HybridAndSmoothingPasses)
{
    CDIBRef image = noise(20, 15, 8, 3);
    CDIBRef out = make(20, 15, 8);
    ASSERT_TRUE(HybridMedianBlend5x5(*image, *out, 0.0, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(samePixels(out, image)) << "weight 0 copies";
    // A single bright pixel is outvoted by its neighbours, and weight 1 takes the median alone, so
    // it drops from 250 to 10.
    CDIBRef speck = grey(9, 9, [](int x, int y) { return x == 4 && y == 4 ? 250 : 10; });
    CDIBRef cleaned = make(9, 9, 8);
    ASSERT_TRUE(HybridMedianBlend5x5(*speck, *cleaned, 1.0, nullptr, nullptr, 0, 1));
    EXPECT_EQ(cleaned->GetRow(4)[4], 10);
    // One column is narrower than the 5 by 5 window, so every row has neighbours missing at the
    // sides. The pass still has to succeed.
    CDIBRef thin = noise(1, 12, 8, 4);
    CDIBRef thinOut = make(1, 12, 8);
    EXPECT_TRUE(HybridMedianBlend5x5(*thin, *thinOut, 1.0, nullptr, nullptr, 0, 1));
    CDIBRef smoothed = make(20, 15, 8);
    ASSERT_TRUE(SmoothRangeWeighted(*image, *smoothed, 1.0, 0.5, 0, 1, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(samePixels(smoothed, image)) << "radius 0: the centre alone";
    // Columns alternate between 100 and 104. The wide range lets both count nearly alike, which
    // gives about 102.
    CDIBRef flatish = grey(20, 15, [](int x, int) { return 100 + (x % 2) * 4; });
    ASSERT_TRUE(SmoothRangeWeighted(*flatish, *smoothed, 1.0, 0.8, 2, 1, nullptr, nullptr, 0, 1));
    EXPECT_NEAR(smoothed->GetRow(7)[10], 102, 1) << "the mean of 100 and 104";
    // The radius of 3 reaches across the step at column 10, so only the narrow range keeps 20 and
    // 230 from mixing.
    CDIBRef edge = grey(20, 15, [](int x, int) { return x < 10 ? 20 : 230; });
    ASSERT_TRUE(SmoothRangeWeighted(*edge, *smoothed, 1.0, 0.05, 3, 1, nullptr, nullptr, 0, 1));
    EXPECT_LE(smoothed->GetRow(7)[9], 21) << "a narrow range keeps the edge";
    EXPECT_GE(smoothed->GetRow(7)[10], 229);
    CDIBRef wide = noise(20, 15, 16, 5, true);
    CDIBRef wideOut = make(20, 15, 16, true);
    EXPECT_TRUE(SmoothRangeWeighted(*wide, *wideOut, 0.5, 0.5, 2, 1, nullptr, nullptr, 0, 1));
    EXPECT_TRUE(HybridMedianBlend5x5(*wide, *wideOut, 0.5, nullptr, nullptr, 0, 1));
    EXPECT_FALSE(HybridMedianBlend5x5(*wide, *out, 0.5, nullptr, nullptr, 0, 1)) << "depths must match";
}

TEST_F(PyramidTest, SettingsAndScales)
{
    CPyramidNoiseRemoval filter;
    CPyramidNoiseRemovalParams p;
    CDIBRef image = noise(64, 48, 24, 6);
    p.imageScale = 0.1;
    EXPECT_EQ(filter.Apply(image, &p), image) << "below an eighth: the source itself";
    CPyramidNoiseRemovalParams zero;
    // Clearing the settings of each level switches the filtering off, which leaves format
    // conversion as the only possible change.
    for (auto& l : zero.lumaLevels)
        l = CPyramidLevelSettings{};
    for (auto& l : zero.chromaLevels)
        l = CPyramidLevelSettings{};
    CDIBRef greyImage = noise(64, 48, 8, 7);
    zero.convertFormat = 0;
    EXPECT_EQ(filter.Apply(greyImage, &zero), greyImage) << "nothing active: the grey image itself";
    // With conversion asked for, a colour picture goes through another colour space even when no
    // level is active. The result is a new picture that rounding may move by up to 2.
    zero.convertFormat = 1;
    CDIBRef colour = filter.Apply(image, &zero);
    ASSERT_FALSE(colour.IsEmpty());
    EXPECT_NE(colour, image);
    EXPECT_LE(maxDifference(colour, image), 2) << "through YCbCr and back";
    std::unique_ptr<CFilterParams> clone(p.Clone());
    EXPECT_TRUE(p.IsEqual(clone.get()));
    // Changing the clone also proves the copy is a deep one: if the two shared their levels, they
    // would still compare equal.
    static_cast<CPyramidNoiseRemovalParams*>(clone.get())->chromaLevels[2].radius = 9;
    EXPECT_FALSE(p.IsEqual(clone.get()));
    // The scale of 0.1 set above would hand back the source before the size is looked at.
    p.imageScale = 1.0;
    EXPECT_TRUE(filter.Apply(noise(8, 8, 8), &p).IsEmpty()) << "too small for four reductions";
}

TEST_F(PyramidTest, RemovesNoiseTheSameForAnyThreadCount)
{
    // A smooth picture with noise on it.
    CDIBRef picture = make(160, 120, 24);
    // Values run from 40 to 40 + 79 + 39 + 40 = 198, which leaves room for the noise at both ends.
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            for (int c = 0; c < 3; ++c)
                picture->GetRow(y)[3 * x + c] = std::uint8_t(40 + x / 2 + y / 3 + 20 * c);
    CDIBRef clean = factory->CopyDIB(picture);
    std::mt19937 gen(8);
    std::normal_distribution<double> n(0.0, 8.0);
    for (int y = 0; y < 120; ++y)
        for (int i = 0; i < 480; ++i)
            picture->GetRow(y)[i] = std::uint8_t(std::clamp(int(picture->GetRow(y)[i] + n(gen)), 0, 255));
    CPyramidNoiseRemovalParams p;
    p.lumaNoiseFactor = 0.2;
    CPyramidNoiseRemoval filter;
    CDIBRef out = ExpectSameForAnyThreadCount([&] { return filter.Apply(picture, &p); }, "pyramid");
    ASSERT_FALSE(out.IsEmpty());
    // Sums the absolute differences from the clean picture over the 480 colour bytes of each row,
    // so a smaller figure means a closer picture.
    auto error = [&](const CDIBRef& a) {
        double sum = 0;
        for (int y = 0; y < 120; ++y)
            for (int i = 0; i < 480; ++i)
                sum += std::abs(int(a->GetRow(y)[i]) - int(clean->GetRow(y)[i]));
        return sum;
    };
    EXPECT_LT(error(out), error(picture)) << "closer to the clean picture";
    // These depths are only asked for a result, since random pixels have no clean picture to
    // compare with.
    CDIBRef wide = noise(64, 48, 64, 9);
    EXPECT_FALSE(filter.Apply(wide, &p).IsEmpty());
    CDIBRef g16 = noise(64, 48, 16, 10, true);
    EXPECT_FALSE(filter.Apply(g16, &p).IsEmpty());
    p.progressCallback = [](void*, std::uint32_t, std::uint32_t) { return 0; };
    EXPECT_TRUE(filter.Apply(picture, &p).IsEmpty());
    // Damaged levels stay defined.
    CPyramidNoiseRemovalParams bad;
    // The fresh settings carry no stopping callback, so an empty result could only come from the
    // values. A billion iterations must be limited for the call to return in reasonable time, and
    // the negative radius and the huge factor must still end in a picture.
    bad.lumaLevels[1].iterations = 1 << 30;
    bad.lumaLevels[1].radius = -5;
    bad.lumaLevels[2].amount = 40.0;
    bad.chromaNoiseFactor = 1e300;
    bad.chromaLevels[1].iterations = 2;
    EXPECT_FALSE(filter.Apply(noise(40, 40, 24), &bad).IsEmpty());
}

} // namespace
