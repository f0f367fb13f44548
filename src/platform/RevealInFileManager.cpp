/*
 * Makes one blocking session-bus call and counts it as done only when a normal reply comes back,
 * not an error message.
 */
#include "platform/RevealInFileManager.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QUrl>

namespace platform {

bool RevealInFileManager(const QString& file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), bus);
    if (!manager.isValid())
        return false;
    // The method takes URLs instead of paths, and a list even for a single file.
    const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"),
                                            QStringList{QUrl::fromLocalFile(file).toString()}, QString());
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace platform
