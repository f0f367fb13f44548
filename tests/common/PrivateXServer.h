#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// An Xvfb server of the test's own. The server picks a free display itself
// and says which once it accepts connections, so tests started together
// never race for a number or connect before the server listens.
class PrivateXServer {
public:
    // size as WIDTHxHEIGHT; extra arguments follow the screen's (for
    // example "-extension MIT-SHM" to leave shared memory out).
    explicit PrivateXServer(const QString& size = QStringLiteral("320x240"), const QStringList& extra = {})
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            why_ = "Xvfb is not installed";
            return;
        }
        server_.start(xvfb, QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-noreset")} +
                                extra);
        if (!server_.waitForStarted(5000)) {
            why_ = "Xvfb did not start";
            return;
        }
        QByteArray said;
        QElapsedTimer waited;
        waited.start();
        while (!said.contains('\n') && server_.state() == QProcess::Running && waited.elapsed() < 20000) {
            server_.waitForReadyRead(500);
            said += server_.readAllStandardOutput();
        }
        bool ok = false;
        const int number = said.trimmed().toInt(&ok);
        if (!said.contains('\n') || !ok) {
            why_ = "Xvfb did not come up";
            log_ = server_.readAllStandardError();
            return;
        }
        display_ = QStringLiteral(":%1").arg(number);
    }
    ~PrivateXServer()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000))
                server_.kill();
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool ready() const { return !display_.isEmpty(); }
    const char* why() const { return why_; }
    // What the server printed when it did not come up.
    const QByteArray& log() const { return log_; }
    QString display() const { return display_; }

private:
    QProcess server_;
    QString display_;
    const char* why_ = "";
    QByteArray log_;
};
