// Pixels of the hybrid noise removal, the lens correction, the free
// rotation, the perspective correction, the HSL shifts and the unsharp mask
// held to fixed checksums over sizes, depths, settings and thread counts, so that work on
// their speed cannot move a single byte unnoticed.
#include "FilterTestSupport.h"
#include "pimage/CDistortionCorrection.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CHybridNoiseRemoval.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/CUnsharpMask.h"
#include "pimage/ColourFilters.h"
#include "pimage/DIBInterchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <cinttypes>
#include <cstdio>

using namespace pimage;

namespace {

std::uint64_t checksum(const CDIBRef& d)
{
    std::uint64_t h = 1469598103934665603ull;
    const std::size_t bytes = std::size_t((d->GetWidth() * d->GetBitCount() + 7) / 8);
    for (int y = 0; y < d->GetHeight(); ++y) {
        const std::uint8_t* row = d->GetRow(y);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

// A checksum says only that a byte moved; the pictures show which.  Where
// one thread count met the checksum its picture stands for the expected one.
void keepFailedPicture(const char* name, int threads, const CDIBRef& produced, const CDIBRef& expected,
                       const CDIBRef& input)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/pimage");
    QDir().mkpath(folder);
    QString stem = QString::fromUtf8(name);
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    stem = folder + QStringLiteral("/checksum-%1-%2threads").arg(stem).arg(threads);
    QImageFromDIB(produced).save(stem + QStringLiteral("-produced.png"));
    QImageFromDIB(input).save(stem + QStringLiteral("-input.png"));
    if (!expected.IsEmpty())
        QImageFromDIB(expected).save(stem + QStringLiteral("-expected.png"));
}

class ClassicFilterFixedResults : public FilterTest {
protected:
    // Runs every case for 1, 2, 3 and all processors against its checksum,
    // on a 97 x 61 picture or, where the case says, one of its own size and
    // one whose bytes keep only the bits of a mask (few levels: greys and
    // equal channels).
    template <typename Case, typename Run>
    void expectChecksums(const Case* cases, std::size_t count, Run run)
    {
        const int all = std::max(4, omp_get_num_procs());
        for (std::size_t i = 0; i < count; ++i) {
            const Case& t = cases[i];
            int w = 97, h = 61;
            if constexpr (requires { t.w; }) {
                w = t.w;
                h = t.h;
            }
            const CDIBRef picture = noise(w, h, t.bpp, unsigned(7 + i));
            if constexpr (requires { t.mask; }) {
                for (int y = 0; y < h; ++y)
                    for (int k = 0; k < picture->GetStride(); ++k)
                        picture->GetRow(y)[k] &= t.mask;
            }
            CDIBRef matched;
            for (int threads : {1, 2, 3, all}) {
                CImageFilter::SetProcessorCountForTests(threads);
                const CDIBRef out = run(t, picture);
                ASSERT_FALSE(out.IsEmpty()) << t.name;
                const std::uint64_t sum = checksum(out);
                EXPECT_EQ(sum, t.expected) << t.name << ", " << threads << " threads: 0x" << std::hex << sum;
                if (sum == t.expected && matched.IsEmpty())
                    matched = out;
                else if (sum != t.expected)
                    keepFailedPicture(t.name, threads, out, matched, picture);
            }
        }
    }
};

}

TEST_F(ClassicFilterFixedResults, HybridNoiseRemoval)
{
    struct Case { const char* name; int bpp, size; double luma, chroma; std::uint64_t expected; };
    const Case cases[] = {
        {"grey 8, defaults", 8, 5, 0.5, 0.5, 0xeff2811d46337fb5ull},
        {"grey 16, size 17", 16, 17, 2.0, 0.5, 0xa78c9c110a15dd1ull},
        {"colour 24, defaults", 24, 5, 0.5, 0.5, 0xebd087fdbff3dc6bull},
        {"colour 24, size 9 strong", 24, 9, 3.0, 1.5, 0x76f6c2b120a2bdabull},
        {"colour 24, size 20", 24, 20, 1.0, 4.0, 0xddb59c54add1eceeull},
        {"colour 64, size 11", 64, 11, 1.0, 1.0, 0xa0d4d267a3126fcfull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CHybridNoiseRemovalParams p;
        p.size = t.size;
        p.lumaStrength = t.luma;
        p.chromaStrength = t.chroma;
        CHybridNoiseRemoval f;
        return f.Apply(picture, &p);
    });
}

TEST_F(ClassicFilterFixedResults, LensCorrection)
{
    struct Case { const char* name; int bpp, amount, type, interpolation, scale, keep, red, blue; std::uint64_t expected; };
    const Case cases[] = {
        {"barrel, nearest", 24, 20, 0, 0, 100, 0, 0, 0, 0x2ed912e7d5b65307ull},
        {"barrel, bilinear", 24, 20, 0, 1, 100, 0, 0, 0, 0xd2b531294b3d77c6ull},
        {"pincushion, bicubic, kept edges", 24, 35, 1, 2, 100, 1, 0, 0, 0x2e28f4b5add91bb8ull},
        {"fish-eye, bilinear, scaled", 24, 30, 2, 1, 120, 0, 0, 0, 0xf7fdc2ae38f1ea64ull},
        {"barrel with colour shifts", 24, 15, 0, 1, 90, 0, 40, -30, 0x71d16317e0270fe9ull},
        {"BGRA bicubic", 32, 25, 1, 2, 100, 0, 0, 0, 0x198a3e29855529c8ull},
        {"grey bilinear", 8, 25, 0, 1, 100, 0, 0, 0, 0x62748e3d942a8becull},
        {"64-bit shifted, bicubic", 64, 20, 0, 2, 100, 0, 25, 25, 0x1f59dfd45e1b22ccull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CDistortionCorrectionParams p;
        p.amount = t.amount;
        p.distortionType = t.type;
        p.interpolation = t.interpolation;
        p.scalePercent = t.scale;
        p.keepEdges = t.keep;
        p.redShift = t.red;
        p.blueShift = t.blue;
        p.centerX = 480;
        p.centerY = 530;
        CDistortionCorrection f;
        return f.Apply(picture, &p);
    });
}

// Pictures of more than 2^21 pixels keep their geometry map between runs
// too: the first of the thread counts makes it, the others read it.
TEST_F(ClassicFilterFixedResults, LensCorrectionLargePictures)
{
    struct Case { const char* name; int w, h, bpp, amount, type; std::uint64_t expected; };
    const Case cases[] = {
        {"grey barrel, bilinear, 2100 x 1000", 2100, 1000, 8, 20, 0, 0xa67dc1624a3cb621ull},
        {"colour fish-eye, bilinear, 1500 x 1400", 1500, 1400, 24, 30, 2, 0xc1a2a1c46dcaa0f4ull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CDistortionCorrectionParams p;
        p.amount = t.amount;
        p.distortionType = t.type;
        p.interpolation = 1;
        p.centerX = 480;
        p.centerY = 530;
        CDistortionCorrection f;
        return f.Apply(picture, &p);
    });
}

TEST_F(ClassicFilterFixedResults, FreeRotation)
{
    struct Case {
        const char* name;
        int w, h, bpp;
        double angle;
        int interpolation, smooth, transparent, skipTaps;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"colour 24, bilinear, 17 degrees", 97, 61, 24, 17.0, 1, 0, 0, 0, 0x94a035b26a66306cull},
        {"colour 24, nearest, -33.5 degrees", 97, 61, 24, -33.5, 0, 0, 0, 0, 0x3a3058c71ce40db5ull},
        {"colour 24, bicubic, smooth edges", 64, 48, 24, 45.0, 2, 1, 0, 0, 0xd2ce9fc8b771ebebull},
        {"colour 24, bilinear, a quarter turn", 97, 61, 24, 90.0, 1, 0, 0, 0, 0x68f1e970fe6da6e1ull},
        {"colour 24, bilinear, a hair", 97, 61, 24, 0.3, 1, 0, 0, 0, 0x2aeba3c529fa0bccull},
        {"colour 24, bilinear, one pixel", 1, 1, 24, 30.0, 1, 0, 0, 0, 0xfcf794508b6af06dull},
        {"colour 24, bilinear, one column", 1, 40, 24, 60.0, 1, 0, 0, 0, 0xfc2bd3e485c91200ull},
        {"colour 24, bilinear, three by two", 3, 2, 24, 211.0, 1, 0, 0, 0, 0x6182811901cb6efull},
        {"grey 8, bilinear, 123.25 degrees", 61, 97, 8, 123.25, 1, 0, 0, 0, 0xe692025a0aa45813ull},
        {"grey 8, bicubic, smooth edges", 33, 20, 8, 200.0, 2, 1, 0, 0, 0xbf94acac843f801cull},
        {"BGRA 32, bilinear, transparent", 97, 61, 32, 271.0, 1, 0, 1, 0, 0x4a3957d99ad8eac7ull},
        {"BGRA 32, bicubic, skipped taps", 50, 50, 32, 10.0, 2, 1, 0, 1, 0xd60a8aff15e4a4e8ull},
        {"BGRA 32, nearest", 50, 50, 32, -75.0, 0, 0, 1, 0, 0xde6111d08717bcf3ull},
        {"64-bit, bilinear", 40, 30, 64, 5.0, 1, 0, 0, 0, 0xc7664d2b360c17a7ull},
        {"64-bit, bicubic, smooth edges", 40, 30, 64, 300.5, 2, 1, 1, 0, 0x6d7c03b42a488f4bull},
        {"colour 24, bicubic, 17 degrees", 97, 61, 24, 17.0, 2, 0, 0, 0, 0xa338c0394d4df3a0ull},
        {"colour 24, bicubic, -101 degrees", 83, 70, 24, -101.0, 2, 0, 0, 0, 0x31e8a9a773d1ff83ull},
        {"grey 8, bicubic, 33 degrees", 70, 45, 8, 33.0, 2, 0, 0, 0, 0x9c96d2f178181af3ull},
        {"BGRA 32, bicubic, 8 degrees", 60, 50, 32, 8.0, 2, 0, 0, 0, 0x422d788a266f09bfull},
        {"64-bit, bicubic, 250 degrees", 40, 30, 64, 250.0, 2, 0, 0, 0, 0x4d4ba860434a0d6aull},
        {"colour 24, bicubic, smooth, 12 degrees", 90, 64, 24, 12.0, 2, 1, 0, 0, 0xe924a2d5a52b542cull},
        // Long interior spans, their vector passes and tails.
        {"colour 24, bilinear, 400 x 230, 17 degrees", 400, 230, 24, 17.0, 1, 0, 0, 0, 0xd8e2230196c9354ull},
        {"colour 24, bicubic, 401 x 229, -163 degrees", 401, 229, 24, -163.0, 2, 0, 0, 0, 0x4ef0983b01f118fcull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CFreeAngleRotateParams p;
        p.angle = t.angle;
        p.interpolation = t.interpolation;
        p.smoothEdges = t.smooth;
        p.transparentBackground = t.transparent;
        p.skipTransparentTaps = t.skipTaps;
        p.backgroundColor = 0x204080;
        CFreeAngleRotate f;
        return f.Apply(picture, &p);
    });
}

TEST_F(ClassicFilterFixedResults, FreeRotationOutputWindow)
{
    struct Case {
        const char* name;
        int bpp, interpolation;
        RECT window;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"colour 24, bilinear", 24, 1, {10, 5, 80, 60}, 0x5d573b47c8e0b1a0ull},
        {"BGRA 32, bicubic, past the turned box", 32, 2, {-8, -4, 120, 100}, 0x19b9f9fad768aa19ull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CFreeAngleRotateParams p;
        p.angle = 23.0;
        p.interpolation = t.interpolation;
        p.useOutputRect = 1;
        p.outputRect = t.window;
        CFreeAngleRotate f;
        return f.Apply(picture, &p);
    });
}

TEST_F(ClassicFilterFixedResults, PerspectiveCorrection)
{
    struct Case {
        const char* name;
        int w, h, bpp;
        std::array<POINT, 4> corners;
        int interpolation, keep, smooth, transparent, skipTaps;
        SIZE output;
        std::uint64_t expected;
    };
    const std::array<POINT, 4> gentle = {{{2, 1}, {95, 0}, {97, 61}, {0, 59}}};
    const std::array<POINT, 4> strong = {{{10, 4}, {90, 0}, {97, 61}, {0, 50}}};
    const std::array<POINT, 4> outward = {{{-5, -3}, {100, 2}, {90, 65}, {3, 58}}};
    const Case cases[] = {
        {"colour 24, bilinear", 97, 61, 24, gentle, 1, 0, 0, 0, 0, {0, 0}, 0x91f7d28d37b826c1ull},
        {"colour 24, nearest", 97, 61, 24, strong, 0, 0, 0, 0, 0, {0, 0}, 0x52713b2ae531ad0ull},
        {"colour 24, bilinear, strong", 97, 61, 24, strong, 1, 0, 0, 0, 0, {0, 0}, 0x5c229927dc387c50ull},
        {"colour 24, bicubic, smooth edges", 97, 61, 24, strong, 2, 0, 1, 0, 0, {0, 0}, 0xf827055d98dc9e9dull},
        {"colour 24, bilinear, kept edges", 97, 61, 24, outward, 1, 1, 0, 0, 0, {0, 0}, 0xfce81a04c77755e1ull},
        {"colour 24, bilinear, larger output", 97, 61, 24, gentle, 1, 0, 0, 0, 0, {120, 80}, 0x2b99a81f1eeb5c25ull},
        {"grey 8, bilinear", 97, 61, 8, strong, 1, 0, 0, 0, 0, {0, 0}, 0x57ceda617bea0662ull},
        {"grey 8, bicubic, kept edges", 97, 61, 8, outward, 2, 1, 0, 0, 0, {0, 0}, 0xf1d4bdf2b1502ab9ull},
        {"BGRA 32, bilinear, transparent", 97, 61, 32, strong, 1, 0, 0, 1, 0, {0, 0}, 0x83451fb5f75b36c4ull},
        {"BGRA 32, bicubic, skipped taps", 97, 61, 32, gentle, 2, 0, 1, 0, 1, {0, 0}, 0xa5ef8aa998f1d3b7ull},
        {"64-bit, bilinear", 97, 61, 64, strong, 1, 0, 0, 0, 0, {0, 0}, 0xbbbc78f26d090d4eull},
        {"64-bit, bicubic, smooth edges", 97, 61, 64, strong, 2, 0, 1, 1, 0, {0, 0}, 0x708baad5bba18f79ull},
        {"colour 24, bilinear, one column", 1, 30, 24, {{{0, 0}, {1, 0}, {1, 30}, {0, 28}}}, 1, 0, 0, 0, 0, {0, 0}, 0xa5b1e2f51978fb5bull},
        {"colour 24, bicubic", 97, 61, 24, strong, 2, 0, 0, 0, 0, {0, 0}, 0x361fb2e29a5e8babull},
        {"grey 8, bicubic", 97, 61, 8, gentle, 2, 0, 0, 0, 0, {0, 0}, 0x9f314cb589cf9f70ull},
        {"BGRA 32, bicubic", 97, 61, 32, strong, 2, 0, 0, 0, 0, {0, 0}, 0xda9733249cae0b39ull},
        {"64-bit, bicubic", 97, 61, 64, gentle, 2, 0, 0, 0, 0, {0, 0}, 0xb07b263a314ea4f4ull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CPerspectiveCorrectionParams p;
        p.corners.assign(t.corners.begin(), t.corners.end());
        p.frameRect = {0, 0, t.w, t.h};
        p.interpolation = t.interpolation;
        p.keepEdges = t.keep;
        p.smoothEdges = t.smooth;
        p.transparentBackground = t.transparent;
        p.skipTransparentTaps = t.skipTaps;
        p.outputSize = t.output;
        p.backgroundColor = 0x406080;
        CPerspectiveCorrection f;
        return f.Apply(picture, &p);
    });
}

TEST_F(ClassicFilterFixedResults, HSLShifts)
{
    struct Case {
        const char* name;
        int bpp, hue, saturation, lightness;
        std::uint8_t mask;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"colour 24, unchanged", 24, 0, 0, 0, 0xFF, 0x44ccb0662e0f2cfull},
        {"colour 24, hue forward", 24, 5, 0, 0, 0xFF, 0x2dd42b483f9be017ull},
        {"colour 24, hue back, desaturated", 24, -37, -40, 0, 0xFF, 0x1424171fe9c5ae75ull},
        {"colour 24, saturated and lighter", 24, 12, 60, 25, 0xFF, 0xb215aca5e1c2958aull},
        {"colour 24, darker, past a turn", 24, 250, 10, -30, 0xFF, 0x5a2e81c0c017fbf4ull},
        {"colour 24, to black and grey", 24, 50, -100, -100, 0xFF, 0x5440944e65c93851ull},
        {"64-bit, hue forward", 64, 18, 0, 0, 0xFF, 0x63868b1ec6b63151ull},
        {"colour 24, few levels, every shift", 24, 30, 40, -10, 0xC0, 0x5fe6ff4de6dcbfb9ull},
        {"64-bit, few levels, hue back", 64, -25, 0, 0, 0xE0, 0xea00f30668d1f285ull},
        {"64-bit, every shift", 64, -64, 35, 15, 0xFF, 0x957a94cbd6d09c31ull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CHSLParams p;
        p.hueShift = t.hue;
        p.saturationShift = t.saturation;
        p.lightnessShift = t.lightness;
        CHSL f;
        return f.Apply(picture, &p);
    });
}

// Pictures whose buffer of triples would pass 32 MB convert row by row.
TEST_F(ClassicFilterFixedResults, HSLShiftsOfLargePictures)
{
    struct Case { const char* name; int w, h, bpp, hue, saturation, lightness; std::uint64_t expected; };
    const Case cases[] = {
        {"colour 24, 1700 x 1700, every shift", 1700, 1700, 24, 12, 30, -10, 0x8c8eb34c13b7ed74ull},
        {"64-bit, 1699 x 1650, hue back", 1699, 1650, 64, -25, 0, 0, 0xa49f4ad9e3833905ull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CHSLParams p;
        p.hueShift = t.hue;
        p.saturationShift = t.saturation;
        p.lightnessShift = t.lightness;
        CHSL f;
        return f.Apply(picture, &p);
    });
}

// Widths past one block of columns and past a vector's lanes, so that every
// road of the blur (block edges, lanes, tails, short columns) is held.
TEST_F(ClassicFilterFixedResults, UnsharpMask)
{
    struct Case {
        const char* name;
        int w, h, bpp;
        float radius;
        int amount, threshold, detail, fast;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"colour 24, radius 4 at 200", 97, 61, 24, 4.0f, 200, 0, 25, 0, 0x946bd9eb59df6ff1ull},
        {"colour 24, wide, radius 2.5", 613, 37, 24, 2.5f, 150, 3, 50, 0, 0x2056ea7f06c9c241ull},
        {"colour 24, tall, radius 30", 45, 203, 24, 30.0f, 80, 10, 0, 0, 0x22708a9503bdb0abull},
        {"colour 24, few rows, radius 9", 300, 6, 24, 9.0f, 300, 0, 75, 0, 0x585e70878e4b0658ull},
        {"colour 24, one column, radius 3", 1, 50, 24, 3.0f, 200, 0, 25, 0, 0x5beee5aa67786693ull},
        {"BGRA 32, radius 1.2", 131, 29, 32, 1.2f, 120, 2, 100, 0, 0x94b0b66b4e631aaull},
        {"grey 8, wide, radius 5", 529, 41, 8, 5.0f, 250, 1, 40, 0, 0xcd24fc3626a55b0eull},
        {"grey 8, radius 0.4", 40, 33, 8, 0.4f, 500, 0, 10, 0, 0x8faf06d84e45c7d0ull},
        {"64-bit, luma road, radius 3", 77, 35, 64, 3.0f, 200, 4, 30, 0, 0xe206715a5d5c46b2ull},
        {"64-bit, direct road, radius 2", 77, 35, 64, 2.0f, 200, 4, 30, 1, 0x8562cf8298e139f0ull},
    };
    expectChecksums(cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CUnsharpMaskParams p;
        p.radius = t.radius;
        p.amount = t.amount;
        p.threshold = t.threshold;
        p.detail = t.detail;
        p.allowFastPath = t.fast;
        CUnsharpMask f;
        return f.Apply(picture, &p);
    });
}
