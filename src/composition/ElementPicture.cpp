/*
 * Draws one timeline element by itself and returns it as an upright picture trimmed to its visible
 * pixels, or writes that picture to a file. The element becomes the sole layer of a temporary
 * layer manager; a text is then drawn from its stored snapshot, while the other kinds go through
 * the layer renderer at their begin time. Either way the result is a bottom-up frame, which is
 * flipped, cropped and scaled. A step that yields nothing ends in a null picture, which the saving
 * function turns into 0 before the path is used.
 */
#include "composition/ElementPicture.h"

#include "composition/CMoLayerRenderer.h"
#include "composition/PreviewSnapshots.h"
#include "model/elements/CTElement.h"
#include "pimage/LayerComposition.h"

#include <algorithm>
#include <cmath>

namespace {

// A type code without a case of its own counts as video, so a new element type is drawn that way
// until it is listed here.
int layerKindOf(int typeCode)
{
    switch (typeCode) {
    case ElementTypeCode::Image: return LayerKind::Image;
    case ElementTypeCode::Caption: return LayerKind::Caption;
    case ElementTypeCode::Overlay: return LayerKind::Overlay;
    case ElementTypeCode::Annotation: return LayerKind::Annotation;
    case ElementTypeCode::Text: return LayerKind::Text;
    default: return LayerKind::Video;
    }
}

QRect coveredPart(const QImage& image)
{
    // The box starts inside out, so the first covered pixel sets all four sides, and right still
    // at -1 means that none was found. The corners are inclusive: covered columns 3 to 7 give a
    // width of 5.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb needs 32-bit pixels, which the caller provides by converting to
        // ARGB32 first.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A text's stored look alone on a transparent frame (bottom-up): its
// snapshot picture placed by its snapshot placement, with its effects and
// opacity.  A moment of the timeline is not asked for, so a text that
// fades in at its start still has a picture.
gfx::BitmapPtr textSnapshotFrame(const pimage::CDirect2DContextWrapperPtr& wrapper, CMoMultiLayerManager& manager,
                                 QSize project)
{
    std::lock_guard<std::recursive_mutex> lock(manager.Lock());
    // Track 0, layer 0 is where RenderElementPicture puts its single layer.
    const MoLayerPtr layer = manager.GetLayer(MakeLayerKey(0, 0));
    if (!layer)
        return nullptr;
    LayerDrawContext context = MakeLayerDrawContext(wrapper, nullptr, project, 1.0f, QPoint(), 0, nullptr);
    const gfx::BitmapPtr text = layer->RenderSnapshotImage(context);
    if (!text)
        return nullptr;
    const LayerTransformState state = layer->GetSnapshotDrawParams(project);
    gfx::BitmapPtr placed = PlaceTextPicture(wrapper, text, project, state);
    if (placed && layer->HasTextEffects())
        placed = layer->LayoutText(wrapper, placed, project, 1.0f);
    // Below 100 the placed text is composed once more over a clear frame to apply the opacity: 40
    // becomes 0.4, and a negative value becomes 0.
    if (!placed || state.opacity >= 100.0f)
        return placed;
    gfx::BitmapPtr frame = CreateSolidD2DBitmap(wrapper, project, gfx::ColorF{0, 0, 0, 0});
    if (!frame)
        return nullptr;
    pimage::LayerCompositeParams p;
    p.wrapper = wrapper;
    p.opacity = std::max(0.0f, state.opacity) / 100.0f;
    p.background = frame;
    p.layer = placed;
    p.targetRect = QRect(QPoint(0, 0), project);
    p.destinationRect = gfx::RectF{0, 0, float(project.width()), float(project.height())};
    p.scaled = 1;
    p.maskSize = {std::uint32_t(project.width()), std::uint32_t(project.height())};
    return pimage::ComposeLayerImage(p);
}

} // namespace

QImage RenderElementPicture(const std::shared_ptr<CTElement>& element, QSize size, const ElementPictureSources& sources)
{
    // A side of 0 is let through, because further down an empty size means that the picture keeps
    // its own.
    if (!element || sources.project.isEmpty() || size.width() < 0 || size.height() < 0)
        return QImage();
    auto manager = std::make_shared<CMoMultiLayerManager>();
    manager->AddTrack(0);
    LayerSource info;
    info.kind = layerKindOf(element->GetTypeCode());
    info.applyPlacement = 0;
    info.element = element;
    if (sources.picture)
        info.image = sources.picture(*element);
    manager->AddLayer(info, 0, 0);

    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    if (!wrapper)
        return QImage();
    CMoLayerRenderer renderer;
    renderer.SetLayerManager(manager);
    wrapper->BeginDraw();
    const gfx::BitmapPtr frame =
        info.kind == LayerKind::Text
            ? textSnapshotFrame(wrapper, *manager, sources.project)
            : renderer.RenderFrame(wrapper, QRect(QPoint(0, 0), sources.project), QPoint(0, 0), 1.0f, sources.project,
                                   element->GetBeginTime(), 0, gfx::ColorF{0, 0, 0, 0});
    // The frame is tested only after EndDraw, so a render that gave nothing still closes the
    // drawing begun above.
    wrapper->EndDraw();
    if (!frame)
        return QImage();
    // Composed pictures run bottom-up.
    const QImage upright = frame->image().mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
    const QRect covered = coveredPart(upright);
    if (covered.isEmpty())
        return QImage();
    const QImage own = upright.copy(covered);
    if (size.isEmpty())
        return own;
    // The smaller ratio makes both sides fit: 800 x 200 into 400 x 400 gives k = min(0.5, 2) = 0.5
    // and so 400 x 100. A picture smaller than the size is enlarged the same way. Without the
    // lower limit of 1, a 1000 x 2 picture fitted into 100 x 100 would round to a height of 0.
    const double k = std::min(double(size.width()) / own.width(), double(size.height()) / own.height());
    const QSize fitted(std::max(1, int(std::lround(own.width() * k))), std::max(1, int(std::lround(own.height() * k))));
    // The aspect is already in the fitted size, so the scaling must not adjust it again.
    return own.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int SaveElementPicture(const std::shared_ptr<CTElement>& element, const QString& path, QSize size,
                       const ElementPictureSources& sources)
{
    const QImage picture = RenderElementPicture(element, size, sources);
    if (picture.isNull())
        return 0;
    return WriteImageFile(path, picture, sources.plugins);
}
