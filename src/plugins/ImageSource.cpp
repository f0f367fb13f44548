#include "plugins/ImageSource.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <new>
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
        buffer_.reset(new (std::nothrow) std::uint8_t[size]);
        ok = buffer_ != nullptr;
    }
    std::uint64_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::pread(fd, buffer_.get() + done, std::size_t(size - done), off_t(offset_ + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the file shrank meanwhile: what was read is the picture
        done += std::uint64_t(n);
    }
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

QString FileImageSource::GetName(int* flag) const
{
    if (flag)
        *flag = 0;
    return path_;
}
