/*
 * Draws the mosaic filter's bar on the timeline and keeps its render scale out of copying. Draw
 * cuts the bar to the element, fills what is left and adds grip lines when there is room.
 */
#include "model/properties/CPortionMosaicProperty.h"

#include "core/CDpiHelper.h"
#include "model/TimelineSkin.h"
#include "model/elements/CTElement.h"

#include <QPainter>

// The lookup result is dereferenced at once, so the filter table must hold an entry for
// PortionMosaic.
CPortionMosaicProperty::CPortionMosaicProperty(CPropertyController* owner)
    : CFilterPropertyKind(owner, *FindFilterKind(PropertyTypeId::PortionMosaic))
{
}

void CPortionMosaicProperty::CopyFrom(const CPropertyBase& other)
{
    // Put back after the base copy, so the target keeps its own scale whatever that copy does.
    const float keep = renderScale;
    CFilterPropertyKind::CopyFrom(other);
    renderScale = keep;
}

bool CPortionMosaicProperty::Draw(QPainter& dc, QPoint origin)
{
    if (!IsInElementRange())
        return false;
    CTElement* element = GetOwnerElement();
    const TRect bar = GetViewRect();
    // Only the part over the element shows; an element that is not laid out
    // yet does not cut the bar.
    const TRect elementView = element ? element->GetViewRect() : TRect();
    const TRect visible = elementView.IsEmpty() ? bar : bar.Intersected(elementView);
    if (visible.IsEmpty())
        return false;

    const TimelineSkin& skin = TimelineSkin::Of(element);
    const QColor color = IsSelected() ? skin.filterBarSelected : skin.advancedFilterBar;
    // The clip and the pen set below last until restore, so no return may be added in between.
    dc.save();
    dc.setClipRect(visible.Offset(-origin.x(), -origin.y()).ToQRect());
    dc.fillRect(visible.Offset(-origin.x(), -origin.y()).ToQRect(), color);

    if (bar.Width() >= CDpiHelper::ScaleXStep(16)) {
        QPen pen(IsSelected() ? ColorFromColorRef(0x4C4339) : QColor(Qt::white));
        pen.setWidth(CDpiHelper::ScaleXStep(1));
        pen.setCapStyle(Qt::FlatCap);
        dc.setPen(pen);
        // The handles are kept in the element's coordinates and must be converted before they are
        // compared with the visible part.
        const TRect left = element ? element->ToViewRect(leftHandle_) : leftHandle_;
        const TRect right = element ? element->ToViewRect(rightHandle_) : rightHandle_;
        const auto lines = [&](const TRect& handle, int sign, int anchor) {
            if (!handle.Intersects(visible))
                return;
            const int top = handle.top + CDpiHelper::ScaleYStep(3) - origin.y();
            const int bottom = handle.bottom - CDpiHelper::ScaleYStep(3) - origin.y();
            // With no scaling and a zero origin, a left edge at 100 gets lines at 106, 108 and
            // 110, a right edge at 300 at 294, 292 and 290.
            for (int step : {6, 8, 10}) {
                const int x = anchor + sign * CDpiHelper::ScaleXStep(step) - origin.x();
                dc.drawLine(QPoint(x, top), QPoint(x, bottom - 1));
            }
        };
        lines(left, 1, left.left);
        lines(right, -1, right.right);
    }
    dc.restore();
    return true;
}
