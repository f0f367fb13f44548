/*
 * Keeps the one record of the running library drag and its floating window. BeginLibraryDragState
 * must come first, since ShowDragImageWindow refuses without a running drag and an item; moving
 * and hiding do nothing until that window exists. EndLibraryDragState takes it all down again.
 */
#include "timeline/LibraryDragState.h"

#include "model/DragImageInfo.h"
#include "timeline/CDragDropWnd.h"

LibraryDragState& GetLibraryDragState()
{
    static LibraryDragState state;
    return state;
}

void BeginLibraryDragState(const QRect& itemRect, const IDragDropRender* item, int kind, int count, int id)
{
    LibraryDragState& s = GetLibraryDragState();
    s.itemRect = itemRect;
    s.item = item;
    s.inProgress = true;
    s.kind = kind;
    s.count = count;
    s.id = id;
    DragImageInfo& info = GetDragImageInfo();
    info.active = true;
    info.kind = kind;
    info.itemId = id;
}

void EndLibraryDragState()
{
    // The window was built from the item, so it goes before the item pointer is cleared.
    DestroyDragImage();
    LibraryDragState& s = GetLibraryDragState();
    s.inProgress = false;
    s.kind = 0;
    s.count = 0;
    s.id = -1;
    s.item = nullptr;
    DragImageInfo& info = GetDragImageInfo();
    info.active = false;
    info.kind = 0;
    info.itemId = -1;
}

bool ShowDragImageWindow()
{
    LibraryDragState& s = GetLibraryDragState();
    if (!s.inProgress || !s.item)
        return false;
    // A window that is already there is shown again, not rebuilt.
    if (!s.window)
        s.window = std::make_unique<CDragDropWnd>(s.item, s.kind, s.count, s.itemRect);
    s.window->show();
    return true;
}

void MoveDragImageTo(const QPoint& p)
{
    CDragDropWnd* w = GetLibraryDragState().window.get();
    if (!w)
        return;
    // A 200 pixel wide window at x 500 gets its left edge at 400.
    w->move(p.x() - w->width() / 2, p.y() - w->height() / 2);
    w->show();
    w->raise();
}

void HideDragImage()
{
    if (CDragDropWnd* w = GetLibraryDragState().window.get())
        w->hide();
}

void DestroyDragImage()
{
    LibraryDragState& s = GetLibraryDragState();
    if (s.window) {
        s.window->hide();
        s.window.reset();
    }
}
