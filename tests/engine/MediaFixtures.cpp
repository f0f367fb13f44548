#include "MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <mutex>

namespace fixtures {

namespace {
std::mutex g_mutex; // guards the fixture map

QTemporaryDir& dir()
{
    static QTemporaryDir d;
    return d;
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

QString folder()
{
    return dir().path();
}

QString make(const QString& name, const QStringList& args)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    static std::map<QString, QString> made;
    auto it = made.find(name);
    if (it != made.end())
        return it->second;
    const QString path = dir().filePath(name);
    QStringList all{"-hide_banner", "-loglevel", "error", "-y"};
    all << args << path;
    if (!run("ffmpeg", all))
        return {};
    made[name] = path;
    return path;
}

QString cfrWithSound()
{
    return make("cfr.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p", "-c:a", "aac",
                            "-shortest"});
}

QString cfrBt709()
{
    // The same stream, its header saying BT.709 (the engine's own colour).
    return make("cfr709.mp4", {"-i", cfrWithSound(), "-c", "copy", "-bsf:v",
                               "h264_metadata=colour_primaries=1:transfer_characteristics=1:matrix_coefficients=1"});
}

const std::vector<ColourClip>& colourClips()
{
    // 1080p, more saturated than the test picture, where HDR and gamut tell.
    static const std::vector<ColourClip> clips = [] {
        const QString vivid = "hue=s=1.8";
        const QStringList hevc10 = {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error",
                                    "-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-colorspace", "bt2020nc"};
        const QStringList h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"};
        // Linear light, BT.709 primaries, Hable's curve, BT.709.
        const QString toneMapped = "zscale=w=%1:h=%2:t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                   "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv";
        // zimg's own HLG conversion, its reference white at SDR white.
        const QString hlgWhite = "zscale=w=%1:h=%2:npl=203:p=bt709:t=bt709:m=bt709:r=tv";
        const QString toBt709 = "scale=%1:%2:flags=bicubic:out_color_matrix=bt709:out_range=tv";
        return std::vector<ColourClip>{
            {"hlg.mp4", QStringList{"-vf", vivid} + hevc10 + QStringList{"-color_trc", "arib-std-b67"}, hlgWhite, true},
            {"pq.mp4", QStringList{"-vf", vivid} + hevc10 + QStringList{"-color_trc", "smpte2084"}, toneMapped, true},
            {"bt2020.mp4", QStringList{"-vf", vivid} + hevc10 + QStringList{"-color_trc", "bt2020-10"},
             "zscale=w=%1:h=%2:p=bt709:t=bt709:m=bt709:r=tv", true},
            {"bt601.mp4",
             h264 + QStringList{"-vf", vivid + ",scale=out_color_matrix=bt601", "-pix_fmt", "yuv420p", "-colorspace",
                                "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m"},
             toBt709, false},
            {"fullrange.mp4",
             h264 + QStringList{"-vf", vivid + ",scale=out_color_matrix=bt709:out_range=pc", "-pix_fmt", "yuvj420p",
                                "-colorspace", "bt709", "-color_range", "pc"},
             toBt709, false},
        };
    }();
    return clips;
}

QString ColourClip::path() const
{
    return make(QString("colour-") + name,
                QStringList{"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=0.4"} + encode);
}

QString ColourClip::reference(int width, int height) const
{
    return conversion.arg(width).arg(height);
}

QString ColourClip::pictureReference(int width, int height) const
{
    // zimg makes no 4:2:0 picture of an odd size: such a one is 4:4:4.
    if (zscaled)
        return reference(width, height) + ((width | height) & 1 ? ",format=yuv444p" : ",format=yuv420p") +
               ",scale=in_color_matrix=bt709:in_range=tv,format=bgra";
    return QString("scale=%1:%2:flags=area,format=bgra").arg(width).arg(height);
}

QString sdrPicture()
{
    // Softened as a camera's picture is: the pattern's one-pixel edges of
    // saturated colour give 4:2:0 planes outside any gamut, which each road
    // clips its own way.
    return make("sdr-picture.mp4", {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=0.4,gblur=sigma=1.5",
                                    "-c:v",
                                    "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", "-colorspace",
                                    "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"});
}

QString hlgFromSdr()
{
    // BT.2408's display-light mapping: the SDR picture through BT.1886 to
    // light with its white at 203 cd/m², into BT.2020 primaries, through
    // HLG's inverse EOTF for a 1000 cd/m² display (zimg's, with that
    // nominal peak). Its white is then 75 % HLG.
    return make("hlg-from-sdr.mp4",
                {"-i", sdrPicture(), "-vf",
                 "zscale=t=arib-std-b67:p=bt2020:m=bt2020nc:r=tv:npl=203,format=yuv420p10le", "-c:v", "libx265",
                 "-preset", "ultrafast", "-x265-params", "log-level=error:lossless=1", "-color_primaries", "bt2020",
                 "-colorspace", "bt2020nc", "-color_trc", "arib-std-b67", "-color_range", "tv"});
}

QString portraitHlg()
{
    // A camera's picture carried into HLG as hlgFromSdr is, stored
    // landscape as a phone stores it, and a display matrix that turns it
    // upright: the command writes "rotate" as one where it copies the
    // stream (see rotated90).
    const QString stored = make(
        "landscape-hlg.mp4",
        {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=0.4,gblur=sigma=1.5", "-vf",
         "format=yuv420p,zscale=tin=709:pin=709:min=709:rin=limited:t=arib-std-b67:p=bt2020:m=bt2020nc:r=tv:npl=203,"
         "format=yuv420p10le",
         "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error", "-color_primaries", "bt2020",
         "-colorspace", "bt2020nc", "-color_trc", "arib-std-b67", "-color_range", "tv"});
    return make("portrait-hlg.mp4", {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=270"});
}

QString vfr()
{
    // Frames at 0, 0.1, 0.15, 0.5, ... : setpts bends the times.
    return make("vfr.mkv", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=2", "-vf",
                            "setpts='(N*0.1+if(gt(N,5),0.3,0))/TB'", "-fps_mode", "passthrough", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString rotated90()
{
    // The command turns a "rotate" value into a counter-clockwise display
    // matrix: 270 there is a quarter turn clockwise.
    const QString source = cfrWithSound();
    return make("rotated.mp4", {"-i", source, "-t", "1", "-an", "-c", "copy", "-metadata:s:v:0", "rotate=270"});
}

QString veryShort()
{
    return make("short.mp4", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v", "1", "-c:v",
                              "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString soundOnly()
{
    return make("sound.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2", "-c:a", "aac"});
}

QString halfSilent()
{
    return make("half.wav", {"-f", "lavfi", "-i", "aevalsrc='if(gte(t,1),0.5*sin(2*PI*440*t),0)':s=44100:d=2",
                             "-c:a", "pcm_s16le"});
}

QString stillPicture()
{
    return make("still.png", {"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1"});
}

QString animatedGif()
{
    return make("anim.gif", {"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=10:duration=1"});
}

namespace {
// The first half of a file's bytes, written once.
QString firstHalfOf(const QString& source, const QString& name)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const QString path = dir().filePath(name);
    if (!QFile::exists(path)) {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = in.readAll();
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return {};
        out.write(bytes.left(bytes.size() / 2));
    }
    return path;
}
} // namespace

QString truncated()
{
    return firstHalfOf(cfrWithSound(), QStringLiteral("truncated.mp4"));
}

QString truncatedIndexFirst()
{
    const QString whole = make("indexfirst.mp4", {"-i", cfrWithSound(), "-c", "copy", "-movflags", "+faststart"});
    return firstHalfOf(whole, QStringLiteral("truncated-indexfirst.mp4"));
}

QString notMedia()
{
    const QString path = dir().filePath("notes.mp4");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("This is not a video at all, only some words.\n");
    return path;
}

std::u16string u16(const QString& s)
{
    return s.toStdU16String();
}

namespace {
struct DecodedFile {
    int width = 0, height = 0;
    std::vector<double> times;
    QByteArray pixels; // top-down BGRA frames, one after the other
};

// Every frame of a file with its time, decoded once per process.
const DecodedFile* decodeAll(const QString& path)
{
    static std::mutex m; // guards cache
    static std::map<QString, DecodedFile> cache;
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(path);
    if (it != cache.end())
        return &it->second;
    DecodedFile d;
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                         "stream=width,height,color_space:frame=best_effort_timestamp_time", "-of", "json", path},
             &out))
        return nullptr;
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    const QJsonObject st = o.value("streams").toArray().at(0).toObject();
    d.width = st.value("width").toInt();
    d.height = st.value("height").toInt();
    for (const QJsonValue& f : o.value("frames").toArray())
        d.times.push_back(f.toObject().value("best_effort_timestamp_time").toString().toDouble());
    // ffmpeg reads a stream that states no matrix as BT.601 at every size;
    // players (and the engine) read one of 720 lines or more as BT.709.
    const QString matrix = st.value("color_space").toString();
    const bool readAsHd = (matrix.isEmpty() || matrix == "unknown") && d.height >= 720;
    QStringList args{"-hide_banner", "-loglevel", "error", "-i", path, "-fps_mode", "passthrough"};
    if (readAsHd)
        args << "-vf" << "scale=in_color_matrix=bt709";
    args << "-f" << "rawvideo" << "-pix_fmt" << "bgra" << "-";
    if (!run("ffmpeg", args, &d.pixels))
        return nullptr;
    return &(cache[path] = std::move(d));
}
} // namespace

std::vector<uint8_t> referenceFrame(const QString& path, double t, int* width, int* height)
{
    const DecodedFile* d = decodeAll(path);
    if (!d || d->times.empty())
        return {};
    *width = d->width;
    *height = d->height;
    const qsizetype frameBytes = qsizetype(d->width) * d->height * 4;
    // Times relative to the first frame, as the engine counts them.
    size_t pick = 0;
    for (size_t i = 0; i < d->times.size(); ++i)
        if (d->times[i] - d->times[0] <= t + 1e-9)
            pick = i;
    if (frameBytes <= 0 || d->pixels.size() < qsizetype(pick + 1) * frameBytes)
        return {};
    const char* p = d->pixels.constData() + pick * frameBytes;
    return std::vector<uint8_t>(p, p + frameBytes);
}

double psnr(const KerboVE::KerboVEMediaSample& s, const std::vector<uint8_t>& reference)
{
    const int w = s.GetWidth(), h = s.GetHeight();
    if (reference.size() != size_t(w) * h * 4)
        return 0;
    double sum = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = s.Row(s.IsBottomUp() ? h - 1 - y : y);
        const uint8_t* ref = reference.data() + size_t(y) * w * 4;
        for (int x = 0; x < w * 4; ++x) {
            if (x % 4 == 3)
                continue;
            const double d = double(row[x]) - ref[x];
            sum += d * d;
        }
    }
    const double mse = sum / (double(w) * h * 3);
    return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

QJsonObject probe(const QString& path)
{
    QByteArray out;
    if (!run("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                         "stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels:"
                         "format=duration,format_name",
                         "-of", "json", path},
             &out))
        return {};
    return QJsonDocument::fromJson(out).object();
}

QJsonObject streamOf(const QJsonObject& probed, const QString& kind)
{
    for (const QJsonValue& v : probed.value("streams").toArray())
        if (v.toObject().value("codec_type").toString() == kind)
            return v.toObject();
    return {};
}

QStringList filesIn(const QString& path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace fixtures
