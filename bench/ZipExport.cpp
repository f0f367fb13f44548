// Packing a project with its media into one zip: our archive writer on
// generated media (incompressible bytes, as encoded video is, stored
// without deflate as the export stores media) and a small project file
// (deflated), beside `cp` of the same files into a folder on the same disk.
// Our writer syncs the archive before renaming it into place, so `cp`
// followed by `sync` of the copies is printed too, the like-for-like row.
// VELMORA_BENCH_ZIP_MB sets the media size (default 1024) and
// VELMORA_BENCH_ROUNDS the rounds (default 5); ours and the references take
// turns each round, and the shortest and the median of each are printed, so
// a burst of other work on a shared machine shows as a gap between them.
#include "BenchClock.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kClips = 8;

int mediaMegabytes()
{
    const char* s = std::getenv("VELMORA_BENCH_ZIP_MB");
    const int v = s ? std::atoi(s) : 1024;
    return v >= kClips ? v : 1024;
}

int rounds()
{
    const char* s = std::getenv("VELMORA_BENCH_ROUNDS");
    const int v = s ? std::atoi(s) : 5;
    return v >= 1 ? v : 5;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool writeNoise(const QString& path, std::int64_t bytes, std::uint64_t seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<std::uint64_t> block(std::size_t(1) << 19); // 4 MB
    std::uint64_t x = seed | 1;
    for (std::int64_t left = bytes; left > 0;) {
        for (std::uint64_t& v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        const qint64 n = std::min<qint64>(left, qint64(block.size() * sizeof(std::uint64_t)));
        if (f.write(reinterpret_cast<const char*>(block.data()), n) != n)
            return false;
        left -= n;
    }
    return f.flush();
}

QByteArray projectText(int clips)
{
    QByteArray text = "{\n  \"bin\": [\n";
    for (int i = 0; i < clips; ++i)
        text += "    {\"src\": \"clip" + QByteArray::number(i) + ".mp4\", \"duration\": 120.0},\n";
    for (int i = 0; i < 4000; ++i)
        text += "    {\"track\": " + QByteArray::number(i % 12) + ", \"start\": " + QByteArray::number(i * 0.5, 'f', 3)
              + ", \"end\": " + QByteArray::number(i * 0.5 + 0.4, 'f', 3) + "},\n";
    return text + "  ]\n}\n";
}

bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const int megabytes = mediaMegabytes();
    const std::int64_t clipBytes = std::int64_t(megabytes) * 1000000 / kClips;
    const QString media = dir.filePath(QStringLiteral("media"));
    QDir().mkpath(media);
    std::vector<platform::ZipEntrySource> entries;
    QStringList sources;
    const QString project = QDir(media).filePath(QStringLiteral("Bench.vmpx"));
    {
        QFile f(project);
        if (!f.open(QIODevice::WriteOnly) || f.write(projectText(kClips)) < 0)
            return 1;
    }
    entries.push_back({project, QStringLiteral("Bench.vmpx"), true});
    sources << project;
    for (int i = 0; i < kClips; ++i) {
        const QString name = QStringLiteral("clip%1.mp4").arg(i);
        const QString path = QDir(media).filePath(name);
        if (!writeNoise(path, clipBytes, 0x9e3779b97f4a7c15ull * std::uint64_t(i + 1)))
            return 1;
        entries.push_back({path, name, false});
        sources << path;
    }
    double total = 0;
    for (const QString& s : sources)
        total += double(QFileInfo(s).size());
    const double mb = total / 1e6;

    const QString zipPath = dir.filePath(QStringLiteral("Bench.zip"));
    const QString copies = dir.filePath(QStringLiteral("copies"));
    QStringList copied;
    for (const QString& s : sources)
        copied << QDir(copies).filePath(QFileInfo(s).fileName());

    // CPU seconds of the last run of each side: a writer bound by the disk
    // spends far less of them than its wall time.
    double cpuOurs = 0, cpuCopy = 0;
    auto ours = [&]() -> double {
        QFile::remove(zipPath);
        const double c0 = bench::cpuSeconds(RUSAGE_SELF);
        const double t0 = bench::now();
        QString error;
        if (!platform::writeZipArchive(zipPath, entries, &error)) {
            std::fprintf(stderr, "export failed: %s\n", error.toUtf8().constData());
            return -1;
        }
        const double t = bench::now() - t0;
        cpuOurs = bench::cpuSeconds(RUSAGE_SELF) - c0;
        return t;
    };
    auto copy = [&](bool synced) -> double {
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        const double c0 = bench::cpuSeconds(RUSAGE_CHILDREN);
        const double t0 = bench::now();
        if (!runTool(QStringLiteral("cp"), QStringList(sources) << copies))
            return -1;
        if (synced && !runTool(QStringLiteral("sync"), copied))
            return -1;
        const double t = bench::now() - t0;
        cpuCopy = bench::cpuSeconds(RUSAGE_CHILDREN) - c0;
        return t;
    };

    std::vector<double> timesOurs, timesCp, timesCpSync, cpuTimesOurs, cpuTimesCp;
    for (int i = 0; i < rounds(); ++i) {
        const double a = ours();
        cpuTimesOurs.push_back(cpuOurs);
        const double b = copy(false);
        cpuTimesCp.push_back(cpuCopy);
        const double c = copy(true);
        if (a < 0 || b < 0 || c < 0)
            return 1;
        timesOurs.push_back(a);
        timesCp.push_back(b);
        timesCpSync.push_back(c);
    }
    QDir(copies).removeRecursively();
    const double minOurs = *std::min_element(timesOurs.begin(), timesOurs.end()), medOurs = median(timesOurs);
    std::printf("load %.2f, %d files, %.0f MB, archive %.0f MB, %d rounds\n", bench::loadAverage(),
                int(sources.size()), mb, double(QFileInfo(zipPath).size()) / 1e6, int(timesOurs.size()));
    std::printf("%-11s %9s %9s %9s %9s %12s %12s\n", "", "min s", "median s", "MB/s", "MB/s med", "ours vs min",
                "ours vs med");
    auto row = [&](const char* name, const std::vector<double>& t) {
        const double lo = *std::min_element(t.begin(), t.end()), mid = median(t);
        std::printf("%-11s %9.3f %9.3f %9.1f %9.1f %12.2f %12.2f\n", name, lo, mid, mb / lo, mb / mid, lo / minOurs,
                    mid / medOurs);
    };
    row("zip export", timesOurs);
    row("cp", timesCp);
    row("cp + sync", timesCpSync);
    std::printf("CPU seconds, median: zip export %.3f, cp %.3f\n", median(cpuTimesOurs), median(cpuTimesCp));
    return 0;
}
