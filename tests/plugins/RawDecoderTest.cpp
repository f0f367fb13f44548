#include "FormatFixtures.h"
#include "PluginTestSupport.h"
#include "RawFixtures.h"
#include "develop/dng/DngTags.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IImage.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"
#include "plugins/RawInfoBlock.h"

#include <gtest/gtest.h>

#include <cstring>

using develop::RawSensorInfo;
using pimage::CDIBRef;

namespace {

struct DecoderPlugIns : PlugInHost {
    DecoderPlugIns() { StartImagePlugIns(*manager); }
    ID_PlugIn* RawDecoder()
    {
        Table<ID_PlugIn> decoders;
        manager->GetDecoderPlugIns(decoders);
        for (int i = 0; i < decoders.Count(); ++i)
            if (decoders.At(i)->FileName() == kRawDecoderFileName)
                return decoders.At(i);
        return nullptr;
    }
};

// One open of the raw decoder on bytes in memory, closed at the end.
struct RawOpen {
    ID_PlugIn* decoder;
    QByteArray bytes;
    std::uint64_t handle = 0;
    std::int32_t openResult = -1;
    RawOpen(ID_PlugIn* d, QByteArray b) : decoder(d), bytes(std::move(b))
    {
        ImageOpenRecord request{};
        request.data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        request.dataSize = std::uint64_t(bytes.size());
        openResult = decoder->OpenImage(request, &handle);
    }
    ~RawOpen()
    {
        if (handle)
            decoder->CloseImage(handle);
    }
    // Decodes the page; the raw info block stays the plug-in's.
    std::int32_t Decode(CDIBRef* image, const RawInfoBlock** info)
    {
        PageDecodeRequest request{};
        request.flags = kRequestAllowDeep;
        PageDecodeResult result{};
        const std::int32_t r = decoder->PageDecode(handle, &request, &result);
        *info = (result.flags & kResultRawInfo) ? static_cast<const RawInfoBlock*>(result.rawInfo) : nullptr;
        if (result.packedDib)
            *image = DIBFromPlugInBlock(result.packedDib, result.packedDibSize);
        return r;
    }
};

// A sample of a 64-bit image, rows from the top.
std::uint16_t sampleAt(const CDIBRef& d, int x, int yFromTop, int channel)
{
    std::uint16_t v;
    std::memcpy(&v, d->GetRow(d->GetHeight() - 1 - yFromTop) + 8 * x + 2 * channel, 2);
    return v;
}

// The colour of memory row m, column c, of a pattern word.
int wordColour(std::uint32_t word, int m, int c)
{
    return int(word >> ((((m << 1) & 14) + (c & 1)) << 1) & 3);
}

} // namespace

TEST(RawDecoder, IsFoundAsTheRawDecoderForCameraFilesAndTiffNames)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->Info());
    EXPECT_TRUE(raw->Info()->Name().contains(QStringLiteral("RAW Plug-in")));
    EXPECT_EQ(host.manager->FindDecoderForFormat(FourCC("CR2"), nullptr), raw);

    DngFixture f = BayerPatchFixture(32, 24, 8);
    for (const char* name : {"photo.dng", "photo.DNG", "photo.tif"}) {
        const QString path = host.home.file(QString::fromLatin1(name));
        ASSERT_TRUE(WriteDng(path, f));
        auto image = std::make_shared<IImage>(path, 0, host.manager.get());
        ASSERT_EQ(image->OpenImage(), 0) << name;
        EXPECT_TRUE(image->IsRawDecoder()) << name;
    }
    // A plain TIFF is still the standard decoder's.
    const QString plain = host.home.file("plain.tif");
    ASSERT_TRUE(fixtures::writeTiff(plain, {fixtures::TiffPage{8, 6, 3, 8, 2}}));
    auto image = std::make_shared<IImage>(plain, 0, host.manager.get());
    ASSERT_EQ(image->OpenImage(), 0);
    EXPECT_FALSE(image->IsRawDecoder());
}

TEST(RawDecoder, DeliversTheMosaicInItsColoursChannelsBlackSubtracted)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    struct Case {
        const char* phase;
        int height; // odd and even: the stored-row phase follows the parity
        // With a linearization table (here one that changes nothing) the
        // samples are unpacked by LibRaw, not read as they lie.
        bool linearized;
    };
    const Case cases[] = {{"RGGB", 24, false}, {"GRBG", 24, false}, {"GBRG", 25, false},
                          {"BGGR", 25, false}, {"RGGB", 23, false}, {"GBRG", 25, true}};
    for (const Case& c : cases) {
        DngFixture f = BayerPatchFixture(30, c.height, 6);
        f.cfa = BayerPhase(c.phase);
        for (int v = 0; c.linearized && v <= f.white; ++v)
            f.linearization.push_back(std::uint16_t(v));
        FillMosaic(&f, [&](int y, int x, int colour) { return f.black + 1000 * (colour + 1) + (x + y) % 5; });
        RawOpen open(raw, DngBytes(f));
        ASSERT_EQ(open.openResult, 0) << c.phase;
        CDIBRef image;
        const RawInfoBlock* info = nullptr;
        ASSERT_EQ(open.Decode(&image, &info), 0) << c.phase;
        ASSERT_FALSE(image.IsEmpty());
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->flags & kRawInfoSensor);
        const RawSensorInfo& s = *info->sensor;
        EXPECT_EQ(image->GetBitCount(), 64);
        EXPECT_EQ(image->GetWidth(), 30);
        EXPECT_EQ(image->GetHeight(), c.height);
        EXPECT_EQ(s.Pattern, 3);
        EXPECT_EQ(s.WhiteLevel, f.white - f.black) << c.phase;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < 30; ++x) {
                const int colour = f.cfa[std::size_t((y % 2) * 2 + x % 2)];
                const int m = c.height - 1 - y; // stored row
                ASSERT_EQ(wordColour(s.CfaLayout, m, x), colour) << c.phase << " " << x << "," << y;
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(sampleAt(image, x, y, ch), ch == colour ? 1000 * (colour + 1) + (x + y) % 5 : 0)
                        << c.phase << " " << x << "," << y << " channel " << ch;
            }
    }
}

TEST(RawDecoder, XTransIsPatternNineWithItsLayoutInStoredRows)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    for (int height : {36, 37, 40}) {
        DngFixture f;
        f.width = 36;
        f.height = height;
        f.cfaRows = f.cfaColumns = 6;
        f.cfa = XTransLayout();
        FillMosaic(&f, [&](int, int, int colour) { return f.black + 3000 + 2000 * colour; });
        RawOpen open(raw, DngBytes(f));
        ASSERT_EQ(open.openResult, 0);
        CDIBRef image;
        const RawInfoBlock* info = nullptr;
        ASSERT_EQ(open.Decode(&image, &info), 0);
        ASSERT_NE(info, nullptr);
        const RawSensorInfo& s = *info->sensor;
        EXPECT_EQ(s.CfaLayout, 9u);
        for (int m = 0; m < 6; ++m)
            for (int col = 0; col < 6; ++col)
                EXPECT_EQ(s.Cfa6x6[m][col], f.cfa[std::size_t(((height - 1 - m) % 6) * 6 + col)]) << height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 36; ++x) {
                const int colour = f.cfa[std::size_t((y % 6) * 6 + x % 6)];
                ASSERT_EQ(sampleAt(image, x, y, colour), 3000 + 2000 * colour) << x << "," << y;
            }
    }
}

TEST(RawDecoder, RawInfoCarriesCameraValuesOrientationAndTheProfile)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    struct Turn {
        int exif, angle, mirror;
    };
    const Turn turns[] = {{1, 0, 0}, {2, 180, 1}, {3, 180, 0}, {4, 0, 1},
                          {5, 90, 1}, {6, 90, 0}, {7, 270, 1}, {8, 270, 0}};
    develop::DngWarpRectilinear warp;
    warp.Planes = 1;
    warp.Radial[0][0] = 1.0;
    warp.Radial[0][1] = -0.02;
    warp.Radial[0][2] = 0.004;
    warp.Tangential[0][0] = 0.0005;
    warp.Tangential[0][1] = -0.0003;
    warp.CenterX = 0.48;
    warp.CenterY = 0.52;
    for (const Turn& t : turns) {
        DngFixture f = BayerPatchFixture(32, 24, 4);
        f.orientation = t.exif;
        f.opcodeList3 = WarpOpcodeList(warp, true);
        RawOpen open(raw, DngBytes(f));
        ASSERT_EQ(open.openResult, 0) << t.exif;
        CDIBRef image;
        const RawInfoBlock* info = nullptr;
        ASSERT_EQ(open.Decode(&image, &info), 0);
        ASSERT_NE(info, nullptr);
        const RawSensorInfo& s = *info->sensor;
        EXPECT_EQ(s.OrientationAngle, t.angle) << t.exif;
        EXPECT_EQ(s.OrientationFlip, t.mirror) << t.exif;
        if (t.exif != 1)
            continue;
        // The camera values are the inverse of the as-shot neutral, green 1.
        ASSERT_TRUE(info->flags & kRawInfoCameraValues);
        EXPECT_NEAR(info->cameraValues[0], 2.0, 1e-3);
        EXPECT_NEAR(info->cameraValues[1], 1.0, 1e-6);
        EXPECT_NEAR(info->cameraValues[2], 1.25, 1e-3);
        ASSERT_TRUE(info->flags & kRawInfoSettings);
        EXPECT_EQ(QString::fromUtf16(info->developSettings), QStringLiteral("<command><parameters/></command>"));
        const develop::CRAWRenderParams& rp = s.RenderParams;
        EXPECT_EQ(rp.WhiteLevel, f.white);
        EXPECT_EQ(rp.Profile.ColorPlanes, 3);
        EXPECT_EQ(rp.Profile.CalibrationIlluminant1, 17);
        EXPECT_EQ(rp.Profile.CalibrationIlluminant2, 21);
        EXPECT_TRUE(rp.Profile.HasMatrix2);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(rp.Profile.ColorMatrix1[i / 3][i % 3], f.colorMatrix1[i], 1e-5);
            EXPECT_NEAR(rp.Profile.ColorMatrix2[i / 3][i % 3], f.colorMatrix2[i], 1e-5);
        }
        ASSERT_EQ(rp.Warp.Planes, 1);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(rp.Warp.Radial[0][j], warp.Radial[0][j]);
        EXPECT_EQ(rp.Warp.Tangential[0][0], warp.Tangential[0][0]);
        EXPECT_EQ(rp.Warp.Tangential[0][1], warp.Tangential[0][1]);
        EXPECT_EQ(rp.Warp.CenterX, 0.48);
        EXPECT_EQ(rp.Warp.CenterY, 0.52);
        EXPECT_EQ(QString::fromUtf16(s.CameraModel).isEmpty(), false);
        EXPECT_EQ(s.FocalLengthTenths, 350);
        EXPECT_EQ(s.ApertureTenths, 40);
    }
}

TEST(RawDecoder, DamagedFilesAreRefusedWithoutACrash)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    const DngFixture good = BayerPatchFixture(64, 48, 8);
    const QByteArray bytes = DngBytes(good);

    // A broken opcode list: its one opcode claims more bytes than it has.
    DngFixture brokenOps = good;
    develop::DngWarpRectilinear warp;
    warp.Planes = 1;
    warp.Radial[0][0] = 1;
    brokenOps.opcodeList3 = WarpOpcodeList(warp);
    brokenOps.opcodeList3[16] = char(0x7f);
    EXPECT_NE(RawOpen(raw, DngBytes(brokenOps)).openResult, 0);

    // Absurd sizes: a width and height the file cannot hold.
    for (auto [w, h] : {std::pair{100000, 100000}, std::pair{60000, 1}, std::pair{2000, 3000}}) {
        DngFixture absurd = good;
        absurd.declaredWidth = w;
        absurd.declaredHeight = h;
        RawOpen open(raw, DngBytes(absurd));
        if (open.openResult == 0) {
            CDIBRef image;
            const RawInfoBlock* info = nullptr;
            EXPECT_NE(open.Decode(&image, &info), 0) << w << "x" << h;
        }
    }
    // A strip cut short and files cut anywhere: refused or decoded, never a crash.
    for (qsizetype cut : {bytes.size() / 2, bytes.size() / 4, qsizetype(200), qsizetype(64), qsizetype(16), qsizetype(8)}) {
        RawOpen open(raw, bytes.left(cut));
        if (open.openResult == 0) {
            CDIBRef image;
            const RawInfoBlock* info = nullptr;
            open.Decode(&image, &info);
        }
    }
    // Through the host, a damaged file is a failed load.
    const QString path = host.home.file("broken.dng");
    ASSERT_TRUE(writeTestFile(path, DngBytes(brokenOps)));
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
}

// A strip holding fewer bytes than the declared size needs would be read on
// into the directory after it, every row shifted: such a file is refused.
// A strip holding more than is needed is read as far as the size says.
TEST(RawDecoder, AStripShorterThanItsDeclaredSizeIsRefused)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    struct Case {
        int declaredWidth, declaredHeight; // over a 96 x 64 strip
        bool opens;
    };
    for (const Case c : {Case{97, 65, false}, Case{97, 64, false}, Case{96, 65, false}, Case{96, 64, true},
                         Case{94, 64, true}}) {
        DngFixture f = BayerPatchFixture(96, 64, 8);
        f.declaredWidth = c.declaredWidth;
        f.declaredHeight = c.declaredHeight;
        RawOpen open(raw, DngBytes(f));
        EXPECT_EQ(open.openResult == 0, c.opens) << c.declaredWidth << "x" << c.declaredHeight;
        if (open.openResult != 0)
            continue;
        CDIBRef image;
        const RawInfoBlock* info = nullptr;
        ASSERT_EQ(open.Decode(&image, &info), 0);
        ASSERT_FALSE(image.IsEmpty());
        EXPECT_EQ(image->GetWidth(), c.declaredWidth);
        // Row 40, column 50 (a red site) holds what the file stores there.
        const std::size_t at = std::size_t(40) * std::size_t(c.declaredWidth) + 50;
        EXPECT_EQ(sampleAt(image, 50, 40, 0), f.mosaic[at] - f.black) << c.declaredWidth;
    }
    // Through the host, the short one is a failed load.
    DngFixture f = BayerPatchFixture(96, 64, 8);
    f.declaredWidth = 97;
    f.declaredHeight = 65;
    const QString path = host.home.file("short.dng");
    ASSERT_TRUE(WriteDng(path, f));
    CDIBRef dib;
    EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get()));
}

// 64 bytes of a damaged TIFF, a fuzzer's input for LibRaw.
const unsigned char kDamaged64[64] = {
    0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x04, 0x00, 0x15, 0x01, 0x03, 0x00, 0x0c, 0x05,
    0x04, 0x0a, 0x08, 0x24, 0x05, 0x4c, 0x34, 0xc6, 0x0a, 0x00, 0x0d, 0x03, 0x0b, 0x0d, 0x0c, 0x0f,
    0x7c, 0x2c, 0x05, 0xa0, 0x03, 0x00, 0x0f, 0x02, 0x0b, 0x1b, 0x67, 0x00, 0x00, 0x01, 0x8d, 0xc6,
    0x08, 0x00, 0x94, 0x05, 0x0f, 0x20, 0xe0, 0x04, 0x07, 0x64, 0x06, 0x0e, 0x00, 0x09, 0x03, 0x0f,
};

// The road every picture user of the editor takes (a media item's probe, a
// load for the timeline): a 64-byte damaged file under a raw's name fails
// there, in the raw decoder's helper, and the program goes on to load the
// next picture.  Under a TIFF's name the same bytes never reach the raw
// decoder: they are no raw.
TEST(RawDecoder, ADamaged64ByteFileFailsInTheHelperAndTheProgramGoesOn)
{
    DecoderPlugIns host;
    ID_PlugIn* raw = host.RawDecoder();
    ASSERT_NE(raw, nullptr);
    ASSERT_TRUE(raw->IsIsolated());
    const QByteArray bytes(reinterpret_cast<const char*>(kDamaged64), 64);
    const QString good = host.home.file("good.dng");
    ASSERT_TRUE(WriteDng(good, BayerPatchFixture(32, 24, 8)));
    for (const char* name : {"damaged.dng", "damaged.nef", "damaged.cr2", "damaged.tif", "damaged.TIFF"}) {
        const QString path = host.home.file(QString::fromLatin1(name));
        ASSERT_TRUE(writeTestFile(path, bytes));
        IImage probe(path, 0, host.manager.get());
        EXPECT_LE(probe.GetPageWidth(-1), 0) << name;
        CDIBRef dib;
        EXPECT_FALSE(LoadImageFile(path, &dib, host.manager.get())) << name;
        EXPECT_TRUE(LoadImageFile(good, &dib, host.manager.get())) << name;
        EXPECT_EQ(dib->GetWidth(), 32) << name;
    }
    EXPECT_EQ(raw->OpenImageCount(), 0);

    // Which names ask the raw decoder shows with a helper that cannot start.
    host.manager->SetDecoderHelperPathForTests(host.home.file("no-helper"));
    for (const char* name : {"damaged.tif", "damaged.TIFF", "damaged.dng"}) {
        CDIBRef dib;
        EXPECT_FALSE(LoadImageFile(host.home.file(QString::fromLatin1(name)), &dib, host.manager.get()));
        EXPECT_EQ(raw->LastIsolationFailure().contains("cannot be started"), QByteArray(name).endsWith("dng")) << name;
    }
}

TEST(OpcodeList, ReadsTheWarpAndRefusesMalformedLists)
{
    develop::DngWarpRectilinear warp;
    warp.Planes = 3;
    for (int k = 0; k < 3; ++k) {
        warp.Radial[k][0] = 1.0 + 0.001 * k;
        warp.Radial[k][1] = -0.01 * (k + 1);
        warp.Radial[k][3] = 1e-4;
        warp.Tangential[k][1] = 2e-4 * k;
    }
    warp.CenterX = 0.25;
    const QByteArray list = WarpOpcodeList(warp, true);
    develop::DngWarpRectilinear read;
    ASSERT_TRUE(develop::ReadOpcodeList(reinterpret_cast<const std::uint8_t*>(list.constData()),
                                        std::size_t(list.size()), &read));
    EXPECT_EQ(read.Planes, 3);
    EXPECT_EQ(std::memcmp(read.Radial, warp.Radial, sizeof warp.Radial), 0);
    EXPECT_EQ(std::memcmp(read.Tangential, warp.Tangential, sizeof warp.Tangential), 0);
    EXPECT_EQ(read.CenterX, 0.25);
    // Every cut of the list is refused; a list of unknown opcodes alone is fine.
    for (int cut = 0; cut < list.size(); ++cut)
        EXPECT_FALSE(develop::ReadOpcodeList(reinterpret_cast<const std::uint8_t*>(list.constData()),
                                             std::size_t(cut), &read))
            << cut;
    QByteArray five = list;
    five[4 + 16 + 8 + 16 + 3] = 5; // five planes
    EXPECT_FALSE(develop::ReadOpcodeList(reinterpret_cast<const std::uint8_t*>(five.constData()),
                                         std::size_t(five.size()), &read));
}

// Only samples stored as they are meant (16 bits, one a site, uncompressed,
// strips that follow each other, no table or masked area to apply) are read
// as they lie; the rest is left to LibRaw.
TEST(DngExtraTags, TellsSamplesThatCanBeReadAsTheyLie)
{
    struct Case {
        const char* what;
        bool linearized, maskedAreas, shortStrip;
        bool plain;
    };
    const Case cases[] = {{"plain", false, false, false, true},
                          {"linearization table", true, false, false, false},
                          {"masked areas", false, true, false, false},
                          {"strip shorter than the picture", false, false, true, false}};
    for (const Case& c : cases) {
        DngFixture f = BayerPatchFixture(20, 12, 4);
        for (int v = 0; c.linearized && v <= f.white; ++v)
            f.linearization.push_back(std::uint16_t(v));
        if (c.shortStrip)
            f.declaredHeight = 13;
        QByteArray bytes = DngBytes(f);
        if (c.maskedAreas) {
            // The first calibration illuminant's entry renamed a masked
            // areas tag: its presence alone is what counts here.
            const QByteArray illuminant("\x5a\xc6\x03\x00\x01\x00\x00\x00", 8); // 50778, short, 1
            const int at = bytes.indexOf(illuminant);
            ASSERT_GE(at, 0);
            bytes[at] = char(50830 & 0xff);
            bytes[at + 1] = char(50830 >> 8);
        }
        develop::DngExtraTags extra;
        ASSERT_TRUE(develop::ReadDngExtraTags(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              std::size_t(bytes.size()), 3, &extra))
            << c.what;
        EXPECT_EQ(extra.PlainRaw, c.plain) << c.what;
        if (!c.plain)
            continue;
        EXPECT_EQ(extra.PlainRawWidth, 20u);
        EXPECT_EQ(extra.PlainRawHeight, 12u);
        EXPECT_TRUE(extra.PlainRawLittleEndian);
        // The first sample is the top row's first.
        ASSERT_LE(extra.PlainRawOffset + 2, std::uint64_t(bytes.size()));
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + extra.PlainRawOffset;
        EXPECT_EQ(int(p[0] | p[1] << 8), int(f.mosaic[0]));
    }
}
