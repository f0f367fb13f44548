/*
 * Composes a frame from the layer manager's tracks into one bitmap whose rows run bottom-up.
 * composeFrame draws the pictures and texts of the tracks first, then captions, then the
 * watermark, so these last two lie on top. The bitmap drawn on travels by reference and may be
 * replaced at a step, so callers continue with what comes back. A FramePass goes along with a
 * whole frame: it puts off clearing the background until that is needed, lets a first picture
 * become the frame and gathers the changed area.
 */
#include "composition/CMoLayerRenderer.h"

#include "composition/CMoImageLayer.h"
#include "composition/TextPicture.h"
#include "core/COptions.h"
#include "model/CCaptionOptions.h"
#include "model/properties/CTransitionProperty.h"
#include "gfx/Pixels.h"
#include "pimage/LayerComposition.h"
#include "plugins/ImageLoading.h"

#include <algorithm>
#include <cmath>

namespace {

// The offset is added after scaling and is therefore in output pixels. At scale 0.5 with offset
// (3, 4), the point (10, 20) lands on (8, 14).
gfx::Matrix4x4F scaleThenOffset(float scale, QPoint offset)
{
    gfx::Matrix4x4F m;
    m._11 = scale;
    m._22 = scale;
    m._41 = float(offset.x());
    m._42 = float(offset.y());
    return m;
}

// Hands a pooled picture back once the blend has used it.
void returnPooled(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr& image, int pooled)
{
    // The flag is the one the layer set through its LayerDrawContext. At 0 the bitmap may be the
    // layer's own cached one, which must not enter the pool, where another user could draw over
    // it.
    if (!pooled || !image)
        return;
    wrapper->ReturnReusableBitmap(image);
    wrapper->RecycleReturnedBitmaps();
}

gfx::Matrix4x4F moLayerRendererDiagonal(float x, float y)
{
    gfx::Matrix4x4F m;
    m._11 = x;
    m._22 = y;
    return m;
}

} // namespace

// Draws a top-down text picture onto a new transparent canvas in bottom-up rows. The flip maps y
// to h - y and comes first in the product, because the state's matrix expects bottom-up picture
// coordinates. Null comes back when there is no text or the canvas cannot be made.
gfx::BitmapPtr PlaceTextPicture(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& text,
                                QSize canvas, const LayerTransformState& state)
{
    gfx::BitmapPtr placed = CreateSolidD2DBitmap(wrapper, canvas, gfx::ColorF{0, 0, 0, 0});
    if (!placed || !text)
        return nullptr;
    const float w = float(text->width()), h = float(text->height());
    const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, h};
    // The state's part of the picture is in bottom-up rows; the picture
    // here is still top-down.
    const gfx::RectF& d = state.destination;
    // An empty or inverted rectangle stands for the whole picture. Otherwise the rows are
    // mirrored: with h = 100, a part from 20 to 90 becomes 10 to 80 in the top-down picture.
    const bool whole = !(d.right > d.left) || !(d.bottom > d.top);
    gfx::RectF drawing = whole ? gfx::RectF{0, 0, w, h} : gfx::RectF{d.left, h - d.bottom, d.right, h - d.top};
    const gfx::Matrix4x4F matrix = MultiplyMatrix4x4F(gfx::Matrix4x4FromMatrix3x2(flip), state.matrix);
    // Drawn straight onto the cleared canvas: the same pixels a source-over
    // onto a copy of it gives, without the copy.
    gfx::DeviceContext& dc = *wrapper->GetDeviceContext();
    // The device context is shared with other drawing, so its target is saved here and put back
    // afterwards. It cannot be null at this point, since the canvas was made through it.
    const gfx::BitmapPtr saved = dc.GetTarget();
    dc.SetTarget(placed);
    // The same rectangle serves as source and destination, so a cropped part stays where it was in
    // the picture and the matrix alone moves it.
    dc.DrawBitmap(text, &drawing, 1.0f, gfx::Interpolation::Linear, &drawing, &matrix);
    dc.SetTarget(saved);
    return placed;
}

namespace {

// The transition of the layer that holds the time, or null.  One without
// length is no transition: the layer is drawn as it is.
std::shared_ptr<CTransitionProperty> drawnTransitionAt(CMoMultiLayerManager& manager, LayerKey key, double time)
{
    std::shared_ptr<CTransitionProperty> transition;
    // Written as a negated comparison so that a length that is not a number is turned down as
    // well.
    if (!manager.GetTransitionAt(key, time, &transition) || !transition || !(transition->GetLength() >= 1e-6))
        return nullptr;
    return transition;
}

} // namespace

namespace {

// Null for a missing device or a side that is not positive, which also keeps the casts to unsigned
// from wrapping. The pixels are not relied on: callers clear the bitmap or cover it.
gfx::BitmapPtr blankFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, QSize size)
{
    if (!wrapper || !wrapper->GetDeviceContext() || size.width() <= 0 || size.height() <= 0)
        return nullptr;
    return wrapper->GetBlankD2DBitmap({std::uint32_t(size.width()), std::uint32_t(size.height())},
                                      gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::BITMAP_OPTIONS_TARGET, 0);
}

// Needs a wrapper with a device context and a bitmap, which the callers have made sure of. The
// colour comes in unmultiplied: (1, 0.5, 0) at alpha 0.5 is written as (0.5, 0.25, 0) at 0.5.
void clearTo(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& bitmap, gfx::ColorF colour)
{
    gfx::DeviceContext& dc = *wrapper->GetDeviceContext();
    const gfx::BitmapPtr saved = dc.GetTarget();
    dc.SetTarget(bitmap);
    // Premultiplied, as every bitmap of the render layer.
    dc.Clear(gfx::ColorF{colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a});
    dc.SetTarget(saved);
}

} // namespace

gfx::BitmapPtr CreateSolidD2DBitmap(const pimage::CDirect2DContextWrapperPtr& wrapper, QSize size, gfx::ColorF colour)
{
    gfx::BitmapPtr bitmap = blankFrame(wrapper, size);
    if (bitmap)
        clearTo(wrapper, bitmap, colour);
    return bitmap;
}

// The pooled pointer is stored and written through while the layer renders, so the caller's
// variable has to outlive the context and start at 0.
LayerDrawContext MakeLayerDrawContext(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr target,
                                      QSize project, float scale, QPoint offset, double time, int* pooled)
{
    LayerDrawContext context;
    context.wrapper = wrapper;
    context.target = std::move(target);
    context.projectSize = project;
    context.scale = scale;
    context.offset = offset;
    context.time = time;
    context.pooled = pooled;
    return context;
}

CMoLayerRenderer::CMoLayerRenderer(CompositorOptions options) : options_(std::move(options)) {}

CMoLayerRenderer::~CMoLayerRenderer() = default;

void CMoLayerRenderer::SetLayerManager(LayerManagerPtr manager)
{
    manager_ = std::move(manager);
}

gfx::BitmapPtr CMoLayerRenderer::RenderFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, QRect target,
                                             QPoint offset, float scale, QSize project, double time, int watermark,
                                             gfx::ColorF background)
{
    if (!manager_ || !wrapper || !wrapper->GetDeviceContext())
        return nullptr;
    gfx::BitmapPtr frame = blankFrame(wrapper, target.size());
    return frame ? composeFrame(wrapper, frame, target, offset, scale, project, time, watermark, background) : nullptr;
}

// The size must match exactly, because the frame is composed straight into this bitmap, and the
// format must be the premultiplied one the blends work with.
bool CMoLayerRenderer::fitsInto(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& into,
                                QRect target) const
{
    return manager_ && wrapper && wrapper->GetDeviceContext() && into && into->width() == target.width()
           && into->height() == target.height() && gfx::isPremultipliedBgra8(*into);
}

// Returns into, or null on failure. The refusal after composing comes when drawing may already
// have begun, so after a null the contents of into are not to be used.
gfx::BitmapPtr CMoLayerRenderer::RenderFrameInto(const pimage::CDirect2DContextWrapperPtr& wrapper,
                                                 const gfx::BitmapPtr& into, QRect target, QPoint offset, float scale,
                                                 QSize project, double time, int watermark, gfx::ColorF background)
{
    if (!fitsInto(wrapper, into, target))
        return nullptr;
    const gfx::BitmapPtr frame = composeFrame(wrapper, into, target, offset, scale, project, time, watermark, background);
    if (!frame || frame->GetFormat() != into->GetFormat())
        return nullptr;
    // Steps that make bitmaps of their own (transitions) leave the frame
    // elsewhere.
    if (frame != into)
        into->CopyFromBitmap(nullptr, *frame, nullptr);
    return into;
}

// The result is either into or the layer picture the frame was composed on, so the caller has to
// look at the returned pointer and not assume that into was filled. The changed area is given
// relative to that base picture or mix, and covers the whole frame when there was none.
gfx::BitmapPtr CMoLayerRenderer::RenderFrameOnPicture(const pimage::CDirect2DContextWrapperPtr& wrapper,
                                                      const gfx::BitmapPtr& into, QRect target, QPoint offset,
                                                      float scale, QSize project, double time, int watermark,
                                                      gfx::ColorF background, const PictureTaker& takes,
                                                      const DissolveTaker& dissolves, QRect* changed,
                                                      const PictureReader& reads)
{
    if (!fitsInto(wrapper, into, target))
        return nullptr;
    gfx::BitmapPtr taken;
    QRect drawn;
    const gfx::BitmapPtr frame =
        composeFrame(wrapper, into, target, offset, scale, project, time, watermark, background, &takes, &taken,
                     dissolves ? &dissolves : nullptr, &drawn, reads ? &reads : nullptr);
    if (!frame || frame->GetFormat() != into->GetFormat())
        return nullptr;
    if (changed)
        *changed = drawn;
    // Composed on the taken picture to the end: it is returned without a copy, and into does not
    // hold the finished frame.
    if (taken && frame == taken)
        return frame;
    // A later step left the frame in another bitmap, possibly after a picture had been taken. The
    // copy overwrites all of into, so the whole of it is reported as changed.
    if (frame != into) {
        into->CopyFromBitmap(nullptr, *frame, nullptr);
        if (changed)
            *changed = QRect(0, 0, into->width(), into->height());
    }
    return into;
}

// Clears at the last moment, so that a layer covering the whole frame can save the clearing.
// Without a pass nothing is cleared: RenderTrack draws over whatever its target already holds.
void CMoLayerRenderer::clearOnce(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& frame,
                                 FramePass* pass)
{
    if (!pass || pass->cleared || !frame)
        return;
    clearTo(wrapper, frame, pass->background);
    pass->cleared = true;
}

// Track 0 is drawn first and so lies lowest. A null frame after some step means that drawing
// failed; both loops stop then and null is returned.
gfx::BitmapPtr CMoLayerRenderer::composeFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr frame,
                                              QRect target, QPoint offset, float scale, QSize project, double time,
                                              int watermark, gfx::ColorF background, const PictureTaker* takes,
                                              gfx::BitmapPtr* taken, const DissolveTaker* dissolves, QRect* changed,
                                              const PictureReader* reads)
{
    const LayerManagerPtr manager = manager_;
    if (!manager)
        return nullptr;
    FramePass pass;
    pass.background = background;
    // A callable that is present but empty counts as absent, so later code need only test the
    // pointer.
    pass.reads = reads && *reads ? reads : nullptr;
    pass.takes = takes && *takes ? takes : nullptr;
    pass.dissolves = dissolves && *dissolves ? dissolves : nullptr;
    for (int track = 0; frame && track < manager->GetTrackCount(); ++track)
        if (manager->IsTrackEnabled(track))
            renderTrack(wrapper, track, frame, target, offset, scale, project, time, &pass);
    if (!frame)
        return nullptr;
    // When no track has drawn anything, this is where the background gets its colour; captions and
    // watermark must not be blended onto undefined pixels.
    clearOnce(wrapper, frame, &pass);
    // A second round over the tracks, because a caption on a low track has to lie above the
    // pictures of the higher ones.
    for (int track = 0; frame && track < manager->GetTrackCount(); ++track) {
        if (!manager->IsTrackEnabled(track))
            continue;
        // Only a caption shown now reads the frame.
        const int index = manager->GetLayerIndexAt(track, time);
        const LayerKey key = MakeLayerKey(track, index);
        if (index >= 0 && manager->IsCaptionLayer(key) && manager->IsCaptionShown(key, time, frameRate()))
            pass.willDrawAll(frame);
        if (RenderTrackCaption(wrapper, track, frame, target, scale, project, time, offset))
            pass.changesAll(frame);
    }
    if (frame && watermark) {
        // The pass is told before the drawing that the frame will be touched, and after it what
        // has changed. The two calls enclose the drawing and must not be swapped.
        pass.willDrawAll(frame);
        DrawWatermark(wrapper, frame, target, offset, scale, project);
        pass.changesAll(frame);
    }
    if (taken)
        *taken = pass.taken;
    if (changed) {
        // A frame composed on neither a taken picture nor a mix is new all over.
        if (!pass.based)
            pass.changesAll(frame);
        *changed = pass.changed;
    }
    return frame;
}

// Draws a single track onto a target whose background is the caller's business: without a pass
// there is no clearing, no taking of pictures and no record of changes.
void CMoLayerRenderer::RenderTrack(const pimage::CDirect2DContextWrapperPtr& wrapper, int track, gfx::BitmapPtr& target,
                                   QRect rect, QPoint offset, float scale, QSize project, double time)
{
    renderTrack(wrapper, track, target, rect, offset, scale, project, time, nullptr);
}

// Draws what the track shows at this time: text by its own method, a layer in transition through
// the transition drawing, anything else as a picture with mask, filters and blend mode. The target
// is exchanged for the composed bitmap, which may be a different one.
void CMoLayerRenderer::renderTrack(const pimage::CDirect2DContextWrapperPtr& wrapper, int track,
                                   gfx::BitmapPtr& target, QRect rect, QPoint offset, float scale, QSize project,
                                   double time, FramePass* pass)
{
    const LayerManagerPtr manager = manager_;
    if (!target || !manager)
        return;
    const int index = manager->GetLayerIndexAt(track, time);
    const LayerKey key = MakeLayerKey(track, index);
    // RenderTextLayer looks up the index, the activity and the transition itself, so text leaves
    // here before those checks.
    if (manager->IsTextLayer(key)) {
        clearOnce(wrapper, target, pass);
        if (pass)
            pass->willDrawAll(target);
        RenderTextLayer(wrapper, track, target, rect, offset, scale, project, time);
        if (pass)
            pass->changesAll(target);
        return;
    }
    // An empty moment leaves the frame uncleared as well as undrawn, so a higher track may still
    // be the first to cover it.
    if (index < 0 || !manager->IsLayerActiveAt(key, time))
        return;
    // A caption that is not ready is left out of this round. The caption round of composeFrame
    // asks whether it is shown, not whether it is ready, and can still draw it on top.
    if (manager->IsCaptionLayer(key) && !manager->IsLayerReady(key))
        return;
    // Inside a transition the transition drawing takes the layer over;
    // asked before the layer's own picture is made so that it is made once.
    if (const std::shared_ptr<CTransitionProperty> transition = drawnTransitionAt(*manager, key, time)) {
        // A dissolve that covers the whole frame first leaves nothing of
        // the background to show.
        if (pass && !pass->cleared && pass->dissolves
            && offerDissolve(wrapper, key, transition, target, rect, offset, scale, project, time, *pass->dissolves)) {
            // The mix now fills the frame. Marking it as cleared keeps a later clearOnce from
            // wiping it out.
            pass->cleared = true;
            pass->based = true;
            return;
        }
        clearOnce(wrapper, target, pass);
        if (pass)
            pass->willDrawAll(target);
        renderLayerInTransition(wrapper, key, transition, target, rect, offset, scale, project, time, pass != nullptr);
        if (pass)
            pass->changesAll(target);
        return;
    }
    // Only a decoded picture is made without looking at the frame beneath
    // (an annotation, for one, blurs what lies there).
    if (!manager->IsMovingImageLayer(key))
        clearOnce(wrapper, target, pass);

    const FilterEffectChains chains = BuildFilterEffectChains(wrapper, manager, key, 1.0f, scale, time);
    // The placement is asked for in project pixels; scale and offset of the output follow
    // separately in place.
    const LayerTransformState state = manager->GetLayerTransformState(key, project, time, 1.0f);
    const float opacity = state.opacity / 100.0f;
    const int blend = manager->GetLayerBlendMode(key);

    // An annotation draws from the frame beneath it.
    if (pass && manager->IsAnnotationLayer(key))
        pass->willDrawAll(target);
    int pooled = 0;
    const LayerDrawContext context = MakeLayerDrawContext(wrapper, target, project, scale, offset, time, &pooled);
    gfx::BitmapPtr image = manager->RenderLayer(key, context, 1.0f);
    // For a moving picture the frame may still be uncleared here, which the next track or
    // composeFrame makes up for.
    if (!image)
        return;
    gfx::BitmapPtr mask = manager->RenderLayerMask(key, context);
    const int w = image->width(), h = image->height();

    pimage::LayerCompositeParams p;
    const gfx::Matrix4x4F place = scaleThenOffset(scale, offset);
    // The annotation was given scale and offset in its context and has used them already; applying
    // place again would shift and scale it twice.
    if (manager->IsAnnotationLayer(key)) {
        // An annotation renders itself in output space.
        p.layerTransform = gfx::Matrix4x4F::Identity();
        p.destinationRect = gfx::RectF{0, 0, float(w), float(h)};
    } else {
        // Picture pixels go to project pixels first and from there to the output, so the order of
        // the factors matters.
        p.layerTransform = MultiplyMatrix4x4F(state.matrix, place);
        p.destinationRect = state.destination;
    }
    if (!chains.backdrop->empty()) {
        p.underLayerChains = chains.backdrop;
        // The backdrop's filter area goes through the same output step as the layer, so the two
        // stay aligned at any preview scale.
        p.underLayerTransform = MultiplyMatrix4x4F(manager->GetLayerBackdropMatrix(key, project, time), place);
    }
    p.wrapper = wrapper;
    p.opacity = opacity;
    p.blendMode = blend;
    p.background = target;
    p.layer = image;
    p.mask = mask;
    if (!chains.image->empty())
        p.effectChains = chains.image;
    // The rectangle starts at zero since the position within the output is already part of the
    // matrix.
    p.targetRect = QRect(0, 0, rect.width(), rect.height());
    p.scaled = 1;
    p.maskSize = {std::uint32_t(w), std::uint32_t(h)};
    if (pass) {
        // The first thing drawn, a picture that is the whole frame as it is:
        // the frame is composed on the picture itself where that may be.
        // (The taker knows the picture's rows: a pooled copy is refused.)
        if (!pass->cleared && pass->takes && pimage::LayerBecomesBackground(p) && (*pass->takes)(key, *image)) {
            pass->cleared = true;
            // Whatever is drawn next may leave pixels translucent.
            image->SetKnownOpaque(false);
            pass->taken = image;
            pass->based = true;
            // The target is the caller's frame variable, so the tracks above now draw on this
            // picture and composeFrame returns it.
            target = image;
            returnPooled(wrapper, image, pooled);
            return;
        }
        // A picture that covers the whole frame opaquely leaves nothing of
        // the background to show.
        if (!pimage::LayerReplacesBackground(p))
            clearOnce(wrapper, target, pass);
        // The frame has been cleared or this layer is about to cover it; in both cases a later
        // clearing would erase what is drawn here.
        pass->cleared = true;
        p.drawInPlace = 1;
        // Every road that is not bounded by the layer reads all of the frame.
        const QRect drawn = pimage::LayerChangesBackground(p);
        pass->willDraw(drawn);
        pass->changes(drawn);
    }
    // Kept for comparison: if composing answers with another bitmap, the area recorded above is
    // not enough and the whole frame counts as changed.
    const gfx::BitmapPtr before = target;
    target = pimage::ComposeLayerImage(p);
    if (pass && target != before)
        pass->changesAll(target);
    returnPooled(wrapper, image, pooled);
}

// Returns true once the caption has been composed, and false with the target untouched when the
// track shows none at this time or its picture cannot be made.
bool CMoLayerRenderer::RenderTrackCaption(const pimage::CDirect2DContextWrapperPtr& wrapper, int track,
                                          gfx::BitmapPtr& target, QRect rect, float scale, QSize project, double time,
                                          QPoint offset)
{
    const LayerManagerPtr manager = manager_;
    if (!target || !manager)
        return false;
    const int index = manager->GetLayerIndexAt(track, time);
    const LayerKey key = MakeLayerKey(track, index);
    if (index < 0 || !manager->IsCaptionLayer(key) || !manager->IsCaptionShown(key, time, frameRate()))
        return false;
    int pooled = 0;
    // Target, scale and offset keep their defaults: the caption is made in project pixels, and the
    // placement below does the scaling.
    LayerDrawContext context;
    context.wrapper = wrapper;
    context.projectSize = project;
    context.time = time;
    context.pooled = &pooled;
    gfx::BitmapPtr caption = manager->RenderLayer(key, context, 1.0f);
    if (!caption)
        return false;
    const float ch = float(caption->height());
    // The position the caption pane sets; the owner's value stands in for a
    // program without the caption option group.
    int position = options_.captionPosition;
    {
        // The options stay locked just while the position is read, not during the drawing.
        auto lock = LockOptions<CCaptionOptions>();
        if (const CCaptionOptions* style = lock.Get())
            position = style->position;
    }
    // The shift runs upwards from the frame's lower edge: 0 leaves the caption at the bottom, 1
    // centres it, any other value puts it at the top. With a project height of 1080, a caption of
    // 200 and scale 0.5, the shift is 0, 220 or 440, and 440 plus the scaled height of 100 reaches
    // the upper edge at 540.
    float shift = 0;
    if (position == 1)
        shift = (float(project.height()) - ch) * 0.5f * scale;
    else if (position != 0)
        shift = (float(project.height()) - ch) * scale;
    // The caption arrives top-down; the negative y scale puts it into the
    // bottom-up frame.
    const gfx::Matrix3x2F placement{scale, 0, 0, -scale, float(offset.x()), ch * scale + float(offset.y()) + shift};
    pimage::LayerCompositeParams p;
    p.wrapper = wrapper;
    p.opacity = 1.0f;
    p.blendMode = 0;
    p.background = target;
    p.layer = caption;
    // The caption's colours have not been multiplied by their alpha yet, and the blend has to know
    // that.
    p.layerPremultiplied = 0;
    p.layerTransform = gfx::Matrix4x4FromMatrix3x2(placement);
    p.targetRect = QRect(0, 0, rect.width(), rect.height());
    p.destinationRect = gfx::RectF{0, 0, float(caption->width()), ch};
    p.scaled = 1;
    p.maskSize = {std::uint32_t(caption->width()), std::uint32_t(caption->height())};
    target = pimage::ComposeLayerImage(p);
    returnPooled(wrapper, caption, pooled);
    return true;
}

// Keeps a single bitmap, keyed by path and wrapper and not by the file's contents. Loading and
// uploading happen under the mutex too, so callers arriving together wait for one upload and share
// it.
gfx::BitmapPtr CMoLayerRenderer::watermarkBitmap(const pimage::CDirect2DContextWrapperPtr& wrapper, const QString& path)
{
    std::lock_guard<std::mutex> lock(watermarkMutex_);
    // A device bitmap belongs to the wrapper that made it. The cache holds that wrapper weakly, so
    // it does not keep it alive, and one that is gone or different leads to a new upload.
    if (watermark_.bitmap && watermark_.path == path && watermark_.wrapper.lock() == wrapper)
        return watermark_.bitmap;
    pimage::CDIBRef picture;
    if (path.isEmpty())
        return nullptr;
    if (options_.loadPicture)
        picture = options_.loadPicture(path);
    else
        LoadImageFile(path, &picture);
    // Failures are not stored: the previous cache entry stays, and the next frame tries the file
    // again.
    if (picture.IsEmpty())
        return nullptr;
    gfx::BitmapPtr bitmap = wrapper->GetD2DBitmapFromDIB(picture, 0, 0, 1);
    if (!bitmap)
        return nullptr;
    watermark_ = CachedWatermark{wrapper, path, bitmap};
    return bitmap;
}

// Positions 0 to 8 form a grid of three rows counted from the top left, with a margin of 4 project
// pixels. A picture larger than the project still starts at 4 and runs out on the right and at the
// bottom.
void CMoLayerRenderer::DrawWatermark(const pimage::CDirect2DContextWrapperPtr& wrapper, gfx::BitmapPtr& target,
                                     QRect rect, QPoint offset, float scale, QSize project)
{
    if (!target || !wrapper || !options_.watermark)
        return;
    const WatermarkValues values = options_.watermark();
    gfx::BitmapPtr picture = watermarkBitmap(wrapper, values.path);
    if (!picture)
        return;
    const int w = picture->width(), h = picture->height();
    const int W = project.width(), H = project.height();
    const int p = values.position;
    int x = 0, y = 0;
    if (w > 0 && h > 0 && W > 0 && H > 0) {
        if (p == 0 || p == 3 || p == 6)
            x = 4;
        else if (p == 2 || p == 5 || p == 8)
            x = std::max(W - w - 4, 4);
        else if (p == 1 || p == 4 || p == 7)
            x = std::max((W - w) / 2, 4);
        if (p >= 0 && p <= 2)
            y = 4;
        else if (p >= 6 && p <= 8)
            y = std::max(H - h - 4, 4);
        else if (p >= 3 && p <= 5)
            y = std::max((H - h) / 2, 4);
    }
    // The position counts from the top; the frame is bottom-up.
    const gfx::Matrix3x2F placement{scale, 0, 0, scale, float(offset.x() + int(float(x) * scale)),
                                    float(offset.y() + int(float(H - y - h) * scale))};
    pimage::LayerCompositeParams c;
    c.wrapper = wrapper;
    c.opacity = float(values.opacity) / 100.0f;
    c.blendMode = 0;
    c.background = target;
    c.layer = picture;
    c.layerTransform = gfx::Matrix4x4FromMatrix3x2(placement);
    c.targetRect = QRect(0, 0, rect.width(), rect.height());
    c.destinationRect = gfx::RectF{0, 0, float(w), float(h)};
    c.scaled = 1;
    c.maskSize = {std::uint32_t(w), std::uint32_t(h)};
    target = pimage::ComposeLayerImage(c);
}

// Each side is raised to at least 300, then both are reduced by one factor to fit 1920 x 1080. A
// 3840 x 2160 project gives 1920 x 1080 and factor 0.5; a 200 x 100 one gives 300 x 300 and factor
// 1, since the raising does not enter the factor.
QSize CMoLayerRenderer::TextEffectCanvas(QSize project, float* factor)
{
    int w = std::max(project.width(), 300), h = std::max(project.height(), 300);
    float f = 1.0f;
    if (w > 1920 || h > 1080) {
        f = std::min(1920.0f / float(w), 1080.0f / float(h));
        w = int(float(w) * f);
        h = int(float(h) * f);
    }
    if (factor)
        *factor = f;
    return QSize(w, h);
}

// Lays the text out, places it on the effect canvas, has the layer draw its effects around it and
// cuts the result to the project's part. The picture is in canvas pixels, which placedTextPicture
// converts back. The shift is zeroed first, so a return without a picture before the placement
// leaves no old value behind.
gfx::BitmapPtr CMoLayerRenderer::RenderTextLayerImage(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                                      QPoint offset, float scale, QSize project, double time,
                                                      gfx::PointF* shift)
{
    if (shift)
        *shift = gfx::PointF{};
    const LayerManagerPtr manager = manager_;
    if (!manager || !wrapper || !wrapper->GetDeviceContext() || !manager->IsTextLayer(key) || project.isEmpty())
        return nullptr;
    float f = 1.0f;
    const QSize canvas = TextEffectCanvas(project, &f);

    int pooled = 0;
    const LayerDrawContext context = MakeLayerDrawContext(wrapper, nullptr, project, scale, offset, time, &pooled);
    gfx::BitmapPtr text = manager->RenderLayer(key, context, 1.0f);
    if (!text)
        return nullptr;
    // Asked for after RenderLayer, because the placement depends on the picture the layer has just
    // laid out.
    LayerTransformState state = manager->GetLayerTransformState(key, canvas, time, f);
    gfx::Matrix4x4F& m = state.matrix;
    // A flat placement keeps its pixels when its translation changes by
    // whole pixels: the part of a pixel is left to the caller's drawing.
    if (shift && m._13 == 0 && m._14 == 0 && m._23 == 0 && m._24 == 0 && m._44 == 1 && std::isfinite(m._41)
        && std::isfinite(m._42)) {
        // A translation of 10.3 is drawn at 10 and leaves a shift of about 0.3, so 11.3 needs the
        // same text pixels one place further on. The matrix is a reference into state, so the
        // rounded values are those PlaceTextPicture uses.
        const float x = std::round(m._41), y = std::round(m._42);
        *shift = gfx::PointF{m._41 - x, m._42 - y};
        m._41 = x;
        m._42 = y;
    }
    const gfx::BitmapPtr placed = PlaceTextPicture(wrapper, text, canvas, state);
    // Handed back before the result is checked, so that the text picture returns to the pool even
    // when placing it failed.
    returnPooled(wrapper, text, pooled);
    if (!placed)
        return nullptr;
    gfx::BitmapPtr drawn = manager->LayoutTextLayer(key, wrapper, placed, canvas, f);
    if (!drawn)
        return nullptr;

    // The project lies at the canvas's centre; a canvas raised to 300
    // pixels keeps only that part.
    const QSize cut(std::min(canvas.width(), std::max(1, int(std::lround(float(project.width()) * f)))),
                    std::min(canvas.height(), std::max(1, int(std::lround(float(project.height()) * f)))));
    // The usual case: the canvas was not raised to 300, and the picture is returned without
    // another copy.
    if (cut == QSize(int(drawn->width()), int(drawn->height())))
        return drawn;
    gfx::BitmapPtr out = CreateSolidD2DBitmap(wrapper, cut, gfx::ColorF{0, 0, 0, 0});
    if (!out)
        return nullptr;
    const float dx = float(int(drawn->width()) - cut.width()) / 2.0f;
    const float dy = float(int(drawn->height()) - cut.height()) / 2.0f;
    pimage::LayerCompositeParams p;
    p.wrapper = wrapper;
    p.background = out;
    p.layer = drawn;
    p.layerTransform = gfx::Matrix4x4FromMatrix3x2(gfx::Matrix3x2F{1, 0, 0, 1, -dx, -dy});
    p.targetRect = QRect(QPoint(0, 0), cut);
    p.destinationRect = gfx::RectF{0, 0, float(drawn->width()), float(drawn->height())};
    p.scaled = 1;
    p.maskSize = {std::uint32_t(drawn->width()), std::uint32_t(drawn->height())};
    return pimage::ComposeLayerImage(p);
}

// Gives the text in its place and tells how many project pixels one of its pixels covers. The
// plain road draws at project size with factors of 1 and no shift. For text with effects a 3840
// wide project over a 1920 wide picture gives 2. Unlike shift, fx and fy must not be null.
gfx::BitmapPtr CMoLayerRenderer::placedTextPicture(const pimage::CDirect2DContextWrapperPtr& wrapper, LayerKey key,
                                                   const gfx::BitmapPtr& target, QPoint offset, float scale,
                                                   QSize project, double time, float* fx, float* fy,
                                                   gfx::PointF* shift)
{
    if (shift)
        *shift = gfx::PointF{};
    const LayerManagerPtr manager = manager_;
    *fx = 1.0f;
    *fy = 1.0f;
    if (!manager || !wrapper || project.isEmpty())
        return nullptr;
    if (manager->LayerHasTextEffects(key)) {
        gfx::BitmapPtr picture = RenderTextLayerImage(wrapper, key, offset, scale, project, time, shift);
        // Taken from the finished picture's size and not from the canvas factor, because that size
        // was rounded and cut.
        if (picture) {
            *fx = float(project.width()) / float(picture->width());
            *fy = float(project.height()) / float(picture->height());
        }
        return picture;
    }
    int pooled = 0;
    const LayerDrawContext context = MakeLayerDrawContext(wrapper, target, project, scale, offset, time, &pooled);
    gfx::BitmapPtr text = manager->RenderLayer(key, context, 1.0f);
    if (!text)
        return nullptr;
    // The placement follows the picture the layer has just laid out.
    gfx::BitmapPtr picture = PlaceTextPicture(wrapper, text, project, manager->GetLayerTransformState(key, project, time, 1.0f));
    returnPooled(wrapper, text, pooled);
    return picture;
}

// Draws a track's text onto the target, which stays as it is when the track has no active text or
// no picture can be made. It repeats the checks of renderTrack, so it does not depend on being
// called from there.
void CMoLayerRenderer::RenderTextLayer(const pimage::CDirect2DContextWrapperPtr& wrapper, int track,
                                       gfx::BitmapPtr& target, QRect rect, QPoint offset, float scale, QSize project,
                                       double time)
{
    const LayerManagerPtr manager = manager_;
    if (!target || !manager || !wrapper || project.isEmpty())
        return;
    const int index = manager->GetLayerIndexAt(track, time);
    const LayerKey key = MakeLayerKey(track, index);
    if (index < 0 || !manager->IsLayerActiveAt(key, time) || !manager->IsTextLayer(key))
        return;
    if (const std::shared_ptr<CTransitionProperty> transition = drawnTransitionAt(*manager, key, time)) {
        RenderLayerInTransition(wrapper, key, transition, target, rect, offset, scale, project, time);
        return;
    }
    const FilterEffectChains chains = BuildFilterEffectChains(wrapper, manager, key, 1.0f, scale, time);

    float fx = 1.0f, fy = 1.0f;
    gfx::PointF shift;
    const gfx::BitmapPtr picture =
        placedTextPicture(wrapper, key, target, offset, scale, project, time, &fx, &fy, &shift);
    if (!picture)
        return;

    // The opacity is read from a state at project size, separately from the one used to place the
    // text, and is applied once, in the final blend.
    const float opacity = manager->GetLayerTransformState(key, project, time, 1.0f).opacity / 100.0f;
    gfx::Matrix4x4F toProject = moLayerRendererDiagonal(fx, fy);
    // The shift is in picture pixels, while the translation of this matrix acts after its scaling,
    // so it is multiplied too: 0.3 at a factor of 2 is 0.6 project pixels, and 0.3 in an output at
    // scale 0.5.
    toProject._41 = shift.x * fx;
    toProject._42 = shift.y * fy;
    const gfx::Matrix4x4F place = MultiplyMatrix4x4F(toProject, scaleThenOffset(scale, offset));
    pimage::LayerCompositeParams p;
    p.wrapper = wrapper;
    p.opacity = opacity;
    p.blendMode = manager->GetLayerBlendMode(key);
    p.background = target;
    p.layer = picture;
    if (!chains.image->empty())
        p.effectChains = chains.image;
    if (!chains.backdrop->empty()) {
        p.underLayerChains = chains.backdrop;
        // The backdrop matrix works in project pixels: a picture drawn on a
        // reduced effect canvas is brought to the project's size first.
        p.underLayerTransform = MultiplyMatrix4x4F(
            toProject, MultiplyMatrix4x4F(manager->GetLayerBackdropMatrix(key, project, time), scaleThenOffset(scale, offset)));
    }
    p.layerTransform = place;
    p.targetRect = QRect(0, 0, rect.width(), rect.height());
    p.destinationRect = gfx::RectF{0, 0, float(picture->width()), float(picture->height())};
    // A text covers a small part of its frame-size picture: without
    // filters, whose results may reach past the text, only that part is
    // drawn.
    if (chains.image->empty() && chains.backdrop->empty()) {
        // A picture without ink needs no blend at all, and the target stays the bitmap it was.
        const QRect ink = InkBounds(*picture);
        if (ink.isEmpty())
            return;
        // QRect's right and bottom name the last pixel inside, and the rectangle here ends after
        // it: ink from 10 with a width of 5 has right 14 and ends at 15.
        p.destinationRect = gfx::RectF{float(ink.left()), float(ink.top()), float(ink.right() + 1), float(ink.bottom() + 1)};
    }
    p.scaled = 1;
    p.maskSize = {std::uint32_t(picture->width()), std::uint32_t(picture->height())};
    target = pimage::ComposeLayerImage(p);
}
