/*
 * Turns the document's tracks and elements into a layer manager for the canvas, and keeps those
 * layers placed as the canvas, view or tool changes. BuildEditableLayers creates the manager and
 * the first scales and offsets; MakePreviewCommand bundles it with the play range, playhead and
 * selection. Afterwards RefitLayers recentres the layers on a new canvas size and, if one moved,
 * has UpdateLayerOutlines recompute the corner points in view coordinates. Pictures of reduced
 * size are scaled to cover the area that the full-size ones would.
 */
#include "composition/EditableLayers.h"

#include "composition/CMoImageLayer.h"

#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CImageProperty.h"
#include "pimage/CDIBFactory.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

pimage::CDIBRef blank(QSize size)
{
    pimage::CDIBFactoryHandle f = pimage::GetDIBFactoryHandle();
    if (!f || size.width() <= 0 || size.height() <= 0)
        return pimage::CDIBRef();
    pimage::CDIBRef dib = f->GetDIB(size.width(), size.height(), 32);
    // Cleared row by row through GetRow, so nothing is assumed about the distance between rows; 32
    // bits make 4 bytes a pixel.
    if (!dib.IsEmpty())
        for (int y = 0; y < size.height(); ++y)
            std::memset(dib->GetRow(y), 0, std::size_t(size.width()) * 4);
    return dib;
}

void fitSource(LayerSource& info, QSize a, QSize b, QSize canvas)
{
    int offset[2] = {0, 0};
    CalcFitToCanvas(a, b, &info.scaleX, &info.scaleY, offset, 1, canvas);
    info.offset = QPoint(offset[0], offset[1]);
}

// A media picture of size `size` shown as its full-size content would be.
void fitProxy(LayerSource& info, const CTMedia& media, QSize size, QSize canvas)
{
    float sx = 1, sy = 1;
    int offset[2] = {0, 0};
    const QSize content = media.GetContentSize();
    // First the full-size content is fitted to find the area it would cover, then the smaller
    // picture is stretched onto that area. Content of 1920x1080 on a 960x540 canvas fits at 0.5
    // and shows as 960x540, so a 480x270 picture gets a scale of 2.
    CalcFitToCanvas(content, media.GetMediaSize(), &sx, &sy, offset, 1, canvas);
    const QSize shown(int(float(content.width()) * sx), int(float(content.height()) * sy));
    CalcScaleToSize(shown, size, &info.scaleX, &info.scaleY, offset, canvas);
    info.offset = QPoint(offset[0], offset[1]);
}

void overlayCover(QSize bitmap, float p, QSize canvas, float* sx, float* sy, QPoint* offset)
{
    int o[2] = {0, 0};
    if (p != 1.0f) {
        const float s = std::max(float(canvas.width()) / 1920.0f, float(canvas.height()) / 1080.0f);
        // A 1920x1080 frame is enlarged to cover the canvas and the bitmap is stretched onto it.
        // On a 1920x2160 canvas s is 2 and the frame 3840x2160, so a 960x540 bitmap gets a scale
        // of 4 and an x offset of -960.
        CalcScaleToSize(QSize(int(1920 * s), int(1080 * s)), bitmap, sx, sy, o, canvas);
    } else {
        // The bitmap's sides are divisors here, so callers must rule out an empty one first.
        const float s = std::max(float(canvas.width()) / float(bitmap.width()),
                                 float(canvas.height()) / float(bitmap.height()));
        *sx = *sy = s;
        o[0] = (canvas.width() - int(float(bitmap.width()) * s)) / 2;
        o[1] = (canvas.height() - int(float(bitmap.height()) * s)) / 2;
    }
    *offset = QPoint(o[0], o[1]);
}

} // namespace

pimage::CDIBRef ZeroFilledPicture(QSize size)
{
    return blank(size);
}

void CalcFitToCanvas(QSize a, QSize b, float* scaleX, float* scaleY, int offset[2], int fitOnly, QSize canvas)
{
    const int W = canvas.width(), H = canvas.height();
    *scaleX = *scaleY = 1.0f;
    offset[0] = offset[1] = 0;
    if (a.width() <= 0 || a.height() <= 0)
        return;
    float s = 1.0f;
    if (fitOnly) {
        // The target is b only if it is smaller than the canvas both ways, and a source at least
        // as large as b both ways then keeps scale 1. On a 1920x1080 canvas with b 640x480, a
        // 320x240 source gets scale 2 and offset 640, 300.
        const bool intoB = b.width() < W && b.height() < H;
        const QSize target = intoB ? b : QSize(W, H);
        if (!intoB || a.width() < b.width() || a.height() < b.height())
            s = std::min(float(target.width()) / float(a.width()), float(target.height()) / float(a.height()));
    } else {
        // The larger ratio covers the canvas and the overflow is centred by a negative offset:
        // 960x960 on 1920x1080 gives scale 2 and offset 0, -420.
        s = std::max(float(W) / float(a.width()), float(H) / float(a.height()));
    }
    *scaleX = *scaleY = s;
    offset[0] = (W - int(float(a.width()) * s)) / 2;
    offset[1] = (H - int(float(a.height()) * s)) / 2;
}

// Stretches the image onto the target with a separate ratio for each axis, so its aspect may
// change, and centres the target on the canvas. The size check keeps a zero side from becoming a
// divisor.
void CalcScaleToSize(QSize target, QSize image, float* scaleX, float* scaleY, int offset[2], QSize canvas)
{
    *scaleX = *scaleY = 1.0f;
    offset[0] = offset[1] = 0;
    if (target == image || image.width() <= 0 || image.height() <= 0)
        return;
    *scaleX = float(target.width()) / float(image.width());
    *scaleY = float(target.height()) / float(image.height());
    offset[0] = (canvas.width() - target.width()) / 2;
    offset[1] = (canvas.height() - target.height()) / 2;
}

bool IsIdentityMatrix4x4(const gfx::Matrix4x4F& m)
{
    // The comparison is exact: a matrix that is off by a rounding error counts as a transform.
    return m == gfx::Matrix4x4F::Identity();
}

std::shared_ptr<CMoMultiLayerManager> BuildEditableLayers(const CTDocument& document, const EditableLayerSources& src)
{
    LayerManagerServices services = src.services;
    if (!services.canvasSize) {
        const QSize canvas = src.canvas;
        // The size is captured by value, so the function stays valid after src is gone.
        services.canvasSize = [canvas] { return canvas; };
    }
    auto manager = std::make_shared<CMoMultiLayerManager>(services);
    const int n = document.GetChildCount();
    const float p = src.proxyFactor;
    int j = 0;
    // Children are taken from the last down to 1, and child 0 is left out. j advances even for a
    // child that is skipped, so track numbers follow child positions: with four children, 3, 2 and
    // 1 become tracks 0, 1 and 2.
    for (int i = n - 1; i >= 1; --i, ++j) {
        auto track = std::dynamic_pointer_cast<CTContainer>(document.GetChild(i));
        if (!track)
            continue;
        manager->AddTrack(j);
        // A disabled track keeps its number in the manager but gets no layers.
        if (!track->IsEnabled()) {
            manager->DisableTrack(j);
            continue;
        }
        for (int k = 0; k < track->GetChildCount(); ++k) {
            const ElementPtr e = track->GetChild(k);
            if (!e)
                continue;
            const auto* media = dynamic_cast<const CTMedia*>(e.get());
            if (e->IsMediaElement() && media && media->IsMediaMissing())
                continue;
            // Caught for each element, so that one failure leaves out that element and the rest of
            // the track is still built.
            try {
                LayerSource info;
                info.element = e;
                int pending = 1;
                switch (e->GetTypeCode()) {
                case ElementTypeCode::Image: {
                    info.kind = LayerKind::Image;
                    pending = 0;
                    const QSize size = media ? media->GetPreviewSize(p) : QSize();
                    info.image = src.stillPicture ? src.stillPicture(*e, size) : pimage::CDIBRef();
                    // Without a still the layer holds the size alone: its
                    // pixels come with the frame that shows it.
                    const QSize shown = info.image.IsEmpty() ? size : info.image->GetSize();
                    if (info.image.IsEmpty())
                        info.size = size;
                    if (!shown.isEmpty() && media) {
                        if (p == 1.0f)
                            fitSource(info, shown, media->GetMediaSize(), src.canvas);
                        else
                            fitProxy(info, *media, shown, src.canvas);
                    }
                    break;
                }
                case ElementTypeCode::Video: {
                    info.kind = LayerKind::Video;
                    // A video layer gets only its size and placement here, never a picture.
                    const QSize size = p == 1.0f ? e->GetContentSize() : (media ? media->GetPreviewSize(p) : QSize());
                    info.size = size;
                    if (!size.isEmpty() && media) {
                        if (p == 1.0f)
                            fitSource(info, size, media->GetDisplaySize(), src.canvas);
                        else
                            fitProxy(info, *media, size, src.canvas);
                    }
                    break;
                }
                case ElementTypeCode::Overlay: {
                    info.kind = LayerKind::Overlay;
                    // Adding 0.5 rounds to the nearest pixel: a factor of 0.25 gives 480x270. A
                    // factor outside the open range 0 to 1 gives the full 1920x1080.
                    const QSize size = p > 0 && p < 1 ? QSize(int(1920 * p + 0.5f), int(1080 * p + 0.5f))
                                                      : QSize(1920, 1080);
                    info.image = blank(size);
                    if (!info.image.IsEmpty())
                        overlayCover(size, p, src.canvas, &info.scaleX, &info.scaleY, &info.offset);
                    break;
                }
                case ElementTypeCode::Annotation: {
                    info.kind = LayerKind::Annotation;
                    // A quarter of each side: 480x270 on a 1920x1080 canvas. Passing that size as
                    // both source and target keeps the scale at 1, so the call only centres it, at
                    // 720, 405.
                    const QSize size(int(float(src.canvas.width()) * 0.25f), int(float(src.canvas.height()) * 0.25f));
                    info.image = blank(size);
                    if (!info.image.IsEmpty())
                        fitSource(info, size, size, src.canvas);
                    break;
                }
                case ElementTypeCode::Caption: info.kind = LayerKind::Caption; break;
                case ElementTypeCode::Text: info.kind = LayerKind::Text; break;
                // This continues the element loop, so a type not listed above never reaches
                // AddLayer.
                default: continue;
                }
                manager->AddLayer(info, j, pending);
            } catch (const std::exception& ex) {
                platform::traceWarning(QStringLiteral("An element was left out of the canvas: %1").arg(QString::fromUtf8(ex.what())));
            }
        }
    }
    return manager;
}

std::unique_ptr<PreviewCommand> MakePreviewCommand(CTDocument& document, const EditableLayerSources& sources,
                                                   int clearFrameCache)
{
    auto command = std::make_unique<PreviewCommand>();
    int selected = -1;
    command->option = document.BuildPlayOption(&selected);
    command->layers = BuildEditableLayers(document, sources);
    document.GetPlayRange(&command->range.start, &command->range.end);
    command->range.playhead = document.GetPlayheadItem() ? document.GetPlayheadItem()->time : 0.0;
    command->seek = 1;
    command->clearFrameCache = clearFrameCache;
    // selected stays -1 unless BuildPlayOption sets it, and then the command's selection is left
    // at its default.
    if (selected >= 0)
        command->select = document.FindById(selected);
    return command;
}

void UpdateLayerOutlines(CMoMultiLayerManager& manager, const LayerViewPlacement& view, QSize canvas, double playhead)
{
    const float zoom = float(view.zoomNumerator) / float(std::max(1, view.zoomDenominator));
    for (const MoLayerPtr& layer : manager.GetAllLayers()) {
        // Caption and overlay layers get no outline points; UpdateAlignmentTargets leaves them out
        // as well.
        if (!layer || layer->IsCaptionLayer() || layer->IsOverlayLayer())
            continue;
        const QRect r = layer->GetDIBRect(0);
        if (r.isEmpty())
            continue;
        const float h = float(r.height());
        gfx::Matrix4x4F m = layer->GetTransformState(canvas, playhead, 1.0f).matrix;
        gfx::Matrix4x4F shift;
        // The matrix works on an upward axis. With this shift, turning y back by h below yields
        // the canvas height minus the point's height, its distance from the canvas top. For a
        // canvas of 1080, h of 270 and a height of 500, the shift of -810 gives -310, and 270 +
        // 310 is 580.
        shift._42 = h - float(canvas.height());
        m = MultiplyMatrix4x4F(m, shift);
        gfx::PointF corners[4] = {{float(r.left()), float(r.top())},
                                  {float(r.left() + r.width()), float(r.top())},
                                  {float(r.left() + r.width()), float(r.top() + r.height())},
                                  {float(r.left()), float(r.top() + r.height())}};
        std::vector<gfx::PointF> points;
        for (gfx::PointF c : corners) {
            if (!IsIdentityMatrix4x4(m)) {
                const gfx::PointF t = gfx::TransformPoint4x4(m, gfx::PointF{c.x, h - c.y});
                c = gfx::PointF{t.x, h - t.y};
            }
            // Zoom comes first, then scroll and origin in view pixels: x 100 at zoom 0.5, with
            // scroll 20 and origin 10, lands at 40.
            points.push_back(gfx::PointF{c.x * zoom - float(view.scroll.x() - view.origin.x()),
                                         c.y * zoom - float(view.scroll.y() - view.origin.y())});
        }
        points.push_back(gfx::PointF{points[0].x + (points[1].x - points[0].x) * 0.5f,
                                     points[0].y + (points[2].y - points[1].y) * 0.5f});
        // The points are worked out before the lock is taken, so it is held only while they are
        // handed over.
        std::lock_guard<std::recursive_mutex> lock(manager.Lock());
        layer->SetAlignPoints(std::move(points));
    }
}

void UpdateAlignmentTargets(CMoMultiLayerManager& manager, ICanvasTool* tool, const std::shared_ptr<CMoImageAlignee>& view)
{
    // Tools of another kind keep whatever targets their aligner already has.
    if (!tool || (tool->GetKind() != 0 && tool->GetKind() != 1))
        return;
    const std::vector<MoLayerPtr> layers = manager.GetLayersAtPlayhead();
    CMoImageAligner& aligner = tool->Aligner();
    // The list is rebuilt from scratch, so layers no longer at the playhead drop out.
    aligner.ClearTargets();
    for (const MoLayerPtr& layer : layers)
        if (layer && !layer->IsCaptionLayer() && !layer->IsOverlayLayer())
            aligner.AddTarget(layer);
    if (view)
        aligner.AddTarget(view);
}

void ResetLayerImage(CMoMultiLayerManager& manager, const CTElement* element)
{
    if (const MoLayerPtr layer = manager.GetLayer(manager.FindLayerIndexByElement(element)))
        layer->ClearImage();
}

bool RefitLayers(CMoMultiLayerManager& manager, QSize canvas, float proxyFactor, const LayerViewPlacement& view,
                 double playhead)
{
    bool changed = false;
    for (const MoLayerPtr& layer : manager.GetAllLayers()) {
        if (!layer)
            continue;
        // Every layer drops its set image, captions included, before the checks below can skip it.
        layer->SetImage(nullptr);
        if (layer->IsCaptionLayer())
            continue;
        const QRect r = layer->GetDIBRect(0);
        if (layer->IsOverlayLayer()) {
            // An overlay's scale depends on the canvas, so both scale and offset are redone. That
            // does not count as a change, because overlays have no outlines to update.
            if (r.isEmpty())
                continue;
            float sx = 1, sy = 1;
            QPoint offset;
            overlayCover(r.size(), proxyFactor, canvas, &sx, &sy, &offset);
            layer->SetScale(sx, sy, r.size());
            layer->SetOffset(offset, canvas);
            continue;
        }
        if (r.isEmpty())
            continue;
        // The internal scale is the placement's: of the media's size, not
        // of a picture held at the size it is drawn.
        const auto* picture = dynamic_cast<const CMoImageLayer*>(layer.get());
        const QSize placed = picture && !picture->PlacementSize().isEmpty() ? picture->PlacementSize() : r.size();
        float sx = 1, sy = 1;
        layer->GetScale(&sx, &sy);
        // The scale is kept and only the centring is redone: 640x480 at scale 1 on a 1280x720
        // canvas gives 320, 120.
        const QPoint offset((canvas.width() - int(float(placed.width()) * sx)) / 2,
                            (canvas.height() - int(float(placed.height()) * sy)) / 2);
        const auto p = layer->GetImagePropertyAt(0.0);
        // A layer without an image property fails both tests and is therefore always given the new
        // offset.
        const bool sameOffset = p && QPoint(p->internalOffsetX, p->internalOffsetY) == offset;
        const bool sameCanvas = p && QSize(p->fitCanvasWidth, p->fitCanvasHeight) == canvas;
        if (!sameOffset || !sameCanvas) {
            layer->SetOffset(offset, canvas);
            changed = true;
        }
    }
    // Outlines depend on the offsets just set, so they are recomputed once, after the whole loop.
    if (changed)
        UpdateLayerOutlines(manager, view, canvas, playhead);
    return changed;
}
