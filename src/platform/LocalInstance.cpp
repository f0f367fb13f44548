#include "platform/LocalInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace platform {

namespace {

QByteArray lineOf(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

// Reads one line, bounded in size and time; false when none came.
bool readLine(QLocalSocket& socket, int timeoutMs, QByteArray* line)
{
    QByteArray got;
    while (!got.contains('\n')) {
        if (got.size() > LocalInstance::kMaxMessageBytes)
            return false;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            return false;
        got += socket.readAll();
    }
    *line = got.left(got.indexOf('\n'));
    return true;
}

} // namespace

LocalInstance::LocalInstance(QObject* parent) : QObject(parent) {}

LocalInstance::~LocalInstance() = default;

QString LocalInstance::UserSocketName(const QString& program)
{
    // The session's private runtime folder when there is one; else a name
    // of the user's own in the shared temporary folder.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return QDir(runtime).filePath(program);
    return QStringLiteral("%1-%2").arg(program).arg(::getuid());
}

bool LocalInstance::Listen(const QString& name)
{
    QJsonObject answer;
    if (Send(name, QJsonObject{{QStringLiteral("ping"), true}}, 2000, &answer))
        return false;
    // Nobody answers: whatever socket file is there is stale.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &LocalInstance::onConnection);
    return true;
}

QString LocalInstance::ServerName() const { return server_ ? server_->fullServerName() : QString(); }

void LocalInstance::onConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
            if (buffer.size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            const int end = buffer.indexOf('\n');
            if (end < 0) {
                socket->setProperty("pending", buffer);
                return;
            }
            socket->setProperty("pending", QByteArray());
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(buffer.left(end), &error);
            QJsonObject answer{{QStringLiteral("ack"), false}};
            if (error.error == QJsonParseError::NoError && doc.isObject()) {
                if (doc.object().contains(QStringLiteral("ping")))
                    answer[QStringLiteral("ack")] = true;
                else
                    emit messageReceived(doc.object(), &answer);
            }
            socket->write(lineOf(answer));
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

bool LocalInstance::Send(const QString& name, const QJsonObject& message, int timeoutMs, QJsonObject* answer)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(lineOf(message));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray line;
    if (!readLine(socket, timeoutMs, &line))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return false;
    if (answer)
        *answer = doc.object();
    return doc.object().value(QStringLiteral("ack")).toBool();
}

} // namespace platform
