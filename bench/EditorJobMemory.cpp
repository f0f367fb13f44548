// Whether the editor gives memory back after a produce and after playing,
// measured on the real velmora-editor driven by keys on a private X display
// (Xvfb, xdotool), as a user drives it.
// Produce: a 3840x2160, 30 fps project of two 4K H.264 clips (ffmpeg's test
// patterns): clip A, a cut to a later part of A, then a 1-s dissolve into
// clip B; VELMORA_BENCH_SECONDS long (60).  The editor opens it, rests, and
// produces it twice with the production assistant's defaults for it (MP4,
// H.264 at 20,000 kb/s, x264 medium, AAC 128 kb/s); its resident memory is
// read at rest, at its peak during each produce (the peak is reset before
// each) and once it is idle again after each.  Beside it, ffmpeg does the
// same job (the same cut and dissolve, the same encoder settings) in one
// process under /usr/bin/time, which gives its peak.  The first produced
// file's frames are checked against ffmpeg's pictures of the timeline, mixed
// as the editor mixes them (PSNR; see referenceGraph).
// Play: a 1920x1080 project of 1080p clips with one 10-s 4K clip among
// them (20 clips of 10 s, the sixth 4K; VELMORA_BENCH_PLAY_SECONDS long,
// 200), played from the start with Space; resident memory is sampled while
// the 1080p clips before the 4K one play, while the 4K clip plays, while
// the 1080p clips after it play (and the last of them) and once playback
// has stopped.
// Slideshow: a 1920x1080 project of VELMORA_BENCH_PHOTOS (200) clips of
// half a second, each of another 4000x3000 JPEG (ffmpeg's test pattern
// turned round the colour wheel), or all of one with
// VELMORA_BENCH_ONE_PHOTO=1; produced once with the assistant's defaults,
// its peak read as above, a frame of five clips checked against ffmpeg's
// scaling of its photo.
// Phone: 200 1-s cuts from inside twelve 4K HEVC 10-bit files tagged as
// phones tag them (HLG, PQ, and HLG turned upright by a display matrix:
// portrait), opened, played 20 s and (the first 30) produced at 1080p,
// beside the same in H.264 8-bit and ffmpeg's decode, fit and conversion
// and produce of the same cuts (see phoneCase; VELMORA_BENCH_PHONE=hlg,
// pq, portrait or h264, or several of them comma-separated, runs those,
// VELMORA_BENCH_PHONE_AT_START=1 cuts every clip at its file's start,
// VELMORA_BENCH_PHONE_PLAY_ONLY=1 leaves out both produces).
// Cuts: 50 cuts inside 24 distinct 4K phone files at phone bit rates,
// played and produced beside ffmpeg's decode of each cut (see cutsCase).
// Reopen: a project of 50 HEIC photos opened on a busy processor, its
// first picture's time beside its first photo's decode (see reopenCase).
// VELMORA_BENCH_ROUNDS rounds (3), min and median; VELMORA_BENCH_CASES
// "produce", "play" (both by default), "slideshow", "phone", "cuts" or
// "reopen";
// VELMORA_EDITOR another editor to run;
// VELMORA_BENCH_KEEP a folder to keep the media, projects and files in.
// Exits 77 when Xvfb, xdotool or /usr/bin/time is missing.
#include "BenchClock.h"
#include "EditorRun.h"
#include "FrameCheck.h"
#include "RealPhotos.h"
#include "composition/CD2DTransition.h"
#include "core/CFrameRateTable.h"
#include "core/COptions.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "document/ProjectFileWriter.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef VELMORA_EDITOR_PATH
#define VELMORA_EDITOR_PATH ""
#endif

namespace {

void sleepSeconds(double s)
{
    QThread::msleep(static_cast<unsigned long>(s * 1000));
}

bool run(const QString& program, const QStringList& args, int timeoutMs = 600000, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().right(2000).constData());
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

// In BT.709 and tagged so, as the produced file is, for the frame check.
bool makeClip(const QString& path, const QString& size, double seconds, const QString& pattern)
{
    return run(QStringLiteral("ffmpeg"),
               QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                           QStringLiteral("%1=size=%2:rate=30:duration=%3").arg(pattern, size).arg(seconds), "-c:v",
                           "libx264", "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p"}
                   + bench::hdYuvInput() + QStringList{path});
}

// A field of /proc/<pid>/status in KiB (-1 when unknown).
long statusKiB(qint64 pid, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

long residentMiB(qint64 pid)
{
    const long kib = statusKiB(pid, "VmRSS");
    return kib < 0 ? -1 : kib / 1024;
}

// The processor seconds the process has used, user and system (-1 when
// it is gone).
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The name in parentheses may hold spaces: the fields after it, from
    // the state (field 3) on; utime and stime are fields 14 and 15.
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Waits, at most `most` seconds, until the editor is at rest: under 5 % of
// one processor over 3 s (its thumbnails made, nothing decoding).  The
// seconds it took, or -1 when it did not come to rest.
double waitIdle(qint64 pid, double most)
{
    const double start = bench::now();
    double before = cpuSeconds(pid);
    while (bench::now() - start < most) {
        sleepSeconds(3.0);
        const double used = cpuSeconds(pid);
        if (used < 0 || before < 0)
            return -1;
        if (used - before < 0.15)
            return bench::now() - start;
        before = used;
    }
    return -1;
}

// The peak the kernel keeps (VmHWM) starts again from the memory now.
bool resetPeak(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

struct Clip {
    QString path;
    double begin, end, sourceBegin;
};

// The project as the editor saves one; `dissolveAt` >= 0: the clips that
// meet there are joined by a 1-s fade.
bool writeProject(const QString& path, const std::vector<Clip>& clips, int width, int height, double dissolveAt,
                  COptions& options)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    QStringList media;
    for (const Clip& c : clips)
        if (!media.contains(c.path))
            media << c.path;
    Json::Value bin(Json::objectValue);
    for (int i = 0; i < media.size(); ++i) {
        bin["mediabin"].append(Json::Value(Json::objectValue));
        bin["mediabin"][i]["src"] = media[i].toStdString();
    }
    ProjectFileReader::ReadMediaBin(bin, media, doc->GetMediaManager().get(), {});
    if (doc->GetChildCount() < 2)
        doc->AddChild(CElementFactory::CreateTrack(doc, false));
    auto track = doc->GetTrack(1);
    std::vector<ElementPtr> made;
    for (const Clip& c : clips) {
        auto m = doc->GetMediaManager()->FindByPath(c.path);
        auto e = m ? CElementFactory::CreateMediaElement(doc, track, m) : nullptr;
        if (!e)
            return false;
        e->SetSourceBegin(c.sourceBegin);
        e->SetSourceEnd(c.sourceBegin + (c.end - c.begin));
        e->SetBeginTime(c.begin);
        e->SetEndTime(c.end);
        track->AddChild(e);
        made.push_back(e);
    }
    for (size_t i = 1; i < made.size() && dissolveAt >= 0; ++i) {
        if (clips[i].begin != dissolveAt)
            continue;
        for (const auto& [element, side] : {std::pair{made[i - 1], 1}, std::pair{made[i], 0}}) {
            if (!element->CanAcceptTransition())
                return false;
            auto t = std::static_pointer_cast<CTransitionProperty>(CPropertyController::CreateProperty(
                element->GetController(), PropertyTypeId::Transition, TransitionKind::Fade));
            element->GetController()->GetTransitionController()->SetTransition(side, t);
            t->SetDuration(0.5);
            t->SetConnected(1);
        }
    }
    doc->MoveTo(0);
    CProject project;
    project.InitFromOptions(options, false);
    project.canvasWidth = width;
    project.canvasHeight = height;
    project.SetPath(path);
    CCaptionOptions captions;
    QString error;
    if (!ProjectFileWriter::WriteProjectFile(path, *doc, project, captions, false, false, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

QString editorProgram()
{
    const QString given = qEnvironmentVariable("VELMORA_EDITOR");
    return given.isEmpty() ? QStringLiteral(VELMORA_EDITOR_PATH) : given;
}

// An X server of its own, on the display it picked.
struct PrivateDisplay {
    QProcess server;
    QString name;
    QTemporaryDir dir;
    bool start()
    {
        const QString numberFile = dir.filePath(QStringLiteral("display"));
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server writes its number to the descriptor given; a shell
        // opens it on a file.
        server.start(QStringLiteral("sh"),
                     {"-c", QStringLiteral("exec Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>'%1' 2>/dev/null")
                                .arg(numberFile)});
        for (int i = 0; i < 300 && server.state() != QProcess::NotRunning; ++i) {
            QFile f(numberFile);
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray text = f.readAll();
                if (text.endsWith('\n')) {
                    name = QStringLiteral(":") + QString::fromLatin1(text.trimmed());
                    return true;
                }
            }
            sleepSeconds(0.1);
        }
        return false;
    }
    ~PrivateDisplay()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
    }
};

// One editor on the private display with private folders under `work`.
class Editor {
public:
    Editor(const QString& display, const QString& work) : display_(display), work_(work) {}
    ~Editor() { stop(); }

    bool start(const QString& project)
    {
        QProcessEnvironment env = bench::privateEditorEnvironment(work_);
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.remove(QStringLiteral("XAUTHORITY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        xdoEnv_ = QProcessEnvironment::systemEnvironment();
        xdoEnv_.insert(QStringLiteral("DISPLAY"), display_);
        xdoEnv_.remove(QStringLiteral("XAUTHORITY"));
        log_ = work_ + QStringLiteral("/editor.log");
        process_.setProcessEnvironment(env);
        process_.setStandardOutputFile(log_);
        process_.setStandardErrorFile(log_, QIODevice::Append);
        process_.start(editorProgram(), {project});
        if (!process_.waitForStarted(10000))
            return false;
        for (int i = 0; i < 1200; ++i) {
            if (process_.state() == QProcess::NotRunning)
                return false;
            QFile f(log_);
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains("The project is in its window")) {
                window_ = waitWindow(QStringLiteral(" - Velmora$"));
                return !window_.isEmpty();
            }
            sleepSeconds(0.1);
        }
        return false;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    qint64 pid() const { return process_.processId(); }
    QString home() const { return work_ + QStringLiteral("/home"); }

    QByteArray xdo(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(xdoEnv_);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(20000);
        return p.readAllStandardOutput().trimmed();
    }
    // The first visible window whose title matches, polled for up to a minute.
    QString waitWindow(const QString& title, double seconds = 60)
    {
        for (double t = 0; t < seconds; t += 0.1) {
            const QByteArray id = xdo({"search", "--onlyvisible", "--name", title}).split('\n').value(0);
            if (!id.isEmpty())
                return QString::fromLatin1(id);
            sleepSeconds(0.1);
        }
        return {};
    }
    bool waitNoWindow(const QString& title)
    {
        for (int i = 0; i < 600; ++i) {
            if (xdo({"search", "--onlyvisible", "--name", title}).isEmpty())
                return true;
            sleepSeconds(0.1);
        }
        return false;
    }
    void focus(const QString& window) { xdo({"windowfocus", "--sync", window}); }
    void key(const QString& window, const QString& keys)
    {
        focus(window);
        xdo({"key", "--clearmodifiers", keys});
    }
    const QString& window() const { return window_; }
    QByteArray log() const
    {
        QFile f(log_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QString display_, work_, log_, window_;
    QProcess process_;
    QProcessEnvironment xdoEnv_;
};

// The editor with the project in its window, 5 s after it said so.
bool startAtRest(Editor& editor, const QString& project, int round)
{
    if (!editor.start(project)) {
        std::printf("round %d: the editor did not show the project\n", round + 1);
        return false;
    }
    sleepSeconds(5.0);
    return true;
}

// A file whose name is `name` anywhere under `dir`.
QString findFile(const QString& dir, const QString& name)
{
    QDirIterator it(dir, {name}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

struct ProduceRound {
    long rest = -1, peak[2] = {-1, -1}, idle[2] = {-1, -1};
    double seconds[2] = {0, 0};
};

// Ctrl+P and the assistant's defaults: the file is named after the project
// (`name`.mp4) in the user's videos; once whole it is moved to `keep`, so
// that the next produce asks nothing.  The peak while it runs and the idle
// memory 5 s after the run's dialog is closed.
bool produceOnce(Editor& editor, const QString& name, const QString& keep, long* peak, long* idle, double* seconds)
{
    const qint64 pid = editor.pid();
    editor.key(editor.window(), QStringLiteral("ctrl+p"));
    const QString wizard = editor.waitWindow(QStringLiteral("^Production Assistant$"));
    if (wizard.isEmpty())
        return false;
    sleepSeconds(0.5);
    editor.key(wizard, QStringLiteral("Return"));
    sleepSeconds(1.0);
    resetPeak(pid);
    long sampled = residentMiB(pid);
    const double start = bench::now();
    editor.key(wizard, QStringLiteral("Return"));
    if (!editor.waitNoWindow(QStringLiteral("^Production Assistant$")))
        return false;
    // The file takes its name once it is whole.
    QString file;
    while (file.isEmpty() && bench::now() - start < 3600) {
        sampled = std::max(sampled, residentMiB(pid));
        file = findFile(editor.home(), name + QStringLiteral(".mp4"));
        sleepSeconds(0.1);
    }
    *seconds = bench::now() - start;
    if (file.isEmpty())
        return false;
    const QString done = editor.waitWindow(QStringLiteral("^Pixalto Velmora$"), 30);
    sleepSeconds(1.0);
    const long hwm = statusKiB(pid, "VmHWM");
    *peak = std::max(sampled, hwm < 0 ? -1 : hwm / 1024);
    if (!done.isEmpty())
        editor.key(done, QStringLiteral("Return"));
    QFile::remove(keep);
    if (!QFile::rename(file, keep))
        return false;
    sleepSeconds(5.0);
    *idle = residentMiB(pid);
    return true;
}

// ffmpeg's own job on the timeline (the same cut, the dissolve with its
// xfade), out of the inputs A, A, B; [v] is the result.
QString produceGraph(double length, double cut, double join, double jump)
{
    const int c = int(cut * 30), j = int(join * 30), from = int((cut + jump) * 30);
    return QStringLiteral("[0:v]trim=end_frame=%1,setpts=PTS-STARTPTS[p];"
                          "[1:v]trim=start_frame=%2:end_frame=%3,setpts=PTS-STARTPTS[q];"
                          "[p][q]concat=n=2:v=1:a=0,settb=1/15360,tpad=stop_mode=clone:stop_duration=1[x];"
                          "[2:v]settb=1/15360,tpad=start_mode=clone:start_duration=0.5[y];"
                          "[x][y]xfade=transition=fade:duration=1:offset=%4,trim=end_frame=%5,setpts=PTS-STARTPTS[v]")
        .arg(c)
        .arg(from)
        .arg(from + (j - c))
        .arg(join - 0.5)
        .arg(int(length * 30));
}

// The timeline's pictures as the editor should make them, for the frame
// check: the same cut, and the dissolve mixed as the editor mixes it, in
// the clips' own 4:2:0 planes.  Frame k of the 1-s fade (k = 0..29, from
// half a second before the join) is out x (1 - k/30) + in x k/30; the
// outgoing clip's last frame is held over the incoming one's first half
// second, the incoming clip's first frame before it begins.  ffmpeg's
// xfade cannot be the reference: it takes only 4:4:4 and planar RGB, so
// the whole stream went through a 4:4:4 conversion the produced file never
// sees.  The weight comes from the frame's time, not from blend's N: N
// counts the frame being mixed already (1 for the first), which weighed
// every frame of the fade as the next one.  Inputs A, A, B, A, B; [v] is
// the result.
QString referenceGraph(double length, double cut, double join, double jump)
{
    const int c = int(cut * 30), j = int(join * 30), from = int((cut + jump) * 30);
    const int last = from + (j - c); // one past the outgoing clip's last frame in A
    return QStringLiteral("[0:v]trim=end_frame=%1,setpts=PTS-STARTPTS[p];"
                          "[1:v]trim=start_frame=%2:end_frame=%3,setpts=PTS-STARTPTS[q];"
                          "[3:v]trim=start_frame=%3:end_frame=%4,setpts=PTS-STARTPTS,"
                          "tpad=stop_mode=clone:stop_duration=0.5[out];"
                          "[4:v]trim=end_frame=15,setpts=PTS-STARTPTS,tpad=start_mode=clone:start_duration=0.5[in];"
                          "[out][in]blend=all_expr=A*(1-round(T*30)/30)+B*round(T*30)/30+0.5[mix];"
                          "[2:v]trim=start_frame=15,setpts=PTS-STARTPTS[post];"
                          "[p][q][mix][post]concat=n=4:v=1:a=0,format=yuv420p,trim=end_frame=%5,setpts=PTS-STARTPTS[v]")
        .arg(c)
        .arg(from)
        .arg(last - 15)
        .arg(last)
        .arg(int(length * 30));
}

// Whether the reference's frame n, frame k of the fade, is the mix it
// stands for, worked out here from the frames it mixes as ffmpeg decodes
// them: the outgoing clip's frame min(k, 14) of its last fifteen (up to
// `last` in A), the incoming clip's frame max(k - 15, 0) of B.  Prints the
// largest difference; false above one step (a double's rounding).
bool referenceMixes(const QString& a, const QString& b, const QString& pictures, int n, int k, int last)
{
    const QString one = QStringLiteral("[0:v]trim=start_frame=%1:end_frame=%2");
    const int from = last - 15 + std::min(k, 14), to = std::max(k - 15, 0);
    const QString yuv = QStringLiteral("yuv420p");
    const QByteArray out = bench::ffmpegFrame({"-i", a}, one.arg(from).arg(from + 1), 3840, 2160, yuv);
    const QByteArray in = bench::ffmpegFrame({"-i", b}, one.arg(to).arg(to + 1), 3840, 2160, yuv);
    const QByteArray mixed = bench::ffmpegFrame(
        {"-i", a, "-i", a, "-i", b, "-i", a, "-i", b},
        pictures + QStringLiteral(";[v]trim=start_frame=%1:end_frame=%2").arg(n).arg(n + 1), 3840, 2160, yuv);
    if (out.isEmpty() || in.isEmpty() || mixed.size() != out.size() || in.size() != out.size()) {
        std::printf("reference frame %d: no frames to check it with\n", n);
        return false;
    }
    int most = 0;
    const double p = k / 30.0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int want = int(std::uint8_t(out[i]) * (1 - p) + std::uint8_t(in[i]) * p + 0.5);
        most = std::max(most, std::abs(int(std::uint8_t(mixed[i])) - want));
    }
    std::printf("reference frame %d: A frame %d x (1 - %d/30) + B frame %d x %d/30, largest difference %d\n", n, from,
                k, to, k, most);
    return most <= 1;
}

std::pair<long, long> minMedian(std::vector<long> v)
{
    v.erase(std::remove(v.begin(), v.end(), -1L), v.end());
    if (v.empty())
        return {-1, -1};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

struct PlayRound {
    long rest = -1, before4k = -1, during4k = -1, after4k = -1, lastClip = -1, stopped = -1, peak = -1;
    // The editor's own line about the play: frames shown in time, late
    // (left out or shown behind the clock), ticks that found no frame (and
    // frames with a layer drawn empty); of them, those presented all the
    // same (an editor that does not say counts none).
    long shown = -1, late = -1, empty = -1, shownLate = 0, missing = 0;
    // Of the late ones, those left out before they were decoded.
    long skipped = 0;
    // The play's wall seconds and the stretch of the timeline it covered:
    // how near real time its clock ran.
    double seconds = 0, from = 0, to = 0;
    // The editor's own clock against the wall's (-1: it does not say): a
    // play whose last frames were left out ends its frames before its
    // clock.
    double clock = -1;
    long presented() const { return shown + shownLate + missing; }
    double clockRate() const { return clock >= 0 ? clock : seconds > 0 ? (to - from) / seconds : -1; }
};

// The last play line in the editor's log.
void readPlayLine(const QByteArray& log, PlayRound* r)
{
    const QRegularExpression line(QStringLiteral(
        "The preview played ([0-9.]+) s from ([0-9.]+) to ([0-9.]+): ([0-9]+) frames shown, [0-9]+ composed, "
        "([0-9]+) late, ([0-9]+) ticks without a frame"));
    QRegularExpressionMatch last;
    for (auto it = line.globalMatch(QString::fromUtf8(log)); it.hasNext();)
        last = it.next();
    if (!last.hasMatch())
        return;
    r->seconds = last.captured(1).toDouble();
    r->from = last.captured(2).toDouble();
    r->to = last.captured(3).toDouble();
    r->shown = last.captured(4).toLong();
    r->late = last.captured(5).toLong();
    r->empty = last.captured(6).toLong();
    const QRegularExpression more(QStringLiteral("of them ([0-9]+) shown behind the clock, ([0-9]+) with a layer drawn "
                                                 "empty(, ([0-9]+) left out before they were decoded)?"));
    if (const QRegularExpressionMatch m = more.match(QString::fromUtf8(log), last.capturedEnd()); m.hasMatch()) {
        r->shownLate = m.captured(1).toLong();
        r->missing = m.captured(2).toLong();
        r->skipped = m.captured(4).toLong();
    }
    const QRegularExpression clock(QStringLiteral("the clock at ([0-9.]+) of real time"));
    if (const QRegularExpressionMatch m = clock.match(QString::fromUtf8(log), last.capturedEnd()); m.hasMatch())
        r->clock = m.captured(1).toDouble();
}

// Space from the start; samples every 0.1 s, the most in each stretch: the
// 1080p clips before clip `uhd`, the 4K clip, the 1080p clips after it
// (from a second into them) and the last 1080p clip alone, where what the
// 4K clip held should be long gone.
bool playOnce(Editor& editor, double each, int clips, int uhd, PlayRound* r)
{
    const qint64 pid = editor.pid();
    r->rest = residentMiB(pid);
    resetPeak(pid);
    editor.key(editor.window(), QStringLiteral("space"));
    const double start = bench::now();
    const double total = each * clips;
    const double from4k = each * uhd, to4k = each * (uhd + 1);
    while (bench::now() - start < total + 1) {
        const double t = bench::now() - start;
        const long m = residentMiB(pid);
        // A stretch's first half second is its neighbour's still.
        if (t >= 0.5 && t < from4k)
            r->before4k = std::max(r->before4k, m);
        else if (t >= from4k + 0.5 && t < to4k)
            r->during4k = std::max(r->during4k, m);
        else if (t >= to4k + 1.5 && t < total) {
            r->after4k = std::max(r->after4k, m);
            if (t >= total - each)
                r->lastClip = std::max(r->lastClip, m);
        }
        sleepSeconds(0.1);
    }
    // Playback ends with the timeline.
    sleepSeconds(4.0);
    r->stopped = residentMiB(pid);
    const long hwm = statusKiB(pid, "VmHWM");
    r->peak = hwm < 0 ? -1 : hwm / 1024;
    readPlayLine(editor.log(), r);
    return r->during4k > 0;
}

// Phone video: VELMORA_BENCH_PHONE_CUTS (200) 1-s cuts of twelve 6-s
// 3840x2160 files, each cut from inside its file (0.5 to 4.5 s in, key
// frames a second apart), round the files in turn, on a 1920x1080 project:
// HEVC 10-bit in BT.2020 as phones write it, HLG (an SDR picture carried
// into it by BT.2408's mapping, as a phone's picture is), the same streams
// stated PQ (tone-mapped), the HLG ones stored landscape with a display
// matrix that turns them a quarter (portrait); the same pictures in H.264
// 8-bit beside them.  Opened
// (the peak from the start until the editor is at rest, at least 25 s
// after the project is in its window: its thumbnails made), played 20 s
// with Space (the peak, and the memory 5 s and 15 s after the stop and
// once at rest again, against the rest before it) and, as a project of
// the first 30 cuts, produced with the assistant's defaults.  Beside
// them ffmpeg: its decode of the cuts the play covered as fast as it goes,
// each frame turned (autorotate), fitted and converted to SDR BT.709 as
// the editor draws it (zscale, with the tone map for PQ; frames a second,
// on the same processors), and its produce of the 30 s the same way under
// /usr/bin/time.
struct PhoneRound {
    long open = -1, rest = -1, playPeak = -1, playAfter = -1, playSettled = -1, playIdle = -1, produceRest = -1,
         producePeak = -1, produceAfter = -1;
    PlayRound play;
    // How long the editor took to come to rest after opening and after
    // the play (-1: it did not within the bound).
    double restWait = -1, idleWait = -1;
    double playSeconds = 0, produceSeconds = 0;
};

// How long the phone case waits for the editor to come to rest.
constexpr double kMostIdleWait = 240;

struct PhoneCut {
    int file;
    double sourceBegin;
};

std::vector<PhoneCut> phoneCuts(int count, int files, bool atStart)
{
    std::vector<PhoneCut> cuts;
    for (int i = 0; i < count; ++i)
        cuts.push_back({i % files, atStart ? 0.0 : 0.5 + std::fmod(0.37 * i, 4.0)});
    return cuts;
}

// A concat list of the cuts [first, first + count), for ffmpeg.
QString phoneConcatList(const QString& dir, const QStringList& media, const std::vector<PhoneCut>& cuts, int first,
                        int count, const QString& name)
{
    QString list;
    for (int i = first; i < first + count && i < int(cuts.size()); ++i)
        list += QStringLiteral("file '%1'\ninpoint %2\noutpoint %3\n")
                    .arg(media[cuts[i].file])
                    .arg(cuts[i].sourceBegin, 0, 'f', 3)
                    .arg(cuts[i].sourceBegin + 1.0, 0, 'f', 3);
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(list.toUtf8()) < 0)
        return {};
    return path;
}

// ffmpeg under /usr/bin/time: its peak in MiB, wall seconds, and the
// frames it reported (-1 each when it failed).
struct FfmpegRun {
    long peak = -1, frames = -1;
    double seconds = -1;
};

// One kind of phone file: how it is made from the H.264-free source
// pictures, and ffmpeg's road to a 1080p SDR frame of it.
struct PhoneKind {
    const char* tag;
    const char* label;
    // Filters that end in the stored 10-bit picture, the x265 colour tags;
    // empty for H.264 8-bit.
    QString encode;
    QStringList tags;
    // Made from the HLG files by a stream copy: the bitstream filter and
    // the container's "rotate" ("" for none).
    QString restate, rotate;
    // ffmpeg's filters from its decoded (and, by default, turned) frame to
    // the 1920x1080 BT.709 picture the editor draws of it.
    QString fit;
};

std::vector<PhoneKind> phoneKinds()
{
    const QString hlgIn = QStringLiteral("format=yuv420p,zscale=tin=709:pin=709:min=709:rin=limited:t=arib-std-b67:"
                                         "p=bt2020:m=bt2020nc:r=tv:npl=203,format=yuv420p10le");
    const QStringList bt2020{"-color_primaries", "bt2020", "-colorspace", "bt2020nc", "-color_range", "tv"};
    // A fitted picture centred on the frame, as the canvas places it.
    const QString pad = QStringLiteral(",format=yuv420p,pad=1920:1080:(ow-iw)/2:(oh-ih)/2");
    const QString hlgFit =
        QStringLiteral("zscale=w=%1:h=%2:npl=203:p=bt709:t=bt709:m=bt709:r=tv") + pad;
    const QString pqFit = QStringLiteral("zscale=w=1920:h=1080:t=linear:npl=100:p=bt709,format=gbrpf32le,"
                                         "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
    return {
        {"hlg", "4K HEVC 10-bit HLG", hlgIn, bt2020 + QStringList{"-color_trc", "arib-std-b67"}, {}, {},
         hlgFit.arg(1920).arg(1080)},
        // Its streams say PQ in their own parameters, what the decoder reads,
        // without the SEI in which x265 states HLG over them.
        {"pq",
         "4K HEVC 10-bit PQ",
         {},
         {},
         QStringLiteral("filter_units=remove_types=39,hevc_metadata=transfer_characteristics=16"),
         {},
         pqFit},
        // The command writes "rotate" as a counter-clockwise display matrix:
        // 270 is a quarter turn clockwise, a phone's portrait clip.
        {"portrait", "4K HEVC 10-bit HLG portrait", {}, {}, {}, QStringLiteral("270"), hlgFit.arg(608).arg(1080)},
        {"h264", "4K H.264 8-bit", {}, {}, {}, {}, QStringLiteral("scale=1920:1080,format=yuv420p")},
    };
}

FfmpegRun timedFfmpeg(const QStringList& args)
{
    QProcess p;
    const double start = bench::now();
    p.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "%M", "ffmpeg", "-nostdin", "-hide_banner", "-v", "info", "-stats"} + args);
    FfmpegRun r;
    if (!p.waitForFinished(3600000) || p.exitCode() != 0)
        return r;
    r.seconds = bench::now() - start;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    bool ok = false;
    const long kib = err.trimmed().split(QLatin1Char('\n')).last().trimmed().toLong(&ok);
    r.peak = ok ? kib / 1024 : -1;
    QRegularExpressionMatch m;
    for (auto it = QRegularExpression(QStringLiteral("frame=\\s*([0-9]+)")).globalMatch(err); it.hasNext();)
        m = it.next();
    if (m.hasMatch())
        r.frames = m.captured(1).toLong();
    return r;
}

// Space, then Space after `seconds`; the peak while it played and the
// memory 5 s after it stopped, 15 s after, and once the editor is at rest
// again (the work the play held back, such as thumbnails, done), against
// the memory before it.
bool playFor(Editor& editor, double seconds, PhoneRound* r)
{
    const qint64 pid = editor.pid();
    r->rest = residentMiB(pid);
    resetPeak(pid);
    editor.key(editor.window(), QStringLiteral("space"));
    const double start = bench::now();
    while (bench::now() - start < seconds)
        sleepSeconds(0.1);
    editor.key(editor.window(), QStringLiteral("space"));
    r->playSeconds = bench::now() - start;
    sleepSeconds(1.0);
    const long hwm = statusKiB(pid, "VmHWM");
    r->playPeak = hwm < 0 ? -1 : hwm / 1024;
    sleepSeconds(4.0);
    r->playAfter = residentMiB(pid);
    sleepSeconds(10.0);
    r->playSettled = residentMiB(pid);
    r->idleWait = waitIdle(pid, kMostIdleWait);
    r->playIdle = residentMiB(pid);
    readPlayLine(editor.log(), &r->play);
    return r->play.shown >= 0;
}

bool phoneCase(const QString& dir, const PrivateDisplay& display, int rounds, COptions& options)
{
    const int count = bench::envInt("VELMORA_BENCH_PHONE_CUTS", 200);
    const int files = 12;
    const double playSeconds = 20, produceSeconds = 30;
    const bool atStart = bench::envInt("VELMORA_BENCH_PHONE_AT_START", 0) == 1;
    // The play alone, without either produce (on two busy processors the
    // produces take most of a round).
    const bool playOnly = bench::envInt("VELMORA_BENCH_PHONE_PLAY_ONLY", 0) == 1;
    const std::vector<PhoneCut> cuts = phoneCuts(count, files, atStart);
    bool ok = true;
    // "hlg", "pq", "portrait" or "h264", comma-separated: those alone.
    const QStringList only = qEnvironmentVariable("VELMORA_BENCH_PHONE").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const std::vector<PhoneKind> kinds = phoneKinds();
    for (const PhoneKind& phone : kinds) {
        const QString tag = QLatin1String(phone.tag);
        if (!only.isEmpty() && !only.contains(tag))
            continue;
        const bool h264 = tag == QLatin1String("h264");
        QStringList media;
        for (int f = 0; f < files; ++f) {
            const auto pathOf = [&](const QString& t) {
                return dir + QStringLiteral("/phone%1-%2.mp4").arg(f, 2, 10, QLatin1Char('0')).arg(t);
            };
            const QString path = pathOf(tag);
            media << path;
            if (QFile::exists(path))
                continue; // kept from an earlier run (VELMORA_BENCH_KEEP)
            // The same pictures every way, key frames a second apart.
            const QStringList source{"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
                                     QStringLiteral("testsrc2=size=3840x2160:rate=30:duration=6,hue=h=%1").arg(f * 30)};
            const QString hlg = pathOf(QStringLiteral("hlg"));
            const auto makeHlg = [&] {
                const PhoneKind& made = kinds.front();
                return QFile::exists(hlg)
                       || run(QStringLiteral("ffmpeg"),
                              source + QStringList{"-vf", made.encode, "-c:v", "libx265", "-preset", "ultrafast",
                                                   "-x265-params", "keyint=30:min-keyint=30:log-level=error"}
                                  + made.tags + QStringList{hlg});
            };
            bool done = false;
            if (h264)
                done = run(QStringLiteral("ffmpeg"), source + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-crf",
                                                                          "18", "-g", "30", "-pix_fmt", "yuv420p", path});
            else if (!makeHlg())
                done = false;
            else if (path == hlg)
                done = true;
            else if (!phone.restate.isEmpty())
                done = run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-nostdin", "-i", hlg, "-c", "copy", "-bsf:v",
                                                      phone.restate, "-color_trc", "smpte2084", path});
            else
                done = run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-nostdin", "-i", hlg, "-c", "copy",
                                                      "-metadata:s:v:0", "rotate=" + phone.rotate, path});
            if (!done) {
                std::printf("ffmpeg could not make %s\n", qPrintable(path));
                return false;
            }
        }
        const char* kind = phone.label;
        std::vector<Clip> clips, first;
        for (int i = 0; i < count; ++i)
            clips.push_back({media[cuts[i].file], double(i), double(i + 1), cuts[i].sourceBegin});
        first.assign(clips.begin(), clips.begin() + std::min<std::size_t>(clips.size(), std::size_t(produceSeconds)));
        const QString project = dir + QStringLiteral("/phone-%1.vmpx").arg(tag);
        const QString produceProject = dir + QStringLiteral("/phone-%1-produce.vmpx").arg(tag);
        if (!writeProject(project, clips, 1920, 1080, -1, options)
            || !writeProject(produceProject, first, 1920, 1080, -1, options))
            return false;
        std::printf("phone, %s: %d 1-s cuts %s twelve 6-s files on a 1920x1080 project\n", kind, count,
                    atStart ? "each at the start of one of" : "inside");
        // ffmpeg's figures: the play's cuts decoded as fast as it goes, and
        // the produce's 30 s.
        const QString playList = phoneConcatList(dir, media, cuts, 0, int(playSeconds), tag + QStringLiteral("-play.txt"));
        const QString produceList =
            phoneConcatList(dir, media, cuts, 0, int(produceSeconds), tag + QStringLiteral("-produce.txt"));
        const FfmpegRun decode = timedFfmpeg(
            {"-f", "concat", "-safe", "0", "-i", playList, "-map", "0:v", "-vf", phone.fit, "-f", "null", "-"});
        const QStringList ffmpegProduce{"-y", "-f", "concat", "-safe", "0", "-i", produceList, "-map", "0:v", "-vf",
                                        phone.fit, "-c:v", "libx264", "-preset", "medium", "-b:v", "16000k", "-pix_fmt",
                                        "yuv420p", dir + QStringLiteral("/ffmpeg-phone.mp4")};
        const FfmpegRun produce = playOnly ? FfmpegRun{} : timedFfmpeg(ffmpegProduce);
        // The concat demuxer hands on the frames from each cut's key frame
        // before its in point too: those are the decoding a cut costs, not
        // frames of the cuts, which are 30 a second of them.
        const double cutFrames = playSeconds * 30.0;
        const double ffFps = decode.seconds > 0 && decode.frames > 0 ? cutFrames / decode.seconds : -1;
        std::printf("  ffmpeg (%s): decodes, fits and converts the play's %d cuts (%ld frames from their key frames, "
                    "%.0f in the cuts) at %.1f of the cuts' frames a second (%.2fx real time), peak %ld MiB; "
                    "produces the 30 s at 1080p in %.1f s, peak %ld MiB\n",
                    qPrintable(phone.fit), int(playSeconds), decode.frames, cutFrames, ffFps, ffFps / 30.0,
                    decode.peak, produce.seconds, produce.peak);
        std::vector<long> open, rest, playPeak, playAfter, playSettled, playIdle, produceRest, producePeak, produceAfter,
            shown;
        // ffmpeg's produce once a round beside ours, turn about: one run of
        // it varied by a tenth from one run to the next.
        std::vector<double> ratio, produceTimes, ffmpegTimes{produce.seconds};
        for (int r = 0; r < rounds && ok; ++r) {
            PhoneRound pr;
            {
                Editor editor(display.name, dir + QStringLiteral("/run"));
                if (!editor.start(project)) {
                    std::printf("round %d: the editor did not show the project\n", r + 1);
                    return false;
                }
                // The timeline's and the bin's pictures are made meanwhile;
                // the play starts once they are, with the editor at rest.
                sleepSeconds(25.0);
                pr.restWait = waitIdle(editor.pid(), kMostIdleWait);
                const long hwm = statusKiB(editor.pid(), "VmHWM");
                pr.open = hwm < 0 ? -1 : hwm / 1024;
                ok = playFor(editor, playSeconds, &pr);
                editor.stop();
            }
            if (ok && !playOnly) {
                Editor editor(display.name, dir + QStringLiteral("/run"));
                ok = startAtRest(editor, produceProject, r);
                if (ok) {
                    sleepSeconds(10.0);
                    (void)waitIdle(editor.pid(), kMostIdleWait);
                    pr.produceRest = residentMiB(editor.pid());
                    ok = produceOnce(editor, QStringLiteral("phone-%1-produce").arg(tag),
                                     dir + QStringLiteral("/ours-phone-%1.mp4").arg(tag), &pr.producePeak,
                                     &pr.produceAfter, &pr.produceSeconds);
                }
                editor.stop();
                if (!ok)
                    std::printf("round %d: the produce did not finish\n", r + 1);
                if (ok && r > 0)
                    if (const double seconds = timedFfmpeg(ffmpegProduce).seconds; seconds > 0)
                        ffmpegTimes.push_back(seconds);
            }
            if (!ok)
                break;
            // The produced frames are ffmpeg's picture of the frame each cut
            // shows there (its turn, fit and conversion), in the first and
            // second cut.
            for (int n = 15; r == 0 && !playOnly && n < 60; n += 30) {
                const PhoneCut& cut = cuts[std::size_t(n / 30)];
                const int frame = int(std::floor((cut.sourceBegin + double(n % 30) / 30.0) * 30.0 + 1e-6));
                const QByteArray reference = bench::ffmpegFrame(
                    {"-ss", QString::number(frame / 30.0 - 0.001, 'f', 4), "-i", media[cut.file]}, phone.fit, 1920, 1080);
                const QByteArray ours =
                    bench::decodedFrame(dir + QStringLiteral("/ours-phone-%1.mp4").arg(tag), n, 1920, 1080);
                ok = bench::checkFrame(qPrintable(QStringLiteral("  %1 produced frame %2").arg(tag).arg(n)), ours,
                                       reference) && ok;
            }
            // The frames ffmpeg's decode rate allows in the play's time, no
            // more than real time, against those the editor presented.
            const double allowed = std::min(30.0, ffFps) * pr.playSeconds;
            ratio.push_back(ffFps > 0 ? double(pr.play.presented()) / allowed : -1);
            open.push_back(pr.open);
            rest.push_back(pr.rest);
            playPeak.push_back(pr.playPeak);
            playAfter.push_back(pr.playAfter);
            playSettled.push_back(pr.playSettled);
            playIdle.push_back(pr.playIdle);
            produceRest.push_back(pr.produceRest);
            producePeak.push_back(pr.producePeak);
            produceAfter.push_back(pr.produceAfter);
            shown.push_back(pr.play.shown);
            produceTimes.push_back(pr.produceSeconds);
            std::printf("  round %d: open peak %ld MiB; play %.1f s: peak %ld MiB, rest %ld before (at rest %.0f s after "
                        "the open's 25 s) and %ld 5 s after (%+.0f %%; 15 s after %ld, %+.0f %%; at rest again %.0f s "
                        "after the stop %ld, %+.0f %%), %ld frames shown in time, %ld late (%ld of them shown), %ld empty (%ld of them shown with a "
                        "layer missing); the timeline's clock at %.3f of real time; presented/ffmpeg-allowed %.2f, shown/ffmpeg-allowed %.2f; "
                        "produce: rest %ld, peak %ld, after %ld MiB (%+.0f %%) in %.1f s (ffmpeg's %.1f s); load %.1f\n",
                        r + 1, pr.open, pr.playSeconds, pr.playPeak, pr.rest, pr.restWait, pr.playAfter,
                        100.0 * double(pr.playAfter - pr.rest) / double(pr.rest), pr.playSettled,
                        100.0 * double(pr.playSettled - pr.rest) / double(pr.rest),
                        pr.idleWait < 0 ? -1.0 : pr.idleWait + 15.0, pr.playIdle,
                        100.0 * double(pr.playIdle - pr.rest) / double(pr.rest), pr.play.shown, pr.play.late,
                        pr.play.shownLate, pr.play.empty, pr.play.missing, pr.play.clockRate(), ratio.back(),
                        ffFps > 0 ? double(pr.play.shown) / allowed : -1.0, pr.produceRest, pr.producePeak, pr.produceAfter,
                        100.0 * double(pr.produceAfter - pr.produceRest) / double(pr.produceRest), pr.produceSeconds,
                        playOnly ? -1.0 : ffmpegTimes.back(), bench::loadAverage());
        }
        if (open.empty())
            continue;
        const auto med = [](const std::vector<long>& v) { return minMedian(v).second; };
        std::vector<double> sorted = ratio;
        std::sort(sorted.begin(), sorted.end());
        std::sort(produceTimes.begin(), produceTimes.end());
        const double produceTime = produceTimes[produceTimes.size() / 2];
        std::sort(ffmpegTimes.begin(), ffmpegTimes.end());
        const double ffmpegTime = ffmpegTimes[ffmpegTimes.size() / 2];
        std::printf("phone, %s, medians over %zu rounds: open peak %ld MiB; play peak %ld MiB, after %+.0f %% of rest "
                    "(15 s after %+.0f %%, at rest again %+.0f %%); produce peak %ld MiB, after %+.0f %% of rest (targets < 1536 MiB, within 10 %%); frames shown in time "
                    "%ld, presented %.2f of what ffmpeg's decode allows; ffmpeg produce peak %ld MiB; produce %.1f s, %.2fx "
                    "ffmpeg's %.1f s (its median over the rounds; target <= 1.00); load %.1f\n",
                    kind, open.size(), med(open), med(playPeak),
                    100.0 * double(med(playAfter) - med(rest)) / double(med(rest)),
                    100.0 * double(med(playSettled) - med(rest)) / double(med(rest)),
                    100.0 * double(med(playIdle) - med(rest)) / double(med(rest)), med(producePeak),
                    100.0 * double(med(produceAfter) - med(produceRest)) / double(med(produceRest)), med(shown),
                    sorted[sorted.size() / 2], produce.peak, produceTime,
                    ffmpegTime > 0 ? produceTime / ffmpegTime : -1.0, ffmpegTime, bench::loadAverage());
    }
    return ok;
}

// Cuts: 50 cuts of 1.2 s inside 24 distinct 3-s 3840x2160 files at phone
// bit rates, on a 1920x1080 project of 30 fps, the files taken in an order
// that mixes their kinds: eight HEVC 10-bit HLG and four PQ at 41 Mbit/s,
// three HLG portrait (a display matrix turns them a quarter), five 60-fps
// HEVC 8-bit at 55 Mbit/s and four 60-fps H.264 (High, CABAC) asked for 60
// Mbit/s (x264 gives up to 10 % more under its cap), key frames a second
// apart.  Their pictures are moving gradients under
// noise that changes every frame, so the encoder spends its whole rate, as
// on a phone's picture of a real scene.  The editor plays the timeline
// through (58 s) and produces it with the assistant's defaults: its own
// line about the play (frames shown, left out, the clock) and the peaks.
// Beside it ffmpeg decodes each cut on its own, from the key frame before
// it as the editor must, fitted and converted as the editor draws it, one
// cut after the other, on the same processors: the frames a second it
// manages is what the play is weighed against.  VELMORA_BENCH_BUSY=N keeps
// N busy loops on the bench's processors meanwhile (a busy machine: run it
// under taskset); VELMORA_BENCH_CUTS_PLAY_ONLY=1 leaves out the produce.
struct CutsKind {
    const char* tag;
    int files, fps, kbps;
};

bool cutsCase(const QString& dir, const PrivateDisplay& display, int rounds, COptions& options)
{
    constexpr int kCuts = 50, kFiles = 24;
    constexpr double kCutSeconds = 1.2, kFileSeconds = 3.0;
    const std::vector<CutsKind> kinds{
        {"hlg", 8, 30, 41000}, {"pq", 4, 30, 41000}, {"portrait", 3, 30, 41000},
        {"hevc60", 5, 60, 55000}, {"h264-60", 4, 60, 60000}};
    const std::vector<PhoneKind> phone = phoneKinds();
    const QString hlgFit = phone[0].fit, pqFit = phone[1].fit, portraitFit = phone[2].fit,
                  sdrFit = QStringLiteral("scale=1920:1080,format=yuv420p");
    const QStringList bt2020{"-pix_fmt", "yuv420p10le", "-color_primaries", "bt2020", "-colorspace", "bt2020nc",
                             "-color_range", "tv"};
    const QStringList bt709{"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                            "-color_range", "tv"};
    QStringList media, fits;
    QStringList labels;
    const double made = bench::now();
    int f = 0;
    for (const CutsKind& kind : kinds)
        for (int n = 0; n < kind.files; ++n, ++f) {
            const QString tag = QLatin1String(kind.tag);
            const QString path = dir + QStringLiteral("/cuts%1-%2.mp4").arg(f, 2, 10, QLatin1Char('0')).arg(tag);
            media << path;
            labels << tag;
            fits << (tag == QLatin1String("pq")         ? pqFit
                     : tag == QLatin1String("portrait") ? portraitFit
                     : tag == QLatin1String("hlg")      ? hlgFit
                                                        : sdrFit);
            if (QFile::exists(path))
                continue; // kept from an earlier run (VELMORA_BENCH_KEEP)
            const QString picture =
                QStringLiteral("gradients=s=3840x2160:r=%1:d=%2:speed=0.02:n=3:c0=0x%3:c1=0x305080,"
                               "noise=alls=18:allf=t+u,hue=h=%4")
                    .arg(kind.fps)
                    .arg(kFileSeconds)
                    .arg((0x806040 + f * 0x0a0305) & 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(f * 15);
            const QString rate = QString::number(kind.kbps) + QLatin1Char('k');
            const QString most = QString::number(kind.kbps * 11 / 10) + QLatin1Char('k');
            QStringList args{"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", picture, "-b:v", rate, "-maxrate",
                             most, "-bufsize", most};
            const QString keys = QString::number(kind.fps);
            const bool hdr = kind.fps == 30;
            if (tag == QLatin1String("h264-60"))
                args << QStringList{"-c:v", "libx264", "-preset", "superfast", "-profile:v", "high", "-g", keys,
                                    "-pix_fmt", "yuv420p"}
                            + bt709;
            else
                args << QStringList{"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params",
                                    QStringLiteral("keyint=%1:min-keyint=%1:log-level=error").arg(keys)}
                            + (hdr ? bt2020 + QStringList{"-color_trc", tag == QLatin1String("pq") ? "smpte2084"
                                                                                                   : "arib-std-b67"}
                                   : QStringList{"-pix_fmt", "yuv420p"} + bt709);
            // A portrait clip is stored landscape with a display matrix,
            // as a phone writes it.
            const QString encoded = tag == QLatin1String("portrait") ? path + QStringLiteral(".landscape.mp4") : path;
            bool done = run(QStringLiteral("ffmpeg"), args + QStringList{encoded}, 3600000);
            if (done && encoded != path) {
                done = run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-nostdin", "-i", encoded, "-c", "copy",
                                                      "-metadata:s:v:0", "rotate=270", path});
                QFile::remove(encoded);
            }
            if (!done) {
                std::printf("ffmpeg could not make %s\n", qPrintable(path));
                QFile::remove(path);
                return false;
            }
        }
    std::printf("cuts: made the %d files in %.0f s\n", kFiles, bench::now() - made);
    // Cut i is inside file 5i mod 24: the kinds follow each other.
    struct Cut {
        int file;
        double sourceBegin;
    };
    std::vector<Cut> cuts;
    std::vector<Clip> clips;
    for (int i = 0; i < kCuts; ++i) {
        cuts.push_back({(i * 5) % kFiles, 0.2 + std::fmod(0.37 * i, kFileSeconds - kCutSeconds - 0.3)});
        clips.push_back({media[cuts.back().file], i * kCutSeconds, (i + 1) * kCutSeconds, cuts.back().sourceBegin});
    }
    const QString project = dir + QStringLiteral("/cuts.vmpx");
    if (!writeProject(project, clips, 1920, 1080, -1, options))
        return false;
    const double length = kCuts * kCutSeconds;
    // Short of the end: a Space after the play ended would start another.
    const double playSeconds = length - 2.0;
    const bool playOnly = bench::envInt("VELMORA_BENCH_CUTS_PLAY_ONLY", 0) == 1;
    const int processors = QThread::idealThreadCount();
    std::printf("cuts: %d cuts of %.1f s inside %d distinct 4K files (%s) on a 1920x1080 project; %d processors\n",
                kCuts, kCutSeconds, kFiles, "8 HEVC 10-bit HLG and 4 PQ at 41 Mbit/s, 3 HLG portrait, "
                "5 HEVC 60 fps at 55 Mbit/s, 4 H.264 60 fps at 60-66 Mbit/s", processors);
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < bench::envInt("VELMORA_BENCH_BUSY", 0); ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
    }
    if (!busy.empty())
        std::printf("cuts: %zu busy loops on the same processors\n", busy.size());
    bool ok = true;
    std::vector<double> ratios;
    std::vector<long> playPeaks, producePeaks;
    for (int r = 0; r < rounds && ok; ++r) {
        // ffmpeg, each cut the play covers on its own, as fast as it goes.
        const double ffStart = bench::now();
        int ffCuts = 0;
        for (int i = 0; i < kCuts && (i + 1) * kCutSeconds <= playSeconds + 1e-6; ++i, ++ffCuts) {
            const Cut& c = cuts[std::size_t(i)];
            if (!run(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-nostdin", "-ss", QString::number(c.sourceBegin, 'f', 3), "-i", media[c.file], "-t",
                      QString::number(kCutSeconds, 'f', 3), "-map", "0:v", "-vf",
                      QStringLiteral("fps=30,") + fits[c.file], "-f", "null", "-"})) {
                ok = false;
                break;
            }
        }
        const double ffSeconds = bench::now() - ffStart;
        const double ffFps = ffCuts * kCutSeconds * 30.0 / ffSeconds;
        std::printf("  round %d: ffmpeg decodes, fits and converts the play's %d cuts one by one at %.1f of their "
                    "frames a second (%.2fx real time); load %.1f\n",
                    r + 1, ffCuts, ffFps, ffFps / 30.0, bench::loadAverage());
        PhoneRound pr;
        {
            Editor editor(display.name, dir + QStringLiteral("/run"));
            if (!editor.start(project)) {
                std::printf("round %d: the editor did not show the project\n", r + 1);
                return false;
            }
            sleepSeconds(10.0);
            pr.restWait = waitIdle(editor.pid(), kMostIdleWait);
            ok = playFor(editor, playSeconds, &pr);
            editor.stop();
        }
        if (ok && !playOnly) {
            Editor editor(display.name, dir + QStringLiteral("/run"));
            ok = startAtRest(editor, project, r);
            if (ok) {
                sleepSeconds(10.0);
                (void)waitIdle(editor.pid(), kMostIdleWait);
                pr.produceRest = residentMiB(editor.pid());
                ok = produceOnce(editor, QStringLiteral("cuts"), dir + QStringLiteral("/ours-cuts.mp4"),
                                 &pr.producePeak, &pr.produceAfter, &pr.produceSeconds);
            }
            editor.stop();
            if (!ok)
                std::printf("round %d: the produce did not finish\n", r + 1);
        }
        if (!ok)
            break;
        const double allowed = std::min(30.0, ffFps) * pr.play.seconds;
        ratios.push_back(double(pr.play.presented()) / allowed);
        playPeaks.push_back(pr.playPeak);
        producePeaks.push_back(pr.producePeak);
        std::printf("  round %d: play %.1f s over %.1f-%.1f: %ld frames shown in time, %ld late (%ld of them left out "
                    "before they were decoded, %ld shown behind the clock), %ld ticks without a frame (%ld shown with "
                    "a layer missing); clock %.3f of real time; presented %.2f of the %.0f frames ffmpeg's per-cut "
                    "decode allows (target >= 0.8 on 8 quiet processors, >= 0.5 on two busy ones); play peak %ld MiB "
                    "(rest %ld); produce %.1f s, peak %ld MiB (targets < 1536 MiB); load %.1f\n",
                    r + 1, pr.play.seconds, pr.play.from, pr.play.to, pr.play.shown, pr.play.late, pr.play.skipped,
                    pr.play.shownLate, pr.play.empty, pr.play.missing, pr.play.clockRate(), ratios.back(), allowed,
                    pr.playPeak, pr.rest, pr.produceSeconds, pr.producePeak, bench::loadAverage());
    }
    for (auto& p : busy) {
        p->kill();
        p->waitForFinished(5000);
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("cuts, medians over %zu rounds: presented %.2f of ffmpeg's per-cut frames; play peak %ld MiB, "
                    "produce peak %ld MiB\n",
                    ratios.size(), ratios[ratios.size() / 2], minMedian(playPeaks).second,
                    minMedian(producePeaks).second);
    }
    return ok;
}

// Reopen: a project of 50 clips of 2 s, each another 12-megapixel HEIC made
// from real photographs (RealPhotos.h), opened by an editor started on it,
// as a user reopens a project; on the processors the bench runs on (one
// busy one: taskset -c N with VELMORA_BENCH_BUSY=1).  Printed: when the
// window had the project and when the canvas had its first picture (the
// editor's own line), from the launch, beside what decoding the first
// photo takes on the same processors (libheif's heif-convert into a JPEG,
// which adds that JPEG's encoding: an upper bound).
bool reopenCase(const QString& dir, const PrivateDisplay& display, int rounds, COptions& options)
{
    constexpr int kPhotos = 50;
    if (QStandardPaths::findExecutable(QStringLiteral("heif-enc")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("heif-convert")).isEmpty()) {
        std::printf("reopen: skipped, heif-enc or heif-convert is not installed\n");
        return true;
    }
    QString why;
    const QStringList sources = bench::realPhotoSources(&why);
    if (sources.isEmpty()) {
        std::printf("reopen: skipped, %s\n", qPrintable(why));
        return true;
    }
    std::vector<Clip> clips;
    QStringList photos;
    for (int i = 0; i < kPhotos; ++i) {
        bench::RealPhoto p;
        p.kind = QStringLiteral("heic");
        p.path = dir + QStringLiteral("/reopen%1.heic").arg(i, 2, 10, QLatin1Char('0'));
        p.reference = p.path + QStringLiteral(".png");
        if (!QFile::exists(p.path) && !bench::detail::makeOne(sources[i % sources.size()], i / int(sources.size()), p)) {
            std::printf("reopen: could not make %s\n", qPrintable(p.path));
            return false;
        }
        QFile::remove(p.reference);
        photos << p.path;
        clips.push_back({p.path, 2.0 * i, 2.0 * (i + 1), 0});
    }
    const QString project = dir + QStringLiteral("/reopen.vmpx");
    if (!writeProject(project, clips, 1920, 1080, -1, options))
        return false;
    std::vector<std::unique_ptr<QProcess>> busy;
    for (int i = 0; i < bench::envInt("VELMORA_BENCH_BUSY", 0); ++i) {
        busy.push_back(std::make_unique<QProcess>());
        busy.back()->start(QStringLiteral("sh"), {"-c", "while :; do :; done"});
    }
    std::printf("reopen: %d 12-MP HEIC photos of 2 s on a 1920x1080 project; %d processors, %zu busy loops\n", kPhotos,
                QThread::idealThreadCount(), busy.size());
    const QRegularExpression shown(QStringLiteral("The canvas has the project's first picture ([0-9.]+) s after"));
    bool ok = true;
    for (int r = 0; r < rounds && ok; ++r) {
        const double decodeStart = bench::now();
        ok = run(QStringLiteral("heif-convert"), {photos.front(), dir + QStringLiteral("/reopen-first.jpg")});
        const double decode = bench::now() - decodeStart;
        Editor editor(display.name, dir + QStringLiteral("/run"));
        const double launched = bench::now();
        if (!ok || !editor.start(project)) {
            std::printf("round %d: the editor did not show the project\n", r + 1);
            ok = false;
            break;
        }
        const double window = bench::now() - launched;
        double first = -1, afterWindow = -1;
        while (bench::now() - launched < 120 && first < 0) {
            if (const QRegularExpressionMatch m = shown.match(QString::fromUtf8(editor.log())); m.hasMatch()) {
                afterWindow = m.captured(1).toDouble();
                first = bench::now() - launched;
            }
            sleepSeconds(0.05);
        }
        editor.stop();
        std::printf("  round %d: the window had the project %.1f s after the launch, the canvas its first picture "
                    "%.1f s after the launch (%.1f s after the window); the first photo decodes in %.1f s there "
                    "(target: first picture within the decode + 2 s of the window); load %.1f\n",
                    r + 1, window, first, afterWindow, decode, bench::loadAverage());
        QFile::remove(dir + QStringLiteral("/reopen-first.jpg"));
    }
    for (auto& p : busy) {
        p->kill();
        p->waitForFinished(5000);
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (const char* tool : {"Xvfb", "xdotool", "ffmpeg"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("skipped: %s is not installed\n", tool);
            return 77;
        }
    if (!QFile::exists(QStringLiteral("/usr/bin/time"))) {
        std::printf("skipped: /usr/bin/time is not installed\n");
        return 77;
    }
    const int rounds = bench::envInt("VELMORA_BENCH_ROUNDS", 3);
    const double length = bench::benchSeconds(60.0, 12);
    const QStringList wanted = qEnvironmentVariable("VELMORA_BENCH_CASES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto want = [&](const char* name) { return wanted.isEmpty() || wanted.contains(QLatin1String(name)); };
    QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("VELMORA_BENCH_KEEP");
    const QString dir = keep.isEmpty() ? temp.path() : keep;
    QDir().mkpath(dir);
    qputenv("HOME", dir.toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir + QStringLiteral("/config")).toUtf8());
    COptions options;
    COptions::SetInstance(&options);
    CFrameRateTable::Instance().SetCurrentByFlag(64);
    PrivateDisplay display;
    if (!display.start()) {
        std::printf("the X server did not come up\n");
        return 1;
    }
    std::printf("EditorJobMemory: velmora-editor on Xvfb, %d rounds, load %.1f\n", rounds, bench::loadAverage());
    bool ok = true;

    if (want("produce")) {
        const double cut = std::round(length / 3), join = std::round(length / 2), jump = 5;
        const QString a = dir + QStringLiteral("/a.mp4"), b = dir + QStringLiteral("/b.mp4");
        if (!makeClip(a, QStringLiteral("3840x2160"), join + jump + 1, QStringLiteral("testsrc2"))
            || !makeClip(b, QStringLiteral("3840x2160"), length - join + 1, QStringLiteral("smptehdbars"))) {
            std::printf("ffmpeg could not make the 4K clips\n");
            return 1;
        }
        const QString project = dir + QStringLiteral("/produce.vmpx");
        if (!writeProject(project,
                          {{a, 0, cut, 0}, {a, cut, join, cut + jump}, {b, join, length, 0}}, 3840, 2160, join,
                          options))
            return 1;
        // ffmpeg's job: the same pictures, the same encoder settings as the
        // assistant's defaults for this project, silence for the sound.
        const QString graph = produceGraph(length, cut, join, jump);
        const QStringList jobArgs{"-v", "error", "-y", "-nostdin", "-i", a, "-i", a, "-i", b, "-f", "lavfi", "-i",
                                  QStringLiteral("anullsrc=r=48000:cl=stereo"), "-filter_complex", graph, "-map",
                                  "[v]", "-map", "3:a", "-t", QString::number(length), "-c:v", "libx264", "-preset",
                                  "medium", "-b:v", "20000k", "-pix_fmt", "yuv420p", "-r", "30", "-c:a", "aac", "-b:a",
                                  "128k", "-ar", "48000", "-ac", "2", dir + QStringLiteral("/ffmpeg.mp4")};
        std::printf("produce: %.0f s at 3840x2160, 30 fps: clip A, a cut at %.0f s, a 1-s dissolve into clip B at "
                    "%.0f s; H.264 20,000 kb/s, x264 medium\n",
                    length, cut, join);
        std::vector<long> rest, peak1, peak2, idle1, idle2, ffPeak;
        // Produce times in tenths of a second: ours (both produces) and ffmpeg's.
        std::vector<long> oursTenths, ffTenths;
        QString checked;
        for (int r = 0; r < rounds; ++r) {
            ProduceRound pr;
            {
                Editor editor(display.name, dir + QStringLiteral("/run"));
                if (!startAtRest(editor, project, r)) {
                    ok = false;
                    break;
                }
                pr.rest = residentMiB(editor.pid());
                for (int i = 0; i < 2 && ok; ++i)
                    ok = produceOnce(editor, QStringLiteral("produce"), dir + QStringLiteral("/ours%1.mp4").arg(i + 1),
                                     &pr.peak[i], &pr.idle[i], &pr.seconds[i]);
                if (ok)
                    checked = dir + QStringLiteral("/ours1.mp4");
                editor.stop();
            }
            if (!ok) {
                std::printf("round %d: the produce did not finish\n", r + 1);
                break;
            }
            QByteArray out;
            QProcess time;
            time.start(QStringLiteral("/usr/bin/time"), QStringList{"-f", "%M", "ffmpeg"} + jobArgs);
            const double start = bench::now();
            time.waitForFinished(-1);
            const double ffSeconds = bench::now() - start;
            bool parsed = false;
            const long kib = time.readAllStandardError().trimmed().split('\n').last().trimmed().toLong(&parsed);
            ffPeak.push_back(time.exitCode() == 0 && parsed ? kib / 1024 : -1);
            rest.push_back(pr.rest);
            peak1.push_back(pr.peak[0]);
            peak2.push_back(pr.peak[1]);
            idle1.push_back(pr.idle[0]);
            idle2.push_back(pr.idle[1]);
            for (const double seconds : pr.seconds)
                oursTenths.push_back(std::lround(seconds * 10));
            ffTenths.push_back(std::lround(ffSeconds * 10));
            std::printf("round %d: at rest %ld MiB; produce 1 peak %ld MiB (%.0f s), idle after %ld MiB; produce 2 "
                        "peak %ld MiB (%.0f s), idle after %ld MiB; ffmpeg job peak %ld MiB (%.0f s); load %.1f\n",
                        r + 1, pr.rest, pr.peak[0], pr.seconds[0], pr.idle[0], pr.peak[1], pr.seconds[1],
                        pr.idle[1], ffPeak.back(), ffSeconds, bench::loadAverage());
        }
        if (!rest.empty()) {
            const auto [rm, rmed] = minMedian(rest);
            const auto [i1, i1m] = minMedian(idle1);
            const auto [i2, i2m] = minMedian(idle2);
            const auto [p1, p1m] = minMedian(peak1);
            const auto [p2, p2m] = minMedian(peak2);
            const auto [f, fm] = minMedian(ffPeak);
            std::printf("produce, min / median MiB: at rest %ld / %ld; idle after one %ld / %ld (%+.0f %%), after two "
                        "%ld / %ld (%+.0f %%) (target within 10 %%)\n",
                        rm, rmed, i1, i1m, 100.0 * double(i1m - rmed) / double(rmed), i2, i2m,
                        100.0 * double(i2m - rmed) / double(rmed));
            std::printf("produce peak, min / median MiB: ours %ld / %ld and %ld / %ld, ffmpeg job %ld / %ld; "
                        "ours/ffmpeg %.2f (target <= 1.00)\n",
                        p1, p1m, p2, p2m, f, fm, double(std::max(p1m, p2m)) / double(fm));
            const auto [ot, otm] = minMedian(oursTenths);
            const auto [ft, ftm] = minMedian(ffTenths);
            std::printf("produce time, min / median s: ours %.1f / %.1f, ffmpeg job %.1f / %.1f; ours/ffmpeg %.2f / "
                        "%.2f (target <= 1.00)\n",
                        ot / 10.0, otm / 10.0, ft / 10.0, ftm / 10.0, double(ot) / double(ft), double(otm) / double(ftm));
        }
        if (!checked.isEmpty()) {
            const QStringList inputs{"-i", a, "-i", a, "-i", b, "-i", a, "-i", b};
            const QString pictures = referenceGraph(length, cut, join, jump);
            // The reference itself first, at the frames of the fade below.
            const int fadeFrom = int(join * 30) - 15, lastOfA = int((cut + jump) * 30) + int(join * 30) - int(cut * 30);
            for (const int n : {int(join * 30) - 7, int(join * 30)})
                ok = referenceMixes(a, b, pictures, n, n - fadeFrom, lastOfA) && ok;
            // Each clip, the dissolve's first half (the incoming clip's first
            // frame held under the outgoing clip) and its middle (the
            // outgoing clip's last frame held over the incoming clip).
            const int frames[] = {int(cut * 15), int(cut * 30) + 15, int(join * 30) - 7, int(join * 30),
                                  int((join + length) * 15)};
            for (const int n : frames) {
                const QByteArray reference = bench::ffmpegFrame(
                    inputs, pictures + QStringLiteral(";[v]trim=start_frame=%1:end_frame=%2").arg(n).arg(n + 1), 3840,
                    2160);
                const QByteArray ours = bench::ffmpegFrame(
                    {"-i", checked}, QStringLiteral("[0:v]trim=start_frame=%1:end_frame=%2").arg(n).arg(n + 1), 3840,
                    2160);
                ok = bench::checkFrame(qPrintable(QStringLiteral("produced frame %1").arg(n)), ours, reference) && ok;
            }
        }
    }

    if (wanted.contains(QLatin1String("slideshow"))) {
        const int photos = bench::envInt("VELMORA_BENCH_PHOTOS", 200);
        const bool onePhoto = bench::envInt("VELMORA_BENCH_ONE_PHOTO", 0) == 1;
        const QString pattern = dir + QStringLiteral("/p%04d.jpg");
        if (!run(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1,hue=h=t*7",
                  "-frames:v", QString::number(onePhoto ? 1 : photos), "-q:v", "3", pattern})) {
            std::printf("ffmpeg could not make the photos\n");
            return 1;
        }
        const auto photo = [&](int i) {
            return dir + QStringLiteral("/p%1.jpg").arg(onePhoto ? 1 : i + 1, 4, 10, QLatin1Char('0'));
        };
        std::vector<Clip> clips;
        for (int i = 0; i < photos; ++i)
            clips.push_back({photo(i), i * 0.5, (i + 1) * 0.5, 0});
        const QString project = dir + QStringLiteral("/slideshow.vmpx");
        if (!writeProject(project, clips, 1920, 1080, -1, options))
            return 1;
        std::printf("slideshow: %d clips of half a second, %s 4000x3000 JPEGs, on a 1920x1080 project\n", photos,
                    onePhoto ? "all of one of the" : "each of another of");
        std::vector<long> rest, peak, idle;
        QString checked;
        for (int r = 0; r < rounds && ok; ++r) {
            Editor editor(display.name, dir + QStringLiteral("/run"));
            if (!startAtRest(editor, project, r)) {
                ok = false;
                break;
            }
            // The bin decodes its thumbnails once the project is shown.
            sleepSeconds(25.0);
            long p = -1, i = -1;
            double seconds = 0;
            const long atRest = residentMiB(editor.pid());
            ok = produceOnce(editor, QStringLiteral("slideshow"), dir + QStringLiteral("/slideshow.mp4"), &p, &i,
                             &seconds);
            editor.stop();
            if (!ok) {
                std::printf("round %d: the produce did not finish\n", r + 1);
                break;
            }
            checked = dir + QStringLiteral("/slideshow.mp4");
            rest.push_back(atRest);
            peak.push_back(p);
            idle.push_back(i);
            std::printf("round %d: at rest %ld MiB; produce peak %ld MiB (%.0f s), idle after %ld MiB; load %.1f\n",
                        r + 1, atRest, p, seconds, i, bench::loadAverage());
        }
        if (!peak.empty()) {
            const auto [pm, pmed] = minMedian(peak);
            const auto [rm, rmed] = minMedian(rest);
            std::printf("slideshow, min / median MiB: at rest %ld / %ld; produce peak %ld / %ld (target < 1536)\n", rm,
                        rmed, pm, pmed);
        }
        if (!checked.isEmpty()) {
            const QString fit = QStringLiteral("[0:v]scale='min(1920,iw)':'min(1080,ih)':force_original_aspect_ratio="
                                               "decrease:flags=bicubic,pad=1920:1080:(ow-iw)/2:(oh-ih)/2:black");
            for (int k = 0; k < 5; ++k) {
                const int clip = k * (photos - 1) / 4, n = clip * 15 + 7;
                const QByteArray reference = bench::ffmpegFrame({"-i", photo(clip)}, fit, 1920, 1080);
                ok = bench::checkFrame(qPrintable(QStringLiteral("photo %1, frame %2").arg(clip + 1).arg(n)),
                                       bench::decodedFrame(checked, n, 1920, 1080), reference)
                     && ok;
            }
        }
    }

    if (wanted.contains(QLatin1String("phone")))
        ok = phoneCase(dir, display, rounds, options) && ok;
    if (wanted.contains(QLatin1String("cuts")))
        ok = cutsCase(dir, display, rounds, options) && ok;
    if (wanted.contains(QLatin1String("reopen")))
        ok = reopenCase(dir, display, rounds, options) && ok;

    if (want("play")) {
        const double each = 10;
        const int count = std::max(3, bench::envInt("VELMORA_BENCH_PLAY_SECONDS", 200) / int(each));
        const int uhdAt = std::min(5, count - 2);
        const QString hd = dir + QStringLiteral("/hd.mp4"), uhd = dir + QStringLiteral("/uhd.mp4");
        if (!makeClip(hd, QStringLiteral("1920x1080"), each, QStringLiteral("testsrc2"))
            || !makeClip(uhd, QStringLiteral("3840x2160"), each, QStringLiteral("smptehdbars"))) {
            std::printf("ffmpeg could not make the play clips\n");
            return 1;
        }
        const QString project = dir + QStringLiteral("/play.vmpx");
        std::vector<Clip> clips;
        for (int i = 0; i < count; ++i)
            clips.push_back({i == uhdAt ? uhd : hd, i * each, (i + 1) * each, 0});
        if (!writeProject(project, clips, 1920, 1080, -1, options))
            return 1;
        std::printf("play: %d clips of %.0f s on a 1920x1080 project, all 1080p but clip %d, 4K (%.0f-%.0f s)\n",
                    count, each, uhdAt + 1, uhdAt * each, (uhdAt + 1) * each);
        std::vector<long> rest, before, during, after, last, stopped, peak, late, empty;
        for (int r = 0; r < rounds; ++r) {
            PlayRound pr;
            Editor editor(display.name, dir + QStringLiteral("/run"));
            if (!startAtRest(editor, project, r)) {
                ok = false;
                break;
            }
            if (!playOnce(editor, each, count, uhdAt, &pr)) {
                std::printf("round %d: the play gave no figures\n", r + 1);
                ok = false;
                break;
            }
            editor.stop();
            rest.push_back(pr.rest);
            before.push_back(pr.before4k);
            during.push_back(pr.during4k);
            after.push_back(pr.after4k);
            last.push_back(pr.lastClip);
            stopped.push_back(pr.stopped);
            peak.push_back(pr.peak);
            late.push_back(pr.late);
            empty.push_back(pr.empty);
            std::printf("round %d: at rest %ld MiB; most while 1080p plays %ld, while 4K plays %ld, while 1080p "
                        "plays after it %ld (last clip %ld); stopped %ld; peak %ld MiB; frames shown %ld, late %ld, "
                        "ticks without a frame %ld; load %.1f\n",
                        r + 1, pr.rest, pr.before4k, pr.during4k, pr.after4k, pr.lastClip, pr.stopped, pr.peak,
                        pr.shown, pr.late, pr.empty, bench::loadAverage());
        }
        if (!rest.empty()) {
            const auto show = [](const char* what, const std::vector<long>& v) {
                const auto [m, med] = minMedian(v);
                std::printf("  %-32s min %5ld MiB, median %5ld MiB\n", what, m, med);
                return med;
            };
            std::printf("play, over %zu rounds (the most in each stretch):\n", rest.size());
            show("at rest", rest);
            const long beforeMedian = show("1080p before the 4K clip", before);
            show("4K clip", during);
            show("1080p after the 4K clip", after);
            const long lastMedian = show("the last 1080p clip", last);
            show("stopped", stopped);
            const long peakMedian = show("peak", peak);
            const auto [lateMin, lateMedian] = minMedian(late);
            const auto [emptyMin, emptyMedian] = minMedian(empty);
            std::printf("  %-32s min %5ld, median %5ld; ticks without a frame min %ld, median %ld\n", "late frames",
                        lateMin, lateMedian, emptyMin, emptyMedian);
            std::printf("play: peak %ld MiB (target < 1536); the last 1080p clip %+ld MiB over the 1080p clips "
                        "before the 4K one\n",
                        peakMedian, lastMedian - beforeMedian);
        }
    }
    COptions::SetInstance(nullptr);
    return ok ? 0 : 1;
}
