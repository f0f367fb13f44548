/*
 * Draws a text element's picture and works out where it goes on the canvas. Render takes the
 * property at the asked time, reuses the cached picture of a still text when its look is
 * unchanged, and leaves behind the picture and project sizes that the placement methods fall back
 * on. Snapshots use the stored property instead and keep a size of their own, so
 * RenderSnapshotImage has to run before GetSnapshotDrawParams when the text has no frame box.
 * LayoutText then adds the effects around text that is already placed.
 */
#include "composition/CMoTextLayer.h"

#include "composition/CMoImageLayer.h"
#include "composition/TextPicture.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CTextProperty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The values of a style that change its picture.
bool sameLook(const CTextStyleData& a, const CTextStyleData& b)
{
    // The effect groups (glow, shadow, bevel, outline, blur) are not compared: changing only those
    // keeps the cached picture, and LayoutText reads them from the stored style at its own call.
    // The transform's scales are compared by Render. A new style value that alters the drawn text
    // has to be added here, or the old picture stays in use.
    return a.content == b.content && a.editFrameWidth == b.editFrameWidth && a.editFrameHeight == b.editFrameHeight
           && a.horizontal == b.horizontal && a.alignment == b.alignment && a.position == b.position
           && a.defaultFontName == b.defaultFontName && a.defaultFontSize == b.defaultFontSize
           && a.textFontName == b.textFontName && a.textFontSize == b.textFontSize && a.textFontColor == b.textFontColor
           && a.textBold == b.textBold && a.textItalic == b.textItalic && a.textUnderline == b.textUnderline
           && a.textStrikethrough == b.textStrikethrough;
}

} // namespace

CPropertyController* CMoTextLayer::controller() const
{
    const auto owner = GetOwner();
    // An owner that is no text element counts as none, and the null returned here is what makes
    // the methods below fall back to their defaults.
    return owner && dynamic_cast<const CTText*>(owner.get()) ? owner->GetController() : nullptr;
}

std::shared_ptr<CTextProperty> CMoTextLayer::textPropertyAt(double time) const
{
    CPropertyController* c = controller();
    return c ? c->GetTextPropertyAt(time) : nullptr;
}

std::shared_ptr<CTextProperty> CMoTextLayer::storedTextProperty() const
{
    CPropertyController* c = controller();
    return c ? c->GetTextProperty() : nullptr;
}

bool CMoTextLayer::animated() const
{
    CPropertyController* c = controller();
    const CAnimationPropertyController* a = c ? c->GetAnimationController() : nullptr;
    // Pending counts as animated even while the list is empty, so Render keeps no picture in that
    // state.
    return a && (!a->GetAnimations().empty() || a->pending);
}

std::shared_ptr<CTransitionProperty> CMoTextLayer::GetInTransition() const
{
    CTransitionPropertyController* t = CTransitionPropertyController::Of(GetOwner().get());
    return t ? t->GetTransition(0) : nullptr;
}

std::shared_ptr<CTransitionProperty> CMoTextLayer::GetOutTransition() const
{
    CTransitionPropertyController* t = CTransitionPropertyController::Of(GetOwner().get());
    return t ? t->GetTransition(1) : nullptr;
}

std::vector<std::shared_ptr<CPropertyLayer>> CMoTextLayer::GetPropertyLayers() const
{
    return FilterRowsOf(controller());
}

gfx::BitmapPtr CMoTextLayer::Render(const LayerDrawContext& context, float)
{
    const std::shared_ptr<CTextProperty> property = textPropertyAt(context.time);
    if (!property || !property->GetStyle())
        return nullptr;
    const CTextStyleData& style = *property->GetStyle();
    const float sx = property->GetTransform() ? property->GetTransform()->transform.xScale : 1.0f;
    const float sy = property->GetTransform() ? property->GetTransform()->transform.yScale : 1.0f;
    // An animated text changes from call to call: it is drawn anew each time.
    const bool still = !animated();
    if (!still) {
        // Picture and look go together, so the first still frame after an animation is drawn anew
        // rather than matched against an older look.
        ClearImage();
        cachedLook_.reset();
    } else if (gfx::BitmapPtr cached = GetImage()) {
        // The scales are part of the match because they are drawn into the picture: placeBox sets
        // them to 1 and could not make up for a picture drawn at another scale.
        if (cachedLook_ && cachedLook_->xScale == sx && cachedLook_->yScale == sy && sameLook(cachedLook_->style, style))
            return cached;
    }

    const QImage picture = DrawTextLayerPicture(*property, 1.0f);
    if (picture.isNull())
        return nullptr;
    gfx::BitmapPtr bitmap = BitmapFromPicture(picture, gfx::AlphaMode::Premultiplied);
    if (!bitmap)
        return nullptr;
    // Reached only once a bitmap exists, so a failed draw leaves the former sizes for the methods
    // that fall back on them.
    picture_ = picture.size();
    project_ = context.projectSize;
    if (still) {
        SetImage(bitmap);
        cachedLook_ = Look{style, sx, sy};
    }
    return bitmap;
}

std::shared_ptr<CImageProperty> CMoTextLayer::GetImagePropertyAt(double time) const
{
    const std::shared_ptr<CTextProperty> property = textPropertyAt(time);
    return property ? property->GetTransform() : nullptr;
}

int CMoTextLayer::GetBlendMode() const
{
    CPropertyController* c = controller();
    return c ? c->blendMode : 0;
}

float CMoTextLayer::GetOpacityAt(double time) const
{
    const std::shared_ptr<CImageProperty> p = GetImagePropertyAt(time);
    return p ? p->opacity : 100.0f;
}

QRect CMoTextLayer::GetDIBRect(int) const
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    // The frame box comes first; the size of the last drawn picture stands in for a text whose box
    // is empty.
    QSize box = property ? TextFrameBox(*property) : QSize();
    if (box.isEmpty())
        box = picture_;
    return QRect(QPoint(0, 0), box);
}

CImageProperty* CMoTextLayer::storedTransform() const
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    // The local hold on the property ends on return, so the pointer is good only while the
    // controller keeps that property.
    return property ? property->GetTransform().get() : nullptr;
}

void CMoTextLayer::SetScale(float, float, QSize size)
{
    CImageProperty* p = storedTransform();
    if (!p)
        return;
    // The scales passed in are ignored: a text carries its scale in its picture, and an internal
    // scale other than 1 would come on top of it.
    p->internalScaleX = 1.0f;
    p->internalScaleY = 1.0f;
    if (size.width() != 0 && size.height() != 0) {
        p->matrixWidth = size.width();
        p->matrixHeight = size.height();
    }
}

void CMoTextLayer::GetScale(float* x, float* y) const
{
    GetInternalScale(storedTransform(), x, y);
}

void CMoTextLayer::SetOffset(QPoint offset, QSize canvas)
{
    SetInternalOffset(storedTransform(), offset, canvas);
}

void CMoTextLayer::SetOffsetEx(QPoint, QSize canvas)
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    CImageProperty* p = property ? property->GetTransform().get() : nullptr;
    if (!p || !property->GetStyle())
        return;
    const QSize box = designBox(*property);
    // The offset passed in is ignored and the box is centred: a box of 800 x 200 on a canvas of
    // 1920 x 1080 gets (560, 440). A box wider than the canvas gets a negative offset, 2000 giving
    // -40. The style's own offsets then go into the transform.
    SetOffset(QPoint((canvas.width() - box.width()) / 2, (canvas.height() - box.height()) / 2), canvas);
    p->transform.xOffset = property->GetStyle()->xOffset;
    p->transform.yOffset = property->GetStyle()->yOffset;
}

gfx::Matrix4x4F CMoTextLayer::GetBackdropMatrix(QSize size, double time) const
{
    const std::shared_ptr<CTextProperty> stored = storedTextProperty();
    const std::shared_ptr<CImageProperty> p = GetImagePropertyAt(time);
    if (!stored || !stored->GetStyle() || !p)
        return CMoLayer::GetBackdropMatrix(size, time);
    const float W = float(size.width()), H = float(size.height());
    const float d = std::sqrt(W * W + H * H);
    int bw = int(float(stored->GetStyle()->editFrameWidth) * p->transform.xScale);
    int bh = int(float(stored->GetStyle()->editFrameHeight) * p->transform.yScale);
    // A frame never measured has no box to enlarge: the text's own box
    // stands in, so the scale stays finite.
    if ((bw <= 0 || bh <= 0) && !picture_.isEmpty()) {
        bw = picture_.width();
        bh = picture_.height();
    }
    // Each ratio stretches one side of the box to the frame's diagonal, and the larger one makes
    // both sides at least that long, enough to cover the frame at any rotation about its centre.
    // For 1920 x 1080 the diagonal is about 2203, so a box of 960 x 540 gives 2.29 and 4.08, and
    // 4.08 is used. With no usable side the scale is 1.
    const float qa = bw > 0 ? d / float(bw) : 0.0f;
    const float qb = bh > 0 ? d / float(bh) : 0.0f;
    const float m = (qa > 0 || qb > 0) ? std::max(qa, qb) : 1.0f;
    const float xo = p->transform.xOffset, yo = p->transform.yOffset;
    gfx::Matrix4x4F r;
    r._11 = m;
    r._22 = m;
    // Enlarged about the frame's centre, the box is brought back under the
    // text: the copy beneath follows the text as a picture's does.
    r._41 = (W - W * m) / 2.0f - m * xo + xo;
    // The text's centre maps to itself: with H = 1080, m = 4 and yo = 100 the shift is -1620 - 400
    // + 100 = -1920, and the centre at 640 goes to 4 * 640 - 1920 = 640.
    r._42 = (H - H * m) / 2.0f - m * yo + yo;
    return r;
}

gfx::Matrix4x4F CMoTextLayer::GetFlatTransform(QSize frame, double time) const
{
    const std::shared_ptr<CImageProperty> p = GetImagePropertyAt(time);
    if (!p)
        return gfx::Matrix4x4F::Identity();
    return ToMatrix4x4F(p->ComputeFlatTransformMatrix(frame.width(), frame.height()));
}

gfx::Matrix4x4F CMoTextLayer::GetTransform(QSize frame, double time) const
{
    const std::shared_ptr<CTextProperty> property = textPropertyAt(time);
    if (!property || !property->GetTransform())
        return gfx::Matrix4x4F::Identity();
    // This box is unscaled and the property is used as it is, with its own xScale and yScale,
    // whereas placeBox takes a box already scaled and sets both to 1.
    const QSize box = designBox(*property);
    return ToMatrix4x4F(
        property->GetTransform()->ComputeTransformMatrix(box.width(), box.height(), frame.width(), frame.height()));
}

QSize CMoTextLayer::designBox(const CTextProperty& property) const
{
    // Both sides must be positive for the style's frame to count; each is then capped on its own,
    // so a very long frame may lose its proportions. Otherwise the last drawn picture gives the
    // size.
    const CTextStyleData* s = property.GetStyle().get();
    if (s && s->editFrameWidth > 0 && s->editFrameHeight > 0)
        return QSize(std::min(s->editFrameWidth, kMaxTextFrameSide), std::min(s->editFrameHeight, kMaxTextFrameSide));
    return picture_;
}

// Builds the placement in two steps, box to project and project to canvas, for both the live frame
// and the snapshot. Without a controller, a box or a project size the default state comes back.
LayerTransformState CMoTextLayer::placeBox(const CImageProperty& source, QSize box, QSize project, QSize size,
                                           float factor, const double* behavioursAt) const
{
    LayerTransformState state;
    CPropertyController* c = controller();
    if (!c || box.isEmpty() || project.isEmpty())
        return state;
    const int g = box.width(), h = box.height();

    // The frame's scale is in the picture already: the placement centres
    // the box and takes the rest of the transform.
    auto placed = std::make_shared<CImageProperty>(c);
    // The changes below go into a copy, so the caller's property keeps its own scales and offsets.
    placed->CopyFrom(source);
    placed->internalOffsetX = (project.width() - g) / 2;
    placed->internalOffsetY = (project.height() - h) / 2;
    placed->fitCanvasWidth = project.width();
    placed->fitCanvasHeight = project.height();
    placed->matrixWidth = g;
    placed->matrixHeight = h;
    // Without this a text at scale 2 would be enlarged twice, once in its picture and once here,
    // and appear at 4.
    placed->transform.xScale = 1.0f;
    placed->transform.yScale = 1.0f;
    std::shared_ptr<CImageProperty> q = placed;
    // A null time means no behaviours. When they give nothing that is an image property, the plain
    // placement stays in use.
    if (behavioursAt)
        if (auto behaved = std::dynamic_pointer_cast<CImageProperty>(c->ApplyBehaviorsAt(placed, *behavioursAt)))
            q = behaved;

    const gfx::Matrix4x4F inProject =
        ToMatrix4x4F(q->ComputeTransformMatrix(g, h, project.width(), project.height()));
    gfx::Matrix4x4F onCanvas;
    onCanvas._11 = factor;
    onCanvas._22 = factor;
    // Centres the scaled project on the canvas: a project 1920 wide at factor 0.5 takes 960 of a
    // canvas 1000 wide, leaving a shift of 20.
    onCanvas._41 = (float(size.width()) - float(project.width()) * factor) / 2.0f;
    onCanvas._42 = (float(size.height()) - float(project.height()) * factor) / 2.0f;
    // The shift sits in the fourth row, so the left matrix applies first: the box is placed in
    // project units and only then scaled to the canvas.
    state.matrix = MultiplyMatrix4x4F(inProject, onCanvas);
    state.opacity = q->opacity;
    state.destination = VisibleCropRect(float(g), float(h), q->transform);
    return state;
}

LayerTransformState CMoTextLayer::GetTransformState(QSize size, double time, float factor) const
{
    const std::shared_ptr<CTextProperty> property = textPropertyAt(time);
    if (!property || !property->GetTransform())
        return LayerTransformState();
    QSize box = TextFrameBox(*property);
    if (box.isEmpty())
        box = picture_;
    // Before the first successful Render no project size is known, and the canvas size takes its
    // place.
    const QSize project = project_.isEmpty() ? size : project_;
    return placeBox(*property->GetTransform(), box, project, size, factor, &time);
}

LayerTransformState CMoTextLayer::GetSnapshotDrawParams(QSize frame) const
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    if (!property || !property->GetTransform())
        return LayerTransformState();
    QSize box = TextFrameBox(*property);
    if (box.isEmpty())
        box = snapshot_;
    // With the frame as both project and canvas and a factor of 1, the second step of placeBox
    // changes nothing. The null leaves behaviours out, as a snapshot has no time.
    return placeBox(*property->GetTransform(), box, frame, frame, 1.0f, nullptr);
}

gfx::BitmapPtr CMoTextLayer::RenderSnapshotImage(const LayerDrawContext&)
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    if (!property || !property->GetStyle())
        return nullptr;
    const QImage picture = DrawTextLayerPicture(*property, 1.0f);
    if (picture.isNull())
        return nullptr;
    // Kept apart from picture_, and the cache is not touched, so taking a snapshot does not
    // disturb the live frame's placement.
    snapshot_ = picture.size();
    return BitmapFromPicture(picture, gfx::AlphaMode::Premultiplied);
}

int CMoTextLayer::HasTextEffects() const
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    const CTextStyleData* s = property ? property->GetStyle().get() : nullptr;
    if (!s)
        return 0;
    return s->innerGlow.enabled || s->innerShadow.enabled || s->bevel.enabled || s->outline.enabled
                   || s->blur.enabled || s->shadow.enabled
               ? 1
               : 0;
}

gfx::BitmapPtr CMoTextLayer::LayoutText(const pimage::CDirect2DContextWrapperPtr&, const gfx::BitmapPtr& placed,
                                        QSize, float factor)
{
    const std::shared_ptr<CTextProperty> property = storedTextProperty();
    if (!placed || !property || !property->GetStyle())
        return placed;
    // When the effects yield no bitmap the placed text is returned unchanged, so the text still
    // shows without them.
    gfx::BitmapPtr drawn = effects_.Draw(*property->GetStyle(), placed, factor, true);
    return drawn ? drawn : placed;
}
