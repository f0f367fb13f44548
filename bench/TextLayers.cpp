// Composing one 1920x1080 frame that holds a full-frame picture (standing
// for a decoded video frame), a mosaic annotation over a quarter of it, a
// text with all six effects and a caption, through the compositor the
// canvas, the preview and produce share; beside it the same frame with the
// text's effects off (the floor), a still text whose effects are drawn anew
// on every frame (the first frame's cost), and ffmpeg drawing a text with a
// border and a shadow and a boxed caption over testsrc2 in the same run.
// Figures are frames per wall second and CPU seconds per frame.
// VELMORA_BENCH_FRAMES sets the frames of each run (default 60).
#include "BenchClock.h"
#include "composition/CMoLayerRenderer.h"
#include "composition/CMoTextLayer.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "pimage/DIBInterchange.h"

#include "composition/CompositionFixtures.h"

#include <QGuiApplication>
#include <QPainter>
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

pimage::CDIBRef pattern()
{
    QImage image(1920, 1080, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(20, 90, 200));
    g.setColorAt(1, QColor(230, 160, 30));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 24; ++i)
        p.fillRect(QRect(i * 80, (i * 37) % 1000, 60, 60), QColor::fromHsv(i * 15, 200, 220));
    p.end();
    return pimage::GetDIBFromQImage(image.mirrored(false, true));
}

std::shared_ptr<CTextStyleData> effectText(bool effects)
{
    auto style = PlainTextStyle(QStringLiteral("Velmora"), 200, 0x0030C0FF);
    style->horizontal = 1;
    style->editFrameWidth = 1000;
    style->editFrameHeight = 300;
    style->textFontColor[0].index = {{0, int(style->content.size()) - 1}};
    style->textFontSize[0].index = {{0, int(style->content.size()) - 1}};
    style->alignment = 2;
    style->position = 1;
    const int on = effects ? 1 : 0;
    style->innerGlow = {on, 4, 2, 80, 0, 0x00FFFFFF};
    style->innerShadow = {on, 3, 4, 70, 0, 45, 0x00000000};
    style->bevel = {on, 300, 6, 135, 80};
    style->outline = {on, 10, 1, 100, 0x00101010};
    style->blur = {on, 1};
    style->shadow = {on, 6, 12, 80, 45, 0x00000000};
    return style;
}

Run compose(bool effects, bool still, int frames)
{
    StackDocument d(4);
    auto caption = CTCaption::Create(d.Track(1), d.doc);
    caption->GetContent()->SetText(QStringLiteral("A caption of two lines, laid out one character at a time on "
                                                  "its rounded box at the foot of the frame"));
    caption->SetBeginTime(0);
    caption->SetEndTime(1000);
    d.Track(1)->AddChild(caption);
    auto text = CTText::Create(d.Track(2), d.doc, effectText(effects));
    text->SetBeginTime(0);
    text->SetEndTime(1000);
    d.Track(2)->AddChild(text);
    auto mosaic = d.Clip(3, 0, 1000, ElementTypeCode::Annotation);
    auto picture = d.Clip(4, 0, 1000, ElementTypeCode::Image);
    const pimage::CDIBRef frame = pattern(), mark = SolidPicture(480, 270, Qt::white);

    auto manager = std::make_shared<CMoMultiLayerManager>();
    BuildStack(*manager, *d.doc, [&](const CTElement& e) {
        return &e == picture.get() ? frame : &e == mosaic.get() ? mark : pimage::CDIBRef();
    });
    CompositorOptions options;
    options.frameRate = [] { return 30.0; };
    CMoLayerRenderer renderer(options);
    renderer.SetLayerManager(manager);
    auto wrapper = pimage::CreateDirect2DDeviceContext();
    const QSize project(1920, 1080);
    Run run;
    const double cpu0 = bench::cpuSeconds(RUSAGE_SELF), wall0 = bench::now();
    for (int i = 0; i < frames; ++i) {
        if (!still) {
            // A moving text: its effects are drawn anew on every frame.
            text->GetController()->GetTextProperty()->GetTransform()->transform.xOffset = float(i % 50);
        }
        wrapper->BeginDraw();
        const gfx::BitmapPtr f = renderer.RenderFrame(wrapper, QRect(QPoint(0, 0), project), {}, 1.0f, project,
                                                      double(i) / 30.0, 0, gfx::ColorF{0, 0, 0, 1});
        wrapper->EndDraw();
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
    const Run plain = compose(false, true, frames);
    const Run still = compose(true, true, frames);
    const Run moving = compose(true, false, std::max(4, frames / 6));
    const Run ff = runFfmpeg(frames);
    plain.print("floor (effects off)");
    still.print("six effects, still");
    moving.print("six effects, moving");
    ff.print("ffmpeg drawtext");
    if (plain.frames && still.frames && plain.wall > 0)
        std::printf("still / floor: %.2fx wall   moving / floor: %.2fx wall\n",
                    (still.wall / still.frames) / (plain.wall / plain.frames),
                    moving.frames ? (moving.wall / moving.frames) / (plain.wall / plain.frames) : 0.0);
    return 0;
}
