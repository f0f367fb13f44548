#pragma once

// A TIFF file in memory, either byte order: the header, bounds, and reads of
// 16- and 32-bit values (which the caller bounds with Has).  Self-contained
// (no Qt), for the raw decoder plug-in as for the host.

#include <cstddef>
#include <cstdint>

namespace develop {

class TiffBytes {
public:
    TiffBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The byte order and the first directory's offset; false when the
    // bytes do not start as a TIFF.
    bool Header(std::uint32_t* ifd0)
    {
        if (!data_ || size_ < 8)
            return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            little_ = true;
        else if (data_[0] == 'M' && data_[1] == 'M')
            little_ = false;
        else
            return false;
        if (U16(2) != 42)
            return false;
        *ifd0 = U32(4);
        return true;
    }
    bool Has(std::uint64_t offset, std::uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
    std::uint16_t U16(std::size_t o) const
    {
        return little_ ? std::uint16_t(data_[o] | data_[o + 1] << 8) : std::uint16_t(data_[o] << 8 | data_[o + 1]);
    }
    std::uint32_t U32(std::size_t o) const
    {
        const std::uint8_t* p = data_ + o;
        return little_ ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                             std::uint32_t(p[3]) << 24
                       : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    }
    const std::uint8_t* At(std::size_t o) const { return data_ + o; }
    std::size_t Size() const { return size_; }
    bool LittleEndian() const { return little_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool little_ = true;
};

// Bytes of one value of a TIFF field type; 0 for an unknown type.
inline std::size_t TiffTypeSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

} // namespace develop
