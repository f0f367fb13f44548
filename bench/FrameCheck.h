#pragma once
// What the benchmarks that make frames check them with: one frame as
// ffmpeg gives it (rgb24, top row first) and the PSNR between two frames, so
// a faster road that composes the wrong picture shows in the same run.
#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>

namespace bench {

// The editor's files, and an HD camera's, are BT.709 in limited range and
// tagged so; the inputs made from RGB pictures are made alike. Untagged, a
// decoder guesses: the editor and melt take BT.709 for an HD picture,
// ffmpeg's scaler BT.601, and the reference pictures would not be those
// the file holds.
inline const QString kToHdYuv = QStringLiteral("scale=out_color_matrix=bt709:out_range=tv,format=yuv420p");
inline const QStringList kHdYuvTags{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                    "-color_range", "tv"};
// An input's encoding arguments for its pictures in those colours.
inline QStringList hdYuvInput()
{
    return QStringList{"-vf", kToHdYuv} + kHdYuvTags;
}

// The first frame out of `graph` (a filter graph over the inputs, its
// output unnamed), as rgb24 bytes of w x h (or with yuv420p its three
// planes, one after the other); empty when ffmpeg fails.
inline QByteArray ffmpegFrame(const QStringList& inputs, const QString& graph, int w, int h,
                              const QString& pixelFormat = QStringLiteral("rgb24"))
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin"} + inputs
                                          + QStringList{"-filter_complex", graph + QStringLiteral(",format=") + pixelFormat,
                                                        "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype size = pixelFormat == QLatin1String("yuv420p")
                               ? qsizetype(w) * h + 2 * qsizetype((w + 1) / 2) * ((h + 1) / 2)
                               : qsizetype(w) * h * 3;
    return out.size() == size ? out : QByteArray();
}

// Frame n of a video file, as ffmpeg decodes it.
inline QByteArray decodedFrame(const QString& path, int n, int w, int h)
{
    return ffmpegFrame({"-i", path}, QStringLiteral("[0:v]trim=start_frame=%1:end_frame=%2").arg(n).arg(n + 1), w, h);
}

// Over all three channels; infinite for equal frames, 0 when they cannot be
// compared.
inline double psnr(const QByteArray& a, const QByteArray& b)
{
    if (a.isEmpty() || a.size() != b.size())
        return 0;
    double sum = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
        sum += d * d;
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * double(a.size()) / sum);
}

// Prints the frame's PSNR against its reference; false below `least`.
inline bool checkFrame(const char* what, const QByteArray& ours, const QByteArray& reference, double least = 35)
{
    const double db = psnr(ours, reference);
    const bool ok = db >= least;
    if (ours.isEmpty() || reference.isEmpty())
        std::printf("%-34s WRONG    no frame to compare (%s)\n", what, ours.isEmpty() ? "ours" : "reference");
    else
        std::printf("%-34s %s  PSNR %6.2f dB (at least %.0f)\n", what, ok ? "checked" : "WRONG  ", db, least);
    return ok;
}

// Frame n of a made file, decoded by ffmpeg.
inline std::function<QByteArray(int)> fileFrames(const QString& path, int w = 1920, int h = 1080)
{
    return [path, w, h](int n) { return decodedFrame(path, n, w, h); };
}

// The pictures the benchmarks' reference timeline should give, from ffmpeg on the same inputs
// with the logo laid over: a frame of each clip and the middle of the
// dissolve.  The dissolve shows the outgoing clip's last frame held over
// the incoming clip's first half and the incoming clip's first frame held
// before it begins, so ffmpeg's inputs are padded the same way before its
// cross-fade.
struct TimelinePictures {
    int frameA = 15, frameB = 0, middle = 0;
    QByteArray a, b, dissolve;
    bool dissolves_ = false;
    // fit: a filter chain (",scale=...") that brings the clips' frames to
    // the output size, empty where they have it; an empty logo is left out.
    TimelinePictures(const QString& clipA, const QString& clipB, const QString& logo, double length, double cut,
                     bool dissolves, const QString& fit = QString(), QSize size = QSize(1920, 1080))
    {
        const int c = int(std::lround(cut * 30));
        frameB = std::min(c + 30, int(std::lround(length * 30)) - 1);
        middle = c;
        const QStringList inputs =
            QStringList{"-i", clipA, "-i", clipB} + (logo.isEmpty() ? QStringList() : QStringList{"-i", logo});
        // The logo is laid over in RGB, as the compositor does: through a
        // 4:2:0 frame it would be converted to ffmpeg's BT.601 and back from
        // the clips' BT.709.
        const QString logoOver = logo.isEmpty()
                                     ? QStringLiteral(",setpts=PTS-STARTPTS")
                                     : QStringLiteral(",setpts=PTS-STARTPTS[v];[v][2:v]overlay=100:100:format=rgb");
        const int w = size.width(), h = size.height();
        a = ffmpegFrame(inputs,
                               QStringLiteral("[0:v]trim=start_frame=%1:end_frame=%2").arg(frameA).arg(frameA + 1)
                                   + fit + logoOver,
                               w, h);
        b = ffmpegFrame(inputs,
                               QStringLiteral("[1:v]trim=start_frame=%1:end_frame=%2").arg(frameB - c).arg(frameB - c + 1)
                                   + fit + logoOver,
                               w, h);
        dissolves_ = dissolves;
        if (!dissolves)
            return;
        dissolve = ffmpegFrame(
            inputs,
            QStringLiteral("[0:v]trim=end_frame=%1%4,tpad=stop_mode=clone:stop_duration=1[x];"
                           "[1:v]null%4,tpad=start_mode=clone:start_duration=0.5[y];"
                           "[x][y]xfade=transition=fade:duration=1:offset=%2,trim=start_frame=%1:end_frame=%3")
                    .arg(c)
                    .arg(cut - 0.5)
                    .arg(c + 1)
                    .arg(fit)
                + logoOver,
            w, h);
    }
    // Prints each comparison; false when one is below 35 dB.
    bool check(const char* who, const std::function<QByteArray(int)>& ours) const
    {
        const QString w = QString::fromLatin1(who);
        bool ok = checkFrame(qPrintable(w + QStringLiteral(" clip A frame ") + QString::number(frameA)),
                                    ours(frameA), a);
        ok = checkFrame(qPrintable(w + QStringLiteral(" clip B frame ") + QString::number(frameB)),
                               ours(frameB), b)
            && ok;
        if (dissolves_)
            ok = checkFrame(qPrintable(w + QStringLiteral(" dissolve middle ") + QString::number(middle)),
                                   ours(middle), dissolve)
                && ok;
        return ok;
    }
};

} // namespace bench
