/*
 * Tries IsCameraRawTiff on small TIFFs built in memory, each holding little more than the tags
 * that decide its case. tiffOf turns lists of fields into bytes and puts real offsets where a case
 * names a directory by number, so directories can be chained, nested or looped without working out
 * positions by hand. A table pairs each file with the expected answer, and an ordinary TIFF
 * written to disk by the fixtures follows.
 */
#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "plugins/CameraRawTiff.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <vector>

namespace {

// One field whose value sits in the entry (shorts and longs); a value of
// kDirectory + k names the offset of directory k.
struct Field {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};
// Set far above the plain values used here, because a 4-byte value from this number up is taken
// for a directory reference.
constexpr std::uint32_t kDirectory = 0xD1000000;

// A TIFF of directories one after another from offset 8 (or 16, after a
// CR2 marker), each ending with the offset of the next one given (0: none).
QByteArray tiffOf(const std::vector<std::vector<Field>>& dirs, const std::vector<std::uint32_t>& next, bool little = true,
                  bool cr2 = false)
{
    std::vector<std::uint32_t> at;
    std::uint32_t offset = cr2 ? 16 : 8;
    for (const auto& d : dirs) {
        // Offsets are worked out before anything is written, since a directory may point to a
        // later one. Each takes a 2-byte count, 12 bytes a field and a 4-byte link: after three
        // fields, 2 + 36 + 4 = 42 bytes, the next starts at 50.
        at.push_back(offset);
        offset += 2 + 12 * std::uint32_t(d.size()) + 4;
    }
    // There is no range check, so k must be the number of a directory in dirs.
    auto resolve = [&](std::uint32_t v) { return v >= kDirectory ? at[v - kDirectory] : v; };
    QByteArray b;
    auto put = [&](std::uint32_t v, int bytes) {
        // Low byte first for "II", high byte first for "MM": 42 in two bytes is 2A 00 or 00 2A.
        for (int i = 0; i < bytes; ++i)
            b.append(char(little ? v >> (8 * i) : v >> (8 * (bytes - 1 - i))));
    };
    b.append(little ? "II" : "MM", 2);
    put(42, 2);
    put(at[0], 4);
    if (cr2)
        b.append("CR\x02\0\0\0\0\0", 8);
    for (std::size_t k = 0; k < dirs.size(); ++k) {
        put(std::uint32_t(dirs[k].size()), 2);
        for (const Field& f : dirs[k]) {
            put(f.tag, 2);
            put(f.type, 2);
            put(f.count, 4);
            // A single short fills the first two bytes of the 4-byte slot in either byte order.
            // Written as four bytes in a big-endian file, the value would land in the wrong half.
            if (f.type == 3 && f.count == 1) {
                put(f.value, 2);
                put(0, 2);
            } else {
                put(resolve(f.value), 4);
            }
        }
        // A directory without an entry in next ends the chain with 0.
        put(k < next.size() ? resolve(next[k]) : 0, 4);
    }
    return b;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CameraRawTiff, TellsRawsInTiffFormFromOtherTiffs)
{
    const Field rgb{262, 3, 1, 2}, cfa{262, 3, 1, 32803}, linearRaw{262, 3, 1, 34892};
    const Field eightBits{258, 3, 1, 8}, twelveBits{258, 3, 1, 12}, reduced{254, 4, 1, 1};
    // Both pointers lead to the second directory, so a case that uses one must supply it.
    const Field makerNote{37500, 7, 4, 0}, toExif{34665, 4, 1, kDirectory + 1}, toSub{330, 4, 1, kDirectory + 1};
    struct Case {
        const char* what;
        QByteArray bytes;
        bool raw;
    };
    const QByteArray dng = DngBytes(BayerPatchFixture(16, 8, 4));
    const Case cases[] = {
        {"a DNG", dng, true},
        {"a DNG cut before its directory", dng.left(64), false},
        {"an RGB TIFF", tiffOf({{{256, 3, 1, 8}, {257, 3, 1, 6}, eightBits, rgb}}, {}), false},
        {"a CFA picture in a sub-directory", tiffOf({{reduced, rgb, toSub}, {{254, 4, 1, 0}, cfa, twelveBits}}, {}),
         true},
        {"the same, big-endian", tiffOf({{reduced, rgb, toSub}, {cfa}}, {}, false), true},
        {"a linear raw picture", tiffOf({{linearRaw}}, {}), true},
        {"a CFA picture in the second directory", tiffOf({{rgb}, {cfa}}, {kDirectory + 1}), true},
        {"a raw maker's compression", tiffOf({{rgb, toSub}, {{259, 3, 1, 34713}}}, {}), true},
        {"a maker's note over 12-bit samples", tiffOf({{twelveBits, rgb, toExif}, {makerNote}}, {}), true},
        {"a maker's note over 8-bit samples", tiffOf({{eightBits, rgb, toExif}, {makerNote}}, {}), false},
        {"directories pointing at themselves", tiffOf({{rgb, {330, 4, 1, kDirectory}}}, {kDirectory}), false},
        {"a CR2 marker", tiffOf({{rgb}}, {}, true, true), true},
        {"an ORF", QByteArray("IIRO\x08\0\0\0\0\0\0\0\0\0\0\0", 16), true},
        {"a header alone", QByteArray("II*\0\x08\0\0\0", 8), false},
        {"no TIFF", QByteArray(64, 'x'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCameraRawTiff(reinterpret_cast<const std::uint8_t*>(c.bytes.constData()), std::uint64_t(c.bytes.size())),
                  c.raw)
            << c.what;
    // A null pointer must be refused even when the size says there is something to read.
    EXPECT_FALSE(IsCameraRawTiff(nullptr, 100));

    // The TIFFs the standard decoder's tests use are none.
    TempHome home;
    const QString plain = home.file("plain.tif");
    ASSERT_TRUE(fixtures::writeTiff(plain, {fixtures::TiffPage{8, 6, 3, 16, PHOTOMETRIC_RGB},
                                            fixtures::TiffPage{4, 4, 1, 8, PHOTOMETRIC_MINISBLACK}}));
    const QByteArray bytes = fileBytes(plain);
    EXPECT_FALSE(IsCameraRawTiff(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::uint64_t(bytes.size())));
}
