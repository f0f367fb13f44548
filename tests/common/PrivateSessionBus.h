#pragma once

#include <QByteArray>
#include <QProcess>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A message bus of the test's own, so nothing reaches the user's desktop:
// dbus-daemon with a configuration that lets the user's own processes in
// and starts no services on demand (a test starts what it needs).
// Address() is empty when no daemon could be started; the test then skips.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            why_ = QStringLiteral("dbus-daemon is not installed");
            return;
        }
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:tmpdir=" + QFile::encodeName(dir_.path())
                          + "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\""
                            " eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                            "</busconfig>\n") < 0) {
            why_ = QStringLiteral("cannot write the bus configuration");
            return;
        }
        file.close();
        daemon_ = std::make_unique<QProcess>();
        daemon_->setProcessChannelMode(QProcess::SeparateChannels);
        daemon_->start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                 QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!daemon_->waitForStarted(10000)) {
            why_ = QStringLiteral("dbus-daemon did not start");
            return;
        }
        QByteArray line;
        while (!line.contains('\n') && daemon_->waitForReadyRead(10000))
            line += daemon_->readAllStandardOutput();
        address_ = QString::fromUtf8(line.trimmed());
        if (address_.isEmpty())
            why_ = QStringLiteral("dbus-daemon printed no address");
    }

    ~PrivateSessionBus()
    {
        if (!daemon_)
            return;
        daemon_->terminate();
        if (!daemon_->waitForFinished(10000))
            daemon_->kill();
        daemon_->waitForFinished(10000);
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QString Address() const { return address_; }
    // Why Address() is empty.
    QString WhyNot() const { return why_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    QString why_;
};
