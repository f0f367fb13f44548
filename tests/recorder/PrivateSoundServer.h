#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <optional>

// A sound server of the test's own in a private folder: an output "sysout"
// playing 440 Hz (its monitor is the system sound) and an input "testmic"
// giving 1 kHz. The microphone is a second output's monitor remapped into a
// plain input, since the server's own tone input delivers in two-second
// lumps. Clients in this process reach the server through PULSE_SERVER
// while the object lives.
class PrivateSoundServer {
public:
    PrivateSoundServer()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            why_ = "pulseaudio is not installed (scripts/setup.sh installs it)";
            return;
        }
        if (!dir_.isValid()) {
            why_ = "no temporary folder";
            return;
        }
        server_ = "unix:" + dir_.filePath("native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(var, dir_.path());
        daemon_.setProcessEnvironment(env);
        daemon_.setStandardOutputFile(dir_.filePath("daemon.log"));
        daemon_.setStandardErrorFile(dir_.filePath("daemon.log"), QIODevice::Append);
        daemon_.start(program, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + dir_.filePath("native"),
                                "-L", "module-null-sink sink_name=sysout", "-L", "module-sine sink=sysout frequency=440",
                                "-L", "module-null-sink sink_name=micsink", "-L", "module-sine sink=micsink frequency=1000",
                                "-L", testMicModule()});
        if (!daemon_.waitForStarted(10000)) {
            why_ = "the sound server did not start";
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!sourceIndex("testmic")) {
            if (std::chrono::steady_clock::now() > end || daemon_.state() == QProcess::NotRunning) {
                why_ = "the sound server does not answer";
                return;
            }
            QThread::msleep(20);
        }
        savedServer_ = qgetenv("PULSE_SERVER");
        hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        qputenv("PULSE_SERVER", server_.toLocal8Bit());
        ready_ = true;
    }
    ~PrivateSoundServer()
    {
        if (ready_) {
            if (hadServer_)
                qputenv("PULSE_SERVER", savedServer_);
            else
                qunsetenv("PULSE_SERVER");
        }
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(10000))
                daemon_.kill();
            daemon_.waitForFinished(10000);
        }
    }
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    bool ready() const { return ready_; }

    // What loads "testmic" (again, after a test unloaded it).
    static QString testMicModule() { return QStringLiteral("module-remap-source master=micsink.monitor source_name=testmic"); }
    QString why() const { return why_; }

    // A client tool against this server; its output, or nothing on failure.
    std::optional<QByteArray> tool(const QStringList& args) const
    {
        QProcess p;
        p.start(QStringLiteral("pactl"), QStringList{"--server=" + server_} + args);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return std::nullopt;
        return p.readAllStandardOutput().trimmed();
    }

    // The number of a source or module by its name in "list short".
    std::optional<int> sourceIndex(const QString& name) const { return numberOf("sources", name); }
    std::optional<int> moduleIndex(const QString& module, const QString& argument) const
    {
        const auto out = tool({"list", "short", "modules"});
        if (!out)
            return std::nullopt;
        for (const QByteArray& line : out->split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() >= 3 && f[1] == module.toUtf8() && f[2].contains(argument.toUtf8()))
                return f[0].toInt();
        }
        return std::nullopt;
    }

private:
    std::optional<int> numberOf(const char* kind, const QString& name) const
    {
        const auto out = tool({"list", "short", kind});
        if (!out)
            return std::nullopt;
        for (const QByteArray& line : out->split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() >= 2 && f[1] == name.toUtf8())
                return f[0].toInt();
        }
        return std::nullopt;
    }

    QTemporaryDir dir_;
    QProcess daemon_;
    QString server_, why_;
    QByteArray savedServer_;
    bool hadServer_ = false;
    bool ready_ = false;
};
