#include "model/CTImage.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "engine/KerboVECell.h"
#include "model/CAnimationProperty.h"
#include "model/CFilterProperty.h"
#include "model/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/ElementRangeEdits.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace {
double timingOption(double CTimingOptions::*field, double fallback)
{
    auto lock = LockOptions<CTimingOptions>();
    CTimingOptions* timing = lock.Get();
    return timing ? timing->*field : fallback;
}
} // namespace

// Shared helpers

namespace CopyPasteHelpers {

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
    c->blendMode = blendMode;
    c->PasteImagePropertyAt(value.get(), t);
}

void CopyFilters(const CTElement& element, std::vector<CopiedFilter>& clipboard)
{
    CPropertyController* c = element.GetController();
    if (!c)
        return;
    std::vector<LayerPropertyPtr> filters;
    c->CollectFilterProperties(filters);
    for (const LayerPropertyPtr& p : filters) {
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

void PasteFilters(CTElement& element, const std::vector<std::shared_ptr<CPropertyLayer>>& layers)
{
    CPropertyController* c = element.GetController();
    if (!c)
        return;
    int index = 0;
    for (const auto& source : layers) {
        if (!source)
            continue;
        int row = -1;
        const bool replaces = c->FindLayer(source->GetLayerType(), &row) != nullptr;
        if (replaces)
            c->RemoveLayerProperties(source->GetLayerType());
        LayerPtr layer = c->MakeLayer(source->GetLayerType());
        c->InsertLayer(layer, replaces ? row : index);
        for (const LayerPropertyPtr& p : source->GetProperties()) {
            auto copy = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(
                c, PropertyTypeId::FilterSelector, FilterIndexOf(p->GetPropertyType())));
            if (!copy)
                continue;
            copy->CopyFrom(*p);
            layer->AddProperty(copy);
        }
        layer->RebuildFreeRanges();
        if (!replaces)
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
        const double k = std::min(double(canvas.width) / preview.width(), double(canvas.height) / preview.height());
        sx = sy = k;
    }
    const ImageTransform& tr = p->transform;
    return QSize(int((tr.cropRight - tr.cropLeft) * preview.width() * sx * tr.xScale + 0.5),
                 int((tr.cropBottom - tr.cropTop) * preview.height() * sy * tr.yScale + 0.5));
}

} // namespace CopyPasteHelpers

// CTImage

std::shared_ptr<CTImage> CTImage::Create(const std::shared_ptr<CTContainer>& parent,
                                         const std::shared_ptr<CTDocument>& document, MediaInfoPtr media)
{
    return std::make_shared<CTImage>(Private{}, parent, document, std::move(media));
}

CTImage::CTImage(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                 MediaInfoPtr media)
    : CTMedia(parent, document, std::move(media))
{
    SetTypeCode(ElementTypeCode::Image);
    SetController(std::make_unique<CPropertyController>(this));
}

void CTImage::Select(int flag)
{
    CTMedia::Select(flag);
    if (!IsSelected() && controller_ && controller_->GetAnimationController()) {
        auto& list = controller_->GetAnimationController()->selected;
        list.erase(std::remove_if(list.begin(), list.end(), [](const AnimationPtr& a) { return !a->IsSelected(); }),
                   list.end());
    }
}

std::shared_ptr<CAnimationProperty> CTImage::AnimationAtPoint(QPoint point)
{
    CAnimationPropertyController* a = controller_ ? controller_->GetAnimationController() : nullptr;
    return a ? a->AnimationAtPoint(point) : nullptr;
}

QString CTImage::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_IMAGE"), QStringLiteral("IMAGE"))
        .left(511);
}

bool CTImage::CanAcceptFilter(int filterIndex) const
{
    return IsEditable() && controller_ && IsKnownFilterIndex(filterIndex) && controller_->HasRoomForFilter(filterIndex);
}

bool CTImage::CanAcceptAnimation() const
{
    if (!IsEditable())
        return false;
    double d = timingOption(&CTimingOptions::animationDuration, 1.0);
    SnapTimeToFrame(d, GetFrameRate());
    return !IsStrictlyBefore(end_ - begin_, d);
}

void CTImage::Layout(const TRect& row)
{
    CTMedia::Layout(row);
    LayoutThumbnail();
    const TRect body = GetBodyRect();
    const int left = (thumbnailRect_.IsEmpty() ? x_ : thumbnailRect_.right) + CDpiHelper::ScaleXStep(10);
    labelRect_ = TRect(left, body.top + CDpiHelper::ScaleYStep(3), x_ + width_, body.bottom - CDpiHelper::ScaleYStep(3));
    if (controller_ && controller_->GetAnimationController())
        controller_->GetAnimationController()->Layout(body);
}

void CTImage::ApplyDefaultDuration()
{
    const double fps = GetFrameRate();
    double d = timingOption(&CTimingOptions::imageDuration, 5.0);
    SnapTimeToFrame(d, fps);
    begin_ = 0;
    const double c = std::trunc(d * fps + 0.01) / fps;
    const double later = c + 1 / fps;
    SetBeginTime(0);
    SetEndTime(later - d <= d - c ? later : c);
    sourceBegin_ = sourceEnd_ = 0;
}

double CTImage::MoveTo(double newBegin)
{
    CTElement::MoveTo(newBegin);
    if (controller_)
        controller_->OnOwnerMoved();
    return end_;
}

void CTImage::SetBeginTime(double t)
{
    begin_ = t;
    if (controller_)
        controller_->OnOwnerTimesChanged();
}

void CTImage::SetEndTime(double t)
{
    end_ = t;
    if (controller_)
        controller_->OnOwnerTimesChanged();
}

void CTImage::FillEngineCell(KerboVE::KerboVECell* cell)
{
    if (!cell)
        return;
    auto media = KerboVE::KerboVERef<KerboVE::KerboVECellMedia>::adopt(KerboVE::CreateCellMedia());
    cell->SetCellMedia(media.get());
    media->SetMediaType(KerboVE::CellMediaType::StillPicture);
    CTMedia::FillEngineCell(cell);
}

void CTImage::WriteJson(Json::Value& object, bool flag) const
{
    CTMedia::WriteJson(object, flag);
    if (!controller_)
        return;
    controller_->WriteJson(object);
    if (ImagePropertyPtr image = controller_->GetImageProperty()) {
        object["blendmode"] = controller_->blendMode;
        image->WriteJson(object);
    }
    if (CAnimationPropertyController* a = controller_->GetAnimationController())
        a->WriteJson(object);
}

void CTImage::readCommon(const Json::Value& object, int version)
{
    if (!controller_)
        return;
    if (version == 5)
        controller_->ReadJson(object);
    else if (version == 4)
        controller_->ReadJsonLegacy(object);
    else
        controller_->ReadJsonV3(object);
    if (ImagePropertyPtr image = controller_->GetImageProperty()) {
        if (version >= 4)
            controller_->blendMode = object.get("blendmode", 0).asInt();
        if (version == 5)
            image->ReadJson(object);
        else if (version == 4)
            image->ReadJsonV4(object);
        else
            image->ReadJsonV3(object);
    }
    if (CAnimationPropertyController* a = controller_->GetAnimationController()) {
        if (version == 5)
            a->ReadJson(object);
        else if (version == 4)
            a->ReadJsonV4(object);
    }
    controller_->OnOwnerTimesChanged();
}

void CTImage::ReadJson(const Json::Value& object)
{
    CTElement::ReadJson(object);
    readCommon(object, 5);
}

void CTImage::ReadJsonV4(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readCommon(object, 4);
}

void CTImage::ReadJsonV3(const Json::Value& object)
{
    CTElement::ReadJsonV4(object);
    readCommon(object, 3);
}

ElementPtr CTImage::CopyRange(const TimeRange& range)
{
    return ElementRangeEdits::CopyRange(*this, range, {});
}

void CTImage::CutRange(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, false, {});
}

void CTImage::CutRangeKeepSelection(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, true, {});
}

void CTImage::SplitAt(ElementList& pieces, double t)
{
    ElementRangeEdits::SplitAt(*this, pieces, t, {});
}

ElementPtr CTImage::Clone() const
{
    auto copy = Create(GetParent(), GetDocument(), media_);
    copy->name_ = name_;
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->GetController()->CopyFrom(*controller_);
    copy->GetController()->OnOwnerTimesChanged();
    return copy;
}

bool CTImage::DragTrimHandle(QPoint point)
{
    IViewer* viewer = GetViewer();
    if (!viewer)
        return false;
    const double fps = GetFrameRate();
    if (leftGrabbed_) {
        const int handle = x_ + grabOffset_;
        double b = begin_;
        if (point.x() < handle) {
            const double delta = viewer->PixelsToTime(handle - point.x(), true);
            if (int(delta * fps + 0.01) == 0)
                return false;
            ElementPtr previous = GetPreviousSibling();
            b = std::max(begin_ - delta, previous ? previous->GetEndTime() : 0.0);
        } else {
            const double delta = viewer->PixelsToTime(point.x() - handle, true);
            if (int(delta * fps + 0.01) == 0)
                return false;
            b = std::min(begin_ + delta, end_);
            if (!IsStrictlyBefore(b, end_))
                b = end_ - 1 / fps;
        }
        SetBeginTime(b);
        return true;
    }
    if (rightGrabbed_) {
        const int handle = x_ + width_ - grabOffset_;
        double e = end_;
        if (point.x() < handle) {
            const double delta = viewer->PixelsToTime(handle - point.x(), true);
            if (int(delta * fps + 0.01) == 0)
                return false;
            e = std::max(end_ - delta, begin_);
            if (!IsStrictlyAfter(e, begin_))
                e = begin_ + 1 / fps;
        } else {
            const double delta = viewer->PixelsToTime(point.x() - handle, true);
            if (int(delta * fps + 0.01) == 0)
                return false;
            ElementPtr next = GetNextSibling();
            e = std::min(end_ + delta, next ? next->GetBeginTime() : 360000.0);
        }
        SetEndTime(e);
        return true;
    }
    return false;
}

void CTImage::Draw(QPainter& dc, QPoint origin)
{
    if (IsMediaMissing())
        DrawMissingMedia(dc, origin);
    else
        DrawBody(dc, origin);
    DrawThumbnail(dc, origin);
    DrawLabel(dc, origin);
    DrawDragFrame(dc, origin);
    DrawPropertyRows(dc, origin);
    DrawPropertyStrip(dc, origin);
    DrawTransitionDropZone(dc, origin);
    DrawTransitions(dc, origin);
    DrawPropertyToggle(dc, origin);
    if (controller_ && controller_->GetAnimationController())
        controller_->GetAnimationController()->Draw(dc, origin);
    DrawSelectionFrame(dc, origin);
}

void CTImage::DrawThumbnail(QPainter& dc, QPoint origin)
{
    if (thumbnailRect_.IsEmpty())
        return;
    const TRect r = ToViewRect(thumbnailRect_).Offset(-origin.x(), -origin.y());
    const int available = GetViewRect().right - origin.x() - r.left - CDpiHelper::ScaleXStep(1);
    if (available <= 0)
        return;
    const int w = std::min(r.Width(), available);
    dc.save();
    dc.setClipRect(QRect(r.left, r.top, w, r.Height()));
    dc.setOpacity(ShowsDragGhost() && IsDragging() ? 0.34 : 1.0);
    dc.fillRect(QRect(r.left, r.top, w, r.Height()), IsEnabled() ? TimelineSkin::Current().elementBorder
                                                                  : TimelineSkin::Current().rowBack);
    if (!thumbnail.isNull())
        dc.drawImage(r.ToQRect(), thumbnail);
    dc.restore();
}

QSize CTImage::GetMediaSize() const
{
    return media_ ? QSize(media_->width, media_->height) : QSize(0, 0);
}

QSize CTImage::GetPreviewSize(double scale) const
{
    const QSize m = GetMediaSize();
    return CopyPasteHelpers::PreviewSizeOf(m.width(), m.height(), float(scale));
}

QSize CTImage::GetCanvasBounds() const
{
    return CopyPasteHelpers::CanvasBoundsOf(*this, GetPreviewSize(1.0), GetMediaSize());
}

void CTImage::CopyImageProperties(std::shared_ptr<CImageProperty>& out, int& blendMode, double t)
{
    CopyPasteHelpers::CopyImageProperties(*this, out, blendMode, t);
}

void CTImage::PasteImageProperties(const std::shared_ptr<CImageProperty>& value, int blendMode, double t)
{
    CopyPasteHelpers::PasteImageProperties(*this, value, blendMode, t);
}

void CTImage::CopyFilters(std::vector<CopiedFilter>& clipboard)
{
    CopyPasteHelpers::CopyFilters(*this, clipboard);
}

void CTImage::PasteFilters(const std::vector<std::shared_ptr<CPropertyLayer>>& layers)
{
    CopyPasteHelpers::PasteFilters(*this, layers);
}
