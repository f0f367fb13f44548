#include "CompositionFixtures.h"
#include "ComposedPictures.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/CMoTextLayer.h"
#include "composition/TextPicture.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QPainter>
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
    s.editFrameWidth = frame.width();
    s.editFrameHeight = frame.height();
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
        const int side = cx < 100 ? -1 : cx > 200 ? 1 : 0;
        const int vertical = cy < 200 / 3.0 ? -1 : cy > 400 / 3.0 ? 1 : 0;
        EXPECT_EQ(side, c.side) << cx;
        EXPECT_EQ(vertical, c.vertical) << cy;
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

TEST(TextLayerPicture, EmptyTextIsMeasuredOnALetterAndDrawsNothing)
{
    auto p = MakeText(QString(), 60, QSize(240, 120));
    TextPictureLayout layout;
    const QImage picture = DrawTextLayerPicture(*p, 1.0f, &layout);
    ASSERT_EQ(picture.size(), QSize(240, 120));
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
        EXPECT_NEAR(ink.left(), picture.width() - 1 - ink.right(), 3);
    }
}

TEST(TextLayerPicture, UncoveredCharactersTakeTheDefaultGreenAndSize)
{
    auto p = MakeText(QStringLiteral("II"), 80, QSize(0, 0));
    CTextStyleData& s = *p->GetStyle();
    s.defaultFontSize = 30;
    s.textFontColor[0].color = 0x000000FF; // red
    s.textFontColor[0].index = {{0, 0}};
    s.textFontSize[0].index = {{0, 0}};
    const QImage picture = DrawTextLayerPicture(*p, 1.0f).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    const QRect ink = InkOf(picture);
    // The first character, tall and red; the second, short and green.
    const QRect first = InkOf(picture.copy(0, 0, ink.center().x(), picture.height()), 200);
    QRect second = InkOf(picture.copy(ink.center().x(), 0, picture.width(), picture.height()), 200);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    second.translate(ink.center().x(), 0);
    EXPECT_GT(first.height(), second.height() * 2);
    const QColor red = picture.pixelColor(first.center());
    const QColor green = picture.pixelColor(second.center());
    EXPECT_GT(red.red(), 200);
    EXPECT_LT(red.green(), 40);
    EXPECT_LT(green.red(), 40);
    EXPECT_NEAR(green.green(), 128, 3);
    EXPECT_LT(green.blue(), 40);
}

TEST(TextLayerPicture, RunsBeyondTheTextAreCutOrLeftOut)
{
    struct Case {
        const char* name;
        TextRange range;
    };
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

// A text element in a document, on its own layer.
struct TextRig {
    TextRig()
    {
        auto style = PlainTextStyle(QStringLiteral("Hi"), 60, 0x000000FF);
        style->editFrameWidth = 200;
        style->editFrameHeight = 100;
        style->horizontal = 1;
        text = CTText::Create(d.Track(1), d.doc, style);
        text->SetBeginTime(0);
        text->SetEndTime(10);
        d.Track(1)->AddChild(text);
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
    EXPECT_EQ(rig.Render(), first) << "reused";

    rig.Property().GetStyle()->content = QStringLiteral("Ho");
    const gfx::BitmapPtr changed = rig.Render();
    EXPECT_NE(changed, first) << "a new look is drawn anew";
    rig.Property().GetTransform()->transform.xScale = 2;
    const gfx::BitmapPtr wider = rig.Render();
    ASSERT_TRUE(wider);
    EXPECT_EQ(int(wider->width()), 400);

    // A pending animation makes every call draw.
    CPropertyController* c = rig.text->GetController();
    ASSERT_TRUE(c->GetAnimationController());
    c->GetAnimationController()->pending = std::make_shared<CImageAnimationProperty>(c, 0);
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
    rig.layer->SetName(QStringLiteral("Layer 3"));
    EXPECT_EQ(rig.layer->GetName(), QStringLiteral("TextLayer"));
    EXPECT_EQ(rig.layer->GetDIBRect(0), QRect(0, 0, 200, 100));
    EXPECT_TRUE(rig.layer->IsReady());

    CImageProperty& t = *rig.Property().GetTransform();
    t.matrixWidth = 11;
    t.matrixHeight = 12;
    rig.layer->SetScale(2.0f, 3.0f, QSize(0, 1080));
    EXPECT_FLOAT_EQ(t.internalScaleX, 1.0f);
    EXPECT_FLOAT_EQ(t.internalScaleY, 1.0f);
    EXPECT_EQ(t.matrixWidth, 11) << "a size with a 0 keeps the stored one";
    rig.layer->SetScale(2.0f, 3.0f, QSize(300, 150));
    EXPECT_EQ(t.matrixWidth, 300);
    EXPECT_EQ(t.matrixHeight, 150);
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
    EXPECT_NEAR(m._41, 220, 0.51);
    EXPECT_NEAR(m._42, 130, 0.51);
    t.transform.xOffset = 40;
    state = rig.layer->GetTransformState(QSize(640, 360), 0, 1.0f);
    EXPECT_NEAR(state.matrix._41, 260, 0.51);
    // A doubled frame is in the picture, not in the matrix.
    t.transform.xScale = 2;
    state = rig.layer->GetTransformState(QSize(640, 360), 0, 1.0f);
    EXPECT_NEAR(state.matrix._11, 1, 1e-4);
}

TEST(TextLayer, AStillTextDrawsItsEffectsOnceForTheSamePlacedText)
{
    TextRig rig;
    rig.Property().GetStyle()->shadow = {1, 2, 6, 100, 45, 0x00FF0000};
    ASSERT_TRUE(rig.layer->HasTextEffects());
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
    rig.Property().GetStyle()->shadow.distance = 3;
    const gfx::BitmapPtr again = rig.layer->LayoutText(rig.wrapper, placedText(Qt::green), {64, 48}, 1.0f);
    EXPECT_NE(rig.layer->LayoutText(rig.wrapper, placedText(Qt::green), {64, 48}, 0.5f), again) << "another scale";

    rig.Property().GetStyle()->shadow.enabled = 0;
    const gfx::BitmapPtr plain = placedText(Qt::red);
    EXPECT_EQ(rig.layer->LayoutText(rig.wrapper, plain, {64, 48}, 1.0f), plain) << "no effect: the text itself";
}

// A frame of a document with the one text, through the stack's own layers.
struct Composed {
    explicit Composed(QSize project = {160, 90}) : project(project) {}
    QImage Frame(const std::shared_ptr<CTextStyleData>& style)
    {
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
    const QColor below = frame.pixelColor(shown.center().x(), shown.bottom() + 6);
    EXPECT_GT(below.blue(), 200);
    EXPECT_LT(below.red(), 40);
    ExpectPixel(frame, shown.center().x(), shown.top() - 4, QColor(10, 20, 30), 3);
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
    ASSERT_TRUE(manager->IsCaptionLayer(MakeLayerKey(0, 0)));
    CompositorOptions options;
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
            const QRgb p = frame.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 200)
                (y > frame.height() / 2 ? light : lightAbove)++;
        }
    EXPECT_GT(light, 50);
    EXPECT_EQ(lightAbove, 0);
}

} // namespace
