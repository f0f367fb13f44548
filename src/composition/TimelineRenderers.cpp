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

// The picture file fitted to the element's preview size; a zero-filled
// picture of that size when the file cannot be read or fitted.
pimage::CDIBRef imagePicture(const CTMedia& media, const RendererSetup& setup)
{
    QSize preview = media.GetPreviewSize(1.0);
    preview = QSize(std::min(preview.width(), kMaxPreviewSide), std::min(preview.height(), kMaxPreviewSide));
    pimage::CDIBRef loaded, fitted;
    const MediaInfoPtr& info = media.GetMediaInfo();
    QSize size = preview;
    if (info && LoadImageFile(info->fullPath, &loaded, setup.plugins) && !loaded.IsEmpty()
        && FitDibToSize(loaded, &fitted, &size) && !fitted.IsEmpty()) {
        const int format = fitted->GetPixelFormat();
        if (format != pimage::PF_BGRA32 && format != pimage::PF_RGBA64)
            fitted = pimage::ConvertDIBToNearestFormat(fitted);
        if (!fitted.IsEmpty())
            return fitted;
    }
    return ZeroFilledPicture(preview);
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

bool MakeLayerSource(const ElementPtr& element, const RendererSetup& setup, LayerSource* out, int* flag)
{
    if (!element || !out || !flag)
        return false;
    const auto* media = dynamic_cast<const CTMedia*>(element.get());
    if (element->IsMediaElement() && media && media->IsMediaMissing())
        return false;
    LayerSource info;
    ResetLayerSourceInfo(info);
    info.element = element;
    int addFlag = 1;
    const QSize canvas = setup.canvas;
    switch (element->GetTypeCode()) {
    case ElementTypeCode::Image:
        info.kind = LayerKind::Image;
        info.applyPlacement = 0;
        addFlag = 0;
        if (media)
            info.image = imagePicture(*media, setup);
        break;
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
    pimage::CreateDIBFactory();
    auto renderer = std::make_shared<CMoLayerRenderer>(setup.compositor);
    auto manager = std::make_shared<CMoMultiLayerManager>(setup.services);
    renderer->SetLayerManager(manager);
    int index = 0;
    for (int i = document.GetChildCount() - 1; i >= 1; --i, ++index) {
        auto track = std::dynamic_pointer_cast<CTContainer>(document.GetChild(i));
        if (!track)
            continue;
        manager->AddTrack(index);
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

std::shared_ptr<CMoLayerRenderer> CreateElementRenderer(const ElementPtr& element, const RendererSetup& setup)
{
    if (!element)
        return nullptr;
    const auto* media = dynamic_cast<const CTMedia*>(element.get());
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
