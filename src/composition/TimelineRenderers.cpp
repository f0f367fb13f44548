/*
 * Turns timeline elements into layers for a CMoLayerRenderer and loads the picture files those
 * layers show. Both Create functions set up the picture factory, a renderer and its layer manager,
 * then pass each element through MakeLayerSource, which chooses kind, picture, scale and offset by
 * type. Image elements get their picture through FittedPicture, or only a size when pictures are
 * made on demand. ReducedPicture is a separate way to load a file that keeps its proportions and
 * never enlarges it.
 */
#include "composition/TimelineRenderers.h"

#include "composition/EditableLayers.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CTextProperty.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/ImageLoading.h"

#include <algorithm>

namespace TimelineRenderers {

namespace {

constexpr int kOverlayWidth = 1920;
constexpr int kOverlayHeight = 1080;
constexpr int kMaxPreviewSide = 4096;

// The picture converted to what the layers draw, 32 or 64 bits a pixel.
pimage::CDIBRef drawable(pimage::CDIBRef picture, QString* error)
{
    // The picture is dereferenced here, so callers must pass a non-empty one. Only the result of a
    // conversion can be empty.
    const int format = picture->GetPixelFormat();
    if (format != pimage::PF_BGRA32 && format != pimage::PF_RGBA64)
        picture = pimage::ConvertDIBToNearestFormat(picture);
    if (picture.IsEmpty() && error)
        *error = QStringLiteral("the picture could not be converted for drawing");
    return picture;
}

pimage::CDIBRef loaded(const QString& path, CPlugInManager* plugins, QString* error)
{
    pimage::CDIBRef picture;
    if ((!LoadImageFile(path, &picture, plugins) || picture.IsEmpty()) && error)
        *error = QStringLiteral("no picture decoder read the file");
    return picture;
}

// The picture file fitted to the element's preview size; a zero-filled
// picture of that size when the file cannot be read or fitted.
pimage::CDIBRef imagePicture(const CTMedia& media, const RendererSetup& setup)
{
    // Both the fitted picture and its zero-filled substitute use this size, so a layer keeps its
    // dimensions when the file cannot be read.
    const QSize preview = media.GetPreviewSize(1.0);
    const MediaInfoPtr& info = media.GetMediaInfo();
    pimage::CDIBRef fitted = info ? FittedPicture(info->fullPath, preview, setup.plugins) : pimage::CDIBRef();
    return fitted.IsEmpty() ? ZeroFilledPicture(preview) : fitted;
}

// Scale and offset of a picture centred at its own size (smaller than the
// canvas) or shrunk into it.
void fitCentred(LayerSource& info, QSize size, QSize canvas)
{
    int offset[2] = {0, 0};
    CalcFitToCanvas(size, size, &info.scaleX, &info.scaleY, offset, 1, canvas);
    info.offset = QPoint(offset[0], offset[1]);
}

} // namespace

// Returns an empty reference on failure, with the reason in error when one is given. size may be
// changed by the fitting, and the message reports the value it then holds.
pimage::CDIBRef FittedPicture(const QString& path, QSize size, CPlugInManager* plugins, QString* error)
{
    // Each side is capped on its own: 6000 x 3000 becomes 4096 x 3000.
    size = QSize(std::min(size.width(), kMaxPreviewSide), std::min(size.height(), kMaxPreviewSide));
    pimage::CDIBRef fitted;
    {
        // This block ends before drawable is called, so the reference to the full-size picture is
        // dropped before any conversion allocates another one.
        const pimage::CDIBRef full = loaded(path, plugins, error);
        if (full.IsEmpty())
            return {};
        if (!FitDibToSize(full, &fitted, &size) || fitted.IsEmpty()) {
            if (error)
                *error = QStringLiteral("the picture could not be fitted to %1 x %2").arg(size.width()).arg(size.height());
            return {};
        }
    }
    return drawable(std::move(fitted), error);
}

pimage::CDIBRef ReducedPicture(const QString& path, QSize size, CPlugInManager* plugins, QString* error)
{
    pimage::CDIBRef full = loaded(path, plugins, error);
    if (full.IsEmpty() || size.isEmpty())
        return {};
    const int w = full->GetWidth(), h = full->GetHeight();
    // A picture that already fits keeps its own size and is only converted if its format needs it.
    if (w <= size.width() && h <= size.height())
        return drawable(std::move(full), error);
    // The smaller ratio keeps both sides inside: 4000 x 3000 into 1920 x 1080 gives min(0.48,
    // 0.36) = 0.36, so 1440 x 1080.
    const double k = std::min(double(size.width()) / w, double(size.height()) / h);
    // The lower bound matters for very thin pictures: 10000 x 10 into 100 x 100 has a ratio of
    // 0.01, and its height would round to 0.
    const int dw = std::clamp(int(std::lround(w * k)), 1, size.width());
    const int dh = std::clamp(int(std::lround(h * k)), 1, size.height());
    // The picture library's reductions place each output pixel at the
    // start of its box of source pixels, not at its centre: a 12-megapixel
    // photo in an HD frame came out moved by part of a pixel and aliased.
    // The video scaler weighs every source pixel by where its centre falls,
    // as the files the produce is compared with are made, at every depth.
    pimage::CDIBRef reduced = ScaleDibToBgra(full, QSize(dw, dh));
    if (reduced.IsEmpty() && error)
        *error = QStringLiteral("the picture could not be reduced to %1 x %2").arg(dw).arg(dh);
    return reduced;
}

// Fills out and flag only when it returns true; on false both are untouched. Missing media and
// element types without a case below give false, and the caller then adds no layer.
bool MakeLayerSource(const ElementPtr& element, const RendererSetup& setup, LayerSource* out, int* flag)
{
    if (!element || !out || !flag)
        return false;
    const auto* media = dynamic_cast<const CTMedia*>(element.get());
    if (element->IsMediaElement() && media && media->IsMediaMissing())
        return false;
    // Built in a local and reset first, so fields that a case does not set keep their reset
    // values.
    LayerSource info;
    ResetLayerSourceInfo(info);
    info.element = element;
    int addFlag = 1;
    const QSize canvas = setup.canvas;
    switch (element->GetTypeCode()) {
    case ElementTypeCode::Image:
        info.kind = LayerKind::Image;
        info.applyPlacement = 0;
        // Images are the only kind added with flag 0; the other kinds keep 1.
        addFlag = 0;
        // On demand the layer holds the size alone until a frame draws it.
        if (media && setup.picturesOnDemand)
            info.size = media->GetPreviewSize(1.0);
        else if (media)
            info.image = imagePicture(*media, setup);
        break;
    // No picture is set for video or captions here; the layer carries just its kind and element.
    case ElementTypeCode::Video:
        info.kind = LayerKind::Video;
        info.applyPlacement = 0;
        break;
    case ElementTypeCode::Caption: info.kind = LayerKind::Caption; break;
    case ElementTypeCode::Overlay: {
        info.kind = LayerKind::Overlay;
        info.image = ZeroFilledPicture(QSize(kOverlayWidth, kOverlayHeight));
        if (!info.image.IsEmpty()) {
            // The overlay covers the canvas and is centred on it.
            const double s = std::max(double(canvas.width()) / kOverlayWidth, double(canvas.height()) / kOverlayHeight);
            info.scaleX = info.scaleY = float(s);
            info.offset = QPoint((canvas.width() - int(s * kOverlayWidth)) / 2,
                                 (canvas.height() - int(s * kOverlayHeight)) / 2);
        }
        break;
    }
    case ElementTypeCode::Annotation: {
        info.kind = LayerKind::Annotation;
        // A quarter of the canvas on each side: 480 x 270 on 1920 x 1080.
        const QSize size(int(canvas.width() * 0.25), int(canvas.height() * 0.25));
        info.image = ZeroFilledPicture(size);
        if (!info.image.IsEmpty())
            fitCentred(info, size, canvas);
        break;
    }
    case ElementTypeCode::Text: {
        info.kind = LayerKind::Text;
        const CPropertyController* c = element->GetController();
        const CTextProperty* text = c ? c->GetTextProperty().get() : nullptr;
        const CTextStyleData* style = text ? text->GetStyle().get() : nullptr;
        // The frame size is used only to compute scale and offset; no text is drawn here. A text
        // without a style still becomes a layer, with the reset placement.
        if (style)
            fitCentred(info, QSize(style->editFrameWidth, style->editFrameHeight), canvas);
        break;
    }
    default: return false;
    }
    *out = std::move(info);
    *flag = addFlag;
    return true;
}

std::shared_ptr<CMoLayerRenderer> CreateTimelineRenderer(const CTDocument& document, const RendererSetup& setup)
{
    // Done before the loop, because MakeLayerSource creates pictures.
    pimage::CreateDIBFactory();
    auto renderer = std::make_shared<CMoLayerRenderer>(setup.compositor);
    auto manager = std::make_shared<CMoMultiLayerManager>(setup.services);
    renderer->SetLayerManager(manager);
    int index = 0;
    // Tracks are numbered from the last child down, and child 0 is not visited: with four
    // children, 3, 2 and 1 become tracks 0, 1 and 2. The index advances even when a child is
    // skipped, so a child that is not a container leaves a gap in the numbers.
    for (int i = document.GetChildCount() - 1; i >= 1; --i, ++index) {
        auto track = std::dynamic_pointer_cast<CTContainer>(document.GetChild(i));
        if (!track)
            continue;
        manager->AddTrack(index);
        // A disabled track is still added and keeps its number, but none of its elements are
        // loaded.
        if (!track->IsEnabled()) {
            manager->DisableTrack(index);
            continue;
        }
        for (const ElementPtr& e : track->Children()) {
            LayerSource info;
            int flag = 0;
            if (MakeLayerSource(e, setup, &info, &flag))
                manager->AddLayer(info, index, flag);
        }
    }
    return renderer;
}

// Null means no element or missing media. An element type that MakeLayerSource refuses still gives
// a renderer, one without layers.
std::shared_ptr<CMoLayerRenderer> CreateElementRenderer(const ElementPtr& element, const RendererSetup& setup)
{
    if (!element)
        return nullptr;
    const auto* media = dynamic_cast<const CTMedia*>(element.get());
    // MakeLayerSource makes the same test, but its false would lead to an empty renderer here
    // instead of null.
    if (element->IsMediaElement() && media && media->IsMediaMissing())
        return nullptr;
    pimage::CreateDIBFactory();
    auto renderer = std::make_shared<CMoLayerRenderer>(setup.compositor);
    auto manager = std::make_shared<CMoMultiLayerManager>(setup.services);
    renderer->SetLayerManager(manager);
    LayerSource info;
    int flag = 0;
    if (MakeLayerSource(element, setup, &info, &flag))
        manager->AddLayer(info, 0, flag);
    return renderer;
}

} // namespace TimelineRenderers
