/*
 * Finds where widgets and windows lie on the screen, asking the X server for the top-level
 * window's origin and falling back to Qt's own mapping when that gives no answer. ScreenBoxOf
 * builds on this: it takes the frame from Qt and moves it to the origin found.
 */
#include "uicontrols/ScreenPlacement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

namespace uicontrols {
namespace {

// XCB allocates replies with malloc, so they need free rather than delete.
struct FreePlacementReply {
    void operator()(void* p) const { std::free(p); }
};

// The top-left of a created top-level window's client area on the screen
// as the X server has it, in Qt's coordinates; nothing off X.
std::optional<QPoint> placementServerOrigin(const QWidget* top)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !top->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    // Unlike winId, internalWinId does not create a native window as a side effect.
    const WId id = top->internalWinId();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (id == 0 || !c || xcb_connection_has_error(c))
        return std::nullopt;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    // Waits for the server's answer, so each call costs a round trip.
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreePlacementReply> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(id), screen->root, 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    // The server counts device pixels: at a ratio of 2, 300 becomes 150.
    const qreal ratio = top->windowHandle() ? top->windowHandle()->devicePixelRatio() : 1.0;
    return QPoint(int(std::lround(reply->dst_x / ratio)), int(std::lround(reply->dst_y / ratio)));
}

} // namespace

QPoint ScreenPositionOf(const QWidget* widget, QPoint local)
{
    const QWidget* top = widget->window();
    if (const std::optional<QPoint> origin = placementServerOrigin(top))
        return *origin + widget->mapTo(top, local);
    return widget->mapToGlobal(local);
}

QRect SaneFrame(const QRect& frame, const QRect& client)
{
    return frame.contains(client) ? frame : client;
}

QRect ScreenBoxOf(const QWidget* window)
{
    const QRect client = window->geometry();
    const QRect frame = SaneFrame(window->frameGeometry(), client);
    const QPoint origin = ScreenPositionOf(window);
    // Moves the frame by Qt's error in the client origin, keeping its margins: 100 by Qt and 110
    // by the server shifts it by 10.
    return frame.translated(origin - client.topLeft());
}

} // namespace uicontrols
