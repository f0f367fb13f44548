/*
 * Checks the text effects pixel by pixel on small drawn shapes that stand in for glyphs, so every
 * expected position can be worked out by hand. A shape goes into BuildTextEffects, the chain it
 * returns is evaluated, and the result is read as an unpremultiplied image at chosen points. Later
 * tests compare that full run with DrawTextEffects and with CTextEffectsCache, whose run counter
 * shows when a kept result was used. Colours are written with red in the low byte and blue in the
 * third, so 0x000000FF is red and 0x00FF0000 blue.
 */
#include "ComposedPictures.h"
#include "composition/CMoTextLayer.h"
#include "gfx/Effect.h"
#include "model/properties/CTextStyleData.h"

#include <QPainter>
#include <string>
#include <gtest/gtest.h>

namespace {

// A fixed "glyph": a 20 x 20 square in the colour on a transparent
// 80 x 60 picture, top-down, premultiplied.
gfx::BitmapPtr Glyph(QColor colour = Qt::white)
{
    auto b = gfx::Bitmap::Create({80, 60}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                 gfx::BITMAP_OPTIONS_TARGET);
    // The image is painted and dropped while the bitmap is returned, so this relies on both
    // sharing the same pixels.
    QImage image = b->image();
    image.fill(Qt::transparent);
    // The square fills columns 30 to 49 and rows 20 to 39. Sample points in the tests below are
    // chosen against these edges, so moving it means reworking them.
    QPainter(&image).fillRect(QRect(30, 20, 20, 20), colour);
    return b;
}

// A missing chain and an evaluation without a bitmap both end as a null image, which is why
// callers assert on isNull before reading pixels. The conversion to ARGB32 divides the alpha out
// again, so a half transparent blue still reads as full blue.
QImage Apply(const CTextStyleData& style, const gfx::BitmapPtr& text, float scale = 1.0f, bool bottomUp = false)
{
    const gfx::EffectPtr chain = BuildTextEffects(style, text, scale, bottomUp);
    if (!chain)
        return QImage();
    const gfx::BitmapPtr out = chain->Evaluate().bitmap;
    return out ? out->image().convertToFormat(QImage::Format_ARGB32) : QImage();
}

int AlphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// All six effects on, with small values.
CTextStyleData AllSix()
{
    CTextStyleData style;
    style.innerGlow = {1, 2, 1, 100, 0, 0x0000FFFF};
    style.innerShadow = {1, 1, 2, 80, 0, 45, 0x00000000};
    style.bevel = {1, 200, 3, 135, 80};
    style.outline = {1, 6, 0, 100, 0x000000FF};
    style.blur = {1, 1};
    style.shadow = {1, 0, 8, 100, 0, 0x00FF0000};
    return style;
}

TEST(TextEffects, NoEffectOnGivesNoChainWhateverTheValues)
{
    CTextStyleData style;
    // The switched-off effects carry values that would show if they were on, so only the enabled
    // flags can be what keeps the chain away.
    style.shadow = {0, 4, 10, 100, 45, 0x00FF0000};
    style.outline = {0, 8, 0, 100, 0x000000FF};
    style.blur = {0, 5};
    EXPECT_FALSE(BuildTextEffects(style, Glyph(), 1.0f, false));
    style.blur.enabled = 1;
    EXPECT_TRUE(BuildTextEffects(style, Glyph(), 1.0f, false));
    EXPECT_FALSE(BuildTextEffects(style, nullptr, 1.0f, false)) << "no text, nothing to run on";
}

TEST(TextEffects, OffsetsAnglesAndModes)
{
    struct Offset {
        int distance;
        float angle, scale;
        QPoint expected;
    };
    // The offset is distance times scale along the angle, with 90 pointing down. For 10 at 45
    // degrees each part is 7.07, plus 0.5 is 7.57, cut to 7. For 3 at 270 the vertical part is -3,
    // plus 0.5 is -2.5, cut to -2.
    for (const Offset& c : {Offset{10, 0, 1, {10, 0}}, Offset{10, 90, 1, {0, 10}}, Offset{10, 180, 1, {-9, 0}},
                            Offset{10, 45, 1, {7, 7}}, Offset{10, 90, 0.5f, {0, 5}}, Offset{3, 270, 1, {0, -2}}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " at " << c.angle << " x" << c.scale);
        // Rounded half up, then cut toward zero: -10 + 0.5 gives -9.
        EXPECT_EQ(TextShadowOffset(c.distance, c.angle, c.scale), c.expected);
    }
    struct Azimuth {
        float angle, azimuth;
    };
    // The azimuth counts in half turns, runs against the angle and is wrapped to lie above -1 and
    // up to 1. So 270 gives -1.5, and a full turn of 2 added makes 0.5, while 180 gives -1, which
    // becomes 1.
    for (const Azimuth& c : {Azimuth{0, 0}, Azimuth{90, -0.5f}, Azimuth{180, 1}, Azimuth{270, 0.5f}, Azimuth{360, 0}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(BevelAzimuth(c.angle), c.azimuth);
    }
    struct Mode {
        int id;
        std::uint32_t mode;
    };
    // Two ids may share a mode, as 1 and 28 do, and ids without a mode of their own fall back to
    // darken, negative ones included. The inner glow test below expects plain painting for id 0,
    // so this function's answer for 0 is not what that effect shows.
    for (const Mode& c : {Mode{1, gfx::BLEND_MODE_SCREEN}, Mode{28, gfx::BLEND_MODE_SCREEN},
                          Mode{3, gfx::BLEND_MODE_LINEAR_DODGE}, Mode{22, gfx::BLEND_MODE_DIVISION},
                          Mode{0, gfx::BLEND_MODE_DARKEN}, Mode{7, gfx::BLEND_MODE_DARKEN},
                          Mode{27, gfx::BLEND_MODE_DARKEN}, Mode{-4, gfx::BLEND_MODE_DARKEN}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(TextEffectBlendMode(c.id), c.mode);
    }
}

TEST(TextEffects, AShadowLiesUnderTheTextAtItsOffset)
{
    struct Case {
        const char* name;
        float angle;
        bool bottomUp;
        QPoint shadowed, clear; // a point of the shadow beside the glyph, one of the other side
    };
    // Moved 10 to the right, the shadow covers columns 40 to 59, so column 55 is shadow without
    // glyph. Moved down it covers rows 30 to 49, and with bottom-up rows 10 to 29, which puts row
    // 15 in the shadow instead of row 45.
    const Case cases[] = {
        {"right", 0, false, {55, 30}, {25, 30}},
        {"down", 90, false, {40, 45}, {40, 15}},
        // In bottom-up rows "down" is toward row 0.
        {"down_bottom_up", 90, true, {40, 15}, {40, 45}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextStyleData style;
        style.shadow = {1, 0, 10, 100, c.angle, 0x00FF0000}; // blue, sharp
        const QImage out = Apply(style, Glyph(), 1.0f, c.bottomUp);
        ASSERT_FALSE(out.isNull());
        ExpectPixel(out, c.shadowed.x(), c.shadowed.y(), QColor(0, 0, 255));
        EXPECT_EQ(AlphaAt(out, c.shadowed.x(), c.shadowed.y()), 255);
        EXPECT_EQ(AlphaAt(out, c.clear.x(), c.clear.y()), 0);
        ExpectPixel(out, 40, 30, Qt::white); // the text over its shadow
    }
    // Half the opacity, half the shadow.
    CTextStyleData half;
    half.shadow = {1, 0, 10, 50, 0, 0x00FF0000};
    // Opacity counts to 100, so 50 gives half of 255, about 128. The glyph ends at column 49 and
    // adds nothing to this pixel.
    EXPECT_NEAR(AlphaAt(Apply(half, Glyph()), 55, 30), 128, 2);
}

TEST(TextEffects, AnOutlineSurroundsTheGlyphsOnEverySide)
{
    CTextStyleData style;
    style.outline = {1, 12, 0, 100, 0x000000FF}; // red, 12 thick
    const QImage out = Apply(style, Glyph());
    ASSERT_FALSE(out.isNull());
    KeepArtifact(QStringLiteral("text_effect_outline"), out);
    // The outline is the text's spread alpha: strong at the glyph, fading
    // outward, the same on every side.
    for (const QPoint p : {QPoint(28, 30), QPoint(51, 30), QPoint(40, 18), QPoint(40, 41)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_GT(AlphaAt(out, p.x(), p.y()), 60);
        EXPECT_GT(qRed(out.pixel(p)), 200);
        EXPECT_LT(qGreen(out.pixel(p)), 60);
        // All four points lie two pixels outside the square (28 is two left of 30, 51 two right of
        // 49), so an even spread must give them nearly the same alpha.
        EXPECT_NEAR(AlphaAt(out, p.x(), p.y()), AlphaAt(out, 28, 30), 3);
    }
    // One pixel out against four pixels out: the outline has to fade with distance but still reach
    // the farther point.
    EXPECT_GT(AlphaAt(out, 29, 30), AlphaAt(out, 26, 30));
    EXPECT_GT(AlphaAt(out, 26, 30), 0);
    ExpectPixel(out, 40, 30, Qt::white);
    EXPECT_EQ(AlphaAt(out, 2, 2), 0) << "far from the glyph";
}

TEST(TextEffects, BlurStrengthIgnoresTheRenderScale)
{
    CTextStyleData style;
    style.blur = {1, 3};
    const QImage full = Apply(style, Glyph(), 1.0f), reduced = Apply(style, Glyph(), 0.25f);
    ASSERT_FALSE(full.isNull());
    // The two results must be identical. If the scale entered the strength, 3 would become 0.75 in
    // the reduced run and the edges would differ.
    EXPECT_EQ(MaxChannelDifference(full, reduced), 0);
    EXPECT_GT(AlphaAt(full, 28, 30), 0) << "blurred past the edge";
    // Column 30 is the first of the square, so blurring mixes in the transparency beside it.
    EXPECT_LT(AlphaAt(full, 30, 30), 255);
}

TEST(TextEffects, InnerEffectsStayInsideTheGlyphsAndBlendByTheirMode)
{
    // Grey glyph, red glow: Normal paints the glow over the edge, Multiply
    // darkens the grey with it.
    struct Case {
        const char* name;
        int blendmode;
        int edgeRed; // red at the inner edge
    };
    // Multiplying grey 128 with pure red keeps red at 128 and takes green to 0; plain painting
    // gives 255 and 0. Green is therefore near 0 in both cases, and only red tells the modes
    // apart.
    for (const Case& c : {Case{"normal", 0, 255}, Case{"multiply", 2, 128}}) {
        SCOPED_TRACE(c.name);
        CTextStyleData style;
        style.innerGlow = {1, 4, 0, 100, c.blendmode, 0x000000FF};
        const QImage out = Apply(style, Glyph(QColor(128, 128, 128)));
        ASSERT_FALSE(out.isNull());
        EXPECT_NEAR(qRed(out.pixel(30, 30)), c.edgeRed, 3);
        EXPECT_LT(qGreen(out.pixel(30, 30)), 10);
        ExpectPixel(out, 40, 30, QColor(128, 128, 128)); // the middle is untouched
        EXPECT_EQ(AlphaAt(out, 27, 30), 0) << "nothing outside";
    }

    // A black inner shadow 4 to the right darkens the left of the inside.
    CTextStyleData shadow;
    // With angle 0 the shape's shadow moves right by 4 and leaves columns 30 to 33 dark. Column 31
    // lies in that strip, column 45 well past it.
    shadow.innerShadow = {1, 0, 4, 100, 0, 0, 0x00000000};
    const QImage out = Apply(shadow, Glyph());
    ASSERT_FALSE(out.isNull());
    EXPECT_LT(qRed(out.pixel(31, 30)), 20);
    ExpectPixel(out, 45, 30, Qt::white);
    EXPECT_EQ(AlphaAt(out, 27, 30), 0);
}

TEST(TextEffects, ABevelLightsOneSideAndKeepsTheShape)
{
    CTextStyleData style;
    style.bevel = {1, 300, 6, 0, 100};
    // Mid grey leaves room to be lightened as well as darkened; on a white glyph the lit side
    // could not show.
    const QImage out = Apply(style, Glyph(QColor(128, 128, 128)));
    ASSERT_FALSE(out.isNull());
    KeepArtifact(QStringLiteral("text_effect_bevel"), out);
    EXPECT_EQ(AlphaAt(out, 40, 30), 255);
    EXPECT_EQ(AlphaAt(out, 25, 30), 0);
    // The light comes from one side: the two inner edges differ.
    EXPECT_GT(std::abs(qRed(out.pixel(31, 30)) - qRed(out.pixel(48, 30))), 10);
}

TEST(TextEffects, AllSixRunInTheirOrderEachOnThePreviousResult)
{
    const CTextStyleData style = AllSix();
    const QImage out = Apply(style, Glyph());
    ASSERT_FALSE(out.isNull());
    KeepArtifact(QStringLiteral("text_effect_all"), out);
    // The shadow is last: it lies under the outlined text, shifted by 8, and
    // it takes the outline's extent (the outline ran before it).
    const QRgb beside = out.pixel(57, 30);
    // The square moved by 8 covers columns 38 to 57, so column 57 is eight pixels outside the
    // glyph and at the very end of its unspread shadow.
    EXPECT_GT(qBlue(beside), 150);
    EXPECT_GT(qAlpha(beside), 150);
    EXPECT_GT(qAlpha(out.pixel(40, 30)), 250);
    EXPECT_EQ(AlphaAt(out, 2, 2), 0);

    // Each of the six on its own matches its picture.
    const char* names[] = {"inner_glow", "inner_shadow", "bevel", "outline", "blur", "shadow"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        CTextStyleData one = style;
        // Only the flags change, the values stay those of AllSix. The index tested on each line
        // must keep to the order of the names, since the name picks the reference picture.
        one.innerGlow.enabled = i == 0;
        one.innerShadow.enabled = i == 1;
        one.bevel.enabled = i == 2;
        one.outline.enabled = i == 3;
        one.blur.enabled = i == 4;
        one.shadow.enabled = i == 5;
        ExpectMatchesReference(QStringLiteral("text_effect_%1").arg(QLatin1String(names[i])),
                               Apply(one, Glyph(QColor(200, 120, 40))), 3);
    }
}

// An antialiased ellipse in the colour on a transparent 400 x 300 picture.
gfx::BitmapPtr Ellipse(QRectF where, QColor colour = QColor(200, 120, 40))
{
    auto b = gfx::Bitmap::Create({400, 300}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                 gfx::BITMAP_OPTIONS_TARGET);
    QImage image = b->image();
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(where);
    return b;
}

// The same, its corner a fraction past (x, y).
gfx::BitmapPtr EllipseAt(int x, int y, QColor colour = QColor(200, 120, 40))
{
    // The fraction is the same at every place, so two ellipses at different whole positions have
    // identical antialiased edges. The cache test needs that to count a move as the same glyphs.
    return Ellipse(QRectF(x + 0.3, y + 0.6, 60, 30), colour);
}

TEST(TextEffects, DrawingAroundTheGlyphsOnlyGivesTheWholePicturesResult)
{
    CTextStyleData style = AllSix();
    style.innerShadow.blendmode = 2;
    style.outline.blur = 1;
    style.shadow.blur = 2;
    // A slanted shadow moves on both axes, about 7 across and 4 down, so handling the row order
    // wrongly would show.
    style.shadow.angle = 30;
    const gfx::BitmapPtr big = Ellipse(QRectF(150, 120, 60, 30));
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp);
        const gfx::BitmapPtr part = DrawTextEffects(style, big, 1.0f, bottomUp);
        const gfx::BitmapPtr whole = BuildTextEffects(style, big, 1.0f, bottomUp)->Evaluate().bitmap;
        ASSERT_TRUE(part && whole);
        EXPECT_LE(MaxChannelDifference(part->image().convertToFormat(QImage::Format_ARGB32),
                                       whole->image().convertToFormat(QImage::Format_ARGB32)),
                  1);
    }
    CTextStyleData none;
    // With no effect on, the answer is an empty pointer and not the text's own picture.
    EXPECT_FALSE(DrawTextEffects(none, big, 1.0f, true));
}

TEST(TextEffects, AMovedTextTakesItsEffectsAlongAndOnlyNewGlyphsRunThemAgain)
{
    CTextStyleData style = AllSix();
    style.shadow.angle = 30;
    struct Step {
        const char* name;
        QPoint at;
        QColor colour;
        int runs; // the effects' runs so far
    };
    // The steps depend on their order: each run count is a running total, and each step is judged
    // against what the one cache kept from the step before.
    const Step steps[] = {
        {"first", {150, 120}, QColor(200, 120, 40), 1},
        {"same_place", {150, 120}, QColor(200, 120, 40), 1},
        {"moved_by_whole_pixels", {163, 101}, QColor(200, 120, 40), 1},
        {"moved_back", {150, 120}, QColor(200, 120, 40), 1},
        {"other_glyphs", {150, 120}, QColor(40, 120, 200), 2},
        // At the canvas's edge the effects are cut: drawn anew.
        {"at_the_edge", {2, 120}, QColor(40, 120, 200), 3},
        {"away_from_the_edge", {150, 120}, QColor(40, 120, 200), 4},
    };
    CTextEffectsCache cache;
    gfx::BitmapPtr previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const gfx::BitmapPtr placed = EllipseAt(step.at.x(), step.at.y(), step.colour);
        // The cached picture is compared with one drawn without a cache, and no difference is
        // allowed, so a moved result must match a new one exactly.
        const gfx::BitmapPtr kept = cache.Draw(style, placed, 1.0f, true);
        const gfx::BitmapPtr fresh = DrawTextEffects(style, placed, 1.0f, true);
        ASSERT_TRUE(kept && fresh);
        EXPECT_EQ(MaxChannelDifference(kept->image().convertToFormat(QImage::Format_ARGB32),
                                       fresh->image().convertToFormat(QImage::Format_ARGB32)),
                  0);
        EXPECT_EQ(cache.Runs(), step.runs);
        if (std::string(step.name) == "same_place") {
            // Here the pointers are compared: for an unmoved text the very same bitmap comes back.
            EXPECT_EQ(kept, previous) << "the same picture again";
        }
        previous = kept;
    }
    // Other effect values, or another scale, run them again.
    style.shadow.distance += 1;
    ASSERT_TRUE(cache.Draw(style, EllipseAt(150, 120, QColor(40, 120, 200)), 1.0f, true));
    // The total stood at 4 after the steps; the new distance makes it 5 and the halved scale 6,
    // although the glyphs are the same.
    EXPECT_EQ(cache.Runs(), 5);
    ASSERT_TRUE(cache.Draw(style, EllipseAt(150, 120, QColor(40, 120, 200)), 0.5f, true));
    EXPECT_EQ(cache.Runs(), 6);
}

} // namespace
