#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace platform {

// One running instance of a program per user, and the messages other
// processes of the same user send it over a local socket: one line of
// compact JSON each way, the answer acknowledging the request.
class LocalInstance : public QObject {
    Q_OBJECT
public:
    explicit LocalInstance(QObject* parent = nullptr);
    ~LocalInstance() override;

    // The socket's name for a program, private to the user: in the
    // session's runtime folder, or named with the user's id.
    static QString UserSocketName(const QString& program);

    // Takes the name; false when another instance answers on it. A socket
    // left by an instance that died is removed and taken over.
    bool Listen(const QString& name);
    QString ServerName() const;

    // Sends one message to the instance listening on name and waits, at
    // most timeoutMs, for its answer. False when none answers in time.
    static bool Send(const QString& name, const QJsonObject& message, int timeoutMs, QJsonObject* answer = nullptr);

    // The longest line either side accepts.
    static constexpr int kMaxMessageBytes = 64 * 1024;

signals:
    // On the listening thread; the receiver fills the answer (which starts as
    // {"ack": false}) before it returns.
    void messageReceived(const QJsonObject& message, QJsonObject* answer);

private:
    void onConnection();

    std::unique_ptr<QLocalServer> server_;
};

} // namespace platform
