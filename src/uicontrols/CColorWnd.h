#pragma once

#include "uicontrols/HsvColor.h"

#include <QImage>
#include <QWidget>

#include <cstdint>

// Fills the picker's field at `hue` into 32-bit pixels (rows top to bottom,
// `stride` bytes apart, as a locked bitmap reports them): the saturation
// grows from 0 at the left, the value falls from 1 at the top, every pixel
// opaque BGRA.  The rows run in contiguous blocks on `threads` threads (0:
// one per core); the result is the same on any count.
void FillSaturationValueField(std::uint32_t* first, int stride, int width, int height, double hue, int threads = 0);

// The colour picker's saturation/value field for one hue, with the ring
// that marks the chosen point.
class CColorWnd : public QWidget {
    Q_OBJECT
public:
    explicit CColorWnd(QWidget* parent = nullptr);

    void SetCallbacks(ColorPickerCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    // Shows the colour: its hue in the field, the ring at its point.
    void SetColor(const HsvColor& colour);
    HsvColor color() const { return hsv_; }
    QPoint ringCentre() const { return ring_; }
    QRect fieldRect() const;
    void TrackPoint(QPoint point);
    QImage RenderField() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HsvColor hsv_;
    QPoint ring_{-1, -1};
    bool tracking_ = false;
    ColorPickerCallbacks callbacks_;
};

// The vertical hue bar beside the field: red at the top through magenta,
// blue, cyan, green and yellow to red again, with a marker picture.
class CHueSliderWnd : public QWidget {
    Q_OBJECT
public:
    explicit CHueSliderWnd(QWidget* parent = nullptr);

    void SetCallbacks(ColorPickerCallbacks callbacks) { callbacks_ = std::move(callbacks); }
    void SetColor(const HsvColor& colour);
    HsvColor color() const { return hsv_; }
    QPoint marker() const { return marker_; }
    // Rectangles here keep an exclusive bottom: the bottom is one past the last row.
    QRect barRect() const;
    int barTop() const;
    int barBottom() const;
    void TrackPoint(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    HsvColor hsv_;
    QPoint marker_{-1, -1};
    bool tracking_ = false;
    ColorPickerCallbacks callbacks_;
};
