#pragma once

#include <QPointF>
#include <Qt>

class QWindow;

namespace uicontrols {

// Hands a move (no edges) or a resize by `edges` of a top-level window to
// the window manager, anchored where the pointer was when the user pressed
// (`pressGlobal`, the mouse event's global position).  Qt's own request is
// anchored where the pointer was when the press was handled, so a busy
// program lost the travel made in between.  False when the window system
// cannot move or size the window itself; the caller then follows the
// pointer on its own.
bool startSystemMoveResize(QWindow* window, QPointF pressGlobal, Qt::Edges edges = {});

} // namespace uicontrols
