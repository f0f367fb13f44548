#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace uicontrols {

// Where a point of a widget lies on the screen, as the window system has
// it.  Qt's own account of a top-level window's place can lag behind the
// server's: a window manager's placement or move not reported yet, or
// frame sizes read while the manager's frame was still being made.  A
// list or a dialog placed from that account opens where the window is not.
QPoint ScreenPositionOf(const QWidget* widget, QPoint local = QPoint());

// The box a top-level window covers on the screen: its client area where
// the window system has it, with Qt's frame margins around it only when
// they are sane (a frame encloses the client area).
QRect ScreenBoxOf(const QWidget* window);

// The frame, or the client area where the frame does not enclose it.
QRect SaneFrame(const QRect& frame, const QRect& client);

} // namespace uicontrols
