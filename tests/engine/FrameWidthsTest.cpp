// Frames of every width come out whole: the conversion never writes past a
// row (this test also runs under memcheck) and every column matches the
// command's own decode.
#include "MediaFixtures.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/VideoFrameReader.h"
#include "engine/YuvToBgra.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

using namespace KerboVE;
using fixtures::u16;

namespace {

// Lossless and odd sizes allowed (testsrc2 rounds widths to even), so the
// reference is the same picture.
QString clipOfWidth(int width, int height)
{
    const QString size = QString("%1x%2").arg(width).arg(height);
    return fixtures::make(QString("width-%1.mkv").arg(size),
                          {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10:duration=0.3", "-c:v", "ffv1",
                           "-pix_fmt", "yuv420p"});
}

// The same clip tagged BT.709 in limited range, the engine's own colour.
QString bt709ClipOfWidth(int width, int height)
{
    const QString size = QString("%1x%2").arg(width).arg(height);
    return fixtures::make(QString("width-%1-bt709.mkv").arg(size),
                          {"-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=10:duration=0.3", "-c:v", "ffv1",
                           "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"});
}

// The frame at t scaled by the command (bicubic, as the engine fits into a
// box), top-down BGRA.
QByteArray commandFrame(const QString& path, double t, int w, int h)
{
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-ss", QString::number(t), "-i", path, "-frames:v", "1",
                       "-vf", QString("scale=%1:%2:flags=bicubic").arg(w).arg(h), "-f", "rawvideo", "-pix_fmt",
                       "bgra", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The largest channel difference, and the first column where it exceeds the
// bound (-1 when none does).
struct Difference {
    int largest = 0;
    int firstBadColumn = -1;
};
Difference compare(const KerboVEMediaSample& s, const uint8_t* reference, int bound)
{
    Difference d;
    const int w = s.GetWidth(), h = s.GetHeight();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = s.Row(s.IsBottomUp() ? h - 1 - y : y);
        const uint8_t* ref = reference + size_t(y) * w * 4;
        for (int x = 0; x < w * 4; ++x) {
            if (x % 4 == 3)
                continue;
            const int diff = std::abs(int(row[x]) - int(ref[x]));
            d.largest = std::max(d.largest, diff);
            if (diff > bound && (d.firstBadColumn < 0 || x / 4 < d.firstBadColumn))
                d.firstBadColumn = x / 4;
        }
    }
    return d;
}

class FrameWidths : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    IKerboVideoEngine* engine() { return GetKerboVedioEngine(EngineModel::Preview); }
};

TEST_F(FrameWidths, EveryWidthMatchesTheCommandsDecode)
{
    const int widths[] = {2, 64, 88, 90, 92, 96, 100, 101, 450, 641, 1920};
    for (int width : widths) {
        const QString path = clipOfWidth(width, 30);
        ASSERT_FALSE(path.isEmpty()) << width;
        for (double t : {0.0, 0.2}) {
            int w = 0, h = 0;
            KerboVERef<KerboVEMediaSample> s = KerboVERef<KerboVEMediaSample>::adopt(
                engine()->GetVideoFrame(u16(path), t + 1e-7, PixelFormat::BGRA32, &w, &h));
            ASSERT_TRUE(s) << width;
            ASSERT_EQ(s->GetWidth(), width);
            ASSERT_EQ(s->GetHeight(), 30);
            EXPECT_EQ(s->GetStride(), width * 4);
            int rw = 0, rh = 0;
            const std::vector<uint8_t> ref = fixtures::referenceFrame(path, t + 1e-7, &rw, &rh);
            ASSERT_EQ(ref.size(), size_t(width) * 30 * 4) << width;
            // Same-size conversions only resample chroma; the command's
            // filter rounds a little differently.
            const Difference d = compare(*s, ref.data(), 6);
            EXPECT_EQ(d.firstBadColumn, -1) << "width " << width << " at " << t << ": largest difference "
                                            << d.largest;
        }
    }
}

TEST_F(FrameWidths, FittedIntoABoxAndGreyMasks)
{
    // A 4:3 source fitted into 450 × 360, as merges do.
    const QString path = clipOfWidth(640, 480);
    int w = 450, h = 360;
    KerboVERef<KerboVEMediaSample> s = KerboVERef<KerboVEMediaSample>::adopt(
        engine()->GetVideoFrame(u16(path), 0.1 + 1e-7, PixelFormat::BGRA32, &w, &h));
    ASSERT_TRUE(s);
    ASSERT_EQ(w, 450);
    ASSERT_EQ(h, 338);
    const QByteArray ref = commandFrame(path, 0.1, 450, 338);
    ASSERT_EQ(ref.size(), 450 * 338 * 4);
    const Difference d = compare(*s, reinterpret_cast<const uint8_t*>(ref.constData()), 12);
    EXPECT_EQ(d.firstBadColumn, -1) << "largest difference " << d.largest;

    for (int width : {90, 101}) {
        int gw = 0, gh = 0;
        KerboVERef<KerboVEMediaSample> g = KerboVERef<KerboVEMediaSample>::adopt(
            engine()->GetVideoFrame(u16(clipOfWidth(width, 30)), 0.0, PixelFormat::Gray8, &gw, &gh));
        ASSERT_TRUE(g) << width;
        EXPECT_EQ(g->GetWidth(), width);
        EXPECT_EQ(g->GetStride() % 4, 0);
        // The grey of a column is that of its neighbours in the picture:
        // no leftover bytes from the row before at the start of a row.
        int worst = 0;
        for (int y = 0; y < gh; ++y)
            worst = std::max(worst, std::abs(int(g->Row(y)[0]) - int(g->Row(y)[1])));
        EXPECT_LT(worst, 100) << width;
    }
}

// The other way: packed pictures of such widths handed to the encoder.
TEST_F(FrameWidths, PackedPicturesOfEveryWidthEncode)
{
    QTemporaryDir dir;
    for (int width : {90, 102, 450}) {
        const QString path = dir.filePath(QString("enc-%1.mp4").arg(width));
        auto encoder =
            KerboVERef<KerboVEVideoEncoder>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
        auto option = KerboVERef<KerboVEEncoderOption>::adopt(CreateEncoderOption());
        option->SetOutputPath(u16(path));
        auto in = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        in->SetCodec(codecs::RawVideo32);
        in->SetSampleFormat(PixelFormat::BGRA32);
        in->SetWidth(width);
        in->SetHeight(30);
        auto outInfo = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
        outInfo->SetCodec(codecs::H264);
        outInfo->SetCodecParameter(10);
        outInfo->SetWidth(width);
        outInfo->SetHeight(30);
        outInfo->SetFrameRate(10);
        option->SetInputVideoInfo(in.get());
        option->SetOutputVideoInfo(outInfo.get());
        option->SetModeValue(0);
        option->SetModeFlag(true);
        ASSERT_TRUE(encoder->Initialize(option.get())) << width;
        for (int i = 0; i < 3; ++i) {
            auto s = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(width, 30, 32, EngineModel::Encoder));
            ASSERT_TRUE(s);
            // Grey left half, white right half: a shifted row shows.
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < width; ++x)
                    std::memset(s->Row(y) + x * 4, x < width / 2 ? 0x80 : 0xff, 4);
            s->SetTime(i / 10.0);
            ASSERT_TRUE(encoder->WriteSample(0, s.get()));
        }
        ASSERT_TRUE(encoder->Finish()) << width;
        int w = 0, h = 0;
        const std::vector<uint8_t> decoded = fixtures::referenceFrame(path, 0.0, &w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(decoded.size(), size_t(width) * 30 * 4);
        EXPECT_NEAR(decoded[size_t(15 * width + 2) * 4], 0x80, 12) << width;
        EXPECT_NEAR(decoded[size_t(15 * width + width - 3) * 4], 0xff, 12) << width;
    }
}

} // namespace

// Widths on a whole block of 32 pixels are converted straight into the
// sample, others through a padded frame; either way, top-down and bottom-up
// samples hold the same picture, in colour and in grey.
TEST_F(FrameWidths, BottomUpSamplesHoldTheSamePictureOnBothRoads)
{
    for (int width : {64, 90, 96, 101}) {
        VideoFrameReader reader;
        std::string error;
        ASSERT_TRUE(reader.open(u16(clipOfWidth(width, 30)), &error)) << error;
        for (int32_t format : {PixelFormat::BGRA32, PixelFormat::Gray8}) {
            auto down = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.0, format, width, 30, 0, false));
            auto up = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.0, format, width, 30, 0, true));
            ASSERT_TRUE(down && up) << width;
            ASSERT_TRUE(up->IsBottomUp());
            const size_t rowBytes = size_t(width) * (format == PixelFormat::Gray8 ? 1 : 4);
            for (int y = 0; y < 30; ++y)
                ASSERT_EQ(std::memcmp(down->Row(y), up->Row(29 - y), rowBytes), 0) << width << " row " << y;
        }
    }
}

// The planes a produce's picture keeps are the decoded frame's own: they
// convert to the picture's rows, stay as they were while the reader decodes
// on, and go when the picture is reused; pictures not converted from their
// own frame's 4:2:0 planes at its size, or from planes in another colour
// than the engine's own, keep none.
TEST_F(FrameWidths, PicturesKeepTheirOwnFramesPlanes)
{
    const int w = 96, h = 30;
    VideoFrameReader reader;
    reader.setKeepSourcePlanes(true);
    std::string error;
    ASSERT_TRUE(reader.open(u16(bt709ClipOfWidth(w, h)), &error)) << error;
    auto first = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.0, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(first);
    const std::shared_ptr<const SourcePlanes> planes = first->GetSourcePlanes();
    ASSERT_TRUE(planes);
    ASSERT_EQ(planes->width, w);
    ASSERT_EQ(planes->height, h);
    std::vector<uint8_t> luma;
    for (int y = 0; y < h; ++y)
        luma.insert(luma.end(), planes->data[0] + y * planes->stride[0], planes->data[0] + y * planes->stride[0] + w);
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    convertYuv420ToBgra(planes->data, planes->stride, w, h, kPlaneColour, rows.data(), w * 4, 0, h);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(first->Row(h - 1 - y), rows.data() + size_t(y) * w * 4, size_t(w) * 4), 0) << y;

    // Later frames (testsrc moves) into other pictures.
    for (double t : {0.1, 0.2})
        ASSERT_TRUE(KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(t, PixelFormat::BGRA32, w, h, 0, true)));
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(planes->data[0] + y * planes->stride[0], luma.data() + size_t(y) * w, size_t(w)), 0)
            << y;

    // Fitted into a smaller box, turned, or grey: no planes of that size.
    for (auto [bw, bh, turn, format] : {std::tuple{48, 15, 0, PixelFormat::BGRA32}, std::tuple{w, h, 90, PixelFormat::BGRA32},
                                        std::tuple{w, h, 0, PixelFormat::Gray8}}) {
        auto other = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.0, format, bw, bh, turn, true));
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->GetSourcePlanes()) << bw << " " << turn << " " << format;
    }

    KerboVEMediaSample* held = first.detach();
    KerboVEMediaSample* reused = KerboVEMediaSample::reusePicture(held, w, h, 32, true);
    EXPECT_EQ(reused, held);
    EXPECT_FALSE(reused->GetSourcePlanes());
    reused->Release();
    held->Release();

    VideoFrameReader plain;
    ASSERT_TRUE(plain.open(u16(bt709ClipOfWidth(w, h)), &error)) << error;
    auto without = KerboVERef<KerboVEMediaSample>::adopt(plain.sampleAt(0.0, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->GetSourcePlanes());

    // An untagged clip this small is BT.601.
    VideoFrameReader sd;
    sd.setKeepSourcePlanes(true);
    ASSERT_TRUE(sd.open(u16(clipOfWidth(w, h)), &error)) << error;
    auto other = KerboVERef<KerboVEMediaSample>::adopt(sd.sampleAt(0.0, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->GetSourcePlanes());
}

// A reader told to owe the rows writes none of them: a row is converted
// from the kept planes when it is paid, to the bytes the full conversion
// gives, once (a row drawn on after its payment stays drawn on), and a
// copy, a picture losing its planes or the encoder's general path pays
// every row still owed.
TEST_F(FrameWidths, OwedRowsAreConvertedWhenPaidAndOnlyThen)
{
    const int w = 96, h = 30;
    const size_t rowBytes = size_t(w) * 4;
    VideoFrameReader reader;
    reader.setKeepSourcePlanes(true);
    reader.setOweRows(true);
    std::string error;
    ASSERT_TRUE(reader.open(u16(bt709ClipOfWidth(w, h)), &error)) << error;
    auto owing = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.0, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(owing);
    ASSERT_TRUE(owing->HasRowsOwed());
    const std::shared_ptr<const SourcePlanes> planes = owing->GetSourcePlanes();
    ASSERT_TRUE(planes);
    std::vector<uint8_t> full(rowBytes * h);
    convertYuv420ToBgra(planes->data, planes->stride, w, h, kPlaneColour, full.data(), std::ptrdiff_t(rowBytes), 0, h);
    const auto fullRow = [&](int y) { return full.data() + size_t(y) * rowBytes; };
    // Picture row y of the bottom-up sample.
    const auto row = [&](KerboVEMediaSample& s, int y) { return s.Row(h - 1 - y); };

    constexpr uint8_t kUnwritten = 0xAB, kDrawn = 0x11;
    const auto showsOnly = [&](KerboVEMediaSample& s, int y, uint8_t value) {
        const uint8_t* r = row(s, y);
        return std::all_of(r, r + rowBytes, [value](uint8_t b) { return b == value; });
    };
    for (int y = 0; y < h; ++y)
        std::memset(row(*owing, y), kUnwritten, rowBytes);
    owing->PayRows(9, 6);
    for (int y = 0; y < h; ++y) {
        if (y >= 9 && y < 15)
            ASSERT_EQ(std::memcmp(row(*owing, y), fullRow(y), rowBytes), 0) << y;
        else
            ASSERT_TRUE(showsOnly(*owing, y, kUnwritten)) << y;
    }
    EXPECT_TRUE(owing->HasRowsOwed());
    std::memset(row(*owing, 12), kDrawn, rowBytes);
    auto copy = KerboVERef<KerboVEMediaSample>::adopt(owing->Duplicate());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(owing->HasRowsOwed());
    EXPECT_FALSE(copy->HasRowsOwed());
    for (KerboVEMediaSample* s : {owing.get(), copy.get()})
        for (int y = 0; y < h; ++y) {
            if (y == 12)
                ASSERT_TRUE(showsOnly(*s, y, kDrawn));
            else
                ASSERT_EQ(std::memcmp(row(*s, y), fullRow(y), rowBytes), 0) << y;
        }

    // A picture that loses its planes (a still handed out again) pays first.
    auto next = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.1, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(next && next->HasRowsOwed());
    const std::shared_ptr<const SourcePlanes> nextPlanes = next->GetSourcePlanes();
    ASSERT_TRUE(nextPlanes);
    convertYuv420ToBgra(nextPlanes->data, nextPlanes->stride, w, h, kPlaneColour, full.data(),
                        std::ptrdiff_t(rowBytes), 0, h);
    next->SetSourcePlanes(nullptr);
    EXPECT_FALSE(next->HasRowsOwed());
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(row(*next, y), fullRow(y), rowBytes), 0) << y;

    // Reused for another picture, nothing is owed of the old one.
    auto later = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.2, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(later && later->HasRowsOwed());
    const auto reused =
        KerboVERef<KerboVEMediaSample>::adopt(KerboVEMediaSample::reusePicture(later.get(), w, h, 32, true));
    ASSERT_EQ(reused.get(), later.get());
    EXPECT_FALSE(later->HasRowsOwed());

    // Without planes kept there is nothing to owe rows against.
    VideoFrameReader plain;
    plain.setOweRows(true);
    ASSERT_TRUE(plain.open(u16(bt709ClipOfWidth(w, h)), &error)) << error;
    const auto whole = KerboVERef<KerboVEMediaSample>::adopt(plain.sampleAt(0.0, PixelFormat::BGRA32, w, h, 0, true));
    ASSERT_TRUE(whole && !whole->HasRowsOwed());
    convertYuv420ToBgra(planes->data, planes->stride, w, h, kPlaneColour, full.data(), std::ptrdiff_t(rowBytes), 0, h);
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(row(*whole, y), fullRow(y), rowBytes), 0) << y;
}
