#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QObject;

namespace platform {

// The connections a local listener serves (direct children of its server)
// each get a bounded time to send what they came to send, and only so many
// are served at once: an idle or stuck peer holds nothing for long and
// never keeps a real one out.

// Arms the connection's read timer; when it runs out, expired() is called.
void startReadTimer(QIODevice* connection, int ms, std::function<void()> expired);
// The connection has sent its request: it no longer times out.
void stopReadTimer(QIODevice* connection);

// Past the cap, the connection that gives way to the fresh one: the oldest
// one still reading, else the fresh one itself.  Null under the cap.  Its
// read timer is stopped; the caller closes it.
QIODevice* connectionToDrop(const QObject* server, QIODevice* fresh, int cap);

} // namespace platform
