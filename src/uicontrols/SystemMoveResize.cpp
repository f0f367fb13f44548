#include "uicontrols/SystemMoveResize.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace uicontrols {
namespace {

// The direction codes of the window manager's move-resize request.
constexpr std::uint32_t kMove = 8;

std::uint32_t directionFor(Qt::Edges edges)
{
    const bool top = edges & Qt::TopEdge, bottom = edges & Qt::BottomEdge;
    const bool left = edges & Qt::LeftEdge, right = edges & Qt::RightEdge;
    if (top)
        return left ? 0 : right ? 2 : 1;
    if (bottom)
        return left ? 6 : right ? 4 : 5;
    return left ? 7 : 3;
}

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the running window manager lists the request among those it
// takes; without it the press's grab must stay with the program.
bool managerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t atom)
{
    const xcb_atom_t supported = atomNamed(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == atom)
            return true;
    return false;
}

// Sends the request with the press's place on the screen in the server's
// pixels.  The window's origin comes from the server, so the scale between
// Qt's coordinates and the screen's is only applied inside the window.
bool sendAnchoredRequest(QWindow* window, QPointF pressGlobal, std::uint32_t direction)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || xcb_connection_has_error(c))
        return false;
    const xcb_atom_t atom = atomNamed(c, "_NET_WM_MOVERESIZE");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (atom == XCB_ATOM_NONE || !screen || !managerSupports(c, screen->root, atom))
        return false;
    const auto id = xcb_window_t(window->winId());
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> origin(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr));
    if (!origin)
        return false;
    const QPointF local = (pressGlobal - window->mapToGlobal(QPointF(0, 0))) * window->devicePixelRatio();

    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = atom;
    message.data.data32[0] = std::uint32_t(origin->dst_x + int(std::lround(local.x())));
    message.data.data32[1] = std::uint32_t(origin->dst_y + int(std::lround(local.y())));
    message.data.data32[2] = direction;
    message.data.data32[3] = XCB_BUTTON_INDEX_1;
    message.data.data32[4] = 1; // from a normal program
    // The press's implicit grab would keep the window manager from taking
    // the pointer.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

} // namespace

bool startSystemMoveResize(QWindow* window, QPointF pressGlobal, Qt::Edges edges)
{
    if (!window)
        return false;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        sendAnchoredRequest(window, pressGlobal, edges ? directionFor(edges) : kMove);
    // Qt's request follows: it keeps Qt's own account of the drag (the
    // release the window manager takes), and a window manager already in
    // the drag asked for above refuses a second one.
    return edges ? window->startSystemResize(edges) : window->startSystemMove();
}

} // namespace uicontrols
