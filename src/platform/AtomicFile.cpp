#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The permissions a new file gets from open(): mkstemp makes its file
// private, so a new target would otherwise be unreadable to the group and
// others the user's umask lets in. Read from /proc so no thread sees the
// umask changed.
mode_t newFileMode()
{
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
    }
    return 0666 & ~mask;
}

bool atomicFileWriteAll(int fd, const char* data, qsizetype size, int* code)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *code = errno;
            return false;
        }
        if (n == 0) {
            *code = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The temporary file of a write names its target and its process:
// ".<name>.<pid>-XXXXXX".  The pid of a leftover's name, or 0 when the
// name is not one of ours for that target.
qint64 leftoverPid(const QString& entry, const QString& prefix)
{
    if (!entry.startsWith(prefix))
        return 0;
    const QStringView rest = QStringView(entry).mid(prefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    if (dash <= 0 || rest.size() - dash - 1 != 6)
        return 0;
    for (QChar c : rest.left(dash))
        if (!c.isDigit())
            return 0;
    for (QChar c : rest.mid(dash + 1))
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return 0;
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    return ok ? pid : 0;
}

// A write killed before its rename leaves its temporary file; the next
// write of the same file removes it.  Only files of this user with our
// naming for this target whose process has ended, and that have not
// changed for a while (a writer on another machine sharing the folder
// keeps its file fresh), are touched.
void removeLeftovers(const QString& folder, const QString& fileName)
{
    const QString prefix = QStringLiteral(".") + fileName + u'.';
    const qint64 now = ::time(nullptr);
    constexpr qint64 kQuietSeconds = 10;
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted)) {
        const qint64 pid = leftoverPid(entry, prefix);
        if (pid <= 0 || pid > INT_MAX || pid == ::getpid())
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + entry);
        struct stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()
            || now - qint64(status.st_mtime) < kQuietSeconds)
            continue;
        ::unlink(path.constData());
    }
}

} // namespace

namespace {

// The folders made for a private file are the user's alone too: a folder
// made readable by others would show them the names of the copies in it.
// A folder that is there already keeps its mode: it is not ours to change.
bool makeFolder(const QString& folder, bool ownerOnly)
{
    if (!ownerOnly)
        return QDir().mkpath(folder);
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent == folder || !makeFolder(parent, true))
        return false;
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(folder).isDir());
}

bool writeAtomically(const QString& path, const std::function<bool(QFile& temp, QString* why)>& fill, QString* error,
                     bool ownerOnly)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        return fail(QStringLiteral("Cannot write %1: it names no file").arg(path));
    // A link is written through, as an editor saving over it would.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QString folder = QFileInfo(target).absolutePath();
    if (!makeFolder(folder, ownerOnly))
        return fail(QStringLiteral("Cannot create the folder %1").arg(folder));

    const QString fileName = QFileInfo(target).fileName();
    removeLeftovers(folder, fileName);
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + fileName + u'.'
                                        + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("Cannot write in %1: %2").arg(folder, reason(errno)));
    auto abandon = [&](const QString& what, int code) {
        ::unlink(temp.constData());
        return fail(QStringLiteral("Cannot write %1: %2 (%3)").arg(target, reason(code), what));
    };

    struct stat old {};
    const QByteArray targetName = QFile::encodeName(target);
    const mode_t mode = ownerOnly                                      ? mode_t(0600)
                        : ::stat(targetName.constData(), &old) == 0 ? (old.st_mode & 07777)
                                                                     : newFileMode();
    int code = 0;
    if (::fchmod(fd, mode) != 0) {
        code = errno;
        ::close(fd);
        return abandon(QStringLiteral("permissions"), code);
    }
    {
        QFile file;
        QString why;
        bool filled = file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        if (!filled)
            why = QStringLiteral("%1 (opening)").arg(file.errorString());
        else
            filled = fill(file, &why);
        file.close();
        if (!filled) {
            ::close(fd);
            ::unlink(temp.constData());
            return fail(QStringLiteral("Cannot write %1: %2").arg(target, why));
        }
    }
    if (::fsync(fd) != 0) {
        code = errno;
        ::close(fd);
        return abandon(QStringLiteral("syncing"), code);
    }
    if (::close(fd) != 0)
        return abandon(QStringLiteral("closing"), errno);
    if (::rename(temp.constData(), targetName.constData()) != 0)
        return abandon(QStringLiteral("replacing the file"), errno);

    // The rename itself reaches the disk only with its folder.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
        code = errno;
        ::close(dir);
        if (!synced)
            return fail(QStringLiteral("Cannot write %1: %2 (syncing the folder)").arg(target, reason(code)));
    }
    return true;
}

bool writeWithMode(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly)
{
    return writeAtomically(
        path,
        [&](QFile& temp, QString* why) {
            int code = 0;
            if (atomicFileWriteAll(temp.handle(), bytes.constData(), bytes.size(), &code))
                return true;
            *why = QStringLiteral("%1 (writing)").arg(reason(code));
            return false;
        },
        error, ownerOnly);
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeWithMode(path, bytes, error, false);
}

bool makePrivateFolder(const QString& folder)
{
    return makeFolder(QFileInfo(folder).absoluteFilePath(), true);
}

bool writePrivateFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeWithMode(path, bytes, error, true);
}

bool writeFileAtomicallyWith(const QString& path, const std::function<bool(QFile& temp, QString* why)>& fill,
                             QString* error)
{
    return writeAtomically(path, fill, error, false);
}

} // namespace platform
