// How long the canvas takes to paint a frame on the UI thread.  The real
// canvas view is painted offscreen on this thread, as the window system
// has it paint, and each paint is timed, beside the composition alone.
// Two cases, each in a view showing the 1920x1080 canvas at 100 % and one
// fitting it into 960x540: a 1080p30 clip carrying two filters (contrast,
// vibrance) while the preview controller plays it, painting at every
// invalidation as the window system's coalesced paints do; and a
// 12-megapixel photo clip (4000x3000 JPEG, held at its full size as the
// editable stack holds stills) painted 60 times.
// The playing clip is measured twice: with a view that composes inside its
// paint (as every paint does while stopped; "compose" is the renderer's
// RenderFrame with the view's own arguments), and with the canvas's
// preview view, whose paint copies the frame the controller's clock thread
// composed ("worker" is that composition's time; "fell back" counts the
// paints that found no frame for the view and composed their own).
// Printed: min, median, 90th percentile and max per paint in ms beside a
// 4 ms bound (a longer paint holds up input while playing), and the load.
// VELMORA_BENCH_SECONDS sets the clip's length (default 6).
#include "BenchClock.h"
#include "PreviewRig.h"

#include "canvas/CMoEditablePreviewWnd.h"
#include "canvas/CMoLayerView.h"
#include "composition/EditableLayers.h"
#include "composition/GeneratedMedia.h"
#include "document/CProject.h"
#include "model/elements/CTImage.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBInterchange.h"
#include "uicontrols/CColorScheme.h"

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kBoundMs = 4.0;

struct Figures {
    std::vector<double> paint, compose; // ms
    bool shown = false; // the view showed the picture at the end
    bool finished = false; // the clock thread composed, the paint copied
    long fellBack = 0;     // paints of the preview view that composed themselves
};

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One view in its own top-level window, reading the given document.
struct ViewWindow {
    QWidget window;
    CMoLayerView* view = nullptr;
    std::shared_ptr<CProject> project = std::make_shared<CProject>();
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();

    CMoEditablePreviewWnd* preview = nullptr; // the view, when it shows the clock thread's frames
    std::shared_ptr<const ComposedCanvasFrame> lastFrame;

    // With a controller the view is the canvas's preview view over it,
    // playing.
    ViewWindow(QSize client, int zoom, const std::shared_ptr<CTDocument>& doc,
               std::shared_ptr<CMoLayerRenderer> renderer,
               const std::shared_ptr<CMoEditablePreviewController>& controller = nullptr)
    {
        project->canvasWidth = 1920;
        project->canvasHeight = 1080;
        project->fitFlag = 0;
        project->backgroundColor = 0;
        window.resize(client);
        if (controller) {
            preview = new CMoEditablePreviewWnd(&window);
            preview->SetController(controller);
            preview->SetDisplayMode(2);
            view = preview;
        } else {
            view = new CMoLayerView(&window);
        }
        view->resize(client);
        LayerViewServices s;
        s.document = [doc] { return doc; };
        s.project = [p = project] { return p; };
        view->SetServices(std::move(s));
        view->SetRenderer(std::move(renderer));
        window.show();
        view->SetZoom(zoom);
        QCoreApplication::processEvents();
    }

    // Paints the view at t and composes the same frame once more alone.
    void paintAt(double t, Figures* f)
    {
        view->SetPaintTimeOverride(true, t);
        const int before = view->ComposedPaints();
        auto start = std::chrono::steady_clock::now();
        view->repaint();
        const double paint = msSince(start);
        if (view->ComposedPaints() == before)
            return; // nothing was composed: not a figure
        f->paint.push_back(paint);
        const QRect canvas = view->CanvasRect();
        const int W = view->width(), H = view->height();
        const QPoint origin(canvas.x(), H - (canvas.y() + canvas.height()));
        const float zoom = float(view->ZoomNumerator()) / float(view->ZoomDenominator());
        start = std::chrono::steady_clock::now();
        wrapper->BeginDraw();
        const gfx::BitmapPtr frame = view->GetRenderer()->RenderFrame(wrapper, QRect(0, 0, W, H), origin, zoom,
                                                                      QSize(1920, 1080), t, 0, gfx::ColorF{0, 0, 0, 1});
        wrapper->EndDraw();
        if (frame)
            f->compose.push_back(msSince(start));
    }

    // Paints the preview view as the window system would at an
    // invalidation; a paint that copied the clock thread's frame is timed,
    // with that frame's composition when it is a new one.
    void paintFinished(const CMoEditablePreviewController& controller, Figures* f)
    {
        const int before = preview->FinishedPaints();
        const auto start = std::chrono::steady_clock::now();
        preview->repaint();
        const double paint = msSince(start);
        if (preview->FinishedPaints() == before) {
            ++f->fellBack;
            return;
        }
        f->paint.push_back(paint);
        if (auto frame = controller.CanvasFrame(); frame && frame != lastFrame) {
            f->compose.push_back(std::chrono::duration<double, std::milli>(frame->took).count());
            lastFrame = std::move(frame);
        }
    }
};

// The view shows a picture, not a plain canvas: many colours along the
// middle row of the canvas.
bool showsPicture(CMoLayerView& view)
{
    const QImage shot = view.grab().toImage();
    const QRect canvas = view.CanvasRect().intersected(view.rect());
    std::vector<QRgb> colours;
    for (int x = canvas.left(); x < canvas.right(); x += 4)
        colours.push_back(shot.pixel(x, canvas.center().y()));
    std::sort(colours.begin(), colours.end());
    return std::unique(colours.begin(), colours.end()) - colours.begin() > 10;
}

void print(const char* what, const char* column, std::vector<double> v)
{
    if (v.empty()) {
        std::printf("%-44s %-8s no paint composed\n", what, column);
        return;
    }
    std::sort(v.begin(), v.end());
    const long over = long(v.end() - std::upper_bound(v.begin(), v.end(), kBoundMs));
    std::printf("%-44s %-8s %4zu: min %6.2f  median %6.2f  p90 %6.2f  max %6.2f ms; over %.0f ms: %ld\n", what,
                column, v.size(), v.front(), v[v.size() / 2], v[v.size() * 9 / 10], v.back(), kBoundMs, over);
}

void report(const char* what, const Figures& f)
{
    print(what, "paint", f.paint);
    print(what, f.finished ? "worker" : "compose", f.compose);
    if (f.finished)
        std::printf("%-44s %-8s %4ld\n", what, "fell back", f.fellBack);
    if (!f.shown)
        std::printf("%-44s WRONG: the view showed no picture\n", what);
}

// The filtered clip played by the preview controller, painted at every
// invalidation until the end.
// The photo clip in the canvas's editable stack, as the editor builds it.
LayerManagerPtr addPhotoClip(StackDocument& d, const pimage::CDIBRef& photo, double length)
{
    auto media = MakeMedia(QStringLiteral("/media/photo.jpg"), 100, MediaKind::Image);
    media->UpdateFacts([&photo](MediaFacts& facts) {
        facts.width = photo->GetWidth();
        facts.height = photo->GetHeight();
    });
    auto still = CTImage::Create(d.Track(1), d.doc, media);
    still->SetBeginTime(0);
    still->SetEndTime(length);
    d.Track(1)->AddChild(still);
    d.doc->ApplyDefaultDuration();
    EditableLayerSources sources;
    sources.canvas = QSize(1920, 1080);
    sources.stillPicture = [&photo](const CTElement&, QSize) { return photo; };
    return BuildEditableLayers(*d.doc, sources);
}

// With a photo, the photo clip is played in place of the filtered clip.
bool playedClip(const QString& path, double length, QSize client, int zoom, bool finished, Figures* f,
                const pimage::CDIBRef& photo = {})
{
    f->finished = finished;
    StackDocument d(1);
    LayerManagerPtr layers;
    if (photo.IsEmpty()) {
        auto clip = d.Clip(1, 0, length, ElementTypeCode::Video, path);
        bench::addTwoFilters(*clip, length);
        d.doc->ApplyDefaultDuration();
    } else {
        layers = addPhotoClip(d, photo, length);
    }
    bench::PreviewRig rig;
    if (!rig.Start(d, std::move(layers)))
        return false;
    ViewWindow w(client, zoom, d.doc, rig.controller->GetRenderer(), finished ? rig.controller : nullptr);
    rig.controller->Play(0, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(length * 3 + 30);
    for (;;) {
        double t = 0;
        {
            std::unique_lock<std::mutex> l(rig.mutex);
            rig.wake.wait_until(l, end, [&] { return rig.dirty || rig.finished; });
            if (rig.finished || std::chrono::steady_clock::now() >= end)
                break;
            rig.dirty = false;
            t = rig.playhead;
        }
        if (finished)
            w.paintFinished(*rig.controller, f);
        else
            w.paintAt(t, f);
        QCoreApplication::processEvents();
    }
    f->shown = showsPicture(*w.view);
    rig.controller->Close();
    return true;
}

// The photo clip in the canvas's editable stack, as the editor builds it.
bool photoClip(const pimage::CDIBRef& photo, double length, QSize client, int zoom, Figures* f)
{
    StackDocument d(1);
    auto renderer = std::make_shared<CMoLayerRenderer>();
    renderer->SetLayerManager(addPhotoClip(d, photo, length));
    ViewWindow w(client, zoom, d.doc, renderer);
    for (int i = 0; i < 60; ++i) {
        w.paintAt(std::fmod(i / 30.0, length), f);
        QCoreApplication::processEvents();
    }
    f->shown = showsPicture(*w.view);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    CColorScheme::FillDarkTheme();
    const double length = bench::benchSeconds(6.0, 2);
    GeneratedMedia media;
    const QString clipPath = bench::makePreviewClip(media, length);
    const QString photoPath =
        media.Make(QStringLiteral("photo.jpg"), {"-f", "lavfi", "-i", "testsrc2=size=4000x3000", "-frames:v", "1",
                                                 "-q:v", "3"});
    const QImage photoImage(photoPath);
    if (clipPath.isEmpty() || photoImage.isNull()) {
        std::printf("the clip or the photo could not be made with ffmpeg\n");
        return 1;
    }
    pimage::CreateDIBFactory();
    const pimage::CDIBRef photo =
        pimage::GetDIBFromQImage(photoImage.convertToFormat(QImage::Format_ARGB32).mirrored(false, true));
    if (photo.IsEmpty()) {
        std::printf("the photo could not be held\n");
        return 1;
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
    std::printf("Canvas paints on the UI thread; %u cores, load %.1f\n", std::thread::hardware_concurrency(),
                bench::loadAverage());
    bool ok = true;
    const struct {
        const char* name;
        QSize client;
        int zoom;
    } views[] = {{"100 % in 1920x1080", {1920, 1080}, 10000}, {"fitted into 960x540", {960, 540}, 5000}};
    for (const auto& v : views) {
        Figures clip, handed, still, photoPlayed, photoHanded;
        ok = playedClip(clipPath, length, v.client, v.zoom, false, &clip) && ok;
        ok = playedClip(clipPath, length, v.client, v.zoom, true, &handed) && ok;
        ok = photoClip(photo, length, v.client, v.zoom, &still) && ok;
        ok = playedClip(photoPath, length, v.client, v.zoom, false, &photoPlayed, photo) && ok;
        ok = playedClip(photoPath, length, v.client, v.zoom, true, &photoHanded, photo) && ok;
        report(qPrintable(QStringLiteral("1080p clip, two filters, playing, %1").arg(QLatin1String(v.name))), clip);
        report(qPrintable(QStringLiteral("  the same, clock thread composes, %1").arg(QLatin1String(v.name))), handed);
        report(qPrintable(QStringLiteral("12 MP photo clip, %1").arg(QLatin1String(v.name))), still);
        report(qPrintable(QStringLiteral("12 MP photo clip, playing, %1").arg(QLatin1String(v.name))), photoPlayed);
        report(qPrintable(QStringLiteral("  the same, clock thread composes, %1").arg(QLatin1String(v.name))),
               photoHanded);
        for (const Figures* f : {&clip, &handed, &still, &photoPlayed, &photoHanded})
            ok = ok && !f->paint.empty() && f->shown;
    }
    std::printf("load %.1f at the end\n", bench::loadAverage());
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    return ok ? 0 : 1;
}
