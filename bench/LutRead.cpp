// Reading colour tables: our reader on generated 33- and 65-point .cube
// files and a 64-point .3dl, beside ffmpeg's lut3d filter loading the same
// files (an ffmpeg run of one small frame through lut3d, less the same run
// without it, so start-up and the frame do not count).  Prints the
// milliseconds and megabytes per second of each and our time over
// ffmpeg's; each figure is the best of five runs, with the load average.
// ffmpeg's .3dl reader takes 17-point tables only: the 17-point file is
// the like-for-like row, and for the 64-point one ffmpeg reads only the
// first 17³ lines, which the row says.
#include "BenchClock.h"
#include "pimage/CLUTFileReader.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

QString writeCube(const QString& folder, int n)
{
    const QString path = QStringLiteral("%1/grade%2.cube").arg(folder).arg(n);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("TITLE \"bench\"\nLUT_3D_SIZE " + QByteArray::number(n) + "\n");
    QByteArray line;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                line = QByteArray::number(r / double(n - 1), 'f', 6) + ' ' + QByteArray::number(g / double(n - 1), 'f', 6)
                       + ' ' + QByteArray::number(b / double(n - 1), 'f', 6) + '\n';
                f.write(line);
            }
    return path;
}

QString writeThreeDl(const QString& folder, int n)
{
    const QString path = QStringLiteral("%1/grade%2.3dl").arg(folder).arg(n);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray shaper;
    for (int i = 0; i < n; ++i)
        shaper += QByteArray::number(i * 1023 / (n - 1)) + ' ';
    f.write(shaper + "\n");
    for (int r = 0; r < n; ++r)
        for (int g = 0; g < n; ++g)
            for (int b = 0; b < n; ++b)
                f.write(QByteArray::number(r * 4095 / (n - 1)) + ' ' + QByteArray::number(g * 4095 / (n - 1)) + ' '
                        + QByteArray::number(b * 4095 / (n - 1)) + '\n');
    return path;
}

double bestOf(int runs, const std::function<bool()>& run)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double t0 = bench::now();
        if (!run())
            return -1;
        const double t = bench::now() - t0;
        best = best < 0 ? t : std::min(best, t);
    }
    return best;
}

bool runFfmpeg(const QString& lut)
{
    QStringList args = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QStringLiteral("color=size=16x16:rate=1:duration=1"),
                        QStringLiteral("-frames:v"), QStringLiteral("1")};
    if (!lut.isEmpty())
        args << QStringLiteral("-vf") << QStringLiteral("lut3d=file=%1").arg(lut);
    args << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString files[] = {writeCube(dir.path(), 33), writeCube(dir.path(), 65), writeThreeDl(dir.path(), 17),
                             writeThreeDl(dir.path(), 64)};
    const double bare = bestOf(5, [] { return runFfmpeg(QString()); });
    std::printf("load %.2f\n", bench::loadAverage());
    std::printf("%-16s %10s %10s %12s %10s\n", "file", "ours ms", "MB/s", "ffmpeg ms", "ratio");
    for (const QString& path : files) {
        const double mb = double(QFileInfo(path).size()) / 1e6;
        const double ours = bestOf(5, [&path] {
            pimage::LutTable table;
            pimage::LutReadResult r{};
            return pimage::CLUTFileReader::Read(path, table, &r) && r == pimage::LutReadResult::Ok;
        });
        const double withLut = bare >= 0 ? bestOf(5, [&path] { return runFfmpeg(path); }) : -1;
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        if (withLut < 0) {
            std::printf("%-16s %10.2f %10.1f %12s %10s\n", name.constData(), ours * 1e3, mb / ours, "not loaded", "-");
            continue;
        }
        const double theirs = std::max(withLut - bare, 1e-6);
        const bool partial = path.endsWith(QStringLiteral("grade64.3dl"));
        std::printf("%-16s %10.2f %10.1f %12.2f %10.2f%s\n", name.constData(), ours * 1e3, mb / ours, theirs * 1e3,
                    ours / theirs, partial ? "  (ffmpeg reads 17^3 of its lines)" : "");
    }
    return 0;
}
