#include "platform/ZipArchive.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <libdeflate.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zip.h>
#include <zlib.h>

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

// The archive is written here rather than through libzip, which hands
// every entry through in 8 KB pieces with two copies and zlib's checksum on
// each: for gigabytes of media that left the packing bound to the CPU
// instead of the disk.  The layout is the plain one every reader knows:
// local headers each followed by the entry's data, the central directory,
// and its 64-bit records where a size, an offset or the count needs them.
// libzip still reads every archive, ours and others'.
constexpr std::size_t kBlock = std::size_t(4) << 20;
// Writeback is started every so often so the final sync is left with
// little to do; the disk then works while the next files are read.
constexpr std::uint64_t kStartWriteback = std::uint64_t(16) << 20;

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kUtf8Name = 0x0800;
constexpr std::uint16_t kMadeOnUnix = 3 << 8;
constexpr std::uint16_t kZip64ExtraTag = 0x0001;

// Little-endian fields appended to a header being built.
struct Fields {
    std::vector<unsigned char> bytes;
    void u16(std::uint32_t v)
    {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void u64(std::uint64_t v)
    {
        u32(std::uint32_t(v));
        u32(std::uint32_t(v >> 32));
    }
    void append(const QByteArray& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// The MS-DOS date and time of the archive's headers, in local time as
// readers take them; times before 1980 cannot be written and become its
// first day.
std::pair<std::uint16_t, std::uint16_t> dosDateTime(time_t when)
{
    tm local{};
    if (!::localtime_r(&when, &local) || local.tm_year < 80)
        return {std::uint16_t((1 << 5) | 1), 0};
    const int year = std::min(local.tm_year - 80, 127);
    return {std::uint16_t((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday),
            std::uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2))};
}

struct PackedEntry {
    QByteArray name;
    std::uint16_t method = kStored;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t offset = 0;
    bool localWide = false; // the local header carries 64-bit sizes
};

class ArchiveOut {
public:
    ArchiveOut(int fd, const ZipWriteLimits& limits) : fd_(fd), limits_(limits) {}

    std::uint64_t at() const { return at_; }
    const QString& error() const { return error_; }

    bool write(const void* data, std::size_t size)
    {
        if (!writeAt(at_, data, size))
            return false;
        at_ += size;
        if (at_ - synced_ >= kStartWriteback) {
            ::sync_file_range(fd_, off_t(synced_), off_t(at_ - synced_), SYNC_FILE_RANGE_WRITE);
            synced_ = at_;
        }
        return true;
    }

    bool writeAt(std::uint64_t offset, const void* data, std::size_t size)
    {
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::pwrite(fd_, bytes, size, off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return failed(n == 0 ? ENOSPC : errno);
            bytes += n;
            offset += std::uint64_t(n);
            size -= std::size_t(n);
        }
        return true;
    }

    bool fits(std::uint64_t v) const { return v < limits_.narrowLimit; }

    bool failed(int code)
    {
        error_ = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }

private:
    int fd_;
    ZipWriteLimits limits_;
    std::uint64_t at_ = 0;
    std::uint64_t synced_ = 0;
    QString error_;
};

std::uint16_t versionNeeded(const PackedEntry& e, bool wide)
{
    return wide ? 45 : e.method == kDeflated ? 20 : 10;
}

bool centralWide(const ArchiveOut& out, const PackedEntry& e)
{
    return e.localWide || !out.fits(e.offset);
}

Fields localHeader(const PackedEntry& e, bool wide)
{
    Fields h;
    h.u32(0x04034b50);
    h.u16(versionNeeded(e, wide));
    h.u16(std::any_of(e.name.begin(), e.name.end(), [](char c) { return c & 0x80; }) ? kUtf8Name : 0);
    h.u16(e.method);
    h.u16(e.time);
    h.u16(e.date);
    h.u32(e.crc);
    h.u32(e.localWide ? 0xffffffffu : std::uint32_t(e.packedSize));
    h.u32(e.localWide ? 0xffffffffu : std::uint32_t(e.size));
    h.u16(std::uint32_t(e.name.size()));
    h.u16(e.localWide ? 20 : 0);
    h.append(e.name);
    if (e.localWide) {
        h.u16(kZip64ExtraTag);
        h.u16(16);
        h.u64(e.size);
        h.u64(e.packedSize);
    }
    return h;
}

// One file's bytes, stored or deflated, with their checksum.  The file is
// read to the size it had when it was opened: one that shrinks or grows on
// the way is refused rather than packed half old and half new.
bool packData(ArchiveOut& out, int fd, PackedEntry& e, std::vector<char>& block, std::vector<char>& squeezed,
              QString* why)
{
    z_stream z{};
    const bool deflating = e.method == kDeflated;
    if (deflating && deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        *why = QStringLiteral("the compressor could not start");
        return false;
    }
    struct End {
        z_stream* z;
        ~End()
        {
            if (z)
                deflateEnd(z);
        }
    } end{deflating ? &z : nullptr};
    const std::uint64_t start = out.at();
    std::uint32_t crc = 0;
    std::uint64_t left = e.size;
    for (;;) {
        ssize_t n;
        do
            n = ::read(fd, block.data(), left > 0 ? std::size_t(std::min<std::uint64_t>(left, block.size())) : 1);
        while (n < 0 && errno == EINTR);
        if (n < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if ((n == 0) != (left == 0)) {
            *why = QStringLiteral("the file changed while it was packed");
            return false;
        }
        left -= std::uint64_t(n);
        crc = std::uint32_t(libdeflate_crc32(crc, block.data(), std::size_t(n)));
        if (!deflating) {
            if (!out.write(block.data(), std::size_t(n))) {
                *why = out.error();
                return false;
            }
        } else {
            z.next_in = reinterpret_cast<Bytef*>(block.data());
            z.avail_in = uInt(n);
            const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
            int state;
            do {
                z.next_out = reinterpret_cast<Bytef*>(squeezed.data());
                z.avail_out = uInt(squeezed.size());
                state = deflate(&z, flush);
                if (state == Z_STREAM_ERROR) {
                    *why = QStringLiteral("the compressor failed");
                    return false;
                }
                const std::size_t made = squeezed.size() - z.avail_out;
                if (made > 0 && !out.write(squeezed.data(), made)) {
                    *why = out.error();
                    return false;
                }
            } while (z.avail_out == 0 || (flush == Z_FINISH && state != Z_STREAM_END));
        }
        if (n == 0)
            break;
    }
    e.crc = crc;
    e.packedSize = out.at() - start;
    return true;
}

bool packEntry(ArchiveOut& out, const ZipEntrySource& source, std::vector<PackedEntry>& packed,
               std::vector<char>& block, std::vector<char>& squeezed, QString* why)
{
    auto refuse = [&](const QString& text) {
        *why = QStringLiteral("%1: %2").arg(source.filePath, text);
        return false;
    };
    const int fd = ::open(QFile::encodeName(source.filePath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        return refuse(QStringLiteral("not a plain file"));
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    PackedEntry e;
    e.name = source.entryName.toUtf8();
    e.method = source.compress ? kDeflated : kStored;
    e.size = std::uint64_t(info.st_size);
    std::tie(e.date, e.time) = dosDateTime(info.st_mtime);
    e.offset = out.at();
    // Deflate may grow what it cannot shrink; its bound decides up front
    // whether the sizes need their 64-bit fields, as the header is written
    // before the data.
    const std::uint64_t most = source.compress ? e.size + (e.size >> 12) + (e.size >> 14) + 64 : e.size;
    e.localWide = !out.fits(most);
    e.packedSize = source.compress ? 0 : e.size;
    const Fields provisional = localHeader(e, e.localWide);
    if (!out.write(provisional.bytes.data(), provisional.bytes.size()))
        return refuse(out.error());
    if (!packData(out, fd, e, block, squeezed, why))
        return refuse(*why);
    if (!e.localWide && !out.fits(e.packedSize))
        return refuse(QStringLiteral("the file is too large to pack"));
    // The checksum and the packed size are known only now; the header keeps
    // its length, as its extra field depends on the sizes' bound alone.
    const Fields final = localHeader(e, centralWide(out, e));
    if (!out.writeAt(e.offset, final.bytes.data(), final.bytes.size()))
        return refuse(out.error());
    packed.push_back(std::move(e));
    return true;
}

bool writeDirectory(ArchiveOut& out, const std::vector<PackedEntry>& packed, const ZipWriteLimits& limits,
                    QString* why)
{
    Fields d;
    const std::uint64_t start = out.at();
    for (const PackedEntry& e : packed) {
        // A size too large for its 32-bit field made the local header wide
        // already; only the offset can need the 64-bit form on its own.
        Fields extra;
        if (e.localWide) {
            extra.u64(e.size);
            extra.u64(e.packedSize);
        }
        if (!out.fits(e.offset))
            extra.u64(e.offset);
        const Fields local = localHeader(e, centralWide(out, e));
        d.u32(0x02014b50);
        d.u16(kMadeOnUnix | 45);
        // From the version needed up to the name's length, as in the local header.
        d.bytes.insert(d.bytes.end(), local.bytes.begin() + 4, local.bytes.begin() + 28);
        d.u16(std::uint32_t(extra.bytes.empty() ? 0 : extra.bytes.size() + 4));
        d.u16(0); // comment
        d.u16(0); // disk
        d.u16(0); // internal attributes
        d.u32(std::uint32_t(S_IFREG | 0644) << 16);
        d.u32(out.fits(e.offset) ? std::uint32_t(e.offset) : 0xffffffffu);
        d.append(e.name);
        if (!extra.bytes.empty()) {
            d.u16(kZip64ExtraTag);
            d.u16(std::uint32_t(extra.bytes.size()));
            d.bytes.insert(d.bytes.end(), extra.bytes.begin(), extra.bytes.end());
        }
    }
    const std::uint64_t size = d.bytes.size();
    const std::uint64_t count = packed.size();
    const bool wide = count >= std::uint64_t(limits.narrowCount) || !out.fits(size) || !out.fits(start);
    if (wide) {
        const std::uint64_t record = start + size;
        d.u32(0x06064b50);
        d.u64(44);
        d.u16(kMadeOnUnix | 45);
        d.u16(45);
        d.u32(0);
        d.u32(0);
        d.u64(count);
        d.u64(count);
        d.u64(size);
        d.u64(start);
        d.u32(0x07064b50);
        d.u32(0);
        d.u64(record);
        d.u32(1);
    }
    d.u32(0x06054b50);
    d.u16(0);
    d.u16(0);
    d.u16(wide ? 0xffff : std::uint32_t(count));
    d.u16(wide ? 0xffff : std::uint32_t(count));
    d.u32(wide ? 0xffffffffu : std::uint32_t(size));
    d.u32(wide ? 0xffffffffu : std::uint32_t(start));
    d.u16(0);
    if (!out.write(d.bytes.data(), d.bytes.size())) {
        *why = out.error();
        return false;
    }
    return true;
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}

bool packInto(QFile& file, const std::vector<ZipEntrySource>& entries, const ZipWriteLimits& limits, QString* why)
{
    ArchiveOut out(file.handle(), limits);
    std::vector<char> block(kBlock);
    std::vector<char> squeezed(std::size_t(256) << 10);
    std::vector<PackedEntry> packed;
    packed.reserve(entries.size());
    for (const ZipEntrySource& entry : entries)
        if (!packEntry(out, entry, packed, block, squeezed, why))
            return false;
    return writeDirectory(out, packed, limits, why);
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
    // Qt takes a path that begins with ':' for one of its resources, an
    // absolute path: joined to the folder it stays as it is, and the file
    // system then finds it in the process's working folder.
    if (name.startsWith(u':'))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return name.toUtf8().size() <= kMaxNameBytes;
}

bool isSafeZipEntryPath(const QString& path)
{
    // Deep enough for any folder a user zips; a path of thousands of
    // components would only make folders.
    constexpr int kMostComponents = 64;
    const QString inner = path.endsWith(u'/') ? path.chopped(1) : path;
    const QStringList parts = inner.split(u'/');
    if (parts.size() > kMostComponents)
        return false;
    for (const QString& part : parts)
        if (!isSafeZipEntryName(part))
            return false;
    return true;
}

bool writeZipArchive(const QString& zipPath, const std::vector<ZipEntrySource>& entries, QString* error,
                     const ZipWriteLimits& limits)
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
        zipPath, [&](QFile& file, QString* why) { return packInto(file, entries, limits, why); }, error);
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
    // Every folder the entries lie in or name, relative to the folder.
    QSet<QString> folders;
    std::uint64_t total = 0;
    const QDir destination(folder);
    // A link where a folder of the entries goes would lead what is written
    // through it out of the folder; a file there cannot hold them.
    auto folderInTheWay = [&](const QString& relative, ZipFailure* why) {
        const QFileInfo existing(destination.filePath(relative));
        if (existing.isSymLink())
            return *why = ZipFailure::UnsafeName, QStringLiteral("Cannot unpack through the link %1").arg(existing.filePath());
        if (existing.exists() && !existing.isDir())
            return *why = ZipFailure::CannotWrite, QStringLiteral("Cannot unpack into the file %1").arg(existing.filePath());
        return QString();
    };
    auto addFolders = [&folders](const QString& relative) {
        for (qsizetype slash = relative.indexOf(u'/'); slash >= 0; slash = relative.indexOf(u'/', slash + 1))
            folders.insert(relative.left(slash));
    };
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)
            || !(stat.valid & ZIP_STAT_SIZE))
            return refuse(ZipFailure::Damaged,
                          QStringLiteral("%1 is damaged: %2").arg(zipPath, QString::fromUtf8(zip_strerror(archive))));
        const QString name = QString::fromUtf8(stat.name);
        if (!isSafeZipEntryPath(name))
            return refuse(ZipFailure::UnsafeName,
                          QStringLiteral("%1 holds an entry outside its folder: \"%2\"").arg(zipPath, name));
        if (name.endsWith(u'/')) {
            // A folder entry: made, holding nothing of its own.
            addFolders(name);
            continue;
        }
        if (names.contains(name))
            return refuse(ZipFailure::Damaged, QStringLiteral("%1 holds \"%2\" twice").arg(zipPath, name));
        names.insert(name);
        addFolders(name);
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
    for (const QString& name : std::as_const(names))
        if (folders.contains(name))
            return refuse(ZipFailure::Damaged,
                          QStringLiteral("%1 holds \"%2\" as a file and as a folder").arg(zipPath, name));
    // Shallowest first, so each folder is made inside one already there.
    QStringList folderOrder(folders.begin(), folders.end());
    std::sort(folderOrder.begin(), folderOrder.end(),
              [](const QString& a, const QString& b) { return a.count(u'/') < b.count(u'/') || (a.count(u'/') == b.count(u'/') && a < b); });
    for (const QString& relative : std::as_const(folderOrder)) {
        ZipFailure why = ZipFailure::None;
        if (const QString text = folderInTheWay(relative, &why); !text.isEmpty())
            return refuse(why, text);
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
    for (const QString& relative : std::as_const(folderOrder))
        if (!stage.mkpath(relative))
            return abandon(ZipFailure::CannotWrite, QStringLiteral("Cannot create the folder %1").arg(stage.filePath(relative)));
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
    // Every entry is on disk: now they take their places, in the folders
    // they name; the folders made here go again on a failure.
    QStringList madeFolders;
    auto removeMade = [&] {
        for (auto f = madeFolders.crbegin(); f != madeFolders.crend(); ++f)
            QDir().rmdir(*f);
    };
    for (const QString& relative : std::as_const(folderOrder)) {
        const QString path = destination.filePath(relative);
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path)) {
            removeMade();
            return abandon(ZipFailure::CannotWrite, QStringLiteral("Cannot create the folder %1").arg(path));
        }
        madeFolders << path;
    }
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const QByteArray from = QFile::encodeName(stage.filePath(plan[i].name));
        if (::rename(from.constData(), QFile::encodeName(plan[i].target).constData()) == 0)
            continue;
        const int why = errno;
        for (std::size_t j = 0; j < i; ++j)
            if (!plan[j].existed)
                QFile::remove(plan[j].target);
        removeMade();
        return abandon(ZipFailure::CannotWrite, QStringLiteral("Cannot put %1 in place: %2")
                                                    .arg(plan[i].target, QString::fromLocal8Bit(std::strerror(why))));
    }
    // Only the emptied folders of the entries are left there.
    QDir(stage).removeRecursively();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace platform
