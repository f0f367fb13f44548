#pragma once

#include <QWidget>

// The solid bar that stands in for a pane edge while it is dragged: a
// small top-level tool window that never takes activation or the keyboard.
class CSliderTrackingWnd : public QWidget {
    Q_OBJECT
public:
    CSliderTrackingWnd();

    // Shows the bar at a screen rectangle, owned by `owner` (for stacking).
    bool Create(const QRect& screenRect, QWidget* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
};
