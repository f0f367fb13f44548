#pragma once

#include <QWidget>

class IDragDropRender;

// The floating picture of a library drag: a frameless, half-transparent
// tool window that follows the pointer and never takes focus or clicks.
// Shown opaque where the window manager does not composite.
class CDragDropWnd : public QWidget {
public:
    static constexpr int kOpacity = 123; // of 255

    CDragDropWnd(const IDragDropRender* item, int kind, int count, const QRect& screenRect);

    const IDragDropRender* Item() const { return item_; }
    // The picture as painted, for the tests and for a drag pixmap.
    QPixmap Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const IDragDropRender* item_;
    int kind_;
    int count_;
};
