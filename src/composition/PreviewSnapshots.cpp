/*
 * Renders a single layer or the whole current frame into a bitmap and writes it as a PNG or JPG
 * file. For an element, the layer is drawn alone at its own start time, composed over a background
 * through its transform and the output scale, and saved; text with effects takes a detour through
 * a larger canvas first. For the current frame, the preview's own renderer composes the whole
 * stack at the playhead. Bitmaps are composed bottom row first, so both save paths flip the result
 * upright before WriteImageFile.
 */
#include "composition/PreviewSnapshots.h"

#include "composition/CMoEditablePreviewController.h"
#include "composition/CMoImageLayer.h"
#include "core/COptions.h"
#include "core/CWatermarkOptions.h"
#include "document/CProject.h"
#include "model/CTDocument.h"
#include "pimage/DIBInterchange.h"
#include "pimage/LayerComposition.h"
#include "plugins/ImageLoading.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

gfx::Matrix4x4F previewSnapshotsDiagonal(float x, float y)
{
    gfx::Matrix4x4F m;
    m._11 = x;
    m._22 = y;
    return m;
}

// The lowest byte is red and the third is blue: 0x0080FF gives red 1.0, green 0.502 and blue 0.
// The top byte is ignored, as alpha comes from the caller.
gfx::ColorF colourOf(std::uint32_t colorref, float alpha)
{
    return gfx::ColorF{float(colorref & 0xFF) / 255.0f, float((colorref >> 8) & 0xFF) / 255.0f,
                       float((colorref >> 16) & 0xFF) / 255.0f, alpha};
}

// Composes a layer picture over the target through a transform.
gfx::BitmapPtr composeOver(const pimage::CDirect2DContextWrapperPtr& wrapper, const gfx::BitmapPtr& target,
                           const gfx::BitmapPtr& layer, const gfx::Matrix4x4F& transform, gfx::RectF source,
                           float opacity, int blend)
{
    // Both pictures must exist, as their sizes are read here. The source part of the layer goes in
    // as destinationRect, and callers go on with the returned bitmap, not with the target they
    // passed.
    pimage::LayerCompositeParams p;
    p.wrapper = wrapper;
    p.background = target;
    p.layer = layer;
    p.opacity = opacity;
    p.blendMode = blend;
    p.layerTransform = transform;
    p.targetRect = QRect(0, 0, target->width(), target->height());
    p.destinationRect = source;
    p.scaled = 1;
    p.maskSize = {std::uint32_t(layer->width()), std::uint32_t(layer->height())};
    return pimage::ComposeLayerImage(p);
}

gfx::RectF whole(const gfx::BitmapPtr& b)
{
    return gfx::RectF{0, 0, float(b->width()), float(b->height())};
}

// The part of a layer's picture its state draws, in the picture's rows.
gfx::RectF stateSource(const LayerTransformState& state, const gfx::BitmapPtr& picture, bool topDown)
{
    const gfx::RectF& d = state.destination;
    // An empty or inverted rectangle means the whole picture. The negated comparisons send NaN
    // edges the same way.
    if (!(d.right > d.left) || !(d.bottom > d.top))
        return whole(picture);
    if (!topDown)
        return d;
    // Mirrors the rows: in a picture 100 high, rows 10 to 30 become 70 to 90.
    const float h = float(picture->height());
    return gfx::RectF{d.left, h - d.bottom, d.right, h - d.top};
}

// A top-down text picture into the bottom-up space: the flip comes first.
gfx::Matrix4x4F flipThen(const gfx::BitmapPtr& picture, const gfx::Matrix4x4F& then)
{
    // Maps y to height - y, so in a picture 50 high y = 10 lands at 40. The flip has to be applied
    // in the picture's own pixels, before the layer's transform moves or scales it.
    const gfx::Matrix3x2F flip{1, 0, 0, -1, 0, float(picture->height())};
    return MultiplyMatrix4x4F(gfx::Matrix4x4FromMatrix3x2(flip), then);
}

gfx::BitmapPtr renderAlone(CMoMultiLayerManager& manager, LayerKey key, const pimage::CDirect2DContextWrapperPtr& wrapper,
                           QSize project, double time, int* pooled)
{
    // The stack's lock is held only while the layer draws itself.
    std::lock_guard<std::recursive_mutex> lock(manager.Lock());
    LayerDrawContext context;
    context.wrapper = wrapper;
    context.projectSize = project;
    context.time = time;
    // The caller starts this at 0; a nonzero value afterwards makes RenderSnapshot hand the
    // picture back to the wrapper for reuse.
    context.pooled = pooled;
    return manager.RenderLayer(key, context, 1.0f);
}

// Snapshots show a layer as it is at its start, wherever the playhead stands. A missing layer
// counts as time 0.
double layerTime(CMoMultiLayerManager& manager, LayerKey key)
{
    const MoLayerPtr layer = manager.GetLayer(key);
    return layer ? layer->GetStartTime() : 0.0;
}

} // namespace

// Takes an upright picture and returns 1 only when the file was saved. The suffix alone chooses
// the format, in either case of letters, and anything but png, jpg or jpeg returns 0 before any
// conversion.
int WriteImageFile(const QString& path, const QImage& picture, CPlugInManager* manager)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    QString format;
    QImage image;
    if (ext == QLatin1String("png")) {
        format = QStringLiteral("PNG");
        // PNG keeps the alpha channel; the JPG branch below converts to a format without one.
        image = picture.convertToFormat(QImage::Format_ARGB32);
    } else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) {
        format = QStringLiteral("JPG");
        image = picture.convertToFormat(QImage::Format_RGB32);
    } else {
        return 0;
    }
    if (image.isNull())
        return 0;
    // The picture's rows go bottom row first, as every picture of ours.
    const pimage::CDIBRef dib = pimage::GetDIBFromQImage(image.mirrored(false, true));
    if (dib.IsEmpty())
        return 0;
    QString error;
    return SaveImageFile(path, dib, format, 95, &error, manager) ? 1 : 0;
}

// Fits the canvas's shape into the requested box, enlarging it if the box is larger; a request of
// 0x0 means the canvas size at scale 1. Either scale pointer may be null.
QSize ElementImageOutputSize(QSize requested, QSize canvas, float* scaleX, float* scaleY)
{
    const int w = std::max(1, canvas.width()), h = std::max(1, canvas.height());
    if (requested.width() == 0 && requested.height() == 0) {
        if (scaleX)
            *scaleX = 1.0f;
        if (scaleY)
            *scaleY = 1.0f;
        return {w, h};
    }
    const double s = std::min(double(requested.width()) / w, double(requested.height()) / h);
    // Rounds to the nearest pixel and keeps each side at least 1. A 100x100 request for a
    // 1920x1080 canvas gives 100x56.
    const QSize out(std::max(1, int(w * s + 0.5)), std::max(1, int(h * s + 0.5)));
    // The scales come from the rounded size, not from s, so that the scaled canvas fills the
    // output exactly: in that example scaleY is 56/1080, slightly less than s.
    if (scaleX)
        *scaleX = float(out.width()) / float(w);
    if (scaleY)
        *scaleY = float(out.height()) / float(h);
    return out;
}

// Effects are laid out on a canvas of at least 300 a side with the project in its middle. A
// 200x400 project gets a 300x400 canvas and the part at (50, 0); a project of 300 or more on both
// sides gets its own size and no offset.
TextEffectsSnapshotArea TextEffectsSnapshotAreaFor(QSize project)
{
    TextEffectsSnapshotArea a;
    a.canvas = QSize(std::max(project.width(), 300), std::max(project.height(), 300));
    const int dx = int((a.canvas.width() - project.width()) * 0.5);
    const int dy = int((a.canvas.height() - project.height()) * 0.5);
    a.projectPart = QRect(dx, dy, project.width(), project.height());
    return a;
}

// Draws the text, places it on a transparent effect canvas, lets the layer lay out its effects
// over that, cuts out the project's part and scales it into the target. Any step that fails
// returns null. The output scale is applied only at the end, so the effects are laid out at
// project size whatever size is asked for.
gfx::BitmapPtr RenderTextEffectsSnapshot(CMoLayerRenderer& renderer, const pimage::CDirect2DContextWrapperPtr& wrapper,
                                         LayerKey key, QRect target, float scaleX, float scaleY, QSize project)
{
    const LayerManagerPtr manager = renderer.GetLayerManager();
    if (!manager || !wrapper || LayerKeyTrack(key) < 0 || LayerKeyLayer(key) < 0 || !manager->IsTextLayer(key))
        return nullptr;
    const double time = layerTime(*manager, key);
    int pooled = 0;
    const gfx::BitmapPtr text = renderAlone(*manager, key, wrapper, project, time, &pooled);
    if (!text)
        return nullptr;
    const TextEffectsSnapshotArea area = TextEffectsSnapshotAreaFor(project);
    gfx::BitmapPtr placed = CreateSolidD2DBitmap(wrapper, area.canvas, gfx::ColorF{0, 0, 0, 0});
    if (!placed)
        return nullptr;
    // The state is asked for the effect canvas, not the project, because the text is placed on
    // that canvas and the project's part is cut from it later.
    const LayerTransformState state = manager->GetLayerTransformState(key, area.canvas, time, 1.0f);
    // Drawn at full opacity: RenderSnapshot applies the layer's opacity when it composes the
    // finished image.
    placed = composeOver(wrapper, placed, text, flipThen(text, state.matrix), stateSource(state, text, true), 1.0f,
                         manager->GetLayerBlendMode(key));
    if (!placed)
        return nullptr;
    const gfx::BitmapPtr effects = manager->LayoutTextLayer(key, wrapper, placed, area.canvas, 1.0f);
    if (!effects)
        return nullptr;
    gfx::BitmapPtr out = CreateSolidD2DBitmap(wrapper, target.size(), gfx::ColorF{0, 0, 0, 0});
    if (!out)
        return nullptr;
    gfx::BitmapPtr part = effects;
    if (area.canvas != project) {
        // A project smaller than the effect canvas takes its middle.
        part = CreateSolidD2DBitmap(wrapper, project, gfx::ColorF{0, 0, 0, 0});
        if (!part)
            return nullptr;
        // The far edges are left + width and top + height, as the copy's rectangle excludes its
        // right and bottom edges while QRect's right() and bottom() are one less.
        const gfx::RectU from{std::uint32_t(area.projectPart.left()), std::uint32_t(area.projectPart.top()),
                              std::uint32_t(area.projectPart.left() + project.width()),
                              std::uint32_t(area.projectPart.top() + project.height())};
        const gfx::PointF to{0, 0};
        // A negative result is a failed copy.
        if (part->CopyFromBitmap(&to, *effects, &from) < 0)
            return nullptr;
    }
    return composeOver(wrapper, out, part, previewSnapshotsDiagonal(scaleX, scaleY), whole(part), 1.0f, 0);
}

// Draws only the layer at track 0, index 0, so the stack handed in must hold the wanted layer
// there. The result has the target's size, with the background wherever the layer leaves it
// visible; null means that something was missing or failed.
gfx::BitmapPtr RenderSnapshot(CMoLayerRenderer& renderer, const pimage::CDirect2DContextWrapperPtr& wrapper,
                              QRect target, float scaleX, float scaleY, QSize project, gfx::ColorF background)
{
    const LayerManagerPtr manager = renderer.GetLayerManager();
    if (!manager || !wrapper || !wrapper->GetDeviceContext())
        return nullptr;
    gfx::BitmapPtr out = CreateSolidD2DBitmap(wrapper, target.size(), background);
    if (!out)
        return nullptr;
    const LayerKey key = MakeLayerKey(0, 0);
    if (!manager->GetLayer(key))
        return nullptr;
    const double time = layerTime(*manager, key);
    const LayerTransformState state = manager->GetLayerTransformState(key, project, time, 1.0f);
    // The state's opacity is a percentage: 50 becomes 0.5.
    const float opacity = state.opacity / 100.0f;
    const int blend = manager->GetLayerBlendMode(key);
    if (manager->IsTextLayer(key) && manager->LayerHasTextEffects(key)) {
        const gfx::BitmapPtr image =
            RenderTextEffectsSnapshot(renderer, wrapper, key, target, scaleX, scaleY, project);
        if (!image)
            return nullptr;
        // The effects image already has the target's size and scale, so it goes on with the
        // identity transform; only opacity and blend mode are left to apply.
        return composeOver(wrapper, out, image, gfx::Matrix4x4F::Identity(), whole(image), opacity, blend);
    }
    int pooled = 0;
    gfx::BitmapPtr picture = renderAlone(*manager, key, wrapper, project, time, &pooled);
    if (!picture)
        return nullptr;
    // Text comes top-down; every other layer is already in the bottom-up space.
    const bool topDown = manager->IsTextLayer(key) != 0;
    // Placement comes first, in project pixels, and the output scale second: with a scale of 0.5,
    // an offset of 100 lands at 50. The other order would leave the offset unscaled.
    const gfx::Matrix4x4F placeAndScale = MultiplyMatrix4x4F(state.matrix, previewSnapshotsDiagonal(scaleX, scaleY));
    const gfx::BitmapPtr composed = composeOver(wrapper, out, picture, topDown ? flipThen(picture, placeAndScale) : placeAndScale,
                                                stateSource(state, picture, topDown), opacity, blend);
    // The picture may be reused once it is returned, so this waits until the composition has read
    // it.
    if (pooled) {
        wrapper->ReturnReusableBitmap(picture);
        wrapper->RecycleReturnedBitmaps();
    }
    return composed;
}

int SaveCurrentFrame(const FrameSnapshotInput& input, const QString& path, CPlugInManager* manager)
{
    // An empty canvas is refused here, before a context is made.
    if (!input.renderer || !input.renderer->GetLayerManager() || input.canvas.isEmpty())
        return 0;
    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    if (!wrapper)
        return 0;
    // The canvas's own stack, which holds the pictures the preview put on
    // screen for this time, composed as the canvas composes it.
    wrapper->BeginDraw();
    const gfx::BitmapPtr frame = input.renderer->RenderFrame(wrapper, QRect(QPoint(0, 0), input.canvas), QPoint(0, 0),
                                                             1.0f, input.canvas, input.time, input.watermark,
                                                             input.background);
    // Ends the drawing even when no frame came, so that BeginDraw is always matched.
    wrapper->EndDraw();
    if (!frame)
        return 0;
    // The composed picture is bottom-up; the file is written upright.
    return WriteImageFile(path, frame->image().mirrored(false, true), manager);
}

int SaveCurrentFrame(CMoEditablePreviewController& controller, CTDocument& document, const QString& path)
{
    const std::shared_ptr<CProject> project = CProject::Current();
    FrameSnapshotInput input;
    if (project) {
        input.canvas = QSize(project->canvasWidth, project->canvasHeight);
        input.background = colourOf(project->backgroundColor, 1.0f);
    }
    input.renderer = controller.GetRenderer();
    // Without a playhead the frame at time 0 is saved.
    input.time = document.GetPlayheadItem() ? document.GetPlayheadItem()->time : 0.0;
    {
        // The block ends the options guard's life before the frame is rendered and written, which
        // can take long.
        auto watermark = LockOptions<CWatermarkOptions>();
        if (CWatermarkOptions* w = watermark.Get())
            input.watermark = w->enabled;
    }
    return SaveCurrentFrame(input, path);
}

// On entry size holds the box asked for, with 0x0 for the canvas size; on return it holds the size
// used. It is written before rendering, so it can change even when the result is 0.
int SaveElementImage(const LayerManagerPtr& layers, const LayerManagerPtr& live, const CTElement* element,
                     const QString& path, int size[2], QSize canvas, CPlugInManager* manager)
{
    if (!layers || !size || canvas.isEmpty())
        return 0;
    // When a live stack is given, the element must still have a layer in it. The picture itself is
    // drawn from layers, not from live.
    if (live && !live->GetLayerByElement(element))
        return 0;
    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    if (!wrapper)
        return 0;
    float sx = 1, sy = 1;
    const QSize out = ElementImageOutputSize(QSize(size[0], size[1]), canvas, &sx, &sy);
    size[0] = out.width();
    size[1] = out.height();
    // A renderer of its own, so that the preview's renderer keeps its stack.
    CMoLayerRenderer renderer;
    renderer.SetLayerManager(layers);
    // The background is fully transparent, so a PNG shows the element alone.
    const gfx::BitmapPtr image =
        RenderSnapshot(renderer, wrapper, QRect(QPoint(0, 0), out), sx, sy, canvas, gfx::ColorF{0, 0, 0, 0});
    if (!image)
        return 0;
    return WriteImageFile(path, image->image().mirrored(false, true), manager);
}
