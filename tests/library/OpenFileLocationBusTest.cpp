// Open File Location against a file manager of our own on a private session
// bus.  The process's session bus is made once, so the asking side runs in a
// child copy of this program that meets the private bus first.
#include "LibraryTestSupport.h"

#include "library/OpenFileLocation.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The parent puts the private bus address in this variable for the child. Whether it is set
// decides which of the two tests runs and which one skips.
constexpr const char* kBusVariable = "VELMORA_TEST_PRIVATE_BUS";

// The desktop's file manager as far as ShowItems goes.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown() const
    {
        // ShowItems runs on the service thread while the test thread reads the list, so the copy
        // is made under the lock.
        QMutexLocker lock(&mutex_);
        return shown_;
    }
public slots:
    // QtDBus finds the slot by its name and parameter types, so the second parameter stays
    // although it is not used.
    void ShowItems(const QStringList& uris, const QString&)
    {
        QMutexLocker lock(&mutex_);
        shown_ << uris;
    }

private:
    mutable QMutex mutex_;
    QStringList shown_;
};

} // namespace

// The asking side: skipped unless started by the test below.
TEST(OpenFileLocationOnTheBus, ChildAsksTheFileManager)
{
    const QByteArray address = qgetenv(kBusVariable);
    if (address.isEmpty())
        GTEST_SKIP() << "runs as a child of ShowsTheFileThroughTheFileManager";
    // This has to come before anything asks for the session bus, as later changes to the address
    // would not reach a connection already made.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);

    // The service answers on a thread of its own: the ask blocks this one.
    QThread serviceThread;
    // It has no parent, since Qt refuses to move a child object to another thread. The test
    // therefore deletes it by hand.
    auto* manager = new FakeFileManager;
    manager->moveToThread(&serviceThread);
    serviceThread.start();
    QDBusConnection service = QDBusConnection::connectToBus(QString::fromLatin1(address), QStringLiteral("fm"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    // ShowItems is not marked scriptable, so it takes ExportAllSlots to make it callable from the
    // bus.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                       QDBusConnection::ExportAllSlots));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    TempHome home;
    const QString file = home.file(QStringLiteral("clips/a clip.mp4"));
    ASSERT_TRUE(writeTestFile(file, "x"));
    EXPECT_TRUE(OpenFileLocation(file));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Equality with a list of one also rules out a second call or a second URI.
    EXPECT_EQ(manager->shown(), QStringList{QUrl::fromLocalFile(file).toString()});
    EXPECT_TRUE(catcher.urls.empty()) << "the folder is opened only when no file manager answers";

    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
    // The thread has to end before the delete, so that no slot can still be running on the
    // manager.
    serviceThread.quit();
    serviceThread.wait();
    delete manager;
}

TEST(OpenFileLocationOnTheBus, ShowsTheFileThroughTheFileManager)
{
    if (!qEnvironmentVariableIsEmpty(kBusVariable))
        GTEST_SKIP() << "the child runs only its own half";
    QProcess daemon;
    // With --nofork the daemon stays the process that QProcess started, so terminate() reaches it.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(5000))
        GTEST_SKIP() << "dbus-daemon is not installed";
    QByteArray address;
    // The address may come in pieces, so reading goes on to the newline, or until nothing arrives
    // for 10 seconds.
    while (!address.contains('\n') && daemon.waitForReadyRead(10000))
        address += daemon.readAllStandardOutput();
    address = address.trimmed();
    ASSERT_FALSE(address.isEmpty()) << "the bus daemon gave no address";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kBusVariable), QString::fromLatin1(address));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=OpenFileLocationOnTheBus.ChildAsksTheFileManager")});
    const bool finished = child.waitForFinished(60000);
    const QByteArray output = child.readAll();
    // The daemon is stopped before the assertions, because a failing ASSERT returns at once.
    daemon.terminate();
    daemon.waitForFinished(5000);
    ASSERT_TRUE(finished) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A skipped test exits with 0 as well, so the exit code alone would not show that the child
    // ran its half.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

#include "OpenFileLocationBusTest.moc"
