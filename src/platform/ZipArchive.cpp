#include "platform/ZipArchive.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace platform {

namespace {

// A file name's length on Linux, in bytes.
constexpr int kMaxNameBytes = 255;

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString codeText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// The archive's bytes go into the atomic writer's temporary file: libzip
// writes through this source, seeking back to finish each entry's header.
// libzip hands over the archive a few kilobytes at a time; they are
// gathered into large writes.
constexpr std::size_t kWriteBlock = std::size_t(4) << 20;
constexpr std::size_t kReadBlock = std::size_t(4) << 20;

struct TempFileTarget {
    QFile* file = nullptr;
    zip_error_t error;
    std::vector<char> pending;

    bool flush()
    {
        if (pending.empty())
            return true;
        const qint64 n = qint64(pending.size());
        const qint64 at = file->pos();
        const bool ok = file->write(pending.data(), n) == n && file->flush();
        pending.clear();
        // The atomic writer syncs the archive at the end: starting the disk
        // writes now overlaps them with the packing instead of leaving the
        // whole archive to that sync.
        if (ok && file->handle() >= 0)
            ::sync_file_range(file->handle(), at, n, SYNC_FILE_RANGE_WRITE);
        return ok;
    }
};

zip_int64_t writeToTemp(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* target = static_cast<TempFileTarget*>(userdata);
    QFile& file = *target->file;
    auto failed = [&](int zipCode, int systemCode) -> zip_int64_t {
        zip_error_set(&target->error, zipCode, systemCode);
        return -1;
    };
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
        // A new archive: there is nothing to read back.
        return failed(ZIP_ER_READ, ENOENT);
    case ZIP_SOURCE_COMMIT_WRITE:
        return target->flush() ? 0 : failed(ZIP_ER_WRITE, ENOSPC);
    case ZIP_SOURCE_ROLLBACK_WRITE:
        target->pending.clear();
        return 0;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_BEGIN_WRITE:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_TELL:
        return 0;
    case ZIP_SOURCE_SEEK:
        return 0;
    case ZIP_SOURCE_WRITE: {
        std::vector<char>& pending = target->pending;
        if (pending.size() + length > kWriteBlock && !target->flush())
            return failed(ZIP_ER_WRITE, ENOSPC);
        if (length >= kWriteBlock) {
            if (file.write(static_cast<const char*>(data), qint64(length)) != qint64(length))
                return failed(ZIP_ER_WRITE, ENOSPC);
        } else {
            if (pending.capacity() < kWriteBlock)
                pending.reserve(kWriteBlock);
            pending.insert(pending.end(), static_cast<const char*>(data), static_cast<const char*>(data) + length);
        }
        return zip_int64_t(length);
    }
    case ZIP_SOURCE_TELL_WRITE:
        return file.pos() + qint64(target->pending.size());
    case ZIP_SOURCE_SEEK_WRITE: {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &target->error);
        if (!args)
            return -1;
        if (!target->flush())
            return failed(ZIP_ER_WRITE, ENOSPC);
        qint64 base = 0;
        if (args->whence == SEEK_CUR)
            base = file.pos();
        else if (args->whence == SEEK_END)
            base = file.size();
        const qint64 position = base + args->offset;
        if (position < 0 || !file.seek(position))
            return failed(ZIP_ER_SEEK, EINVAL);
        return 0;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&target->error, data, length);
    default:
        return failed(ZIP_ER_OPNOTSUPP, 0);
    }
}

// One file to pack, read in large blocks and handed to libzip in the small
// pieces it asks for.
struct FileSource {
    QByteArray path;
    int fd = -1;
    std::vector<char> block;
    std::size_t begin = 0;
    std::size_t end = 0;
    zip_error_t error;
};

zip_int64_t readFromFile(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<FileSource*>(userdata);
    auto failed = [&](int zipCode, int systemCode) -> zip_int64_t {
        zip_error_set(&source->error, zipCode, systemCode);
        return -1;
    };
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    case ZIP_SOURCE_STAT: {
        auto* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!stat)
            return -1;
        struct stat info;
        if (::stat(source->path.constData(), &info) != 0)
            return failed(ZIP_ER_READ, errno);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(info.st_size);
        stat->mtime = info.st_mtime;
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        source->fd = ::open(source->path.constData(), O_RDONLY | O_CLOEXEC);
        if (source->fd < 0)
            return failed(ZIP_ER_OPEN, errno);
        ::posix_fadvise(source->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        source->begin = source->end = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        if (source->begin == source->end) {
            if (source->block.size() < kReadBlock)
                source->block.resize(kReadBlock);
            ssize_t n;
            do
                n = ::read(source->fd, source->block.data(), source->block.size());
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return failed(ZIP_ER_READ, errno);
            source->begin = 0;
            source->end = std::size_t(n);
        }
        const std::size_t n = std::min<std::size_t>(length, source->end - source->begin);
        std::memcpy(data, source->block.data() + source->begin, n);
        source->begin += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        if (source->fd >= 0)
            ::close(source->fd);
        source->fd = -1;
        source->block = {};
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        if (source->fd >= 0)
            ::close(source->fd);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    default:
        return failed(ZIP_ER_OPNOTSUPP, 0);
    }
}

zip_source_t* fileSource(zip_t* archive, const QString& path)
{
    auto* source = new FileSource;
    source->path = QFile::encodeName(path);
    zip_error_init(&source->error);
    zip_source_t* made = zip_source_function(archive, readFromFile, source);
    if (!made) {
        zip_error_fini(&source->error);
        delete source;
    }
    return made;
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool packInto(QFile& file, const std::vector<ZipEntrySource>& entries, QString* why)
{
    TempFileTarget target;
    target.file = &file;
    zip_error_init(&target.error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(writeToTemp, &target, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        *why = zipErrorText(&error);
        if (source)
            zip_source_free(source);
        zip_error_fini(&error);
        zip_error_fini(&target.error);
        return false;
    }
    zip_error_fini(&error);
    bool ok = true;
    for (const ZipEntrySource& entry : entries) {
        zip_source_t* data = fileSource(archive, entry.filePath);
        const zip_int64_t index =
            data ? zip_file_add(archive, entry.entryName.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data)
                zip_source_free(data);
            *why = QStringLiteral("%1: %2").arg(entry.filePath, QString::fromUtf8(zip_strerror(archive)));
            ok = false;
            break;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    if (ok && zip_close(archive) != 0) {
        *why = QString::fromUtf8(zip_strerror(archive));
        ok = false;
    }
    if (!ok)
        zip_discard(archive);
    zip_error_fini(&target.error);
    return ok;
}

// Closes the archive on every way out of the unpacking.
struct ArchiveCloser {
    zip_t* archive;
    ~ArchiveCloser()
    {
        if (archive)
            zip_discard(archive);
    }
};

// The entry's bytes into the file; a read that fails or disagrees with the
// declared size makes the archive damaged, a full disk says so.
bool copyEntry(zip_t* archive, zip_uint64_t index, std::uint64_t declared, QFile& out, QString* why,
               ZipFailure* failure)
{
    zip_file_t* entry = zip_fopen_index(archive, index, 0);
    if (!entry) {
        *why = QString::fromUtf8(zip_strerror(archive));
        *failure = ZipFailure::Damaged;
        return false;
    }
    std::array<char, 1 << 16> buffer;
    std::uint64_t total = 0;
    bool ok = true;
    auto damaged = [&](const QString& text) {
        *why = text;
        *failure = ZipFailure::Damaged;
        ok = false;
    };
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer.data(), buffer.size());
        if (n < 0) {
            damaged(QString::fromUtf8(zip_file_strerror(entry)));
            break;
        }
        if (n == 0)
            break;
        total += std::uint64_t(n);
        if (total > declared) {
            damaged(QStringLiteral("the entry holds more than it declares"));
            break;
        }
        // Written by hand so a full disk is told by its errno, not as an unknown error.
        zip_int64_t done = 0;
        while (ok && done < n) {
            const ssize_t w = ::write(out.handle(), buffer.data() + done, size_t(n - done));
            if (w > 0) {
                done += w;
                continue;
            }
            if (w < 0 && errno == EINTR)
                continue;
            const int code = w == 0 ? ENOSPC : errno;
            *why = QString::fromLocal8Bit(std::strerror(code));
            *failure = code == ENOSPC || code == EDQUOT ? ZipFailure::NoSpace : ZipFailure::CannotWrite;
            ok = false;
        }
        if (!ok)
            break;
    }
    zip_fclose(entry);
    if (ok && total != declared)
        damaged(QStringLiteral("the entry holds less than it declares"));
    return ok;
}

ZipFailure openFailure(int code)
{
    switch (code) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_MEMORY:
        return ZipFailure::CannotOpen;
    default:
        return ZipFailure::Damaged;
    }
}

// The first folder of the path that does not exist yet (empty when the
// whole path exists), so a failure can take away what it made.
QString firstMissingFolder(const QString& folder)
{
    QString missing;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(path)) {
        missing = path;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

// Free bytes on the disk that would hold the folder; -1 when unknown.
qint64 freeBytesFor(const QString& folder)
{
    const QString missing = firstMissingFolder(folder);
    const QString existing =
        missing.isEmpty() ? QFileInfo(folder).absoluteFilePath() : QFileInfo(missing).absolutePath();
    const QStorageInfo storage(existing);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

// Removes the folders from the deepest up to top, each only when empty.
void removeMadeFolders(const QString& folder, const QString& top)
{
    if (top.isEmpty())
        return;
    QString current = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (;;) {
        if (!QDir().rmdir(current) || current == top)
            break;
        current = QFileInfo(current).absolutePath();
        if (!current.startsWith(top))
            break;
    }
}

} // namespace

bool isSafeZipEntryName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return name.toUtf8().size() <= kMaxNameBytes;
}

bool writeZipArchive(const QString& zipPath, const std::vector<ZipEntrySource>& entries, QString* error)
{
    QSet<QString> names;
    for (const ZipEntrySource& entry : entries) {
        if (!isSafeZipEntryName(entry.entryName))
            return fail(error, QStringLiteral("Cannot pack %1 as \"%2\"").arg(entry.filePath, entry.entryName));
        if (names.contains(entry.entryName))
            return fail(error, QStringLiteral("Two files would be packed as \"%1\"").arg(entry.entryName));
        names.insert(entry.entryName);
        if (!QFileInfo(entry.filePath).isFile())
            return fail(error, QStringLiteral("Cannot pack %1: the file does not exist").arg(entry.filePath));
    }
    return writeFileAtomicallyWith(
        zipPath, [&](QFile& file, QString* why) { return packInto(file, entries, why); }, error);
}

bool extractZipArchive(const QString& zipPath, const QString& folder, QString* error, const ZipLimits& limits,
                       ZipFailure* failure)
{
    auto refuse = [&](ZipFailure why, const QString& text) {
        if (failure)
            *failure = why;
        return fail(error, text);
    };
    if (failure)
        *failure = ZipFailure::None;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return refuse(openFailure(code), QStringLiteral("Cannot open %1: %2").arg(zipPath, codeText(code)));
    ArchiveCloser closer{archive};

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return refuse(ZipFailure::Damaged, QStringLiteral("%1 is damaged").arg(zipPath));
    if (count > limits.maxEntries)
        return refuse(ZipFailure::TooLarge, QStringLiteral("%1 holds too many entries").arg(zipPath));

    struct Planned {
        zip_uint64_t index;
        std::uint64_t size;
        QString name;
        QString target;
        bool existed;
    };
    std::vector<Planned> plan;
    plan.reserve(size_t(count));
    QSet<QString> names;
    std::uint64_t total = 0;
    const QDir destination(folder);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return refuse(ZipFailure::Damaged,
                          QStringLiteral("%1 is damaged: %2").arg(zipPath, QString::fromUtf8(zip_strerror(archive))));
        const QString name = QString::fromUtf8(stat.name);
        if (!isSafeZipEntryName(name))
            return refuse(ZipFailure::UnsafeName,
                          QStringLiteral("%1 holds an entry outside its folder: \"%2\"").arg(zipPath, name));
        if (names.contains(name))
            return refuse(ZipFailure::Damaged, QStringLiteral("%1 holds \"%2\" twice").arg(zipPath, name));
        names.insert(name);
        // A link entry would become a link on disk for a later entry or
        // reader to follow out of the folder.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &attributes) == 0
            && system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            return refuse(ZipFailure::UnsafeName, QStringLiteral("%1 holds a link: \"%2\"").arg(zipPath, name));
        if (stat.size > limits.maxTotalBytes - total)
            return refuse(ZipFailure::TooLarge, QStringLiteral("%1 unpacks to more than it may").arg(zipPath));
        total += stat.size;
        const QString target = destination.filePath(name);
        const QFileInfo existing(target);
        if (existing.isSymLink())
            return refuse(ZipFailure::UnsafeName, QStringLiteral("Cannot unpack over the link %1").arg(target));
        if (existing.isDir())
            return refuse(ZipFailure::CannotWrite, QStringLiteral("Cannot unpack over the folder %1").arg(target));
        plan.push_back({zip_uint64_t(i), stat.size, name, target, existing.exists()});
    }
    // Declared sizes are bounded above, so an archive that cannot fit is
    // refused before the disk fills.
    if (const qint64 free = freeBytesFor(folder); free >= 0 && total > std::uint64_t(free))
        return refuse(ZipFailure::NoSpace,
                      QStringLiteral("No space left to unpack %1: it needs %2 bytes, %3 are free")
                          .arg(zipPath)
                          .arg(total)
                          .arg(free));

    const QString made = firstMissingFolder(folder);
    if (!QDir().mkpath(folder))
        return refuse(ZipFailure::CannotWrite, QStringLiteral("Cannot create the folder %1").arg(folder));
    QByteArray staging = QFile::encodeName(destination.filePath(QStringLiteral(".unpack-XXXXXX")));
    if (!::mkdtemp(staging.data())) {
        const int why = errno;
        removeMadeFolders(folder, made);
        return refuse(why == ENOSPC || why == EDQUOT ? ZipFailure::NoSpace : ZipFailure::CannotWrite,
                      QStringLiteral("Cannot write in %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(why))));
    }
    const QDir stage(QFile::decodeName(staging));
    auto abandon = [&](ZipFailure why, const QString& text) {
        QDir(stage).removeRecursively();
        removeMadeFolders(folder, made);
        return refuse(why, text);
    };
    for (const Planned& entry : plan) {
        ZipFailure entryFailure = ZipFailure::CannotWrite;
        QString text;
        const bool written = writeFileAtomicallyWith(
            stage.filePath(entry.name),
            [&](QFile& file, QString* why) {
                return copyEntry(archive, entry.index, entry.size, file, why, &entryFailure);
            },
            &text);
        if (!written)
            return abandon(entryFailure, QStringLiteral("%1: \"%2\": %3").arg(zipPath, entry.name, text));
    }
    // Every entry is on disk: now they take their places.
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const QByteArray from = QFile::encodeName(stage.filePath(plan[i].name));
        if (::rename(from.constData(), QFile::encodeName(plan[i].target).constData()) == 0)
            continue;
        const int why = errno;
        for (std::size_t j = 0; j < i; ++j)
            if (!plan[j].existed)
                QFile::remove(plan[j].target);
        return abandon(ZipFailure::CannotWrite, QStringLiteral("Cannot put %1 in place: %2")
                                                    .arg(plan[i].target, QString::fromLocal8Bit(std::strerror(why))));
    }
    QDir().rmdir(stage.absolutePath());
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform
