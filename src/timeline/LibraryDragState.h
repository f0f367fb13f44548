#pragma once

#include <QRect>
#include <memory>

class CDragDropWnd;
class IDragDropRender;

// The process-wide state of the running library drag, on the UI thread.
// The model's DragImageInfo mirrors whether a drag runs, its kind and id.
struct LibraryDragState {
    QRect itemRect;                       // screen coordinates at the start
    std::unique_ptr<CDragDropWnd> window; // at most one at a time
    const IDragDropRender* item = nullptr;
    bool inProgress = false;
    int kind = 0;
    int count = 0;
    int id = -1;
};

LibraryDragState& GetLibraryDragState();

// Marks a drag as running (or not) here and in the model's record.
void BeginLibraryDragState(const QRect& itemRect, const IDragDropRender* item, int kind, int count, int id);
void EndLibraryDragState();

// Makes the floating window for a running drag with an item; false when there is none.
bool ShowDragImageWindow();
// Centres the window on the screen point, shown and not activated.
void MoveDragImageTo(const QPoint& screenPoint);
void HideDragImage();
void DestroyDragImage();
