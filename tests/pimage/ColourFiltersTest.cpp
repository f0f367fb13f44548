/*
 * Runs the colour filters on small images and checks exact pixel values, limits and neutral
 * settings. Single-pixel images serve where the result can be worked out by hand, and noise images
 * where only the amount of change matters. Each filter takes an image and a parameter object and
 * returns a new image reference, which is empty on failure. The last test puts all six filters
 * through the same demands: equal output for any thread count, wider pixel formats accepted,
 * parameters that clone equal, and a source left untouched.
 */
#include "FilterTestSupport.h"
#include "pimage/ColourFilters.h"

using namespace pimage;

namespace {

class ColourTest : public FilterTest {
protected:
    // Makes a one-pixel image. The arguments follow the stored byte order, so pure red is pixel(0,
    // 0, 255).
    CDIBRef pixel(int b, int g, int r)
    {
        CDIBRef d = make(1, 1, 24);
        d->GetRow(0)[0] = std::uint8_t(b), d->GetRow(0)[1] = std::uint8_t(g), d->GetRow(0)[2] = std::uint8_t(r);
        return d;
    }
    // Steps three bytes per pixel, so it is valid only for 24-bit images; x and y must lie inside
    // the image.
    static std::array<int, 3> bgr(const CDIBRef& d, int x = 0, int y = 0)
    {
        const std::uint8_t* p = d->GetRow(y) + 3 * x;
        return {p[0], p[1], p[2]};
    }
};

TEST_F(ColourTest, HSLShifts)
{
    CHSL hsl;
    CHSLParams p;
    CDIBRef image = noise(20, 20, 24, 2);
    CDIBRef same = hsl.Apply(image, &p);
    ASSERT_FALSE(same.IsEmpty());
    EXPECT_LE(maxDifference(same, image), 1) << "to HSL and back";
    // The ends of the lightness range discard the picture: any source pixel becomes pure black or
    // pure white.
    p.lightnessShift = -100;
    EXPECT_EQ(bgr(hsl.Apply(image, &p), 3, 4), (std::array<int, 3>{0, 0, 0}));
    p.lightnessShift = 100;
    EXPECT_EQ(bgr(hsl.Apply(image, &p), 3, 4), (std::array<int, 3>{255, 255, 255}));
    p.lightnessShift = 0;
    p.saturationShift = 100;
    EXPECT_EQ(bgr(hsl.Apply(pixel(90, 90, 90), &p)), (std::array<int, 3>{90, 90, 90})) << "a grey stays grey";
    // A full turn and beyond are held to one turn.
    p.saturationShift = 0;
    for (int shift : {100, 250, -1000}) {
        // 250 is the telling case: unlimited, it would be two and a half turns and land on the
        // opposite hue. Limited to 100 it is one full turn, which restores the image up to
        // rounding.
        p.hueShift = shift;
        CDIBRef out = hsl.Apply(image, &p);
        ASSERT_FALSE(out.IsEmpty());
        EXPECT_LE(maxDifference(out, image), 1) << shift;
    }
    // 33 hundredths of a turn are 118.8 degrees, just short of green at 120. A trace of red
    // remains, so only the green channel is compared.
    p.hueShift = 33;
    CDIBRef red = hsl.Apply(pixel(0, 0, 255), &p);
    EXPECT_EQ(bgr(red)[1], 255) << "a third of a turn takes red to green";
}

TEST_F(ColourTest, ColorizeLevels)
{
    CColorize colorize;
    CColorizeParams p;
    p.saturation = 0;
    CDIBRef white = colorize.Apply(pixel(255, 255, 255), &p);
    EXPECT_EQ(bgr(white), (std::array<int, 3>{254, 254, 254})) << "lightness 255 / 256";
    p.hue = 0;
    p.saturation = 100;
    // Pure red uses level (299 x 255 + 500) / 1000 = 76.
    CDIBRef red = colorize.Apply(pixel(0, 0, 255), &p);
    // Colorize sees a pixel only through its grey level, so a grey of 76 must come out the same as
    // pure red.
    CDIBRef grey76 = colorize.Apply(pixel(76, 76, 76), &p);
    EXPECT_EQ(bgr(red), bgr(grey76));
    CDIBRef palette = noise(6, 6, 8);
    CDIBRef out = colorize.Apply(palette, &p);
    ASSERT_FALSE(out.IsEmpty());
    // An 8-bit source cannot hold the tinted colours as indices of its old palette, so the result
    // is widened to 24 bits.
    EXPECT_EQ(out->GetBitCount(), 24);
}

TEST_F(ColourTest, ChannelMixerSaturationAndRGB)
{
    CChannelMixer mixer;
    CChannelMixerParams m;
    m.redPercent = 100, m.greenPercent = 0, m.bluePercent = 0;
    // The mix is one value written to all three channels; with only red at 100 percent it is the
    // red value.
    EXPECT_EQ(bgr(mixer.Apply(pixel(10, 20, 200), &m)), (std::array<int, 3>{200, 200, 200}));
    m.redPercent = -100;
    EXPECT_EQ(bgr(mixer.Apply(pixel(10, 20, 200), &m)), (std::array<int, 3>{0, 0, 0})) << "a negative mix clamps";
    CSaturation saturation;
    CSaturationParams s;
    CDIBRef image = noise(16, 16, 24, 3);
    EXPECT_TRUE(samePixels(saturation.Apply(image, &s), image));
    s.amount = -100;
    CDIBRef grey = saturation.Apply(pixel(10, 20, 200), &s);
    // The weights add up to 256, so the shift by 8 is the division. Here 15800 + 3120 + 210 =
    // 19130, which gives 74.
    const int g = (79 * 200 + 156 * 20 + 21 * 10) >> 8;
    EXPECT_EQ(bgr(grey), (std::array<int, 3>{g, g, g}));
    CRGB rgb;
    CRGBParams r;
    EXPECT_TRUE(samePixels(rgb.Apply(image, &r), image));
    // A percentage is added to the channel's own value: plus 100 doubles it, so 100 becomes 200
    // while 200 would be 400 and stops at 255.
    r.redPercent = 100;
    EXPECT_EQ(bgr(rgb.Apply(pixel(10, 20, 100), &r)), (std::array<int, 3>{10, 20, 200}));
    EXPECT_EQ(bgr(rgb.Apply(pixel(10, 20, 200), &r)), (std::array<int, 3>{10, 20, 255}));
}

TEST_F(ColourTest, SplitTone)
{
    CSplitTone tone;
    CSplitToneParams p;
    CDIBRef image = noise(20, 20, 24, 4);
    // The result is the input itself and not a copy, so writing into it would change the source as
    // well.
    EXPECT_EQ(tone.Apply(image, &p), image) << "both strengths 0: the very same image";
    p.shadowStrength = 60;
    p.highlightStrength = 40;
    CDIBRef out = tone.Apply(image, &p);
    ASSERT_FALSE(out.IsEmpty());
    EXPECT_FALSE(samePixels(out, image));
    p.shadowStrength = 100000; // held to 133
    // A negative hue together with an excessive strength must still yield an image; the colours
    // are not checked here.
    p.highlightHue = -360;
    EXPECT_FALSE(tone.Apply(image, &p).IsEmpty());
    CDIBRef wide = noise(12, 12, 64, 5);
    EXPECT_FALSE(tone.Apply(wide, &p).IsEmpty());
}

TEST_F(ColourTest, SameForAnyThreadCount)
{
    CDIBRef picture = LavfiPicture(QStringLiteral("testsrc2"), 160, 120);
    ASSERT_FALSE(picture.IsEmpty());
    CHSLParams hsl;
    hsl.hueShift = 20, hsl.saturationShift = -10;
    CColorizeParams colorize;
    CChannelMixerParams mixer;
    CSaturationParams saturation;
    saturation.amount = 40;
    CRGBParams rgb;
    rgb.bluePercent = -30;
    CSplitToneParams split;
    split.shadowStrength = 50, split.highlightStrength = 30, split.balance = -20;
    // make builds a fresh filter for each run, so no state passes from one thread count to the
    // next. The caller owns that filter, while params points at the locals above.
    struct Run { const char* name; std::function<CImageFilter*()> make; CFilterParams* params; };
    const Run runs[] = {
        {"hsl", [] { return new CHSL; }, &hsl},
        {"colorize", [] { return new CColorize; }, &colorize},
        {"mixer", [] { return new CChannelMixer; }, &mixer},
        {"saturation", [] { return new CSaturation; }, &saturation},
        {"rgb", [] { return new CRGB; }, &rgb},
        {"split tone", [] { return new CSplitTone; }, &split},
    };
    // This copy is compared at the end to show that no filter, on any thread, wrote into its
    // source.
    CDIBRef before = factory->CopyDIB(picture);
    CDIBRef wide = noise(40, 30, 64, 6);
    for (const Run& r : runs) {
        ExpectSameForAnyThreadCount([&] { std::unique_ptr<CImageFilter> f(r.make()); return f->Apply(picture, r.params); }, r.name);
        std::unique_ptr<CImageFilter> f(r.make());
        EXPECT_FALSE(f->Apply(wide, r.params).IsEmpty()) << r.name;
        EXPECT_FALSE(f->Apply(noise(10, 10, 32), r.params).IsEmpty()) << r.name;
        std::unique_ptr<CFilterParams> clone(r.params->Clone());
        EXPECT_TRUE(r.params->IsEqual(clone.get())) << r.name;
    }
    EXPECT_TRUE(samePixels(picture, before));
}

} // namespace
