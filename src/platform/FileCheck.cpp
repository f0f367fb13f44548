#include "platform/FileCheck.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The look at the path: a regular file (through a link too) with its
// facts, else why not.
FileCheck look(const QByteArray& name, FileFacts* facts)
{
    *facts = FileFacts();
    struct stat st {};
    // Whatever keeps the path from being looked at is a file not there, as
    // for QFileInfo::exists.
    if (name.isEmpty() || ::lstat(name.constData(), &st) != 0)
        return FileCheck::Missing;
    facts->link = S_ISLNK(st.st_mode);
    if (facts->link && ::stat(name.constData(), &st) != 0)
        return FileCheck::Missing;
    if (!S_ISREG(st.st_mode))
        return FileCheck::NotAFile;
    facts->size = std::uint64_t(std::max<off_t>(0, st.st_size));
    facts->modifiedMs = std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return FileCheck::Regular;
}

bool opens(const QByteArray& name)
{
    // Never blocks: should the file become a pipe since the look, it is
    // opened without waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

FileCheck CheckReadableFile(const QString& path, FileFacts* facts)
{
    const QByteArray name = QFile::encodeName(path);
    const FileCheck seen = look(name, facts);
    if (seen != FileCheck::Regular)
        return seen;
    if (!opens(name)) {
        facts->size = 0;
        facts->modifiedMs = 0;
        return FileCheck::Unreadable;
    }
    return FileCheck::Readable;
}

FileCheck LookAtFile(const QString& path, FileFacts* facts)
{
    return look(QFile::encodeName(path), facts);
}

} // namespace platform
