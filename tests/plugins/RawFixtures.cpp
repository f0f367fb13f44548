/*
 * Builds small DNG files in memory from a DngFixture and can write them to disk. A fixture gets
 * its sizes, levels and colour layout first, then FillMosaic computes a value for each site, so
 * those fields must be set before the mosaic is filled. DngBytes turns the fixture into TIFF tags
 * and one uncompressed strip, and TiffWriter keeps the tags in a map until Finish can work out the
 * offsets. The file itself is little-endian, while the opcode list inside it is big-endian and so
 * has its own put helpers.
 */
#include "RawFixtures.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// A little-endian TIFF with one IFD, built tag by tag.
class TiffWriter {
public:
    // The count is in values, not bytes: {2, 2} gives a count of 2 and four bytes of data.
    void Short(std::uint16_t tag, std::vector<std::uint16_t> v)
    {
        QByteArray b;
        for (auto x : v)
            put16(&b, x);
        add(tag, 3, std::uint32_t(v.size()), b);
    }
    void Long(std::uint16_t tag, std::vector<std::uint32_t> v)
    {
        QByteArray b;
        for (auto x : v)
            put32(&b, x);
        add(tag, 4, std::uint32_t(v.size()), b);
    }
    void Bytes(std::uint16_t tag, std::uint16_t type, const QByteArray& b) { add(tag, type, std::uint32_t(b.size()), b); }
    // The extra byte takes in the closing NUL, which TIFF counts: "Test Sensor" has 11 characters
    // and a count of 12.
    void Ascii(std::uint16_t tag, const std::string& s)
    {
        QByteArray b(s.c_str(), int(s.size()) + 1);
        add(tag, 2, std::uint32_t(b.size()), b);
    }
    // Each value becomes a numerator over 1000000, so six decimals survive: -0.3 is stored as
    // -300000 / 1000000. The numerator has to fit a signed 32-bit integer, which limits values to
    // about 2147 either way.
    void Rational(std::uint16_t tag, const std::vector<double>& v, bool isSigned)
    {
        QByteArray b;
        for (double x : v) {
            const std::int64_t den = 1000000;
            const std::int64_t num = std::llround(x * double(den));
            put32(&b, std::uint32_t(std::int32_t(num)));
            put32(&b, std::uint32_t(den));
        }
        add(tag, isSigned ? 10 : 5, std::uint32_t(v.size()), b);
    }
    // Strip data goes after the header; its offset is known when laid out.
    QByteArray Finish(const QByteArray& strip, std::uint16_t offsetTag)
    {
        // The length is given because the header contains a NUL, at which a plain C string would
        // end.
        QByteArray out("II*\0", 4);
        put32(&out, 0); // IFD offset, set below
        const std::uint32_t stripAt = std::uint32_t(out.size());
        out += strip;
        // The offset tag has to join the map before the entries are counted and written below. The
        // strip starts at byte 8, straight after the header.
        Long(offsetTag, {stripAt});
        // Values longer than four bytes, then the IFD.
        std::map<std::uint16_t, std::uint32_t> where;
        for (auto& [tag, e] : entries_)
            if (e.value.size() > 4) {
                // TIFF wants values and the IFD at even offsets, so an odd length gets one filler
                // byte.
                if (out.size() & 1)
                    out.append('\0');
                where[tag] = std::uint32_t(out.size());
                out += e.value;
            }
        if (out.size() & 1)
            out.append('\0');
        const std::uint32_t ifd = std::uint32_t(out.size());
        // Fills the four bytes reserved at offset 4, now that everything lying before the IFD has
        // a known length.
        std::memcpy(out.data() + 4, &ifd, 4);
        put16(&out, std::uint16_t(entries_.size()));
        for (auto& [tag, e] : entries_) {
            put16(&out, tag);
            put16(&out, e.type);
            put32(&out, e.count);
            // A value of up to four bytes sits in the entry itself, padded with zeros at the end:
            // the SHORT 16 is stored as 10 00 00 00. A longer one leaves its offset there instead.
            if (e.value.size() > 4)
                put32(&out, where[tag]);
            else {
                QByteArray v = e.value;
                v.resize(4, '\0');
                out += v;
            }
        }
        // A next-IFD offset of zero ends the chain.
        put32(&out, 0);
        return out;
    }

private:
    struct Entry {
        std::uint16_t type;
        std::uint32_t count;
        QByteArray value;
    };
    static void put16(QByteArray* b, std::uint16_t v) { b->append(char(v & 0xff)).append(char(v >> 8)); }
    static void put32(QByteArray* b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b->append(char((v >> (8 * i)) & 0xff));
    }
    void add(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const QByteArray& value)
    {
        // Adding a tag a second time replaces the first entry.
        entries_[tag] = Entry{type, count, value};
    }
    std::map<std::uint16_t, Entry> entries_; // in tag order, as TIFF wants
};

void putBe32(QByteArray* b, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b->append(char((v >> (8 * i)) & 0xff));
}

// The bits are copied into an integer because a double cannot be shifted. 1.5 is
// 0x3FF8000000000000 and goes out as 3F F8 and six zero bytes.
void putBeDouble(QByteArray* b, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 7; i >= 0; --i)
        b->append(char((bits >> (8 * i)) & 0xff));
}

} // namespace

// Reads exactly four characters, and any letter but R and G counts as blue. "GRBG" gives {1, 0, 2,
// 1}.
std::vector<std::uint8_t> BayerPhase(const char* name)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(name[i] == 'R' ? 0 : name[i] == 'G' ? 1 : 2);
    return out;
}

// The 36 entries suit a fixture only when its cfaRows and cfaColumns are both set to 6.
std::vector<std::uint8_t> XTransLayout()
{
    // G G R G G B / G G B G G R / B R G R B G, twice with R and B swapped.
    static const char* kRows[6] = {"GGRGGB", "GGBGGR", "BRGRBG", "GGBGGR", "GGRGGB", "RBGBRG"};
    std::vector<std::uint8_t> out;
    for (const char* r : kRows)
        for (int c = 0; c < 6; ++c)
            out.push_back(r[c] == 'R' ? 0 : r[c] == 'G' ? 1 : 2);
    return out;
}

// The values run from 564 to 9564, between black and white. Patch (1, 2) in green gives (3 + 2 +
// 1) % 7 = 6, so 564 + 9000 = 9564, while its blue wraps round to 564. The patch size must not be
// zero, as it divides.
DngFixture BayerPatchFixture(int width, int height, int patch)
{
    DngFixture f;
    f.width = width;
    f.height = height;
    f.black = 64;
    f.white = 16383;
    FillMosaic(&f, [&](int y, int x, int colour) {
        const int i = y / patch, j = x / patch;
        return f.black + 500 + 1500 * ((i * 3 + j + colour) % 7);
    });
    return f;
}

QByteArray WarpOpcodeList(const develop::DngWarpRectilinear& warp, bool padded)
{
    QByteArray b;
    putBe32(&b, padded ? 3 : 1);
    auto unknown = [&](std::uint32_t id) {
        putBe32(&b, id);
        putBe32(&b, 0x01030000);
        putBe32(&b, 1); // optional
        putBe32(&b, 8);
        putBeDouble(&b, 1.5);
    };
    if (padded)
        unknown(9);
    putBe32(&b, 1); // WarpRectilinear
    putBe32(&b, 0x01030000);
    putBe32(&b, 0);
    // The parameter size in bytes: 4 for the plane count, six doubles per plane and two for the
    // centre. Three planes give 4 + 144 + 16 = 164. It must match what is written below, or a
    // reader would lose its place at the next opcode.
    putBe32(&b, std::uint32_t(4 + 48 * warp.Planes + 16));
    putBe32(&b, std::uint32_t(warp.Planes));
    for (int k = 0; k < warp.Planes; ++k) {
        for (int j = 0; j < 4; ++j)
            putBeDouble(&b, warp.Radial[k][j]);
        putBeDouble(&b, warp.Tangential[k][0]);
        putBeDouble(&b, warp.Tangential[k][1]);
    }
    putBeDouble(&b, warp.CenterX);
    putBeDouble(&b, warp.CenterY);
    if (padded)
        unknown(11);
    return b;
}

QByteArray DngBytes(const DngFixture& f)
{
    TiffWriter t;
    t.Long(254, {0});
    // A declared size changes only the tags; the strip and its length keep the real size, so a
    // file can claim more or less than it holds.
    t.Long(256, {std::uint32_t(f.declaredWidth ? f.declaredWidth : f.width)});
    t.Long(257, {std::uint32_t(f.declaredHeight ? f.declaredHeight : f.height)});
    t.Short(258, {16});
    t.Short(259, {1});
    t.Short(262, {32803});
    t.Ascii(271, f.make);
    t.Ascii(272, f.model);
    t.Short(274, {std::uint16_t(f.orientation)});
    t.Short(277, {1});
    t.Long(278, {std::uint32_t(f.height)});
    t.Long(279, {std::uint32_t(f.width * f.height * 2)});
    t.Short(284, {1});
    t.Short(33421, {std::uint16_t(f.cfaRows), std::uint16_t(f.cfaColumns)});
    t.Bytes(33422, 1, QByteArray(reinterpret_cast<const char*>(f.cfa.data()), int(f.cfa.size())));
    t.Rational(33437, {f.fNumber}, false);
    t.Rational(37386, {f.focalLength}, false);
    t.Bytes(50706, 1, QByteArray("\x01\x04\x00\x00", 4));
    t.Bytes(50707, 1, QByteArray("\x01\x01\x00\x00", 4));
    t.Ascii(50708, f.uniqueModel);
    t.Bytes(50710, 1, QByteArray("\x00\x01\x02", 3));
    t.Short(50711, {1});
    if (!f.linearization.empty())
        t.Short(50712, f.linearization);
    t.Long(50714, {std::uint32_t(f.black)});
    t.Long(50717, {std::uint32_t(f.white)});
    // The matrices have negative entries and need the signed type.
    t.Rational(50721, std::vector<double>(f.colorMatrix1, f.colorMatrix1 + 9), true);
    t.Rational(50722, std::vector<double>(f.colorMatrix2, f.colorMatrix2 + 9), true);
    t.Rational(50728, std::vector<double>(f.asShotNeutral, f.asShotNeutral + 3), false);
    t.Short(50778, {std::uint16_t(f.illuminant1)});
    t.Short(50779, {std::uint16_t(f.illuminant2)});
    if (!f.opcodeList3.isEmpty())
        t.Bytes(51022, 7, f.opcodeList3);
    // The strip starts as zeros, so a mosaic that is too short leaves zero samples at the end, and
    // surplus values are dropped.
    QByteArray strip(f.width * f.height * 2, '\0');
    for (std::size_t i = 0; i < f.mosaic.size() && int(i) < f.width * f.height; ++i) {
        strip[int(2 * i)] = char(f.mosaic[i] & 0xff);
        strip[int(2 * i + 1)] = char(f.mosaic[i] >> 8);
    }
    return t.Finish(strip, 273);
}

bool WriteDng(const QString& path, const DngFixture& f)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(DngBytes(f)) >= 0;
}

// The values stay below white: at most 512 + 11999 + 2000 = 14511. The red site at row 0, column
// 40 gets 512 + 280 + 2000 = 2792, the last part coming from its square.
DngFixture BenchPhotoFixture(int width, int height)
{
    DngFixture f;
    f.width = width;
    f.height = height;
    f.black = 512;
    f.white = 16383;
    FillMosaic(&f, [](int y, int x, int colour) {
        return 512 + ((x * 7 + y * 3 + colour * 1000) % 12000) + ((x / 40 + y / 40) % 2) * 2000;
    });
    return f;
}
