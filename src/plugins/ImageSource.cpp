#include "plugins/ImageSource.h"

#include "gfx/BlockCache.h"
#include "platform/Trace.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <omp.h>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

bool ImageSource::EnsureAvailable(std::uint64_t n)
{
    if (available_ >= n)
        return true;
    available_ = size_;
    return size_ >= n;
}

extern "C" std::int32_t ReadSourceBytes(void* source, std::uint64_t wanted, std::uint64_t* available, void*)
{
    auto* s = static_cast<ImageSource*>(source);
    if (!s)
        return 0;
    const bool ok = s->EnsureAvailable(wanted);
    if (available)
        *available = s->Available();
    return ok ? 1 : 0;
}

FileImageSource::FileImageSource(const QString& path, std::uint64_t offset, std::uint64_t byteCount)
    : path_(path), offset_(offset), requested_(byteCount)
{
}

FileImageSource::~FileImageSource()
{
    Close();
}

void FileImageSource::CachedBlockRelease::operator()(std::uint8_t* block) const
{
    gfx::GiveCachedBlock(block, bytes);
}

namespace {

// Reads up to size bytes at offset; fewer when the file ends first.
std::uint64_t readRange(int fd, std::uint8_t* to, std::uint64_t size, std::uint64_t offset)
{
    std::uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, to + done, std::size_t(size - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the file shrank meanwhile: what was read is the picture
        done += std::uint64_t(n);
    }
    return done;
}

// Large files are read in pieces by a few threads of their own: the copy out
// of the page cache and the faults of the block's fresh pages are split
// among them.  Fresh threads, not the row workers: pictures are also opened
// in forked children, where the parent's pools are not there.
constexpr std::uint64_t kReadPiece = std::uint64_t(4) << 20;
constexpr int kReadThreads = 4;

std::uint64_t readWhole(int fd, std::uint8_t* to, std::uint64_t size, std::uint64_t offset)
{
    const std::uint64_t pieces = (size + kReadPiece - 1) / kReadPiece;
    const int threads = int(std::min<std::uint64_t>({pieces / 2, std::uint64_t(kReadThreads),
                                                      std::uint64_t(std::max(1, omp_get_max_threads()))}));
    if (threads < 2)
        return readRange(fd, to, size, offset);
    std::vector<std::uint64_t> got(pieces, 0);
    std::atomic<std::uint64_t> next{0};
    auto work = [&] {
        for (std::uint64_t i; (i = next.fetch_add(1)) < pieces;) {
            const std::uint64_t from = i * kReadPiece;
            got[std::size_t(i)] = readRange(fd, to + from, std::min(kReadPiece, size - from), offset + from);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(work);
    } catch (...) {
        // No more threads: the ones there are (and this one) read the rest.
        platform::traceException(QStringLiteral("image read: a reading thread"));
    }
    work();
    for (std::thread& h : helpers)
        h.join();
    // What was read runs up to the first piece that came up short.
    std::uint64_t done = 0;
    for (std::uint64_t i = 0; i < pieces; ++i) {
        done += got[std::size_t(i)];
        if (got[std::size_t(i)] < std::min(kReadPiece, size - i * kReadPiece))
            break;
    }
    return done;
}

} // namespace

bool FileImageSource::Open()
{
    Close();
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) > offset_;
    std::uint64_t size = 0;
    if (ok) {
        size = std::uint64_t(st.st_size) - offset_;
        if (requested_ != 0)
            size = std::min(size, requested_);
        ok = size > 0 && size <= kMaxFileBytes;
    }
    if (ok) {
        const std::size_t bytes = std::size_t((size + 63) & ~std::uint64_t(63));
        void* block = gfx::TakeCachedBlock(bytes);
        if (!block)
            block = std::aligned_alloc(64, bytes);
        buffer_ = std::unique_ptr<std::uint8_t[], CachedBlockRelease>(static_cast<std::uint8_t*>(block),
                                                                      CachedBlockRelease{bytes});
        ok = buffer_ != nullptr;
    }
    const std::uint64_t done = ok ? readWhole(fd, buffer_.get(), size, offset_) : 0;
    ::close(fd);
    if (!ok || done == 0) {
        buffer_.reset();
        return false;
    }
    data_ = buffer_.get();
    size_ = available_ = done;
    if (done >= 2 && data_[0] == 'I' && data_[1] == 'I')
        intelByteOrder_ = 1;
    else if (done >= 2 && data_[0] == 'M' && data_[1] == 'M')
        intelByteOrder_ = 0;
    return true;
}

void FileImageSource::Close()
{
    buffer_.reset();
    data_ = nullptr;
    size_ = available_ = 0;
}

void FileImageSource::DropBytes()
{
    std::free(buffer_.release());
    data_ = nullptr;
    size_ = available_ = 0;
}

QString FileImageSource::GetName(int* flag) const
{
    if (flag)
        *flag = 0;
    return path_;
}
