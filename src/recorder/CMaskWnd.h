#pragma once

#include "outside/RecordingSettings.h"
#include "recorder/RegionRules.h"

#include <QRect>
#include <QRegion>
#include <QWidget>

namespace recorder {

// The marker's window: the region grown by the bracket thickness.
constexpr int kMarkerMargin = 5;
QRect MarkerRectOf(const QRect& region);
// Where a marker dragged to the proposed rectangle may go: its brackets may
// pass the bounds' sides by their thickness, the region's top snaps onto
// the bounds' top and its bottom onto their bottom.
Edges ApplyMarkerMoveRule(Edges proposed, const Edges& bounds);

// The green corner brackets just outside the recorded region. Dragging a
// bracket moves the marker and the captured area with it: the new origin
// is written into the recording's video record under its lock.
class CMaskWnd : public QWidget {
    Q_OBJECT
public:
    CMaskWnd();

    void SetBounds(const QRect& bounds);
    // Shows the marker around the region (screen pixels).
    void Create(const QRect& region);
    // The record the capture reads the region from, or null.
    void AttachVideoSettings(VideoRecordSettings* video) { video_ = video; }
    QRect Region() const { return geometry().adjusted(kMarkerMargin, kMarkerMargin, -kMarkerMargin, -kMarkerMargin); }
    QRegion Shape() const;
    // Moves the marker as a drag to that top-left would.
    void MoveTo(QPoint topLeft);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    Edges bounds_{-(1 << 20), -(1 << 20), 1 << 20, 1 << 20};
    VideoRecordSettings* video_ = nullptr;
    bool dragging_ = false;
    QPoint grab_;
};

} // namespace recorder
