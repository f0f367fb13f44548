/*
 * Tests text drawing at three depths: the bare picture DrawTextLayerPicture makes from a text
 * property, the CMoTextLayer that caches and places such pictures, and whole frames composed by
 * CMoLayerRenderer from a document's layers. Helpers build a property, an element on a layer, or a
 * full document, and the tests change the live style or transform between draws to see what is
 * reused. Expectations rest on boxes around the ink, on measured layout and on matrices, not on
 * exact glyph shapes. Frames are rendered between BeginDraw and EndDraw on the wrapper.
 */
#include "CompositionFixtures.h"
#include "ComposedPictures.h"
#include "composition/CMoImageLayer.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/CMoTextLayer.h"
#include "composition/TextPicture.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CFilterSettings.h"
#include "model/properties/CPropertyLayer.h"
#include "model/properties/CTextProperty.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QPainter>
#include <cmath>
#include <functional>
#include <cstring>
#include <gtest/gtest.h>

namespace {

const QColor kShown(10, 20, 30);

// A text property of its own (no element), the frame given in design pixels.
std::shared_ptr<CTextProperty> MakeText(const QString& content, int size, QSize frame)
{
    auto p = std::make_shared<CTextProperty>(nullptr);
    CTextStyleData& s = *p->GetStyle();
    s.content = content;
    s.horizontal = 1;
    s.defaultFontSize = size;
    // A frame of 0 x 0 means no frame: the picture then takes the size of the text itself, which
    // several tests below use.
    s.editFrameWidth = frame.width();
    s.editFrameHeight = frame.height();
    // Run ranges include both ends, so "Ab" is covered by {0, 1}. An empty text would give {0,
    // -1}, and therefore gets no runs at all.
    if (!content.isEmpty()) {
        FontSizeRun run;
        run.fontSize = run.fontDefaultSize = run.fontMaxSize = size;
        run.index = {{0, int(content.size()) - 1}};
        s.textFontSize = {run};
        FontColorRun colour;
        colour.color = 0x00FFFFFF;
        colour.index = {{0, int(content.size()) - 1}};
        s.textFontColor = {colour};
    }
    p->GetTransform()->transform.xScale = p->GetTransform()->transform.yScale = 1;
    return p;
}

// The box around every pixel with some ink, empty for a blank picture.
QRect InkOf(const QImage& image, int alphaAbove = 40)
{
    // A null QRect united with another rectangle gives that other one, so the first inked pixel
    // starts the box and a blank picture leaves it empty. The threshold skips faint antialiased
    // edges; callers pass 0 to count every trace.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > alphaAbove)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(TextLayerPicture, TheTextIsPlacedInItsBoxByAlignmentAndPosition)
{
    struct Case {
        const char* name;
        int horizontal, alignment, position;
        int side;     // where the ink lies across: -1 left, 0 centre, 1 right
        int vertical; // and up and down: -1 top, 0 middle, 1 bottom
    };
    // In horizontal text, alignment 0, 1 and 2 mean leading, trailing and centre, and position 0,
    // 1 and 2 mean top, middle and bottom. A position outside these, here 7, acts as the middle.
    const Case cases[] = {
        {"leading_top", 1, 0, 0, -1, -1},
        {"trailing_bottom", 1, 1, 2, 1, 1},
        {"centre_middle", 1, 2, 1, 0, 0},
        {"other_position_middle", 1, 0, 7, -1, 0},
        // Vertical text: position 0 sets it against the right edge, 2
        // against the left; the alignment runs down the column.
        {"vertical_position0", 0, 0, 0, 1, -1},
        {"vertical_position2", 0, 1, 2, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = MakeText(QStringLiteral("Ab"), 40, QSize(300, 200));
        p->GetStyle()->horizontal = c.horizontal;
        p->GetStyle()->alignment = c.alignment;
        p->GetStyle()->position = c.position;
        TextPictureLayout layout;
        const QImage picture = DrawTextLayerPicture(*p, 1.0f, &layout);
        ASSERT_EQ(picture.size(), QSize(300, 200));
        EXPECT_FLOAT_EQ(layout.shrink, 1.0f);
        const QRect ink = InkOf(picture);
        ASSERT_FALSE(ink.isEmpty());
        // The drawn ink lies inside the measured ink box.
        EXPECT_TRUE(layout.ink.adjusted(-1, -1, 1, 1).contains(QRectF(ink))) << ink.x() << "," << ink.y();
        const double cx = ink.center().x(), cy = ink.center().y();
        // The box is judged in thirds. Of its 300 columns a centre below 100 is left and above 200
        // right; of its 200 rows a centre below 66.7 is top and above 133.3 bottom.
        const int side = cx < 100 ? -1 : cx > 200 ? 1 : 0;
        const int vertical = cy < 200 / 3.0 ? -1 : cy > 400 / 3.0 ? 1 : 0;
        EXPECT_EQ(side, c.side) << cx;
        EXPECT_EQ(vertical, c.vertical) << cy;
        // The measured box is tested for touching the edge, not the drawn pixels, because a glyph
        // may leave a small gap inside its own measure.
        if (c.side == 1) {
            EXPECT_NEAR(layout.ink.right(), 300, 0.5);
        }
        if (c.side == -1) {
            EXPECT_NEAR(layout.ink.left(), 0, 0.5);
        }
    }
}

TEST(TextLayerPicture, VerticalTextRunsDownInColumnsFromTheRight)
{
    // The line break starts a new column. Without a frame the picture is just as large as the two
    // columns, so cutting it in the middle below separates them.
    auto p = MakeText(QStringLiteral("ABC\nD"), 40, QSize(0, 0));
    p->GetStyle()->horizontal = 0;
    TextPictureLayout layout;
    const QImage picture = DrawTextLayerPicture(*p, 1.0f, &layout);
    ASSERT_FALSE(picture.isNull());
    // Two columns, the longer three characters high: taller than wide.
    EXPECT_GT(picture.height(), picture.width());
    const QRect right = InkOf(picture.copy(picture.width() / 2, 0, picture.width() / 2, picture.height()));
    const QRect left = InkOf(picture.copy(0, 0, picture.width() / 2, picture.height()));
    ASSERT_FALSE(right.isEmpty());
    ASSERT_FALSE(left.isEmpty());
    // The first column (three characters) is the right one and reaches lower.
    EXPECT_GT(right.bottom(), left.bottom() + 10);
}

// The pixels where two pictures of one size differ, as a box.
QRect ChangedPart(const QImage& a, const QImage& b)
{
    // Only alpha is compared, and only jumps above 100 count, so changes of colour or soft edges
    // are passed over. The loops run over the first picture's size, which is why the caller
    // asserts equal sizes beforehand.
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(TextLayerPicture, VerticalUnderlineAndStrikeOutRunDownBesideAndThroughTheColumn)
{
    struct Case {
        const char* name;
        bool underline, strike;
        double from, to; // where across the column the lines lie, in cells
    };
    // The bounds are fractions of the column's width. For a column 40 wide the strike-out would
    // have to lie between 14 and 26, and the underline between 0 and 12.
    const Case cases[] = {
        {"underline_left_of_the_column", true, false, 0.0, 0.3},
        {"strike_out_down_the_middle", false, true, 0.35, 0.65},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = MakeText(QStringLiteral("ooo"), 40, QSize(0, 0));
        plain->GetStyle()->horizontal = 0;
        const QImage without = DrawTextLayerPicture(*plain, 1.0f);
        auto marked = MakeText(QStringLiteral("ooo"), 40, QSize(0, 0));
        marked->GetStyle()->horizontal = 0;
        if (c.underline)
            marked->GetStyle()->textUnderline = {{0, 2}};
        if (c.strike)
            marked->GetStyle()->textStrikethrough = {{0, 2}};
        const QImage with = DrawTextLayerPicture(*marked, 1.0f);
        ASSERT_EQ(with.size(), without.size());
        QImage shown(with.size(), QImage::Format_ARGB32);
        shown.fill(Qt::black);
        // The text picture is transparent, so it is laid on black to be visible in the kept
        // artifact. The checks themselves use the unflattened picture.
        QPainter(&shown).drawImage(0, 0, with);
        KeepArtifact(QStringLiteral("vertical_%1").arg(c.name), shown.scaled(shown.size() * 4));
        // Where the line crosses a letter's ink the alpha is already high and hardly changes. The
        // box still spans from the first changed row to the last, so such gaps don't shorten it.
        const QRect line = ChangedPart(with, without);
        ASSERT_FALSE(line.isEmpty());
        const double cell = with.width(); // one column, as wide as a cell
        // One narrow line down all three cells, nothing across them.
        EXPECT_LE(line.width(), 4);
        EXPECT_GE(line.height(), with.height() - 2);
        EXPECT_GE(line.left(), c.from * cell);
        EXPECT_LE(line.right(), c.to * cell);
    }
}

TEST(TextLayerPicture, EmptyTextIsMeasuredOnALetterAndDrawsNothing)
{
    auto p = MakeText(QString(), 60, QSize(240, 120));
    TextPictureLayout layout;
    const QImage picture = DrawTextLayerPicture(*p, 1.0f, &layout);
    ASSERT_EQ(picture.size(), QSize(240, 120));
    // Threshold 0 lets not even a single faint pixel pass: the letter used for measuring must not
    // be drawn.
    EXPECT_TRUE(InkOf(picture, 0).isEmpty());
    EXPECT_GT(layout.ink.width(), 5) << "measured on a letter";

    // Without a frame the box is the letter's own.
    auto bare = MakeText(QString(), 60, QSize(0, 0));
    const QImage own = DrawTextLayerPicture(*bare, 1.0f);
    ASSERT_FALSE(own.isNull());
    EXPECT_GT(own.height(), 30);
    EXPECT_TRUE(InkOf(own, 0).isEmpty());
}

TEST(TextLayerPicture, TextShrinksToItsBoxButNeverGrows)
{
    struct Case {
        const char* name;
        QSize frame;
        float scale;
        float xScale;
        bool shrinks;
    };
    // The picture's box is the frame times both scales. The doubled case gives 1200 x 200, enough
    // for the text. At render scale 0.5 the box is 300 x 100, but the letters are halved too, so
    // no shrinking is needed.
    const Case cases[] = {
        {"wide_text", {120, 200}, 1.0f, 1.0f, true},
        {"tall_text", {2000, 30}, 1.0f, 1.0f, true},
        {"fits", {2000, 400}, 1.0f, 1.0f, false},
        // The transform's scale widens the box with the picture.
        {"scaled_box_fits", {600, 200}, 1.0f, 2.0f, false},
        {"render_scale_halves_all", {600, 200}, 0.5f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = MakeText(QStringLiteral("WIDE TEXT"), 80, c.frame);
        p->GetStyle()->alignment = 2;
        p->GetStyle()->position = 1;
        p->GetTransform()->transform.xScale = c.xScale;
        TextPictureLayout layout;
        const QImage picture = DrawTextLayerPicture(*p, c.scale, &layout);
        // The small amount taken off before rounding up absorbs float noise: a product of
        // 300.00001 stays 300 instead of becoming 301.
        const QSize box(int(std::ceil(c.frame.width() * c.xScale * c.scale - 1e-4)),
                        int(std::ceil(c.frame.height() * c.scale - 1e-4)));
        ASSERT_EQ(picture.size(), box);
        if (c.shrinks) {
            EXPECT_LT(layout.shrink, 1.0f);
            EXPECT_LE(layout.ink.width(), box.width() + 0.5);
            EXPECT_LE(layout.ink.height(), box.height() + 0.5);
        } else {
            EXPECT_FLOAT_EQ(layout.shrink, 1.0f);
            EXPECT_LT(layout.ink.width(), box.width());
        }
        // Centred, so nothing is cut on either side.
        const QRect ink = InkOf(picture);
        ASSERT_FALSE(ink.isEmpty());
        // QRect's right edge is the last column inside the box, hence the extra 1. In a picture
        // 120 wide with ink up to column 117, two columns remain free on the right.
        EXPECT_NEAR(ink.left(), picture.width() - 1 - ink.right(), 3);
    }
}

TEST(TextLayerPicture, UncoveredCharactersTakeTheDefaultGreenAndSize)
{
    auto p = MakeText(QStringLiteral("II"), 80, QSize(0, 0));
    CTextStyleData& s = *p->GetStyle();
    // The default size drops to 30 while the explicit runs, cut down to index 0 below, keep size
    // 80. The second letter is then covered by no run and has to use the defaults.
    s.defaultFontSize = 30;
    s.textFontColor[0].color = 0x000000FF; // red
    s.textFontColor[0].index = {{0, 0}};
    s.textFontSize[0].index = {{0, 0}};
    const QImage picture = DrawTextLayerPicture(*p, 1.0f).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    const QRect ink = InkOf(picture);
    // The first character, tall and red; the second, short and green.
    const QRect first = InkOf(picture.copy(0, 0, ink.center().x(), picture.height()), 200);
    // This copy reaches past the picture's right edge; Qt fills the part outside with transparent
    // pixels, so it adds no ink. The high threshold keeps solid pixels only, whose colour isn't
    // mixed with an edge.
    QRect second = InkOf(picture.copy(ink.center().x(), 0, picture.width(), picture.height()), 200);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // The copy counted its columns from the cut, so the box is moved back before the colour is
    // read from the whole picture.
    second.translate(ink.center().x(), 0);
    EXPECT_GT(first.height(), second.height() * 2);
    const QColor red = picture.pixelColor(first.center());
    const QColor green = picture.pixelColor(second.center());
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 40);
    EXPECT_LT(green.red(), 40);
    // The default is a half-bright green, 128 and not 255.
    EXPECT_NEAR(green.green(), 128, 3);
    EXPECT_LT(green.blue(), 40);
}

TEST(TextLayerPicture, RunsBeyondTheTextAreCutOrLeftOut)
{
    struct Case {
        const char* name;
        TextRange range;
    };
    // The text has the indices 0 to 2. {1, 900} can cover 1 and 2, {-5, 1} can cover 0 and 1, and
    // {40, 60} covers nothing. In the last case even the length, end minus start plus one, doesn't
    // fit an int, so limits must be applied before any such sum.
    const Case cases[] = {
        {"past_the_end", {1, 900}},
        {"before_the_start", {-5, 1}},
        {"wholly_outside", {40, 60}},
        {"inverted", {2, 0}},
        {"huge", {-2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = MakeText(QStringLiteral("Abc"), 40, QSize(0, 0));
        CTextStyleData& s = *p->GetStyle();
        // The same range goes to colour, size, bold and family, so each kind of run has to cope
        // with it.
        s.textFontColor[0].index = {c.range};
        s.textFontSize[0].index = {c.range};
        s.textBold = {c.range};
        FontNameRun family;
        family.fontName = QStringLiteral("DejaVu Serif");
        family.index = {c.range};
        s.textFontName = {family};
        const QImage picture = DrawTextLayerPicture(*p, 1.0f);
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(InkOf(picture).isEmpty()) << "the text is drawn";
    }
}

// A horizontal red text of that size on the first track for 10 seconds.
std::shared_ptr<CTText> AddRedText(StackDocument& d, const QString& content, int size, QSize frame,
                                   std::function<void(CTextStyleData&)> adjust = {})
{
    auto style = PlainTextStyle(content, size, 0x000000FF);
    style->editFrameWidth = frame.width();
    style->editFrameHeight = frame.height();
    style->horizontal = 1;
    // The callback runs after the defaults are set and before the element is created, so it can
    // override any of them. An empty std::function throws when called, hence the test.
    if (adjust)
        adjust(*style);
    auto text = CTText::Create(d.Track(1), d.doc, style);
    text->SetBeginTime(0);
    text->SetEndTime(10);
    d.Track(1)->AddChild(text);
    return text;
}

// A text element in a document, on its own layer.
struct TextRig {
    TextRig()
    {
        // The members are initialised in the order they are declared and all before this body
        // runs, so the document, the layer and the wrapper already exist here. The document is
        // declared first and thus also outlives the text made from it.
        text = AddRedText(d, QStringLiteral("Hi"), 60, QSize(200, 100));
        layer->SetOwner(text);
    }
    CTextProperty& Property() const { return *text->GetController()->GetTextProperty(); }
    gfx::BitmapPtr Render()
    {
        LayerDrawContext context;
        context.wrapper = wrapper;
        context.projectSize = QSize(640, 360);
        return layer->Render(context, 1.0f);
    }
    StackDocument d;
    std::shared_ptr<CTText> text;
    std::shared_ptr<CMoTextLayer> layer = std::make_shared<CMoTextLayer>();
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
};

TEST(TextLayer, AStillTextIsCachedUntilItsLookChangesAndAnAnimatedOneNever)
{
    TextRig rig;
    const gfx::BitmapPtr first = rig.Render();
    ASSERT_TRUE(first);
    EXPECT_EQ(QSize(int(first->width()), int(first->height())), QSize(200, 100));
    // Pointers are compared, so equality means the same bitmap object and not just equal pixels.
    EXPECT_EQ(rig.Render(), first) << "reused";

    // The style is changed in place and the layer isn't told. It has to notice the difference by
    // itself on the next Render.
    rig.Property().GetStyle()->content = QStringLiteral("Ho");
    const gfx::BitmapPtr changed = rig.Render();
    EXPECT_NE(changed, first) << "a new look is drawn anew";
    rig.Property().GetTransform()->transform.xScale = 2;
    const gfx::BitmapPtr wider = rig.Render();
    ASSERT_TRUE(wider);
    // The horizontal scale goes into the drawn picture: a frame 200 wide at scale 2 gives 400
    // columns.
    EXPECT_EQ(int(wider->width()), 400);

    // A pending animation makes every call draw.
    CPropertyController* c = rig.text->GetController();
    ASSERT_TRUE(c->GetAnimationController());
    c->GetAnimationController()->pending = std::make_shared<CImageAnimationProperty>(c, 0);
    // Both results are held at the same time, so the second can't be allocated at the address of a
    // freed first one and the comparison below means something.
    const gfx::BitmapPtr a = rig.Render();
    const gfx::BitmapPtr b = rig.Render();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(rig.layer->GetImage()) << "nothing kept";
}

TEST(TextLayer, ItsFrameIsThePictureRectangleAndItsScaleStaysInTheFrame)
{
    TextRig rig;
    EXPECT_EQ(rig.layer->GetName(), QStringLiteral("TextLayer"));
    // Setting a name has no effect on this layer; it goes on reporting its fixed one.
    rig.layer->SetName(QStringLiteral("Layer 3"));
    EXPECT_EQ(rig.layer->GetName(), QStringLiteral("TextLayer"));
    EXPECT_EQ(rig.layer->GetDIBRect(0), QRect(0, 0, 200, 100));
    EXPECT_TRUE(rig.layer->IsReady());

    CImageProperty& t = *rig.Property().GetTransform();
    t.matrixWidth = 11;
    t.matrixHeight = 12;
    // The scales passed in are not taken over: both internal scales read 1 after a call with 2 and
    // 3. The size is stored only when neither side is 0, as the next call shows.
    rig.layer->SetScale(2.0f, 3.0f, QSize(0, 1080));
    EXPECT_FLOAT_EQ(t.internalScaleX, 1.0f);
    EXPECT_FLOAT_EQ(t.internalScaleY, 1.0f);
    EXPECT_EQ(t.matrixWidth, 11) << "a size with a 0 keeps the stored one";
    rig.layer->SetScale(2.0f, 3.0f, QSize(300, 150));
    EXPECT_EQ(t.matrixWidth, 300);
    EXPECT_EQ(t.matrixHeight, 150);
}

TEST(TextLayer, FittingCentresTheStoredBoxAndTakesTheStylesOffsets)
{
    TextRig rig;
    CImageProperty& t = *rig.Property().GetTransform();
    rig.Property().GetStyle()->xOffset = 12.5f;
    rig.Property().GetStyle()->yOffset = -7;
    t.transform.xScale = 1.5f; // shown 300 x 100, its frame box 200 x 100
    // The point passed in plays no part. The offsets come from the canvas and the frame box of 200
    // x 100, not from the 300 x 100 shown: (720 - 100) / 2 is 310 down. The style's offsets are
    // copied into the transform.
    rig.layer->SetOffsetEx(QPoint(999, 999), QSize(1281, 720));
    EXPECT_EQ(t.internalOffsetX, 540) << "(1281 - 200) / 2, cut toward zero";
    EXPECT_EQ(t.internalOffsetY, 310);
    EXPECT_EQ(t.fitCanvasWidth, 1281);
    EXPECT_EQ(t.fitCanvasHeight, 720);
    EXPECT_FLOAT_EQ(t.transform.xOffset, 12.5f);
    EXPECT_FLOAT_EQ(t.transform.yOffset, -7.0f);
    float x = 0, y = 0;
    rig.layer->GetScale(&x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);

    // The fitted box, placed for the tools, sits at the canvas's centre
    // moved by the offsets, turned or not.
    for (float turn : {0.0f, 30.0f}) {
        SCOPED_TRACE(turn);
        t.transform.zRotate = turn;
        for (const gfx::Matrix4x4F& m : {rig.layer->GetTransform(QSize(1281, 720), 0),
                                         rig.layer->GetFlatTransform(QSize(1281, 720), 0)}) {
            // Points are row vectors here, so x becomes x * _11 + y * _21 + _41. A turn about the
            // box's centre leaves that centre in place, so both angles share one target: 640.5 +
            // 12.5 = 653 across and 360 - 7 = 353 down.
            const float cx = 100, cy = 50; // the frame box's centre
            EXPECT_NEAR(cx * m._11 + cy * m._21 + m._41, 640.5f + 12.5f, 1.0f) << "half a pixel cut, scaled";
            EXPECT_NEAR(cx * m._12 + cy * m._22 + m._42, 360.0f - 7.0f, 0.6f);
        }
    }
}

TEST(TextLayer, ThePlacementCentresTheFrameAndTakesTheOffset)
{
    TextRig rig;
    ASSERT_TRUE(rig.Render());
    CImageProperty& t = *rig.Property().GetTransform();
    t.transform.xScale = t.transform.yScale = 1;
    LayerTransformState state = rig.layer->GetTransformState(QSize(640, 360), 0, 1.0f);
    // The box's corner lands at the centred place; the frame is bottom-up,
    // so the picture's first row (its top) goes to y 130 + 100.
    const gfx::Matrix4x4F& m = state.matrix;
    EXPECT_NEAR(m._11, 1, 1e-4);
    // The frame is centred in the project: (640 - 200) / 2 is 220, and below (360 - 100) / 2 is
    // 130. An offset of 40 later moves the 220 to 260.
    EXPECT_NEAR(m._41, 220, 0.51);
    EXPECT_NEAR(m._42, 130, 0.51);
    t.transform.xOffset = 40;
    state = rig.layer->GetTransformState(QSize(640, 360), 0, 1.0f);
    EXPECT_NEAR(state.matrix._41, 260, 0.51);
    // A doubled frame is in the picture, not in the matrix.
    t.transform.xScale = 2;
    // If the matrix carried the scale as well, the text would be widened twice, to four times its
    // width.
    state = rig.layer->GetTransformState(QSize(640, 360), 0, 1.0f);
    EXPECT_NEAR(state.matrix._11, 1, 1e-4);
}

TEST(TextLayer, AStillTextDrawsItsEffectsOnceForTheSamePlacedText)
{
    TextRig rig;
    rig.Property().GetStyle()->shadow = {1, 2, 6, 100, 45, 0x00FF0000};
    ASSERT_TRUE(rig.layer->HasTextEffects());
    // Each call makes a new bitmap, so two calls with one colour give equal pixels at different
    // addresses. A reused result therefore shows that the contents are compared, not the pointers.
    auto placedText = [](QColor colour) {
        auto b = gfx::Bitmap::Create({64, 48}, gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                     gfx::BITMAP_OPTIONS_TARGET);
        QImage image = b->image();
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(20, 10, 16, 16), colour);
        return b;
    };
    const gfx::BitmapPtr first = rig.layer->LayoutText(rig.wrapper, placedText(Qt::red), {64, 48}, 1.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(rig.layer->LayoutText(rig.wrapper, placedText(Qt::red), {64, 48}, 1.0f), first) << "same text, reused";
    EXPECT_NE(rig.layer->LayoutText(rig.wrapper, placedText(Qt::green), {64, 48}, 1.0f), first) << "moved or changed";
    // A changed effect value with unchanged text; the result is kept in a variable so that the
    // next call, at half the scale, has something to differ from.
    rig.Property().GetStyle()->shadow.distance = 3;
    const gfx::BitmapPtr again = rig.layer->LayoutText(rig.wrapper, placedText(Qt::green), {64, 48}, 1.0f);
    EXPECT_NE(rig.layer->LayoutText(rig.wrapper, placedText(Qt::green), {64, 48}, 0.5f), again) << "another scale";

    rig.Property().GetStyle()->shadow.enabled = 0;
    const gfx::BitmapPtr plain = placedText(Qt::red);
    // With no effect on, the caller gets back the very bitmap it passed in and not a copy, so
    // result and input may be one object.
    EXPECT_EQ(rig.layer->LayoutText(rig.wrapper, plain, {64, 48}, 1.0f), plain) << "no effect: the text itself";
}

// A frame of a document with the one text, through the stack's own layers.
struct Composed {
    explicit Composed(QSize project = {160, 90}) : project(project) {}
    QImage Frame(const std::shared_ptr<CTextStyleData>& style)
    {
        // Each call builds its own document, layers and renderer, so no picture kept from an
        // earlier frame can influence the next. Only the wrapper is shared.
        StackDocument d;
        auto text = CTText::Create(d.Track(1), d.doc, style);
        text->SetBeginTime(0);
        text->SetEndTime(10);
        d.Track(1)->AddChild(text);
        auto manager = std::make_shared<CMoMultiLayerManager>();
        BuildStack(*manager, *d.doc, {});
        CMoLayerRenderer renderer;
        renderer.SetLayerManager(manager);
        wrapper->BeginDraw();
        const gfx::BitmapPtr f = renderer.RenderFrame(wrapper, QRect(QPoint(0, 0), project), {}, 1.0f, project, 1.0, 0,
                                                      gfx::ColorF{10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1});
        wrapper->EndDraw();
        return Shown(f);
    }
    QSize project;
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
};

QRect RedInk(const QImage& frame)
{
    QRect box;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            // The frame is opaque, so ink is found by colour and not by alpha. Edge pixels drop
            // out: red at half strength over the ground 10, 20, 30 gives a red of about 132, below
            // the limit.
            if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(TextLayer, TheComposedFrameShowsTheShadowBelowTheTextAndNothingWhenOff)
{
    Composed c;
    auto style = PlainTextStyle(QStringLiteral("I"), 50, 0x000000FF);
    style->horizontal = 1;
    const QImage plain = c.Frame(style);
    ASSERT_FALSE(plain.isNull());
    const QRect ink = RedInk(plain);
    ASSERT_FALSE(ink.isEmpty());

    // The values of a switched-off effect change nothing.
    auto off = std::make_shared<CTextStyleData>(*style);
    off->shadow = {0, 0, 10, 100, 90, 0x00FF0000};
    off->outline = {0, 8, 0, 100, 0x0000FF00};
    EXPECT_EQ(MaxChannelDifference(c.Frame(off), plain), 0);

    auto shadowed = std::make_shared<CTextStyleData>(*style);
    shadowed->shadow = {1, 0, 10, 100, 90, 0x00FF0000}; // blue, 10 down
    const QImage frame = c.Frame(shadowed);
    KeepArtifact(QStringLiteral("text_shadow_frame"), frame);
    const QRect shown = RedInk(frame);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE((shown.center() - ink.center()).manhattanLength(), 1) << "the text stays where it was";
    // The shadow is the stroke moved down by 10, so it shows in the ten rows beneath the stroke.
    // Six rows below lies inside that band, clear of the soft edges at both ends.
    const QColor below = frame.pixelColor(shown.center().x(), shown.bottom() + 6);
    EXPECT_GT(below.blue(), 200);
    EXPECT_LT(below.red(), 40);
    // Four rows above the text must show the bare ground, since the shadow goes down only.
    ExpectPixel(frame, shown.center().x(), shown.top() - 4, QColor(10, 20, 30), 3);
}

// A red "I" on its own box over a striped picture, with filters of its own.
struct FilteredText {
    FilteredText()
    {
        // The text goes on the first track and the striped picture on the second. The text is
        // centred in a box of 60 x 60, so in the 320 x 180 frame it covers columns 130 to 189 and
        // rows 60 to 119.
        text = AddRedText(d, QStringLiteral("I"), 60, QSize(60, 60), [](CTextStyleData& s) {
            s.alignment = 2;
            s.position = 1;
        });
        d.Clip(2, 0, 10, ElementTypeCode::Image);
    }
    // A filter of the type on a row of its own for the whole text.
    void AddFilter(int typeId, int radius)
    {
        CPropertyController* c = text->GetController();
        // CreateProperty gets the filter's type less 3, while MakeLayer further down gets the type
        // itself: type 31 is passed as 28 here and as 31 there. Both must come from the same id.
        auto filter = std::dynamic_pointer_cast<CFilterProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector, typeId - 3));
        // A failed ASSERT_TRUE returns from the function it stands in, which must therefore return
        // void. It leaves AddFilter only; the calling test goes on.
        ASSERT_TRUE(filter);
        auto* settings = dynamic_cast<CFilterSettings*>(filter->settings.get());
        ASSERT_TRUE(settings);
        filter->SetTimes(0, 10);
        settings->SetInt("radius", radius);
        auto row = c->MakeLayer(typeId);
        c->AppendLayer(row);
        row->AddProperty(filter);
    }
    ImageTransform& Transform() const { return text->GetController()->GetTextProperty()->GetTransform()->transform; }
    // Vertical stripes, 8 pixels black and 8 white.
    static pimage::CDIBRef Stripes(QSize size)
    {
        // Starting from white, only the three colour bytes of a black pixel are cleared, so its
        // fourth byte keeps the value SolidPicture gave it. Columns 0 to 7 are black, 8 to 15
        // white, and so on.
        pimage::CDIBRef dib = SolidPicture(size.width(), size.height(), Qt::white);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((x / 8) % 2 == 0)
                    std::memset(dib->GetRow(y) + 4 * x, 0, 3);
        return dib;
    }
    QImage Frame()
    {
        auto manager = std::make_shared<CMoMultiLayerManager>();
        // A lambda can't capture a data member by itself, so the size is copied into a local
        // first. The callback hands stripes to picture elements and an empty reference to all
        // others.
        const QSize size = project;
        BuildStack(*manager, *d.doc, [size](const CTElement& e) {
            return e.GetTypeCode() == ElementTypeCode::Image ? Stripes(size) : pimage::CDIBRef();
        });
        // With two tracks the text's layer is found under the key (1, 0); in the gliding test,
        // with a single track, it is under (0, 0).
        layer = manager->GetLayer(MakeLayerKey(1, 0));
        CMoLayerRenderer renderer;
        renderer.SetLayerManager(manager);
        wrapper->BeginDraw();
        const gfx::BitmapPtr f = renderer.RenderFrame(wrapper, QRect(QPoint(0, 0), project), {}, 1.0f, project, 1.0, 0,
                                                      gfx::ColorF{0, 0, 0, 1});
        wrapper->EndDraw();
        return Shown(f);
    }
    QSize project{320, 180};
    StackDocument d{2};
    std::shared_ptr<CTText> text;
    MoLayerPtr layer;
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
};

bool Reddish(const QImage& frame, int x, int y)
{
    const QRgb p = frame.pixel(x, y);
    // Red only has to lead by 60, not be pure, so a stroke that is blurred or mixed with its
    // surroundings still passes.
    return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
}

bool Striped(const QImage& frame, int x, int y)
{
    const QRgb p = frame.pixel(x, y);
    // The same rule as in Stripes, so it holds only while the picture lies unscaled at the frame's
    // origin. The tolerance of 2 allows for rounding but not for a blur across a stripe's edge.
    const int expected = (x / 8) % 2 == 0 ? 0 : 255;
    return std::abs(qRed(p) - expected) <= 2 && std::abs(qGreen(p) - expected) <= 2 && std::abs(qBlue(p) - expected) <= 2;
}

TEST(TextLayerFilters, ABackgroundBlurDrawsTheTextEnlargedBeneathItAndTurnsWithIt)
{
    struct Case {
        const char* name;
        float turn;
        QPoint along, across; // from the frame's centre: inside and outside the enlarged stroke
    };
    // The letter is an upright stroke, so before turning the enlarged copy extends up and down. A
    // turn of 90 degrees swaps the two directions, and the points swap with it.
    const Case cases[] = {
        {"upright", 0, {0, 60}, {60, 0}},
        {"turned_90", 90, {60, 0}, {0, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FilteredText plain;
        plain.Transform().zRotate = c.turn;
        const QImage without = plain.Frame();
        ASSERT_FALSE(without.isNull());
        const QPoint centre(160, 90);
        // The 60-pixel box reaches 30 from the centre: both points lie
        // beyond it and show the stripes without the filter.
        EXPECT_TRUE(Striped(without, centre.x() + c.along.x(), centre.y() + c.along.y()));
        EXPECT_TRUE(Striped(without, centre.x() + c.across.x(), centre.y() + c.across.y()));

        FilteredText blurred;
        blurred.Transform().zRotate = c.turn;
        blurred.AddFilter(31, 2);
        const QImage with = blurred.Frame();
        KeepArtifact(QStringLiteral("text_background_blur_%1").arg(c.name), with);
        // The stroke, enlarged until the box covers the frame's diagonal,
        // runs far beyond the box along the text and stays narrow across.
        EXPECT_TRUE(Reddish(with, centre.x() + c.along.x(), centre.y() + c.along.y()));
        EXPECT_TRUE(Reddish(with, centre.x() - c.along.x(), centre.y() - c.along.y()));
        // The frame's diagonal is about 367, so a box of 60 grows at least 6.1 times. A point 60
        // across then matches less than 10 pixels from the middle of the original letter, which is
        // outside its thin stroke.
        EXPECT_TRUE(Striped(with, centre.x() + c.across.x(), centre.y() + c.across.y()));
        EXPECT_TRUE(Striped(with, 4, 4)) << "the frame's corner is left alone";
        // The text itself is drawn over it, unchanged.
        ExpectPixel(with, centre.x(), centre.y(), without.pixelColor(centre), 2);
    }
}

TEST(TextLayerFilters, APictureFilterChangesTheTextAlone)
{
    FilteredText plain;
    const QImage without = plain.Frame();
    FilteredText blurred;
    blurred.AddFilter(9, 6);
    const QImage with = blurred.Frame();
    ASSERT_FALSE(with.isNull());
    // The blurred stroke's edge softens; the stripes beside the box stay.
    EXPECT_GT(MaxChannelDifference(with.copy(130, 60, 60, 60), without.copy(130, 60, 60, 60)), 40);
    // Columns 0 to 99 end 30 pixels before the text's box at column 130, well beyond the radius of
    // 6. Not one value may change there, or the filter has reached the picture beneath.
    EXPECT_EQ(MaxChannelDifference(with.copy(0, 0, 100, 180), without.copy(0, 0, 100, 180)), 0);
}

TEST(TextLayerFilters, TheBackdropMatrixKeepsTheEnlargedBoxOverTheFrame)
{
    // The box's corners in the placed picture (y up), through the matrix:
    // the enlarged box is at least the frame's diagonal on each side.
    struct Case {
        const char* name;
        QSize frame;
        float scale;
        QPointF offset;
        QPointF centre; // where the box's centre lands
    };
    const QSize project(640, 360);
    // About 734 for 640 x 360. A square of this side covers the frame at any turn, which is why it
    // is the measure for the enlarged box.
    const float diagonal = std::sqrt(640.0f * 640.0f + 360.0f * 360.0f);
    const Case cases[] = {
        {"centred", {200, 100}, 1, {0, 0}, {320, 180}},
        {"scaled_box", {200, 100}, 2, {0, 0}, {320, 180}},
        // The copy beneath follows a moved text (y runs up here).
        {"moved", {200, 100}, 1, {40, -30}, {360, 150}},
        // A frame never measured takes the text's own box: still finite.
        {"unmeasured", {0, 0}, 1, {0, 0}, {320, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextRig rig;
        CTextStyleData& s = *rig.Property().GetStyle();
        s.editFrameWidth = c.frame.width();
        s.editFrameHeight = c.frame.height();
        ImageTransform& t = rig.Property().GetTransform()->transform;
        t.xScale = t.yScale = c.scale;
        t.xOffset = float(c.offset.x());
        t.yOffset = float(c.offset.y());
        ASSERT_TRUE(rig.Render());
        const LayerTransformState placed = rig.layer->GetTransformState(project, 0, 1.0f);
        // With row vectors the left matrix acts first: the box is placed as usual and then
        // enlarged by the backdrop matrix. The other order would give a different position.
        const gfx::Matrix4x4F cover = MultiplyMatrix4x4F(placed.matrix, rig.layer->GetBackdropMatrix(project, 0));
        const QRect box = rig.layer->GetDIBRect(0);
        ASSERT_FALSE(box.isEmpty());
        auto at = [&](float x, float y) {
            return QPointF(x * cover._11 + y * cover._21 + cover._41, x * cover._12 + y * cover._22 + cover._42);
        };
        const QPointF a = at(0, 0), b = at(float(box.width()), float(box.height()));
        ASSERT_TRUE(std::isfinite(a.x()) && std::isfinite(b.y()));
        const QPointF middle = (a + b) / 2;
        // A box of an odd size sits half a pixel off the centre; enlarged
        // about the centre, that half pixel grows with it.
        const double slack = 0.5 * double(cover._11) + 1;
        EXPECT_NEAR(middle.x(), c.centre.x(), slack);
        EXPECT_NEAR(middle.y(), c.centre.y(), slack);
        // The smaller side is tested, because the longer one may cover the diagonal while the
        // shorter leaves part of the frame open.
        EXPECT_GE(std::min(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())), diagonal - 1);
    }
    // No text element: nothing is drawn beneath.
    CMoTextLayer bare;
    const gfx::Matrix4x4F none = bare.GetBackdropMatrix(project, 0);
    // An identity matrix would have 1 in both places, so these zeros tell "draw nothing" from
    // "draw unchanged".
    EXPECT_EQ(none._11, 0);
    EXPECT_EQ(none._44, 0);
}

// The mean x of the red text's pixels, weighted by how red they are.
double RedCentreX(const QImage& frame)
{
    double sum = 0, weight = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            // Subtracting blue leaves the red text alone: the white outline has as much blue as
            // red, the black ground has neither, and the blue shadow would go negative and is held
            // at 0. Edge pixels count by their strength, so the mean moves by fractions: two equal
            // columns 10 and 11 give 10.5.
            const double w = std::max(0, qRed(p) - qBlue(p));
            sum += w * x;
            weight += w;
        }
    // Without any red the answer is -1, a column no frame has, and the division by zero is
    // avoided.
    return weight > 0 ? sum / weight : -1;
}

TEST(TextLayer, AGlidingTextWithEffectsMovesByPartsOfAPixelAndRunsItsEffectsOnce)
{
    StackDocument d;
    auto text = AddRedText(d, QStringLiteral("W"), 40, QSize(160, 60), [](CTextStyleData& s) {
        s.shadow = {1, 4, 3, 100, 90, 0x00FF0000};
        s.outline = {1, 4, 0, 100, 0x00FFFFFF};
    });
    auto manager = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*manager, *d.doc, {});
    auto layer = std::dynamic_pointer_cast<CMoTextLayer>(manager->GetLayer(MakeLayerKey(0, 0)));
    ASSERT_TRUE(layer);
    CMoLayerRenderer renderer;
    renderer.SetLayerManager(manager);
    auto wrapper = pimage::CreateDirect2DDeviceContext();
    const QSize project(320, 180);
    auto frameAt = [&](float x) {
        // The offset changes on the live element while layers and renderer stay the same across
        // all frames, so the layer can keep its effect result from one frame to the next.
        text->GetController()->GetTextProperty()->GetTransform()->transform.xOffset = x;
        wrapper->BeginDraw();
        const QImage f = Shown(renderer.RenderFrame(wrapper, QRect(QPoint(0, 0), project), {}, 1.0f, project, 1.0, 0,
                                                    gfx::ColorF{0, 0, 0, 1}));
        wrapper->EndDraw();
        return f;
    };
    const QImage at0 = frameAt(0), at1 = frameAt(1);
    const QImage half = frameAt(0.5f);
    const QImage quarter = frameAt(3.25f);
    // Four frames at offsets 0, 1, 0.5 and 3.25 share one run. The fraction must then be applied
    // when the finished picture is placed, not when its glyphs are drawn, or the pixels would
    // differ and the effects run again.
    EXPECT_EQ(layer->EffectRuns(), 1) << "the same pixels, moved along";
    const double c0 = RedCentreX(at0), c1 = RedCentreX(at1);
    EXPECT_NEAR(c1 - c0, 1.0, 0.05);
    EXPECT_NEAR(RedCentreX(half) - c0, 0.5, 0.05);
    EXPECT_NEAR(RedCentreX(quarter) - c0, 3.25, 0.05);
    // Halfway, every pixel lies between the two whole-pixel frames.
    int outside = 0;
    for (int y = 0; y < half.height(); ++y)
        for (int x = 0; x < half.width(); ++x) {
            // A half-pixel shift that mixes neighbouring pixels evenly can't leave the range
            // between the frames at 0 and 1. A value outside it by more than 2 would mean the
            // glyphs or effects were drawn differently.
            const QRgb a = at0.pixel(x, y), b = at1.pixel(x, y), h = half.pixel(x, y);
            // The shifts pick red, green and blue out of a QRgb; alpha is left out.
            for (int shiftBits : {16, 8, 0}) {
                auto channel = [shiftBits](QRgb p) { return int((p >> shiftBits) & 0xFF); };
                const int lo = std::min(channel(a), channel(b)), hi = std::max(channel(a), channel(b));
                outside += channel(h) < lo - 2 || channel(h) > hi + 2 ? 1 : 0;
            }
        }
    EXPECT_EQ(outside, 0);
}

TEST(TextLayer, TheStacksOwnCaptionLayerIsDrawnAtTheFramesFoot)
{
    StackDocument d;
    auto caption = CTCaption::Create(d.Track(1), d.doc);
    caption->GetContent()->SetText(QStringLiteral("Caption"));
    caption->SetBeginTime(0);
    caption->SetEndTime(10);
    d.Track(1)->AddChild(caption);
    auto manager = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*manager, *d.doc, {});
    // The layer has to be known as a caption layer before rendering, so the frame below really
    // tests the caption's own path.
    ASSERT_TRUE(manager->IsCaptionLayer(MakeLayerKey(0, 0)));
    CompositorOptions options;
    // The frame rate is given as a function, so the renderer can ask for it when it needs it; here
    // the answer is a fixed 30.
    options.frameRate = [] { return 30.0; };
    CMoLayerRenderer renderer(options);
    renderer.SetLayerManager(manager);
    const QSize project(640, 360);
    auto wrapper = pimage::CreateDirect2DDeviceContext();
    wrapper->BeginDraw();
    const QImage frame = Shown(renderer.RenderFrame(wrapper, QRect(QPoint(0, 0), project), {}, 1.0f, project, 1.0, 0,
                                                    gfx::ColorF{0, 0, 1, 1}));
    wrapper->EndDraw();
    ASSERT_FALSE(frame.isNull());
    KeepArtifact(QStringLiteral("caption_frame"), frame);
    // Light text on its box in the lower part, the blue ground above.
    int light = 0, lightAbove = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // The ground is pure blue with no red or green, so a pixel strong in both can only
            // come from the caption. Rows after 180 count as the lower half; row 180 itself still
            // counts as above.
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200)
                (y > frame.height() / 2 ? light : lightAbove)++;
        }
    // The limit is set low on purpose of scale: any readable word at this frame size has far more
    // light pixels, whatever font is used.
    EXPECT_GT(light, 50);
    EXPECT_EQ(lightAbove, 0);
}

} // namespace
