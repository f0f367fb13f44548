// The instance lock and the messages on the user's socket, with raw
// clients that send what a well-behaved sender never would.
#include "platform/LocalInstance.h"

#include "common/Served.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>
#include <future>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::LocalInstance;

namespace {

// Connects, sends the bytes as they are, and returns what came back
// before the editor closed the connection.
QByteArray rawExchange(const QString& path, const QByteArray& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
    QByteArray got;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            got.append(buffer, n);
    }
    ::close(fd);
    return got;
}

// A peer that connects, sends the bytes and then holds the connection.
int heldPeer(const QString& path, const QByteArray& bytes)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof address.sun_path - 1));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    return fd;
}

// Whether the server has closed the peer's connection by now.
bool closedByServer(int fd)
{
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

QByteArray frame(const QByteArray& body, quint32 length)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(length, out.data());
    return out + body;
}

class Instance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
        name_ = LocalInstance::UserSocketName(QStringLiteral("velmora-test"));
        ASSERT_TRUE(server_.Listen(name_));
        QObject::connect(&server_, &LocalInstance::messageReceived, [this](const QJsonObject& m, QJsonObject* a) {
            received_.push_back(m);
            (*a)[QStringLiteral("ack")] = true;
        });
    }
    void TearDown() override
    {
        // The run's own runtime folder comes back for the tests after.
        if (hadRuntime_)
            qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    QByteArray savedRuntime_;
    bool hadRuntime_ = false;
    QTemporaryDir dir_;
    QString name_;
    LocalInstance server_;
    std::vector<QJsonObject> received_;
};

} // namespace

TEST_F(Instance, TheSocketAndLockLieInTheRuntimeFolderAndASecondListenerIsRefused)
{
    EXPECT_TRUE(name_.startsWith(dir_.path() + u'/'));
    EXPECT_EQ(server_.ServerName(), name_);
    EXPECT_TRUE(QFile::exists(name_ + QStringLiteral(".lock")) ||
                QFile::exists(QDir(dir_.path()).filePath(QFileInfo(name_).fileName() + QStringLiteral(".lock"))));
    LocalInstance second;
    EXPECT_FALSE(second.Listen(name_));
    QJsonObject answer;
    EXPECT_TRUE(served([&] { return LocalInstance::Send(name_, QJsonObject{{"hello", 1}}, 3000, &answer); }));
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].value("hello").toInt(), 1);
}

TEST_F(Instance, HostileFramesChangeNothingAndTheServerGoesOn)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"oversized length", frame("{}", quint32(LocalInstance::kMaxMessageBytes) + 1)},
        {"huge length", frame("{}", 0xffffffffu)},
        {"bad JSON", frame("{\"a\":", 5)},
        {"not an object", frame("[1,2]", 5)},
        {"short header", QByteArray("\0\0", 2)},
        {"body shorter than its length", frame("{}", 100)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const QByteArray answer = served([&, b = bytes] { return rawExchange(name_, b); });
        EXPECT_FALSE(answer.contains("\"ack\":true"));
        EXPECT_TRUE(received_.empty());
    }
    EXPECT_TRUE(served([&] { return LocalInstance::Send(name_, QJsonObject{{"after", true}}, 3000); }));
    EXPECT_EQ(received_.size(), 1u);
}

// Peers that start a frame and never finish it: each is dropped after the
// idle time, and past the cap the oldest gives way, so neither memory nor a
// real sender is held up by them.
TEST_F(Instance, HalfSentFramesAreDroppedAndNeverKeepASenderOut)
{
    const QByteArray halfFrame = frame(QByteArray(1000, ' '), quint32(LocalInstance::kMaxMessageBytes));

    server_.SetIdleTimeout(100);
    const int idle = heldPeer(name_, halfFrame);
    ASSERT_GE(idle, 0);
    bool dropped = false;
    for (int i = 0; i < 1000 && !(dropped = closedByServer(idle)); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    EXPECT_TRUE(dropped) << "an idle peer is timed out";
    ::close(idle);

    server_.SetIdleTimeout(600000);
    const int extra = 8;
    std::vector<int> peers;
    for (int i = 0; i < LocalInstance::kMaxConnections + extra; ++i) {
        peers.push_back(heldPeer(name_, halfFrame));
        ASSERT_GE(peers.back(), 0);
        for (int j = 0; j < 3; ++j)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_TRUE(served([&] { return LocalInstance::Send(name_, QJsonObject{{"real", true}}, 5000); }));
    ASSERT_EQ(received_.size(), 1u);
    int closed = 0;
    for (int fd : peers) {
        closed += closedByServer(fd) ? 1 : 0;
        ::close(fd);
    }
    EXPECT_GE(closed, extra + 1) << "the oldest half-sent peers gave way";
}

TEST_F(Instance, MessagesWaitWhileNotReceivingAndAClientRetriesUntilTheServerListens)
{
    server_.SetReceiving(false);
    auto first = std::async(std::launch::async, [&] { return LocalInstance::Send(name_, {{"n", 1}}, -1); });
    auto second = std::async(std::launch::async, [&] { return LocalInstance::Send(name_, {{"n", 2}}, -1); });
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(received_.empty());
    server_.SetReceiving(true);
    while (first.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready ||
           second.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(received_.size(), 2u);

    // A sender started before anybody listens still gets through.
    const QString later = LocalInstance::UserSocketName(QStringLiteral("velmora-later"));
    auto early = std::async(std::launch::async, [&] { return LocalInstance::Send(later, {{"n", 3}}, -1, nullptr, 20000); });
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    LocalInstance starting;
    ASSERT_TRUE(starting.Listen(later));
    bool got = false;
    QObject::connect(&starting, &LocalInstance::messageReceived, [&got](const QJsonObject&, QJsonObject* a) {
        got = true;
        (*a)["ack"] = true;
    });
    while (early.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(early.get());
    EXPECT_TRUE(got);
}

TEST_F(Instance, AnotherUsersConnectionIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Opened to everyone on purpose, so that only the peer check stands
    // between the other user and the editor.
    QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7777));
    ::chmod(QFile::encodeName(name_).constData(), 0777);
    // Everything the child needs is made before the fork: it only makes
    // system calls.
    const QByteArray body = "{\"importRecording\":\"/tmp/x.mp4\"}";
    const QByteArray bytes = frame(body, quint32(body.size()));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name_);
    std::memcpy(address.sun_path, path.constData(), std::min<size_t>(path.size(), sizeof address.sun_path - 1));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
        char buffer[256];
        ::_exit(::read(fd, buffer, sizeof buffer) > 0 ? 1 : 0);
    }
    int status = -1;
    while (::waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(received_.empty());
}

TEST(InstanceLock, ALockLeftByADeadProcessIsTakenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const bool had = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString name = LocalInstance::UserSocketName(QStringLiteral("velmora-stale"));
    // A process that has ended: its pid names nobody now.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    {
        QFile lock(name + QStringLiteral(".lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(dead) + "\nvelmora-editor\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    // And the socket file it left.
    ASSERT_TRUE(QFile(name).open(QIODevice::WriteOnly));
    LocalInstance instance;
    EXPECT_TRUE(instance.Listen(name));
    EXPECT_EQ(instance.ServerName(), name);
    if (had)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}
