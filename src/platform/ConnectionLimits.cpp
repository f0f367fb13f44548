/*
 * A connection's read timer is its direct child under a fixed object name, so no table is kept: a
 * running timer means the connection is still reading.
 */
#include "platform/ConnectionLimits.h"

#include <QIODevice>
#include <QTimer>

namespace platform {

namespace {

const QString kReadTimer = QStringLiteral("velmora-read-timer");

QTimer* readTimer(const QIODevice* connection)
{
    return connection->findChild<QTimer*>(kReadTimer, Qt::FindDirectChildrenOnly);
}

} // namespace

void startReadTimer(QIODevice* connection, int ms, std::function<void()> expired)
{
    auto* timer = new QTimer(connection);
    timer->setObjectName(kReadTimer);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, connection, std::move(expired));
    timer->start(ms);
}

void stopReadTimer(QIODevice* connection)
{
    if (QTimer* timer = readTimer(connection))
        timer->stop();
}

QIODevice* connectionToDrop(const QObject* server, QIODevice* fresh, int cap)
{
    QList<QIODevice*> open = server->findChildren<QIODevice*>(Qt::FindDirectChildrenOnly);
    // A closed connection may stay a child until it is deleted; it takes no place under the cap.
    open.removeIf([](const QIODevice* c) { return !c->isOpen(); });
    if (open.size() <= cap)
        return nullptr;
    // Children are kept in the order they were made: the first reading one
    // is the oldest.
    QIODevice* dropped = fresh;
    for (QIODevice* c : open) {
        const QTimer* timer = readTimer(c);
        if (c != fresh && timer && timer->isActive()) {
            dropped = c;
            break;
        }
    }
    // Without this, expired() could still fire for a connection the caller is closing. Stopping is
    // harmless when the fresh one has no timer.
    stopReadTimer(dropped);
    return dropped;
}

} // namespace platform
