/*
 * Turns a left-button drag into one signed offset along a single axis. The press fixes the start
 * point and the limits, each move shifts a separate tracking window while the band itself stays
 * put, and the release emits the clamped offset.
 */
#include "app/CPaneSplitterBand.h"

#include "uicontrols/CSliderTrackingWnd.h"

#include <QMouseEvent>

#include <algorithm>
#include <limits>

CPaneSplitterBand::CPaneSplitterBand(Qt::Orientation movement, QWidget* parent)
    : QWidget(parent), movement_(movement)
{
    setObjectName(QStringLiteral("PaneSplitterBand"));
    setCursor(movement == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

CPaneSplitterBand::~CPaneSplitterBand() = default;

int CPaneSplitterBand::along(QPoint global) const
{
    return movement_ == Qt::Horizontal ? global.x() : global.y();
}

void CPaneSplitterBand::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || dragging_)
        return QWidget::mousePressEvent(event);
    dragging_ = true;
    pressedAt_ = along(event->globalPosition().toPoint());
    offset_ = 0;
    // With no callback the limits are half the int range, which leaves room to add the offset to a
    // screen position without overflow.
    const auto travel = travel_ ? travel_()
                                : std::make_pair(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
    // Zero stays inside the range, so std::clamp gets ordered bounds: a travel of (20, 80) becomes
    // 0 to 80.
    least_ = std::min(0, travel.first);
    most_ = std::max(0, travel.second);
    tracking_ = std::make_unique<CSliderTrackingWnd>();
    tracking_->Create(QRect(mapToGlobal(QPoint()), size()), this);
    grabMouse();
}

void CPaneSplitterBand::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QWidget::mouseMoveEvent(event);
    offset_ = std::clamp(along(event->globalPosition().toPoint()) - pressedAt_, least_, most_);
    if (tracking_) {
        const QPoint origin = mapToGlobal(QPoint());
        tracking_->move(movement_ == Qt::Horizontal ? origin + QPoint(offset_, 0) : origin + QPoint(0, offset_));
    }
}

void CPaneSplitterBand::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragging_)
        return QWidget::mouseReleaseEvent(event);
    offset_ = std::clamp(along(event->globalPosition().toPoint()) - pressedAt_, least_, most_);
    releaseMouse();
    tracking_.reset();
    // Cleared before the signal, so a slot already sees isDragging() as false.
    dragging_ = false;
    if (offset_ != 0)
        emit moved(offset_);
}
