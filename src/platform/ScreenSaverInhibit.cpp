/*
 * Suspends the screen saver by the first of two ways that works and remembers which one in kind_,
 * so that Release() can undo the same one. Hold() tries the session bus first and falls through to
 * the X server when the bus, the service or the call itself fails.
 */
#include "platform/ScreenSaverInhibit.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverInhibitPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

bool ScreenSaverInhibit::Hold(const QString& program, const QString& reason)
{
    if (kind_ != Kind::Off)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusInterface saver(kService, kScreenSaverInhibitPath, kService, bus);
        if (saver.isValid()) {
            const QDBusReply<std::uint32_t> reply = saver.call(QStringLiteral("Inhibit"), program, reason);
            if (reply.isValid()) {
                // UnInhibit needs this number to name the request it ends.
                cookie_ = reply.value();
                kind_ = Kind::SessionBus;
                return true;
            }
        }
    }
    // The server lifts the suspension when this connection closes, so a
    // crash leaves nothing behind.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error)) {
        XCloseDisplay(display);
        return false;
    }
    XScreenSaverSuspend(display, True);
    // Nothing else is sent on this connection until Release(), so without the flush the request
    // could sit in Xlib's buffer.
    XFlush(display);
    display_ = display;
    kind_ = Kind::XServer;
    return true;
}

void ScreenSaverInhibit::Release()
{
    if (kind_ == Kind::SessionBus) {
        QDBusInterface saver(kService, kScreenSaverInhibitPath, kService, QDBusConnection::sessionBus());
        if (saver.isValid())
            saver.call(QStringLiteral("UnInhibit"), cookie_);
    } else if (kind_ == Kind::XServer && display_) {
        auto* display = static_cast<Display*>(display_);
        XScreenSaverSuspend(display, False);
        XCloseDisplay(display);
    }
    // Reset whatever the calls above returned, so a repeated Release() does nothing and Hold() can
    // start anew.
    display_ = nullptr;
    cookie_ = 0;
    kind_ = Kind::Off;
}

} // namespace platform
