/*
 * Copies an element's image property, blend mode and filters into new property objects and pastes
 * such values into another element, so source and target never share a property. CopyFilters
 * yields single filters, each with its layer, while PasteFilters takes whole layers and rebuilds
 * them row by row. Two size calculations, for previews and for a picture's extent on the canvas,
 * stand beside them. Nothing is remembered between calls.
 */
#include "model/controllers/CopyPasteHelpers.h"

#include "model/properties/CFilterProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"

#include <algorithm>

namespace CopyPasteHelpers {

// Without a controller, or with no image property at t, out is still a new property with its
// initial transform, and blendMode is 0 if the controller is missing.
void CopyImageProperties(const CTElement& element, std::shared_ptr<CImageProperty>& out, int& blendMode, double t)
{
    out = std::static_pointer_cast<CImageProperty>(CPropertyController::CreateProperty(nullptr, PropertyTypeId::Image));
    CPropertyController* c = element.GetController();
    blendMode = c ? c->blendMode : 0;
    if (ImagePropertyPtr current = c ? c->GetImagePropertyAt(t) : nullptr)
        out->CopyTransformFrom(current.get());
}

void PasteImageProperties(CTElement& element, const std::shared_ptr<CImageProperty>& value, int blendMode, double t)
{
    CPropertyController* c = element.GetController();
    if (!c || !value)
        return;
    // Set only after both checks, so a null value changes nothing. The blend mode belongs to the
    // whole element, the image values to time t.
    c->blendMode = blendMode;
    c->PasteImagePropertyAt(value.get(), t);
}

// Appends to clipboard without emptying it, so several elements can be gathered in turn.
void CopyFilters(const CTElement& element, std::vector<CopiedFilter>& clipboard)
{
    CPropertyController* c = element.GetController();
    if (!c)
        return;
    std::vector<LayerPropertyPtr> filters;
    c->CollectFilterProperties(filters);
    for (const LayerPropertyPtr& p : filters) {
        // A selected element gives all its filters, an unselected one just those selected
        // themselves.
        if (!element.IsSelected() && !p->IsSelected())
            continue;
        auto copy = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector, FilterIndexOf(p->GetPropertyType())));
        if (!copy)
            continue;
        copy->CopyFrom(*p);
        clipboard.push_back({copy, p->GetLayer()});
    }
}

void PasteFilters(CTElement& element, const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time)
{
    CPropertyController* c = element.GetController();
    if (!c)
        return;
    // Counts new rows only: two layer types the element lacks go to rows 0 and 1, while a type it
    // has returns to its old row.
    int index = 0;
    for (const auto& source : layers) {
        if (!source || source->GetProperties().empty())
            continue;
        int row = -1;
        // The row the element had gives way to the pasted one; a single
        // pasted filter keeps what of it the paste leaves free.
        const LayerPtr previous = c->FindLayer(source->GetLayerType(), &row);
        // The row number is already known and previous still holds the old layer, which
        // MergePasted needs further down.
        if (previous)
            c->RemoveLayerProperties(source->GetLayerType());
        LayerPtr layer = c->MakeLayer(source->GetLayerType());
        c->InsertLayer(layer, previous ? row : index);
        std::vector<LayerPropertyPtr> copies;
        for (const LayerPropertyPtr& p : source->GetProperties()) {
            auto copy = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(
                c, PropertyTypeId::FilterSelector, FilterIndexOf(p->GetPropertyType())));
            if (!copy)
                continue;
            copy->CopyFrom(*p);
            copies.push_back(copy);
        }
        layer->MergePasted(copies, previous, time);
        layer->RebuildFreeRanges();
        if (!previous)
            ++index;
    }
}

QSize PreviewSizeOf(int w0, int h0, float scale)
{
    double w = w0, h = h0;
    if (scale > 0 && scale < 1) {
        w *= scale;
        h *= scale;
    }
    // Caps the longer side and keeps the proportions: 8000x4000 at scale 1 becomes 4096x2048. A
    // scale outside 0 to 1 counts as full size.
    if ((w > 4096 || h > 4096) && w0 > 0 && h0 > 0) {
        const double k = std::min(4096.0 / w, 4096.0 / h);
        w *= k;
        h *= k;
    }
    return QSize(int(w + 0.5), int(h + 0.5));
}

QSize CanvasBoundsOf(const CTElement& element, QSize preview, QSize media)
{
    auto document = element.GetDocument();
    const double t = document && document->GetPlayheadItem() ? document->GetPlayheadItem()->time : 0.0;
    CPropertyController* c = element.GetController();
    ImagePropertyPtr p = c ? c->GetImagePropertyAt(t) : nullptr;
    if (!p)
        return QSize(0, 0);
    // Fit only when larger: the picture shrinks into the canvas, never grows.
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    double sx = 1, sy = 1;
    if (preview.width() > 0 && preview.height() > 0 && media.width() > 0 && media.height() > 0
        && (media.width() > canvas.width || media.height() > canvas.height)) {
        // The media size decides whether to fit, the preview size by how much: 3840x2160 media
        // with a 960x540 preview on a 1920x1080 canvas gives 2.
        const double k = std::min(double(canvas.width) / preview.width(), double(canvas.height) / preview.height());
        sx = sy = k;
    }
    const ImageTransform& tr = p->transform;
    // Crop edges act as fractions of the preview: 0.25 to 0.75 of that 960 wide preview, at xScale
    // 1, gives 960.
    return QSize(int((tr.cropRight - tr.cropLeft) * preview.width() * sx * tr.xScale + 0.5),
                 int((tr.cropBottom - tr.cropTop) * preview.height() * sy * tr.yScale + 0.5));
}

} // namespace CopyPasteHelpers
