// Composing one 1920x1080 frame that holds a full-frame picture (standing
// for a decoded video frame), a still, an overlay, a mosaic annotation, a
// text with all six effects and a caption (the tests' EveryKindFrame),
// through the compositor the canvas, the preview and produce share; beside
// it the same frame with the text's effects off (the floor), a moving text
// by whole pixels and one gliding by parts of a pixel (its drawn effects
// move along with it), and ffmpeg drawing a text
// with a border and a shadow and a boxed caption over testsrc2 in the same
// run.  Figures are frames per wall second and CPU seconds per frame.
// VELMORA_BENCH_FRAMES sets the frames of each run (default 60);
// VELMORA_BENCH_KEEP names a folder for the first frame of each run;
// VELMORA_BENCH_ONLY=moving, =still or =plain runs that one alone (for
// profiling).
#include "BenchClock.h"
#include "composition/EveryKindFrame.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

namespace {

struct Run {
    long frames = 0;
    double wall = 0, cpu = 0;
    void print(const char* who) const
    {
        std::printf("%-22s %4ld frames  %7.2f frames/s  %7.4f CPU s/frame  (wall %.2f s, CPU %.2f s)\n", who, frames,
                    wall > 0 ? frames / wall : 0.0, frames ? cpu / frames : 0.0, wall, cpu);
    }
};

// still: the text stands; otherwise it moves by step pixels a frame.
Run compose(bool effects, bool still, int frames, float step = 1.0f)
{
    EveryKindFrame frame(effects);
    CTextProperty& text = *frame.text->GetController()->GetTextProperty();
    Run run;
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), wall0 = bench::now();
    for (int i = 0; i < frames; ++i) {
        if (!still) {
            // A moving text: it stands elsewhere on every frame.
            text.GetTransform()->transform.xOffset = float(i % 50) * step;
        }
        const gfx::BitmapPtr f = frame.Compose(double(i) / 30.0);
        if (f)
            ++run.frames;
        if (i == 0 && std::getenv("VELMORA_BENCH_KEEP") && f)
            f->image().mirrored(false, true).save(QStringLiteral("%1/text-layers-%2.png")
                                                      .arg(QString::fromLocal8Bit(std::getenv("VELMORA_BENCH_KEEP")))
                                                      .arg(effects ? (still ? "still" : "moving") : "plain"));
    }
    run.wall = bench::now() - wall0;
    run.cpu = bench::cpuSeconds(RUSAGE_SELF) - cpu0;
    return run;
}

Run runFfmpeg(int frames)
{
    Run run;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        std::printf("ffmpeg: not found\n");
        return run;
    }
    const QString graph = QStringLiteral(
        "drawtext=text=Velmora:fontsize=200:fontcolor=0xFFC030:borderw=6:bordercolor=0x101010:"
        "shadowx=8:shadowy=8:shadowcolor=black@0.8:x=(w-tw)/2:y=(h-th)/2,"
        "drawtext=text='A caption of two lines':fontsize=64:fontcolor=white:box=1:boxcolor=black:"
        "boxborderw=8:x=(w-tw)/2:y=h-th-40");
    const QStringList args{"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30",
                           "-vf", graph, "-frames:v", QString::number(frames), "-f", "null", "-"};
    const double cpu0 = bench::cpuSeconds(RUSAGE_CHILDREN), wall0 = bench::now();
    QProcess p;
    p.start(ffmpeg, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::printf("ffmpeg: %s\n", p.readAllStandardError().constData());
        return run;
    }
    run.wall = bench::now() - wall0;
    run.cpu = bench::cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    run.frames = frames;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    pimage::CreateDIBFactory();
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
    const int frames = std::max(4, std::atoi(std::getenv("VELMORA_BENCH_FRAMES") ? std::getenv("VELMORA_BENCH_FRAMES")
                                                                                : "60"));
    std::printf("1920x1080, %d frames a run, load %.1f\n", frames, bench::loadAverage());
    const QByteArray only = qgetenv("VELMORA_BENCH_ONLY");
    if (only == "moving" || only == "still" || only == "plain") {
        compose(only != "plain", only != "moving", frames).print(only.constData());
        return 0;
    }
    const Run plain = compose(false, true, frames);
    const Run still = compose(true, true, frames);
    const Run moving = compose(true, false, frames);
    const Run gliding = compose(true, false, frames, 0.37f);
    const Run ff = runFfmpeg(frames);
    plain.print("floor (effects off)");
    still.print("six effects, still");
    moving.print("six effects, moving");
    gliding.print("six effects, gliding");
    ff.print("ffmpeg drawtext");
    if (plain.frames && still.frames && plain.wall > 0)
        std::printf("still / floor: %.2fx wall   moving / floor: %.2fx wall   gliding / floor: %.2fx wall\n",
                    (still.wall / still.frames) / (plain.wall / plain.frames),
                    moving.frames ? (moving.wall / moving.frames) / (plain.wall / plain.frames) : 0.0,
                    gliding.frames ? (gliding.wall / gliding.frames) / (plain.wall / plain.frames) : 0.0);
    return 0;
}
