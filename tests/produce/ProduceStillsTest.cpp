// A produce run's still pictures: decoded as the frames reach them, held
// only while drawn, shared by the clips of one photo.
#include "common/PhotoFixtures.h"
#include "common/TempDir.h"
#include "composition/ComposedPictures.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include "composition/CD2DTransition.h"
#include "composition/CMoImageLayer.h"
#include "composition/EditableLayers.h"
#include "core/CAdvancedOptions.h"
#include "document/CElementFactory.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/YuvToBgra.h"
#include "model/properties/CFilterProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"
#include "produce/ProduceFrames.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace {

constexpr int kFrameW = 160, kFrameH = 90;
constexpr int kPhotoW = 640, kPhotoH = 360;

const QColor kPhotoColours[] = {QColor(230, 30, 30),  QColor(30, 30, 230),   QColor(30, 200, 30),  QColor(230, 230, 30),
                           QColor(30, 220, 220), QColor(220, 30, 220),  QColor(140, 90, 40),  QColor(250, 250, 250),
                           QColor(90, 90, 90),   QColor(250, 140, 30),  QColor(30, 110, 250), QColor(150, 250, 150)};

MediaInfoPtr StillPictureMedia(const QString& path, QSize size = QSize(kPhotoW, kPhotoH))
{
    auto m = MakeMedia(path, 5, MediaKind::Image);
    m->UpdateFacts([size](MediaFacts& facts) {
        facts.width = size.width();
        facts.height = size.height();
    });
    return m;
}

// What a produce of stills runs with: options without the GPU, the
// picture plug-ins, a folder of generated media.
struct StillsProgram {
    StillsProgram()
    {
        COptionsGroupLock<CAdvancedOptions> advanced(options.Get<CAdvancedOptions>());
        advanced->useGpu = 0;
        StartImagePlugIns(plugins);
    }
    TempHome home;
    COptions options;
    GeneratedMedia media;
    CPlugInManager plugins;
};

// What the run's frames showed and what its layers held meanwhile.
struct StillsWatched {
    std::mutex mutex; // guards everything below: the engine's thread writes
    std::map<int, QRgb> centre; // by frame number
    std::size_t mostLayersHolding = 0;
    std::size_t mostBytesHeld = 0;
    std::set<const void*> pictures; // every distinct picture a layer held
    std::set<std::pair<int, int>> sizes;
};

struct StillsCase {
    const char* what;
    int photos;    // distinct photos, shown in turn
    int clips;     // clips of two seconds each
    bool dissolves; // a one-second dissolve over every cut
    float proxy = 1.0f; // the canvas's preview scale
};

const StillsCase kStillsCases[] = {
    {"twelve clips of twelve photos", 12, 12, false},
    {"twelve adjacent clips of one photo", 1, 12, false},
    {"eight photos dissolving into one another", 8, 8, true},
    {"four photos while the canvas previews at half size", 4, 4, false, 0.5f},
};

} // namespace

TEST(ProduceStills, PicturesAreDecodedAsDrawnHeldWhileShownAndSharedByTheClipsOfAPhoto)
{
    StillsProgram program;
    GeneratedMedia& media = program.media;
    CPlugInManager& plugins = program.plugins;
    std::vector<QString> photos;
    for (int i = 0; i < 12; ++i) {
        photos.push_back(media.Make(QStringLiteral("photo%1.png").arg(i),
                                    {"-f", "lavfi", "-i",
                                     QStringLiteral("color=c=%1:size=%2x%3")
                                         .arg(kPhotoColours[i].name())
                                         .arg(kPhotoW)
                                         .arg(kPhotoH),
                                     "-frames:v", "1"}));
        ASSERT_FALSE(photos.back().isEmpty());
    }
    for (const StillsCase& c : kStillsCases) {
        SCOPED_TRACE(c.what);
        CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kFrameW, kFrameH, c.proxy});
        StackDocument d;
        std::vector<ElementPtr> clips;
        for (int i = 0; i < c.clips; ++i) {
            ElementPtr e = CElementFactory::CreateMediaElement(d.doc, d.Track(1), StillPictureMedia(photos[std::size_t(i % c.photos)]));
            ASSERT_TRUE(e);
            e->SetBeginTime(2 * i);
            e->SetEndTime(2 * i + 2);
            d.Track(1)->AddChild(e);
            clips.push_back(e);
        }
        if (c.dissolves)
            for (std::size_t i = 1; i < clips.size(); ++i)
                for (const auto& [element, side] : {std::pair{clips[i - 1], 1}, std::pair{clips[i], 0}}) {
                    auto t = std::static_pointer_cast<CTransitionProperty>(CPropertyController::CreateProperty(
                        element->GetController(), PropertyTypeId::Transition, TransitionKind::Fade));
                    element->GetController()->GetTransitionController()->SetTransition(side, t);
                    t->SetDuration(0.5);
                    t->SetConnected(1);
                }
        d.doc->SetProduceRange(0, 2 * c.clips);

        StillsWatched seen;
        LayerManagerPtr manager;
        ProduceRendererSetup setup;
        setup.renderer.canvas = QSize(kFrameW, kFrameH);
        setup.renderer.plugins = &plugins;
        setup.composed = [&](double t, const gfx::BitmapPtr& frame) {
            const QImage shown = Shown(frame);
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.centre[int(std::lround(t * 30))] = shown.pixel(kFrameW / 2, kFrameH / 2);
            std::size_t holding = 0, bytes = 0;
            for (const MoLayerPtr& layer : manager->GetAllLayers()) {
                const auto* picture = dynamic_cast<const CMoImageLayer*>(layer.get());
                const std::size_t held = picture ? picture->HeldPictureBytes() : 0;
                if (!held)
                    continue;
                ++holding;
                bytes += held;
                const pimage::CDIBRef dib = picture->GetDIB(0);
                seen.pictures.insert(dib->GetRow(0));
                seen.sizes.insert({dib->GetWidth(), dib->GetHeight()});
            }
            seen.mostLayersHolding = std::max(seen.mostLayersHolding, holding);
            seen.mostBytesHeld = std::max(seen.mostBytesHeld, bytes);
        };
        auto context = MakeProduceFrameContext(*d.doc, setup);
        manager = context->manager;
        ASSERT_TRUE(manager);

        const ProduceOutputSettings settings =
            Mp4Output(media.dir.filePath(QStringLiteral("slideshow.mp4")), kFrameW, kFrameH, 2000);
        ASSERT_TRUE(d.doc->ProduceToFile(settings, nullptr, MakeProduceFrameCallback(context)));
        context.reset();

        std::lock_guard<std::mutex> lock(seen.mutex);
        ASSERT_EQ(int(seen.centre.size()), c.clips * 60);
        // One clip's picture, and its neighbour's while a dissolve draws both.
        EXPECT_LE(seen.mostLayersHolding, c.dissolves ? 2u : 1u);
        EXPECT_LE(seen.mostBytesHeld, std::size_t(c.dissolves ? 2 : 1) * kFrameW * kFrameH * 4);
        // A photo four times the frame's size is held at the size drawn.
        EXPECT_EQ(seen.sizes, (std::set<std::pair<int, int>>{{kFrameW, kFrameH}}));
        // Each photo decoded once: the clips of one photo share it.
        EXPECT_EQ(int(seen.pictures.size()), c.photos);
        const auto colourAt = [&](int n) { return QColor::fromRgb(seen.centre[n]); };
        for (int i = 0; i < c.clips; ++i) {
            const QColor own = kPhotoColours[i % c.photos];
            // Away from the dissolves every frame shows its own photo.
            const int first = i * 60 + (c.dissolves && i > 0 ? 15 : 0);
            const int last = i * 60 + (c.dissolves && i + 1 < c.clips ? 44 : 59);
            for (int n : {first, i * 60 + 30, last}) {
                const QColor shown = colourAt(n);
                EXPECT_LE(std::abs(shown.red() - own.red()) + std::abs(shown.green() - own.green())
                              + std::abs(shown.blue() - own.blue()),
                          9)
                    << "clip " << i << " frame " << n << " shows " << shown.name().toStdString();
            }
            if (!c.dissolves || i == 0)
                continue;
            // Before the cut the outgoing photo mixes with the incoming one,
            // which no frame has shown yet; at the cut about half and half.
            const QColor before = kPhotoColours[(i - 1) % c.photos];
            for (const auto& [n, lo, hi] : {std::tuple{i * 60 - 8, 0.08, 0.45}, std::tuple{i * 60, 0.35, 0.65}}) {
                const QColor shown = colourAt(n);
                const int from[3] = {before.red(), before.green(), before.blue()};
                const int to[3] = {own.red(), own.green(), own.blue()};
                const int got[3] = {shown.red(), shown.green(), shown.blue()};
                int compared = 0;
                for (int k = 0; k < 3; ++k) {
                    if (std::abs(to[k] - from[k]) < 60)
                        continue;
                    ++compared;
                    const double share = double(got[k] - from[k]) / double(to[k] - from[k]);
                    EXPECT_GE(share, lo) << "dissolve into clip " << i << " frame " << n << " channel " << k;
                    EXPECT_LE(share, hi) << "dissolve into clip " << i << " frame " << n << " channel " << k;
                }
                EXPECT_GT(compared, 0) << "photos " << i - 1 << " and " << i << " look alike";
            }
        }
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}

namespace {

// The produce's frame context of the document's first two seconds, each
// picture placed in the frame by the canvas, as the editor does once the
// project is shown.
std::shared_ptr<ProduceFrameContext> PlacedProduceContext(StackDocument& d, CPlugInManager& plugins,
                                                          bool watermark = false)
{
    d.doc->SetProduceRange(0, 2);
    EditableLayerSources layers;
    layers.canvas = QSize(kFrameW, kFrameH);
    BuildEditableLayers(*d.doc, layers);
    ProduceRendererSetup setup;
    setup.renderer.canvas = QSize(kFrameW, kFrameH);
    setup.renderer.plugins = &plugins;
    setup.watermark = watermark ? 1 : 0;
    return MakeProduceFrameContext(*d.doc, setup);
}

struct PlanesCase {
    const char* what;
    QSize stored;      // the JPEG's own size
    int orientation;   // its EXIF orientation
    bool filter = false;
    bool overlay = false; // a picture on the track above it, at the same time
    bool watermark = false; // the produce draws the watermark over every frame
};

const PlanesCase kPlanesCases[] = {
    {"a 4:3 photo between bars", {640, 480}, 1},
    {"a 16:9 photo over the whole frame", {640, 360}, 1},
    {"a photo its EXIF turns clockwise", {720, 480}, 6},
    {"a photo with a filter", {640, 480}, 1, true},
    {"a photo under an overlay", {640, 480}, 1, false, true},
    {"a photo under the watermark", {640, 480}, 1, false, false, true},
};

} // namespace

// A JPEG comes the canvas's road however it is drawn, alone or under a
// filter, an overlay or the watermark: the frame the encoder takes is the
// composed picture, never the photo's own planes decoded apart from it.
TEST(ProduceStills, AJpegReachesTheEncoderAsTheCanvasDrawsIt)
{
    StillsProgram program;
    GeneratedMedia& media = program.media;
    CPlugInManager& plugins = program.plugins;
    const QString overlayPath = media.Make(QStringLiteral("overlay.png"),
                                           {"-f", "lavfi", "-i", "color=c=red:size=32x32", "-frames:v", "1"});
    ASSERT_FALSE(overlayPath.isEmpty());
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kFrameW, kFrameH, 1.0f});
    for (const PlanesCase& c : kPlanesCases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("photo%1x%2_%3.jpg").arg(c.stored.width()).arg(c.stored.height());
        QString path = media.Make(name.arg(1), {"-f", "lavfi", "-i",
                                                QStringLiteral("testsrc2=size=%1x%2,hue=h=40")
                                                    .arg(c.stored.width())
                                                    .arg(c.stored.height()),
                                                "-frames:v", "1", "-q:v", "2"});
        ASSERT_FALSE(path.isEmpty());
        if (c.orientation != 1) {
            QFile in(path);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            const QByteArray turned = JpegWithExifOrientation(in.readAll(), c.orientation);
            path = media.dir.filePath(name.arg(c.orientation));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(turned) == turned.size());
        }
        const QSize shown = c.orientation >= 5 ? c.stored.transposed() : c.stored;

        StackDocument d(2);
        ElementPtr photo = CElementFactory::CreateMediaElement(d.doc, d.Track(2), StillPictureMedia(path, shown));
        ASSERT_TRUE(photo);
        photo->SetBeginTime(0);
        photo->SetEndTime(2);
        d.Track(2)->AddChild(photo);
        if (c.filter) {
            auto filter = std::dynamic_pointer_cast<CFilterProperty>(
                CPropertyController::CreateProperty(photo->GetController(), PropertyTypeId::FilterSelector, 5 - 3));
            ASSERT_TRUE(filter);
            filter->SetTimes(0, 2);
            auto row = photo->GetController()->MakeLayer(5);
            photo->GetController()->AppendLayer(row);
            row->AddProperty(filter);
        }
        if (c.overlay) {
            ElementPtr over = CElementFactory::CreateMediaElement(d.doc, d.Track(1),
                                                                  StillPictureMedia(overlayPath, QSize(32, 32)));
            ASSERT_TRUE(over);
            over->SetBeginTime(0.5);
            over->SetEndTime(1.5);
            d.Track(1)->AddChild(over);
        }
        auto context = PlacedProduceContext(d, plugins, c.watermark);
        auto hold = std::make_unique<std::shared_ptr<ProduceFrameContext>>(context);
        // Before the overlay, under it, after it.
        for (const double t : {0.2, 1.0, 1.8}) {
            SCOPED_TRACE(t);
            KerboVE::KerboVEFrameInput input;
            input.time = t;
            KerboVE::KerboVEMediaSample* made = nullptr;
            ASSERT_EQ(
                RenderProduceFrame(KerboVE::EngineModel::Preview, &made, &input, kFrameW, kFrameH, hold.get()), 0);
            ASSERT_TRUE(made);
            const auto frame = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
            EXPECT_FALSE(frame->GetSourcePlanes());
        }
    }
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}

namespace {

// ffmpeg's fit of a picture file: scaled to the size (the scale filter's
// bicubic) into top-down BGRA rows.
QByteArray FfmpegBgra(const QString& path, QSize size)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", path, "-vf",
             QStringLiteral("scale=%1:%2:flags=bicubic").arg(size.width()).arg(size.height()), "-pix_fmt", "bgra",
             "-f", "rawvideo", "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const QByteArray bytes = p.readAllStandardOutput();
    return bytes.size() == size.width() * size.height() * 4 ? bytes : QByteArray();
}

} // namespace

// A grey photo drawn smaller (its planes are not the encoder's) comes out
// of the produce as ffmpeg fits it, as a colour one does: not stair-stepped
// by a reduction that starts each pixel at the corner of its box.
TEST(ProduceStills, AGreyPhotoDrawnSmallerIsProducedAsFfmpegFitsIt)
{
    StillsProgram program;
    GeneratedMedia& media = program.media;
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{kFrameW, kFrameH, 1.0f});
    // Fine detail: the test pattern, 1,280 x 960 into 120 x 90.
    const QString pattern = media.Make(QStringLiteral("pattern.png"),
                                       {"-f", "lavfi", "-i", "testsrc2=size=1280x960", "-frames:v", "1"});
    ASSERT_FALSE(pattern.isEmpty());
    const QString path = media.dir.filePath(QStringLiteral("grey.jpg"));
    ASSERT_TRUE(QImage(pattern).convertToFormat(QImage::Format_Grayscale8).save(path, "JPG", 95));
    StackDocument d(1);
    ElementPtr photo = CElementFactory::CreateMediaElement(d.doc, d.Track(1), StillPictureMedia(path, {1280, 960}));
    ASSERT_TRUE(photo);
    photo->SetBeginTime(0);
    photo->SetEndTime(2);
    d.Track(1)->AddChild(photo);
    auto hold = std::make_unique<std::shared_ptr<ProduceFrameContext>>(PlacedProduceContext(d, program.plugins));
    KerboVE::KerboVEFrameInput input;
    input.time = 1.0;
    KerboVE::KerboVEMediaSample* made = nullptr;
    ASSERT_EQ(RenderProduceFrame(KerboVE::EngineModel::Preview, &made, &input, kFrameW, kFrameH, hold.get()), 0);
    ASSERT_TRUE(made);
    const auto frame = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(made);
    const QRect drawn(20, 0, 120, 90);
    const QByteArray expected = FfmpegBgra(path, drawn.size());
    ASSERT_FALSE(expected.isEmpty());
    double sum = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        const std::uint8_t* got = frame->Row(kFrameH - 1 - (drawn.top() + y)) + 4 * drawn.left();
        const auto* want = reinterpret_cast<const std::uint8_t*>(expected.constData()) + 4 * drawn.width() * y;
        for (int x = 0; x < drawn.width() * 4; ++x)
            if (x % 4 != 3)
                sum += double(got[x] - want[x]) * double(got[x] - want[x]);
    }
    const double mse = sum / (3.0 * drawn.width() * drawn.height());
    const double psnr = mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
    std::printf("a grey photo drawn smaller: %.1f dB against ffmpeg's fit\n", psnr);
    EXPECT_GE(psnr, 40.0);
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
}
