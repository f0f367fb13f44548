#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A byte buffer with a position, used either for writing (made by Init,
// growing as needed) or for reading bytes read back from a store.  Every
// read is bounded by the bytes left; a read that does not fit fails and
// leaves the position where it was.
class ByteStream {
public:
    ByteStream() = default;
    // A reading stream over a copy of the bytes.
    static ByteStream ForReading(const void* bytes, std::size_t count);

    // Writing.
    void Init(std::size_t capacity);
    bool Write(const void* bytes, std::size_t count);
    bool WriteString(const std::string& text);
    // NUL-terminated strings, then an empty one (the bytes end in two NULs).
    bool WriteStringList(const std::vector<std::string>& list);
    // The bytes written so far.
    std::vector<std::uint8_t> Written() const;
    std::size_t capacity() const { return buffer_.size(); }

    // Reading.
    bool Read(void* destination, std::size_t count);
    bool Skip(std::size_t count);
    // The next string up to its NUL (not included); none when no NUL is left.
    std::optional<std::string> ReadString();
    // Strings up to an empty one; none when the bytes end before it.  `raw`
    // receives the bytes read, the final NUL included.
    std::optional<std::vector<std::string>> ReadStringList(std::vector<std::uint8_t>* raw = nullptr);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return size_ - pos_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t size_ = 0;   // writing: the capacity; reading: the valid bytes
    std::size_t pos_ = 0;
};
