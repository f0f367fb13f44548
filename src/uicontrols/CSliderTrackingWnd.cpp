/*
 * A frameless top-level window filled with one solid colour; the constructor keeps it out of focus
 * and mouse handling, and Create ties it to the owner's window, places it and shows it.
 */
#include "uicontrols/CSliderTrackingWnd.h"

#include "platform/Colorref.h"

#include <QPainter>
#include <QWindow>

CSliderTrackingWnd::CSliderTrackingWnd()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

bool CSliderTrackingWnd::Create(const QRect& screenRect, QWidget* owner)
{
    if (owner != nullptr && owner->window() != nullptr && owner->window()->windowHandle() != nullptr) {
        // Stack above the owner's window without becoming its child widget.
        create();
        // The native window now exists but is not yet shown, so the stacking is settled before
        // show().
        if (windowHandle() != nullptr)
            windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    setGeometry(screenRect);
    show();
    return true;
}

void CSliderTrackingWnd::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), platform::colorFromColorref(0x665E57));
}
