#include "platform/LocalInstance.h"

#include "platform/ConnectionLimits.h"
#include "platform/Trace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QByteArray framed(const QJsonObject& o)
{
    const QByteArray body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    return out + body;
}

// The length of a frame whose header is complete; -1 while incomplete,
// -2 when it exceeds the cap.
qint64 frameLength(const QByteArray& buffer)
{
    if (buffer.size() < 4)
        return -1;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    if (length > quint32(LocalInstance::kMaxMessageBytes))
        return -2;
    return buffer.size() >= qint64(length) + 4 ? qint64(length) : -1;
}

// Reads one message, bounded in size and in time; false when none came.
bool readFrame(QLocalSocket& socket, int timeoutMs, QByteArray* body)
{
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    for (;;) {
        const qint64 length = frameLength(got);
        if (length == -2)
            return false;
        if (length >= 0) {
            *body = got.mid(4, length);
            return true;
        }
        if (socket.bytesAvailable() == 0) {
            if (socket.state() != QLocalSocket::ConnectedState)
                return false;
            const qint64 left = deadline.remainingTime();
            if (left == 0 || !socket.waitForReadyRead(left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX))))
                return false;
        }
        got += socket.readAll();
    }
}

// A folder nobody but this user can reach: a real directory (not a link)
// of the user's own with no access for anyone else.
bool privateFolder(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// Made when missing (0700) and then checked whatever it was: a folder
// someone else made first under that name is never used.
bool ownPrivateFolder(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return privateFolder(path);
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime))
        return runtime;
    // Without a runtime folder (su and sudo shells, cron, some remote
    // sessions) the shared temporary folder holds one of the user's own;
    // when someone else has taken that name, one in the user's cache.
    const QString user = QString::number(::getuid());
    const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("velmora-runtime-") + user);
    if (ownPrivateFolder(shared))
        return shared;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache)) {
        const QString own = QDir(cache).filePath(QStringLiteral("velmora-runtime-") + user);
        if (ownPrivateFolder(own))
            return own;
    }
    traceWarning(QStringLiteral("single instance: no private runtime folder (%1 is not the user's own)").arg(shared));
    return QString();
}

// Whether a file in the runtime folder is one this user made: a file of
// another user, or a link, is never taken for a lock or a socket of ours.
bool ownEntryOrNone(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT;
    return !S_ISLNK(status.st_mode) && status.st_uid == ::getuid();
}

} // namespace

bool LocalPeerAllowed(qintptr socketDescriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::getuid();
}

LocalInstance::LocalInstance(QObject* parent) : QObject(parent) {}

LocalInstance::~LocalInstance() = default;

QString LocalInstance::UserSocketName(const QString& program)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("%1-%2").arg(program).arg(::getuid()));
}

bool LocalInstance::Listen(const QString& name)
{
    const QString folder = runtimeFolder();
    if (name.isEmpty() || folder.isEmpty())
        return false;
    const QString base = QFileInfo(name).fileName();
    const QString lockPath = QDir(folder).filePath(base + QStringLiteral(".lock"));
    // Another user's lock says nothing about this user's instance: it goes.
    if (!ownEntryOrNone(lockPath) && !QFile::remove(lockPath)) {
        traceWarning(QStringLiteral("single instance: %1 is another user's and cannot be removed").arg(lockPath));
        return false;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    // Never stale by age: only a lock whose process is gone is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    // The lock is ours: whatever socket file is there is left from a death.
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        return false;
    lock_ = std::move(lock);
    server_ = std::move(server);
    connect(server_.get(), &QLocalServer::newConnection, this, &LocalInstance::onConnection);
    return true;
}

QString LocalInstance::ServerName() const { return server_ ? server_->fullServerName() : QString(); }

void LocalInstance::Close()
{
    for (Pending& p : pending_)
        if (p.socket)
            p.socket->abort();
    pending_.clear();
    // The server's connections are its children: they go with it, each
    // closed without an answer.
    if (server_) {
        disconnect(server_.get(), nullptr, this, nullptr);
        server_->close();
        server_.reset();
    }
    lock_.reset();
}

void LocalInstance::SetReceiving(bool receiving)
{
    receiving_ = receiving;
    drain();
}

void LocalInstance::onConnection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!LocalPeerAllowed(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (QIODevice* dropped = connectionToDrop(server_.get(), socket, kMaxConnections)) {
            dropped->close();
            dropped->deleteLater();
            if (dropped == socket)
                continue;
        }
        // Qt buffers no more than one whole frame for the peer.
        socket->setReadBufferSize(qint64(kMaxMessageBytes) + 4);
        startReadTimer(socket, idleTimeoutMs_, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] { onReadable(socket, *buffer); });
        if (socket->bytesAvailable() > 0)
            onReadable(socket, *buffer);
    }
}

void LocalInstance::onReadable(QLocalSocket* socket, QByteArray& buffer)
{
    // Only what the frame still needs is read; its header says how much.
    const qint64 header = 4;
    auto readUpTo = [&](qint64 wanted) {
        const qint64 n = std::min(wanted - qint64(buffer.size()), socket->bytesAvailable());
        if (n > 0)
            buffer += socket->read(n);
    };
    readUpTo(header);
    const qint64 length = frameLength(buffer);
    if (length == -2) {
        socket->abort();
        return;
    }
    if (buffer.size() >= header && length < 0) {
        readUpTo(qint64(qFromBigEndian<quint32>(buffer.constData())) + header);
    }
    const qint64 complete = frameLength(buffer);
    if (complete < 0)
        return;
    // One message per connection: anything after it is not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    stopReadTimer(socket);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.mid(4, complete), &error);
    buffer = QByteArray();
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        socket->write(framed(QJsonObject{{QStringLiteral("ack"), false}}));
        socket->disconnectFromServer();
        return;
    }
    pending_.push_back(Pending{socket, doc.object()});
    if (!receiving_ || busy_)
        trace(QStringLiteral("local instance: a message waits until the program takes it (%1 waiting)")
                  .arg(pending_.size()));
    drain();
}

void LocalInstance::drain()
{
    // One message at a time: a receiver that asks the user runs a nested
    // loop, and what arrives meanwhile waits its turn.
    if (busy_ || !receiving_)
        return;
    busy_ = true;
    while (receiving_ && !pending_.empty()) {
        Pending next = std::move(pending_.front());
        pending_.pop_front();
        // A whole message is acted on even when its sender has gone
        // meanwhile (ended while it waited): what it handed over is not
        // lost; only the answer has nobody to go to.
        QJsonObject answer{{QStringLiteral("ack"), false}};
        if (next.message.contains(QStringLiteral("ping")))
            answer[QStringLiteral("ack")] = true;
        else
            emit messageReceived(next.message, &answer);
        if (next.socket) {
            next.socket->write(framed(answer));
            next.socket->flush();
            next.socket->disconnectFromServer();
        }
    }
    busy_ = false;
}

bool LocalInstance::Send(const QString& name, const QJsonObject& message, int timeoutMs, QJsonObject* answer,
                         int connectRetryMs)
{
    QLocalSocket socket;
    const QDeadlineTimer connectDeadline(connectRetryMs);
    const int connectWait = timeoutMs < 0 ? 5000 : timeoutMs;
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(connectWait))
            break;
        if (connectDeadline.hasExpired())
            return false;
        // The first instance may be starting: its socket comes soon.
        QThread::msleep(100);
    }
    // The request may name the user's files: nothing is written to a
    // listener of another user.
    if (!LocalPeerAllowed(socket.socketDescriptor())) {
        traceWarning(QStringLiteral("single instance: %1 is served by another user; nothing was sent").arg(name));
        socket.abort();
        return false;
    }
    socket.write(framed(message));
    if (!socket.waitForBytesWritten(connectWait))
        return false;
    QByteArray body;
    if (!readFrame(socket, timeoutMs, &body))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return false;
    if (answer)
        *answer = doc.object();
    return doc.object().value(QStringLiteral("ack")).toBool();
}

} // namespace platform
