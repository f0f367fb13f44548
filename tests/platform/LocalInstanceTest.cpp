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
#include <QJsonDocument>

#include <fcntl.h>
#include <poll.h>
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

// A sender ended while its whole message waited (a second start ended with
// the session): what it handed over is still received once the instance
// takes messages; a half-sent one is not.
TEST_F(Instance, AWholeMessageOfASenderGoneMeanwhileIsStillReceived)
{
    server_.SetReceiving(false);
    const QByteArray body = QJsonDocument(QJsonObject{{"n", 7}}).toJson(QJsonDocument::Compact);
    const int whole = heldPeer(server_.ServerName(), frame(body, quint32(body.size())));
    const int half = heldPeer(server_.ServerName(), frame(body.left(3), quint32(body.size())));
    ASSERT_GE(whole, 0);
    ASSERT_GE(half, 0);
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ::close(whole);
    ::close(half);
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(received_.empty());
    server_.SetReceiving(true);
    ASSERT_EQ(received_.size(), 1u);
    EXPECT_EQ(received_[0].value("n").toInt(), 7);
}

TEST_F(Instance, ClosingDropsAWaitingSenderUnansweredAndFreesTheInstance)
{
    // A sender that reached an instance which is ending gets no answer (it
    // then runs on its own), and the instance is free to take at once.
    server_.SetReceiving(false);
    QJsonObject answer;
    auto waiting = std::async(std::launch::async, [&] { return LocalInstance::Send(name_, {{"n", 1}}, -1, &answer); });
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    server_.Close();
    while (waiting.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(waiting.get());
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(received_.empty());
    EXPECT_TRUE(server_.ServerName().isEmpty());
    LocalInstance next;
    EXPECT_TRUE(next.Listen(name_));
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

namespace {

// A listening socket of the calling process at path (made only with
// system calls: it runs in a forked child).
int plantListener(const char* path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    ::unlink(path);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0)
        return -1;
    ::chmod(path, 0777);
    return fd;
}

// Sets a variable for one test and puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray* value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        saved_ = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedVariable()
    {
        if (had_)
            qputenv(name_, saved_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray saved_;
};

} // namespace

// Without a runtime folder, another local user may prepare the shared
// temporary folder: take the folder the editor would use, leave a lock of
// a live process there and listen where the editor looks for itself.
// None of it is trusted, and nothing the user opens reaches that listener.
TEST(InstanceOtherUser, NothingAnotherUserLeavesInTheSharedFolderIsTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir shared;
    QTemporaryDir cache;
    ASSERT_TRUE(shared.isValid() && cache.isValid());
    ::chmod(QFile::encodeName(shared.path()).constData(), 01777);
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    const QByteArray cachePath = QFile::encodeName(cache.path());
    const ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const ScopedVariable temp("TMPDIR", &sharedPath);
    const ScopedVariable cacheHome("XDG_CACHE_HOME", &cachePath);

    // The folder this user would get, taken by the other user first.
    const QString program = QStringLiteral("velmora-test");
    const QString first = QFileInfo(LocalInstance::UserSocketName(program)).path();
    ASSERT_TRUE(first.startsWith(shared.path())) << first.toStdString();
    ASSERT_TRUE(QDir(first).removeRecursively());
    const QString base = QStringLiteral("%1-%2").arg(program).arg(::getuid());
    // Where a lock and a socket of the user's are looked for: in that
    // folder and in the shared folder itself.
    const QByteArray folder = QFile::encodeName(first);
    const QByteArray sockets[] = {QFile::encodeName(QDir(first).filePath(base)),
                                  QFile::encodeName(QDir(shared.path()).filePath(base))};
    const QByteArray locks[] = {sockets[0] + ".lock", sockets[1] + ".lock"};
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const QByteArray self = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();

    int ready[2], done[2], report[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        ::close(report[0]);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::mkdir(folder.constData(), 0777);
        ::chmod(folder.constData(), 0777);
        int listeners[2];
        char pid[32];
        const int pidLength = std::snprintf(pid, sizeof pid, "%d\n", int(::getpid()));
        for (int i = 0; i < 2; ++i) {
            listeners[i] = plantListener(sockets[i].constData());
            const int lock = ::open(locks[i].constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (listeners[i] < 0 || lock < 0)
                ::_exit(3);
            (void)!::write(lock, pid, size_t(pidLength));
            (void)!::write(lock, self.constData(), size_t(self.size()));
            (void)!::write(lock, "\n", 1);
            (void)!::write(lock, host.constData(), size_t(host.size()));
            (void)!::write(lock, "\n", 1);
            ::close(lock);
        }
        (void)!::write(ready[1], "r", 1);
        // Whatever any connection sends, until the test is done.
        long received = 0;
        pollfd watched[16] = {{done[0], POLLIN, 0}, {listeners[0], POLLIN, 0}, {listeners[1], POLLIN, 0}};
        nfds_t count = 3;
        for (;;) {
            if (::poll(watched, count, 30000) <= 0 || watched[0].revents)
                break;
            for (nfds_t i = 1; i < count; ++i) {
                if (!watched[i].revents)
                    continue;
                if (i < 3) {
                    const int peer = ::accept(watched[i].fd, nullptr, nullptr);
                    if (peer >= 0 && count < 16)
                        watched[count++] = {peer, POLLIN, 0};
                } else {
                    char buffer[4096];
                    const ssize_t n = ::read(watched[i].fd, buffer, sizeof buffer);
                    if (n > 0)
                        received += n;
                    else
                        watched[i].events = 0;
                }
                watched[i].revents = 0;
            }
        }
        (void)!::write(report[1], &received, sizeof received);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    ::close(report[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user's planting failed";

    // The user's folder is one of the user's own.
    const QString name = LocalInstance::UserSocketName(program);
    ASSERT_FALSE(name.isEmpty());
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(name).path()).constData(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_uid, ::getuid());
    EXPECT_EQ(status.st_mode & 077, 0u) << "the folder is open to others";
    EXPECT_NE(QFileInfo(name).path(), first);

    {
        // The instance is the user's, whatever lock the other user left.
        LocalInstance instance;
        EXPECT_TRUE(instance.Listen(name));
        // A lock of another user's process, even in the user's own folder,
        // is taken over.
        const QString own = QDir(QFileInfo(name).path()).filePath(QStringLiteral("velmora-own"));
        {
            QFile lock(own + QStringLiteral(".lock"));
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(child) + '\n' + self + '\n' + host + '\n');
        }
        ASSERT_EQ(::chown(QFile::encodeName(own + QStringLiteral(".lock")).constData(), 65534, 65534), 0);
        LocalInstance second;
        EXPECT_TRUE(second.Listen(own));
    }
    // A request sent to the other user's listeners never leaves.
    for (const QByteArray& socket : sockets)
        EXPECT_FALSE(LocalInstance::Send(QFile::decodeName(socket),
                                         QJsonObject{{"openProject", "/home/user/private.vmpx"}}, 2000));

    ::close(done[1]);
    long received = -1;
    EXPECT_EQ(::read(report[0], &received, sizeof received), ssize_t(sizeof received));
    EXPECT_EQ(received, 0) << "the other user received the request";
    int exitStatus = -1;
    ::waitpid(child, &exitStatus, 0);
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
    ::close(ready[0]);
    ::close(report[0]);
    QDir(first).removeRecursively();
}
