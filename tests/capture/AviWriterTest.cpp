#include "capture/AviWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vorcap;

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
        if (o.value("size").toString().toLongLong() > 0)
            pts.push_back(o.value("pts").toVariant().toLongLong());
    }
    return pts;
}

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
        EXPECT_TRUE(near(w / 2, 4, 255, 0));
        EXPECT_TRUE(near(w / 2, h - 5, 0, 255));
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
        EXPECT_FALSE(writer.WriteFrame(frame.data(), 0));
        EXPECT_FALSE(writer.Finish());
    }
}

} // namespace
