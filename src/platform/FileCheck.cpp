#include "platform/FileCheck.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileCheck CheckReadableFile(const QString& path, FileFacts* facts)
{
    *facts = FileFacts();
    const QByteArray name = QFile::encodeName(path);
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
    // Never blocks: should the file become a pipe since the look above, it
    // is opened without waiting for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return FileCheck::Unreadable;
    ::close(fd);
    facts->size = std::uint64_t(std::max<off_t>(0, st.st_size));
    facts->modifiedMs = std::int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return FileCheck::Readable;
}

} // namespace platform
