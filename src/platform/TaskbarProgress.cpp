/*
 * Turns a percentage and a shown flag into D-Bus signals. SetProgress and Hide change the fields
 * first and then call send, which builds one message from them and drops it when there is no
 * application URI or no open connection. The state therefore moves on even when nothing is sent.
 * The bus connection is not held as an object but looked up by name at each use.
 */
#include "platform/TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <QtGlobal>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
// Listeners match on the interface and member; the path only has to be
// stable for one entry.
const QString kTaskbarProgressPath = QStringLiteral("/com/pixalto/velmora/LauncherEntry");

QDBusConnection bus(const QString& connectionName)
{
    return connectionName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName);
}

} // namespace

TaskbarProgress::TaskbarProgress(const QString& desktopId, const QString& busAddress)
{
    if (!desktopId.isEmpty()) {
        QString id = desktopId;
        if (!id.endsWith(QLatin1String(".desktop")))
            id += QLatin1String(".desktop");
        appUri_ = QStringLiteral("application://") + id;
    }
    if (!busAddress.isEmpty()) {
        // Each object its own connection name, so closing one never closes
        // another's.
        static std::atomic<int> serial{0};
        connectionName_ = QStringLiteral("velmora-launcher-entry-%1").arg(serial.fetch_add(1));
        QDBusConnection::connectToBus(busAddress, connectionName_);
    }
}

TaskbarProgress::~TaskbarProgress()
{
    // Has to come before the disconnect: the hiding signal still needs the open connection.
    Hide();
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
}

bool TaskbarProgress::Connected() const
{
    return !appUri_.isEmpty() && bus(connectionName_).isConnected();
}

void TaskbarProgress::SetProgress(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // The visible_ test lets an unchanged value through while the bar is hidden: 40, Hide, 40
    // sends three signals, and a first SetProgress(0) is sent although percent_ already starts at
    // 0.
    if (visible_ && percent == percent_)
        return;
    percent_ = percent;
    visible_ = true;
    send();
}

void TaskbarProgress::Hide()
{
    if (!visible_)
        return;
    visible_ = false;
    send();
}

void TaskbarProgress::send()
{
    if (!Connected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(kTaskbarProgressPath, kInterface, QStringLiteral("Update"));
    QVariantMap properties;
    // Listeners get a fraction, so 45 goes out as 0.45.
    properties.insert(QStringLiteral("progress"), percent_ / 100.0);
    properties.insert(QStringLiteral("progress-visible"), visible_);
    signal << appUri_ << properties;
    bus(connectionName_).send(signal);
}

} // namespace platform
