#include "composition/CMoImageLayer.h"
#include "composition/CMoLayerRenderer.h"

#include "document/CProject.h"
#include "pimage/LayerComposition.h"

#include "gfx/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

gfx::Matrix4x4F scaling(float x, float y)
{
    gfx::Matrix4x4F m;
    m._11 = x;
    m._22 = y;
    return m;
}

gfx::Matrix3x2F translation(QPoint p)
{
    return gfx::Matrix3x2F::Translation(float(p.x()), float(p.y()));
}

// The transition chain as the blend runs it: each entry one step, the
// first taking the image (the fold shades, then folds).
std::shared_ptr<pimage::EffectChainList> stepsOf(const std::shared_ptr<pimage::CAdjustmentLayerEffectChain>& chain)
{
    if (!chain || chain->entries.empty())
        return nullptr;
    auto list = std::make_shared<pimage::EffectChainList>();
    if (chain->entries.size() == 1) {
        list->push_back(chain);
        return list;
    }
    for (const auto& entry : chain->entries) {
        auto step = pimage::CAdjustmentLayerEffectChain::Create();
        step->entries.push_back(entry);
        list->push_back(step);
    }
    return list;
}

// The picture's box through the side's matrix, moved by the offset, in
// whole pixels that cover it.
QRect transformedBox(QSize picture, const gfx::Matrix3x2F& m, QPoint offset)
{
    const float xs[2] = {0.0f, float(picture.width())}, ys[2] = {0.0f, float(picture.height())};
    float l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
    for (float x : xs)
        for (float y : ys) {
            const float tx = x * m._11 + y * m._21 + m._31, ty = x * m._12 + y * m._22 + m._32;
            l = std::min(l, tx), r = std::max(r, tx), t = std::min(t, ty), b = std::max(b, ty);
        }
    if (!(r > l) || !(b > t) || !std::isfinite(l + r + t + b))
        return QRect();
    const int left = int(std::floor(l)), top = int(std::floor(t));
    return QRect(QPoint(left, top), QSize(int(std::ceil(r)) - left, int(std::ceil(b)) - top)).translated(offset);
}

// What of the side shows: the box within the clip and the target, its
// left and top at 0 or more; empty when nothing does.
QRect visiblePart(const QRect& box, const QRect& clip, QSize target)
{
    QRect part = box.intersected(clip).intersected(QRect(QPoint(0, 0), target));
    if (part.left() < 0)
        part.setLeft(0);
    if (part.top() < 0)
        part.setTop(0);
    return part.width() > 0 && part.height() > 0 ? part : QRect();
}

// The project's picture at the render scale, placed at the offset.
QRect pictureRect(const TransitionSideParams& side)
{
    const int w = int(float(side.project.width()) * side.scale + 0.5f);
    const int h = int(float(side.project.height()) * side.scale + 0.5f);
    return QRect(side.offset, QSize(w, h));
}

gfx::BitmapPtr transparent(const pimage::CDirect2DContextWrapperPtr& wrapper, QSize size)
{
    return CreateSolidD2DBitmap(wrapper, size, gfx::ColorF{0, 0, 0, 0});
}

// A working bitmap whose pixels are set later (cleared, or covered whole).
gfx::BitmapPtr unset(const pimage::CDirect2DContextWrapperPtr& wrapper, QSize size)
{
    if (!wrapper || size.width() <= 0 || size.height() <= 0)
        return nullptr;
    return wrapper->GetBlankD2DBitmap({std::uint32_t(size.width()), std::uint32_t(size.height())},
                                      gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::BITMAP_OPTIONS_TARGET, 0);
}

void clearTransparent(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& bitmap, bool* unsetPixels)
{
    if (!*unsetPixels)
        return;
    gfx::DeviceContext& dc = *wrapper->GetDeviceContext();
    const gfx::BitmapPtr saved = dc.GetTarget();
    dc.SetTarget(bitmap);
    dc.Clear();
    dc.SetTarget(saved);
    *unsetPixels = false;
}

// The working bitmap laid through the transition chain, translated.
gfx::BitmapPtr placeThroughChain(const TransitionSideParams& side, const gfx::BitmapPtr& background,
                                 const gfx::BitmapPtr& working, QPoint at, int blend, bool inPlace)
{
    pimage::LayerCompositeParams p;
    p.wrapper = side.wrapper;
    p.opacity = 1.0f;
    p.blendMode = blend;
    p.background = background;
    p.layer = working;
    p.effectChains = stepsOf(side.chain);
    p.layerTransform = gfx::Matrix4x4FromMatrix3x2(translation(at));
    p.targetRect = QRect(0, 0, background->width(), background->height());
    p.destinationRect = gfx::RectF{0, 0, float(working->width()), float(working->height())};
    p.scaled = 1;
    p.maskSize = {std::uint32_t(working->width()), std::uint32_t(working->height())};
    p.drawInPlace = inPlace ? 1 : 0;
    return pimage::ComposeLayerImage(p);
}

QSize sizeOf(const gfx::BitmapPtr& b)
{
    return b ? QSize(b->width(), b->height()) : QSize();
}

// A composition that replaces the background with the layer unmoved, at
// the layer's own size, gives the layer's very pixels.
bool sameBitmapAs(const pimage::LayerCompositeParams& p, const gfx::BitmapPtr& working)
{
    const gfx::Matrix4x4F& m = p.layerTransform;
    return p.layer && working && p.layer->width() == working->width() && p.layer->height() == working->height()
        && p.layer->GetFormat() == working->GetFormat() && m._41 == 0 && m._42 == 0;
}

// Every pixel of an 8-bit picture within the rectangle fully covered.
bool isOpaqueIn(const gfx::Bitmap& b, QRect r)
{
    if (b.GetFormat() != gfx::DxgiFormat::B8G8R8A8_UNorm)
        return false;
    r = r.intersected(QRect(0, 0, b.width(), b.height()));
    if (r.isEmpty() || b.IsKnownOpaque())
        return !r.isEmpty();
    std::atomic<bool> opaque{true};
    gfx::parallelMemoryRows(r.height(), [&](int i) {
        if (!opaque.load(std::memory_order_relaxed))
            return;
        const std::uint8_t* row = b.row(r.top() + i) + 4 * r.left();
        for (int x = 0; x < r.width(); ++x)
            if (row[4 * x + 3] != 255) {
                opaque.store(false, std::memory_order_relaxed);
                return;
            }
    });
    return opaque.load();
}

// The outgoing side goes onto the target itself: over a copy of the
// backdrop the incoming side is laid first, then the working bitmap through
// the chain.  What of the target the side can reach is its picture.
// With a place for it, the part is told there and left uncut (null).
gfx::BitmapPtr layOutgoing(const TransitionSideParams& side, gfx::BitmapPtr& target, const gfx::BitmapPtr& working,
                           const gfx::BitmapPtr& incoming, int blend, QRect clip, QPoint* position, QRect* laid)
{
    if (!working || !target)
        return nullptr;
    const QSize targetSize = sizeOf(target);
    if (side.useBackdrop && incoming)
        ComposeImageWithMatrix(side.wrapper, target, incoming, translation(side.otherPosition), targetSize,
                               side.otherBlend, side.drawOnTarget);
    if (!target)
        return nullptr;
    target = placeThroughChain(side, target, working, side.offset, blend, side.drawOnTarget);
    if (!target)
        return nullptr;
    const QRect part = visiblePart(transformedBox(pictureRect(side).size(), side.matrix, side.offset), clip, targetSize);
    if (part.isEmpty())
        return nullptr;
    if (position)
        *position = part.topLeft();
    if (laid) {
        *laid = part;
        return nullptr;
    }
    return CropImageToRect(side.wrapper, target, part);
}

} // namespace

void ComposeImageWithMatrix(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr& target,
                            const gfx::BitmapPtr& image, const gfx::Matrix3x2F& matrix, QSize targetSize, int blend,
                            bool inPlace)
{
    if (!target || !image)
        return;
    pimage::LayerCompositeParams p;
    p.wrapper = wrapper;
    p.opacity = 1.0f;
    p.blendMode = blend;
    p.background = target;
    p.layer = image;
    p.layerTransform = gfx::Matrix4x4FromMatrix3x2(matrix);
    p.targetRect = QRect(QPoint(0, 0), targetSize);
    p.destinationRect = gfx::RectF{0, 0, float(image->width()), float(image->height())};
    p.scaled = 1;
    p.maskSize = {std::uint32_t(image->width()), std::uint32_t(image->height())};
    p.drawInPlace = inPlace ? 1 : 0;
    target = pimage::ComposeLayerImage(p);
}

gfx::BitmapPtr CropImageToRect(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& source,
                               QRect rect)
{
    const int l = source ? std::max(rect.left(), 0) : 0, t = source ? std::max(rect.top(), 0) : 0;
    const int r = source ? std::min(rect.left() + rect.width(), source->width()) : 0;
    const int b = source ? std::min(rect.top() + rect.height(), source->height()) : 0;
    // A rectangle wholly inside an 8-bit source is all copied: nothing of
    // it needs clearing first.
    if (source && wrapper && rect.width() > 0 && rect.height() > 0 && l == rect.left() && t == rect.top()
        && r == rect.left() + rect.width() && b == rect.top() + rect.height()
        && source->GetFormat() == gfx::DxgiFormat::B8G8R8A8_UNorm) {
        if (gfx::BitmapPtr whole = wrapper->GetBlankD2DBitmap(
                {std::uint32_t(rect.width()), std::uint32_t(rect.height())}, gfx::DxgiFormat::B8G8R8A8_UNorm,
                gfx::BITMAP_OPTIONS_TARGET, 0)) {
            const gfx::PointF at{0, 0};
            const gfx::RectU from{std::uint32_t(l), std::uint32_t(t), std::uint32_t(r), std::uint32_t(b)};
            whole->CopyFromBitmap(&at, *source, &from);
            return whole;
        }
    }
    gfx::BitmapPtr out = transparent(wrapper, rect.size());
    if (!out || !source)
        return out;
    if (l >= r || t >= b)
        return out;
    // A whole-pixel crop at opacity 1 onto transparent is a copy of the rows.
    const gfx::PointF at{float(l - rect.left()), float(t - rect.top())};
    const gfx::RectU from{std::uint32_t(l), std::uint32_t(t), std::uint32_t(r), std::uint32_t(b)};
    if (source->GetFormat() == out->GetFormat()) {
        out->CopyFromBitmap(&at, *source, &from);
        return out;
    }
    gfx::DeviceContext& dc = *wrapper->GetDeviceContext();
    const gfx::BitmapPtr saved = dc.GetTarget();
    const gfx::Matrix3x2F savedTransform = dc.GetTransform();
    dc.SetTarget(out);
    dc.SetTransform(gfx::Matrix3x2F::Translation(float(-rect.left()), float(-rect.top())));
    const gfx::RectF area{float(l), float(t), float(r), float(b)};
    dc.DrawBitmap(source, &area, 1.0f, gfx::Interpolation::Linear, &area, nullptr);
    dc.SetTransform(savedTransform);
    dc.SetTarget(saved);
    return out;
}

gfx::BitmapPtr CMoLayerRenderer::composeSide(LayerKey key, const TransitionSideParams& side,
                                             gfx::BitmapPtr working, int blend, int force, bool unsetPixels,
                                             const gfx::BitmapPtr& backdrop)
{
    const LayerManagerPtr manager = manager_;
    if (!manager || !working || !side.wrapper || !side.wrapper->GetDeviceContext())
        return nullptr;
    // Only a decoded picture is made without looking at what lies beneath.
    if (!manager->IsMovingImageLayer(key))
        clearTransparent(side.wrapper, working, &unsetPixels);
    // The neighbour shows its frame at the joint through its own layer:
    // the picture is handed over when the layer holds another one or waits
    // for one.  A text is laid out live and takes no picture.
    if (!manager->IsTextLayer(key)) {
        const pimage::CDIBRef own = manager->GetLayerDIB(key);
        if (own.IsEmpty() || !manager->IsLayerReady(key) || own != side.picture
            || (force && manager->IsMovingImageLayer(key)))
            if (const MoLayerPtr layer = manager->GetLayer(key))
                layer->SetDIB(side.picture, 0, 0);
    }
    const FilterEffectChains chains = BuildFilterEffectChains(side.wrapper, manager, key, 1.0f, side.scale, side.time);
    const LayerTransformState state = manager->GetLayerTransformState(key, side.project, side.time, 1.0f);
    const float opacity = float(side.opacity) / 100.0f * state.opacity / 100.0f;

    int pooled = 0;
    gfx::BitmapPtr image, mask;
    gfx::Matrix4x4F matrix;
    gfx::RectF destination;
    if (manager->IsTextLayer(key)) {
        float fx = 1.0f, fy = 1.0f;
        image = placedTextPicture(side.wrapper, key, working, QPoint(), side.scale, side.project, side.time, &fx, &fy);
        matrix = scaling(fx, fy);
    } else {
        const LayerDrawContext context =
            MakeLayerDrawContext(side.wrapper, working, side.project, side.scale, QPoint(), side.time, &pooled);
        image = manager->RenderLayer(key, context, 1.0f);
        if (image)
            mask = manager->RenderLayerMask(key, context);
        matrix = state.matrix;
        destination = state.destination;
    }
    if (!image)
        return nullptr;
    const int w = image->width(), h = image->height();
    if (!(destination.right > destination.left) || !(destination.bottom > destination.top))
        destination = gfx::RectF{0, 0, float(w), float(h)};

    // The working bitmap is in picture space: no offset.
    const gfx::Matrix4x4F scale = scaling(side.scale, side.scale);
    pimage::LayerCompositeParams p;
    p.wrapper = side.wrapper;
    p.opacity = opacity;
    p.blendMode = blend;
    p.background = working;
    p.layer = image;
    p.mask = mask;
    if (!chains.image->empty())
        p.effectChains = chains.image;
    p.layerTransform = MultiplyMatrix4x4F(matrix, scale);
    p.targetRect = QRect(0, 0, working->width(), working->height());
    p.destinationRect = destination;
    p.scaled = 1;
    p.maskSize = {std::uint32_t(w), std::uint32_t(h)};
    if (!chains.backdrop->empty()) {
        p.underLayerChains = chains.backdrop;
        p.underLayerTransform = MultiplyMatrix4x4F(manager->GetLayerBackdropMatrix(key, side.project, side.time), scale);
    }
    // The working bitmap is this side's own: drawn on in place, and left
    // uncleared where the picture covers all of it.
    const bool replaces = pimage::LayerReplacesBackground(p);
    if (replaces && !pooled && sameBitmapAs(p, working)) {
        // The draw would copy the picture whole and unmoved: it serves as it
        // is (only read from here on).
        return image;
    }
    if (!replaces && backdrop) {
        // What lies beneath shows through: the side is drawn over a copy of it.
        p.background = working = CropImageToRect(side.wrapper, backdrop, pictureRect(side));
        if (!working)
            return nullptr;
    }
    if (!replaces)
        clearTransparent(side.wrapper, working, &unsetPixels);
    p.drawInPlace = 1;
    gfx::BitmapPtr composed = pimage::ComposeLayerImage(p);
    if (pooled) {
        side.wrapper->ReturnReusableBitmap(image);
        side.wrapper->RecycleReturnedBitmaps();
    }
    return composed;
}

gfx::BitmapPtr CMoLayerRenderer::RenderIncomingSide(LayerKey key, QRect clip, gfx::BitmapPtr& target,
                                                    const TransitionSideParams& side, QPoint* position, int force)
{
    if (!target || key == kNoLayerKey || !manager_)
        return nullptr;
    const QSize targetSize = sizeOf(target);
    const QRect picture = pictureRect(side);
    if (!picture.intersects(QRect(QPoint(0, 0), targetSize)))
        return nullptr;
    const QRect part = visiblePart(transformedBox(picture.size(), side.matrix, side.offset),
                                   clip.isEmpty() ? picture : clip.translated(side.offset), targetSize);
    if (part.isEmpty())
        return nullptr;
    gfx::BitmapPtr working =
        composeSide(key, side, unset(side.wrapper, picture.size()), manager_->GetLayerBlendMode(key), force, true);
    if (!working)
        return nullptr;
    // Placed straight into the visible part: the same pixels as placing on
    // a frame-sized bitmap and cutting the part out, without the frame.
    // Without a chain the placement is a whole-pixel copy.
    gfx::BitmapPtr out;
    if (!stepsOf(side.chain)) {
        // The composed bitmap is this call's own: when all of it shows, it
        // is the part itself and needs no copy.
        const QRect from(part.topLeft() - side.offset, part.size());
        out = from == QRect(QPoint(0, 0), sizeOf(working)) && working->GetFormat() == gfx::DxgiFormat::B8G8R8A8_UNorm
            ? working
            : CropImageToRect(side.wrapper, working, from);
    } else if ((out = transparent(side.wrapper, part.size()))) {
        out = placeThroughChain(side, out, working, side.offset - part.topLeft(), 0, true);
    }
    if (out && position)
        *position = part.topLeft();
    return out;
}

gfx::BitmapPtr CMoLayerRenderer::RenderOutgoingSide(LayerKey key, QRect clip, gfx::BitmapPtr& target,
                                                    const gfx::BitmapPtr& incoming, const TransitionSideParams& side,
                                                    QPoint* position, int force, QRect* laid)
{
    if (!target || key == kNoLayerKey || !manager_)
        return nullptr;
    const QSize targetSize = sizeOf(target);
    const QRect picture = pictureRect(side);
    if (!picture.intersects(QRect(QPoint(0, 0), targetSize)))
        return nullptr;
    const int blend = manager_->GetLayerBlendMode(key);
    // Over a copy of what lies beneath, the layer blends as it would
    // outside the transition and the copy is then laid as it is.  From an
    // 8-bit target the copy is only made when something of it shows.
    const bool copyLater = side.useBackdrop && target->GetFormat() == gfx::DxgiFormat::B8G8R8A8_UNorm;
    gfx::BitmapPtr working = side.useBackdrop && !copyLater ? CropImageToRect(side.wrapper, target, picture)
                                                            : unset(side.wrapper, picture.size());
    working = composeSide(key, side, working, side.useBackdrop ? blend : 0, force, !side.useBackdrop,
                          copyLater ? target : nullptr);
    return layOutgoing(side, target, working, incoming, side.useBackdrop ? 0 : blend,
                       clip.isEmpty() ? picture : clip.translated(side.offset), position, laid);
}

gfx::BitmapPtr CMoLayerRenderer::RenderOutgoingSubstitute(gfx::BitmapPtr& target, const gfx::BitmapPtr& incoming,
                                                          const TransitionSideParams& side, QPoint* position,
                                                          QRect* laid)
{
    if (!target)
        return nullptr;
    const QSize targetSize = sizeOf(target);
    const QRect picture = pictureRect(side);
    if (!picture.intersects(QRect(QPoint(0, 0), targetSize)))
        return nullptr;
    gfx::BitmapPtr working = side.useBackdrop ? CropImageToRect(side.wrapper, target, picture)
                                              : transparent(side.wrapper, picture.size());
    return layOutgoing(side, target, working, incoming, 0, picture, position, laid);
}

void CMoLayerRenderer::RenderLayerInTransition(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                               const std::shared_ptr<CTransitionProperty>& transition,
                                               gfx::BitmapPtr& target, QRect rect, QPoint offset, float scale,
                                               QSize project, double time)
{
    renderLayerInTransition(wrapper, key, transition, target, rect, offset, scale, project, time, false);
}

void CMoLayerRenderer::renderLayerInTransition(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                               const std::shared_ptr<CTransitionProperty>& transition,
                                               gfx::BitmapPtr& target, QRect rect, QPoint offset, float scale,
                                               QSize project, double time, bool ownTarget)
{
    const LayerManagerPtr manager = manager_;
    if (!target || !manager || !wrapper || key == kNoLayerKey || !manager->IsLayerActiveAt(key, time))
        return;
    // A picture still on its way is not drawn; a text is laid out live.
    if (!manager->IsLayerReady(key) && !manager->IsCaptionLayer(key) && !manager->IsTextLayer(key))
        return;
    TransitionRenderInfo info;
    const bool hasNeighbour = PrepareTransition(wrapper, key, transition, scale, project, time, info);

    TransitionSideParams current;
    current.wrapper = wrapper;
    current.picture = manager->GetLayerDIB(key);
    current.chain = info.currentChain;
    current.matrix = info.currentMatrix;
    current.target = rect;
    current.offset = offset;
    current.scale = scale;
    current.project = project;
    current.useBackdrop = info.useBackdrop;
    current.otherPosition = offset;
    current.opacity = info.currentOpacity;
    current.time = time;
    current.drawOnTarget = ownTarget;

    TransitionSideParams neighbour = current;
    neighbour.picture = info.neighbourPicture;
    neighbour.chain = info.neighbourChain;
    neighbour.matrix = info.neighbourMatrix;
    neighbour.opacity = info.neighbourOpacity;

    // The outgoing side is laid on the target, where its part is cut from
    // only when it is laid again.
    gfx::BitmapPtr in;
    QRect outPart;
    QPoint inAt = offset, outAt = offset;
    int inBlend = 0;
    if (info.atEnd) {
        inBlend = manager->GetLayerBlendMode(info.neighbourKey);
        current.otherBlend = inBlend;
        if (hasNeighbour) {
            const MoLayerPtr next = manager->GetLayer(info.neighbourKey);
            neighbour.time = next ? next->GetStartTime() : time;
            in = RenderIncomingSide(info.neighbourKey, info.incomingClip, target, neighbour, &inAt, 1);
        }
        current.otherPosition = inAt;
        RenderOutgoingSide(key, info.outgoingClip, target, in, current, &outAt, 0, &outPart);
    } else {
        inBlend = manager->GetLayerBlendMode(key);
        in = RenderIncomingSide(key, info.incomingClip, target, current, &inAt, 0);
        neighbour.otherPosition = inAt;
        neighbour.otherBlend = inBlend;
        if (hasNeighbour) {
            const MoLayerPtr previous = manager->GetLayer(info.neighbourKey);
            const double fps = frameRate();
            neighbour.time = previous ? previous->GetStartTime() + previous->GetDuration() - (fps > 0 ? 1.0 / fps : 0.0)
                                      : time;
            RenderOutgoingSide(info.neighbourKey, info.outgoingClip, target, in, neighbour, &outAt, 1, &outPart);
        } else {
            RenderOutgoingSubstitute(target, in, neighbour, &outAt, &outPart);
        }
    }

    // The outgoing picture was laid on the target as it is now: laid back
    // where it came from, an opaque one changes nothing, and covers all
    // that is laid under it.
    const QSize size = rect.size();
    const bool outLaid = target && !outPart.isEmpty();
    const bool outIsTarget = outLaid && isOpaqueIn(*target, outPart);
    const auto cutOut = [&] { return outLaid ? CropImageToRect(wrapper, target, outPart) : gfx::BitmapPtr(); };
    if (info.outgoingOnTop) {
        if (outIsTarget && (!in || outPart.contains(QRect(inAt, sizeOf(in)))))
            return;
        const gfx::BitmapPtr out = cutOut();
        ComposeImageWithMatrix(wrapper, target, in, translation(inAt), size, inBlend, ownTarget);
        ComposeImageWithMatrix(wrapper, target, out, translation(outAt), size, 0, ownTarget);
    } else {
        if (!outIsTarget)
            ComposeImageWithMatrix(wrapper, target, cutOut(), translation(outAt), size, 0, ownTarget);
        ComposeImageWithMatrix(wrapper, target, in, translation(inAt), size, inBlend, ownTarget);
    }
}
