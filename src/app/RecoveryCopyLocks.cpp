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
// The project's copy name -> the lock this editor holds for it; a left
// copy taken up is under its path, marked so no project name meets it.
std::map<QString, HeldName> g_held;
// The canonical paths of every copy name this editor held, gone or not.
std::vector<QString> g_owned;

QString heldUpKey(const QString& copyPath)
{
    return u'\0' + copyPath;
}

void noteOwned(const QString& folder, const QString& copyName)
{
    const QString path = QDir(QFileInfo(folder).canonicalFilePath()).filePath(copyName);
    if (std::find(g_owned.begin(), g_owned.end(), path) == g_owned.end())
        g_owned.push_back(path);
}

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
        // A left copy this editor took up is its own to write over; a name
        // it holds for another project stays that one's.
        if (const auto up = g_held.find(heldUpKey(QFileInfo(QDir(folder).filePath(candidate)).absoluteFilePath()));
            up != g_held.end()) {
            if (const auto it = g_held.find(autoSaveFileName); it != g_held.end()) {
                ::close(it->second.fd);
                g_held.erase(it);
            }
            g_held[autoSaveFileName] = up->second;
            g_held.erase(up);
            return candidate;
        }
        if (heldHere(folder, candidate))
            continue;
        const int fd = tryLock(lockPath(folder, candidate));
        if (fd < 0)
            continue;
        // A copy under a free name is one an editor left that no longer
        // runs: it waits for the next start's question, not to be written
        // over.  Its lock file stays.
        if (QFileInfo(QDir(folder).filePath(candidate)).exists()) {
            ::close(fd);
            continue;
        }
        if (const auto it = g_held.find(autoSaveFileName); it != g_held.end()) {
            // The folder changed: the name in the old one goes.
            ::close(it->second.fd);
            g_held.erase(it);
        }
        g_held[autoSaveFileName] = HeldName{folder, candidate, fd};
        noteOwned(folder, candidate);
        return candidate;
    }
    return autoSaveFileName;
}

QString Held(const QString& autoSaveFileName)
{
    std::lock_guard<std::mutex> lock(g_lock);
    const auto it = g_held.find(autoSaveFileName);
    return it == g_held.end() ? QString() : QDir(it->second.folder).filePath(it->second.copyName);
}

bool Hold(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    std::lock_guard<std::mutex> lock(g_lock);
    if (heldHere(copy.absolutePath(), copy.fileName()))
        return true;
    const int fd = tryLock(lockPathOf(copyPath));
    if (fd < 0)
        return false;
    g_held[heldUpKey(copy.absoluteFilePath())] = HeldName{copy.absolutePath(), copy.fileName(), fd};
    noteOwned(copy.absolutePath(), copy.fileName());
    return true;
}

bool OwnedHere(const QString& copyPath)
{
    const QFileInfo copy(copyPath);
    const QString path = QDir(QFileInfo(copy.absolutePath()).canonicalFilePath()).filePath(copy.fileName());
    std::lock_guard<std::mutex> lock(g_lock);
    return std::find(g_owned.begin(), g_owned.end(), path) != g_owned.end();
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

void LetGoAll()
{
    std::lock_guard<std::mutex> lock(g_lock);
    for (const auto& entry : g_held)
        ::close(entry.second.fd);
    g_held.clear();
    g_owned.clear();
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
