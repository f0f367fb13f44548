/*
 * Checks effects and the drawing context on small bitmaps whose right answers are worked out by
 * hand or by a slow direct loop. A test fills its inputs through storeRow, mostly with solid, then
 * feeds them to an effect or draws them on a target, and reads the result back as floats. Inputs
 * and properties have to be set before Evaluate, and a target before drawing. Tolerances follow
 * the format's smallest step, so one expected value can serve 8 and 16 bits. Some blend formulas
 * are also tested through BlendPixel, where no bitmap rounds the numbers.
 */
#include "gfx/DeviceContext.h"
#include "gfx/Effect.h"
#include "gfx/Pixels.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace gfx;

namespace {

// The colour is stored as given, without multiplying by alpha, so callers pass premultiplied
// values unless they want a straight pixel, as the premultiply test does.
BitmapPtr solid(int w, int h, DxgiFormat f, F4 c)
{
    BitmapPtr b = Bitmap::Create(SizeU{std::uint32_t(w), std::uint32_t(h)}, f, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(std::size_t(w), c);
    for (int y = 0; y < h; ++y)
        storeRow(*b, y, 0, w, row.data());
    return b;
}

// The pixel comes back in the common float form whatever the format. An A8 bitmap has no colour,
// so its pixels read as black with the stored alpha.
F4 at(const Bitmap& b, int x, int y)
{
    F4 p;
    loadRow(b, y, x, 1, &p);
    return p;
}

// Compares with a tolerance in units of the format's last bit; on failure
// writes the picture next to the test's output.
void expectPixel(Bitmap& b, int x, int y, F4 want, float units, const char* what)
{
    // A step is 1/65535 at 16 bits and 1/255 otherwise, A8 included. The same number of units is
    // therefore 257 times stricter on a 16-bit bitmap.
    const float unit = b.GetFormat() == DxgiFormat::R16G16B16A16_UNorm ? 1.0f / 65535 : 1.0f / 255;
    const F4 got = at(b, x, y);
    const float diff = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b),
                                 std::fabs(got.a - want.a)});
    // The small extra term absorbs float error, so that a tolerance of 0 units means the same
    // stored value and not the same float bits.
    EXPECT_LE(diff, units * unit + 1e-6f) << what << " at " << x << "," << y << " got " << got.r << " " << got.g << " "
                                          << got.b << " " << got.a << " want " << want.r << " " << want.g << " "
                                          << want.b << " " << want.a;
    // The condition repeats the limit of the check above, and the two must change together. The
    // label becomes part of the file name, so failures with the same label overwrite one another
    // and the last picture stays.
    if (diff > units * unit + 1e-6f) {
        QImage image = b.image();
        if (!image.isNull())
            image.save(QDir::current().filePath(QStringLiteral("failed-%1.png").arg(QString::fromUtf8(what))));
    }
}

} // namespace

// With both pixels opaque, straight and premultiplied values are the same and the result is the
// bare blend function, without any mixing by alpha.
struct BlendCase {
    std::uint32_t mode;
    float cb, cs; // straight grey of backdrop and source, both opaque
    float want;   // hand-computed result
};

TEST(GfxBlend, EveryModeOnOpaqueGreysIn8And16Bits)
{
    // Modes with two branches appear twice, once on each side of the switch. Overlay over 0.6
    // gives 1 - 2 x 0.4 x 0.75 = 0.4, and over 0.4 it gives 2 x 0.4 x 0.25 = 0.2. Hard mix turns
    // on whether the sum reaches 1: 1.1 gives white, 0.9 black. A grey source has no hue or
    // saturation to give, so those modes keep the backdrop's 0.6.
    const BlendCase cases[] = {
        {BLEND_MODE_MULTIPLY, 0.6f, 0.5f, 0.3f},       {BLEND_MODE_SCREEN, 0.6f, 0.5f, 0.8f},
        {BLEND_MODE_DARKEN, 0.6f, 0.5f, 0.5f},         {BLEND_MODE_LIGHTEN, 0.6f, 0.5f, 0.6f},
        {BLEND_MODE_LINEAR_BURN, 0.6f, 0.5f, 0.1f},    {BLEND_MODE_LINEAR_DODGE, 0.6f, 0.5f, 1.0f},
        {BLEND_MODE_DARKER_COLOR, 0.6f, 0.5f, 0.5f},   {BLEND_MODE_LIGHTER_COLOR, 0.6f, 0.5f, 0.6f},
        {BLEND_MODE_OVERLAY, 0.6f, 0.25f, 0.4f},       {BLEND_MODE_OVERLAY, 0.4f, 0.25f, 0.2f},
        {BLEND_MODE_SOFT_LIGHT, 0.25f, 0.25f, 0.15625f}, {BLEND_MODE_SOFT_LIGHT, 0.25f, 0.75f, 0.375f},
        {BLEND_MODE_HARD_LIGHT, 0.6f, 0.25f, 0.3f},    {BLEND_MODE_HARD_LIGHT, 0.6f, 0.75f, 0.8f},
        {BLEND_MODE_VIVID_LIGHT, 0.6f, 0.25f, 0.2f},   {BLEND_MODE_VIVID_LIGHT, 0.3f, 0.75f, 0.6f},
        {BLEND_MODE_LINEAR_LIGHT, 0.6f, 0.25f, 0.1f},  {BLEND_MODE_PIN_LIGHT, 0.6f, 0.25f, 0.5f},
        {BLEND_MODE_PIN_LIGHT, 0.2f, 0.75f, 0.5f},     {BLEND_MODE_HARD_MIX, 0.6f, 0.5f, 1.0f},
        {BLEND_MODE_HARD_MIX, 0.4f, 0.5f, 0.0f},       {BLEND_MODE_DIFFERENCE, 0.2f, 0.7f, 0.5f},
        {BLEND_MODE_EXCLUSION, 0.6f, 0.5f, 0.5f},      {BLEND_MODE_SUBTRACT, 0.6f, 0.25f, 0.35f},
        {BLEND_MODE_DIVISION, 0.3f, 0.6f, 0.5f},       {BLEND_MODE_HUE, 0.6f, 0.2f, 0.6f},
        {BLEND_MODE_SATURATION, 0.6f, 0.2f, 0.6f},     {BLEND_MODE_COLOR, 0.6f, 0.2f, 0.6f},
        {BLEND_MODE_LUMINOSITY, 0.6f, 0.2f, 0.2f},
    };
    for (DxgiFormat f : {DxgiFormat::B8G8R8A8_UNorm, DxgiFormat::R16G16B16A16_UNorm}) {
        for (const auto& c : cases) {
            EffectPtr blend = CreateBlendEffect();
            // Rounding of the inputs can grow in the blend. In 8 bits a source of 0.25 is stored
            // as 64/255, and vivid light over 0.6 then gives about 0.203, which is level 52 where
            // the hand result is 51.
            blend->SetInput(0, solid(2, 2, f, F4{c.cb, c.cb, c.cb, 1}));
            blend->SetInput(1, solid(2, 2, f, F4{c.cs, c.cs, c.cs, 1}));
            ASSERT_EQ(blend->SetValue(BLEND_PROP_MODE, c.mode), S_OK);
            Surface out = blend->Evaluate();
            ASSERT_TRUE(out.bitmap);
            // The result must stay in the format of the inputs. A 16-bit picture blended through 8
            // bits would lose precision.
            EXPECT_EQ(out.bitmap->GetFormat(), f);
            // Inputs were rounded to the format first: allow 2 units.
            expectPixel(*out.bitmap, 1, 1, F4{c.want, c.want, c.want, 1}, 2,
                        ("blend" + std::to_string(c.mode)).c_str());
        }
    }
}

TEST(GfxBlend, NonSeparableModesOnColour)
{
    // Luminosity of a grey source over red keeps the source's luma.
    const F4 red{1, 0, 0, 1}, grey{0.5f, 0.5f, 0.5f, 1};
    // Shifting red from its luma 0.299 to 0.5 gives (1.201, 0.201, 0.201), which is out of range.
    // Pulling it back towards the luma gives about (1, 0.287, 0.287), whose weighted sum is 0.5
    // again, so the check covers the clipping step too.
    const F4 l = BlendPixel(BLEND_MODE_LUMINOSITY, red, grey, 0, 0);
    EXPECT_NEAR(0.299f * l.r + 0.587f * l.g + 0.114f * l.b, 0.5f, 1e-4f);
    // Colour of red over grey: red's hue at grey's luma.
    const F4 c = BlendPixel(BLEND_MODE_COLOR, grey, red, 0, 0);
    EXPECT_NEAR(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 0.5f, 1e-4f);
    // The luma check alone would also accept plain grey. Red above green shows that the hue was
    // taken over.
    EXPECT_GT(c.r, c.g);
    // Saturation of a grey source removes the colour.
    const F4 s = BlendPixel(BLEND_MODE_SATURATION, red, grey, 0, 0);
    // With no saturation the three channels fall together on one value, so red and green must
    // agree.
    EXPECT_NEAR(s.r, s.g, 1e-5f);
}

TEST(GfxBlend, AlphaAndDissolve)
{
    // A half-transparent multiply over opaque: the W3C formula by hand.
    const F4 d{0.6f, 0.6f, 0.6f, 1}, s{0.25f, 0.25f, 0.25f, 0.5f}; // straight 0.5
    const F4 o = BlendPixel(BLEND_MODE_MULTIPLY, d, s, 0, 0);
    EXPECT_NEAR(o.r, 0.5f * 0.6f + 0.5f * 0.6f * 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(o.a, 1.0f);
    // A transparent source leaves the backdrop.
    const F4 t = BlendPixel(BLEND_MODE_SCREEN, d, F4{0, 0, 0, 0}, 0, 0);
    EXPECT_FLOAT_EQ(t.r, 0.6f);
    // Dissolve is the same on every run and shows about alpha of the source.
    int shown = 0;
    for (int i = 0; i < 10000; ++i) {
        // The position decides whether a pixel shows the source, so the loop covers a 100 x 100
        // square. Calling twice with the same position must give the same answer.
        const F4 a = BlendPixel(BLEND_MODE_DISSOLVE, d, s, i % 100, i / 100);
        const F4 b = BlendPixel(BLEND_MODE_DISSOLVE, d, s, i % 100, i / 100);
        EXPECT_EQ(a.r, b.r);
        // A shown pixel has the source's straight colour, 0.25 / 0.5 = 0.5, and a hidden one keeps
        // the backdrop's 0.6. Both halves are exact in floats, so equality can be tested.
        shown += a.r == 0.5f;
    }
    // At alpha 0.5 about 5000 of the 10000 pixels should show, give or take 300.
    EXPECT_NEAR(shown / 10000.0, 0.5, 0.03);
}

TEST(GfxComposite, SourceOverIn8BitsIsExact)
{
    EffectPtr comp = CreateCompositeEffect();
    // Input 0 is the backdrop and input 1 the layer on top. The layer is one pixel smaller each
    // way, which leaves a strip of bare backdrop to check.
    BitmapPtr under = solid(3, 3, DxgiFormat::B8G8R8A8_UNorm, F4{0, 0, 1, 1});
    BitmapPtr over = solid(2, 2, DxgiFormat::B8G8R8A8_UNorm, F4{0.5f, 0, 0, 0.5f});
    comp->SetInput(0, under);
    comp->SetInput(1, over);
    Surface out = comp->Evaluate();
    ASSERT_TRUE(out.bitmap);
    // The bytes lie in the order blue, green, red, alpha, so index 2 is red and index 0 is blue.
    const std::uint8_t* p = out.bitmap->row(0);
    EXPECT_EQ(p[2], 128);              // red: 128 + 0
    // The source's alpha is stored as 128, so 127/255 of the backdrop's 255 remains. The added 127
    // rounds the integer division to nearest, and the result is 127.
    EXPECT_EQ(p[0], (255 * 127 + 127) / 255); // blue under 1 - 128/255
    EXPECT_EQ(p[3], 255);
    // Byte 8 is the blue of the third pixel in the third row, at four bytes a pixel.
    EXPECT_EQ(out.bitmap->row(2)[8], 255); // outside the layer: the backdrop
    EXPECT_FALSE(CreateCompositeEffect()->Evaluate().bitmap); // missing inputs
}

TEST(GfxEffects, PropertyContracts)
{
    EffectPtr blur = CreateGaussianBlurEffect();
    float v = -3;
    EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, &v, 4), S_OK);
    // The variable starts at 1, so the zero read back shows that the negative value was clamped
    // and that the call really wrote its result.
    float got = 1;
    EXPECT_EQ(blur->GetValue(0, &got, 4), S_OK);
    EXPECT_EQ(got, 0.0f);
    // NaN fails ordinary comparisons and could slip through a simple range check, so it has its
    // own case. It has to end as 0 as well.
    v = std::nanf("");
    blur->SetValue(0, &v, 4);
    blur->GetValue(0, &got, 4);
    EXPECT_EQ(got, 0.0f);
    // A size that does not match the 4-byte property is refused, not read in part.
    EXPECT_EQ(blur->SetValue(0, &v, 2), E_INVALIDARG);
    std::uint32_t actual = 0;
    // A null buffer of size 0 asks for the size alone: the call succeeds and reports 4. A real
    // buffer that is too small is an error instead, as checked below.
    EXPECT_EQ(blur->GetValue(0, nullptr, 0, &actual), S_OK);
    EXPECT_EQ(actual, 4u);
    EXPECT_EQ(blur->GetValue(0, &got, 2), E_INSUFFICIENT_BUFFER);
    std::uint32_t morph = 1000;
    EffectPtr m = CreateMorphologyEffect();
    // Property 1 accepts 1000 but stores 100. The value is read back into the same variable, which
    // would still hold 1000 if the limit had not been applied.
    m->SetValue(1u, morph);
    m->GetValue(1, &morph, 4);
    EXPECT_EQ(morph, 100u);
}

TEST(GfxEffects, BlurKeepsFlatAndRangeAndHardEdges)
{
    for (DxgiFormat f : {DxgiFormat::B8G8R8A8_UNorm, DxgiFormat::R16G16B16A16_UNorm, DxgiFormat::A8_UNorm}) {
        EffectPtr blur = CreateGaussianBlurEffect();
        blur->SetInput(0, solid(20, 20, f, F4{0.5f, 0.5f, 0.5f, 1}));
        // With a deviation of 2, the pixel at (10, 10) is more than four deviations from any edge,
        // so it should keep the flat colour.
        blur->SetValue(0u, 2.0f);
        Surface out = blur->Evaluate();
        ASSERT_TRUE(out.bitmap);
        // The output keeps the size of its input and does not grow by the blur's reach.
        EXPECT_EQ(out.bitmap->width(), 20);
        expectPixel(*out.bitmap, 10, 10, f == DxgiFormat::A8_UNorm ? F4{0, 0, 0, 1} : F4{0.5f, 0.5f, 0.5f, 1}, 1, "blurflat");
        // Beyond the border the blur reads transparent pixels. At the edge about 0.6 of the weight
        // lies inside on each axis, so the corner keeps about 0.6 x 0.6 = 0.36 of its alpha.
        EXPECT_LT(at(*out.bitmap, 0, 0).a, 0.9f); // transparent beyond the edge

        // After a clamp border the edge stays flat.
        EffectPtr border = CreateBorderEffect();
        border->SetInput(0, solid(20, 20, f, F4{0.5f, 0.5f, 0.5f, 1}));
        // The border effect takes the place of the bitmap on input 0 of a blur that has already
        // run, so the second Evaluate must not return the earlier picture. The border supplies
        // opaque pixels outside the image, which keeps the corner at alpha 1.
        blur->SetInputEffect(0, border);
        Surface clamped = blur->Evaluate();
        EXPECT_NEAR(at(*clamped.bitmap, 0, 0).a, 1.0f, 1.0f / 255);
    }
}

TEST(GfxEffects, ScaleIdentityAndSize)
{
    BitmapPtr src = solid(8, 6, DxgiFormat::B8G8R8A8_UNorm, F4{0.2f, 0.4f, 0.6f, 1});
    EffectPtr scale = CreateScaleEffect();
    scale->SetInput(0, src);
    const float half[2] = {0.5f, 0.5f};
    // The property is a pair of floats for x and y, and the 8 is its size in bytes.
    scale->SetValue(SCALE_PROP_SCALE, half, 8);
    Surface out = scale->Evaluate();
    ASSERT_TRUE(out.bitmap);
    EXPECT_EQ(out.bitmap->width(), 4);
    EXPECT_EQ(out.bitmap->height(), 3);
    expectPixel(*out.bitmap, 2, 1, F4{0.2f, 0.4f, 0.6f, 1}, 1, "scaleflat");
}

TEST(GfxEffects, PremultiplyAndErode)
{
    // The values are straight although solid labels the bitmap as premultiplied. The effect is
    // expected to multiply anyway, turning 1 and 0.5 into 0.5 and 0.25 at alpha 0.5.
    BitmapPtr straight = solid(2, 1, DxgiFormat::B8G8R8A8_UNorm, F4{1, 0.5f, 0, 0.5f});
    EffectPtr pm = CreatePremultiplyEffect();
    pm->SetInput(0, straight);
    Surface out = pm->Evaluate();
    expectPixel(*out.bitmap, 0, 0, F4{0.5f, 0.25f, 0, 0.5f}, 1, "premultiply");

    BitmapPtr dots = solid(5, 5, DxgiFormat::A8_UNorm, F4{0, 0, 0, 1});
    // An A8 row has one byte a pixel, so this makes a single hole in the middle of the bitmap.
    dots->row(2)[2] = 0;
    EffectPtr erode = CreateMorphologyEffect();
    erode->SetInput(0, dots);
    // Properties 1 and 2 are the window's width and height. The mode stays at its default, which
    // takes the minimum. The window around (1, 1) reaches the hole at (2, 2), and the one around
    // (4, 4) does not. That corner also shows that places outside the bitmap do not count as 0.
    erode->SetValue(1u, 3u);
    erode->SetValue(2u, 3u);
    Surface e = erode->Evaluate();
    EXPECT_EQ(at(*e.bitmap, 1, 1).a, 0.0f);
    EXPECT_EQ(at(*e.bitmap, 4, 4).a, 1.0f);
}

TEST(GfxContext, DrawBitmapIdentityIsAnExactCopy)
{
    for (DxgiFormat f : {DxgiFormat::B8G8R8A8_UNorm, DxgiFormat::R16G16B16A16_UNorm}) {
        DeviceContext dc(std::make_shared<Factory>());
        BitmapPtr target = solid(6, 6, f, F4{0, 0, 0, 0});
        BitmapPtr src = solid(4, 4, f, F4{0.1f, 0.2f, 0.3f, 1});
        // One pixel gets a colour of its own. In a flat picture a draw shifted by a pixel would go
        // unnoticed inside the rectangle.
        storeRow(*src, 1, 2, 1, std::vector<F4>{F4{0.9f, 0.1f, 0.5f, 1}}.data());
        dc.SetTarget(target);
        const Matrix4x4F identity;
        const RectF rect{0, 0, 4, 4};
        dc.DrawBitmap(src, &rect, 1.0f, Interpolation::Linear, &rect, &identity);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                expectPixel(*target, x, y, at(*src, x, y), 0, "identity");
        expectPixel(*target, 5, 5, F4{0, 0, 0, 0}, 0, "outside");

        // Opacity scales every channel.
        dc.Clear();
        dc.DrawBitmap(src, &rect, 0.5f, Interpolation::Linear, &rect, &identity);
        expectPixel(*target, 0, 0, F4{0.05f, 0.1f, 0.15f, 0.5f}, 1, "opacity");
    }
}

TEST(GfxContext, PerspectiveAndTranslation)
{
    DeviceContext dc(std::make_shared<Factory>());
    BitmapPtr target = solid(40, 40, DxgiFormat::B8G8R8A8_UNorm, F4{0, 0, 0, 0});
    BitmapPtr src = solid(10, 10, DxgiFormat::B8G8R8A8_UNorm, F4{1, 1, 1, 1});
    dc.SetTarget(target);
    Matrix4x4F m = Matrix4x4FromMatrix3x2(Matrix3x2F::Translation(5, 7));
    const RectF rect{0, 0, 10, 10};
    dc.DrawBitmap(src, &rect, 1.0f, Interpolation::Linear, &rect, &m);
    // Moved by (5, 7), the 10 x 10 picture covers columns 5 to 14 and rows 7 to 16. The four
    // points test the first and last covered pixels and the first clear ones on both sides.
    EXPECT_EQ(at(*target, 5, 7).a, 1.0f);
    EXPECT_EQ(at(*target, 14, 16).a, 1.0f);
    EXPECT_EQ(at(*target, 15, 7).a, 0.0f);
    EXPECT_EQ(at(*target, 4, 7).a, 0.0f);

    dc.Clear();
    Matrix4x4F p;
    // The divisor becomes 1 + 0.02x, so points are drawn in towards the left as x grows.
    p._14 = 0.02f; // farther to the right
    dc.DrawBitmap(src, &rect, 1.0f, Interpolation::Linear, &rect, &p);
    EXPECT_GT(at(*target, 1, 1).a, 0.9f);
    // x = 9.5 maps to 9.5 / (1 + 0.19): the far edge is pulled in.
    EXPECT_EQ(at(*target, 9, 1).a, 0.0f);
    const PointF q = TransformPoint4x4(p, PointF{10, 0});
    EXPECT_NEAR(q.x, 10 / 1.2f, 1e-4f);
    // A default matrix must leave points where they are, since the draws above start from one and
    // change a single term.
    EXPECT_FLOAT_EQ(TransformPoint4x4(Matrix4x4F{}, PointF{3, 4}).y, 4.0f);
}

TEST(GfxContext, BrushesMasksAndGeometry)
{
    DeviceContext dc(std::make_shared<Factory>());
    BitmapPtr target = solid(8, 8, DxgiFormat::B8G8R8A8_UNorm, F4{0, 0, 0, 0});
    dc.SetTarget(target);
    // A 2x2 tile with one white texel, wrapped over the rectangle.
    BitmapPtr tile = solid(2, 2, DxgiFormat::B8G8R8A8_UNorm, F4{0, 0, 0, 1});
    storeRow(*tile, 0, 0, 1, std::vector<F4>{F4{1, 1, 1, 1}}.data());
    Brush brush;
    brush.image = tile;
    brush.sourceRect = RectF{0, 0, 2, 2};
    dc.FillRectangle(RectF{0, 0, 8, 8}, brush);
    // Column 6 and row 4 are both even and fall on the white texel at (0, 0). Column 7 falls on a
    // black one.
    EXPECT_EQ(at(*target, 6, 4).r, 1.0f);
    EXPECT_EQ(at(*target, 7, 4).r, 0.0f);

    // A mask stretched over the target lets the brush through where it is set.
    BitmapPtr mask = solid(2, 1, DxgiFormat::A8_UNorm, F4{0, 0, 0, 0});
    // The mask's left texel stays clear and the right one is fully set. Stretched to 8 x 8, each
    // covers four columns, and the two pixels tested are in the outermost columns, away from the
    // blend between them.
    mask->row(0)[1] = 255;
    dc.Clear();
    Brush red;
    red.color = ColorF{1, 0, 0, 1};
    const RectF dst{0, 0, 8, 8}, src{0, 0, 2, 1};
    dc.FillOpacityMask(mask, red, &dst, &src);
    EXPECT_EQ(at(*target, 7, 3).r, 1.0f);
    EXPECT_EQ(at(*target, 0, 3).a, 0.0f);

    // Geometry into an A8 target: alpha 1 inside, 0 outside.
    BitmapPtr a8 = solid(10, 10, DxgiFormat::A8_UNorm, F4{0, 0, 0, 0});
    // The context keeps one target at a time, so later draws go to the new bitmap and the earlier
    // one is left as it is.
    dc.SetTarget(a8);
    QPainterPath path;
    path.addRect(2, 2, 5, 5);
    Brush black;
    dc.FillGeometry(path, black);
    // The square covers pixels 2 to 6 on both axes, and an A8 target keeps the alpha of the fill
    // but not its colour.
    EXPECT_EQ(a8->row(4)[4], 255);
    EXPECT_EQ(a8->row(0)[0], 0);
}

TEST(GfxContext, EffectsNeedRegistration)
{
    auto factory = std::make_shared<Factory>();
    DeviceContext dc(factory);
    EffectPtr e;
    EXPECT_EQ(dc.CreateEffect("blend", &e), E_FAIL);
    EXPECT_FALSE(e);
    // The effect is registered after the context was made, and the context still finds it. The
    // registry belongs to the shared factory and is not copied into the context.
    EXPECT_EQ(factory->RegisterEffect("blend", CreateBlendEffect), S_OK);
    EXPECT_EQ(factory->RegisterEffect("blend", CreateBlendEffect), S_OK); // again: fine
    EXPECT_EQ(dc.CreateEffect("blend", &e), S_OK);
    EXPECT_TRUE(e);
}

namespace {

TEST(BuiltInEffects, ScaleFollowsItsInterpolationMode)
{
    // A 4 x 1 ramp doubled: nearest repeats pixels, linear and cubic blend.
    BitmapPtr ramp = Bitmap::Create(SizeU{4, 1}, DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied, 0);
    const F4 px[4] = {{0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 1}, {0.8f, 0.8f, 0.8f, 1}, {1, 1, 1, 1}};
    storeRow(*ramp, 0, 0, 4, px);
    // Each call builds a new effect, so one mode's settings or result cannot leak into the next.
    auto scaled = [&](std::uint32_t mode) {
        EffectPtr e = CreateScaleEffect();
        const float s[2] = {2, 1};
        e->SetValue(SCALE_PROP_SCALE, s, 8);
        e->SetValue(SCALE_PROP_INTERPOLATION_MODE, mode);
        e->SetInput(0, ramp);
        BitmapPtr out = e->Evaluate().bitmap;
        std::vector<F4> row(8);
        loadRow(*out, 0, 0, 8, row.data());
        return row;
    };
    const std::vector<F4> nearest = scaled(0), linear = scaled(1), cubic = scaled(5);
    // Output pixels 2 and 3 have their centres at 1.25 and 1.75 in the source, both inside pixel
    // 1, so both repeat 0.2. The tolerance of 0.003 is less than one 8-bit level.
    EXPECT_NEAR(nearest[2].r, 0.2f, 0.003f);
    EXPECT_NEAR(nearest[3].r, 0.2f, 0.003f);
    // Output pixel 3 sits at source 1.25: linear gives 0.2 + 0.25 x 0.6.
    EXPECT_NEAR(linear[3].r, 0.35f, 0.003f);
    // The margin is just over one 8-bit level, so rounding alone cannot make the two modes look
    // different.
    EXPECT_GT(std::fabs(cubic[3].r - linear[3].r), 0.004f) << "the cubic differs from the triangle";
}

TEST(BuiltInEffects, GaussianBlurTakesDeviationsBeyondTwoHundredFifty)
{
    // A white left half and a black right half, edges clamped: 300 pixels
    // right of the step a deviation of 400 leaves about 0.23 of white, 250
    // about 0.12.
    const int n = 1201;
    BitmapPtr step = Bitmap::Create(SizeU{std::uint32_t(n), 1}, DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(n), F4{0, 0, 0, 1});
    for (int x = 0; x < 600; ++x)
        row[std::size_t(x)] = F4{1, 1, 1, 1};
    storeRow(*step, 0, 0, n, row.data());
    auto at900 = [&](float sigma) {
        // The border continues white to the left and opaque black to the right. Without it a blur
        // this wide would mix in much transparency, and the expected figures would not hold.
        EffectPtr border = CreateBorderEffect();
        border->SetInput(0, step);
        EffectPtr e = CreateGaussianBlurEffect();
        e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
        e->SetInputEffect(0, border);
        BitmapPtr out = e->Evaluate().bitmap;
        std::vector<F4> r(static_cast<std::size_t>(n));
        loadRow(*out, 0, 0, n, r.data());
        return r[900].r;
    };
    // Reading the property back shows that 400 is kept as it is and not cut to 250, apart from
    // what the blur then does with it.
    float stored = 0;
    EffectPtr e = CreateGaussianBlurEffect();
    e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 400.0f);
    e->GetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, &stored, 4);
    EXPECT_EQ(stored, 400.0f);
    // Large deviations run as three box passes, within 0.02 of the Gaussian.
    EXPECT_NEAR(at900(250), 0.115f, 0.02f);
    // The step is 300 pixels away: 0.75 deviations at 400 and 1.2 at 250. The normal curve has
    // 0.227 and 0.115 of its area beyond those points.
    EXPECT_NEAR(at900(400), 0.227f, 0.02f);
}

TEST(BuiltInEffects, AffineTransformMovesTheImageAndCutsWhatLeaves)
{
    BitmapPtr img = Bitmap::Create(SizeU{8, 4}, DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(8);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            row[std::size_t(x)] = F4{x / 7.0f, 0, 0, 1};
        storeRow(*img, y, 0, 8, row.data());
    }
    EffectPtr e = CreateAffineTransformEffect();
    const Matrix3x2F m = Matrix3x2F::Translation(3, 0);
    // A matrix of six floats takes 24 bytes. The short write that follows is refused, and the
    // picture checked below still shows this matrix in force.
    ASSERT_EQ(e->SetValue(AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &m, 24), S_OK);
    EXPECT_EQ(e->SetValue(AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, &m, 8), E_INVALIDARG);
    e->SetInput(0, img);
    BitmapPtr out = e->Evaluate().bitmap;
    ASSERT_TRUE(out);
    // The input row is reused as the output buffer, which is fine because the image has its own
    // copy of the ramp by now.
    loadRow(*out, 2, 0, 8, row.data());
    EXPECT_EQ(row[1].a, 0.0f) << "uncovered on the left";
    EXPECT_NEAR(row[3].r, 0.0f, 0.003f);
    // Output pixel 7 shows source pixel 4, with the value 4/7. Source pixels 5 to 7 would land
    // beyond the 8-pixel width and are lost.
    EXPECT_NEAR(row[7].r, 4 / 7.0f, 0.003f);
}

} // namespace

namespace {

TEST(BuiltInEffects, LargeBlursStayCloseToTheGaussianAndKeepFlatAreas)
{
    // The box passes against the direct kernel at the threshold between them
    // on hard edges: within a few levels.
    BitmapPtr img = Bitmap::Create(SizeU{64, 64}, DxgiFormat::B8G8R8A8_UNorm, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(64);
    for (int y = 0; y < 64; ++y) {
        // The squares are 8 pixels wide, under three deviations, so each blurred pixel mixes
        // several of them and differences in the shape of the curve show up.
        for (int x = 0; x < 64; ++x)
            row[std::size_t(x)] = (x / 8 + y / 8) % 2 ? F4{1, 1, 1, 1} : F4{0, 0, 0, 1};
        storeRow(*img, y, 0, 64, row.data());
    }
    auto blurred = [&](float sigma) {
        EffectPtr border = CreateBorderEffect();
        border->SetInput(0, img);
        EffectPtr e = CreateGaussianBlurEffect();
        e->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma);
        e->SetInputEffect(0, border);
        return e->Evaluate().bitmap;
    };
    // The two deviations are almost equal but lie on either side of the switch. What differs
    // between the pictures is therefore the method and not the amount of blur.
    const BitmapPtr box = blurred(3.0f), direct = blurred(2.999f);
    float worst = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            worst = std::max(worst, std::fabs(at(*box, x, y).r - at(*direct, x, y).r));
    EXPECT_LT(worst, 6.0f / 255);
    EXPECT_NEAR(at(*box, 32, 32).a, 1.0f, 1.0f / 255) << "clamped edges keep an opaque image opaque";
}

} // namespace

namespace {

TEST(BuiltInEffects, MorphologyIsTheWindowMinimumOrMaximum)
{
    // Against the direct window over random pixels, both modes, odd and even sizes.
    const int w = 23, h = 11;
    BitmapPtr img = Bitmap::Create(SizeU{w, h}, DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(static_cast<std::size_t>(w));
    unsigned seed = 7;
    std::vector<F4> all;
    for (int y = 0; y < h; ++y) {
        for (auto& p : row) {
            // The unsigned arithmetic wraps by definition, so the sequence is the same everywhere.
            // The shift below skips the lowest bits, which repeat after short periods in a
            // generator of this kind.
            seed = seed * 1103515245u + 12345u;
            const float a = float((seed >> 8) % 1000) / 999;
            p = F4{a * 0.5f, a * 0.25f, a, a};
        }
        storeRow(*img, y, 0, w, row.data());
        // The row is read back after storing, so that the reference works on the rounded values
        // the effect sees.
        loadRow(*img, y, 0, w, row.data());
        all.insert(all.end(), row.begin(), row.end());
    }
    for (std::uint32_t mode : {0u, 1u})
        for (auto [ww, hh] : {std::pair<std::uint32_t, std::uint32_t>{5, 3}, {14, 1}, {1, 6}, {100, 100}}) {
            EffectPtr e = CreateMorphologyEffect();
            e->SetValue(0, mode);
            e->SetValue(1, ww);
            e->SetValue(2, hh);
            e->SetInput(0, img);
            BitmapPtr out = e->Evaluate().bitmap;
            // Halving rounds down, and the window reaches that far to both sides. Widths 14 and 15
            // thus both cover 15 pixels, and 100 covers the whole image from any pixel.
            const int rx = int(ww) / 2, ry = int(hh) / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The starting values lie outside 0 to 1, so the first sample replaces them in
                    // either mode.
                    float m = mode == 0 ? 2.0f : -1.0f;
                    // The loops stop at the image's edges, so pixels outside take no part in the
                    // minimum. Counting them as transparent would erode the borders to 0.
                    for (int yy = std::max(0, y - ry); yy <= std::min(h - 1, y + ry); ++yy)
                        for (int xx = std::max(0, x - rx); xx <= std::min(w - 1, x + rx); ++xx) {
                            const float v = all[std::size_t(yy) * w + std::size_t(xx)].a;
                            m = mode == 0 ? std::min(m, v) : std::max(m, v);
                        }
                    ASSERT_NEAR(at(*out, x, y).a, m, 1e-4f) << mode << " " << ww << "x" << hh << " at " << x << "," << y;
                }
        }
}

} // namespace

namespace {

TEST(BuiltInEffects, DirectionalBlurSpreadsAlongItsAngleOnly)
{
    // A one-pixel horizontal line: blurred at 0 degrees it stays a line, at
    // 90 degrees it spreads over rows like a Gaussian of that deviation.
    BitmapPtr img = Bitmap::Create(SizeU{64, 64}, DxgiFormat::R16G16B16A16_UNorm, AlphaMode::Premultiplied, 0);
    std::vector<F4> row(64, F4{0, 0, 0, 0});
    for (int y = 0; y < 64; ++y)
        storeRow(*img, y, 0, 64, row.data());
    std::vector<F4> line(64, F4{1, 1, 1, 1});
    storeRow(*img, 32, 0, 64, line.data());
    auto blurred = [&](float angle) {
        EffectPtr e = CreateDirectionalBlurEffect();
        // Property 0 is the deviation and property 1 the angle in degrees. With 8, the middle of
        // the line is four deviations from its ends, so blurring along it should lose almost
        // nothing.
        e->SetValue(0, 8.0f);
        e->SetValue(1, angle);
        e->SetInput(0, img);
        return e->Evaluate().bitmap;
    };
    const BitmapPtr along = blurred(0), across = blurred(90);
    EXPECT_NEAR(at(*along, 32, 32).a, 1.0f, 0.01f);
    EXPECT_NEAR(at(*along, 32, 33).a, 0.0f, 0.01f);
    // This is the centre weight of a Gaussian with deviation 8, about 0.05. A single lit row
    // blurred across takes on the curve's own weights.
    const float peak = 1.0f / (8.0f * std::sqrt(2 * 3.14159265f));
    EXPECT_NEAR(at(*across, 32, 32).a, peak, 0.01f);
    // Eight rows away is one deviation, where the curve falls to e^-0.5, about 0.61 of the peak or
    // 0.03.
    EXPECT_NEAR(at(*across, 32, 40).a, peak * std::exp(-0.5f), 0.01f);
}

} // namespace
