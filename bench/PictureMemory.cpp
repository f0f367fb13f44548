// The editor's peak resident memory while it opens a project of real-sized
// pictures and settles: slideshows of 12-megapixel JPEGs (one photo many
// times, and as many different photos), 10,000 clips of a 320x180 PNG, 200
// clips cut from five 4K H.264 files, 100 clips of a 24-megapixel DNG and
// 100 clips of as many different ones, and 200 clips of 200 real
// 12-megapixel photos of seven kinds (JPEG, EXIF portraits, HEIC, WebP, grey
// JPEG, PNG: see RealPhotos.h; skipped, with the package to install, when
// the photographs are not there).
// Each project is written here, then opened by the real velmora-editor
// (offscreen, private settings) under /usr/bin/time, which gives the peak;
// beside it, the peak of the editor and its picture decoder helpers
// together (their proportional sets, sampled at once);
// the editor is asked to end after VELMORA_BENCH_SETTLE seconds (25).
// Printed beside each: the same editor opening 100 clips of a 64x36 picture,
// the figure the big-project bench was tuned on.  Also the seconds from the
// editor's start until the project is in its window (the editor's trace
// says when).  VELMORA_BENCH_ROUNDS rounds (5), min and median;
// VELMORA_BENCH_CASES names the cases to run (comma-separated; default all
// but "table" and "dng100", whose photos take 4.8 GB), VELMORA_EDITOR
// another editor to run, VELMORA_BENCH_KEEP a folder to keep the projects
// in.  The "table" case: projects of N
// different photos of M megapixels, one clip each, for N in
// VELMORA_BENCH_TABLE_COUNTS (10,50,200,1000) and M in
// VELMORA_BENCH_TABLE_MP (3,12,24); the photos of one size are made by
// ffmpeg (its test pattern, every frame a different picture) and removed
// before the next size.
//
// VELMORA_BENCH_PLAY=N: the editor plays instead (cases jpeg200 and video5
// unless named), on an X display of its own (1600x1000, the bench starts
// again under tests/common/private-display.sh): Space once the project is
// in its window, Space again after N seconds or at the timeline's end, and
// the editor's own line about the play read back (frames shown, composed,
// late, ticks without a frame, the canvas size), with the editor's CPU
// while it played and its peak resident memory (opening and playing).  Clips last VELMORA_BENCH_CLIP_SECONDS (0.5 s while
// playing, 2 otherwise).  Beside it, ffmpeg at real time (-re) decoding the
// same cuts and scaling them to the canvas size, its CPU and how far it
// fell behind real time.
#include "BenchClock.h"
#include "EditorRun.h"
#include "RealPhotos.h"
#include "common/PhotoFixtures.h"
#include "common/SavedProject.h"
#include "core/CFrameRateTable.h"
#include "core/COptions.h"
#include "document/CElementFactory.h"
#include "document/ProjectFileReader.h"
#include "model/CMediaInfo.h"
#include "plugins/RawFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <json/value.h>
#include <vector>

#ifndef VELMORA_EDITOR_PATH
#define VELMORA_EDITOR_PATH ""
#endif
#ifndef VELMORA_SOURCE_DIR
#define VELMORA_SOURCE_DIR ""
#endif
#include <unistd.h>

namespace {

int envInt(const char* name, int fallback)
{
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

bool writePhoto(const QString& path, QSize size, int seed)
{
    return PhotoLike(size, seed).save(path, path.endsWith(QLatin1String(".png")) ? "PNG" : "JPEG", 90);
}

bool writeVideo(const QString& path, int seed)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=3840x2160:rate=30:duration=10,hue=h=%1").arg(seed * 60),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

struct Case {
    const char* name;
    const char* what;
    int clips;
    int tracks;
    QStringList media; // clip i shows media[i % size]
    double clipSeconds = 2.0;
    double sourceLength = 0; // video: clips are cut from 0..sourceLength
    int mediaType = 0;       // the bin entries' kind (0: the file's extension says)
};

// Where clip i of the case starts in its video: each file's cuts follow on
// from its previous one.
double sourceBegin(const Case& c, int i)
{
    return std::fmod((i / c.media.size()) * c.clipSeconds, c.sourceLength - c.clipSeconds);
}

// The project of the case saved as the editor saves one.
bool writeProject(const Case& c, const QString& path, COptions& options)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    Json::Value bin(Json::objectValue);
    for (int i = 0; i < c.media.size(); ++i) {
        bin["mediabin"].append(Json::Value(Json::objectValue));
        bin["mediabin"][i]["src"] = c.media[i].toStdString();
        if (c.mediaType != 0)
            bin["mediabin"][i]["type"] = c.mediaType;
    }
    ProjectFileReader::ReadMediaBin(bin, c.media, doc->GetMediaManager().get(), {});
    while (doc->GetChildCount() - 1 < c.tracks)
        doc->AddChild(CElementFactory::CreateTrack(doc, false));
    const int perTrack = (c.clips + c.tracks - 1) / c.tracks;
    int made = 0;
    for (int t = 1; t <= c.tracks && made < c.clips; ++t) {
        auto track = doc->GetTrack(t);
        for (int i = 0; i < perTrack && made < c.clips; ++i, ++made) {
            auto media = doc->GetMediaManager()->FindByPath(c.media[made % c.media.size()]);
            if (!media)
                return false;
            auto e = CElementFactory::CreateMediaElement(doc, track, media);
            if (!e)
                return false;
            if (c.sourceLength > 0)
                e->SetSourceBegin(sourceBegin(c, made));
            e->SetBeginTime(i * c.clipSeconds);
            e->SetEndTime((i + 1) * c.clipSeconds);
            track->AddChild(e);
        }
    }
    doc->MoveTo(0);
    QString error;
    if (!SaveProjectAsTheEditorDoes(path, *doc, options, &error)) {
        std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
        return false;
    }
    return true;
}

// The editor built beside the bench, or VELMORA_EDITOR (a copy of another
// build, for a before-and-after).
QString editorProgram()
{
    const QString given = qEnvironmentVariable("VELMORA_EDITOR");
    return given.isEmpty() ? QStringLiteral(VELMORA_EDITOR_PATH) : given;
}

// count different photos of the size as JPEGs name0001.jpg ... in dir.
QStringList writePhotoSet(const QString& dir, const QString& name, QSize size, int count)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
                  QStringLiteral("-frames:v"), QString::number(count), QStringLiteral("-q:v"), QStringLiteral("3"),
                  dir + QLatin1Char('/') + name + QStringLiteral("%04d.jpg")});
    QStringList paths;
    if (!ffmpeg.waitForFinished(3600000) || ffmpeg.exitCode() != 0)
        return paths;
    for (int i = 1; i <= count; ++i)
        paths << dir + QLatin1Char('/') + name + QStringLiteral("%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    return paths;
}

struct Run {
    long peakMiB = -1;
    double windowSeconds = -1; // until the project was in its window; -1: never said
    // The editor and its picture decoder helpers together, sampled at once
    // every tenth of a second: the peak of the sum, and the helpers' own.
    long treePeakMiB = -1, helpersPeakMiB = -1;
    int mostHelpers = 0;
};

// The editor's private folders under work (emptied first), on the platform.
QProcessEnvironment editorEnvironment(const QString& work, const QString& platform)
{
    QProcessEnvironment env = bench::privateEditorEnvironment(work);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return env;
}

// The editor's peak resident memory in MiB opening the project, and when
// it had the project in its window.
Run editorPeak(const QString& project, const QString& work, int settle)
{
    QProcess editor;
    editor.setProcessEnvironment(editorEnvironment(work, QStringLiteral("offscreen")));
    const double start = bench::now();
    editor.start(QStringLiteral("/usr/bin/time"),
                 {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("timeout"), QStringLiteral("-s"),
                  QStringLiteral("TERM"), QStringLiteral("-k"), QStringLiteral("20"), QString::number(settle),
                  editorProgram(), project});
    Run run;
    QByteArray err, line;
    const double end = start + settle + 60;
    double sampled = 0;
    while (editor.state() != QProcess::NotRunning && bench::now() < end) {
        editor.waitForReadyRead(50);
        if (bench::now() - sampled >= 0.1) {
            sampled = bench::now();
            const bench::TreeMemory m = bench::sampleTree(editor.processId());
            run.treePeakMiB = std::max(run.treePeakMiB, m.TotalKiB() / 1024);
            run.helpersPeakMiB = std::max(run.helpersPeakMiB, m.helpersKiB / 1024);
            run.mostHelpers = std::max(run.mostHelpers, m.helpers);
        }
        const QByteArray more = editor.readAllStandardError();
        err += more;
        if (run.windowSeconds < 0 && err.contains("The project is in its window"))
            run.windowSeconds = bench::now() - start;
        // Only the tail can hold a line not yet complete.
        if (err.size() > (1 << 20))
            err = err.right(4096);
        (void)editor.readAllStandardOutput();
    }
    if (editor.state() != QProcess::NotRunning && !editor.waitForFinished(1000))
        return run;
    err += editor.readAllStandardError();
    bool ok = false;
    const long kib = err.trimmed().split('\n').last().trimmed().toLong(&ok);
    run.peakMiB = ok ? kib / 1024 : -1;
    return run;
}

struct Figures {
    long min = -1, median = -1;
    double windowMin = -1, windowMedian = -1;
    long treeMedian = -1, helpersMedian = -1;
    int mostHelpers = 0;
};

Figures peaks(const QString& project, const QString& work, int rounds, int settle)
{
    std::vector<long> all, trees, helpers;
    std::vector<double> windows;
    int mostHelpers = 0;
    for (int r = 0; r < rounds; ++r) {
        const Run run = editorPeak(project, work, settle);
        if (run.peakMiB >= 0)
            all.push_back(run.peakMiB);
        mostHelpers = std::max(mostHelpers, run.mostHelpers);
        if (run.treePeakMiB >= 0) {
            trees.push_back(run.treePeakMiB);
            helpers.push_back(run.helpersPeakMiB);
        }
        if (run.windowSeconds >= 0)
            windows.push_back(run.windowSeconds);
    }
    Figures f;
    f.mostHelpers = mostHelpers;
    if (!windows.empty()) {
        std::sort(windows.begin(), windows.end());
        f.windowMin = windows.front();
        f.windowMedian = windows[windows.size() / 2];
    }
    if (!trees.empty()) {
        std::sort(trees.begin(), trees.end());
        std::sort(helpers.begin(), helpers.end());
        f.treeMedian = trees[trees.size() / 2];
        f.helpersMedian = helpers[helpers.size() / 2];
    }
    if (all.empty())
        return f;
    std::sort(all.begin(), all.end());
    f.min = all.front();
    f.median = all[all.size() / 2];
    return f;
}

void print(const char* what, const Figures& f, const Figures& reference)
{
    std::printf("%-52s peak min %6ld MiB, median %6ld MiB; with its helpers median %6ld MiB (helpers alone %ld, "
                "at most %d at once); "
                "in its window after min %5.1f s, median %5.1f s   "
                "(100 clips of 64x36: min %ld, median %ld MiB, with helpers %ld; %.1f s, %.1f s)  load %.1f\n",
                what, f.min, f.median, f.treeMedian, f.helpersMedian, f.mostHelpers, f.windowMin, f.windowMedian, reference.min,
                reference.median, reference.treeMedian, reference.windowMin, reference.windowMedian,
                bench::loadAverage());
}

int envListed(const char* name, const QList<int>& fallback, QList<int>* out)
{
    *out = fallback;
    const QStringList given = qEnvironmentVariable(name).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (given.isEmpty())
        return 0;
    out->clear();
    for (const QString& v : given)
        if (const int n = v.toInt(); n > 0)
            out->push_back(n);
    return int(out->size());
}

// The process's user and system CPU seconds so far (-1 when it is gone).
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

bool runTool(const QString& program, const QStringList& arguments, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    const bool ok = p.waitForFinished(20000) && p.exitCode() == 0;
    if (out)
        *out = p.readAllStandardOutput();
    return ok;
}

struct Play {
    bool ok = false;
    double seconds = 0, from = 0, to = 0;
    long shown = 0, composed = 0, late = 0, empty = 0;
    QSize canvas;
    double cpuPercent = -1;
    double peakMiB = -1; // the editor's peak resident memory, opening and playing
};

// The process's peak resident memory so far in MiB (-1 when it is gone).
double processPeakMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// One play of the project in the editor on this display: Space, then
// Space after playSeconds unless the timeline ended first.
Play editorPlay(const QString& project, const QString& work, double playSeconds)
{
    Play play;
    QProcess editor;
    editor.setProcessEnvironment(editorEnvironment(work, QStringLiteral("xcb")));
    editor.setProcessChannelMode(QProcess::MergedChannels);
    editor.start(editorProgram(), {project});
    if (!editor.waitForStarted(20000))
        return play;
    const qint64 pid = editor.processId();
    QByteArray log;
    const auto waitFor = [&](const char* text, double seconds) {
        const double end = bench::now() + seconds;
        while (!log.contains(text) && editor.state() != QProcess::NotRunning && bench::now() < end) {
            editor.waitForReadyRead(50);
            log += editor.readAll();
        }
        return log.contains(text);
    };
    const auto end = [&] {
        editor.terminate();
        if (!editor.waitForFinished(20000)) {
            editor.kill();
            editor.waitForFinished(5000);
        }
    };
    if (!waitFor("The project is in its window", 120)) {
        std::fprintf(stderr, "the editor did not show the project\n");
        end();
        return play;
    }
    // The first pictures are decoded meanwhile, as after a user's open.
    waitFor("never said", 5);
    QByteArray windows;
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral(" - Velmora$")},
            &windows);
    const QByteArray window = windows.trimmed().split('\n').first().trimmed();
    if (window.isEmpty()) {
        std::fprintf(stderr, "the editor's window was not found\n");
        end();
        return play;
    }
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::fromLatin1(window)});
    log.clear();
    const double cpu0 = processCpuSeconds(pid);
    const double wall0 = bench::now();
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
    if (!waitFor("The preview played", playSeconds + 1)) {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
        waitFor("The preview played", 20);
    }
    const double cpu1 = processCpuSeconds(pid);
    const double wall1 = bench::now();
    play.peakMiB = processPeakMiB(pid);
    const QRegularExpression line(QStringLiteral(
        "The preview played ([0-9.]+) s from ([0-9.]+) to ([0-9.]+): ([0-9]+) frames shown, ([0-9]+) composed, "
        "([0-9]+) late, ([0-9]+) ticks without a frame; canvas ([0-9]+)x([0-9]+)"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(log));
    end();
    if (!m.hasMatch()) {
        std::fprintf(stderr, "the editor did not say how it played\n");
        return play;
    }
    play.ok = true;
    play.seconds = m.captured(1).toDouble();
    play.from = m.captured(2).toDouble();
    play.to = m.captured(3).toDouble();
    play.shown = m.captured(4).toLong();
    play.composed = m.captured(5).toLong();
    play.late = m.captured(6).toLong();
    play.empty = m.captured(7).toLong();
    play.canvas = QSize(m.captured(8).toInt(), m.captured(9).toInt());
    if (cpu0 >= 0 && cpu1 >= 0 && wall1 > wall0)
        play.cpuPercent = 100.0 * (cpu1 - cpu0) / (wall1 - wall0);
    return play;
}

struct Reference {
    double cpuPercent = -1;
    double behind = -1; // wall seconds past the content's length
};

// ffmpeg at real time on the cuts the play covered, scaled to the canvas.
Reference ffmpegPlay(const Case& c, const QString& dir, double from, double to, QSize canvas)
{
    QString list;
    const int first = int(from / c.clipSeconds), last = std::min(c.clips - 1, int(to / c.clipSeconds));
    for (int i = first; i <= last; ++i) {
        list += QStringLiteral("file '%1'\n").arg(c.media[i % c.media.size()]);
        if (c.sourceLength > 0) {
            const double begin = sourceBegin(c, i);
            list += QStringLiteral("inpoint %1\noutpoint %2\n").arg(begin, 0, 'f', 3).arg(begin + c.clipSeconds, 0, 'f', 3);
        } else {
            list += QStringLiteral("duration %1\n").arg(c.clipSeconds, 0, 'f', 3);
        }
    }
    QFile file(dir + QStringLiteral("/cuts.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(list.toUtf8()) < 0)
        return {};
    file.close();
    // A photo is decoded and scaled once and then repeated at 30 fps; a
    // video's every frame is scaled.
    const QString filter = QStringLiteral("scale=%1:%2,fps=30").arg(canvas.width()).arg(canvas.height());
    QProcess ffmpeg;
    const double wall0 = bench::now();
    ffmpeg.start(QStringLiteral("/usr/bin/time"),
                 {QStringLiteral("-f"), QStringLiteral("%U %S"), QStringLiteral("ffmpeg"), QStringLiteral("-v"),
                  QStringLiteral("error"), QStringLiteral("-re"), QStringLiteral("-f"), QStringLiteral("concat"),
                  QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), file.fileName(),
                  QStringLiteral("-vf"), filter, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return {};
    const double wall = bench::now() - wall0;
    const QList<QByteArray> times = ffmpeg.readAllStandardError().trimmed().split('\n').last().split(' ');
    Reference r;
    if (times.size() == 2 && wall > 0)
        r.cpuPercent = 100.0 * (times[0].toDouble() + times[1].toDouble()) / wall;
    r.behind = wall - (last - first + 1) * c.clipSeconds;
    return r;
}

template <class T> std::pair<T, T> minMedian(std::vector<T> v)
{
    if (v.empty())
        return {T(-1), T(-1)};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

void playCase(const Case& c, const QString& project, const QString& dir, int rounds, double playSeconds)
{
    std::vector<long> shown, composed, late, empty, missing;
    std::vector<double> cpu, refCpu, refBehind, fps, peak;
    Play last;
    for (int r = 0; r < rounds; ++r) {
        const Play p = editorPlay(project, dir + QStringLiteral("/run"), playSeconds);
        if (!p.ok)
            continue;
        last = p;
        shown.push_back(p.shown);
        // Frames of the span the play covered that it did not show, late
        // or not.
        missing.push_back(std::lround((p.to - p.from) * 30) + 1 - p.shown);
        composed.push_back(p.composed);
        late.push_back(p.late);
        empty.push_back(p.empty);
        cpu.push_back(p.cpuPercent);
        peak.push_back(p.peakMiB);
        fps.push_back(p.seconds > 0 ? p.shown / p.seconds : 0);
        const Reference ref = ffmpegPlay(c, dir, p.from, p.to, p.canvas);
        refCpu.push_back(ref.cpuPercent);
        refBehind.push_back(ref.behind);
    }
    if (shown.empty()) {
        std::printf("%-52s the editor did not play\n", c.what);
        return;
    }
    const auto [shownMin, shownMed] = minMedian(shown);
    const auto [composedMin, composedMed] = minMedian(composed);
    const auto [lateMin, lateMed] = minMedian(late);
    const auto [emptyMin, emptyMed] = minMedian(empty);
    const auto [missingMin, missingMed] = minMedian(missing);
    const auto [cpuMin, cpuMed] = minMedian(cpu);
    const auto [fpsMin, fpsMed] = minMedian(fps);
    const auto [peakMin, peakMed] = minMedian(peak);
    const auto [refMin, refMed] = minMedian(refCpu);
    const auto [behindMin, behindMed] = minMedian(refBehind);
    const long due = std::lround((last.to - last.from) * 30) + 1;
    std::printf("%-52s %.1f s at %dx%d (%ld frames due): shown min %ld median %ld, not shown %ld/%ld, composed %ld/%ld, late %ld/%ld, "
                "without a frame %ld/%ld, %.1f/%.1f fps, CPU %.0f/%.0f %%, peak %.0f/%.0f MiB   (ffmpeg -re decode+scale: CPU %.0f/%.0f %%, "
                "behind real time %.2f/%.2f s)  load %.1f\n",
                c.what, last.seconds, last.canvas.width(), last.canvas.height(), due, shownMin, shownMed, missingMin, missingMed,
                composedMin, composedMed, lateMin, lateMed, emptyMin, emptyMed, fpsMin, fpsMed, cpuMin, cpuMed, peakMin, peakMed, refMin,
                refMed, behindMin, behindMed, bench::loadAverage());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int playSeconds = envInt("VELMORA_BENCH_PLAY", 0);
    // The editor plays on a display of its own: this program starts again
    // on one.
    if (playSeconds > 0 && qEnvironmentVariableIsEmpty("VELMORA_BENCH_ON_DISPLAY")) {
        qputenv("VELMORA_BENCH_ON_DISPLAY", "1");
        const std::string script = std::string(VELMORA_SOURCE_DIR) + "/tests/common/private-display.sh";
        std::vector<char*> args{const_cast<char*>("bash"), const_cast<char*>(script.c_str()),
                                const_cast<char*>("1600x1000")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("bash", args.data());
        std::perror("bash");
        return 1;
    }
    QCoreApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = envInt("VELMORA_BENCH_ROUNDS", playSeconds > 0 ? 3 : 5);
    const int settle = envInt("VELMORA_BENCH_SETTLE", 25);
    QStringList wanted = qEnvironmentVariable("VELMORA_BENCH_CASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (playSeconds > 0 && wanted.isEmpty())
        wanted = {QStringLiteral("jpeg200"), QStringLiteral("video5")};
    const double clipSeconds = [&] {
        const double given = qEnvironmentVariable("VELMORA_BENCH_CLIP_SECONDS").toDouble();
        return given > 0 ? given : playSeconds > 0 ? 0.5 : 2.0;
    }();
    if (playSeconds > 0 && QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        std::printf("skipped: xdotool is not installed\n");
        return 0;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("/usr/bin/time")).isEmpty()) {
        std::printf("skipped: /usr/bin/time is not installed\n");
        return 0;
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    COptions options;
    COptions::SetInstance(&options);
    CFrameRateTable::Instance().SetCurrentByFlag(64);
    // VELMORA_BENCH_KEEP: the pictures and projects are made there and kept,
    // for a profile of the editor opening one.
    const QString keep = qEnvironmentVariable("VELMORA_BENCH_KEEP");
    const QString dir = keep.isEmpty() ? home.path() : keep;
    QDir().mkpath(dir);
    const auto want = [&](const char* name) {
        return (wanted.isEmpty() && std::string(name) != "table" && std::string(name) != "dng100")
            || wanted.contains(QLatin1String(name));
    };

    std::vector<Case> cases;
    const QString tiny = dir + QStringLiteral("/tiny.png");
    writePhoto(tiny, QSize(64, 36), 0);
    cases.push_back({"tiny", "100 clips of one 64x36 PNG", 100, 1, {tiny}});
    if (want("png320")) {
        const QString png = dir + QStringLiteral("/thumb.png");
        writePhoto(png, QSize(320, 180), 1);
        cases.push_back({"png320", "10,000 clips of one 320x180 PNG", 10000, 100, {png}});
    }
    QStringList photos;
    if (want("jpeg10") || want("jpeg1") || want("jpeg200")) {
        const int distinct = want("jpeg200") ? 200 : 1;
        for (int i = 0; i < distinct; ++i) {
            photos << dir + QStringLiteral("/photo%1.jpg").arg(i);
            writePhoto(photos.back(), QSize(4000, 3000), i);
        }
        cases.push_back({"jpeg10", "10 clips of one 4000x3000 JPEG", 10, 1, {photos.front()}});
        cases.push_back({"jpeg1", "200 clips of one 4000x3000 JPEG", 200, 1, {photos.front()}});
        if (distinct > 1)
            cases.push_back({"jpeg200", "200 clips of 200 different 4000x3000 JPEGs", 200, 1, photos});
    }
    if (want("video5")) {
        QStringList videos;
        for (int i = 0; i < 5; ++i) {
            videos << dir + QStringLiteral("/video%1.mp4").arg(i);
            if (!writeVideo(videos.back(), i)) {
                std::fprintf(stderr, "ffmpeg could not write the 4K clips\n");
                return 1;
            }
        }
        Case c{"video5", "200 clips cut from five 10-s 3840x2160 H.264 files", 200, 1, videos};
        c.sourceLength = 10;
        cases.push_back(c);
    }
    if (want("dng")) {
        const QString dng = dir + QStringLiteral("/photo.dng");
        if (!WriteDng(dng, BenchPhotoFixture(6000, 4000))) {
            std::fprintf(stderr, "could not write the DNG\n");
            return 1;
        }
        cases.push_back({"dng", "100 clips of one 6000x4000 DNG", 100, 1, {dng}});
    }
    if (want("dng100")) {
        // Each its own photo: another white balance as shot.
        DngFixture f = BenchPhotoFixture(6000, 4000);
        QStringList dngs;
        for (int i = 0; i < 100; ++i) {
            dngs << dir + QStringLiteral("/photo%1.dng").arg(i);
            f.asShotNeutral[0] = 0.45 + 0.001 * i;
            if (!WriteDng(dngs.back(), f)) {
                std::fprintf(stderr, "could not write the DNGs\n");
                return 1;
            }
        }
        cases.push_back({"dng100", "100 clips of 100 different 6000x4000 DNGs", 100, 1, dngs});
    }
    if (want("photos200")) {
        // Real photographs; VELMORA_BENCH_PHOTO_DIR keeps them for another run.
        const QString kept = qEnvironmentVariable("VELMORA_BENCH_PHOTO_DIR");
        QString why;
        const std::vector<bench::RealPhoto> real =
            bench::makeRealPhotos(kept.isEmpty() ? dir + QStringLiteral("/photos") : kept, 200, &why);
        if (real.empty()) {
            std::printf("photos200 skipped: %s\n", qPrintable(why));
        } else {
            Case c{"photos200", "200 clips of 200 different 12 MP photos, 7 kinds", 200, 1, {}};
            for (const bench::RealPhoto& p : real)
                c.media << p.path;
            // Named as pictures, as a project saved elsewhere names them.
            c.mediaType = MediaKind::Image;
            cases.push_back(c);
        }
    }

    for (Case& c : cases)
        c.clipSeconds = clipSeconds;
    if (playSeconds > 0) {
        std::printf("PictureMemory: velmora-editor playing a project for up to %d s at 30 fps, clips of %.2f s "
                    "(%d rounds; min/median), load %.1f\n",
                    playSeconds, clipSeconds, rounds, bench::loadAverage());
        for (const Case& c : cases) {
            if (!want(c.name))
                continue;
            const QString project = dir + QStringLiteral("/%1.vmpx").arg(QLatin1String(c.name));
            if (!writeProject(c, project, options))
                return 1;
            playCase(c, project, dir, rounds, playSeconds);
        }
        COptions::SetInstance(nullptr);
        return 0;
    }
    std::printf("PictureMemory: peak resident memory of velmora-editor opening a project (%d s, %d rounds), "
                "load %.1f\n",
                settle, rounds, bench::loadAverage());
    Figures reference;
    for (const Case& c : cases) {
        if (!want(c.name) && std::string(c.name) != "tiny")
            continue;
        const QString project = dir + QStringLiteral("/%1.vmpx").arg(QLatin1String(c.name));
        if (!writeProject(c, project, options))
            return 1;
        const Figures f = peaks(project, dir + QStringLiteral("/run"), rounds, settle);
        if (std::string(c.name) == "tiny")
            reference = f;
        print(c.what, f, reference);
    }
    if (want("table")) {
        QList<int> counts, megapixels;
        envListed("VELMORA_BENCH_TABLE_COUNTS", {10, 50, 200, 1000}, &counts);
        envListed("VELMORA_BENCH_TABLE_MP", {3, 12, 24}, &megapixels);
        const int most = counts.isEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
        for (const int mp : megapixels) {
            // 4:3 for 3 and 12 megapixels, 3:2 for 24, as cameras make them.
            const QSize size = mp >= 24 ? QSize(6000, 4000) : mp >= 12 ? QSize(4000, 3000) : QSize(2000, 1500);
            const QString set = dir + QStringLiteral("/set%1").arg(mp);
            QDir().mkpath(set);
            const QStringList all = writePhotoSet(set, QStringLiteral("p"), size, most);
            if (all.size() != most) {
                std::fprintf(stderr, "ffmpeg could not write the %d-megapixel photos\n", mp);
                return 1;
            }
            for (const int n : counts) {
                const QByteArray what = QStringLiteral("%1 clips of %1 different %2x%3 JPEGs")
                                            .arg(n)
                                            .arg(size.width())
                                            .arg(size.height())
                                            .toUtf8();
                Case c{"table", what.constData(), n, 1, all.mid(0, n)};
                const QString project = dir + QStringLiteral("/table-%1-%2.vmpx").arg(mp).arg(n);
                if (!writeProject(c, project, options))
                    return 1;
                print(c.what, peaks(project, dir + QStringLiteral("/run"), rounds, settle), reference);
                QFile::remove(project);
            }
            QDir(set).removeRecursively();
        }
    }
    COptions::SetInstance(nullptr);
    return 0;
}
