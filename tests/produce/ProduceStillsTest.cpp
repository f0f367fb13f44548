// A produce run's still pictures: decoded as the frames reach them, held
// only while drawn, shared by the clips of one photo.
#include "common/TempDir.h"
#include "composition/ComposedPictures.h"
#include "composition/CompositionFixtures.h"
#include "composition/GeneratedMedia.h"

#include "composition/CMoImageLayer.h"
#include "core/CAdvancedOptions.h"
#include "document/CElementFactory.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CTransitionProperty.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"
#include "produce/ProduceFrames.h"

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

MediaInfoPtr StillPictureMedia(const QString& path)
{
    auto m = MakeMedia(path, 5, MediaKind::Image);
    m->UpdateFacts([](MediaFacts& facts) {
        facts.width = kPhotoW;
        facts.height = kPhotoH;
    });
    return m;
}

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
    TempHome home;
    COptions options;
    {
        COptionsGroupLock<CAdvancedOptions> advanced(options.Get<CAdvancedOptions>());
        advanced->useGpu = 0;
    }
    GeneratedMedia media;
    CPlugInManager plugins;
    StartImagePlugIns(plugins);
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

        ProduceOutputSettings settings;
        settings.formatName = QStringLiteral("MP4");
        settings.width = kFrameW;
        settings.height = kFrameH;
        settings.frameRateText = QStringLiteral("30");
        settings.videoBitRateKbps = 2000;
        settings.useGpu = false;
        settings.outputPath = media.dir.filePath(QStringLiteral("slideshow.mp4"));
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
