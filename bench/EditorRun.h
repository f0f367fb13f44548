#pragma once
// What the benches that run the real editor share: an editor of their own,
// with private folders, so that a user's settings and recent files neither
// change its figures nor are changed by it.
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <map>
#include <vector>

namespace bench {

// The environment of an editor whose home, settings, data, cache, state and
// runtime folders are made afresh under `work` (what was there is removed);
// no sound device, its trace on.  The caller picks the display.
inline QProcessEnvironment privateEditorEnvironment(const QString& work)
{
    QDir(work).removeRecursively();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                               "XDG_RUNTIME_DIR"}) {
        const QString dir = work + QLatin1Char('/') + QString::fromLatin1(folder).toLower();
        QDir().mkpath(dir);
        env.insert(QString::fromLatin1(folder), dir);
    }
    QFile::setPermissions(work + QStringLiteral("/xdg_runtime_dir"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("VELMORA_TRACE"), QStringLiteral("1"));
    return env;
}

// The memory of a process and every process below it, read at one moment:
// each one's proportional set (shared pages, such as the pages a picture
// decoder helper hands the editor, counted once between their holders), in
// KiB.  The launchers the benches start the editor through (time, timeout)
// are left out.
struct TreeMemory {
    long editorKiB = 0;  // the editor (and any other process it started)
    long helpersKiB = 0; // its picture decoder helpers
    int helpers = 0;
    long TotalKiB() const { return editorKiB + helpersKiB; }
};

// A process's proportional set in KiB (its resident set where the kernel
// has no summary); -1 when it is gone.
inline long processPssKiB(const QString& pid)
{
    const auto field = [](const QByteArray& text, const char* name) -> long {
        const int at = text.indexOf(name);
        if (at < 0)
            return -1;
        return text.mid(at + int(qstrlen(name))).trimmed().split(' ').first().toLong();
    };
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly))
        if (const long pss = field(rollup.readAll(), "\nPss:"); pss >= 0)
            return pss;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    return status.open(QIODevice::ReadOnly) ? field(status.readAll(), "VmRSS:") : -1;
}

inline TreeMemory sampleTree(qint64 root)
{
    // Every process's parent and name, from one pass over /proc.
    std::map<qint64, std::vector<qint64>> children;
    std::map<qint64, QByteArray> names;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        names[pid] = line.mid(open + 1, close - open - 1);
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1)
            children[fields[1].toLongLong()].push_back(pid);
    }
    TreeMemory m;
    std::vector<qint64> walk{root};
    while (!walk.empty()) {
        const qint64 pid = walk.back();
        walk.pop_back();
        const QByteArray& name = names[pid];
        const long kib = name == "time" || name == "timeout" ? 0 : processPssKiB(QString::number(pid));
        // The kernel keeps 15 characters of a program's name.
        if (kib > 0 && name.startsWith("velmora-picture")) {
            m.helpersKiB += kib;
            ++m.helpers;
        } else if (kib > 0) {
            m.editorKiB += kib;
        }
        for (qint64 child : children[pid])
            walk.push_back(child);
    }
    return m;
}

} // namespace bench
