/*
 * Gives library elements their row layout, free trimming, cutting, tooltip and painting. Layout
 * computes the thumbnail and label rectangles, and the drawing methods only read them, so a layout
 * has to come before a paint. A drag on a handle turns pixels into time, clamps the result against
 * the neighbours, and goes through the time setters, which pass the change on to the property
 * controller. Cuts, splits and mouse events are handed to shared helpers with settings that mark
 * this kind of element.
 */
#include "model/elements/CTLibraryItemElement.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/StringHelpers.h"
#include "core/Timecode.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/ElementRangeEdits.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/IViewer.h"
#include "model/TimeCompare.h"
#include "model/ElementPaintCache.h"
#include "model/TimelineSkin.h"

#include <QPainter>
#include <algorithm>

namespace {
// Pieces are clones moved to their new begin; there are no transitions and
// no source range.
const ElementRangeEdits::Options kEdits{false, true, false};
} // namespace

// The thumbnail is fitted into a 16:9 box and keeps its own proportions. If the scaled steps are
// 55 and 15, the box is 40 high and 71 wide; a 128x64 picture then gets the scale min(71/128,
// 40/64) = 0.5546875 and is laid out 71 wide and 35 high, centred in the element's height.
void CTLibraryItemElement::Layout(const TRect& row)
{
    CTElement::Layout(row);
    // Cleared first, so that a picture that is no longer shown leaves no box from the layout
    // before; both the label's position and DrawThumbnail depend on this.
    thumbnailRect_ = TRect();
    if (ShowsThumbnail() && thumbnail_.width() > 0 && thumbnail_.height() > 0) {
        const int B = CDpiHelper::ScaleXStep(55) - CDpiHelper::ScaleYStep(15);
        const int boxWidth = int(B / 9.0 * 16);
        const double pw = thumbnail_.width(), ph = thumbnail_.height();
        const double s = std::min(boxWidth / pw, B / ph);
        const int h = int(ph * s);
        const int left = x_ + CDpiHelper::ScaleXStep(6);
        const int top = y_ + (height_ - h) / 2;
        thumbnailRect_ = TRect(left, top, left + int(pw * s), top + h);
    }
    const TRect body = GetBodyRect();
    // Without a thumbnail the label starts from the element's own left edge instead of the
    // picture's right edge.
    labelRect_ = TRect((thumbnailRect_.IsEmpty() ? x_ : thumbnailRect_.right) + CDpiHelper::ScaleXStep(10),
                       body.top + CDpiHelper::ScaleYStep(3), x_ + width_, body.bottom - CDpiHelper::ScaleYStep(3));
}

// Returns the end after the move, not the begin. The controller is told once the new times are in
// place.
double CTLibraryItemElement::MoveTo(double newBegin)
{
    CTElement::MoveTo(newBegin);
    if (controller_)
        controller_->OnOwnerMoved();
    return end_;
}

// Stores the time without checking it against the end or the neighbours; DragTrimHandle clamps
// before it calls. The field is written before the controller is notified, so the controller sees
// the new value.
void CTLibraryItemElement::SetBeginTime(double t)
{
    begin_ = t;
    if (controller_)
        controller_->OnOwnerTimesChanged();
}

void CTLibraryItemElement::SetEndTime(double t)
{
    end_ = t;
    if (controller_)
        controller_->OnOwnerTimesChanged();
}

ElementPtr CTLibraryItemElement::CopyRange(const TimeRange& range)
{
    return ElementRangeEdits::CopyRange(*this, range, kEdits);
}

void CTLibraryItemElement::CutRange(const TimeRange& range, ElementList& pieces)
{
    ElementRangeEdits::CutRange(*this, range, pieces, false, kEdits);
}

void CTLibraryItemElement::CutRangeKeepSelection(const TimeRange& range, ElementList& pieces)
{
    // Differs from CutRange only in the flag set to true.
    ElementRangeEdits::CutRange(*this, range, pieces, true, kEdits);
}

void CTLibraryItemElement::SplitAt(ElementList& pieces, double t)
{
    ElementRangeEdits::SplitAt(*this, pieces, t, kEdits);
}

// Returns true only when a time was changed. The distance is taken as an absolute value, and the
// side of the handle on which the pointer lies gives the direction. The grab offset counts inwards
// from the grabbed edge, so it is added on the left and subtracted on the right.
bool CTLibraryItemElement::DragTrimHandle(QPoint point)
{
    IViewer* viewer = GetViewer();
    if (!viewer)
        return false;
    const double fps = GetFrameRate();
    if (leftGrabbed_) {
        const int handle = x_ + grabOffset_;
        const double delta = viewer->PixelsToTime(std::abs(handle - point.x()), true);
        // Moves below one frame are ignored.
        if (int(delta * fps + 0.01) == 0)
            return false;
        double b;
        if (point.x() < handle) {
            ElementPtr previous = GetPreviousSibling();
            // The begin stops at the previous element's end, or at 0 for the first one. With begin
            // 5, delta 2 and a previous end of 4, the result is 4 rather than 3.
            b = std::max(begin_ - delta, previous ? previous->GetEndTime() : 0.0);
        } else {
            b = begin_ + delta;
            // At least one frame has to remain: with an end of 10 at 25 fps, the begin goes no
            // further than 9.96.
            if (!IsStrictlyBefore(b, end_))
                b = end_ - 1 / fps;
        }
        SetBeginTime(b);
        return true;
    }
    if (rightGrabbed_) {
        const int handle = x_ + width_ - grabOffset_;
        const double delta = viewer->PixelsToTime(std::abs(point.x() - handle), true);
        if (int(delta * fps + 0.01) == 0)
            return false;
        double e;
        if (point.x() < handle) {
            e = end_ - delta;
            if (!IsStrictlyAfter(e, begin_))
                e = begin_ + 1 / fps;
        } else {
            ElementPtr next = GetNextSibling();
            // The last element has no neighbour to stop it, so its end is capped at 360000
            // seconds, which is 100 hours.
            e = std::min(end_ + delta, next ? next->GetBeginTime() : 360000.0);
        }
        SetEndTime(e);
        return true;
    }
    return false;
}

QString CTLibraryItemElement::GetTooltipText() const
{
    const QString section = QStringLiteral("MediaElement");
    const QString labels[4] = {
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_NAME"), QStringLiteral("Name:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_START_TIME"), QStringLiteral("Start time:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_DURATION"), QStringLiteral("Duration:")),
        LoadLangString(section, QStringLiteral("IDS_MEDIA_ELEMENT_MEDIA_TYPE"), QStringLiteral("Media type:")),
    };
    // The width comes from the translated labels, so the values line up in whatever language is
    // loaded.
    const int column = MaxLabelColumnWidth(
        {int(labels[0].size()), int(labels[1].size()), int(labels[2].size()), int(labels[3].size())});
    const double fps = GetFrameRate();
    return PadLabelToColumn(labels[0], column) + displayName_ + u'\n' + PadLabelToColumn(labels[1], column)
        + FormatTimecode(begin_, fps) + u'\n' + PadLabelToColumn(labels[2], column)
        + FormatTimecode(end_ - begin_, fps) + u'\n' + PadLabelToColumn(labels[3], column) + GetTypeDisplayName();
}

void CTLibraryItemElement::Draw(QPainter& dc, QPoint origin)
{
    // Later calls paint over earlier ones, so the selection frame has to stay last to remain
    // visible.
    DrawBody(dc, origin);
    DrawThumbnail(dc, origin);
    DrawLabel(dc, origin);
    DrawDragFrame(dc, origin);
    DrawSelectionFrame(dc, origin);
}

void CTLibraryItemElement::DrawThumbnail(QPainter& dc, QPoint origin)
{
    if (thumbnail_.isNull() || thumbnailRect_.IsEmpty())
        return;
    const TRect r = ToViewRect(thumbnailRect_).Offset(-origin.x(), -origin.y());
    // A short element cuts the picture off instead of shrinking it. In an element 50 wide with the
    // thumbnail 6 from its left edge, 43 pixels are left; the image is still drawn at its full box
    // size, and the clip hides the rest.
    const int available = GetViewRect().Offset(-origin.x(), -origin.y()).right - r.left - 1;
    const int width = std::min({r.Width(), available, thumbnail_.width()});
    if (width <= 0)
        return;
    dc.save();
    dc.setClipRect(QRect(r.left, r.top, width, r.Height()), Qt::IntersectClip);
    dc.drawImage(r.ToQRect(), thumbnail_);
    dc.restore();
}

void CTLibraryItemElement::DrawLabel(QPainter& dc, QPoint origin)
{
    const TRect r = ToViewRect(labelRect_).Offset(-origin.x(), -origin.y());
    if (r.IsEmpty())
        return;
    dc.save();
    dc.setFont(TimelineSkin::Of(this).labelFont);
    dc.setPen(ColorFromColorRef(0xC8C8C8));
    ElementPaint::DrawLabel(dc, r.ToQRect(), displayName_);
    dc.restore();
}

// The four mouse handlers share their logic with other elements through MediaElementMouse;
// kLibraryItem selects the behaviour for this kind.
bool CTLibraryItemElement::OnLButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonDown(*this, MediaElementMouse::kLibraryItem, keys, point);
}

bool CTLibraryItemElement::OnLButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnLButtonUp(*this, MediaElementMouse::kLibraryItem, keys, point);
}

bool CTLibraryItemElement::OnRButtonDown(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonDown(*this, MediaElementMouse::kLibraryItem, keys, point);
}

bool CTLibraryItemElement::OnRButtonUp(int keys, QPoint point)
{
    return MediaElementMouse::OnRButtonUp(*this, MediaElementMouse::kLibraryItem, keys, point);
}
