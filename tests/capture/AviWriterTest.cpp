/*
 * Tests how captured frames become an AVI file and what the file then holds. AviFrameIndex is
 * checked by itself; the writer goes through Open, WriteFrame with a frame index, and Finish, in
 * that order. Written files are read back with ffprobe and ffmpeg, which must be on the path, and
 * in the colour test also with the editor's VideoFrameReader. Source pictures are BGRA with the
 * top row first, while ffmpeg is asked for RGB, so comparisons have to mind the channel order.
 */
#include "capture/AviWriter.h"
#include "engine/KerboVEObject.h"
#include "engine/VideoFrameReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace vorcap;

// The first character goes into the lowest byte: 'M', 'J', 'P', 'G' gives 0x47504A4D. The cast to
// an unsigned byte keeps a character above 127 from spreading its sign into the higher bytes.
constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16
           | std::uint32_t(std::uint8_t(d)) << 24;
}

TEST(AviFrameIndex, ElapsedTimeInFramePeriods)
{
    struct Case {
        std::int64_t elapsedMs;
        std::int32_t period;
        std::int64_t last;
        std::int64_t expected;
    };
    // With the periods up to 1000 here the index is the elapsed time divided by the period and cut
    // off, whatever the last index was: 999 / 5 gives 199. Above 1000 the time no longer counts
    // and the index is last + 1, so period 1001 after frame 7 gives 8. A period of 0 or a negative
    // time gives 0.
    const Case cases[] = {
        {0, 5, -1, 0},     {4, 5, 0, 0},       {5, 5, 0, 1},         {999, 5, 150, 199}, {1000, 5, 150, 200},
        {3000, 40, 10, 75}, {1500, 1000, 0, 1}, {1500, 1001, 7, 8},   {0, 2000, 41, 42},  {100, 0, 3, 0},
        {-20, 5, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AviFrameIndex(c.elapsedMs, c.period, c.last), c.expected)
            << c.elapsedMs << " ms, period " << c.period << ", last " << c.last;
}

// Top half red, bottom half blue, BGRA.
std::vector<std::uint8_t> halves(int w, int h)
{
    std::vector<std::uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const bool top = y < h / 2;
            p[0] = top ? 0 : 255;
            p[1] = 0;
            p[2] = top ? 255 : 0;
            p[3] = 255;
        }
    return px;
}

std::string fourccText(std::uint32_t fourcc)
{
    // Takes the bytes from the lowest up, the reverse of fourcc().
    return {char(fourcc & 0xFF), char((fourcc >> 8) & 0xFF), char((fourcc >> 16) & 0xFF), char(fourcc >> 24)};
}

// When ffprobe does not start or prints no valid JSON the result is an empty object, so the
// failure shows up in the caller's checks as missing values.
QJsonObject probe(const QString& file, const QStringList& entries)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), QStringList{"-v", "error", "-select_streams", "v:0"} + entries
                                           + QStringList{"-of", "json", file});
    p.waitForFinished(60000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The pts of the packets that hold a picture (the muxer fills gaps with
// empty ones).
std::vector<std::int64_t> picturePts(const QString& file)
{
    std::vector<std::int64_t> pts;
    for (const QJsonValue& v : probe(file, {"-show_entries", "packet=pts,size"}).value("packets").toArray()) {
        const QJsonObject o = v.toObject();
        // ffprobe writes the size as a JSON string; reading it directly as a number would give 0
        // and drop the picture packets too.
        if (o.value("size").toString().toLongLong() > 0)
            pts.push_back(o.value("pts").toVariant().toLongLong());
    }
    return pts;
}

// Rows come from the top without padding, three bytes per pixel. A failed run gives too few bytes,
// so the size must be checked before the result is indexed.
QByteArray firstFrameRgb(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                       "rgb24", "-"});
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

TEST(AviWriter, TheChosenCompressorWritesTheFramesAtTheirIndexes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::uint32_t fourcc;
        const char* codec;
        int tolerance; // how far a decoded colour may stray
    };
    // FOURCC 0 asks for uncompressed pictures. These and PNG must give the colours back exactly,
    // while the two lossy codecs may be off by 40 levels.
    const Case cases[] = {
        {0, "rawvideo", 0},
        {fourcc('F', 'M', 'P', '4'), "mpeg4", 40},
        {fourcc('M', 'J', 'P', 'G'), "mjpeg", 40},
        {fourcc('M', 'P', 'N', 'G'), "png", 0},
    };
    constexpr int w = 64, h = 48;
    const std::vector<std::uint8_t> frame = halves(w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const QString file = dir.filePath(QStringLiteral("%1.avi").arg(c.codec));
        AviWriter writer;
        AviWriter::Settings s;
        s.width = w;
        s.height = h;
        s.fourcc = c.fourcc;
        s.quality = 7000;
        std::string error;
        ASSERT_TRUE(writer.Open(file.toStdString(), s, &error)) << error;
        // The second 13 and the 5 do not go beyond the last index written. WriteFrame returns true
        // for them but adds no picture, which leaves four at 0, 7, 13 and 20.
        for (std::int64_t index : {0, 7, 13, 13, 5, 20})
            ASSERT_TRUE(writer.WriteFrame(frame.data(), index));
        EXPECT_EQ(writer.FramesWritten(), 4);
        ASSERT_TRUE(writer.Finish());

        const QJsonObject stream =
            probe(file, {"-show_entries", "stream=codec_name,codec_tag,width,height,time_base:format=format_name"});
        const QJsonObject st = stream.value("streams").toArray().first().toObject();
        EXPECT_EQ(stream.value("format").toObject().value("format_name").toString(), "avi");
        EXPECT_EQ(st.value("codec_name").toString(), c.codec);
        EXPECT_EQ(st.value("width").toInt(), w);
        EXPECT_EQ(st.value("height").toInt(), h);
        // The settings name no rate, so this is the default: 5 ms per index, which puts index 20
        // at 100 ms.
        EXPECT_EQ(st.value("time_base").toString(), "1/200");
        if (c.fourcc) {
            EXPECT_EQ(st.value("codec_tag").toString().toUInt(nullptr, 16), c.fourcc);
        }
        EXPECT_EQ(picturePts(file), (std::vector<std::int64_t>{0, 7, 13, 20}));

        // Rows keep their order: red on top, blue below.
        const QByteArray rgb = firstFrameRgb(file);
        ASSERT_EQ(rgb.size(), w * h * 3);
        auto near = [&](int x, int y, int r, int b) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(rgb.constData()) + (y * w + x) * 3;
            return std::abs(p[0] - r) <= c.tolerance && std::abs(p[2] - b) <= c.tolerance;
        };
        // Rows 4 and 43 lie well away from the border at row 24, where a lossy codec mixes the two
        // colours.
        EXPECT_TRUE(near(w / 2, 4, 255, 0));
        EXPECT_TRUE(near(w / 2, h - 5, 0, 255));
    }
}

// Saturated bars over a grey ramp, BGRA: where a wrong matrix shows most.
std::vector<std::uint8_t> saturatedBars(int w, int h)
{
    // Listed as red, green, blue; the loop below swaps them into BGRA order.
    static const std::uint8_t bars[][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {255, 255, 0},
                                           {0, 255, 255}, {255, 0, 255}, {230, 40, 20}, {20, 60, 220}};
    std::vector<std::uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(size_t(y) * w + x) * 4];
            const std::uint8_t* bar = bars[x * 8 / w];
            // Reaches 255 at the last column, so w must be above 1.
            const std::uint8_t grey = std::uint8_t(x * 255 / (w - 1));
            const bool ramp = y >= h * 3 / 4;
            p[0] = ramp ? grey : bar[2];
            p[1] = ramp ? grey : bar[1];
            p[2] = ramp ? grey : bar[0];
            p[3] = 255;
        }
    return px;
}

// Peak signal-to-noise ratio over the three colours, with alpha left out. b is read as blue,
// green, red; bgra says whether a has that order too or is RGB. The steps are bytes per pixel.
double rgbPsnr(const std::uint8_t* a, int aStep, const std::uint8_t* b, int bStep, size_t pixels, bool bgra)
{
    double sum = 0;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = double(a[i * aStep + (bgra ? 2 - c : c)]) - b[i * bStep + 2 - c];
            sum += d * d;
        }
    const double mse = sum / (double(pixels) * 3);
    // Equal pictures have no error to divide by, so they get a fixed 99 dB.
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// An AVI file keeps no colour tags, so its pictures are made in the colour
// they will be read in: BT.601 below 720 lines and BT.709 from 720 up for a
// stream that states none (MPEG-4), as the editor's reader takes them, and
// JPEG's own BT.601 for Motion JPEG at any size. Read back by the editor's
// reader and by ffmpeg (told the size rule for an untagged stream, which it
// would read as BT.601 at any size), the frames match the source.
TEST(AviWriter, FramesAreMadeInTheColourTheyAreReadIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::uint32_t fourcc;
        int width, height;
        const char* ffmpegMatrix; // how ffmpeg is told to read the stream, or none
    };
    // MPEG-4 is tried below the 720-line limit, right at it and above. Motion JPEG gets no matrix,
    // so ffmpeg reads it by its own rule.
    const Case cases[] = {
        {fourcc('F', 'M', 'P', '4'), 640, 480, "bt601"},
        {fourcc('F', 'M', 'P', '4'), 1280, 720, "bt709"},
        {fourcc('F', 'M', 'P', '4'), 1920, 1080, "bt709"},
        {fourcc('M', 'J', 'P', 'G'), 640, 480, nullptr},
        {fourcc('M', 'J', 'P', 'G'), 1920, 1080, nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = fourccText(c.fourcc) + " " + std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QStringLiteral("%1x%2-%3.avi").arg(c.width).arg(c.height).arg(c.fourcc));
        const std::vector<std::uint8_t> frame = saturatedBars(c.width, c.height);
        AviWriter writer;
        AviWriter::Settings s;
        s.width = c.width;
        s.height = c.height;
        s.fourcc = c.fourcc;
        s.quality = 10000;
        std::string error;
        ASSERT_TRUE(writer.Open(file.toStdString(), s, &error)) << error;
        ASSERT_TRUE(writer.WriteFrame(frame.data(), 0));
        ASSERT_TRUE(writer.WriteFrame(frame.data(), 40));
        ASSERT_TRUE(writer.Finish());

        KerboVE::VideoFrameReader reader;
        ASSERT_TRUE(reader.open(file.toStdU16String(), &error)) << error;
        auto ours = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
            reader.sampleAt(0.0, KerboVE::PixelFormat::BGRA32, c.width, c.height, 0, false));
        ASSERT_NE(ours.get(), nullptr);
        ASSERT_EQ(ours->GetWidth(), c.width);
        ASSERT_EQ(ours->GetHeight(), c.height);
        std::vector<std::uint8_t> read(frame.size());
        // The sample may be stored bottom-up, so rows are copied one by one into top-down order;
        // at a height of 480 the top row is then Row(479).
        for (int y = 0; y < c.height; ++y)
            std::memcpy(&read[size_t(y) * c.width * 4], ours->Row(ours->IsBottomUp() ? c.height - 1 - y : y),
                        size_t(c.width) * 4);
        const double byUs = rgbPsnr(read.data(), 4, frame.data(), 4, size_t(c.width) * c.height, true);

        QStringList args{"-v", "error", "-i", file, "-frames:v", "1"};
        if (c.ffmpegMatrix)
            args << "-vf" << QStringLiteral("scale=in_color_matrix=%1:in_range=tv").arg(c.ffmpegMatrix);
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), args + QStringList{"-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        p.waitForFinished(60000);
        const QByteArray rgb = p.readAllStandardOutput();
        // rgbPsnr reads this many bytes without a check, so a failed ffmpeg run must stop the test
        // here.
        ASSERT_EQ(rgb.size(), qsizetype(c.width) * c.height * 3);
        const double byFfmpeg = rgbPsnr(reinterpret_cast<const std::uint8_t*>(rgb.constData()), 3, frame.data(), 4,
                                        size_t(c.width) * c.height, false);
        std::printf("%s: %.1f dB read by our reader, %.1f dB by ffmpeg\n", name.c_str(), byUs, byFfmpeg);
        // 35 dB is a mean squared error of about 20.6, or roughly 4.5 levels per channel.
        EXPECT_GE(byUs, 35.0);
        EXPECT_GE(byFfmpeg, 35.0);
    }
}

TEST(AviWriter, UnusableCompressorsAndFilesAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QString path;
        std::uint32_t fourcc;
        int width;
        const char* error;
    };
    // The last field is a piece the error message must contain, such as the characters of the
    // unknown code.
    const Case cases[] = {
        {"unknown FOURCC", dir.filePath("a.avi"), fourcc('Z', 'Z', 'Z', 'Z'), 32, "ZZZZ"},
        {"no frame size", dir.filePath("b.avi"), 0, 0, "frame size"},
        {"a folder that is missing", dir.filePath("missing/c.avi"), 0, 32, "cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AviWriter writer;
        AviWriter::Settings s;
        s.width = c.width;
        s.height = 32;
        s.fourcc = c.fourcc;
        std::string error;
        EXPECT_FALSE(writer.Open(c.path.toStdString(), s, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        const std::vector<std::uint8_t> frame = halves(32, 32);
        // After a failed Open the writer must refuse frames and Finish too. The buffer is a full
        // 32 x 32 picture, so missing data cannot be the cause.
        EXPECT_FALSE(writer.WriteFrame(frame.data(), 0));
        EXPECT_FALSE(writer.Finish());
    }
}

} // namespace
