#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace platform {

// One running instance of a program per user, and the messages other
// processes of the same user send it over a local socket: one message each
// way, a 4-byte big-endian length and that many bytes of UTF-8 JSON, the
// answer carrying the request's real result.
class LocalInstance : public QObject {
    Q_OBJECT
public:
    explicit LocalInstance(QObject* parent = nullptr);
    ~LocalInstance() override;

    // The socket's path for a program, private to the user: in the user's
    // runtime folder, or without one in a folder of the user's own (made
    // 0700 and checked: owner, mode, not a link).  Empty when there is no
    // such folder: the program then runs without a single instance.
    static QString UserSocketName(const QString& program);

    // Takes the instance lock beside the socket (a lock left by a process
    // that died, or one of another user, is taken over) and listens; false
    // when another live instance of the user holds it.  Other users'
    // connections are refused.
    bool Listen(const QString& name);
    QString ServerName() const;
    // Stops being the instance: the lock goes, nothing more is accepted and
    // the connections not yet answered are dropped unanswered, so their
    // senders (a second start) run on their own.  Listen may be called
    // again.
    void Close();

    // While off, messages wait (their senders with them) and are answered
    // in order once it is switched on: a start that is not ready yet loses
    // nothing, and a whole message whose sender ended meanwhile is still
    // received.  On by default.
    void SetReceiving(bool receiving);

    // Sends one message to the instance listening on name and waits, at
    // most timeoutMs (-1: until the connection breaks), for its answer;
    // the connection is tried again for connectRetryMs while nobody
    // listens yet.  Nothing is sent to a listener of another user.  True
    // when the answer says "ack": true.
    static bool Send(const QString& name, const QJsonObject& message, int timeoutMs, QJsonObject* answer = nullptr,
                     int connectRetryMs = 0);

    // A connection that has not sent its whole message within this time is
    // dropped, so an idle or stuck peer holds nothing for long.
    void SetIdleTimeout(int ms) { idleTimeoutMs_ = ms; }

    // The longest message either side accepts.
    static constexpr int kMaxMessageBytes = 1024 * 1024;
    // Connections served at once; more are refused until one is answered.
    static constexpr int kMaxConnections = 32;

signals:
    // On the listening thread; the receiver fills the answer (which starts as
    // {"ack": false}) before it returns.
    void messageReceived(const QJsonObject& message, QJsonObject* answer);

private:
    struct Pending {
        QPointer<QLocalSocket> socket;
        QJsonObject message;
    };
    void onConnection();
    void onReadable(QLocalSocket* socket, QByteArray& buffer);
    void drain();

    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::deque<Pending> pending_;
    bool receiving_ = true;
    bool busy_ = false;
    int idleTimeoutMs_ = 10000;
};

// Whether a peer of this uid may talk to us: only the same user.
bool LocalPeerAllowed(qintptr socketDescriptor);

} // namespace platform
