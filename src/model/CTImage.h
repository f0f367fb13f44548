#pragma once

#include "model/CTMedia.h"
#include "model/CLayerProperty.h"

#include <QImage>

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
    virtual void PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers) = 0;

protected:
    ~ICopyPasteFilters() = default;
};

// The shared copy and paste of image properties and filters.
namespace CopyPasteHelpers {
void CopyImageProperties(const CTElement& element, std::shared_ptr<CImageProperty>& out, int& blendMode, double t);
void PasteImageProperties(CTElement& element, const std::shared_ptr<CImageProperty>& value, int blendMode, double t);
void CopyFilters(const CTElement& element, std::vector<CopiedFilter>& clipboard);
void PasteFilters(CTElement& element, const std::vector<std::shared_ptr<CPropertyLayer>>& layers);
// The preview size of a w x h picture at a scale, within 4096 pixels.
QSize PreviewSizeOf(int w, int h, float scale);
// The picture's size on the canvas at the playhead.
QSize CanvasBoundsOf(const CTElement& element, QSize previewSize, QSize mediaSize);
} // namespace CopyPasteHelpers

// A still picture of the media bin on a track.
class CTImage : public CTMedia, public ICopyPasteImageProperties, public ICopyPasteFilters {
    struct Private {};

public:
    static std::shared_ptr<CTImage> Create(const std::shared_ptr<CTContainer>& parent,
                                           const std::shared_ptr<CTDocument>& document, MediaInfoPtr media);
    CTImage(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
            MediaInfoPtr media);

    void Select(int flag) override;
    std::shared_ptr<CAnimationProperty> AnimationAtPoint(QPoint point) override;
    QString GetTypeDisplayName() const override;
    bool HasImageProperty() const override { return true; }
    bool CanTakeFilters() const override { return IsEditable(); }
    bool CanAcceptTransition() const override { return IsEditable(); }
    bool CanAcceptFilter(int filterIndex) const override;
    bool CanAcceptAnimation() const override;
    bool HasFreeDuration() const override { return true; }
    bool SupportsAnimation() const override { return true; }
    void Layout(const TRect& row) override;
    void ApplyDefaultDuration() override;
    double MoveTo(double newBegin) override;
    void SetBeginTime(double t) override;
    void SetEndTime(double t) override;
    void SetSourceBegin(double) override {}
    void SetSourceEnd(double) override {}
    void FillEngineCell(KerboVE::KerboVECell* cell) override;
    void WriteJson(Json::Value& object, bool flag) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value& object) override;
    ElementPtr CopyRange(const TimeRange& range) override;
    void CutRange(const TimeRange& range, ElementList& pieces) override;
    void CutRangeKeepSelection(const TimeRange& range, ElementList& pieces) override;
    ElementPtr Clone() const override;
    void SplitAt(ElementList& pieces, double t) override;
    bool DragTrimHandle(QPoint point) override;
    void Draw(QPainter& dc, QPoint origin) override;
    void DrawThumbnail(QPainter& dc, QPoint origin) override;
    QSize GetContentSize() const override { return GetPreviewSize(1.0); }
    QSize GetCanvasBounds() const override;
    QSize GetMediaSize() const override;
    QSize GetDisplaySize() const override { return GetMediaSize(); }
    QSize GetPreviewSize(double scale) const override;

    void CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t) override;
    void PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t) override;
    void CopyFilters(std::vector<CopiedFilter>& clipboard) override;
    void PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers) override;

    // A thumbnail picture to draw; the media module sets it.
    QImage thumbnail;

private:
    void readCommon(const Json::Value& object, int version);
};
