#pragma once

#include <QSize>

class QPainter;

// An item that paints its own picture while it is dragged: the library
// items and the media items.  The painting starts at (0, 0) and fills
// DragImageSize; tileLayout is false only for the media bin's list view.
class IDragDropRender {
public:
    virtual void DrawDragImage(QPainter& painter, bool tileLayout, int count) const = 0;
    virtual QSize DragImageSize(bool tileLayout) const = 0;

protected:
    ~IDragDropRender() = default;
};
