#pragma once

#include "model/properties/CLayerProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <QSize>
#include <memory>
#include <vector>

class CTElement;
class CImageProperty;

// One filter the filter clipboard keeps: a copy and the row it came from.
struct CopiedFilter {
    LayerPropertyPtr property;
    std::shared_ptr<CPropertyLayer> layer;
};

// Copy and paste of opacity, transform and blend mode (image, video, text).
class ICopyPasteImageProperties {
public:
    virtual void CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t) = 0;
    virtual void PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t) = 0;

protected:
    ~ICopyPasteImageProperties() = default;
};

// Copy and paste of filter rows (image, video, text).
class ICopyPasteFilters {
public:
    virtual void CopyFilters(std::vector<CopiedFilter>& clipboard) = 0;
    // The rows go in by the paste rules of the layer at the paste time.
    virtual void PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time) = 0;

protected:
    ~ICopyPasteFilters() = default;
};

// The shared copy and paste of image properties and filters.
namespace CopyPasteHelpers {
void CopyImageProperties(const CTElement& element, std::shared_ptr<CImageProperty>& out, int& blendMode, double t);
void PasteImageProperties(CTElement& element, const std::shared_ptr<CImageProperty>& value, int blendMode, double t);
void CopyFilters(const CTElement& element, std::vector<CopiedFilter>& clipboard);
void PasteFilters(CTElement& element, const std::vector<std::shared_ptr<CPropertyLayer>>& layers, double time);
// The preview size of a w x h picture at a scale, within 4096 pixels.
QSize PreviewSizeOf(int w, int h, float scale);
// The picture's size on the canvas at the playhead.
QSize CanvasBoundsOf(const CTElement& element, QSize previewSize, QSize mediaSize);
} // namespace CopyPasteHelpers
