/*
 * Checks how property controllers place pictures and texts on the project canvas: the default fit,
 * changes of text style and frame size, and the move to another canvas size. Each test sets the
 * canvas with CanvasScope, calls a controller and reads the scales and offsets that result. The
 * canvas values are reached through static calls on CTDocument, so they are shared state and must
 * be in place before a fit is computed. Expected offsets follow (canvas side - content side) / 2.
 */
#include "ModelFixtures.h"

#include "model/elements/CTImage.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <gtest/gtest.h>

namespace {

// Sets the canvas for one block. The destructor puts the earlier values back even when an ASSERT
// leaves the test early, so no later test sees this canvas.
struct CanvasScope {
    explicit CanvasScope(int w, int h, float scale = 1.0f)
    {
        saved = CTDocument::GetProjectCanvasValues();
        CTDocument::SetProjectCanvasValues({w, h, scale});
    }
    ~CanvasScope() { CTDocument::SetProjectCanvasValues(saved); }
    ProjectCanvasValues saved;
};

std::shared_ptr<CTImage> picture(DocumentFixture& f, int w, int h)
{
    auto m = MakeMedia(QStringLiteral("/m/p.png"), 0, MediaKind::Image);
    m->UpdateFacts([&](MediaFacts& facts) {
        facts.width = w;
        facts.height = h;
    });
    return CTImage::Create(f.track, f.doc, m);
}

// The frame size is written straight into the style, without a controller call, so the transform
// has not been adjusted to it when a test starts.
std::shared_ptr<TestText> text(DocumentFixture& f, int w, int h)
{
    auto t = std::make_shared<TestText>(f.track, f.doc);
    CTextStyleData& s = *t->GetController()->GetTextProperty()->GetStyle();
    s.editFrameWidth = w;
    s.editFrameHeight = h;
    s.content = QStringLiteral("x");
    s.textFontSize.push_back({100, 100, 100, {{0, 0}}});
    return t;
}

} // namespace

TEST(CanvasFit, DefaultFitOfMediaAndText)
{
    struct Case {
        int mw, mh;
        float scale;
        QPoint offset;
    };
    // The expected offset centres the scaled picture: for 1000 x 1000 it is (1920 - 1000) / 2 =
    // 460 and (1080 - 1000) / 2 = 40. 3840 x 2160 at 0.5 fills the canvas exactly, which leaves no
    // offset.
    const Case cases[] = {
        {640, 360, 1.0f, {640, 360}},    // smaller: its own pixel size
        {3840, 2160, 0.5f, {0, 0}},      // larger: fitted into the canvas
        {1000, 1000, 1.0f, {460, 40}},
        {0, 0, 1.0f, {960, 540}},        // not decoded yet: no division by zero
    };
    DocumentFixture f;
    CanvasScope canvas(1920, 1080);
    for (const Case& c : cases) {
        auto e = picture(f, c.mw, c.mh);
        float sx = 0, sy = 0;
        QPoint offset;
        QSize frame, size;
        ASSERT_TRUE(e->GetController()->ComputeDefaultFit(&sx, &sy, &offset, &frame, &size));
        EXPECT_FLOAT_EQ(sx, c.scale) << c.mw;
        EXPECT_FLOAT_EQ(sy, c.scale) << c.mw;
        EXPECT_EQ(offset, c.offset) << c.mw;
        EXPECT_EQ(size, QSize(1920, 1080));
    }
    auto t = text(f, 400, 100);
    float sx = 0, sy = 0;
    QPoint offset;
    QSize frame, size;
    ASSERT_TRUE(t->GetController()->ComputeDefaultFit(&sx, &sy, &offset, &frame, &size));
    EXPECT_EQ(frame, QSize(400, 100));
    EXPECT_EQ(offset, QPoint(760, 490));
}

TEST(CanvasFit, TextStyleKeepingSizeAndNewContent)
{
    DocumentFixture f;
    CanvasScope canvas(1920, 1080);
    auto t = text(f, 400, 100);
    CPropertyController& c = *t->GetController();
    CTextProperty wider(nullptr);
    wider.GetStyle()->CopyFrom(*c.GetTextProperty()->GetStyle());
    wider.GetStyle()->editFrameWidth = 800;
    // Set after the copy, so this 2 belongs to the controller's style and not to wider. Going from
    // a width of 400 to 800 halves xScale, and the font scale follows with 2 x 0.5 = 1.
    c.GetTextProperty()->GetStyle()->fontMaxSizeScale = 2.0f;
    c.ApplyTextStyleKeepingSize(wider);
    // Both references are read again after the next ApplyTextStyleKeepingSize call, so the
    // controller has to change these objects in place and not replace them.
    const CImageProperty& I = *c.GetTextProperty()->GetTransform();
    const CTextStyleData& S = *c.GetTextProperty()->GetStyle();
    EXPECT_FLOAT_EQ(I.transform.xScale, 0.5f);
    EXPECT_FLOAT_EQ(I.transform.yScale, 1.0f);
    EXPECT_FLOAT_EQ(S.fontMaxSizeScale, 1.0f) << "2 x 0.5";
    EXPECT_FLOAT_EQ(S.fontSizeScale, 0.5f);
    EXPECT_EQ(I.internalOffsetX, (1920 - 800) / 2);
    EXPECT_EQ(I.matrixWidth, 800);

    // A frame of width 0 keeps the scale instead of dividing by it.
    CTextProperty none(nullptr);
    none.GetStyle()->editFrameWidth = 0;
    none.GetStyle()->editFrameHeight = 100;
    c.ApplyTextStyleKeepingSize(none);
    EXPECT_FLOAT_EQ(I.transform.xScale, 0.5f);
    EXPECT_TRUE(std::isfinite(S.fontSizeScale));

    // New content too wide for the limit at scale 1: the scale gives way.
    auto u = text(f, 100, 100);
    CTextStyleData content;
    content.editFrameWidth = 5000;
    content.editFrameHeight = 200;
    content.textFontSize.push_back({100, 100, 100, {{0, 0}}});
    content.fontMaxSizeScale = 1.0f;
    content.fontSizeScale = 1.0f;
    u->GetController()->SetTextContentStyle(content);
    const CTextProperty& p = *u->GetController()->GetTextProperty();
    // 0.8192 x 5000 = 4096, the widest the scaled frame may become here.
    EXPECT_FLOAT_EQ(p.GetTransform()->transform.xScale, 0.8192f);
    EXPECT_FLOAT_EQ(p.GetStyle()->fontSizeScale, 0.8192f);
    EXPECT_FLOAT_EQ(p.GetStyle()->xScale, 0.8192f) << "the style's copy follows";
    // A zero scale never divides.
    u->GetController()->GetTextProperty()->GetTransform()->transform.xScale = 0;
    u->GetController()->SetTextContentStyle(content);
    EXPECT_TRUE(std::isfinite(p.GetStyle()->fontSizeScale));
}

TEST(CanvasFit, FrameSizeReachesTextAnimations)
{
    DocumentFixture f;
    CanvasScope canvas(1280, 720);
    auto t = text(f, 400, 100);
    auto a = std::make_shared<CTextAnimationProperty>(t->GetController(), 0);
    a->SetTimes(0, 1);
    // The animation has to be attached before the resize, because its start and end states carry a
    // style and transform of their own that the new size must reach.
    t->GetController()->GetAnimationController()->AddAnimation(a);
    t->GetController()->SetTextFrameSize(600, 0);
    EXPECT_EQ(t->GetController()->GetTextProperty()->GetStyle()->editFrameWidth, 600);
    for (const TextPropertyPtr& s : {a->StartState(), a->EndState()}) {
        EXPECT_EQ(s->GetStyle()->editFrameWidth, 600);
        EXPECT_EQ(s->GetStyle()->editFrameHeight, 0);
        EXPECT_EQ(s->GetTransform()->internalOffsetX, (1280 - 600) / 2);
        EXPECT_EQ(s->GetTransform()->matrixWidth, 0) << "a side of 0 leaves the matrix size";
    }
}

TEST(CanvasFit, AnimatedPictureKeepsItsWidthOnANewCanvas)
{
    DocumentFixture f;
    auto e = picture(f, 1920, 1080);
    CPropertyController& c = *e->GetController();
    {
        // This canvas lasts only for the first fit, whose result is stored by hand as the state to
        // refit from.
        CanvasScope canvas(1920, 1080);
        float sx, sy;
        QPoint o;
        QSize frame, size;
        c.ComputeDefaultFit(&sx, &sy, &o, &frame, &size);
        CImageProperty& t = *c.GetImageProperty();
        t.internalScaleX = sx;
        t.internalScaleY = sy;
        t.matrixWidth = frame.width();
        t.matrixHeight = frame.height();
    }
    auto a = std::dynamic_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(&c, PropertyTypeId::ImageAnimation, 0));
    a->SetTimes(0, 1);
    c.GetAnimationController()->AddAnimation(a);
    CanvasScope smaller(960, 540);
    c.RefitAnimatedToCanvas();
    const CImageProperty& t = *c.GetImageProperty();
    // A fresh default fit on the 960 canvas would give 0.5. An animated picture keeps 1920 x 1
    // instead, so it is wider than the canvas.
    EXPECT_FLOAT_EQ(t.internalScaleX, 1.0f) << "old width 1920 kept";
    auto* image = dynamic_cast<CImageAnimationProperty*>(a.get());
    ASSERT_TRUE(image);
    EXPECT_FLOAT_EQ(image->StartState()->internalScaleX, 1.0f);
    EXPECT_EQ(image->EndState()->fitCanvasWidth, 960);
    c.CenterOnCanvas();
    // The offset is negative, -480, so the picture hangs over both sides equally.
    EXPECT_EQ(t.internalOffsetX, (960 - 1920) / 2);
}
