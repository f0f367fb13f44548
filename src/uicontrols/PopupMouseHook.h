#pragma once

#include <QPointer>
#include <QWidget>

// The one process-wide hook through which open popups hear of left-button
// presses and wheel turns anywhere in the program, and of clicks in other
// programs (the program losing activation).  The popup that opened last is
// the target; it receives WM_POPUP_MOUSE_CLICK (wParam 0x201, lParam a
// const QPoint* in screen coordinates, valid during the call) and
// WM_POPUP_MOUSE_WHEEL (wParam 0, lParam the delta in its high word; a
// nonzero answer swallows the turn) as sent messages.  UI thread only.
struct PopupHookState {
    bool enabled = false;       // set once by the application's start-up
    bool installed = false;
    QPointer<QWidget> target;
};

PopupHookState& popupHookState();

// The start-up's part: the hook may be installed from now on.
void EnablePopupMouseHook();

// True when it installed the hook now; false when disabled, already
// installed, or when there is no application to hook into.
bool InstallPopupMouseHook();
// True when it removed an installed hook (and cleared the target).
bool RemovePopupMouseHook();

// Tests: back to the state at program start.
void ResetPopupMouseHookForTesting();
