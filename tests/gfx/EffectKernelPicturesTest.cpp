// Pixels of the blurs, the scale, morphology, the sampled transitions, the
// local tone map and the lighting correction held to reference pictures
// (reference/kernels/), and the same to the byte on one worker and on all,
// so that work on their speed cannot move a pixel unnoticed.
#include "SurfaceFixtures.h"
#include "common/ReferencePictures.h"
#include "gfx/Effect.h"
#include "gfx/Parallel.h"
#include "gfx/ToneMapEffects.h"
#include "gfx/TransitionEffects.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>

using namespace gfx;

namespace {

// Every bit of a bitmap as channels a reference PNG keeps, red first.
testrefs::ChannelPicture channelsOf(const Bitmap& b)
{
    const DxgiFormat f = b.GetFormat();
    // These two flags choose how the loops below read a row: one byte a pixel, four 16-bit words,
    // or four bytes.
    const bool alphaOnly = f == DxgiFormat::A8_UNorm, wide = f == DxgiFormat::R16G16B16A16_UNorm;
    // A non-fatal check, since a fatal one cannot be used in a function that returns a value.
    // After a failure the code goes on and reads the pixels as four bytes each.
    EXPECT_TRUE(alphaOnly || wide || f == DxgiFormat::B8G8R8A8_UNorm) << "a format the references do not keep";
    testrefs::ChannelPicture p(b.width(), b.height(), alphaOnly ? 1 : 4, wide ? 16 : 8);
    for (int y = 0; y < b.height(); ++y) {
        const std::uint8_t* row = b.row(y);
        // Eight-bit colour lies blue first in memory, so channels 0, 1, 2 are read from bytes 2,
        // 1, 0 and alpha stays at byte 3. The 16-bit format is already red first and is copied in
        // order.
        for (int x = 0; x < b.width(); ++x) {
            if (alphaOnly)
                p.at(x, y, 0) = row[x];
            else if (wide)
                for (int c = 0; c < 4; ++c)
                    p.at(x, y, c) = reinterpret_cast<const std::uint16_t*>(row)[4 * x + c];
            else
                for (int c = 0; c < 4; ++c)
                    p.at(x, y, c) = row[4 * x + (c < 3 ? 2 - c : 3)];
        }
    }
    return p;
}

// Size and format are compared first, because the row loop takes its width and height from the
// first bitmap and would otherwise read the second one out of its bounds.
bool sameBytes(const Bitmap& a, const Bitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.GetFormat() != b.GetFormat())
        return false;
    // The length covers the pixels alone, so whatever a row may hold after its last pixel cannot
    // make two equal pictures differ.
    const std::size_t bytes = std::size_t(a.width()) * BytesPerPixel(a.GetFormat());
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), bytes) != 0)
            return false;
    return true;
}

// A smooth picture with an edge and a little texture, as tone maps meet.
BitmapPtr scene(int w, int h, DxgiFormat f)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The texture runs from 0 to 16/170, about 0.094. At the right edge v comes near 0.3 +
            // 0.6 + 0.094 = 0.994, so it stays below 1 and nothing is clipped when the row is
            // stored.
            const float ramp = float(x) / float(w), texture = float((x * 7 + y * 13) % 17) / 170.0f;
            // This makes the edge: around the middle column the ramp is about 0.5, so v jumps from
            // about 0.2 to about 0.6 before the texture is added.
            const float v = (x > w / 2 ? 0.3f + 0.6f * ramp : 0.1f + 0.2f * ramp) + texture;
            // With an alpha of 1 the premultiplied and the plain colour are the same, so the
            // values can be stored as they are.
            row[std::size_t(x)] = F4{v, v * 0.8f, 0.4f + texture, 1.0f};
        }
        storeRow(*b, y, 0, w, row.data());
    }
    return b;
}

// Runs the effect on one worker and on all cores, which must agree to the
// byte, and holds the picture to its reference within a level.  With
// clamped edges a border effect in front makes the effect read edge pixels
// beyond the picture.
void expectReference(const std::function<EffectPtr()>& make, const BitmapPtr& input, const char* what,
                     bool clampEdges = false)
{
    // Keeps the output of the one-worker run. The second run is compared with it, and it is also
    // the picture held to the reference at the end.
    BitmapPtr first;
    for (int workers : {1, 0}) {
        setWorkerCount(workers);
        // The effect is built anew for each worker count, so the second run cannot simply hand
        // back something the first effect object has kept.
        const EffectPtr e = make();
        if (clampEdges) {
            EffectPtr border = CreateBorderEffect();
            // Properties 0 and 1 are the edge modes for x and y, and 0 is clamp in both.
            border->SetValue(0, std::uint32_t(0));
            border->SetValue(1, std::uint32_t(0));
            border->SetInput(0, input);
            e->SetInputEffect(0, border);
        } else {
            e->SetInput(0, input);
        }
        const Surface out = e->Evaluate();
        // A failure here leaves this function, so first is set whenever the code after the loop
        // dereferences it.
        ASSERT_TRUE(out.bitmap) << what;
        if (!first)
            first = out.bitmap;
        else
            EXPECT_TRUE(sameBytes(*out.bitmap, *first)) << what << ": all workers differ from one";
    }
    setWorkerCount(0);
    // The reference is named after the running test and the case, for example "Scale-8-bit, 2.5,
    // cubic". A case text therefore has to be unique within its test, and renaming a test or a
    // case makes it look for a different picture.
    const QString suite = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    EXPECT_TRUE(testrefs::matchesReference(channelsOf(*first), QStringLiteral(VELMORA_GFX_REFERENCE_DIR "/kernels"),
                                           QStringLiteral("gfx"), suite + QLatin1Char('-') + QString::fromUtf8(what), 1));
}

// Gives a plain function for an effect class, whose return type is already EffectPtr, so that the
// table of transitions can store make<CD2DEffectRipple> and the like in one std::function type.
template <typename T>
EffectPtr make()
{
    return std::make_shared<T>();
}

} // namespace

// Small pictures under long kernels and larger ones under short kernels,
// with transparent and clamped edges.
TEST(EffectKernelPictures, DirectionalBlur)
{
    struct Case {
        const char* what;
        int w, h;
        DxgiFormat format;
        float sigma, angle;
        bool clampEdges;
    };
    // The blur of 20 at 45 degrees appears three times on purpose: on a small picture, on a larger
    // one, and on the small one with clamped edges. The angles go below 0 and past 90, so both
    // slants are covered. The text of a case is part of its reference's name.
    const Case cases[] = {
        {"8-bit, 20 at 45 degrees", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 20, 45, false},
        {"8-bit, 3 along the rows", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 3, 0, false},
        {"8-bit, 7.5 at 100 degrees", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 7.5f, 100, false},
        {"8-bit, 20 at -30 degrees", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 20, -30, false},
        {"16-bit, 5 at 60 degrees", 97, 61, DxgiFormat::R16G16B16A16_UNorm, 5, 60, false},
        {"8-bit, 20 at 45 degrees, larger", 403, 300, DxgiFormat::B8G8R8A8_UNorm, 20, 45, false},
        {"8-bit, 6 at 30 degrees, clamped", 201, 150, DxgiFormat::B8G8R8A8_UNorm, 6, 30, true},
        {"8-bit, 20 at 45 degrees, clamped", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 20, 45, true},
        {"16-bit, 12 at 135 degrees, clamped", 256, 161, DxgiFormat::R16G16B16A16_UNorm, 12, 135, true},
        {"alpha only, 5 at 70 degrees", 150, 90, DxgiFormat::A8_UNorm, 5, 70, false},
        {"8-bit, 3 at 90 degrees, a narrow picture", 9, 120, DxgiFormat::B8G8R8A8_UNorm, 3, 90, true},
    };
    for (const Case& c : cases)
        expectReference(
            [&] {
                // The lambda holds c by reference, which is sound because expectReference calls it
                // before it returns and keeps no copy.
                EffectPtr e = CreateDirectionalBlurEffect();
                e->SetValue(0, c.sigma);
                e->SetValue(1, c.angle);
                return e;
            },
            picture(c.w, c.h, c.format, 3), c.what, c.clampEdges);
}

// Both blur forms (direct taps below a deviation of 3, boxes from 3 up),
// with transparent and clamped edges, kernels wider than the picture and
// widths that leave lanes over.
TEST(EffectKernelPictures, GaussianBlur)
{
    struct Case {
        const char* what;
        int w, h;
        DxgiFormat format;
        float sigma;
        bool clampEdges;
    };
    // Deviations 1.024, 2.56, 2.9 and 2 take the direct taps; 6.4, 16, 40, 9 and 4 take the boxes.
    // Moving a value across 3 changes which form a case covers, and 2.9 on a 7 x 5 picture is the
    // one that has direct taps reaching past both sides.
    const Case cases[] = {
        {"8-bit, 1.024", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 1.024f, false},
        {"8-bit, 2.56, clamped", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 2.56f, true},
        {"8-bit, 2.9, wider than the picture", 7, 5, DxgiFormat::B8G8R8A8_UNorm, 2.9f, false},
        {"8-bit, 6.4", 97, 61, DxgiFormat::B8G8R8A8_UNorm, 6.4f, false},
        {"8-bit, 16, clamped", 131, 70, DxgiFormat::B8G8R8A8_UNorm, 16, true},
        {"8-bit, 40, wider than the picture", 50, 30, DxgiFormat::B8G8R8A8_UNorm, 40, false},
        {"16-bit, 2", 33, 21, DxgiFormat::R16G16B16A16_UNorm, 2, false},
        {"16-bit, 9, clamped", 67, 45, DxgiFormat::R16G16B16A16_UNorm, 9, true},
        {"alpha only, 4", 45, 20, DxgiFormat::A8_UNorm, 4, false},
    };
    for (const Case& c : cases)
        expectReference(
            [&] {
                EffectPtr blur = CreateGaussianBlurEffect();
                blur->SetValue(0, c.sigma);
                return blur;
            },
            picture(c.w, c.h, c.format, 7), c.what, c.clampEdges);
}

// The scale effect down and up, in its cubic modes, in both depths.
TEST(EffectKernelPictures, Scale)
{
    struct Case {
        const char* what;
        DxgiFormat format;
        float sx, sy;
        Interpolation mode;
    };
    // The second case shrinks one axis while it enlarges the other, so a mix-up of x and y shows
    // in the picture.
    const Case cases[] = {
        {"8-bit, 0.909, high-quality cubic", DxgiFormat::B8G8R8A8_UNorm, 0.909f, 0.909f, Interpolation::HighQualityCubic},
        {"8-bit, 1.1 by 0.5, high-quality cubic", DxgiFormat::B8G8R8A8_UNorm, 1.1f, 0.5f, Interpolation::HighQualityCubic},
        {"8-bit, 2.5, cubic", DxgiFormat::B8G8R8A8_UNorm, 2.5f, 2.5f, Interpolation::Cubic},
        {"16-bit, 0.75, high-quality cubic", DxgiFormat::R16G16B16A16_UNorm, 0.75f, 0.75f, Interpolation::HighQualityCubic},
    };
    for (const Case& c : cases)
        expectReference(
            [&] {
                EffectPtr e = CreateScaleEffect();
                const float scale[2] = {c.sx, c.sy};
                // The scale is one value made of two floats, x first, hence the size of 8 bytes.
                // The mode is a separate 32-bit number.
                e->SetValue(SCALE_PROP_SCALE, scale, 8);
                e->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(c.mode));
                return e;
            },
            picture(61, 43, c.format, 11), c.what);
}

TEST(EffectKernelPictures, LocalToneMapAndLightingCorrection)
{
    struct Case {
        const char* what;
        float radius;
        std::int32_t luminance;
    };
    // The last radius is larger than the 90 rows of the input.
    const Case cases[] = {
        {"radius 8, luminance", 8, 1},
        {"radius 16, colour", 16, 0},
        {"radius 120, reduced first", 120, 1},
    };
    // Shared by the three radii here and by the lighting correction at the end, whose size
    // property has to agree with it.
    const BitmapPtr input = scene(160, 90, DxgiFormat::B8G8R8A8_UNorm);
    for (const Case& c : cases)
        expectReference(
            [&] {
                auto e = std::make_shared<CD2DEffectLocalToneMap>();
                e->SetValue(0, c.radius);
                e->SetValue(1, c.luminance);
                return e;
            },
            input, c.what);
    // Levels whose radius passes the rows a worker takes, odd widths, 16
    // bits, and translucent and clear pixels.
    struct Picture {
        // This group carries finished bitmaps instead of sizes, because it mixes opaque scenes
        // with translucent pictures from the fixtures.
        const char* what;
        BitmapPtr input;
        float radius;
        std::int32_t luminance;
    };
    const Picture pictures[] = {
        {"300 x 170, radius 64", scene(300, 170, DxgiFormat::B8G8R8A8_UNorm), 64, 1},
        {"301 x 97, radius 40, colour", scene(301, 97, DxgiFormat::B8G8R8A8_UNorm), 40, 0},
        {"16-bit, radius 30", scene(123, 77, DxgiFormat::R16G16B16A16_UNorm), 30, 1},
        {"translucent, radius 20", picture(93, 71, DxgiFormat::B8G8R8A8_UNorm, 5), 20, 1},
        {"translucent, radius 20, colour", picture(93, 71, DxgiFormat::B8G8R8A8_UNorm, 5), 20, 0},
    };
    for (const Picture& c : pictures)
        expectReference(
            [&] {
                auto e = std::make_shared<CD2DEffectLocalToneMap>();
                e->SetValue(0, c.radius);
                e->SetValue(1, c.luminance);
                return e;
            },
            c.input, c.what);
    expectReference(
        [] {
            auto e = std::make_shared<CD2DEffectLCE>();
            const float amounts[2] = {0.6f, 0.3f};
            e->SetValue(0, amounts[0]);
            e->SetValue(1, amounts[1]);
            const float size[2] = {160, 90};
            // Property 7 takes the picture's width and height as two floats. They repeat the 160 x
            // 90 of the input above, so a change of one needs a change of the other.
            e->SetValue(7, size, 8);
            return e;
        },
        input, "lighting correction");
}

// Erode and dilate over windows wide, tall, both and neither, larger than
// the picture, in both depths.
TEST(EffectKernelPictures, Morphology)
{
    struct Case {
        const char* what;
        DxgiFormat format;
        std::uint32_t mode, width, height;
    };
    // Mode 0 erodes and 1 dilates. A 1 x 1 window holds just the pixel itself, and 100 x 100
    // passes the 97 x 61 picture on both axes.
    const Case cases[] = {
        {"8-bit, erode 14 x 1", DxgiFormat::B8G8R8A8_UNorm, 0, 14, 1},
        {"8-bit, erode 1 x 1", DxgiFormat::B8G8R8A8_UNorm, 0, 1, 1},
        {"8-bit, dilate 5 x 9", DxgiFormat::B8G8R8A8_UNorm, 1, 5, 9},
        {"8-bit, erode 1 x 6", DxgiFormat::B8G8R8A8_UNorm, 0, 1, 6},
        {"8-bit, erode 100 x 100", DxgiFormat::B8G8R8A8_UNorm, 0, 100, 100},
        {"16-bit, dilate 7 x 3", DxgiFormat::R16G16B16A16_UNorm, 1, 7, 3},
    };
    for (const Case& c : cases)
        expectReference(
            [&] {
                EffectPtr e = CreateMorphologyEffect();
                e->SetValue(0, c.mode);
                e->SetValue(1, c.width);
                e->SetValue(2, c.height);
                return e;
            },
            picture(97, 61, c.format, 13), c.what);
}

// The transitions that sample their image bilinearly, part way and nearly
// through.
TEST(EffectKernelPictures, SampledTransitions)
{
    struct Case {
        const char* what;
        // Holds the factory and not an effect, since expectReference needs a new object for each
        // worker count.
        std::function<EffectPtr()> make;
        float progress;
    };
    const Case cases[] = {
        {"ripple 0.3", make<CD2DEffectRipple>, 0.3f},
        {"ripple 0.8", make<CD2DEffectRipple>, 0.8f},
        {"round zoom 0.3", make<CD2DEffectRoundZoom>, 0.3f},
        {"flip 0.3", make<CD2DEffectFlip>, 0.3f},
        {"flip 0.8", make<CD2DEffectFlip>, 0.8f},
        {"stretch 0.3", make<CD2DEffectStretch>, 0.3f},
        {"circle stretch 0.3", make<CD2DEffectCircleStretch>, 0.3f},
        {"circle stretch 0.8", make<CD2DEffectCircleStretch>, 0.8f},
        {"cube 0.3", make<CD2DEffectCube>, 0.3f},
        {"cube 0.8", make<CD2DEffectCube>, 0.8f},
    };
    for (const Case& c : cases)
        expectReference(
            [&] {
                // This calls the function stored in the case, not the template of the same name.
                EffectPtr e = c.make();
                e->SetValue(0, c.progress);
                return e;
            },
            picture(97, 61, DxgiFormat::B8G8R8A8_UNorm, 17), c.what);
}
