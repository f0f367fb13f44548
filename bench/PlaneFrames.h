#pragma once
// Frames compared in the encoder's own 8-bit 4:2:0 (bench::psnr over all
// their samples): through RGB both sides would be clipped to its gamut
// alike, which hides a difference in saturated colours.  Several frames
// come out of one ffmpeg pass, as a 4K timeline is too long to decode
// again for each.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

namespace bench {

// Frames `wanted` of the unnamed output of `graph` (over `inputs`), each
// w x h yuv420p planes; a frame ffmpeg does not give is missing.
inline std::map<int, QByteArray> planeFrames(const QStringList& inputs, const QString& graph, const std::set<int>& wanted,
                                             int w, int h)
{
    std::map<int, QByteArray> frames;
    if (wanted.empty())
        return frames;
    QStringList picks;
    for (int n : wanted)
        picks << QStringLiteral("eq(n\\,%1)").arg(n);
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{"-v", "error", "-nostdin"} + inputs
                + QStringList{"-filter_complex",
                              graph + QStringLiteral(",trim=end_frame=%1,select='%2',format=yuv420p")
                                          .arg(*wanted.rbegin() + 1)
                                          .arg(picks.join(u'+')),
                              "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    if (!p.waitForFinished(1800000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return frames;
    const QByteArray all = p.readAllStandardOutput();
    const qsizetype size = qsizetype(w) * h * 3 / 2;
    auto n = wanted.begin();
    for (qsizetype at = 0; at + size <= all.size() && n != wanted.end(); at += size, ++n)
        frames[*n] = all.mid(at, size);
    return frames;
}

// Frames of a video file as it decodes.
inline std::map<int, QByteArray> filePlaneFrames(const QString& path, const std::set<int>& wanted, int w, int h)
{
    return planeFrames({"-i", path}, QStringLiteral("[0:v]null"), wanted, w, h);
}

// The means a viewer's RGB shows (BT.601, limited range, each colour
// sample for its 2x2 block, clipped to 0..255) and the mean luma.
struct PlaneMeans {
    double r = 0, g = 0, b = 0, y = 0;
    bool known = false;
};

inline PlaneMeans planeMeans(const QByteArray& frame, int w, int h)
{
    PlaneMeans m;
    if (frame.size() != qsizetype(w) * h * 3 / 2)
        return m;
    const auto* yp = reinterpret_cast<const std::uint8_t*>(frame.constData());
    const std::uint8_t* up = yp + qsizetype(w) * h;
    const std::uint8_t* vp = up + qsizetype(w / 2) * (h / 2);
    double r = 0, g = 0, b = 0, y = 0;
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            const double l = 1.164383 * (double(yp[qsizetype(row) * w + x]) - 16);
            const double u = double(up[qsizetype(row / 2) * (w / 2) + x / 2]) - 128;
            const double v = double(vp[qsizetype(row / 2) * (w / 2) + x / 2]) - 128;
            y += yp[qsizetype(row) * w + x];
            r += std::clamp(std::round(l + 1.596027 * v), 0.0, 255.0);
            g += std::clamp(std::round(l - 0.391762 * u - 0.812968 * v), 0.0, 255.0);
            b += std::clamp(std::round(l + 2.017232 * u), 0.0, 255.0);
        }
    const double n = double(w) * h;
    m.r = r / n;
    m.g = g / n;
    m.b = b / n;
    m.y = y / n;
    m.known = true;
    return m;
}

} // namespace bench
