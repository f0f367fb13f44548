/*
 * Draws one layer onto a background through a device context and returns the resulting bitmap. The
 * layer passes through its effect chains, then its mask, and is then either drawn straight onto
 * the background or a copy of it, or collected in an intermediate that a merge effect combines
 * with the background. The predicates tell in advance what that composition would do to the
 * background, so their conditions have to change together with its shortcuts. The drawing
 * functions share the context's current target and put it back on return.
 */
#include "pimage/LayerComposition.h"

#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pimage {

using namespace gfx;

namespace {

// Saves the context's target and puts it back at scope end.
class TargetScope {
public:
    // The context is held by reference and has to outlive the scope. Restoring in the destructor
    // covers early returns and lets these functions call one another in the middle of drawing.
    explicit TargetScope(DeviceContext& dc) : dc_(dc), saved_(dc.GetTarget()) {}
    ~TargetScope() { dc_.SetTarget(saved_); }

private:
    DeviceContext& dc_;
    BitmapPtr saved_;
};

} // namespace

// Entry 0 of the table is a filler that lets ids 1 to 24 index it directly: 2 gives multiply, 24
// lighter colour. Id 28 lies past the table and needs its own test.
std::uint32_t D2DBlendModeFromBlendMode(int id)
{
    static const std::uint32_t table[] = {
        BLEND_MODE_DARKEN, BLEND_MODE_SCREEN, BLEND_MODE_MULTIPLY, BLEND_MODE_LINEAR_DODGE, BLEND_MODE_LINEAR_BURN,
        BLEND_MODE_OVERLAY, BLEND_MODE_DIFFERENCE, BLEND_MODE_DARKEN, BLEND_MODE_LIGHTEN, BLEND_MODE_HARD_LIGHT,
        BLEND_MODE_SOFT_LIGHT, BLEND_MODE_HUE, BLEND_MODE_SATURATION, BLEND_MODE_COLOR, BLEND_MODE_LUMINOSITY,
        BLEND_MODE_DISSOLVE, BLEND_MODE_EXCLUSION, BLEND_MODE_VIVID_LIGHT, BLEND_MODE_PIN_LIGHT,
        BLEND_MODE_LINEAR_LIGHT, BLEND_MODE_HARD_MIX, BLEND_MODE_SUBTRACT, BLEND_MODE_DIVISION,
        BLEND_MODE_DARKER_COLOR, BLEND_MODE_LIGHTER_COLOR};
    if (id == 28)
        return BLEND_MODE_SCREEN;
    if (id >= 1 && id <= 24)
        return table[id];
    return BLEND_MODE_DARKEN; // 0 never asks; 27 and unknown ids fall here
}

// Feeds the picture through the chains in order, each taking the previous one's result. Within a
// chain, the first entry with an effect and a non-negative input index receives the picture, and
// its effect is the one evaluated. The extra effect goes ahead of the first chain and still runs
// when that chain is null or takes no image.
BitmapPtr ApplyEffectChains(const BitmapPtr& input, const LayerCompositeParams& p, const EffectChainList* chains,
                            const EffectPtr& extra, DxgiFormat format)
{
    if (!input || !p.wrapper || !p.wrapper->GetDeviceContext())
        return nullptr;
    DeviceContext& dc = *p.wrapper->GetDeviceContext();
    TargetScope scope(dc);
    if (!chains || chains->empty()) {
        BitmapPtr out = p.wrapper->GetBlankD2DBitmap(input->GetPixelSize(), format, BITMAP_OPTIONS_TARGET, 0);
        if (!out)
            return nullptr;
        dc.SetTarget(out);
        dc.Clear();
        if (extra) {
            extra->SetInput(0, input);
            dc.DrawImage(extra);
        } else {
            dc.DrawImage(Surface{input, false});
        }
        return out;
    }
    BitmapPtr current = input;
    bool extraUsed = false;
    for (const auto& chain : *chains) {
        // The extra effect belongs in front of one chain only: a premultiply applied again would
        // multiply the colours by alpha twice.
        const bool extraNow = extra && !extraUsed;
        EffectPtr output;
        if (chain) {
            for (const auto& entry : chain->entries) {
                if (entry && entry->effect && entry->inputIndex >= 0) {
                    if (extraNow) {
                        extra->SetInput(0, current);
                        entry->effect->SetInputEffect(entry->inputIndex, extra);
                    } else {
                        entry->effect->SetInput(entry->inputIndex, current);
                    }
                    output = entry->effect;
                    break;
                }
            }
        }
        if (!output && extraNow) {
            extra->SetInput(0, current);
            output = extra;
        }
        if (extraNow)
            extraUsed = true;
        // A chain that takes no image, or whose effect cannot run, passes the
        // image through rather than leaving the layer blank.
        const Surface drawn = output ? output->Evaluate() : Surface{};
        // Drawn onto cleared pixels, a premultiplied 8-bit picture of the
        // input's size would be copied as it is: it serves itself.
        if (drawn.bitmap && format == DxgiFormat::B8G8R8A8_UNorm && isPremultipliedBgra8(*drawn.bitmap)
            && drawn.bitmap->GetPixelSize() == input->GetPixelSize() && dc.GetTransform() == Matrix3x2F::Identity()) {
            current = drawn.bitmap;
            continue;
        }
        BitmapPtr out = p.wrapper->GetBlankD2DBitmap(input->GetPixelSize(), format, BITMAP_OPTIONS_TARGET, 0);
        if (!out)
            return nullptr;
        dc.SetTarget(out);
        dc.Clear();
        if (drawn.bitmap) {
            dc.DrawImage(drawn);
        } else {
            if (output)
                platform::traceWarning(QStringLiteral("An adjustment effect could not run; the layer is drawn without it"));
            dc.DrawImage(Surface{current, false});
        }
        current = out;
    }
    return current;
}

// A blur of 0 hands back the mask itself, not a copy, so drawing on the result would change the
// caller's mask. Otherwise the amount serves as the standard deviation.
BitmapPtr PrepareLayerMask(const BitmapPtr& mask, const LayerCompositeParams& p, int blur)
{
    if (!mask || !p.wrapper || !p.wrapper->GetDeviceContext())
        return nullptr;
    if (blur == 0)
        return mask;
    DeviceContext& dc = *p.wrapper->GetDeviceContext();
    BitmapPtr out = p.wrapper->GetBlankD2DBitmap(mask->GetPixelSize(), DxgiFormat::A8_UNorm, BITMAP_OPTIONS_TARGET, 0);
    if (!out)
        return nullptr;
    TargetScope scope(dc);
    dc.SetTarget(out);
    dc.Clear();
    EffectPtr g = CreateGaussianBlurEffect();
    g->SetInput(0, mask);
    g->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, float(blur));
    g->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, BORDER_MODE_HARD);
    dc.DrawImage(g);
    return out;
}

// Paints the image as a brush through the mask's alpha onto a cleared bitmap. The mask's width
// over the image's width sets the scale for both axes: a 200-pixel image under a 100-pixel mask
// gives 0.5 and is shrunk first, while a mask wider than the image is stretched over the whole
// output instead. Without a mask the factor stays 1.
BitmapPtr DrawImageThroughMask(const BitmapPtr& image, const LayerCompositeParams& p, const BitmapPtr& maskIn,
                               SizeU size, float opacity, const Matrix3x2F& transform, int premultiplied, float feather)
{
    if (!image || !p.wrapper || !p.wrapper->GetDeviceContext())
        return nullptr;
    DeviceContext& dc = *p.wrapper->GetDeviceContext();
    BitmapPtr out = p.wrapper->GetBlankD2DBitmap(size, DxgiFormat::B8G8R8A8_UNorm, BITMAP_OPTIONS_TARGET, 0);
    if (!out)
        return nullptr;
    TargetScope scope(dc);
    dc.SetTarget(out);
    dc.Clear();
    BitmapPtr source = image;
    float factor = 1;
    if (maskIn) {
        factor = float(maskIn->width()) / float(image->width());
        if (factor < 1) {
            EffectPtr scale = CreateScaleEffect();
            scale->SetInput(0, image);
            const float s[2] = {factor, factor};
            scale->SetValue(SCALE_PROP_SCALE, s, 8);
            scale->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(Interpolation::HighQualityCubic));
            source = scale->Evaluate().bitmap;
        }
    }
    if (source && !premultiplied) {
        EffectPtr pm = CreatePremultiplyEffect();
        pm->SetInput(0, source);
        source = pm->Evaluate().bitmap;
    }
    if (!source)
        return nullptr;
    Brush brush;
    brush.image = source;
    brush.sourceRect = RectF{0, 0, float(int(float(image->width()) * factor)), float(int(float(image->height()) * factor))};
    brush.opacity = opacity;
    const Matrix3x2F saved = dc.GetTransform();
    dc.SetTransform(transform);
    if (maskIn) {
        // The feather is cut to a whole number, so 2.7 blurs by 2 and 0.5 uses the mask as it is.
        // The nested call puts the target back to this output before the fill.
        BitmapPtr mask = feather > 0 ? PrepareLayerMask(maskIn, p, int(feather)) : maskIn;
        // Direct2D accepts FillOpacityMask only in aliased mode. Afterwards the mode is set to
        // per-primitive, whatever it was before.
        dc.SetAntialiasMode(AntialiasMode::Aliased);
        if (factor > 1) {
            const RectF dst{0, 0, float(out->width()), float(out->height())};
            const RectF src{0, 0, float(mask->width()), float(mask->height())};
            dc.FillOpacityMask(mask, brush, &dst, &src);
        } else {
            dc.FillOpacityMask(mask, brush, nullptr, nullptr);
        }
        dc.SetAntialiasMode(AntialiasMode::PerPrimitive);
    } else {
        dc.FillRectangle(RectF{0, 0, float(size.width), float(size.height)}, brush);
    }
    dc.SetTransform(saved);
    return out;
}

// Fills the path under whatever transform the context has at the moment. Fractions of the size are
// dropped, so 100.9 by 50.5 gives 100 by 50 pixels, and a side below 1 gives null.
BitmapPtr RenderGeometryMask(const LayerCompositeParams& p, SizeF size, const QPainterPath& geometry)
{
    if (!p.wrapper || !p.wrapper->GetDeviceContext() || size.width == 0 || size.height == 0 || geometry.isEmpty())
        return nullptr;
    // A negative, NaN or huge size has no bitmap (and no defined conversion).
    if (!(size.width >= 1 && size.height >= 1 && size.width < 65536 && size.height < 65536))
        return nullptr;
    DeviceContext& dc = *p.wrapper->GetDeviceContext();
    BitmapPtr out = p.wrapper->GetBlankD2DBitmap(SizeU{std::uint32_t(size.width), std::uint32_t(size.height)},
                                                 DxgiFormat::A8_UNorm, BITMAP_OPTIONS_TARGET, 0);
    if (!out)
        return nullptr;
    TargetScope scope(dc);
    dc.SetTarget(out);
    dc.Clear();
    Brush black;
    // The target keeps alpha alone, so the alpha of 1 marks the inside and the black has no
    // effect.
    black.color = ColorF{0, 0, 0, 1};
    dc.FillGeometry(geometry, black);
    return out;
}

namespace {

// The part of the layer a blend reads: all of it unless the destination
// rectangle says otherwise.
RectF drawnPart(const LayerCompositeParams& p, int lw, int lh)
{
    // The edges are compared after truncation, so 0, 0, 100.4, 50.9 still means the whole of a 100
    // by 50 layer. An all-zero rectangle does not match a non-empty layer and comes back empty, so
    // it is no shorthand for the whole.
    const RectF& d = p.destinationRect;
    if (int(d.left) != 0 || int(d.top) != 0 || int(d.right) != lw || int(d.bottom) != lh)
        return d;
    return RectF{0, 0, float(lw), float(lh)};
}

// NaN fails the first comparison and infinities fail the second; the bound also keeps later
// conversions to int in range.
bool isWhole(float v)
{
    return v == std::floor(v) && std::fabs(v) < 1e9f;
}

// The layer is drawn texel onto pixel: moved by whole pixels only, from a
// whole-pixel part of it.
bool isWholePixelShift(const LayerCompositeParams& p)
{
    // The matrix's third row and _43 go untested because the layer is flat at depth 0: that row is
    // multiplied by 0, and _43 moves depth alone.
    const Matrix3x2F& world = p.wrapper->GetDeviceContext()->GetTransform();
    const Matrix4x4F& m = p.layerTransform;
    const RectF& d = p.destinationRect;
    return world == Matrix3x2F::Identity() && m._11 == 1 && m._12 == 0 && m._13 == 0 && m._14 == 0 && m._21 == 0
        && m._22 == 1 && m._23 == 0 && m._24 == 0 && m._44 == 1 && isWhole(m._41) && isWhole(m._42)
        && isWhole(d.left) && isWhole(d.top) && isWhole(d.right) && isWhole(d.bottom);
}

// The opacity a chain of one effect on the layer alone stands for, or -1.
float opacityOfChain(const EffectChainList* chains, const Bitmap& layer)
{
    // A second chain, entry or input could bring in something besides the layer, which a single
    // opacity cannot express.
    if (!chains || chains->size() != 1 || !chains->front() || chains->front()->entries.size() != 1)
        return -1.0f;
    const auto& entry = chains->front()->entries.front();
    if (!entry || !entry->effect || entry->inputIndex != 0 || entry->effect->GetInputCount() != 1)
        return -1.0f;
    return entry->effect->OpacityFor(layer);
}

} // namespace

// Rejects the settings that would mix, resample or filter pixels, then checks that the moved layer
// covers the background's whole rectangle. The answer holds for the context's transform as it
// stands, so that must not change before the composition.
bool LayerReplacesBackground(const LayerCompositeParams& p)
{
    if (!p.wrapper || !p.wrapper->GetDeviceContext() || !p.background || !p.layer || p.mask || p.blendMode != 0
        || !p.layerPremultiplied || !p.backgroundPremultiplied || !(p.opacity >= 1.0f)
        || (p.effectChains && !p.effectChains->empty()) || (p.underLayerChains && !p.underLayerChains->empty()))
        return false;
    const Bitmap& layer = *p.layer;
    const Bitmap& background = *p.background;
    if (!layer.IsKnownOpaque() || !isPremultipliedBgra8(layer) || !isPremultipliedBgra8(background))
        return false;
    const int bw = background.width(), bh = background.height();
    if (p.scaled && (p.targetRect.width() != bw || p.targetRect.height() != bh))
        return false;
    const Matrix3x2F& world = p.wrapper->GetDeviceContext()->GetTransform();
    const Matrix4x4F& m = p.layerTransform;
    if (!(world == Matrix3x2F::Identity()) || m._11 != 1 || m._12 != 0 || m._14 != 0 || m._21 != 0 || m._22 != 1
        || m._24 != 0 || m._44 != 1 || !isWhole(m._41) || !isWhole(m._42))
        return false;
    // The texels the whole-pixel copy takes, moved onto the background.
    const RectF r = drawnPart(p, layer.width(), layer.height());
    if (!(r.right > r.left) || !(r.bottom > r.top))
        return false;
    // A 120 by 80 layer moved by (-10, -5) spans -10 to 110 and -5 to 75, which covers a 100 by 70
    // background. Moved by (1, 0) it leaves column 0 open and the answer is no.
    const int dx = int(m._41), dy = int(m._42);
    const int x0 = std::max(0, int(std::ceil(r.left))), y0 = std::max(0, int(std::ceil(r.top)));
    const int x1 = std::min(layer.width(), int(std::ceil(r.right))), y1 = std::min(layer.height(), int(std::ceil(r.bottom)));
    return x0 + dx <= 0 && y0 + dy <= 0 && x1 + dx >= bw && y1 + dy >= bh;
}

// Coverage is already proven by the first test, so with equal sizes and no shift the drawn part
// must be the entire layer.
bool LayerBecomesBackground(const LayerCompositeParams& p)
{
    if (!LayerReplacesBackground(p))
        return false;
    const Matrix4x4F& m = p.layerTransform;
    return p.layer->width() == p.background->width() && p.layer->height() == p.background->height()
           && p.layer->GetFormat() == p.background->GetFormat()
           && m._41 == 0 && m._42 == 0;
}

// Falls back to the whole background for each case it does not bound, and to an empty rectangle
// without a background. A layer with effect chains counts as whole even where ComposeLayerImage
// turns the chain into an opacity.
QRect LayerChangesBackground(const LayerCompositeParams& p)
{
    if (!p.background)
        return {};
    const QRect all(0, 0, p.background->width(), p.background->height());
    // Only the plain source-over onto the background itself is bounded by
    // the layer; every other road writes a result of the whole size.
    if (!p.drawInPlace || !p.wrapper || !p.wrapper->GetDeviceContext() || !p.layer || p.mask || p.blendMode != 0
        || !p.layerPremultiplied || !p.backgroundPremultiplied || (p.effectChains && !p.effectChains->empty())
        || (p.underLayerChains && !p.underLayerChains->empty()) || !isPremultipliedBgra8(*p.layer)
        || !isPremultipliedBgra8(*p.background) || p.layer == p.background
        || (p.scaled && (p.targetRect.width() != all.width() || p.targetRect.height() != all.height())))
        return all;
    const RectF drawing = drawnPart(p, p.layer->width(), p.layer->height());
    // These are the rectangles and the matrix of the in-place DrawBitmap call in
    // ComposeLayerImage; a change to one has to be made in the other.
    return p.wrapper->GetDeviceContext()->DrawBitmapBounds(
        SizeU{std::uint32_t(p.layer->width()), std::uint32_t(p.layer->height())}, &drawing, &drawing,
        &p.layerTransform, SizeU{std::uint32_t(all.width()), std::uint32_t(all.height())});
}

// A plain source-over is drawn once, onto the background itself or onto a copy; a blend mode,
// rescaling, an under-layer or a background that is not premultiplied leads through the
// intermediate and the merge. With drawInPlace the returned bitmap can be the background itself,
// so callers must not count on a separate one.
BitmapPtr ComposeLayerImage(const LayerCompositeParams& p)
{
    if (!p.wrapper || !p.background || !p.layer || !p.wrapper->GetDeviceContext())
        return nullptr;
    DeviceContext& dc = *p.wrapper->GetDeviceContext();
    const int bw = p.background->width(), bh = p.background->height();
    const int tw = p.targetRect.width(), th = p.targetRect.height();
    const int lw = p.layer->width(), lh = p.layer->height();
    const SizeU resultSize = p.scaled ? SizeU{std::uint32_t(tw), std::uint32_t(th)} : SizeU{std::uint32_t(bw), std::uint32_t(bh)};
    const DxgiFormat format = p.background->GetFormat();
    TargetScope scope(dc);
    EffectPtr backgroundScale;
    // Widths alone decide the scaling, and the one factor serves both axes: 800 to 400 gives 0.5.
    if (p.scaled && bw != tw) {
        const float factor = float(resultSize.width) / float(bw);
        if (factor != 1.0f) {
            backgroundScale = CreateScaleEffect();
            backgroundScale->SetInput(0, p.background);
            const float s[2] = {factor, factor};
            backgroundScale->SetValue(SCALE_PROP_SCALE, s, 8);
            backgroundScale->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(Interpolation::HighQualityCubic));
        }
    }
    // Joins the chain step below, so its presence rules out passing the layer through unchanged.
    EffectPtr extra = p.layerPremultiplied ? nullptr : CreatePremultiplyEffect();
    // A plain source-over of 8-bit pixels gives the same bytes drawn straight
    // onto a copy of the background as through a cleared full-size
    // intermediate and a merge pass, at a fraction of the cost for a layer
    // that covers little of the frame.
    const bool direct = p.blendMode == 0 && !backgroundScale && p.backgroundPremultiplied
        && (!p.underLayerChains || p.underLayerChains->empty()) && isPremultipliedBgra8(*p.background)
        && int(resultSize.width) == bw && int(resultSize.height) == bh;
    // A one-step chain that only scales the layer's pixels as an opacity
    // would, drawn whole-pixel at full opacity, is that opacity: the same
    // bytes in one pass, without the scaled copy (a dissolve's fade).
    const float chainOpacity = direct && !extra && !p.mask && p.opacity >= 1.0f && isWholePixelShift(p)
        ? opacityOfChain(p.effectChains.get(), *p.layer)
        : -1.0f;
    // Without chains or an extra effect the chain step would copy the layer
    // unchanged (source-over on transparent black); the copy is only read
    // here, so the layer itself serves.
    const bool passThrough = chainOpacity >= 0
        || (!extra && (!p.effectChains || p.effectChains->empty()) && isPremultipliedBgra8(*p.layer));
    const float opacity = chainOpacity >= 0 ? chainOpacity : p.opacity;
    BitmapPtr layer = passThrough ? p.layer
                                  : ApplyEffectChains(p.layer, p, p.effectChains.get(), extra, DxgiFormat::B8G8R8A8_UNorm);
    // The mask comes after the effects, so whatever they do to the alpha is still cut by it. By
    // now the picture is premultiplied, hence the 1.
    if (layer && p.mask)
        layer = DrawImageThroughMask(layer, p, p.mask, p.maskSize, 1.0f, Matrix3x2F::Identity(), 1, 0);
    if (!layer)
        return nullptr;
    const RectF drawing = drawnPart(p, lw, lh);
    // A bitmap cannot be both source and target of the draw, so a layer that is the background
    // takes the copying route below.
    if (direct && isPremultipliedBgra8(*layer) && p.drawInPlace && layer != p.background) {
        dc.SetTarget(p.background);
        dc.DrawBitmap(layer, &drawing, opacity, Interpolation::Linear, &drawing, &p.layerTransform);
        return p.background;
    }
    if (direct && isPremultipliedBgra8(*layer)) {
        BitmapPtr result = p.wrapper->GetBlankD2DBitmap(resultSize, format, BITMAP_OPTIONS_TARGET, 0);
        if (!result)
            return nullptr;
        const Bitmap& from = *p.background;
        // Going through row() on both sides means the strides need not match. Four bytes a pixel
        // follows from direct, which admits 8-bit BGRA backgrounds only.
        parallelRows(bh, [&](int y) { std::memcpy(result->row(y), from.row(y), std::size_t(bw) * 4); });
        dc.SetTarget(result);
        dc.DrawBitmap(layer, &drawing, opacity, Interpolation::Linear, &drawing, &p.layerTransform);
        return result;
    }
    // The intermediate may be a reusable bitmap, so it has to be handed back on each way out from
    // here. The result goes to the caller and is requested without reuse.
    BitmapPtr intermediate = p.wrapper->GetBlankD2DBitmap(resultSize, format, BITMAP_OPTIONS_TARGET, p.reuseIntermediate);
    BitmapPtr result = p.wrapper->GetBlankD2DBitmap(resultSize, format, BITMAP_OPTIONS_TARGET, 0);
    if (!intermediate || !result) {
        p.wrapper->ReturnReusableBitmap(intermediate);
        return nullptr;
    }
    // Pixels the layer does not reach must stay transparent, or they would cover the background in
    // the merge.
    dc.SetTarget(intermediate);
    dc.Clear();
    if (p.underLayerChains && !p.underLayerChains->empty()) {
        // The under-layer starts from the finished layer and is drawn first so that it lies
        // beneath, with its own transform. If it cannot be made, the layer is still drawn.
        BitmapPtr under = ApplyEffectChains(layer, p, p.underLayerChains.get(), extra, DxgiFormat::B8G8R8A8_UNorm);
        dc.SetTarget(intermediate);
        if (under)
            dc.DrawBitmap(under, &drawing, p.opacity, Interpolation::Linear, &drawing, &p.underLayerTransform);
    }
    dc.DrawBitmap(layer, &drawing, p.opacity, Interpolation::Linear, &drawing, &p.layerTransform);

    EffectPtr backgroundSource = backgroundScale;
    // Any scaling comes first and feeds the premultiply step, so the merge receives a single
    // prepared background.
    if (!p.backgroundPremultiplied) {
        EffectPtr pm = CreatePremultiplyEffect();
        if (backgroundScale)
            pm->SetInputEffect(0, backgroundScale);
        else
            pm->SetInput(0, p.background);
        backgroundSource = pm;
    }
    EffectPtr merge = p.blendMode == 0 ? CreateCompositeEffect() : CreateBlendEffect();
    if (p.blendMode != 0)
        merge->SetValue(BLEND_PROP_MODE, D2DBlendModeFromBlendMode(p.blendMode));
    if (backgroundSource)
        merge->SetInputEffect(0, backgroundSource);
    else
        merge->SetInput(0, p.background);
    // Input 0 is the destination and input 1 the source; swapped, the layer would land under the
    // background.
    merge->SetInput(1, intermediate);
    const RectF imageRect = bw == tw ? RectF{0, 0, float(resultSize.width), float(resultSize.height)}
                                     : RectF{0, 0, float(bw), float(bh)};
    // Drawing the merge over the cleared result copies it whole when the
    // image rectangle covers the result: let the merge write there itself.
    if (imageRect.right >= float(resultSize.width) && imageRect.bottom >= float(resultSize.height))
        merge->SetOutputTarget(result);
    const Surface merged = merge->Evaluate();
    // The merge may answer with a bitmap of its own instead of the offered target; that one is
    // drawn over, cut to the image rectangle.
    if (merged.bitmap != result) {
        dc.SetTarget(result);
        dc.Clear();
        dc.DrawImage(merged, PointF{}, &imageRect);
    }
    // Handed back only after the merge has been evaluated and drawn, because the merge reads it
    // and another user could overwrite it.
    p.wrapper->ReturnReusableBitmap(intermediate);
    return result;
}

} // namespace pimage
