// Merge, mix and mux jobs: outputs probed for codecs, sizes, counts and
// durations; impossible pairs, cancelling and bad paths leave no file.
#include "MediaFixtures.h"
#include "RecordingCallback.h"

#include "engine/IKerboVideoEngine.h"
#include "engine/JobContext.h"
#include "engine/OutputFile.h"
#include "engine/VideoFrameReader.h"
#include "platform/Trace.h"
#include "platform/UsableProcessors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/resource.h>

using namespace KerboVE;
using fixtures::u16;

namespace {

// A two-layer timeline of 2 s: layer 0 shows the test clip all along,
// layer 1 a second clip from 1 s on; both clips carry sound.
struct Timeline {
    KerboVERef<KerboVELayer> base, top;
    std::vector<KerboVELayer*> layers() const { return {base.get(), top.get()}; }
};

KerboVERef<KerboVECell> makeCell(const QString& path, int type, double begin, double duration, double sourceBegin)
{
    KerboVERef<KerboVECellMedia> media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    media->SetMediaType(type);
    media->SetPath(u16(path));
    media->SetSourceBegin(sourceBegin);
    media->SetSourceLength(duration);
    KerboVERef<KerboVECell> cell = KerboVERef<KerboVECell>::adopt(CreateCell());
    cell->SetBegin(begin);
    cell->SetDuration(duration);
    cell->SetCellMedia(media.get());
    return cell;
}

Timeline twoLayers()
{
    Timeline t;
    t.base = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    t.top = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> a = makeCell(fixtures::cfrWithSound(), CellMediaType::PictureAndSound, 0, 2, 0);
    KerboVERef<KerboVECell> b = makeCell(fixtures::cfrWithSound(), CellMediaType::PictureAndSound, 1, 1, 0.5);
    t.base->SetCells({a.get()});
    t.top->SetCells({b.get()});
    return t;
}

// The test compositor: averages the layers it is given (a cross-fade at
// one half) and notes what each frame brought.
struct Composer {
    std::vector<double> times;
    std::vector<int> present; // bit i set: layer i had a picture
    int failAt = -1;
};

int composeFrame(EngineModel::Enum model, KerboVEMediaSample** out, const KerboVEFrameInput* input, int32_t width,
                 int32_t height, void* context)
{
    auto* c = static_cast<Composer*>(context);
    if (int(c->times.size()) == c->failAt)
        return -1;
    c->times.push_back(input->time);
    int bits = 0;
    KerboVEMediaSample* frame = CreateVideoSample(width, height, 32, model);
    if (!frame)
        return -1;
    std::vector<int> sum(size_t(width) * height * 4, 0);
    int n = 0;
    for (size_t i = 0; i < input->samples.size(); ++i) {
        const KerboVEMediaSample* s = input->samples[i];
        if (!s)
            continue;
        bits |= 1 << i;
        ++n;
        for (int y = 0; y < std::min(height, s->GetHeight()); ++y) {
            const uint8_t* row = s->Row(s->IsBottomUp() ? s->GetHeight() - 1 - y : y);
            for (int x = 0; x < std::min(width, s->GetWidth()) * 4; ++x)
                sum[size_t(y) * width * 4 + x] += row[x];
        }
    }
    c->present.push_back(bits);
    for (size_t i = 0; i < sum.size(); ++i)
        frame->GetBuffer()[i] = uint8_t(n ? sum[i] / n : 0);
    *out = frame;
    return 0;
}

class JobsTest : public ::testing::Test {
protected:
    void TearDown() override { ShutdownKerboVedioEngine(); }
    KerboVERef<KerboVEJobRunner> runner(RecordingCallback* cb)
    {
        auto r = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Application)->GetJobRunner());
        r->SetCallback(cb);
        return r;
    }
    QString out(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

KerboVERef<KerboVELayerMergeOption> mergeOption(const QString& path, const Timeline& t, Composer* composer,
                                                int32_t videoCodec, int32_t audioCodec, int32_t parameter = 0)
{
    auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
    option->SetOutputPath(u16(path));
    auto v = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    v->SetCodec(videoCodec);
    v->SetFrameRate(25);
    v->SetBitRate(parameter ? 0 : 400000);
    v->SetCodecParameter(parameter);
    v->SetWidth(160);
    v->SetHeight(120);
    v->SetDisplayWidth(160);
    v->SetDisplayHeight(120);
    v->SetSampleFormat(PixelFormat::BGRA32);
    option->SetVideoInfo(v.get());
    if (audioCodec) {
        auto a = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
        a->SetCodec(audioCodec);
        a->SetSampleRate(44100);
        a->SetChannels(2);
        a->SetBitRate(96000);
        option->SetAudioInfo(a.get());
    }
    option->SetStart(0);
    option->SetLength(2);
    option->SetWidth(160);
    option->SetHeight(120);
    option->SetFrameRate(25);
    option->SetLayers(t.layers());
    if (composer) {
        KerboVEFrameCallback cb;
        cb.function = &composeFrame;
        cb.context = composer;
        option->SetFrameCallback(cb);
    }
    return option;
}

// The bottom layer of twoLayers() alone, produced to H.264 at w x h (the
// option holds the layers and they their cells).
KerboVERef<KerboVELayerMergeOption> bottomLayerAt(const QString& path, int w, int h, double length)
{
    Timeline t = twoLayers();
    t.top->SetCells({});
    auto option = mergeOption(path, t, nullptr, codecs::H264, 0, 20);
    option->GetVideoInfo()->SetWidth(w);
    option->GetVideoInfo()->SetHeight(h);
    option->GetVideoInfo()->SetDisplayWidth(w);
    option->GetVideoInfo()->SetDisplayHeight(h);
    option->SetLength(length);
    return option;
}

// An H.264 produce at 25 fps of the layers' pictures alone, `length`
// seconds at w x h.
KerboVERef<KerboVELayerMergeOption> pictureMergeOption(const QString& path, const std::vector<KerboVELayer*>& layers,
                                                       double length, int w, int h)
{
    auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
    option->SetOutputPath(u16(path));
    auto v = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    v->SetCodec(codecs::H264);
    v->SetFrameRate(25);
    v->SetWidth(w);
    v->SetHeight(h);
    option->SetVideoInfo(v.get());
    option->SetLength(length);
    option->SetWidth(w);
    option->SetHeight(h);
    option->SetLayers(layers);
    return option;
}

struct OutputCase {
    const char* name;
    int32_t video, audio;
    const char* videoCodec;
    const char* audioCodec; // null: no sound stream
};

TEST_F(JobsTest, MergeTwoLayersIntoEachContainer)
{
    std::vector<OutputCase> cases = {
        {"out.mp4", codecs::H264, codecs::AAC, "h264", "aac"},
        {"out.webm", codecs::VP8, codecs::Vorbis, "vp8", "vorbis"},
        {"out.gif", codecs::GIFV, codecs::AAC, "gif", nullptr},
        {"part2.mkv", codecs::MPEG4, codecs::MP3, "mpeg4", "mp3"},
    };
    QStringList written{"out.gif", "out.mp4", "out.webm", "part2.mkv"};
#ifndef __SANITIZE_ADDRESS__
    // libx265 keeps one block of its own until the process ends, which the
    // leak checker reports; the sanitizer run leaves this codec out.
    cases.push_back({"hevc.mp4", codecs::H265, codecs::AC3, "hevc", "ac3"});
    written.prepend("hevc.mp4");
#endif
    const Timeline t = twoLayers();
    for (const OutputCase& c : cases) {
        Composer composer;
        RecordingCallback cb;
        auto option = mergeOption(out(c.name), t, &composer, c.video, c.audio);
        ASSERT_TRUE(runner(&cb)->Run(option.get())) << c.name;
        EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Finished}) << c.name;
        EXPECT_FALSE(cb.progressWentBack);
        EXPECT_DOUBLE_EQ(cb.lastDone, 50);
        EXPECT_DOUBLE_EQ(cb.lastTotal, 50);
        // One call per frame, in time order; the top layer joins at 1 s.
        ASSERT_EQ(composer.times.size(), 50u) << c.name;
        EXPECT_NEAR(composer.times[25], 1.0, 1e-9);
        EXPECT_EQ(composer.present[24], 1);
        EXPECT_EQ(composer.present[25], 3);

        const QJsonObject p = fixtures::probe(out(c.name));
        const QJsonObject v = fixtures::streamOf(p, "video");
        EXPECT_EQ(v.value("codec_name").toString(), c.videoCodec) << c.name;
        EXPECT_EQ(v.value("width").toInt(), 160);
        EXPECT_EQ(v.value("height").toInt(), 120);
        EXPECT_EQ(v.value("nb_read_frames").toString().toInt(), 50) << c.name;
        EXPECT_NEAR(p.value("format").toObject().value("duration").toString().toDouble(), 2.0, 0.15) << c.name;
        const QJsonObject a = fixtures::streamOf(p, "audio");
        if (c.audioCodec) {
            EXPECT_EQ(a.value("codec_name").toString(), c.audioCodec) << c.name;
            EXPECT_EQ(a.value("channels").toInt(), 2);
        } else {
            EXPECT_TRUE(a.isEmpty()) << c.name;
        }
    }
    // Only the finished files remain: no temporary names beside them.
    EXPECT_EQ(fixtures::filesIn(dir_.path()), written);
}

TEST_F(JobsTest, MergedFramesShowTheComposedPictures)
{
    // A single layer and a compositor that passes it on: the output's
    // frame at 1 s is the source's frame at 1 s.
    Timeline t = twoLayers();
    t.top->SetCells({});
    Composer composer;
    RecordingCallback cb;
    auto option = mergeOption(out("same.mp4"), t, &composer, codecs::H264, 0, 12);
    ASSERT_TRUE(runner(&cb)->Run(option.get()));
    int w = 0, h = 0;
    const std::vector<uint8_t> src = fixtures::referenceFrame(fixtures::cfrWithSound(), 1.0 + 1e-7, &w, &h);
    KerboVERef<KerboVEMediaSample> produced = KerboVERef<KerboVEMediaSample>::adopt(
        GetKerboVedioEngine(EngineModel::Preview)->GetVideoFrame(u16(out("same.mp4")), 1.0 + 1e-7, 21, &w, &h));
    ASSERT_TRUE(produced);
    EXPECT_GT(fixtures::psnr(*produced, src), 30.0);
}

// A JPEG placed on the timeline shows in every frame it covers.
TEST_F(JobsTest, JpegStillsReachTheFrames)
{
    const QString jpeg = fixtures::make("still.jpg", {"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1"});
    ASSERT_FALSE(jpeg.isEmpty());
    Timeline t = twoLayers();
    KerboVERef<KerboVECell> still = makeCell(jpeg, CellMediaType::StillPicture, 1, 1, 0);
    t.top->SetCells({still.get()});
    Composer composer;
    RecordingCallback cb;
    auto option = mergeOption(out("still.mp4"), t, &composer, codecs::H264, 0, 12);
    ASSERT_TRUE(runner(&cb)->Run(option.get()));
    ASSERT_EQ(composer.present.size(), 50u);
    for (size_t n = 0; n < composer.present.size(); ++n)
        EXPECT_EQ(composer.present[n], n < 25 ? 1 : 3) << "frame " << n;
}

TEST_F(JobsTest, LargeFramesEncodeThroughTheThreadedPath)
{
    auto option = bottomLayerAt(out("large.mp4"), 800, 600, 0.4);
    RecordingCallback cb;
    ASSERT_TRUE(runner(&cb)->Run(option.get()));
    // Without a compositor the layer's picture is scaled up to the frame.
    int w = 0, h = 0;
    KerboVERef<KerboVEMediaSample> produced = KerboVERef<KerboVEMediaSample>::adopt(
        GetKerboVedioEngine(EngineModel::Preview)->GetVideoFrame(u16(out("large.mp4")), 0.2 + 1e-7, 21, &w, &h));
    ASSERT_TRUE(produced);
    EXPECT_EQ(w, 800);
    KerboVERef<KerboVEMediaSample> source = KerboVERef<KerboVEMediaSample>::adopt(
        GetKerboVedioEngine(EngineModel::Preview)->GetVideoFrame(u16(fixtures::cfrWithSound()), 0.2 + 1e-7, 21, &w, &h));
    ASSERT_TRUE(source);
    // Compare a shrunk copy of the produced frame with the source.
    w = 160;
    h = 120;
    KerboVERef<KerboVEMediaSample> shrunk = KerboVERef<KerboVEMediaSample>::adopt(
        GetKerboVedioEngine(EngineModel::Preview)->GetVideoFrame(u16(out("large.mp4")), 0.2 + 1e-7, 21, &w, &h));
    ASSERT_TRUE(shrunk);
    ASSERT_EQ(shrunk->GetWidth(), 160);
    std::vector<uint8_t> ref(size_t(160) * 120 * 4);
    for (int y = 0; y < 120; ++y)
        std::memcpy(ref.data() + size_t(y) * 640, source->Row(119 - y), 640);
    EXPECT_GT(fixtures::psnr(*shrunk, ref), 25.0);
}

// x264 counts its lookahead threads from the frame threads it is given, and
// a 1080p produce gives it fewer than its own count: the file's x264 header
// states the lookahead threads x264 gives its own count (a sixth of them at
// medium), as a command's encode of the same size has.
TEST_F(JobsTest, AnHdProduceLooksAheadWithTheThreadsOfX264sOwnCount)
{
    auto option = bottomLayerAt(out("hd.mp4"), 1920, 1080, 0.2);
    RecordingCallback cb;
    ASSERT_TRUE(runner(&cb)->Run(option.get()));
    QFile file(out("hd.mp4"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString header = QString::fromLatin1(file.readAll());
    const QRegularExpressionMatch threads = QRegularExpression(QStringLiteral(" threads=(\\d+) ")).match(header);
    const QRegularExpressionMatch lookahead =
        QRegularExpression(QStringLiteral(" lookahead_threads=(\\d+) ")).match(header);
    ASSERT_TRUE(threads.hasMatch() && lookahead.hasMatch()) << "no x264 header in the file";
    const int own = std::max(1, platform::usableProcessors() * 3 / 2);
    EXPECT_LE(threads.captured(1).toInt(), own);
    EXPECT_EQ(lookahead.captured(1).toInt(), std::clamp(own / 6, 1, 1080 / 128));
}

namespace {

// Every frame of a file as ffmpeg's filters leave it, raw 8-bit 4:2:0 (or
// in another pixel format).
QByteArray rawFrames(const QString& path, const QString& filters, const QString& format = "yuv420p")
{
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", path, "-an", "-vf", filters + ",format=" + format,
                       "-f", "rawvideo", "-"});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

double planesPsnr(const QByteArray& a, const QByteArray& b)
{
    if (a.isEmpty() || a.size() != b.size())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - std::uint8_t(b[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.size());
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The colour tags ffprobe reads from a file's video stream.
QString colourTags(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=color_space,color_transfer,color_primaries,color_range", "-of",
                        "default=noprint_wrappers=1", path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n').join(' ');
}

// A job that produces `clip` alone, its first `length` seconds, at w x h.
KerboVERef<KerboVELayerMergeOption> clipOption(const QString& path, const QString& clip, Timeline* t,
                                               int32_t codec, int w, int h, double length)
{
    t->base = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> cell = makeCell(clip, CellMediaType::Picture, 0, length, 0);
    t->base->SetCells({cell.get()});
    auto option = mergeOption(path, *t, nullptr, codec, 0, codec == codecs::H264 ? 10 : 0);
    option->SetLength(length);
    option->SetWidth(w);
    option->SetHeight(h);
    option->GetVideoInfo()->SetWidth(w);
    option->GetVideoInfo()->SetHeight(h);
    option->GetVideoInfo()->SetDisplayWidth(w);
    option->GetVideoInfo()->SetDisplayHeight(h);
    if (codec != codecs::H264)
        option->GetVideoInfo()->SetBitRate(int64_t(w) * h * 25);
    return option;
}

} // namespace

// A clip is read by the matrix, range, primaries and transfer it states and
// produced as BT.709 in limited range, tagged so: each produced frame
// matches ffmpeg's own conversion of the same frame, the HDR clips through
// the same zscale and tonemap filters (linear light, BT.709 primaries,
// Hable's curve, BT.709), the BT.2020 SDR one through zscale into BT.709.
TEST_F(JobsTest, ProducedFramesKeepTheColoursTheirClipsState)
{
    for (const fixtures::ColourClip& c : fixtures::colourClips()) {
        SCOPED_TRACE(c.name);
        const QString clip = c.path();
        ASSERT_FALSE(clip.isEmpty());
        Timeline t;
        auto option = clipOption(out(c.name), clip, &t, codecs::H264, 1920, 1080, 0.4);
        RecordingCallback cb;
        ASSERT_TRUE(runner(&cb)->Run(option.get()));
        EXPECT_EQ(colourTags(out(c.name)).toStdString(),
                  "color_range=tv color_space=bt709 color_transfer=bt709 color_primaries=bt709");
        const QByteArray expected = rawFrames(clip, c.reference(1920, 1080));
        ASSERT_EQ(expected.size(), qsizetype(10) * 1920 * 1080 * 3 / 2);
        const double psnr = planesPsnr(rawFrames(out(c.name), "null"), expected);
        std::printf("%s: %.1f dB against ffmpeg's conversion\n", c.name, psnr);
        EXPECT_GE(psnr, 35.0);
    }
}

// An HLG clip is produced as phones show it: a picture carried into HLG by
// BT.2408's mapping comes out as that picture, its whites at SDR white.
TEST_F(JobsTest, ProducedHlgKeepsTheLevelsOfTheSdrPictureItCarries)
{
    const QString hlg = fixtures::hlgFromSdr();
    ASSERT_FALSE(hlg.isEmpty());
    Timeline t;
    auto option = clipOption(out("hlg-from-sdr.mp4"), hlg, &t, codecs::H264, 640, 360, 0.4);
    RecordingCallback cb;
    ASSERT_TRUE(runner(&cb)->Run(option.get()));
    const QByteArray expected = rawFrames(fixtures::sdrPicture(), "null");
    ASSERT_EQ(expected.size(), qsizetype(10) * 640 * 360 * 3 / 2);
    const double psnr = planesPsnr(rawFrames(out("hlg-from-sdr.mp4"), "null"), expected);
    std::printf("HLG produced: %.1f dB against the SDR picture it carries\n", psnr);
    EXPECT_GE(psnr, 30.0);
}

// A produced file shows the colours it was made from wherever it is read:
// VP8's decoders read BT.601 whatever the container says, and a file that
// can keep no colour tags is read as the field guesses by its size. Each is
// decoded by ffmpeg and by the engine's own reader and compared, in RGB,
// with ffmpeg's reading of the saturated, BT.709-tagged source.
TEST_F(JobsTest, ProducedFilesAreReadInTheColoursTheyWereMadeFrom)
{
    const QString source = fixtures::make(
        "vivid709.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4", "-vf",
                         "hue=s=1.8,scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "yuv420p", "-c:v",
                         "libx264", "-preset", "ultrafast", "-qp", "0", "-colorspace", "bt709", "-color_primaries",
                         "bt709", "-color_trc", "bt709", "-color_range", "tv"});
    const struct {
        const char* name;
        int32_t codec;
        const char* tags; // ffprobe's
    } cases[] = {
        {"vp8.webm", codecs::VP8, "color_range=tv color_space=bt470bg color_transfer=bt709 color_primaries=bt709"},
        {"mpeg4.avi", codecs::MPEG4, "color_range=unknown color_space=unknown color_transfer=unknown "
                                     "color_primaries=unknown"},
        {"mpeg4.mp4", codecs::MPEG4, "color_range=tv color_space=bt709 color_transfer=bt709 color_primaries=bt709"},
        {"h264.mp4", codecs::H264, "color_range=tv color_space=bt709 color_transfer=bt709 color_primaries=bt709"},
    };
    const QByteArray expected = rawFrames(source, "null", "rgb24");
    ASSERT_EQ(expected.size(), qsizetype(10) * 640 * 360 * 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline t;
        auto option = clipOption(out(c.name), source, &t, c.codec, 640, 360, 0.4);
        RecordingCallback cb;
        ASSERT_TRUE(runner(&cb)->Run(option.get()));
        EXPECT_EQ(colourTags(out(c.name)).toStdString(), c.tags);
        const double byFfmpeg = planesPsnr(rawFrames(out(c.name), "null", "rgb24"), expected);
        VideoFrameReader reader;
        std::string error;
        ASSERT_TRUE(reader.open(u16(out(c.name)), &error)) << error;
        auto ours = KerboVERef<KerboVEMediaSample>::adopt(reader.sampleAt(0.2, PixelFormat::BGRA32, 640, 360, 0, false));
        int w = 0, h = 0;
        ASSERT_NE(ours.get(), nullptr);
        const double byUs = fixtures::psnr(*ours, fixtures::referenceFrame(source, 0.2, &w, &h));
        std::printf("%s: %.1f dB read by ffmpeg, %.1f dB by our reader\n", c.name, byFfmpeg, byUs);
        EXPECT_GE(byFfmpeg, 35.0);
        EXPECT_GE(byUs, 35.0);
    }
}

TEST_F(JobsTest, SoundOnlyOutputs)
{
    const struct {
        const char* name;
        const char* codec;
    } cases[] = {{"s.mp3", "mp3"}, {"s.wav", "pcm_s16le"}, {"s.m4a", "aac"}, {"s.ogg", "vorbis"},
                 {"s.ac3", "ac3"}, {"s.aac", "aac"},       {"s.wma", "wmav2"}};
    const Timeline t = twoLayers();
    for (const auto& c : cases) {
        RecordingCallback cb;
        auto option = mergeOption(out(c.name), t, nullptr, 0, codecs::MP3);
        option->SetVideoInfo(nullptr);
        auto r = runner(&cb);
        ASSERT_TRUE(r->Run(option.get())) << c.name << ": " << r->GetLastError();
        const QJsonObject p = fixtures::probe(out(c.name));
        EXPECT_TRUE(fixtures::streamOf(p, "video").isEmpty()) << c.name;
        EXPECT_EQ(fixtures::streamOf(p, "audio").value("codec_name").toString(), c.codec) << c.name;
        EXPECT_NEAR(p.value("format").toObject().value("duration").toString().toDouble(), 2.0, 0.1) << c.name;
    }
}

TEST_F(JobsTest, ImpossiblePairsFailBeforeWriting)
{
    const struct {
        const char* name;
        int32_t video, audio;
    } cases[] = {
        {"bad.webm", codecs::VP8, codecs::AAC},  // AAC in WebM
        {"bad2.webm", codecs::H264, codecs::Vorbis},
        {"bad.mp4", codecs::GIFV, codecs::AAC},  // GIF pictures outside a .gif
        {"bad.mp3", codecs::H264, codecs::MP3},  // a picture in a sound file
        {"noext", codecs::H264, codecs::AAC},
        {"bad.xyz", codecs::H264, codecs::AAC},
    };
    const Timeline t = twoLayers();
    for (const auto& c : cases) {
        Composer composer;
        RecordingCallback cb;
        auto option = mergeOption(out(c.name), t, &composer, c.video, c.audio);
        auto r = runner(&cb);
        EXPECT_FALSE(r->Run(option.get())) << c.name;
        EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Failed}) << c.name;
        EXPECT_FALSE(r->GetLastError().empty());
        EXPECT_TRUE(composer.times.empty()) << c.name;
    }
    EXPECT_TRUE(fixtures::filesIn(dir_.path()).isEmpty());
}

TEST_F(JobsTest, CancelLeavesTheTargetUntouched)
{
    const QString target = out("keep.mp4");
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    Composer composer;
    RecordingCallback cb(10);
    auto option = mergeOption(target, twoLayers(), &composer, codecs::H264, codecs::AAC);
    EXPECT_FALSE(runner(&cb)->Run(option.get()));
    EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Cancelled});
    EXPECT_LT(composer.times.size(), 50u);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old contents"));
    EXPECT_EQ(fixtures::filesIn(dir_.path()), QStringList{"keep.mp4"});
}

TEST_F(JobsTest, FailuresReportOnceAndLeaveNothing)
{
    const Timeline t = twoLayers();
    {
        RecordingCallback cb;
        auto option = mergeOption(out("no/such/folder/x.mp4"), t, nullptr, codecs::H264, codecs::AAC);
        EXPECT_FALSE(runner(&cb)->Run(option.get()));
        EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Failed});
    }
    {
        // The compositor fails at frame 5.
        Composer composer;
        composer.failAt = 5;
        RecordingCallback cb;
        auto option = mergeOption(out("broken.mp4"), t, &composer, codecs::H264, codecs::AAC);
        EXPECT_FALSE(runner(&cb)->Run(option.get()));
        EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Failed});
    }
    {
        RecordingCallback cb;
        EXPECT_FALSE(runner(&cb)->Run(nullptr));
        EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Failed});
    }
    EXPECT_TRUE(fixtures::filesIn(dir_.path()).isEmpty());
}

TEST_F(JobsTest, CorruptInputShowsNothingButTheProduceGoesOn)
{
    Timeline t = twoLayers();
    KerboVERef<KerboVECell> bad = makeCell(fixtures::notMedia(), CellMediaType::PictureAndSound, 0, 2, 0);
    t.top->SetCells({bad.get()});
    Composer composer;
    RecordingCallback cb;
    auto option = mergeOption(out("partly.mp4"), t, &composer, codecs::H264, codecs::AAC);
    ASSERT_TRUE(runner(&cb)->Run(option.get()));
    ASSERT_EQ(composer.present.size(), 50u);
    EXPECT_EQ(composer.present[30], 1); // the unreadable layer has no picture
}

TEST_F(JobsTest, CellRulesReachTheFrames)
{
    // A rotated still picture and a speed-2 clip with a freeze frame.
    auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> clip = makeCell(fixtures::cfrWithSound(), CellMediaType::Picture, 0, 1, 0);
    clip->GetCellMedia()->SetSourceLength(2.0);
    clip->SetSpeed(2.0);
    KerboVERef<KerboVECell> mask = makeCell(fixtures::cfrWithSound(), CellMediaType::Overlay, 0, 1, 0);
    mask->SetMaskFlag(true);
    clip->SetMaskCell(mask.get());
    clip->SetFreezeFrames({{0.4, 0.2}});
    layer->SetCells({clip.get()});
    auto stillLayer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> still = makeCell(fixtures::stillPicture(), CellMediaType::StillPicture, 0, 1, 0);
    still->SetRotation(90);
    stillLayer->SetCells({still.get()});
    struct Seen {
        std::vector<KerboVERef<KerboVEMediaSample>> clip, still, mask;
        size_t maskEntries = 0;
    } seen;
    auto option = pictureMergeOption(out("rules.mp4"), {layer.get(), stillLayer.get()}, 1, 160, 160);
    KerboVEFrameCallback cb;
    cb.context = &seen;
    cb.function = [](EngineModel::Enum model, KerboVEMediaSample** out, const KerboVEFrameInput* in, int32_t w,
                     int32_t h, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        s->clip.push_back(KerboVERef<KerboVEMediaSample>::share(in->samples[0]));
        s->still.push_back(KerboVERef<KerboVEMediaSample>::share(in->samples[1]));
        s->maskEntries = in->masks.size();
        s->mask.push_back(KerboVERef<KerboVEMediaSample>::share(in->masks.empty() ? nullptr : in->masks[0]));
        *out = CreateVideoSample(w, h, 32, model);
        return 0;
    };
    option->SetFrameCallback(cb);
    RecordingCallback rc;
    ASSERT_TRUE(runner(&rc)->Run(option.get()));
    ASSERT_EQ(seen.clip.size(), 25u);
    // The clip's mask comes as grey beside it; the still has none.
    EXPECT_EQ(seen.maskEntries, 2u);
    ASSERT_TRUE(seen.mask[3]);
    EXPECT_EQ(seen.mask[3]->GetBitsPerPixel(), 8);
    EXPECT_EQ(seen.mask[3]->GetPixelFormat(), PixelFormat::Gray8);
    // Turned a quarter: 120 x 160 fits the 160 x 160 frame.
    ASSERT_TRUE(seen.still[0]);
    EXPECT_EQ(seen.still[0]->GetWidth(), 120);
    EXPECT_EQ(seen.still[0]->GetHeight(), 160);
    // Frame 5 (0.2 s) shows the source at 0.4 s; frames 10..14 (the
    // freeze) all show the source at 0.8 s; frame 15 (0.6 s) shows 0.8 s too
    // (the freeze does not advance the source), frame 20 shows 1.2 s.
    int w = 0, h = 0;
    auto near = [&](int frame, double source) {
        return fixtures::psnr(*seen.clip[frame], fixtures::referenceFrame(fixtures::cfrWithSound(), source + 1e-7, &w, &h));
    };
    EXPECT_GT(near(5, 0.4), 45.0);
    EXPECT_GT(near(10, 0.8), 45.0);
    EXPECT_GT(near(14, 0.8), 45.0);
    EXPECT_GT(near(15, 0.8), 45.0);
    EXPECT_GT(near(20, 1.2), 45.0);
}

// Cuts from inside a file, one after another on one layer (each opened
// while the one before decodes), some of them from a file made alike (a
// phone's next clip, which goes on with the decoder of the cut before),
// and a cut on a layer above that begins later: every frame shows its own
// cut's source frame, the first of each cut too.
TEST_F(JobsTest, CutsInsideAFileShowTheirOwnFrames)
{
    // The same stream settings, told apart by their hue.
    const QString alike = fixtures::make(
        "cfr-hue.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2,hue=h=150", "-c:v", "libx264",
                        "-preset", "ultrafast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(alike.isEmpty());
    struct Cut {
        double begin, length, source;
        bool alike = false;
    };
    const auto fileOf = [&](const Cut& c) { return c.alike ? alike : fixtures::cfrWithSound(); };
    const Cut cuts[] = {{0, 0.4, 1.2}, {0.4, 0.2, 0.3, true}, {0.6, 0.4, 1.5}, {1.0, 0.2, 0.0, true}, {1.2, 0.8, 0.9}};
    auto base = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    std::vector<KerboVERef<KerboVECell>> cells;
    std::vector<KerboVECell*> onBase;
    for (const Cut& c : cuts) {
        cells.push_back(makeCell(fileOf(c), CellMediaType::Picture, c.begin, c.length, c.source));
        onBase.push_back(cells.back().get());
    }
    base->SetCells(onBase);
    auto top = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> above = makeCell(fixtures::cfrWithSound(), CellMediaType::Picture, 1.2, 0.4, 0.6);
    top->SetCells({above.get()});
    struct Seen {
        std::vector<KerboVERef<KerboVEMediaSample>> base, top;
    } seen;
    auto option = pictureMergeOption(out("cuts.mp4"), {base.get(), top.get()}, 2, 160, 120);
    KerboVEFrameCallback cb;
    cb.context = &seen;
    cb.function = [](EngineModel::Enum model, KerboVEMediaSample** out, const KerboVEFrameInput* in, int32_t w,
                     int32_t h, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        s->base.push_back(KerboVERef<KerboVEMediaSample>::share(in->samples[0]));
        s->top.push_back(KerboVERef<KerboVEMediaSample>::share(in->samples[1]));
        *out = CreateVideoSample(w, h, 32, model);
        return 0;
    };
    option->SetFrameCallback(cb);
    RecordingCallback rc;
    ASSERT_TRUE(runner(&rc)->Run(option.get()));
    ASSERT_EQ(seen.base.size(), 50u);
    int w = 0, h = 0;
    const auto shows = [&](const KerboVERef<KerboVEMediaSample>& frame, double source,
                           const QString& file = fixtures::cfrWithSound()) {
        return frame ? fixtures::psnr(*frame, fixtures::referenceFrame(file, source + 1e-7, &w, &h)) : 0.0;
    };
    for (int n = 0; n < 50; ++n) {
        const double t = n / 25.0;
        for (const Cut& c : cuts) {
            if (t + 1e-9 >= c.begin && t < c.begin + c.length - 1e-9) {
                EXPECT_GT(shows(seen.base[std::size_t(n)], c.source + (t - c.begin), fileOf(c)), 45.0) << "frame " << n;
            }
        }
        const bool onTop = t + 1e-9 >= 1.2 && t < 1.6 - 1e-9;
        EXPECT_EQ(bool(seen.top[std::size_t(n)]), onTop) << "frame " << n;
        if (onTop) {
            EXPECT_GT(shows(seen.top[std::size_t(n)], 0.6 + (t - 1.2)), 45.0) << "frame " << n;
        }
    }
}

// A compositor that draws the still pictures from their files itself is
// handed none: the job decodes no photo for it, and still the video.
TEST_F(JobsTest, ACompositorThatDrawsTheStillsIsHandedNone)
{
    auto layer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> clip = makeCell(fixtures::cfrWithSound(), CellMediaType::Picture, 0, 1, 0);
    layer->SetCells({clip.get()});
    auto stillLayer = KerboVERef<KerboVELayer>::adopt(CreateLayer());
    KerboVERef<KerboVECell> still = makeCell(fixtures::stillPicture(), CellMediaType::StillPicture, 0, 1, 0);
    stillLayer->SetCells({still.get()});
    struct Seen {
        int frames = 0, clips = 0, stills = 0;
    } seen;
    auto option = KerboVERef<KerboVELayerMergeOption>::adopt(CreateLayerMergeOption());
    option->SetOutputPath(u16(out("stills-drawn.mp4")));
    auto v = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    v->SetCodec(codecs::H264);
    v->SetFrameRate(25);
    v->SetWidth(160);
    v->SetHeight(120);
    option->SetVideoInfo(v.get());
    option->SetLength(1);
    option->SetWidth(160);
    option->SetHeight(120);
    option->SetLayers({layer.get(), stillLayer.get()});
    KerboVEFrameCallback cb;
    cb.context = &seen;
    cb.drawsStills = true;
    cb.function = [](EngineModel::Enum model, KerboVEMediaSample** out, const KerboVEFrameInput* in, int32_t w,
                     int32_t h, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        ++s->frames;
        s->clips += in->samples[0] ? 1 : 0;
        s->stills += in->samples[1] ? 1 : 0;
        *out = CreateVideoSample(w, h, 32, model);
        return 0;
    };
    option->SetFrameCallback(cb);
    RecordingCallback rc;
    ASSERT_TRUE(runner(&rc)->Run(option.get()));
    EXPECT_EQ(seen.frames, 25);
    EXPECT_EQ(seen.clips, 25);
    EXPECT_EQ(seen.stills, 0);
}

TEST_F(JobsTest, MixAndMux)
{
    const QString shortTone = fixtures::make("tone1.wav", {"-f", "lavfi", "-i", "sine=frequency=500:duration=1"});
    const QString longTone = fixtures::make("tone2.wav", {"-f", "lavfi", "-i", "sine=frequency=700:duration=2"});
    RecordingCallback mixCb;
    auto mix = KerboVERef<KerboVEMixAudioOption>::adopt(CreateMixAudioOption());
    mix->SetOutputPath(u16(out("mixed.aac")));
    mix->SetInputFiles({u16(shortTone), u16(longTone)});
    auto a = KerboVERef<KerboVEAudioStreamInfo>::adopt(CreateAudioStreamInfo());
    a->SetCodec(codecs::AAC);
    a->SetSampleRate(48000);
    a->SetBitRate(128000);
    mix->SetAudioInfo(a.get());
    mix->SetSourceCodec(codecs::MP3);
    auto mixRunner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Preview)->GetJobRunner());
    mixRunner->SetCallback(&mixCb);
    ASSERT_TRUE(mixRunner->Run(mix.get()));
    EXPECT_EQ(mixCb.statuses, std::vector<int32_t>{JobStatus::Finished});
    const QJsonObject mixed = fixtures::probe(out("mixed.aac"));
    EXPECT_EQ(fixtures::streamOf(mixed, "audio").value("codec_name").toString(), "aac");
    EXPECT_EQ(fixtures::streamOf(mixed, "audio").value("sample_rate").toString(), "48000");

    // The picture of the test clip without its sound, then muxed.
    const QString silent = fixtures::make("silent.mp4", {"-i", fixtures::cfrWithSound(), "-an", "-c", "copy"});
    RecordingCallback muxCb;
    auto mux = KerboVERef<KerboVEMuxVideoAudioOption>::adopt(CreateMuxVideoAudioOption());
    mux->SetOutputPath(u16(out("final.mp4")));
    mux->SetVideoFile(u16(silent));
    mux->SetVideoCodec(codecs::H264);
    mux->SetAudioFile(u16(out("mixed.aac")));
    mux->SetAudioCodec(codecs::AAC);
    mux->SetContainer(codecs::MP4);
    auto muxRunner = KerboVERef<KerboVEJobRunner>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->GetJobRunner());
    muxRunner->SetCallback(&muxCb);
    ASSERT_TRUE(muxRunner->Run(mux.get()));
    EXPECT_EQ(muxCb.statuses, std::vector<int32_t>{JobStatus::Finished});
    const QJsonObject p = fixtures::probe(out("final.mp4"));
    EXPECT_EQ(fixtures::streamOf(p, "video").value("codec_name").toString(), "h264");
    EXPECT_EQ(fixtures::streamOf(p, "video").value("nb_read_frames").toString().toInt(), 50);
    EXPECT_EQ(fixtures::streamOf(p, "audio").value("codec_name").toString(), "aac");
    EXPECT_NEAR(p.value("format").toObject().value("duration").toString().toDouble(), 2.0, 0.1);

    // A missing input fails the mix without a file.
    RecordingCallback missingCb;
    mix->SetInputFiles({u16(shortTone), u16(out("gone.wav"))});
    mix->SetOutputPath(u16(out("mixed2.aac")));
    mixRunner->SetCallback(&missingCb);
    EXPECT_FALSE(mixRunner->Run(mix.get()));
    EXPECT_EQ(missingCb.statuses, std::vector<int32_t>{JobStatus::Failed});
    EXPECT_FALSE(QFile::exists(out("mixed2.aac")));

    // Muxing sound that a WebM cannot hold fails without a file.
    RecordingCallback badCb;
    mux->SetOutputPath(u16(out("final.webm")));
    muxRunner->SetCallback(&badCb);
    EXPECT_FALSE(muxRunner->Run(mux.get()));
    EXPECT_EQ(badCb.statuses, std::vector<int32_t>{JobStatus::Failed});
    EXPECT_FALSE(QFile::exists(out("final.webm")));
}

// Pairs the container's codec list allows but its muxer refuses are found
// before anything is written, and the message names the stream.
TEST_F(JobsTest, MuxRefusesAnImpossiblePairByName)
{
    const QString silent = fixtures::make("silent.mp4", {"-i", fixtures::cfrWithSound(), "-an", "-c", "copy"});
    const QString lowMp3 = fixtures::make("low.mp3", {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1", "-c:a",
                                                      "libmp3lame"});
    ASSERT_FALSE(lowMp3.isEmpty());
    RecordingCallback cb;
    auto mux = KerboVERef<KerboVEMuxVideoAudioOption>::adopt(CreateMuxVideoAudioOption());
    mux->SetOutputPath(u16(out("low.mp4")));
    mux->SetVideoFile(u16(silent));
    mux->SetVideoCodec(codecs::H264);
    mux->SetAudioFile(u16(lowMp3));
    mux->SetAudioCodec(codecs::MP3);
    mux->SetContainer(codecs::MP4);
    auto r = runner(&cb);
    EXPECT_FALSE(r->Run(mux.get()));
    EXPECT_EQ(cb.statuses, std::vector<int32_t>{JobStatus::Failed});
    const std::string why = r->GetLastError();
    EXPECT_NE(why.find("the sound of low.mp3 (MP3, 8000 Hz) cannot be stored in a MP4 file"), std::string::npos)
        << why;
    EXPECT_TRUE(fixtures::filesIn(dir_.path()).isEmpty());
}

TEST_F(JobsTest, MuxKeepsTheTurnOfThePicture)
{
    RecordingCallback cb;
    auto mux = KerboVERef<KerboVEMuxVideoAudioOption>::adopt(CreateMuxVideoAudioOption());
    mux->SetVideoFile(u16(fixtures::rotated90()));
    mux->SetVideoCodec(codecs::H264);
    mux->SetAudioFile(u16(fixtures::soundOnly()));
    mux->SetAudioCodec(codecs::AAC);
    mux->SetContainer(codecs::MP4);
    for (const char* name : {"turned.mp4", "turned.mov"}) {
        mux->SetOutputPath(u16(out(name)));
        auto r = runner(&cb);
        ASSERT_TRUE(r->Run(mux.get())) << name << ": " << r->GetLastError();
        char16_t buf[255] = {};
        ASSERT_TRUE(GetKerboVedioEngine(EngineModel::Application)->GetMetadata(u16(out(name)), u"rotate", buf, 255))
            << name;
        EXPECT_EQ(std::u16string(buf), u"90") << name;
    }
}

// The recorder's encoder options: 64x48 BGRA in, H.264 at 10 fps out.
KerboVERef<KerboVEEncoderOption> recorderOption(const QString& path, int width = 64, int height = 48, int fps = 10)
{
    auto option = KerboVERef<KerboVEEncoderOption>::adopt(CreateEncoderOption());
    option->SetOutputPath(u16(path));
    auto in = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    in->SetCodec(codecs::RawVideo32);
    in->SetSampleFormat(PixelFormat::BGRA32);
    in->SetWidth(width);
    in->SetHeight(height);
    auto outInfo = KerboVERef<KerboVEVideoStreamInfo>::adopt(CreateVideoStreamInfo());
    outInfo->SetCodec(codecs::H264);
    outInfo->SetCodecParameter(13);
    outInfo->SetWidth(width);
    outInfo->SetHeight(height);
    outInfo->SetFrameRate(fps);
    option->SetInputVideoInfo(in.get());
    option->SetOutputVideoInfo(outInfo.get());
    option->SetModeValue(0);
    option->SetModeFlag(true);
    return option;
}

TEST_F(JobsTest, RecorderEncoderWritesHandedInFrames)
{
    auto encoder = KerboVERef<KerboVEVideoEncoder>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
    auto option = recorderOption(out("rec.mp4"));
    ASSERT_TRUE(encoder->Initialize(option.get()));
    EXPECT_FALSE(encoder->Initialize(option.get())); // once
    for (int i = 0; i < 10; ++i) {
        auto s = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(64, 48, 32, EngineModel::Encoder));
        std::memset(s->GetBuffer(), i * 20, size_t(s->GetLength()));
        s->SetTime(i / 10.0);
        ASSERT_TRUE(encoder->WriteSample(0, s.get()));
    }
    // A frame whose slot is taken is dropped, and the next one keeps its own.
    auto again = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(64, 48, 32, EngineModel::Encoder));
    again->SetTime(0.92);
    EXPECT_FALSE(encoder->WriteSample(0, again.get()));
    again->SetTime(1.5);
    ASSERT_TRUE(encoder->WriteSample(0, again.get()));
    ASSERT_TRUE(encoder->Finish());
    const QJsonObject p = fixtures::probe(out("rec.mp4"));
    EXPECT_EQ(fixtures::streamOf(p, "video").value("nb_read_frames").toString().toInt(), 11);
    QProcess times;
    times.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries", "frame=pts_time",
                                            "-of", "csv=p=0", out("rec.mp4")});
    ASSERT_TRUE(times.waitForFinished(60000));
    const QList<QByteArray> stamps = times.readAllStandardOutput().trimmed().split('\n');
    ASSERT_FALSE(stamps.isEmpty());
    EXPECT_NEAR(stamps.back().toDouble(), 1.5, 0.01);
    // The live encoder runs x264 with a real-time preset (its settings are
    // written into the stream).
    QFile written(out("rec.mp4"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.contains("subme=1 ")) << "superfast searches with subme 1";
    EXPECT_TRUE(bytes.contains("me=dia"));
    // No frame reordered inside the encoder, which a killed recorder would lose.
    EXPECT_TRUE(bytes.contains("bframes=0 "));

    // The file is written under its own name: nothing lies beside it.
    EXPECT_EQ(fixtures::filesIn(dir_.path()), QStringList{"rec.mp4"});
}

// Noise pictures, which the encoder cannot make small.
class NoiseFrames {
public:
    // still: one noise picture over and over, which makes little data.
    NoiseFrames(int width, int height, bool still = false)
        : sample_(KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(width, height, 32, EngineModel::Encoder))),
          still_(still)
    {
    }
    bool Write(KerboVEVideoEncoder* encoder, double seconds)
    {
        if (!still_ || !filled_) {
            auto* p = sample_->GetBuffer();
            for (int64_t i = 0; i < sample_->GetLength(); ++i) {
                state_ = state_ * 1103515245u + 12345u;
                p[i] = uint8_t(state_ >> 16);
            }
            filled_ = true;
        }
        sample_->SetTime(seconds);
        return encoder->WriteSample(0, sample_.get());
    }

private:
    KerboVERef<KerboVEMediaSample> sample_;
    bool still_ = false, filled_ = false;
    uint32_t state_ = 1;
};

int framesIn(const QString& path)
{
    return fixtures::streamOf(fixtures::probe(path), "video").value("nb_read_frames").toString().toInt();
}

std::mutex g_onDiskMutex; // guards g_onDisk
QString g_onDisk;         // the last "on the disk" trace of a live file

void keepOnDisk(const QString& line)
{
    static const QString prefix = QStringLiteral("engine encoder: the picture is on the disk up to ");
    if (!line.startsWith(prefix))
        return;
    std::lock_guard<std::mutex> lock(g_onDiskMutex);
    g_onDisk = line.mid(prefix.size()).section(u' ', 0, 0);
}

// The recorder's file while it is being written, as a killed recorder
// leaves it: what reached the disk plays, up to its last fragment, and is
// what the encoder last traced as on the disk.
TEST_F(JobsTest, RecorderFileCutOffWhileWrittenStillPlays)
{
    constexpr int kFps = 30, kFrames = 90;
    {
        std::lock_guard<std::mutex> lock(g_onDiskMutex);
        g_onDisk.clear();
    }
    platform::setTraceSink(&keepOnDisk);
    auto encoder = KerboVERef<KerboVEVideoEncoder>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
    ASSERT_TRUE(encoder->Initialize(recorderOption(out("live.mp4"), 160, 120, kFps).get()));
    // A still screen: each fragment is small, far less than a write buffer.
    NoiseFrames noise(160, 120, true);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(noise.Write(encoder.get(), double(i) / kFps));
    // The copy is taken with the encoder still open and its last fragment
    // in memory.
    ASSERT_TRUE(QFile::copy(out("live.mp4"), out("cut.mp4")));
    const int kept = framesIn(out("cut.mp4"));
    // The encoder holds no frame back, and a fragment is written with the
    // frame that completes it: less than a fragment is lost.
    const double fragmentFrames = double(kLiveFragmentMicroseconds) * kFps / 1e6;
    EXPECT_GT(kept, kFrames - fragmentFrames) << "the file written so far plays";
    platform::setTraceSink(nullptr);
    QString onDisk;
    {
        std::lock_guard<std::mutex> lock(g_onDiskMutex);
        onDisk = g_onDisk;
    }
    bool traced = false;
    const double seconds = onDisk.toDouble(&traced);
    ASSERT_TRUE(traced) << "no fragment was traced as on the disk: \"" << onDisk.toStdString() << '"';
    EXPECT_EQ(kept, std::lround(seconds * kFps)) << "traced " << seconds << " s on the disk";
    ASSERT_TRUE(encoder->Finish());
    EXPECT_EQ(framesIn(out("live.mp4")), kFrames);
}

// A file that may grow no more (a full disk, here a file-size limit) refuses
// frames while there is still room to close it: the file is whole, with
// every frame it took, and the refusal says why.
TEST_F(JobsTest, RecorderFileRefusesFramesBeforeTheDiskIsFull)
{
    constexpr int kFps = 30;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_FSIZE, &limit); }
    } restore{before};

    auto encoder = KerboVERef<KerboVEVideoEncoder>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
    ASSERT_TRUE(encoder->Initialize(recorderOption(out("full.mp4"), 160, 120, kFps).get()));
    const rlim_t limit = rlim_t(kLiveHeadroomBytes + 600 * 1024);
    rlimit small = before;
    small.rlim_cur = std::min(limit, before.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    NoiseFrames noise(160, 120);
    int taken = 0;
    while (taken < 3000 && noise.Write(encoder.get(), double(taken) / kFps))
        ++taken;
    ASSERT_LT(taken, 3000) << "the limit was never reached";
    EXPECT_GT(taken, 5);
    EXPECT_EQ(encoder->GetWriteError(), EFBIG);
    EXPECT_FALSE(noise.Write(encoder.get(), double(taken + 1) / kFps)) << "no frame is taken after the first refusal";
    EXPECT_TRUE(encoder->Finish()) << "the file is closed within the room kept for it";
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_LE(QFileInfo(out("full.mp4")).size(), qint64(limit));
    EXPECT_EQ(framesIn(out("full.mp4")), taken);
    const double duration =
        fixtures::probe(out("full.mp4")).value("format").toObject().value("duration").toString().toDouble();
    EXPECT_NEAR(duration, double(taken) / kFps, 1.5 / kFps);
}

// A picture handed in again unchanged is encoded from its first conversion,
// so the caller's bytes may be gone by then (a recorder's frame slot given
// back); any new bytes, a write through the sample or a turn is converted.
TEST_F(JobsTest, RecorderEncoderConvertsAPictureOnlyWhenItChanged)
{
    auto encoder = KerboVERef<KerboVEVideoEncoder>::adopt(GetKerboVedioEngine(EngineModel::Encoder)->CreateVideoEncoder());
    ASSERT_TRUE(encoder->Initialize(recorderOption(out("repeat.mp4")).get()));
    auto s = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(64, 48, 32, EngineModel::Encoder));
    std::vector<uint8_t> slot(size_t(s->GetLength()), 200);
    auto write = [&](double t) {
        s->SetTime(t);
        return encoder->WriteSample(0, s.get());
    };
    s->SetData(slot.data(), int64_t(slot.size()), false);
    ASSERT_EQ(static_cast<const KerboVEMediaSample&>(*s).GetBuffer(), slot.data()) << "shown in place, not copied";
    ASSERT_TRUE(write(0.0));
    std::fill(slot.begin(), slot.end(), 0); // the slot taken for the next capture
    ASSERT_TRUE(write(0.1));                // a repeat: still 200
    s->SetData(slot.data(), int64_t(slot.size()), false);
    ASSERT_TRUE(write(0.2)); // the same memory handed in anew: 0
    std::memset(s->GetBuffer(), 120, slot.size());
    ASSERT_TRUE(write(0.3));
    // Top half white, bottom half black, then the same bytes turned over.
    std::vector<uint8_t> halves(slot.size(), 0);
    std::fill(halves.begin(), halves.begin() + long(halves.size() / 2), 255);
    s->SetData(halves.data(), int64_t(halves.size()), true);
    ASSERT_TRUE(write(0.4));
    s->SetBottomUp(true);
    ASSERT_TRUE(write(0.5));
    ASSERT_TRUE(encoder->Finish());

    const struct {
        double t;
        int top, bottom;
    } frames[] = {{0.0, 200, 200}, {0.1, 200, 200}, {0.2, 0, 0}, {0.3, 120, 120}, {0.4, 255, 0}, {0.5, 0, 255}};
    for (const auto& f : frames) {
        int w = 0, h = 0;
        const std::vector<uint8_t> decoded = fixtures::referenceFrame(out("repeat.mp4"), f.t + 0.01, &w, &h);
        ASSERT_EQ(decoded.size(), size_t(64 * 48 * 4)) << f.t;
        EXPECT_NEAR(decoded[size_t(8 * 64 + 32) * 4 + 1], f.top, 12) << f.t;
        EXPECT_NEAR(decoded[size_t(40 * 64 + 32) * 4 + 1], f.bottom, 12) << f.t;
    }
}

// A produced picture nothing was drawn on reaches the encoder as the planes
// it was decoded from (its 32-bit rows may still be owed, never written),
// one drawn on as its rows; the planes are let go once the file is done.
TEST_F(JobsTest, UndrawnPicturesAreEncodedFromTheirPlanes)
{
    const int w = 64, h = 48;
    OutputFile file;
    VideoOutputSettings v;
    v.codecId = codecs::H264;
    v.width = w;
    v.height = h;
    v.frameRate = 10;
    v.parameter = 18;
    std::string error;
    ASSERT_TRUE(file.open(out("planes.mp4").toStdU16String(), &v, nullptr, &error)) << error;
    ASSERT_TRUE(file.takesYuv420());
    // Light above, dark below, neutral chroma, in rows wider than the picture.
    const int stride = w + 16, chromaStride = w / 2 + 8;
    auto bytes = std::make_shared<std::vector<uint8_t>>(size_t(stride) * h + 2 * size_t(chromaStride) * (h / 2), 128);
    for (int y = 0; y < h; ++y)
        std::memset(bytes->data() + size_t(y) * stride, y < h / 2 ? 200 : 40, size_t(w));
    auto planes = std::make_shared<SourcePlanes>();
    planes->data[0] = bytes->data();
    planes->data[1] = bytes->data() + size_t(stride) * h;
    planes->data[2] = planes->data[1] + size_t(chromaStride) * (h / 2);
    planes->stride[0] = stride;
    planes->stride[1] = planes->stride[2] = chromaStride;
    planes->width = w;
    planes->height = h;
    planes->keep = bytes;
    const std::weak_ptr<const void> held = bytes;
    bytes.reset();

    auto s = KerboVERef<KerboVEMediaSample>::adopt(CreateVideoSample(w, h, 32, EngineModel::Encoder));
    std::memset(s->GetBuffer(), 0, size_t(s->GetLength())); // black rows, unlike the planes
    s->SetSourcePlanes(planes);
    planes.reset();
    // Drawn on nowhere, everywhere (its black rows), then nowhere again.
    const int drawnRows[] = {0, h, 0};
    for (int n = 0; n < 3; ++n) {
        s->SetChangedRows(0, drawnRows[n]);
        ASSERT_TRUE(file.writeVideo(*s, n, &error)) << error;
    }
    s = KerboVERef<KerboVEMediaSample>();
    ASSERT_TRUE(file.finish(&error)) << error;
    EXPECT_TRUE(held.expired()) << "the encoder still holds the planes";

    const struct {
        int top, bottom;
    } shown[] = {{214, 28}, {0, 0}, {214, 28}};
    for (int n = 0; n < 3; ++n) {
        int fw = 0, fh = 0;
        const std::vector<uint8_t> decoded = fixtures::referenceFrame(out("planes.mp4"), n / 10.0 + 0.01, &fw, &fh);
        ASSERT_EQ(decoded.size(), size_t(w * h * 4)) << n;
        EXPECT_NEAR(decoded[size_t(8 * w + 32) * 4 + 1], shown[n].top, 12) << n;
        EXPECT_NEAR(decoded[size_t(40 * w + 32) * 4 + 1], shown[n].bottom, 12) << n;
    }
}

} // namespace

// Composed frames waiting for the encoder: enough to ride over a slow frame,
// but bounded in memory at any size (a 4K frame alone is 33 MB).
TEST(MergeJobQueue, WaitingFramesStayWithinTheirBounds)
{
    const struct {
        int w, h;
        std::size_t frames;
    } cases[] = {{1920, 1080, 7}, {2560, 1440, 3}, {3840, 2160, 1}, {16384, 16384, 1}, {640, 360, 12}, {0, 0, 12}, {-5, 7, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(composedFramesWaiting(c.w, c.h), c.frames) << c.w << "x" << c.h;
}
