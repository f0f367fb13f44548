/*
 * Implements a still picture clip on the timeline: its layout, painting, trimming, copying and
 * JSON form. Layout places the thumbnail and label rectangles that Draw and its helpers later
 * read, and the grab state left by HitTrimHandle steers DragTrimHandle. The time setters notify
 * the property controller, so that its properties can follow the clip. Range edits and mouse
 * events are passed to shared helpers that work on the clip itself.
 */
#include "model/elements/CTImage.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "engine/KerboVECell.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CFilterProperty.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/CTDocument.h"
#include "model/controllers/ElementRangeEdits.h"
#include "model/IViewer.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"
#include "pimage/DIBInterchange.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <json/value.h>

// CTImage

std::shared_ptr<CTImage> CTImage::Create(const std::shared_ptr<CTContainer>& parent,
                                         const std::shared_ptr<CTDocument>& document, MediaInfoPtr media)
{
    // The base calls shared_from_this, which needs an owning shared_ptr, so a clip is created here
    // and not on the stack.
    return std::make_shared<CTImage>(Private{}, parent, document, std::move(media));
}

CTImage::CTImage(Private, const std::shared_ptr<CTContainer>& parent, const std::shared_ptr<CTDocument>& document,
                 MediaInfoPtr media)
    : CImageElementBase<CTMedia>(parent, document, std::move(media))
{
    SetTypeCode(ElementTypeCode::Image);
    // The controller gets a plain pointer back to the clip. That holds because the clip owns the
    // controller.
    SetController(std::make_unique<CPropertyController>(this));
}

QString CTImage::GetTypeDisplayName() const
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_ELEMENT_TYPE_IMAGE"), QStringLiteral("IMAGE"))
        .left(511);
}

void CTImage::Layout(const TRect& row)
{
    // The base layout has to come first: the thumbnail, label and animation steps below read the
    // position and body rectangle it sets.
    CTMedia::Layout(row);
    LayoutThumbnail();
    if (controller_ && controller_->GetAnimationController())
        controller_->GetAnimationController()->Layout(GetBodyRect());
}

void CTImage::LayoutThumbnail()
{
    CTMedia::LayoutThumbnail();
    const TRect body = GetBodyRect();
    // Without a thumbnail the label starts from the clip's left edge. At scale 1, a thumbnail
    // ending at 80 puts the label at 90.
    const int left = (thumbnailRect_.IsEmpty() ? x_ : thumbnailRect_.right) + CDpiHelper::ScaleXStep(10);
    labelRect_ = TRect(left, body.top + CDpiHelper::ScaleYStep(3), x_ + width_, body.bottom - CDpiHelper::ScaleYStep(3));
    // The behaviour bar sits on the thumbnail.
    if (controller_)
        controller_->LayoutBehaviors();
}

void CTImage::ApplyDefaultDuration()
{
    begin_ = 0;
    SetBeginTime(0);
    SetEndTime(DefaultElementLength(&CTimingOptions::imageDuration, 5.0, GetFrameRate()));
    // A still picture has no stretch of source time to play, so the source range is empty.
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
    // The new time is stored before the controller is called, so the controller sees it. Each
    // setter notifies separately: moving a clip from 2-5 to 8-12, begin first, calls the
    // controller once while the times read 8 and 5.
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
    // adopt takes over the reference returned by CreateCellMedia, and the local releases it when
    // the function ends.
    auto media = KerboVE::KerboVERef<KerboVE::KerboVECellMedia>::adopt(KerboVE::CreateCellMedia());
    cell->SetCellMedia(media.get());
    media->SetMediaType(KerboVE::CellMediaType::StillPicture);
    CTMedia::FillEngineCell(cell);
}

void CTImage::WriteJson(Json::Value& object, bool flag) const
{
    CTMedia::WriteJson(object, flag);
    writePictureKeys(object);
}

void CTImage::readCommon(const Json::Value& object, int version)
{
    readPictureKeys(object, version);
    // Comes after the base reader and the picture keys, so the controller works from the loaded
    // values.
    if (controller_)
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
    // Version 3 shares the base reader of version 4; the number passed on lets the picture keys be
    // read differently.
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
    // The same cut as CutRange except for the flag, which asks the helper to keep the selection.
    ElementRangeEdits::CutRange(*this, range, pieces, true, {});
}

void CTImage::SplitAt(ElementList& pieces, double t)
{
    ElementRangeEdits::SplitAt(*this, pieces, t, {});
}

ElementPtr CTImage::Clone() const
{
    // The copy shares the media item and gets the same parent link, but nothing here adds it to
    // the parent's list. The enabled and locked flags are not carried over.
    auto copy = Create(GetParent(), GetDocument(), media_);
    copy->name_ = name_;
    copy->SetBeginTime(begin_);
    copy->SetEndTime(end_);
    copy->GetController()->CopyFrom(*controller_);
    // The setters above ran before the properties were copied, so the controller is told the times
    // again for the ones that have just arrived.
    copy->GetController()->OnOwnerTimesChanged();
    return copy;
}

// Needs an earlier HitTrimHandle to say which edge is held. The distance is measured from the
// handle's laid-out position, so Layout must run after a change, or the next call would add the
// same distance again. Returns true once a time is set, even if a limit leaves it at its old
// value.
bool CTImage::DragTrimHandle(QPoint point)
{
    IViewer* viewer = GetViewer();
    if (!viewer)
        return false;
    const double fps = GetFrameRate();
    // Shortening stops where the transitions would meet.
    const double room = controller_ ? controller_->GetTransitionsLength() : 0.0;
    if (leftGrabbed_) {
        const int handle = x_ + grabOffset_;
        double b = begin_;
        if (point.x() < handle) {
            const double delta = viewer->PixelsToTime(handle - point.x(), true);
            // Moves of less than a frame are ignored. At 25 fps, 0.03 s gives 0.76 and stops here,
            // while 0.04 s gives 1.01 and goes on; the 0.01 absorbs rounding errors.
            if (int(delta * fps + 0.01) == 0)
                return false;
            ElementPtr previous = GetPreviousSibling();
            // Growing to the left stops at the previous clip or at time 0. With begin 10, a delta
            // of 3 and a neighbour ending at 8, the result is 8.
            b = std::max(begin_ - delta, previous ? previous->GetEndTime() : 0.0);
        } else {
            const double delta = viewer->PixelsToTime(point.x() - handle, true);
            if (int(delta * fps + 0.01) == 0)
                return false;
            b = std::min(begin_ + delta, end_ - room);
            // With no transitions room is 0 and the begin could reach the end, so one frame is
            // kept: at 25 fps, an end of 10 gives 9.96.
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
            // Mirrors the left edge: the end stops at the transitions' total length after the
            // begin, and at least one frame remains.
            e = std::max(end_ - delta, begin_ + room);
            if (!IsStrictlyAfter(e, begin_))
                e = begin_ + 1 / fps;
        } else {
            const double delta = viewer->PixelsToTime(point.x() - handle, true);
            if (int(delta * fps + 0.01) == 0)
                return false;
            ElementPtr next = GetNextSibling();
            // A picture has no source length to run out of, so the next clip is the limit; the
            // last clip may reach 360000 seconds, which is 100 hours.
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
    // Later calls paint over earlier ones. The behaviour bar must follow the thumbnail it sits on,
    // the drag tint covers what is painted before it but not the property rows, and the selection
    // frame comes last so that nothing hides it.
    DrawThumbnail(dc, origin);
    if (CBehaviorPropertyController* b = controller_ ? controller_->GetBehaviorController() : nullptr)
        b->Draw(dc, origin);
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
    // Keeps the box a pixel short of the clip's right edge. At scale 1, a clip ending at 60 with
    // the thumbnail at 10 leaves 49 pixels.
    const int available = GetViewRect().right - origin.x() - r.left - CDpiHelper::ScaleXStep(1);
    if (available <= 0)
        return;
    const int w = std::min(r.Width(), available);
    const QRect box(r.left, r.top, w, r.Height());
    const QColor& back = IsEnabled() ? TimelineSkin::Of(this).elementBorder : TimelineSkin::Of(this).rowBack;
    const bool ghost = ShowsDragGhost() && IsDragging();
    // The bin's thumbnail of the picture, drawn from its own rows (every
    // clip of the photo shares them; none keeps a copy), over the box's
    // colour, which a picture's alpha shows; the box alone while the
    // thumbnail is being made.
    const pimage::CDIBRef picture = MediaItemThumbnail();
    const QImage thumbnail = picture.IsEmpty() ? QImage() : pimage::QImageFromDIB(picture);
    // Only the picture needs the cut; the frame behind it is the box itself.
    if (thumbnail.isNull() && !ghost) {
        dc.fillRect(box, back);
        return;
    }
    dc.save();
    dc.setClipRect(box);
    // The opacity applies to the box colour as well as the picture, so a dragged clip fades as a
    // whole.
    dc.setOpacity(ghost ? 0.34 : 1.0);
    dc.fillRect(box, back);
    if (!thumbnail.isNull()) {
        // The rows lie bottom-up.
        dc.translate(r.left, r.bottom);
        dc.scale(1, -1);
        // Drawn at the full thumbnail size, so a short clip crops the picture through the clip
        // region instead of squeezing it.
        dc.drawImage(QRect(0, 0, r.Width(), r.Height()), thumbnail);
    }
    dc.restore();
}

QSize CTImage::GetMediaSize() const
{
    if (!media_)
        return QSize(0, 0);
    // Held in a local so that width and height come from the same set of facts.
    const MediaFactsPtr facts = media_->Facts();
    return QSize(facts->width, facts->height);
}

QSize CTImage::GetCanvasBounds() const
{
    return CopyPasteHelpers::CanvasBoundsOf(*this, GetPreviewSize(1.0), GetMediaSize());
}

bool CTImage::OnLButtonDown(int keys, QPoint point)
{
    // kImage tells the handler shared by the media kinds which kind of clip it is serving.
    return MediaElementMouse::OnLButtonDown(*this, MediaElementMouse::kImage, keys, point);
}

bool CTImage::OnLButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonUp(*this, MediaElementMouse::kImage, keys, point);
}

bool CTImage::OnRButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonDown(*this, MediaElementMouse::kImage, keys, point);
}

bool CTImage::OnRButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonUp(*this, MediaElementMouse::kImage, keys, point);
}

void CTImage::GetCursorHit(QPoint point, CursorHitInfo& hit)
{
    MediaElementMouse::GetCursorHit(*this, MediaElementMouse::kImage, point, hit);
}
