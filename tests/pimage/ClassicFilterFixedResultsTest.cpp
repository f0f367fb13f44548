// Pixels of the hybrid noise removal, the lens correction, the free
// rotation, the perspective correction, the HSL shifts and the unsharp mask
// held to reference pictures over sizes, depths and settings, and the same
// to the byte on every thread count, so that work on their speed cannot
// move a pixel unnoticed.  The references are in reference/classic/.
#include "FilterTestSupport.h"
#include "pimage/CDistortionCorrection.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CHybridNoiseRemoval.h"
#include "pimage/CPerspectiveCorrection.h"
#include "pimage/CUnsharpMask.h"
#include "pimage/ColourFilters.h"
#include "pimage/DIBInterchange.h"



using namespace pimage;

namespace {

// Each test supplies a table of named settings and a function that runs one filter on one picture.
// Everything else is common: the input, the thread counts and both comparisons. The thread counts
// must agree exactly, while the stored reference allows one level of difference.
class ClassicFilterFixedResults : public FilterTest {
protected:
    // Runs every case on 1, 2, 3 and all processors, which must agree to
    // the byte, and holds the picture to its reference within a level, on
    // a 97 x 61 picture or, where the case says, one of its own size and
    // one whose bytes keep only the bits of a mask (few levels: greys and
    // equal channels).  Pictures past 512 pixels a side are held by three
    // of their tiles.
    template <typename Case, typename Run>
    void expectReferences(const char* suite, const Case* cases, std::size_t count, Run run)
    {
        // At least 4, so that even a small machine runs more threads than the three fixed counts.
        const int all = std::max(4, omp_get_num_procs());
        for (std::size_t i = 0; i < count; ++i) {
            const Case& t = cases[i];
            int w = 97, h = 61;
            // Tests whether the table's struct has a member w. It compiles only because Case is a
            // template parameter, and it lets simple tables leave the size out.
            if constexpr (requires { t.w; }) {
                w = t.w;
                h = t.h;
            }
            // The noise is seeded with the position in the table. Inserting or moving a case
            // changes the input of every case after it, which then no longer fits its reference;
            // new cases belong at the end.
            const CDIBRef picture = noise(w, h, t.bpp, unsigned(7 + i));
            // The mask is applied byte by byte. In 64-bit pictures it therefore thins the low byte
            // of each 16-bit value as well as the high one.
            if constexpr (requires { t.mask; }) {
                for (int y = 0; y < h; ++y)
                    for (int k = 0; k < picture->GetStride(); ++k)
                        picture->GetRow(y)[k] &= t.mask;
            }
            CDIBRef first;
            for (int threads : {1, 2, 3, all}) {
                CImageFilter::SetProcessorCountForTests(threads);
                // All thread counts get the same picture object, so a filter that wrote into its
                // source would spoil the later runs.
                const CDIBRef out = run(t, picture);
                // An empty result leaves this helper at once, so the remaining cases of the table
                // are not run.
                ASSERT_FALSE(out.IsEmpty()) << t.name;
                if (first.IsEmpty()) {
                    // The single-thread result becomes the standard for the others.
                    first = out;
                    continue;
                }
                EXPECT_TRUE(samePixels(out, first)) << t.name << ": " << threads << " threads differ from one";
            }
            // Only this result is held to the reference; the others have just been compared with
            // it.
            testrefs::ChannelPicture shown = channelsOf(first);
            if (shown.width > 512 || shown.height > 512)
                shown = testrefs::tilesOf(shown);
            // The reference is looked up by suite and case name, so renaming a case separates it
            // from its stored picture. The directory macro has to be a string literal, as it is
            // joined to "/classic" at compile time.
            EXPECT_TRUE(testrefs::matchesReference(shown, QStringLiteral(VELMORA_PIMAGE_REFERENCE_DIR "/classic"),
                                                   QStringLiteral("pimage"),
                                                   QString::fromUtf8(suite) + QLatin1Char('-') + QString::fromUtf8(t.name), 1));
        }
    }
};

}

TEST_F(ClassicFilterFixedResults, HybridNoiseRemoval)
{
    // No size members, so every case runs on the 97 x 61 picture.
    struct Case { const char* name; int bpp, size; double luma, chroma; };
    // The window sizes are both odd and even, and luma and chroma get unequal strengths in several
    // rows, so exchanging the two would move pixels.
    const Case cases[] = {
        {"grey 8, defaults", 8, 5, 0.5, 0.5},
        {"grey 16, size 17", 16, 17, 2.0, 0.5},
        {"colour 24, defaults", 24, 5, 0.5, 0.5},
        {"colour 24, size 9 strong", 24, 9, 3.0, 1.5},
        {"colour 24, size 20", 24, 20, 1.0, 4.0},
        {"colour 64, size 11", 64, 11, 1.0, 1.0},
    };
    expectReferences("HybridNoiseRemoval", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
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
    // As the case names show, type 0 is barrel, 1 pincushion and 2 fish-eye. Interpolation 0 is
    // nearest, 1 bilinear and 2 bicubic.
    struct Case { const char* name; int bpp, amount, type, interpolation, scale, keep, red, blue; };
    // The two shifts are tried with opposite signs and with equal ones, and left at 0 elsewhere,
    // so that the unshifted way is held too.
    const Case cases[] = {
        {"barrel, nearest", 24, 20, 0, 0, 100, 0, 0, 0},
        {"barrel, bilinear", 24, 20, 0, 1, 100, 0, 0, 0},
        {"pincushion, bicubic, kept edges", 24, 35, 1, 2, 100, 1, 0, 0},
        {"fish-eye, bilinear, scaled", 24, 30, 2, 1, 120, 0, 0, 0},
        {"barrel with colour shifts", 24, 15, 0, 1, 90, 0, 40, -30},
        {"BGRA bicubic", 32, 25, 1, 2, 100, 0, 0, 0},
        {"grey bilinear", 8, 25, 0, 1, 100, 0, 0, 0},
        {"64-bit shifted, bicubic", 64, 20, 0, 2, 100, 0, 25, 25},
    };
    expectReferences("LensCorrection", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CDistortionCorrectionParams p;
        p.amount = t.amount;
        p.distortionType = t.type;
        p.interpolation = t.interpolation;
        p.scalePercent = t.scale;
        p.keepEdges = t.keep;
        p.redShift = t.red;
        p.blueShift = t.blue;
        // The two coordinates differ, so exchanging them would show in every reference.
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
    struct Case { const char* name; int w, h, bpp, amount, type; };
    // Both sizes come to 2100000 pixels, just over 2^21 = 2097152. Smaller pictures would not
    // reach the behaviour meant here, so keep any new size above that.
    const Case cases[] = {
        {"grey barrel, bilinear, 2100 x 1000", 2100, 1000, 8, 20, 0},
        {"colour fish-eye, bilinear, 1500 x 1400", 1500, 1400, 24, 30, 2},
    };
    // Every run makes a new filter object, so a map that survives between runs cannot live in the
    // filter. A map kept from one case must also not be taken for the other, whose size and type
    // differ.
    expectReferences("LensCorrectionLargePictures", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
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
    // This table carries its own width and height, which the helper picks up in place of 97 x 61.
    struct Case {
        const char* name;
        int w, h, bpp;
        double angle;
        int interpolation, smooth, transparent, skipTaps;
    };
    // Tiny pictures leave hardly any inner pixels, so nearly all their samples touch an edge. The
    // quarter turn and the 0.3 degree turn test angles where source positions fall on or very near
    // whole pixels. Negative angles and those past 180 cover the other quadrants.
    const Case cases[] = {
        {"colour 24, bilinear, 17 degrees", 97, 61, 24, 17.0, 1, 0, 0, 0},
        {"colour 24, nearest, -33.5 degrees", 97, 61, 24, -33.5, 0, 0, 0, 0},
        {"colour 24, bicubic, smooth edges", 64, 48, 24, 45.0, 2, 1, 0, 0},
        {"colour 24, bilinear, a quarter turn", 97, 61, 24, 90.0, 1, 0, 0, 0},
        {"colour 24, bilinear, a hair", 97, 61, 24, 0.3, 1, 0, 0, 0},
        {"colour 24, bilinear, one pixel", 1, 1, 24, 30.0, 1, 0, 0, 0},
        {"colour 24, bilinear, one column", 1, 40, 24, 60.0, 1, 0, 0, 0},
        {"colour 24, bilinear, three by two", 3, 2, 24, 211.0, 1, 0, 0, 0},
        {"grey 8, bilinear, 123.25 degrees", 61, 97, 8, 123.25, 1, 0, 0, 0},
        {"grey 8, bicubic, smooth edges", 33, 20, 8, 200.0, 2, 1, 0, 0},
        {"BGRA 32, bilinear, transparent", 97, 61, 32, 271.0, 1, 0, 1, 0},
        {"BGRA 32, bicubic, skipped taps", 50, 50, 32, 10.0, 2, 1, 0, 1},
        {"BGRA 32, nearest", 50, 50, 32, -75.0, 0, 0, 1, 0},
        {"64-bit, bilinear", 40, 30, 64, 5.0, 1, 0, 0, 0},
        {"64-bit, bicubic, smooth edges", 40, 30, 64, 300.5, 2, 1, 1, 0},
        {"colour 24, bicubic, 17 degrees", 97, 61, 24, 17.0, 2, 0, 0, 0},
        {"colour 24, bicubic, -101 degrees", 83, 70, 24, -101.0, 2, 0, 0, 0},
        {"grey 8, bicubic, 33 degrees", 70, 45, 8, 33.0, 2, 0, 0, 0},
        {"BGRA 32, bicubic, 8 degrees", 60, 50, 32, 8.0, 2, 0, 0, 0},
        {"64-bit, bicubic, 250 degrees", 40, 30, 64, 250.0, 2, 0, 0, 0},
        {"colour 24, bicubic, smooth, 12 degrees", 90, 64, 24, 12.0, 2, 1, 0, 0},
        // Long interior spans, their vector passes and tails.
        {"colour 24, bilinear, 400 x 230, 17 degrees", 400, 230, 24, 17.0, 1, 0, 0, 0},
        {"colour 24, bicubic, 401 x 229, -163 degrees", 401, 229, 24, -163.0, 2, 0, 0, 0},
    };
    expectReferences("FreeRotation", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CFreeAngleRotateParams p;
        p.angle = t.angle;
        p.interpolation = t.interpolation;
        p.smoothEdges = t.smooth;
        p.transparentBackground = t.transparent;
        p.skipTransparentTaps = t.skipTaps;
        // Three different bytes, so that a background written with red and blue exchanged is
        // noticed in the uncovered corners.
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
    };
    // A 97 x 61 picture turned by 23 degrees fills a box of about 113 x 94. The first window, 70 x
    // 55, cuts into it. The second is 128 x 104 and starts at negative coordinates, so parts of
    // the output have no picture beneath them.
    const Case cases[] = {
        {"colour 24, bilinear", 24, 1, {10, 5, 80, 60}},
        {"BGRA 32, bicubic, past the turned box", 32, 2, {-8, -4, 120, 100}},
    };
    expectReferences("FreeRotationOutputWindow", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CFreeAngleRotateParams p;
        p.angle = 23.0;
        p.interpolation = t.interpolation;
        // The flag has to accompany the rectangle, as the other rotation tests leave both at their
        // defaults.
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
        // The order is top left, top right, bottom right, bottom left.
        std::array<POINT, 4> corners;
        int interpolation, keep, smooth, transparent, skipTaps;
        // {0, 0} names no size and leaves the choice to the filter; one case asks for 120 x 80,
        // larger than its source.
        SIZE output;
    };
    // Close to the picture's own corners, so the mapping stays almost straight.
    const std::array<POINT, 4> gentle = {{{2, 1}, {95, 0}, {97, 61}, {0, 59}}};
    // The top side is 80 wide and the bottom 97, with the left side far shorter than the right, so
    // the sampling step changes clearly across the picture.
    const std::array<POINT, 4> strong = {{{10, 4}, {90, 0}, {97, 61}, {0, 50}}};
    // All four corners lie outside the 97 x 61 picture or so near its border that samples beyond
    // the edge are needed. It is used with kept edges, where those samples matter.
    const std::array<POINT, 4> outward = {{{-5, -3}, {100, 2}, {90, 65}, {3, 58}}};
    const Case cases[] = {
        {"colour 24, bilinear", 97, 61, 24, gentle, 1, 0, 0, 0, 0, {0, 0}},
        {"colour 24, nearest", 97, 61, 24, strong, 0, 0, 0, 0, 0, {0, 0}},
        {"colour 24, bilinear, strong", 97, 61, 24, strong, 1, 0, 0, 0, 0, {0, 0}},
        {"colour 24, bicubic, smooth edges", 97, 61, 24, strong, 2, 0, 1, 0, 0, {0, 0}},
        {"colour 24, bilinear, kept edges", 97, 61, 24, outward, 1, 1, 0, 0, 0, {0, 0}},
        {"colour 24, bilinear, larger output", 97, 61, 24, gentle, 1, 0, 0, 0, 0, {120, 80}},
        {"grey 8, bilinear", 97, 61, 8, strong, 1, 0, 0, 0, 0, {0, 0}},
        {"grey 8, bicubic, kept edges", 97, 61, 8, outward, 2, 1, 0, 0, 0, {0, 0}},
        {"BGRA 32, bilinear, transparent", 97, 61, 32, strong, 1, 0, 0, 1, 0, {0, 0}},
        {"BGRA 32, bicubic, skipped taps", 97, 61, 32, gentle, 2, 0, 1, 0, 1, {0, 0}},
        {"64-bit, bilinear", 97, 61, 64, strong, 1, 0, 0, 0, 0, {0, 0}},
        {"64-bit, bicubic, smooth edges", 97, 61, 64, strong, 2, 0, 1, 1, 0, {0, 0}},
        {"colour 24, bilinear, one column", 1, 30, 24, {{{0, 0}, {1, 0}, {1, 30}, {0, 28}}}, 1, 0, 0, 0, 0, {0, 0}},
        {"colour 24, bicubic", 97, 61, 24, strong, 2, 0, 0, 0, 0, {0, 0}},
        {"grey 8, bicubic", 97, 61, 8, gentle, 2, 0, 0, 0, 0, {0, 0}},
        {"BGRA 32, bicubic", 97, 61, 32, strong, 2, 0, 0, 0, 0, {0, 0}},
        {"64-bit, bicubic", 97, 61, 64, gentle, 2, 0, 0, 0, 0, {0, 0}},
    };
    expectReferences("PerspectiveCorrection", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CPerspectiveCorrectionParams p;
        p.corners.assign(t.corners.begin(), t.corners.end());
        // The frame is the whole picture, which makes the corners above plain pixel coordinates.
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
        // 0xFF changes nothing. 0xC0 leaves an 8-bit channel four levels: 0, 64, 128 and 192.
        std::uint8_t mask;
    };
    // Plain noise seldom has equal channels, so greys, which have no hue, and ties for the largest
    // channel would hardly be tested. The rows with few levels bring them in. The hue-only rows
    // stand apart from those that change all three shifts, so each way of converting has its own
    // reference.
    const Case cases[] = {
        {"colour 24, unchanged", 24, 0, 0, 0, 0xFF},
        {"colour 24, hue forward", 24, 5, 0, 0, 0xFF},
        {"colour 24, hue back, desaturated", 24, -37, -40, 0, 0xFF},
        {"colour 24, saturated and lighter", 24, 12, 60, 25, 0xFF},
        {"colour 24, darker, past a turn", 24, 250, 10, -30, 0xFF},
        {"colour 24, to black and grey", 24, 50, -100, -100, 0xFF},
        {"64-bit, hue forward", 64, 18, 0, 0, 0xFF},
        {"colour 24, few levels, every shift", 24, 30, 40, -10, 0xC0},
        {"64-bit, few levels, hue back", 64, -25, 0, 0, 0xE0},
        {"64-bit, every shift", 64, -64, 35, 15, 0xFF},
    };
    expectReferences("HSLShifts", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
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
    struct Case { const char* name; int w, h, bpp, hue, saturation, lightness; };
    // At three 4-byte values a pixel, 1700 x 1700 needs 34680000 bytes and 1699 x 1650 needs
    // 33640200, both above 32 MB = 33554432. The second is only just over, so shrinking it
    // slightly would put it on the other way of working.
    const Case cases[] = {
        {"colour 24, 1700 x 1700, every shift", 1700, 1700, 24, 12, 30, -10},
        {"64-bit, 1699 x 1650, hue back", 1699, 1650, 64, -25, 0, 0},
    };
    expectReferences("HSLShiftsOfLargePictures", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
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
        // fast goes to allowFastPath and is set in the last row alone, next to a 64-bit case
        // without it.
        int amount, threshold, detail, fast;
    };
    // The picture of 6 rows with radius 9 is shorter than the blur's reach, and the one-column
    // picture has no neighbours to the side, so edge handling decides every pixel there. Radii run
    // from 0.4 to 30 to cover very short and very long kernels. The two 64-bit rows differ in
    // radius as well, so their references are not meant to match each other.
    const Case cases[] = {
        {"colour 24, radius 4 at 200", 97, 61, 24, 4.0f, 200, 0, 25, 0},
        {"colour 24, wide, radius 2.5", 613, 37, 24, 2.5f, 150, 3, 50, 0},
        {"colour 24, tall, radius 30", 45, 203, 24, 30.0f, 80, 10, 0, 0},
        {"colour 24, few rows, radius 9", 300, 6, 24, 9.0f, 300, 0, 75, 0},
        {"colour 24, one column, radius 3", 1, 50, 24, 3.0f, 200, 0, 25, 0},
        {"BGRA 32, radius 1.2", 131, 29, 32, 1.2f, 120, 2, 100, 0},
        {"grey 8, wide, radius 5", 529, 41, 8, 5.0f, 250, 1, 40, 0},
        {"grey 8, radius 0.4", 40, 33, 8, 0.4f, 500, 0, 10, 0},
        {"64-bit, luma road, radius 3", 77, 35, 64, 3.0f, 200, 4, 30, 0},
        {"64-bit, direct road, radius 2", 77, 35, 64, 2.0f, 200, 4, 30, 1},
    };
    expectReferences("UnsharpMask", cases, std::size(cases), [](const Case& t, const CDIBRef& picture) {
        CUnsharpMaskParams p;
        p.radius = t.radius;
        p.amount = t.amount;
        p.threshold = t.threshold;
        p.detail = t.detail;
        // Set explicitly in every case, so the references do not depend on the parameter's
        // default.
        p.allowFastPath = t.fast;
        CUnsharpMask f;
        return f.Apply(picture, &p);
    });
}
