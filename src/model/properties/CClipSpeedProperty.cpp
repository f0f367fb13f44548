/*
 * Ties an element's playback speed to the length of its row: the source length is (end_ - begin_)
 * * speed_, so a new speed means a new length. A drag starts with ResetDragAnchor, which fixes the
 * highest speed; DragEdge then turns the pointer into a duration and a speed, and the two-argument
 * SetSpeed moves one end of the row and tells the owner element. Layout sets the rectangles that
 * dragging and drawing measure from, so it has to run before both.
 */
#include "model/properties/CClipSpeedProperty.h"
#include "model/ProjectFileKeys.h"

#include "model/TimeCompare.h"
#include "model/TimelineSkin.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/Timecode.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/IViewer.h"

#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace K = ProjectFileKeys;

// Stores the factor alone: begin_ and end_ stay, so the source length changes with it. The
// two-argument form keeps the source length and changes the range.
void CClipSpeedProperty::SetSpeed(double speed)
{
    if (std::isfinite(speed) && speed > 0)
        speed_ = speed;
}

double CClipSpeedProperty::GetSourceDuration() const
{
    return SnapToFrameBoundary((end_ - begin_) * speed_, FrameRate());
}

void CClipSpeedProperty::WriteJson(Json::Value& object) const
{
    CLayerProperty::WriteJson(object);
    object[K::kSpeedScalar] = speed_;
}

void CClipSpeedProperty::readSpeed(const Json::Value& object)
{
    // A missing, zero or damaged speed would make every time endless: it
    // plays at normal speed instead.
    const double s = object.get(K::kSpeedScalar, 1.0).asDouble();
    // A stored 5000 becomes 1000 and 0.001 becomes 0.01; a JSON null reads as 0 and so gives 1.0.
    speed_ = std::isfinite(s) && s > 0 ? std::clamp(s, kMinimumSpeed, kMaximumSpeed) : 1.0;
}

void CClipSpeedProperty::ReadJson(const Json::Value& object)
{
    CLayerProperty::ReadJson(object);
    readSpeed(object);
}

void CClipSpeedProperty::ReadJsonV4(const Json::Value& object)
{
    CLayerProperty::ReadJsonV4(object);
    readSpeed(object);
}

QString CClipSpeedProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("LibraryAdvance"), QStringLiteral("IDS_ADVANCE_CLIP_SPEED"),
                          QStringLiteral("Clip Speed"));
}

void CClipSpeedProperty::SetSpeed(double s, bool keepBegin)
{
    if (s == speed_ || !std::isfinite(s) || !(s > 0))
        return;
    const double fps = FrameRate();
    // Taken before begin_ or end_ moves, because it is computed from both and from the old speed_.
    const double src = GetSourceDuration();
    // Never shorter than one frame.
    const double d = std::max(SnapToFrameBoundary(src / s, fps), 1.0 / fps);
    if (keepBegin)
        end_ = begin_ + d;
    else
        begin_ = end_ - d;
    const double old = speed_;
    // The speed follows from the snapped length, so length times speed still gives the same
    // source. With 10 s of source at 30 fps and s = 1.7 the length is about 5.88 s; snapped to 176
    // frames it makes the speed 300 / 176 = 1.7045. An empty source keeps the old speed, since 0 /
    // d would store 0.
    if (src > 0)
        speed_ = src / d;
    // Comes last, so the element finds the new range and speed_ in place. Without an owner only
    // this row changes.
    if (CTElement* element = GetOwnerElement())
        element->ApplySpeedChange(old, speed_, keepBegin);
}

// An end exactly on the next element's begin still fits, and so does any duration when there is no
// owner or no next element.
bool CClipSpeedProperty::FitsBeforeNextElement(double duration) const
{
    CTElement* element = GetOwnerElement();
    ElementPtr next = element ? element->GetNextSibling() : nullptr;
    return !next || !IsStrictlyAfter(begin_ + duration, next->GetBeginTime());
}

QString CClipSpeedProperty::GetSpeedTooltipText() const
{
    const QString section = QStringLiteral("PropertyClipSpeed");
    const double fps = FrameRate();
    return LoadLangString(section, QStringLiteral("IDS_TOOLTIP_CLIP_SPEED"), QStringLiteral("Clip speed:"))
        + QStringLiteral(" %1x\n").arg(speed_, 0, 'f', 2)
        + LoadLangString(section, QStringLiteral("IDS_TOOLTIP_CLIP_SPEED_START_TIME"), QStringLiteral("Start time:"))
        + QLatin1Char(' ') + FormatTimecode(begin_, fps) + QLatin1Char('\n')
        + LoadLangString(section, QStringLiteral("IDS_TOOLTIP_CLIP_SPEED_DURATION"), QStringLiteral("Duration:"))
        + QLatin1Char(' ') + FormatTimecode(end_ - begin_, fps) + QLatin1Char('\n');
}

// The caption's inset of 24 steps leaves room for the 14-step handle at either end. On a row
// narrower than 28 steps the two handles overlap; Draw trims the right one for painting only.
void CClipSpeedProperty::Layout(const TRect& row)
{
    bar_ = row;
    bar_.bottom -= 1;
    captionRect_ = TRect(bar_.left + CDpiHelper::ScaleXStep(24), bar_.top + CDpiHelper::ScaleYStep(1),
                         bar_.right - CDpiHelper::ScaleXStep(24), bar_.bottom - CDpiHelper::ScaleYStep(1));
    leftHandle_ = bar_;
    leftHandle_.right = bar_.left + CDpiHelper::ScaleXStep(14);
    rightHandle_ = bar_;
    rightHandle_.left = bar_.right - CDpiHelper::ScaleXStep(14);
}

void CClipSpeedProperty::ResetDragAnchor()
{
    speedAtDragStart_ = speed_;
    const double fps = FrameRate();
    // The speed at which the source lasts a single frame: 10 s at 30 fps are 300 frames, so the
    // limit is 300.
    maximalSpeed_ = std::max(SnapToFrameBoundary((end_ - begin_) * speed_, fps) * fps, kMinimumSpeed);
    CTElement* element = GetOwnerElement();
    CPropertyController* controller = element ? element->GetController() : nullptr;
    if (CTransitionPropertyController* t = controller ? controller->GetTransitionController() : nullptr) {
        // The floor is applied again because DragEdge uses maximalSpeed_ as its last bound: a
        // smaller limit would let the speed fall below kMinimumSpeed.
        maximalSpeed_ = std::max(t->LimitClipSpeed(maximalSpeed_), kMinimumSpeed);
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr transition = t->GetTransition(which))
                transition->SetDragAnchor(false);
    }
    SetDragAnchor(false);
}

// dragMode_ 1 moves the left edge and 2 the right; any other value changes nothing. In both modes
// w is the wanted bar width in pixels, from the pointer, corrected by the grab offset, to the
// opposite end.
void CClipSpeedProperty::DragEdge(int x)
{
    IViewer* viewer = Viewer();
    CTElement* element = GetOwnerElement();
    if (!viewer || !element)
        return;
    const double fps = FrameRate();
    const int g = grabOffset_;
    double duration = 0;
    if (dragMode_ == 1) {
        const int w = bar_.right + g - x;
        double b = 0;
        // Left of the bar's present end the row grows, so the previous element's end is the limit.
        // Otherwise it shrinks, and begin stops one frame before end_.
        if (x < bar_.left + g) {
            b = end_ - viewer->PixelsToTime(w, true);
            if (ElementPtr previous = element->GetPreviousSibling(); previous && IsStrictlyAfter(previous->GetEndTime(), b))
                b = previous->GetEndTime();
        } else {
            b = end_ - viewer->PixelsToTime(std::max(w, 0), true);
            if (IsStrictlyAfter(b, end_ - 1 / fps))
                b = end_ - 1 / fps;
        }
        duration = end_ - b;
    } else if (dragMode_ == 2) {
        const int w = x + g - bar_.left;
        double e = 0;
        // The mirror case: shrinking stops one frame after the element's begin, growing at the
        // next element's begin or, with no next element, at 360000 s.
        if (x < bar_.right - g) {
            e = begin_ + viewer->PixelsToTime(std::max(w, 0), true);
            if (IsStrictlyAfter(element->GetBeginTime() + 1 / fps, e))
                e = element->GetBeginTime() + 1 / fps;
        } else {
            ElementPtr next = element->GetNextSibling();
            const double high = next ? next->GetBeginTime() : 360000.0;
            e = begin_ + viewer->PixelsToTime(w, true);
            if (IsStrictlyAfter(e, high))
                e = high;
        }
        duration = e - begin_;
    } else {
        return;
    }
    if (!(duration > 0))
        return;
    const double source = element->GetSourceEnd() - element->GetSourceBegin();
    // 10 s of source squeezed into 4 s give speed 2.5.
    double s = source / duration;
    s = std::min(std::max(s, kMinimumSpeed), maximalSpeed_);
    // A left-edge drag holds end_ in place, a right-edge drag begin_. SetSpeed snaps to whole
    // frames, so the edge can land slightly beside the pointer.
    if (s != speed_)
        SetSpeed(s, dragMode_ != 1);
}

// maximalSpeed_ is not taken over, as ResetDragAnchor works it out from this row's own range.
void CClipSpeedProperty::CopyFrom(const CPropertyBase& other)
{
    CLayerProperty::CopyFrom(other);
    if (auto* o = dynamic_cast<const CClipSpeedProperty*>(&other)) {
        speed_ = o->speed_;
        speedAtDragStart_ = o->speedAtDragStart_;
    }
}

QColor CClipSpeedProperty::GetBarColor() const
{
    const TimelineSkin& skin = TimelineSkin::Of(GetOwnerElement());
    return IsSelected() ? skin.clipSpeedBarSelected : skin.clipSpeedBar;
}

namespace {

// A handle's path with the corners of one side rounded.
QPainterPath handlePath(const QRect& r, qreal radius, bool leftSide)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), radius, radius);
    // The other side's corners square again.
    const QRectF square = leftSide ? QRectF(r.left() + r.width() / 2.0, r.top(), r.width() / 2.0, r.height())
                                   : QRectF(r.left(), r.top(), r.width() / 2.0, r.height());
    path.addRect(square);
    // The square half overlaps the rounded rectangle; under the path's default odd-even rule that
    // overlap would stay unfilled.
    path.setFillRule(Qt::WindingFill);
    return path.simplified();
}

} // namespace

bool CClipSpeedProperty::Draw(QPainter& dc, QPoint origin)
{
    if (!CLayerProperty::Draw(dc, origin))
        return false;
    CTElement* element = GetOwnerElement();
    TRect bar, visible;
    if (!element || !element->GetDocument() || !VisibleBar(&bar, &visible))
        return false;
    const TimelineSkin& skin = TimelineSkin::Of(element);
    const QPoint o = origin;
    const auto at = [&o](const TRect& r) { return r.Offset(-o.x(), -o.y()).ToQRect(); };
    const int r3 = CDpiHelper::ScaleXStep(3);
    dc.save();
    dc.setClipRect(at(visible), Qt::IntersectClip);
    dc.fillRect(at(bar), skin.propertyBar);
    const QColor colour = GetBarColor();
    dc.setRenderHint(QPainter::Antialiasing, true);
    if (bar.Width() < 2 * r3) {
        dc.fillRect(at(bar), colour);
    } else {
        QPainterPath path;
        path.addRoundedRect(QRectF(at(bar)), r3, r3);
        dc.fillPath(path, colour);
    }
    // The handles at the bar's ends, the right one only where the left does
    // not cover the whole bar.
    const qreal radius = IsSelected() ? r3 - 1 : r3;
    const TRect left = element->ToViewRect(leftHandle_);
    TRect right = element->ToViewRect(rightHandle_);
    const bool twoHandles = leftHandle_.Width() < bar_.Width();
    // With 14-pixel handles on a 20-pixel bar the right one would start at 6, under the left one;
    // it is cut to 14..20.
    if (right.left < left.right)
        right.left = left.right;
    dc.fillPath(handlePath(at(left), radius, true), skin.propertyBarHandle);
    if (twoHandles && right.Width() > 0)
        dc.fillPath(handlePath(at(right), radius, false), skin.propertyBarHandle);
    dc.setRenderHint(QPainter::Antialiasing, false);
    const TRect caption = element->ToViewRect(captionRect_);
    if (caption.Width() > 0) {
        // The inner save ends the caption's clip with the text. The arrows lie in the handles,
        // outside the caption, and would be cut away by it.
        dc.save();
        dc.setClipRect(at(caption), Qt::IntersectClip);
        dc.setFont(skin.labelFont);
        dc.setPen(IsSelected() ? ColorFromColorRef(0x4C4339) : ColorFromColorRef(0xD2D2D2));
        dc.drawText(at(caption), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    GetDisplayName() + QString::asprintf(" %.2fx", speed_));
        dc.restore();
    }
    // The resize arrows, centred in each handle.
    if (const QImage& arrows = skin.clipSpeedResize; !arrows.isNull()) {
        const QSizeF size = arrows.deviceIndependentSize();
        const TRect* handles[] = {&left, twoHandles ? &right : nullptr};
        for (const TRect* handle : handles) {
            if (!handle)
                continue;
            const QRectF h(at(*handle));
            dc.drawImage(QPointF(h.center().x() - size.width() / 2, h.center().y() - size.height() / 2), arrows);
        }
    }
    dc.restore();
    return true;
}
