/*
 * Draws a library item's drag picture into a pixmap and shows it in a window that lets input
 * through. The constructor fixes item, kind, count and geometry; each paint asks Render for a
 * fresh picture.
 */
#include "timeline/CDragDropWnd.h"

#include "timeline/LibraryDragData.h"
#include "uicontrols/IDragDropRender.h"

#include <QPainter>
#include <QPixmap>

CDragDropWnd::CDragDropWnd(const IDragDropRender* item, int kind, int count, const QRect& screenRect)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      item_(item), kind_(kind), count_(count)
{
    setObjectName(QStringLiteral("DragDropWnd"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(kOpacity / 255.0);
    setGeometry(screenRect);
}

QPixmap CDragDropWnd::Render() const
{
    QPixmap buffer(size());
    buffer.fill(Qt::transparent);
    // Without an item the picture stays fully transparent. The window only borrows the item, which
    // must outlive the last Render call.
    if (item_) {
        QPainter p(&buffer);
        item_->DrawDragImage(p, kind_ != LibraryDrag::MediaList, count_);
    }
    return buffer;
}

void CDragDropWnd::paintEvent(QPaintEvent*)
{
    // Painted off screen first so the moving window never flickers.
    const QPixmap buffer = Render();
    QPainter p(this);
    p.drawPixmap(0, 0, buffer);
}
