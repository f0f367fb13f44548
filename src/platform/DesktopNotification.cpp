#include "platform/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace platform {

bool ShowDesktopNotification(const QString& appName, const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    // Sent without waiting: a service the bus starts on demand takes it too,
    // and without one the bus's error answer is simply not read.
    if (!bus.isConnected())
        return false;
    QDBusMessage notify = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                         service, QStringLiteral("Notify"));
    // Critical urgency: the notice stays until the user has seen it.
    notify << appName << uint(0) << QString() << summary << body << QStringList()
           << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))}} << int(-1);
    return bus.send(notify);
}

} // namespace platform
