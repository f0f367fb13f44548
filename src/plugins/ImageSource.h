#pragma once

#include <QString>
#include <cstdint>
#include <memory>

// A source of picture bytes handed to the decoders.
class ImageSource {
public:
    virtual ~ImageSource() = default;
    virtual bool Open() { return true; }
    virtual int IsIntelByteOrder() const { return 1; }
    bool EnsureAvailable(std::uint64_t n);
    virtual void Close() {}
    // The bytes are not read again until the next Open: a source that
    // holds them may free them.
    virtual void DropBytes() {}
    // The name; the flag is 1 when the name is not a file's path.
    virtual QString GetName(int* flag) const
    {
        if (flag)
            *flag = 0;
        return QString();
    }
    virtual void SetName(const QString&) {}
    virtual bool UsesNameLookup() const { return false; }

    const std::uint8_t* Data() const { return data_; }
    std::uint64_t Size() const { return size_; }
    std::uint64_t Available() const { return available_; }

protected:
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t available_ = 0;
};

// A picture file, read whole into memory through pread when opened.  A
// mapping is not used: a file that shrinks while mapped would kill the
// program on the next read of a vanished page.
class FileImageSource : public ImageSource {
public:
    // byteCount 0 reads to the end of the file.
    FileImageSource(const QString& path, std::uint64_t offset, std::uint64_t byteCount);
    ~FileImageSource() override;

    bool Open() override;
    int IsIntelByteOrder() const override { return intelByteOrder_; }
    void Close() override;
    // Frees the bytes outright, not into the block cache: nothing opens
    // the file again soon.
    void DropBytes() override;
    QString GetName(int* flag) const override;
    void SetName(const QString& name) override { path_ = name; }

    // Files above this are refused rather than read.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(4) << 30;

private:
    QString path_;
    std::uint64_t offset_ = 0;
    std::uint64_t requested_ = 0;
    // The bytes' block goes back to the shared block cache on close, so that
    // the next open of the same file (a decode after the format look-up)
    // reads into pages already mapped.
    struct CachedBlockRelease {
        std::size_t bytes;
        void operator()(std::uint8_t* block) const;
    };
    std::unique_ptr<std::uint8_t[], CachedBlockRelease> buffer_;
    int intelByteOrder_ = 1;
};

// The host's answer to a decoder asking for bytes.
extern "C" std::int32_t ReadSourceBytes(void* source, std::uint64_t wanted, std::uint64_t* available, void* unused);
