/*
 * Turns inotify events on a device folder into one devicesChanged signal per batch. The
 * constructor sets up the watch and a notifier, whose activation in the event loop calls
 * ReadPending; a caller may also call that directly, and whichever comes first takes the events.
 */
#include "engine/WebcamDeviceMonitor.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace KerboVE {

WebcamDeviceMonitor::WebcamDeviceMonitor(const QString& deviceFolder, QObject* parent) : QObject(parent)
{
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return;
    // The device manager sets a node's permissions after making it, so a
    // change of attributes may be the moment it becomes usable.
    const uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
    // When the watch fails, fd_ goes back to -1, which IsWatching, ReadPending and the destructor
    // all take to mean that there is no descriptor.
    if (inotify_add_watch(fd_, deviceFolder.toLocal8Bit().constData(), events) < 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadPending(); });
}

WebcamDeviceMonitor::~WebcamDeviceMonitor()
{
    // The notifier goes before its descriptor is closed, so that the event loop is not left
    // polling a closed number.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

bool WebcamDeviceMonitor::ReadPending()
{
    if (fd_ < 0)
        return false;
    // Matches video0 and video12, but not video or video0a.
    static const QRegularExpression videoNode(QStringLiteral("^video\\d+$"));
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            break; // EAGAIN: nothing more pending
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const ssize_t next = at + ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            if (next > n)
                break;
            if (event->len > 0) {
                // The event's length counts the zeros that pad the name, so the name ends at the
                // first zero.
                const QString name = QString::fromLocal8Bit(event->name, int(strnlen(event->name, event->len)));
                if (videoNode.match(name).hasMatch())
                    changed = true;
            }
            at = next;
        }
    }
    if (changed)
        emit devicesChanged();
    return changed;
}

} // namespace KerboVE
