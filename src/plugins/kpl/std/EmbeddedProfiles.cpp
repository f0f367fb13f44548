// The colour profiles JPEG, PNG and WebP files embed, found by walking the
// file's own segments and chunks: nothing is decoded for them, and nothing
// is allocated for a profile before its size is known to be in bounds.  A
// PNG that states its colours in numbers instead is given their profile.
#include "plugins/kpl/std/Codecs.h"
#include "plugins/kpl/common/StatedColours.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <zlib.h>

namespace kpl {
namespace {

std::uint32_t be16(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 8) | p[1];
}

std::uint32_t be32(const std::uint8_t* p)
{
    return (be16(p) << 16) | be16(p + 2);
}

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

} // namespace

ColourProfileBytes JpegColourProfile(Bytes bytes)
{
    // The profile is cut into APP2 segments, each "ICC_PROFILE\0", its
    // number (from 1) and the count, in any order before the first scan.
    static const char kTag[] = "ICC_PROFILE";
    constexpr std::size_t kHead = sizeof kTag + 2;
    std::array<Bytes, 256> chunks{};
    std::uint64_t total = 0;
    std::size_t pos = 2;
    while (pos + 4 <= bytes.size && bytes.data[pos] == 0xFF) {
        const std::uint8_t marker = bytes.data[pos + 1];
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const std::size_t length = be16(bytes.data + pos + 2);
        if (length < 2 || pos + 2 + length > bytes.size)
            break;
        const std::uint8_t* segment = bytes.data + pos + 4;
        const std::size_t segmentBytes = length - 2;
        if (marker == 0xE2 && segmentBytes > kHead && std::memcmp(segment, kTag, sizeof kTag) == 0) {
            const std::uint8_t number = segment[sizeof kTag];
            if (number > 0 && chunks[number].size == 0) {
                chunks[number] = Bytes{segment + kHead, segmentBytes - kHead};
                total += chunks[number].size;
            }
        }
        pos += 2 + length;
    }
    ColourProfileBytes out;
    out.statedSize = total;
    if (total == 0 || total > kMaxColourProfileBytes)
        return out;
    out.bytes.reserve(std::size_t(total));
    for (const Bytes& c : chunks)
        out.bytes.insert(out.bytes.end(), c.data, c.data + c.size);
    return out;
}

ColourProfileBytes PngColourProfile(Bytes bytes)
{
    ColourProfileBytes out;
    // The colours stated in numbers, which a profile or an sRGB chunk
    // overrides wherever it stands.
    bool srgb = false, chromaticities = false, gamma = false;
    StatedColours stated;
    std::size_t pos = 8;
    while (pos + 12 <= bytes.size) {
        const std::uint64_t length = be32(bytes.data + pos);
        const std::uint8_t* type = bytes.data + pos + 4;
        if (length > bytes.size - pos - 12 || std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            break;
        const std::uint8_t* data = bytes.data + pos + 8;
        if (std::memcmp(type, "sRGB", 4) == 0) {
            srgb = true;
        } else if (std::memcmp(type, "cHRM", 4) == 0 && length == 32) {
            // White, red, green and blue, x then y, in units of 1/100000.
            double v[8];
            for (int i = 0; i < 8; ++i)
                v[i] = be32(data + 4 * i) / 100000.0;
            stated.whiteX = v[0], stated.whiteY = v[1], stated.redX = v[2], stated.redY = v[3];
            stated.greenX = v[4], stated.greenY = v[5], stated.blueX = v[6], stated.blueY = v[7];
            chromaticities = true;
        } else if (std::memcmp(type, "gAMA", 4) == 0 && length == 4 && be32(data) > 0) {
            // The power the file's values were encoded with, times 100000.
            const std::uint32_t encoded = be32(data);
            stated.curve = StatedColours::Curve::Gamma;
            stated.gamma = 100000.0 / encoded;
            gamma = true;
            // 45455 is what the sRGB chunk's writers put beside it for
            // readers without one: it stands for sRGB's curve.
            if (encoded == 45455)
                stated.curve = StatedColours::Curve::Srgb;
        }
        if (std::memcmp(type, "iCCP", 4) == 0) {
            // Its name (1 to 79 bytes), a nul, the compression method (0:
            // deflate) and the deflated profile.
            const std::size_t n = std::size_t(length);
            const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, std::min<std::size_t>(n, 80)));
            if (!end || std::size_t(end - data) + 2 > n || end[1] != 0)
                return out;
            z_stream z{};
            if (inflateInit(&z) != Z_OK)
                return out;
            z.next_in = const_cast<Bytef*>(end + 2);
            z.avail_in = uInt(n - std::size_t(end - data) - 2);
            // Grown as it inflates, to one byte past the bound at most.
            int r = Z_OK;
            while (r == Z_OK && out.bytes.size() <= kMaxColourProfileBytes) {
                const std::size_t have = out.bytes.size();
                out.bytes.resize(std::min<std::size_t>(std::max<std::size_t>(2 * have, 4096), kMaxColourProfileBytes + 1));
                z.next_out = out.bytes.data() + have;
                z.avail_out = uInt(out.bytes.size() - have);
                r = inflate(&z, Z_NO_FLUSH);
                out.bytes.resize(out.bytes.size() - z.avail_out);
                if (r == Z_BUF_ERROR && z.avail_in > 0)
                    r = Z_OK;
            }
            inflateEnd(&z);
            out.statedSize = out.bytes.size();
            if (out.statedSize > kMaxColourProfileBytes)
                out.bytes.clear();
            return out;
        }
        pos += std::size_t(length) + 12;
    }
    if (!srgb && (chromaticities || gamma))
        return ProfileOfStatedColours(stated);
    return out;
}

ColourProfileBytes WebpColourProfile(Bytes bytes)
{
    ColourProfileBytes out;
    if (bytes.size < 12 || std::memcmp(bytes.data, "RIFF", 4) != 0 || std::memcmp(bytes.data + 8, "WEBP", 4) != 0)
        return out;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size) {
        const std::uint64_t length = le32(bytes.data + pos + 4);
        if (std::memcmp(bytes.data + pos, "ICCP", 4) == 0) {
            out.statedSize = length;
            if (length <= kMaxColourProfileBytes && length <= bytes.size - pos - 8)
                out.bytes.assign(bytes.data + pos + 8, bytes.data + pos + 8 + length);
            return out;
        }
        if (length > bytes.size - pos - 8)
            break;
        pos += 8 + std::size_t(length) + (length & 1);
    }
    return out;
}

} // namespace kpl
