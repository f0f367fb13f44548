#include "app/RecoveryCopyLocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace RecoveryCopyLocks {

namespace {

// Numbered names tried after the project's own: more editors than this
// running at once with one project name is no real session.
constexpr int kMostNumberedNames = 64;

struct HeldName {
    QString folder;
    QString copyName;
    int fd = -1;
};

std::mutex g_lock;
// The project's copy name -> the lock this editor holds for it.
std::map<QString, HeldName> g_held;

QString lockPath(const QString& folder, const QString& copyName)
{
    return QDir(folder).filePath(u'.' + copyName + QStringLiteral(".lock"));
}

QString lockPathOf(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    return lockPath(copy.absolutePath(), copy.fileName());
}

// "<base>.autosave.vmpx" -> "<base>.autosave.<n>.vmpx".
QString numbered(const QString& name, int n)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name + u'.' + QString::number(n)
                   : name.left(dot) + u'.' + QString::number(n) + name.mid(dot);
}

// Opens the lock file (made when missing) and locks it; -1 when another
// process holds it or it cannot be had.  The file is empty: only its lock
// counts.
int tryLock(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool heldHere(const QString& folder, const QString& copyName)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return std::any_of(g_held.begin(), g_held.end(), [&](const auto& entry) {
        return entry.second.copyName == copyName && QFileInfo(entry.second.folder).canonicalFilePath() == canonical;
    });
}

// Whether the lock file is there and some process holds it; a free one is
// not taken.
bool heldByAnyone(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

QString Claim(const QString& folder, const QString& autoSaveFileName)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (const auto it = g_held.find(autoSaveFileName);
        it != g_held.end() && QFileInfo(it->second.folder).canonicalFilePath() == QFileInfo(folder).canonicalFilePath())
        return it->second.copyName;
    if (!QFileInfo(folder).isDir())
        return autoSaveFileName;
    for (int n = 1; n <= kMostNumberedNames; ++n) {
        const QString candidate = n == 1 ? autoSaveFileName : numbered(autoSaveFileName, n);
        // A name this editor holds for another project stays that one's.
        if (heldHere(folder, candidate))
            continue;
        const int fd = tryLock(lockPath(folder, candidate));
        if (fd < 0)
            continue;
        if (const auto it = g_held.find(autoSaveFileName); it != g_held.end()) {
            // The folder changed: the name in the old one goes.
            ::close(it->second.fd);
            g_held.erase(it);
        }
        g_held[autoSaveFileName] = HeldName{folder, candidate, fd};
        return candidate;
    }
    return autoSaveFileName;
}

QString Held(const QString& autoSaveFileName)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_held.find(autoSaveFileName);
    return it == g_held.end() ? QString() : it->second.copyName;
}

void Forget(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    const QString path = lockPathOf(copyPath);
    std::lock_guard<std::mutex> lock(g_lock);
    const QString canonical = QFileInfo(copy.absolutePath()).canonicalFilePath();
    for (auto it = g_held.begin(); it != g_held.end(); ++it) {
        if (it->second.copyName != copy.fileName() || QFileInfo(it->second.folder).canonicalFilePath() != canonical)
            continue;
        // Deleted while still locked: no other editor takes the name
        // between the delete and the close.
        QFile::remove(path);
        ::close(it->second.fd);
        g_held.erase(it);
        return;
    }
    const int fd = tryLock(path);
    if (fd < 0)
        return;
    QFile::remove(path);
    ::close(fd);
}

QStringList LeftOver(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    std::vector<QFileInfo> left;
    const QStringList locks =
        dir.entryList({QStringLiteral(".*.lock")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& lockName : locks) {
        const QString copyName = lockName.mid(1, lockName.size() - 1 - int(sizeof ".lock" - 1));
        const QString copyPath = dir.filePath(copyName);
        {
            std::lock_guard<std::mutex> lock(g_lock);
            if (heldHere(folder, copyName))
                continue;
        }
        if (heldByAnyone(dir.filePath(lockName)))
            continue;
        if (!QFileInfo(copyPath).isFile()) {
            Forget(copyPath);
            continue;
        }
        left.emplace_back(copyPath);
    }
    std::sort(left.begin(), left.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    QStringList paths;
    for (const QFileInfo& f : left)
        paths << f.absoluteFilePath();
    return paths;
}

bool HeldByAnotherEditor(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (heldHere(copy.absolutePath(), copy.fileName()))
            return false;
    }
    return heldByAnyone(lockPathOf(copyPath));
}

} // namespace RecoveryCopyLocks
