/*
 * Builds a text style's effects as a chain of gfx effects over the text's picture and draws them.
 * BuildTextEffects links the enabled stages in a fixed order, each reading the result before it.
 * DrawTextEffects runs that chain only over the glyphs and the distance the effects reach, then
 * puts the part on a transparent canvas. CTextEffectsCache::Draw works the same way but keeps its
 * last drawing, so a text that only moves is placed again without running the chain. A stage that
 * spreads further needs a matching change in effectReach, or its edges are cut off.
 */
#include "composition/CMoTextLayer.h"
#include "composition/TextPicture.h"

#include "gfx/StyleEffects.h"
#include "gfx/TextEffects.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using gfx::EffectPtr;

// What a stage reads: a bitmap or the output of an earlier stage.
struct Source {
    // At most one of the two is set. Both are null when drawn() got no bitmap, which its callers
    // test before they go on.
    gfx::BitmapPtr bitmap;
    EffectPtr effect;
};

void wire(gfx::Effect& e, int index, const Source& s)
{
    if (s.effect)
        e.SetInputEffect(index, s.effect);
    else
        e.SetInput(index, s.bitmap);
}

EffectPtr stage(EffectPtr e, const Source& in)
{
    wire(*e, 0, in);
    return e;
}

void channels(std::uint32_t c, float rgb[3])
{
    rgb[0] = float(c & 0xFF) / 255.0f;
    rgb[1] = float((c >> 8) & 0xFF) / 255.0f;
    rgb[2] = float((c >> 16) & 0xFF) / 255.0f;
}

// Every pixel takes the colour; alpha kept, or inverted.
EffectPtr tint(const Source& in, std::uint32_t colour, bool invertAlpha)
{
    EffectPtr t = stage(gfx::CreateTableTransferEffect(), in);
    float rgb[3];
    channels(colour, rgb);
    const std::uint32_t tables[3] = {gfx::TABLETRANSFER_PROP_RED_TABLE, gfx::TABLETRANSFER_PROP_GREEN_TABLE,
                                     gfx::TABLETRANSFER_PROP_BLUE_TABLE};
    for (int i = 0; i < 3; ++i) {
        // Two equal entries make the table flat, so every input value comes out as the same
        // colour.
        const float table[2] = {rgb[i], rgb[i]};
        t->SetValue(tables[i], table, sizeof table);
    }
    if (invertAlpha) {
        // The table runs from 1 down to 0: an alpha of 0.25 becomes 0.75, and empty pixels become
        // opaque.
        const float alpha[2] = {1, 0};
        t->SetValue(gfx::TABLETRANSFER_PROP_ALPHA_TABLE, alpha, sizeof alpha);
    }
    t->SetValue(gfx::TABLETRANSFER_PROP_ALPHA_DISABLE, std::uint32_t(invertAlpha ? 0 : 1));
    return t;
}

// The colour goes in fully opaque; callers that want it weaker pass the result on to faded().
EffectPtr shadowOf(const Source& in, float deviation, std::uint32_t colour, bool quality)
{
    EffectPtr s = stage(gfx::CreateShadowEffect(), in);
    float rgb[3];
    channels(colour, rgb);
    const float c[4] = {rgb[0], rgb[1], rgb[2], 1.0f};
    s->SetValue(gfx::SHADOW_PROP_BLUR_STANDARD_DEVIATION, deviation);
    s->SetValue(gfx::SHADOW_PROP_COLOR, c, sizeof c);
    if (quality)
        s->SetValue(gfx::SHADOW_PROP_OPTIMIZATION, gfx::SHADOW_OPTIMIZATION_QUALITY);
    return s;
}

EffectPtr blurOf(const Source& in, float deviation, bool hard)
{
    EffectPtr b = stage(gfx::CreateGaussianBlurEffect(), in);
    b->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, std::max(deviation, 0.0f));
    if (hard) {
        b->SetValue(gfx::GAUSSIANBLUR_PROP_OPTIMIZATION, gfx::SHADOW_OPTIMIZATION_QUALITY);
        b->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, gfx::BORDER_MODE_HARD);
    }
    return b;
}

// The opacity is a percentage: 40 multiplies the alpha by 0.4.
EffectPtr faded(const Source& in, int opacity)
{
    EffectPtr a = stage(gfx::CD2DEffectAdjustAlpha::CreateInstance(), in);
    a->SetValue(0, float(opacity) / 100.0f);
    return a;
}

EffectPtr shifted(const Source& in, QPoint offset, bool bottomUp)
{
    EffectPtr t = stage(gfx::CreateAffineTransformEffect(), in);
    // The offset is for a y-down picture; bottom-up rows run the other way.
    const gfx::Matrix3x2F m{1, 0, 0, 1, float(offset.x()), float(bottomUp ? -offset.y() : offset.y())};
    t->SetValue(gfx::AFFINETRANSFORM_PROP_TRANSFORM_MATRIX, m);
    return t;
}

// Input 0 is the lower picture and input 1 the upper one; the modes are not symmetric, so the
// order matters.
EffectPtr over(const Source& below, const Source& above, std::uint32_t mode = gfx::COMPOSITE_MODE_SOURCE_OVER)
{
    EffectPtr c = gfx::CreateCompositeEffect();
    wire(*c, 0, below);
    wire(*c, 1, above);
    c->SetValue(gfx::COMPOSITE_PROP_MODE, mode);
    return c;
}

// Normal puts the effect over the glyphs; another mode blends the part of
// it inside the glyphs onto them.
EffectPtr inside(const Source& text, const EffectPtr& effect, int blendMode)
{
    // Atop keeps the alpha of the glyphs, so the effect does not show outside them.
    if (blendMode == 0)
        return over(text, {nullptr, effect}, gfx::COMPOSITE_MODE_SOURCE_ATOP);
    // The effect is first cut to the glyphs, because the blend itself does not confine it to them.
    // Mode 0 never gets this far, so it is not looked up in TextEffectBlendMode.
    const EffectPtr masked = over(text, {nullptr, effect}, gfx::COMPOSITE_MODE_SOURCE_IN);
    EffectPtr b = gfx::CreateBlendEffect();
    wire(*b, 0, text);
    b->SetInputEffect(1, masked);
    b->SetValue(gfx::BLEND_PROP_MODE, TextEffectBlendMode(blendMode));
    return b;
}

// An intermediate result drawn out, as a later stage reads it whole.
Source drawn(const EffectPtr& e)
{
    return {e->Evaluate().bitmap, nullptr};
}

EffectPtr innerGlow(const TextInnerGlow& g, const Source& text, float s)
{
    EffectPtr edge = stage(gfx::CreateConvolveMatrixEffect(), text);
    // The kernel sums to 0, so even areas cancel out and only edges remain. A solid pixel with
    // three empty neighbours gives 8 - 5 = 3, which the clamp brings down to 1.
    const float kernel[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
    edge->SetValue(gfx::CONVOLVEMATRIX_PROP_KERNEL_MATRIX, kernel, sizeof kernel);
    edge->SetValue(gfx::CONVOLVEMATRIX_PROP_CLAMP_OUTPUT, std::uint32_t(1));
    EffectPtr grown = stage(gfx::CreateMorphologyEffect(), {nullptr, edge});
    // A thickness of 3 at scale 1.5 gives int(4.5) = 4. The lower bound of 1 keeps a glow of
    // thickness 0 valid, and the upper bound limits the work.
    const std::uint32_t k = std::uint32_t(std::clamp(int(float(g.thickness) * s), 1, 100));
    grown->SetValue(0, std::uint32_t(1)); // dilate
    grown->SetValue(1, k);
    grown->SetValue(2, k);
    // Coloured after growing, since the edge filter leaves differences of colour rather than a
    // usable colour. The blur follows, and inside() then removes what has spread past the glyphs.
    const EffectPtr coloured = tint({nullptr, grown}, g.color, false);
    const EffectPtr soft = blurOf({nullptr, coloured}, float(g.blur) * s, false);
    return inside(text, faded({nullptr, soft}, g.opacity), g.blendmode);
}

EffectPtr innerShadow(const TextInnerShadow& i, const Source& text, float s, bool bottomUp)
{
    const EffectPtr shade = shadowOf(text, float(i.blur) * s, i.color, false);
    // Inverting the silhouette makes the area around the glyphs opaque. Shifted by the offset,
    // that area slides over one side of the glyphs, and inside() keeps just the overlap as the
    // inner shadow.
    const EffectPtr outside = tint({nullptr, shade}, i.color, true);
    const EffectPtr moved = shifted({nullptr, outside}, TextShadowOffset(i.distance, i.angle, s), bottomUp);
    return inside(text, faded({nullptr, moved}, i.opacity), i.blendmode);
}

EffectPtr bevel(const TextBevel& b, const Source& text, float s)
{
    // A deviation of 0 keeps the white shape as large as the glyphs. Laid over the second copy and
    // blurred, it forms slopes that the emboss reads as height, so a larger radius gives a wider
    // bevel.
    const EffectPtr white = shadowOf(text, 0, 0x00FFFFFF, true);
    EffectPtr black = stage(gfx::CreateBrightnessEffect(), text);
    const float zero[2] = {0, 0};
    black->SetValue(gfx::BRIGHTNESS_PROP_WHITE_POINT, zero, sizeof zero);
    black->SetValue(gfx::BRIGHTNESS_PROP_BLACK_POINT, zero, sizeof zero);
    const EffectPtr shape = over({nullptr, black}, {nullptr, white});
    const Source height = drawn(blurOf({nullptr, shape}, float(b.radius) * s, true));
    if (!height.bitmap)
        return nullptr;
    EffectPtr relief = stage(gfx::CD2DEffectEmboss::CreateInstance(), height);
    // The style's numbers are brought to the effect's scale: an elevation of 400 goes in as 0.5
    // and a weight of 150 as 100.
    relief->SetValue(0, BevelAzimuth(b.angle));
    relief->SetValue(1, float(b.elevation) / 800.0f);
    relief->SetValue(2, b.weight * 100.0f / 150.0f);
    // The relief is smoothed by a fifth of the radius: radius 10 at scale 2 gives a deviation of
    // 4.
    const EffectPtr light = blurOf({nullptr, relief}, float(b.radius) / 5.0f * s, true);
    // After an earlier stage the input is an effect, so it is drawn out to give the bump map a
    // bitmap as its base.
    const Source base = text.bitmap ? text : drawn(text.effect);
    if (!base.bitmap)
        return nullptr;
    EffectPtr bump = gfx::CD2DEffectBumpMapBlend::CreateInstance();
    wire(*bump, 0, base);
    bump->SetInputEffect(1, light);
    bump->SetValue(0, 0.0f);
    return bump;
}

EffectPtr outline(const TextOutline& o, const Source& text, float s, float maxOpacity)
{
    // A thickness of 8 gives k = 2; at scale 1.5 the spread has a deviation of 3 and each
    // smoothing blur 0.375.
    const float k = float(o.thickness) * 0.25f;
    const EffectPtr spread = shadowOf(text, k * s, o.color, true);
    auto cut = [&](const Source& in) {
        EffectPtr t = stage(gfx::CD2DEffectAlphaThreshold::CreateInstance(), in);
        t->SetValue(0, 0.0f);
        t->SetValue(1, maxOpacity);
        return t;
    };
    // The first cut firms up the soft spread and the two small blurs round its steps. The second
    // cut, below, firms up the rounded shape before the opacity and the outline's own blur are
    // applied.
    const EffectPtr smooth = blurOf({nullptr, blurOf({nullptr, cut({nullptr, spread})}, k * 0.125f * s, true)},
                                    k * 0.125f * s, true);
    const Source flat = drawn(smooth);
    if (!flat.bitmap)
        return nullptr;
    const EffectPtr soft = blurOf({nullptr, faded({nullptr, cut(flat)}, o.opacity)}, float(o.blur) * s, false);
    // The outline lies under the text, so solid glyphs hide its inner part and only the rim shows.
    return over({nullptr, soft}, text);
}

} // namespace

// The offset is for a picture with y running down, in whole pixels. The distance is scaled and cut
// to an integer before the angle, in degrees, is applied: distance 10 at 90 degrees and scale 1
// gives (0, 10), straight down.
QPoint TextShadowOffset(int distance, float angle, float scale)
{
    const double d = double(int(float(distance) * scale));
    const double a = double(angle) * 0.017453292;
    return QPoint(int(d * std::cos(a) + 0.5), int(d * std::sin(a) + 0.5));
}

// Turns degrees into a value from -1 to 1: 0 gives 0, 90 gives -0.5 and 270 gives 0.5. A single
// turn is added or taken off, which is enough for angles from -180 to 900.
float BevelAzimuth(float angle)
{
    float a = angle - 180.0f;
    if (a > 360.0f)
        a -= 360.0f;
    if (a < 0.0f)
        a += 360.0f;
    return (180.0f - a) / 180.0f;
}

// Numbers without a case of their own, 7 among them, give darken. The style's numbers differ from
// the gfx constants, so they must not be passed on directly.
std::uint32_t TextEffectBlendMode(int blendMode)
{
    switch (blendMode) {
    case 1:
    case 28: return gfx::BLEND_MODE_SCREEN;
    case 2: return gfx::BLEND_MODE_MULTIPLY;
    case 3: return gfx::BLEND_MODE_LINEAR_DODGE;
    case 4: return gfx::BLEND_MODE_LINEAR_BURN;
    case 5: return gfx::BLEND_MODE_OVERLAY;
    case 6: return gfx::BLEND_MODE_DIFFERENCE;
    case 8: return gfx::BLEND_MODE_LIGHTEN;
    case 9: return gfx::BLEND_MODE_HARD_LIGHT;
    case 10: return gfx::BLEND_MODE_SOFT_LIGHT;
    case 11: return gfx::BLEND_MODE_HUE;
    case 12: return gfx::BLEND_MODE_SATURATION;
    case 13: return gfx::BLEND_MODE_COLOR;
    case 14: return gfx::BLEND_MODE_LUMINOSITY;
    case 15: return gfx::BLEND_MODE_DISSOLVE;
    case 16: return gfx::BLEND_MODE_EXCLUSION;
    case 17: return gfx::BLEND_MODE_VIVID_LIGHT;
    case 18: return gfx::BLEND_MODE_PIN_LIGHT;
    case 19: return gfx::BLEND_MODE_LINEAR_LIGHT;
    case 20: return gfx::BLEND_MODE_HARD_MIX;
    case 21: return gfx::BLEND_MODE_SUBTRACT;
    case 22: return gfx::BLEND_MODE_DIVISION;
    case 23: return gfx::BLEND_MODE_DARKER_COLOR;
    case 24: return gfx::BLEND_MODE_LIGHTER_COLOR;
    default: return gfx::BLEND_MODE_DARKEN;
    }
}

// Returns the chain without drawing its last stage, or null when no effect is enabled. Bevel and
// outline draw intermediate bitmaps while the chain is built, so building it is not free.
gfx::EffectPtr BuildTextEffects(const CTextStyleData& style, const gfx::BitmapPtr& text, float scale, bool bottomUp)
{
    if (!text)
        return nullptr;
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0f;
    EffectPtr result;
    // Each effect takes the previous one's result; the first, or one after
    // a stage that gave nothing, the text itself.
    auto input = [&]() { return result ? Source{nullptr, result} : Source{text, nullptr}; };
    if (style.innerGlow.enabled)
        result = innerGlow(style.innerGlow, input(), scale);
    if (style.innerShadow.enabled)
        result = innerShadow(style.innerShadow, input(), scale, bottomUp);
    if (style.bevel.enabled)
        result = bevel(style.bevel, input(), scale);
    if (style.outline.enabled)
        result = outline(style.outline, input(), scale, 1.0f);
    // The strength is a deviation in pixels and is not multiplied by the scale; effectReach counts
    // it the same way.
    if (style.blur.enabled)
        result = blurOf(input(), float(style.blur.strength), false);
    // Taken once, because the same input both casts the shadow and lies on top of it. Coming last,
    // the shadow follows the outline and the blur too.
    if (style.shadow.enabled) {
        const Source in = input();
        const EffectPtr shade = shadowOf(in, float(style.shadow.blur) * scale, style.shadow.color, false);
        const EffectPtr moved =
            shifted({nullptr, shade}, TextShadowOffset(style.shadow.distance, style.shadow.angle, scale), bottomUp);
        result = over({nullptr, faded({nullptr, moved}, style.shadow.opacity)}, in);
    }
    return result;
}

namespace {

// How far the switched-on effects reach past the glyphs, in pixels: each
// spreads what the earlier ones left, so the reaches add up.
int effectReach(const CTextStyleData& s, float scale)
{
    double reach = 2;
    // Three deviations hold nearly all of a Gaussian, and one pixel more covers rounding. An
    // outline of thickness 8 at scale 1 without blur adds 7 + 3.5 + 1 to the starting 2, so 13.5
    // is returned as 13.
    auto blurReach = [](double deviation) { return 3.0 * std::max(deviation, 0.0) + 1; };
    if (s.outline.enabled) {
        const double k = double(s.outline.thickness) * 0.25;
        reach += blurReach(k * scale) + 2 * blurReach(k * 0.125 * scale) + blurReach(double(s.outline.blur) * scale);
    }
    if (s.blur.enabled)
        reach += blurReach(double(s.blur.strength));
    if (s.shadow.enabled)
        reach += std::abs(double(s.shadow.distance) * scale) + blurReach(double(s.shadow.blur) * scale);
    // The inner effects and the bevel stay inside the glyphs; their blurs
    // read this far outside.
    if (s.bevel.enabled)
        reach += blurReach(double(s.bevel.radius) * scale);
    if (s.innerGlow.enabled)
        reach += blurReach(double(s.innerGlow.blur) * scale) + std::abs(double(s.innerGlow.thickness) * scale);
    if (s.innerShadow.enabled)
        reach += std::abs(double(s.innerShadow.distance) * scale) + blurReach(double(s.innerShadow.blur) * scale);
    // Limited before the conversion, so that a huge style value overflows neither the int nor the
    // rectangle grown by it.
    return int(std::min(reach, 100000.0));
}

// The chain run over one part of the text's picture: a bitmap of the
// part's size.
gfx::BitmapPtr effectsOverPart(const CTextStyleData& style, const gfx::BitmapPtr& text, QRect part, float scale,
                               bool bottomUp)
{
    const int bytes = gfx::BytesPerPixel(text->GetFormat());
    // The data pointer starts at the part's first pixel and the text's own stride leads from row
    // to row: a left edge of 10 at 4 bytes a pixel skips 40 bytes. The part has to lie inside the
    // text, which both callers see to.
    const gfx::BitmapPtr cut = gfx::Bitmap::Create(
        {std::uint32_t(part.width()), std::uint32_t(part.height())}, text->GetFormat(), text->GetAlphaMode(),
        text->GetOptions(), text->row(part.top()) + std::ptrdiff_t(part.left()) * bytes, std::uint32_t(text->stride()));
    if (!cut)
        return nullptr;
    const EffectPtr chain = BuildTextEffects(style, cut, scale, bottomUp);
    return chain ? chain->Evaluate().bitmap : nullptr;
}

// A part's drawing put at its place on a transparent bitmap of the size.
gfx::BitmapPtr placedOnCanvas(const gfx::BitmapPtr& drawn, QPoint at, gfx::SizeU size, std::uint32_t options)
{
    gfx::BitmapPtr out = gfx::Bitmap::Create(size, drawn->GetFormat(), drawn->GetAlphaMode(), options);
    if (!out)
        return nullptr;
    const std::size_t row = std::size_t(out->width()) * std::size_t(gfx::BytesPerPixel(drawn->GetFormat()));
    // Zero in every channel is transparent. It is cleared row by row because the stride may be
    // longer than the pixels of a row.
    for (int y = 0; y < out->height(); ++y)
        std::memset(out->row(y), 0, row);
    const gfx::RectU all{0, 0, std::uint32_t(drawn->width()), std::uint32_t(drawn->height())};
    const gfx::PointF where{float(at.x()), float(at.y())};
    if (out->CopyFromBitmap(&where, *drawn, &all) != gfx::S_OK)
        return nullptr;
    return out;
}

// Other style fields are left out: where they change the look of the text, the glyph pixels differ
// and the cache notices that instead. A new effect record has to be added here and in effectsOf,
// or a change to it would return the old drawing.
bool sameEffects(const CTextStyleData& a, const CTextStyleData& b)
{
    return a.innerGlow == b.innerGlow && a.innerShadow == b.innerShadow && a.bevel == b.bevel
           && a.outline == b.outline && a.blur == b.blur && a.shadow == b.shadow;
}

// The effect records alone, for comparing.
CTextStyleData effectsOf(const CTextStyleData& s)
{
    CTextStyleData e;
    e.innerGlow = s.innerGlow;
    e.innerShadow = s.innerShadow;
    e.bevel = s.bevel;
    e.outline = s.outline;
    e.blur = s.blur;
    e.shadow = s.shadow;
    return e;
}

} // namespace

gfx::BitmapPtr DrawTextEffects(const CTextStyleData& style, const gfx::BitmapPtr& text, float scale, bool bottomUp)
{
    if (!text)
        return nullptr;
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0f;
    const QRect whole(0, 0, text->width(), text->height());
    const QRect covered = InkBounds(*text);
    // Without ink there is nothing for an effect to work on. Null is also the result when no
    // effect is enabled or a bitmap cannot be made.
    if (covered.isEmpty())
        return nullptr;
    const int reach = effectReach(style, scale);
    // Clipped to the canvas: glyphs starting at x = 5 with a reach of 13 give a part that starts
    // at 0, not -8.
    const QRect part = covered.adjusted(-reach, -reach, reach, reach) & whole;
    if (part == whole) {
        const EffectPtr chain = BuildTextEffects(style, text, scale, bottomUp);
        return chain ? chain->Evaluate().bitmap : nullptr;
    }
    // The effects run over the glyphs and their reach only: a text covers a
    // small part of the frame.
    const gfx::BitmapPtr drawn = effectsOverPart(style, text, part, scale, bottomUp);
    return drawn ? placedOnCanvas(drawn, part.topLeft(), text->GetPixelSize(), text->GetOptions()) : nullptr;
}

// One drawing together with all it was made from; Draw reuses it only when everything but the
// position still matches.
struct CTextEffectsCache::Kept {
    CTextStyleData effects; // only the effect records are set
    float scale = 1;
    bool bottomUp = true;
    gfx::SizeU canvas{};
    gfx::DxgiFormat format{};
    QRect covered;               // where the glyphs stood
    std::vector<std::uint8_t> glyphs; // their pixels, row after row
    // Relative to the glyphs, so it holds wherever they move: an uncut reach of 13 gives (-13,
    // -13).
    QPoint reach;                // the part's corner from the glyphs' corner
    // Null when the part touched the canvas edge or filled the canvas; such a drawing is reused
    // only in the same place.
    gfx::BitmapPtr drawn;        // the effects over the part
    gfx::BitmapPtr result;       // the last canvas handed out
};

void CTextEffectsCache::Clear()
{
    kept_.reset();
}

// Tries three ways, cheapest first: the last canvas again, the kept part put in a new place, or a
// full run that replaces what was kept.
gfx::BitmapPtr CTextEffectsCache::Draw(const CTextStyleData& style, const gfx::BitmapPtr& placed, float scale,
                                       bool bottomUp)
{
    if (!placed)
        return nullptr;
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0f;
    const QRect whole(0, 0, placed->width(), placed->height());
    const QRect covered = InkBounds(*placed);
    if (covered.isEmpty()) {
        kept_.reset();
        return nullptr;
    }
    const int reach = effectReach(style, scale);
    const QRect wanted = covered.adjusted(-reach, -reach, reach, reach);
    const QRect part = wanted & whole;
    const std::size_t bytes = std::size_t(gfx::BytesPerPixel(placed->GetFormat()));
    const std::size_t rowBytes = std::size_t(covered.width()) * bytes;
    // The position is not compared, so a moved text still counts as the same. A move by a fraction
    // of a pixel changes the smoothed edges and so leads to a new run. Only the pixels of each row
    // are compared, not the padding behind them.
    auto sameGlyphs = [&](const Kept& k) {
        if (k.covered.size() != covered.size() || k.glyphs.size() != rowBytes * std::size_t(covered.height()))
            return false;
        for (int y = 0; y < covered.height(); ++y)
            if (std::memcmp(placed->row(covered.top() + y) + std::size_t(covered.left()) * bytes,
                            k.glyphs.data() + std::size_t(y) * rowBytes, rowBytes) != 0)
                return false;
        return true;
    };
    Kept* k = kept_.get();
    // Only a reach wholly inside the canvas moves along unchanged: at an
    // edge the effects are cut where the canvas ends.
    const bool movable = part == wanted && part != whole;
    if (k && k->scale == scale && k->bottomUp == bottomUp && k->canvas == placed->GetPixelSize()
        && k->format == placed->GetFormat() && sameEffects(k->effects, style) && sameGlyphs(*k)) {
        // The same bitmap is handed out again, not a copy, so a caller that wrote into it would
        // change later frames.
        if (covered == k->covered && k->result)
            return k->result;
        if (movable && k->drawn) {
            // With a kept corner of (-13, -13) and glyphs now at (200, 50), the part goes to (187,
            // 37).
            gfx::BitmapPtr out = placedOnCanvas(k->drawn, covered.topLeft() + k->reach, placed->GetPixelSize(),
                                                placed->GetOptions());
            // Only the place and the canvas change; the pixels, the corner and the drawing still
            // fit. If placing failed, the null result makes the next call place the part again.
            k->covered = covered;
            k->result = out;
            return out;
        }
    }
    // Dropped before the run, so that a failure leaves nothing stale behind. The counter takes in
    // runs that give nothing as well.
    kept_.reset();
    ++runs_;
    gfx::BitmapPtr drawn, out;
    if (movable) {
        drawn = effectsOverPart(style, placed, part, scale, bottomUp);
        out = drawn ? placedOnCanvas(drawn, part.topLeft(), placed->GetPixelSize(), placed->GetOptions()) : nullptr;
    } else {
        // Near an edge the drawing is cut by the canvas and would be wrong elsewhere, so no part
        // is kept for moving.
        out = DrawTextEffects(style, placed, scale, bottomUp);
    }
    // Nothing is kept for an empty result, so the next call runs the chain again.
    if (!out)
        return nullptr;
    auto kept = std::make_shared<Kept>();
    kept->effects = effectsOf(style);
    kept->scale = scale;
    kept->bottomUp = bottomUp;
    kept->canvas = placed->GetPixelSize();
    kept->format = placed->GetFormat();
    kept->covered = covered;
    // The glyphs are copied, packed without padding, so that later drawing into the placed bitmap
    // cannot change what the next text is compared with.
    kept->glyphs.resize(rowBytes * std::size_t(covered.height()));
    for (int y = 0; y < covered.height(); ++y)
        std::memcpy(kept->glyphs.data() + std::size_t(y) * rowBytes,
                    placed->row(covered.top() + y) + std::size_t(covered.left()) * bytes, rowBytes);
    kept->reach = part.topLeft() - covered.topLeft();
    kept->drawn = drawn;
    kept->result = out;
    kept_ = std::move(kept);
    return out;
}
