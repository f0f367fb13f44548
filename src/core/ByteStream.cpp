/*
 * Packs raw bytes and NUL-terminated strings into a growing buffer and unpacks them again. pos_
 * marks the next byte to write or read and size_ the end of the usable bytes; pos_ never passes
 * size_, so size_ - pos_ cannot wrap below zero. A writer sets the buffer up with Init, calls the
 * Write methods and takes the result from Written, while a reader starts from ForReading.
 */
#include "core/ByteStream.h"

#include <algorithm>
#include <cstring>
#include <new>

ByteStream ByteStream::ForReading(const void* bytes, std::size_t count)
{
    ByteStream s;
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    s.buffer_.assign(b, b + count);
    s.size_ = count;
    return s;
}

void ByteStream::Init(std::size_t capacity)
{
    buffer_.assign(std::max<std::size_t>(capacity, 1), 0);
    size_ = buffer_.size();
    pos_ = 0;
}

bool ByteStream::Write(const void* bytes, std::size_t count)
{
    if (size_ - pos_ < count) {
        // Doubling keeps many small writes cheap, and the second size covers a write too large for
        // that: with 3 of 4 bytes used, 10 more give max(8, 14) = 14.
        const std::size_t grown = std::max(2 * size_, size_ + count);
        try {
            buffer_.resize(grown, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        size_ = grown;
    }
    if (count > 0)
        std::memcpy(buffer_.data() + pos_, bytes, count);
    pos_ += count;
    return true;
}

bool ByteStream::WriteString(const std::string& text)
{
    // The extra byte is the terminator that c_str() supplies and ReadString looks for.
    return Write(text.c_str(), text.size() + 1);
}

bool ByteStream::WriteStringList(const std::vector<std::string>& list)
{
    for (const std::string& s : list) {
        // An empty string inside the list would end it early for a reader.
        if (s.empty())
            continue;
        if (!WriteString(s))
            return false;
    }
    // An empty list thus becomes a single NUL, which ReadStringList reads back as an empty list.
    const char nul = 0;
    return Write(&nul, 1);
}

std::vector<std::uint8_t> ByteStream::Written() const
{
    return {buffer_.begin(), buffer_.begin() + std::ptrdiff_t(pos_)};
}

bool ByteStream::Read(void* destination, std::size_t count)
{
    if (remaining() < count)
        return false;
    if (count > 0)
        std::memcpy(destination, buffer_.data() + pos_, count);
    pos_ += count;
    return true;
}

bool ByteStream::Skip(std::size_t count)
{
    if (remaining() < count)
        return false;
    pos_ += count;
    return true;
}

std::optional<std::string> ByteStream::ReadString()
{
    const auto begin = buffer_.begin() + std::ptrdiff_t(pos_);
    const auto end = buffer_.begin() + std::ptrdiff_t(size_);
    const auto nul = std::find(begin, end, std::uint8_t(0));
    if (nul == end)
        return std::nullopt;
    std::string s(begin, nul);
    pos_ += s.size() + 1;
    return s;
}

std::optional<std::vector<std::string>> ByteStream::ReadStringList(std::vector<std::uint8_t>* raw)
{
    const std::size_t start = pos_;
    std::vector<std::string> list;
    for (;;) {
        std::optional<std::string> s = ReadString();
        if (!s) {
            // The strings read before the missing end have already moved pos_, so it has to be put
            // back here.
            pos_ = start;
            return std::nullopt;
        }
        if (s->empty())
            break;
        list.push_back(std::move(*s));
    }
    if (raw != nullptr)
        raw->assign(buffer_.begin() + std::ptrdiff_t(start), buffer_.begin() + std::ptrdiff_t(pos_));
    return list;
}
