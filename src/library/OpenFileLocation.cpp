/*
 * Asks the desktop's file manager over the session bus to show the file, and opens the containing
 * folder when that does not succeed.
 */
#include "library/OpenFileLocation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool OpenFileLocation(const QString& path)
{
    const QFileInfo info(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        // ShowItems takes a list of URIs and a start-up id; the id is left empty.
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        // Bounded: a file manager that does not answer soon is taken as none.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        // An error reply, which is also what a timeout yields, falls through to opening the
        // folder.
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
