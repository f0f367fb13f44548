#include "platform/TaskbarProgress.h"

#include "common/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QVariantMap>

#include <vector>

using platform::TaskbarProgress;

namespace {

struct Update {
    QString appUri;
    double progress = -1;
    bool visible = false;
};

// Plays the dock: collects every launcher-entry update on the bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    explicit LauncherListener(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("launcher-listener")))
    {
        connection_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                            QStringLiteral("Update"), this, SLOT(onUpdate(QDBusMessage)));
    }
    ~LauncherListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("launcher-listener")); }

    bool Connected() const { return connection_.isConnected(); }

    // Waits until `count` updates have come; the bound only keeps a broken
    // bus from hanging the run.
    bool WaitFor(size_t count)
    {
        QDeadlineTimer deadline(10000);
        while (updates.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return updates.size() >= count;
    }
    // Lets any stray update arrive, so a test can say none came.
    void Settle()
    {
        // A round trip to the daemon orders us after everything sent before.
        QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        connection_.call(ping);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::vector<Update> updates;

private slots:
    void onUpdate(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        Update u;
        if (args.size() == 2) {
            u.appUri = args[0].toString();
            const QVariantMap props = qdbus_cast<QVariantMap>(args[1]);
            u.progress = props.value(QStringLiteral("progress"), -1.0).toDouble();
            u.visible = props.value(QStringLiteral("progress-visible")).toBool();
        }
        updates.push_back(u);
    }

private:
    QDBusConnection connection_;
};

} // namespace

// A run as the produce window drives it: shown at 0, growing, repeated
// values not sent again, out-of-range reports held to 0..100, hidden at
// the end, and a second Hide sends nothing.
TEST(TaskbarProgress, SendsProgressAndHidesOverThePrivateBus)
{
    PrivateSessionBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << bus.WhyNot().toStdString();
    LauncherListener dock(bus.Address());
    ASSERT_TRUE(dock.Connected());

    {
        TaskbarProgress taskbar(QStringLiteral("velmora-test"), bus.Address());
        ASSERT_TRUE(taskbar.Connected());
        EXPECT_EQ(taskbar.AppUri(), QStringLiteral("application://velmora-test.desktop"));
        for (int percent : {0, 40, 40, 40, 150, -5})
            taskbar.SetProgress(percent);
        taskbar.Hide();
        taskbar.Hide();
        ASSERT_TRUE(dock.WaitFor(5));
        dock.Settle();
        EXPECT_FALSE(taskbar.Visible());
    }
    dock.Settle();

    struct Expected {
        double progress;
        bool visible;
    };
    const Expected expected[] = {{0.0, true}, {0.4, true}, {1.0, true}, {0.0, true}, {0.0, false}};
    ASSERT_EQ(dock.updates.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(dock.updates[i].appUri, QStringLiteral("application://velmora-test.desktop")) << i;
        EXPECT_DOUBLE_EQ(dock.updates[i].progress, expected[i].progress) << i;
        EXPECT_EQ(dock.updates[i].visible, expected[i].visible) << i;
    }
}

// Destroying a bar that still shows takes it off the button, so a window
// closed mid-run leaves no stale progress on the dock.
TEST(TaskbarProgress, DestroyingAShownBarHidesIt)
{
    PrivateSessionBus bus;
    if (bus.Address().isEmpty())
        GTEST_SKIP() << bus.WhyNot().toStdString();
    LauncherListener dock(bus.Address());
    {
        TaskbarProgress taskbar(QStringLiteral("velmora-test.desktop"), bus.Address());
        taskbar.SetProgress(70);
    }
    ASSERT_TRUE(dock.WaitFor(2));
    EXPECT_EQ(dock.updates[0].appUri, QStringLiteral("application://velmora-test.desktop"));
    EXPECT_TRUE(dock.updates[0].visible);
    EXPECT_FALSE(dock.updates[1].visible);
}

// With no bus to reach (or no entry to name) the bar only keeps its state.
TEST(TaskbarProgress, WithoutABusKeepsStateAndSendsNothing)
{
    const struct {
        const char* desktopId;
        const char* address;
    } cases[] = {{"velmora-test", "unix:path=/nonexistent/velmora-bus"}, {"", ""}};
    for (const auto& c : cases) {
        TaskbarProgress taskbar(QString::fromLatin1(c.desktopId), QString::fromLatin1(c.address));
        EXPECT_FALSE(taskbar.Connected()) << c.desktopId;
        taskbar.SetProgress(55);
        EXPECT_TRUE(taskbar.Visible());
        EXPECT_EQ(taskbar.Percent(), 55);
        taskbar.Hide();
        EXPECT_FALSE(taskbar.Visible());
    }
}

#include "TaskbarProgressTest.moc"
