#pragma once

#include "recorder/RegionRules.h"

#include <QPoint>
#include <QRect>
#include <QImage>
#include <QRegion>
#include <QWidget>

namespace recorder {

// Where the frame's handles lie in a window of a size (local pixels); an
// empty rectangle for a handle that does not fit.
struct RegionHandleLayout {
    QRect move, topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right;
};
RegionHandleLayout LayOutRegionHandles(int width, int height, int moveSize = 29, int handleSize = 10);

// The pointer over a handle (a NoHandle, MoveHandle or sizing code): the
// sizing arrows of its direction, the four-way arrow over the move handle,
// the plain arrow elsewhere.
Qt::CursorShape RegionHandleCursor(int handle);

// The frame around the recording region: a dashed red line, eight sizing
// handles and a move handle, shaped so the inside shows the desktop and
// passes clicks through. Drags are its own and keep to the rules of
// ApplySizingRule and ClampIntoBounds.
class CRegionWnd : public QWidget {
    Q_OBJECT
public:
    explicit CRegionWnd(QWidget* owner = nullptr);

    // The bounds are the union of all monitors.
    void SetBounds(const QRect& bounds);
    Edges GetBounds() const { return bounds_; }
    void SetRatioLock(bool locked, double ratio);
    void ShowMoveHandle(bool show);
    // The move handle's picture, whose RGB(254, 254, 254) pixels are
    // see-through, and the sizing handle's; null pictures leave the frame's
    // own drawing of both.
    void SetHandlePictures(const QImage& move, const QImage& size);
    // Shows the frame at the rectangle (screen pixels).
    void Place(const QRect& rect);
    // The window's shape: the line, the handles and the move picture.
    QRegion Shape() const;
    int HandleAt(QPoint local) const;

signals:
    // After every size change.
    void regionSized();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRegion frameLines() const;
    RegionHandleLayout layout() const;

    Edges bounds_{0, 0, 1 << 20, 1 << 20};
    bool locked_ = false;
    double ratio_ = 0;
    bool moveShown_ = true;
    QImage movePicture_, sizePicture_;
    QRegion moveOpaque_; // the move picture without its colour key
    int drag_ = NoHandle;
    QPoint dragStart_;
    QRect startRect_;
};

} // namespace recorder
