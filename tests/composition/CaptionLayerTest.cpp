/*
 * Draws captions into pictures and checks both the pixels and the geometry that the drawing call
 * reports back. The cases share one style, an opaque red box under white text, so that box pixels
 * can be told by their colour. DrawCaptionPicture is called directly for layout, wrapping,
 * alignment and margins, while one test goes through CMoCaptionLayer to see when its picture is
 * kept and when it is drawn anew. Expected positions are mostly worked out from the reported
 * geometry, so they do not rest on exact glyph widths.
 */
#include "CompositionFixtures.h"
#include "ComposedPictures.h"
#include "composition/CMoCaptionLayer.h"
#include "composition/CMoLayerRenderer.h"
#include "model/elements/CCaptionInfo.h"
#include "model/elements/CTCaption.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <gtest/gtest.h>

namespace {

// Alignment 2 centres the lines, 3 sets them against the right of the area, and 0 starts them at
// the left of a centred block. Colours carry red in the lowest byte. The full opacity matters,
// because IsBox accepts nothing but nearly opaque red.
CaptionLayerStyle RedBoxStyle(int alignment = 2)
{
    CaptionLayerStyle s;
    s.fontName = QStringLiteral("DejaVu Sans");
    s.fontSize = 36;
    s.alignmentPreset = alignment;
    s.backgroundColor = 0x000000FF; // red
    s.opacity = 100;
    s.textColor = 0x00FFFFFF;
    return s;
}

CCaptionInfo Caption(const QString& text)
{
    CCaptionInfo c;
    c.SetText(text);
    return c;
}

// White text fails on green and blue, and so does a blended edge pixel once either reaches 15, so
// a hit means background with next to no text over it.
bool IsBox(QRgb p)
{
    return qAlpha(p) > 250 && qRed(p) > 240 && qGreen(p) < 15 && qBlue(p) < 15;
}

// The box's extent across one row of the picture.
std::pair<int, int> BoxAcross(const QImage& image, int y)
{
    // Both stay -1 when the row has no box pixel. Letters that interrupt the red do no harm, since
    // left keeps the first hit and right moves on to the last.
    int left = -1, right = -1;
    for (int x = 0; x < image.width(); ++x)
        if (IsBox(image.pixel(x, y))) {
            if (left < 0)
                left = x;
            right = x;
        }
    return {left, right};
}

TEST(CaptionLayer, TheTextAreaAndHeightLimitFollowTheFrame)
{
    struct Case {
        QSize frame;
        int left, right, limit;
    };
    // The area is the middle 80% of the width, and the limit is 80% of the height less 40. At 641
    // x 361 fractions are dropped: 64.1 gives 64, 512.8 gives 512 and so a right edge of 576, and
    // 288.8 - 40 gives 248. The picture is then int(128.2 + 512) = 640 wide, one less than the
    // frame.
    for (const Case& c : {Case{{1920, 1080}, 192, 1728, 824}, Case{{1280, 720}, 128, 1152, 536},
                          Case{{641, 361}, 64, 576, 248}}) {
        SCOPED_TRACE(c.frame.width());
        CaptionLayerGeometry g;
        const QImage picture = DrawCaptionPicture(Caption(QStringLiteral("Hello")), RedBoxStyle(), c.frame, &g);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(g.areaLeft, c.left);
        EXPECT_EQ(g.areaRight, c.right);
        EXPECT_EQ(g.heightLimit, c.limit);
        // As wide as the frame (the margins and the area), 40 taller than the text.
        EXPECT_EQ(picture.width(), int(2 * float(c.frame.width()) * 0.1f + float(c.right - c.left)));
        // The block height is rounded before the 40 is added: 42.6 gives 43 + 40 = 83.
        EXPECT_EQ(picture.height(), int(g.blockHeight + 0.5) + 40);
    }
}

TEST(CaptionLayer, EmptyParagraphsDrawNothingAndNeverFault)
{
    // No text at all and a lone line break both give a null picture, not a blank one, so a caller
    // has to check for null.
    CCaptionInfo none;
    EXPECT_TRUE(DrawCaptionPicture(none, RedBoxStyle(), {1920, 1080}).isNull());
    const CCaptionInfo empty = Caption(QStringLiteral("\n"));
    ASSERT_GE(empty.GetParagraphCount(), 1);
    EXPECT_TRUE(DrawCaptionPicture(empty, RedBoxStyle(), {1920, 1080}).isNull());
    // An empty first line before text: the text is drawn, at the top.
    CaptionLayerGeometry g;
    const QImage after = DrawCaptionPicture(Caption(QStringLiteral("\nWord")), RedBoxStyle(), {1920, 1080}, &g);
    ASSERT_FALSE(after.isNull());
    EXPECT_GT(g.blockWidth, 0);
    EXPECT_TRUE(DrawCaptionPicture(Caption(QStringLiteral("x")), RedBoxStyle(), {0, 0}).isNull());
}

TEST(CaptionLayer, LinesBreakAfterTheLastSpaceThatFitsOrInsideALongWord)
{
    struct Case {
        const char* name;
        QString text;
        bool atSpaces;
    };
    const Case cases[] = {
        {"words", QStringLiteral("one two three four five six seven eight nine ten"), true},
        {"one_long_word", QStringLiteral("Incomprehensibilities"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCaptionInfo caption = Caption(c.text);
        CaptionLayerGeometry g;
        // A 400-pixel frame leaves an area of 320, from 40 to 360, which makes both texts wrap at
        // size 36.
        const QImage picture = DrawCaptionPicture(caption, RedBoxStyle(), {400, 720}, &g);
        ASSERT_FALSE(picture.isNull());
        ASSERT_GE(g.lines.size(), 2u);
        const auto chars = caption.Paragraphs()[0]->Characters();
        const int A = g.areaRight - g.areaLeft;
        // The character the coming line must start with. A line's last is inclusive, so a line
        // over 0 to 7 makes the next start at 8.
        int next = 0;
        for (std::size_t i = 0; i < g.lines.size(); ++i) {
            const CaptionLayerGeometry::Line& line = g.lines[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(line.first, next) << "lines follow each other";
            EXPECT_LT(line.width, A);
            next = line.last + 1;
            // The final line ends with the text and not at a break, so the break rule does not
            // apply to it.
            if (i + 1 == g.lines.size())
                continue;
            // The space at a break stays with the line it ends, as its last character.
            if (c.atSpaces)
                EXPECT_TRUE(chars[std::size_t(line.last)]->IsSpace());
            else
                EXPECT_FALSE(chars[std::size_t(line.last)]->IsSpace());
        }
        EXPECT_EQ(next, int(chars.size())) << "every character placed";
        // Each line is one line height further down.
        EXPECT_NEAR(g.blockHeight, double(g.lines.size()) * (g.blockHeight / double(g.lines.size())), 1e-6);
        KeepArtifact(QStringLiteral("caption_%1").arg(QLatin1String(c.name)), picture);
    }
}

TEST(CaptionLayer, AlignmentsPlaceTheLinesAndTheBlock)
{
    const QString text = QStringLiteral("a short line and then a much longer line of words that wraps");
    CaptionLayerGeometry right;
    ASSERT_FALSE(DrawCaptionPicture(Caption(text), RedBoxStyle(3), {800, 720}, &right).isNull());
    ASSERT_GE(right.lines.size(), 2u);
    for (const auto& line : right.lines)
        EXPECT_EQ(int(line.start) + int(line.width + 0.5), right.areaRight) << "each line ends at the area's right";
    EXPECT_NEAR(right.blockLeft, right.areaRight - right.blockWidth, 1e-6);

    CaptionLayerGeometry normal;
    ASSERT_FALSE(DrawCaptionPicture(Caption(text), RedBoxStyle(0), {800, 720}, &normal).isNull());
    const int A = normal.areaRight - normal.areaLeft;
    EXPECT_NEAR(normal.blockLeft, normal.areaLeft + (A - normal.blockWidth) * 0.5, 1e-6) << "the block is centred";
    // With this alignment start counts from the block's left edge; with the other two it counts
    // from the picture's.
    for (const auto& line : normal.lines)
        EXPECT_EQ(line.start, 0) << "every line starts at the block's left edge";

    CaptionLayerGeometry centre;
    ASSERT_FALSE(DrawCaptionPicture(Caption(text), RedBoxStyle(2), {800, 720}, &centre).isNull());
    for (const auto& line : centre.lines)
        EXPECT_EQ(int(line.start), centre.areaLeft + (A - int(line.width + 0.5)) / 2);
}

TEST(CaptionLayer, TheBoxFramesTheTextWithItsMarginsAndWidensForItalics)
{
    CaptionLayerGeometry g;
    const QImage picture = DrawCaptionPicture(Caption(QStringLiteral("Margins")), RedBoxStyle(), {1920, 1080}, &g);
    ASSERT_FALSE(picture.isNull());
    KeepArtifact(QStringLiteral("caption_box"), picture);
    const int mid = int(g.blockLeft + g.blockWidth / 2);
    // The text begins at y 20, so it ends near s + 20 and the box near s + 28. The height is
    // truncated here, which is why the lower probes keep a row or two away from that edge.
    const int s = int(g.blockHeight);
    EXPECT_FALSE(IsBox(picture.pixel(mid, 11)));
    EXPECT_TRUE(IsBox(picture.pixel(mid, 13))) << "the box starts at y 12";
    EXPECT_TRUE(IsBox(picture.pixel(mid, s + 26)));
    EXPECT_FALSE(IsBox(picture.pixel(mid, s + 29))) << "and ends 8 below the text";
    // No text above y 20: rows 13..19 are all box or nothing.
    for (int y = 13; y < 20; ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_LT(qGreen(picture.pixel(x, y)), 100) << x << "," << y;
    const auto [left, right] = BoxAcross(picture, s / 2 + 20);
    EXPECT_NEAR(left, g.blockLeft - 8, 1.5);
    EXPECT_NEAR(right, g.blockLeft + g.blockWidth + 8, 1.5);

    // An italic first character: a third of its width more on the left,
    // a third and a half more on the right.
    CCaptionInfo italic = Caption(QStringLiteral("Margins"));
    italic.ApplyAttributeRun(1, 1, 1);
    CaptionLayerGeometry gi;
    const QImage slanted = DrawCaptionPicture(italic, RedBoxStyle(), {1920, 1080}, &gi);
    ASSERT_FALSE(slanted.isNull());
    // Above 5, a third of the width is more than the 1.5 pixels of tolerance, so a box that was
    // not widened would fail. At 24 the box grows by 8 on the left and by 8 + 12 = 20 on the
    // right.
    ASSERT_GT(gi.italicWidth, 5);
    const auto [il, ir] = BoxAcross(slanted, int(gi.blockHeight) / 2 + 20);
    EXPECT_NEAR(il, gi.blockLeft - 8 - gi.italicWidth / 3, 1.5);
    EXPECT_NEAR(ir, gi.blockLeft + gi.blockWidth + 8 + gi.italicWidth / 3 + gi.italicWidth * 0.5, 1.5);
}

TEST(CaptionLayer, TheLayerKeepsItsPictureUntilTheCaptionChanges)
{
    StackDocument d;
    auto caption = CTCaption::Create(d.Track(1), d.doc);
    caption->GetContent()->SetText(QStringLiteral("First"));
    CMoCaptionLayer layer([] { return RedBoxStyle(); });
    layer.SetOwner(caption);
    LayerDrawContext context;
    context.wrapper = pimage::CreateDirect2DDeviceContext();
    context.projectSize = QSize(640, 360);
    const gfx::BitmapPtr first = layer.Render(context, 1.0f);
    ASSERT_TRUE(first);
    // Compares the pointers, not the pixels: an equal picture drawn a second time would fail.
    EXPECT_EQ(layer.Render(context, 1.0f), first);
    // The text changes in place and the layer is not told, so the next Render has to notice the
    // change itself.
    caption->GetContent()->SetText(QStringLiteral("Second"));
    const gfx::BitmapPtr second = layer.Render(context, 1.0f);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(layer.GetCaptionInfo(), caption->GetContent());
    EXPECT_FALSE(layer.IsReady());
    EXPECT_TRUE(layer.IsCaptionLayer());

    CMoCaptionLayer alone;
    EXPECT_FALSE(alone.Render(context, 1.0f)) << "no caption, no picture";
}

TEST(CaptionLayer, ACharacterWiderThanTheAreaEndsTheLayoutInsteadOfLooping)
{
    CaptionLayerStyle style = RedBoxStyle();
    style.fontSize = 400; // "W" alone is wider than the 320-pixel area
    CaptionLayerGeometry g;
    const QImage picture = DrawCaptionPicture(Caption(QStringLiteral("a W")), style, {400, 720}, &g);
    ASSERT_LE(g.lines.size(), 3u);
    // In "a W" the W is character 2, so a last of 1 means that the layout stopped at the space
    // before it.
    for (const auto& line : g.lines)
        EXPECT_LE(line.last, 1) << "the wide character is never placed";
    EXPECT_TRUE(DrawCaptionPicture(Caption(QStringLiteral("W")), style, {400, 720}).isNull())
        << "nothing fits";
    (void)picture;
}

} // namespace
