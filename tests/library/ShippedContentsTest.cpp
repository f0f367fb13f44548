/*
 * The contents that the build puts beside the programs are loaded through the same managers and
 * panes the library uses, then measured. For the clips, probe asks ffprobe about size, codec and
 * frame count, frameAt fetches decoded pictures from the engine, and meanDifference turns two
 * pictures into one number, from which the tests judge movement and likeness. The shipped contents
 * folder is a process-wide setting, so the tests that set it put it back right after loading. One
 * test stands apart: it changes a shown list during a drag and checks when the dragged position
 * still counts.
 */
#include "LibraryTestSupport.h"

#include "core/AppPaths.h"
#include "engine/IKerboVideoEngine.h"
#include "library/CBehaviorLibraryWnd.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/COverlayLibraryWnd.h"
#include "library/CPresetGridPane.h"
#include "library/CTransitionLibraryWnd.h"
#include "library/LibraryContents.h"
#include "library/LibraryDragOrigin.h"
#include "library/LibraryServices.h"
#include "media/CMediaBinManager.h"
#include "model/CBehaviorPresetManager.h"
#include "model/COverlayItemManager.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/artwork/LibraryScene.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include "pimage/CDIBFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>

// The clips, overlays and library media the build makes beside the
// programs, checked as the panes find them.
namespace {

// The path is a macro given by the build, so the tests look in the build's own output folder.
const QString kBin = QStringLiteral(VELMORA_BIN_DIR);

// The zeros and the empty codec double as the result of a failed probe, so comparing them with the
// expected values fails the test.
struct Probe {
    int width = 0, height = 0, frames = 0;
    QString codec;
};

Probe probe(const QString& path)
{
    QProcess p;
    // With -count_frames ffprobe reads the whole stream and counts, rather than trusting a number
    // in the header.
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                                        "stream=width,height,codec_name,nb_read_frames", "-of", "json", path});
    Probe out;
    // A program that cannot be started ends up here too, as the wait then returns false.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return out;
    const QJsonObject stream =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray().first().toObject();
    out.width = stream.value("width").toInt();
    out.height = stream.value("height").toInt();
    // ffprobe writes this count as a JSON string, unlike width and height, so it goes through
    // toString() first.
    out.frames = stream.value("nb_read_frames").toString().toInt();
    out.codec = stream.value("codec_name").toString();
    return out;
}

// The frame the engine shows at t, upright, at the clip's size.
QImage frameAt(const QString& path, double t)
{
    using namespace KerboVE;
    std::int32_t w = 0, h = 0;
    auto sample = KerboVERef<KerboVEMediaSample>::adopt(GetKerboVedioEngine(EngineModel::Application)
                                                             ->GetVideoFrame(path.toStdU16String(), t, 21, &w, &h));
    // The engine reports the size through w and h, so they can be tested only after the call.
    if (!sample || w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_ARGB32);
    // The engine's rows run from the bottom up and are packed at four bytes a pixel. In a clip 140
    // high, source row 0 lands in image row 139.
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(h - 1 - y), sample->GetBuffer() + std::size_t(y) * std::size_t(w) * 4,
                    std::size_t(w) * 4);
    return image;
}

// The mean of every channel's difference, 0..255.
double meanDifference(const QImage& a, const QImage& b)
{
    // Pictures that cannot be compared count as wholly different: 255 is the largest value the
    // mean can reach.
    if (a.size() != b.size() || a.isNull())
        return 255;
    // Both go to RGB32, so alpha plays no part and the rows can be read as QRgb whatever the
    // format was.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int i = 0; i < x.width(); ++i)
            sum += std::abs(qRed(p[i]) - qRed(q[i])) + std::abs(qGreen(p[i]) - qGreen(q[i])) +
                   std::abs(qBlue(p[i]) - qBlue(q[i]));
    }
    // The sum covers three channels a pixel: pictures that differ by 30 in red alone give 30 / 3 =
    // 10.
    return sum / (3.0 * x.width() * x.height());
}

// The transition flag marks clips whose first and last frames must also match known scenes.
struct NamedPreview {
    QString name;
    QString path;
    bool transition;
};

} // namespace

TEST(ShippedContents, EveryPreviewThePanesPlayIsAShortClipOfTheCellThatMoves)
{
    LibraryFixture fixture;
    std::vector<NamedPreview> previews;
    CTransitionItemManager::Instance().EnsureItems();
    for (const auto& item : CTransitionItemManager::Instance().AllItems())
        previews.push_back({item->displayName, item->previewPath, true});
    // The services stay empty, because these panes are asked for their items and not shown or
    // hovered.
    LibraryServices services;
    CAnimationLibraryWnd animations(services, QStringLiteral("Animations"));
    CAdvanceLibraryWnd advance(services, QStringLiteral("Advanced Effects"));
    // The cast to the common base lets one loop read both panes. Tools without a preview path are
    // passed over, which is why the five advanced tools add three clips to the count.
    for (const CPresetGridPane* pane : {static_cast<const CPresetGridPane*>(&animations),
                                        static_cast<const CPresetGridPane*>(&advance)})
        for (const auto& item : pane->Items())
            if (!item->previewPath.isEmpty())
                previews.push_back({item->displayName, item->previewPath, false});
    ASSERT_EQ(previews.size(), 44u) << "32 transitions, 9 animations and 3 tools";

    // The scenes are drawn at the clips' own size; at another size meanDifference would give 255
    // and the likeness checks would fail.
    const QImage dusk = LibraryScene(QSize(240, 140), false), sea = LibraryScene(QSize(240, 140), true);
    for (const NamedPreview& preview : previews) {
        SCOPED_TRACE(preview.name.toStdString() + " " + preview.path.toStdString());
        EXPECT_TRUE(preview.path.startsWith(kBin + QStringLiteral("/theme/")));
        ASSERT_TRUE(QFileInfo(preview.path).isFile());
        const Probe p = probe(preview.path);
        EXPECT_EQ(p.codec, QStringLiteral("h264"));
        EXPECT_EQ(p.width, 240);
        EXPECT_EQ(p.height, 140);
        EXPECT_EQ(p.frames, 72) << "2.4 s at 30 frames a second";
        // At 30 frames a second the last of the 72 frames begins at 71 / 30 = 2.367 s, so 2.36 is
        // close to the end and still inside the clip.
        const QImage first = frameAt(preview.path, 0.0), middle = frameAt(preview.path, 1.2),
                     last = frameAt(preview.path, 2.36);
        // A missing picture would count as a large difference and pass for movement, so it is
        // ruled out first.
        ASSERT_FALSE(first.isNull() || middle.isNull() || last.isNull());
        EXPECT_GT(meanDifference(first, middle), 2.0) << "the clip moves";
        EXPECT_GT(meanDifference(middle, last), 1.0) << "and goes on moving";
        if (preview.transition) {
            // From the dusk, held before the cut, to the sea after it.
            EXPECT_LT(meanDifference(first, dusk), 6.0);
            EXPECT_LT(meanDifference(last, sea), 6.0);
        }
    }
}

TEST(ShippedContents, TheShippedOverlaysLoadInTheirCategoriesWithEveryFile)
{
    LibraryFixture fixture;
    AppPaths::SetShippedContentsFolder(kBin + QStringLiteral("/DefaultContents"));
    COverlayItemManager& m = COverlayItemManager::Instance();
    // The manager is shared by the process and may still hold a category chosen elsewhere; 0 shows
    // the whole list.
    m.SetCategory(0);
    EXPECT_EQ(COverlayItemManager::GetOverlayFolder(), kBin + QStringLiteral("/DefaultContents/Overlay"));
    m.LoadAll();
    // Put back before the first ASSERT, which could leave the test early.
    AppPaths::SetShippedContentsFolder(QString());
    struct Expected {
        const char* caption;
        int id, category, blend;
        bool mask;
    };
    // The rows stand in caption order, because the loop below pairs them with the loaded items by
    // index.
    const Expected expected[] = {
        {"Count Down", 2006, 13, 0, true}, {"Old Film", 2002, 2, 2, false},   {"Simple Frame", 2005, 10, 0, true},
        {"Snowfall", 2004, 6, 1, false},   {"Sparks", 2003, 4, 1, false},     {"Warm Leak", 2001, 1, 1, false},
    };
    // The counts must agree before the loop, or expected[i] could run past the table.
    ASSERT_EQ(m.GetShownCount(), int(std::size(expected)));
    for (int i = 0; i < m.GetShownCount(); ++i) {
        const OverlayItemPtr item = m.ItemAt(i);
        const Expected& e = expected[i];
        SCOPED_TRACE(e.caption);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->caption, QString::fromLatin1(e.caption)) << "sorted by caption";
        EXPECT_EQ(item->id, e.id);
        EXPECT_EQ(item->category, e.category);
        EXPECT_EQ(item->blendMode, e.blend);
        // The durations agree with the frame counts below at 30 a second: 72 / 30 = 2.4 and 90 /
        // 30 = 3.0.
        EXPECT_DOUBLE_EQ(item->previewDuration, 2.4);
        EXPECT_DOUBLE_EQ(item->elementDuration, 3.0);
        EXPECT_FALSE(LoadLibraryThumbnail(item->thumbnail).isNull());
        const Probe preview = probe(item->previewVideo), element = probe(item->elementVideo);
        EXPECT_EQ(preview.frames, 72);
        EXPECT_EQ(element.frames, 90);
        EXPECT_EQ(element.width, 320);
        // Works both ways: a mask has to be there where the table says so, and absent where it
        // does not.
        EXPECT_EQ(item->maskVideo.isEmpty(), !e.mask);
        if (e.mask) {
            EXPECT_EQ(probe(item->maskVideo).frames, 90);
        }
        // The element moves: its first and last frames differ.
        EXPECT_GT(meanDifference(frameAt(item->elementVideo, 0), frameAt(item->elementVideo, 2.9)), 0.3);
    }

    // The pane lists them under their categories, each with its picture.
    CTipWindow tip;
    LibraryServices services;
    services.tip = &tip;
    {
        COverlayLibraryWnd pane(services, QStringLiteral("Overlays"));
        pane.resize(296, 700);
        pane.show();
        QApplication::processEvents();
        // The lines after All follow the titles, not the category numbers: Count Down is category
        // 13 and still comes first.
        EXPECT_EQ(pane.Selector()->Lines(),
                  (QStringList{"All (6)", "Count Down (1)", "Film (1)", "Frame (1)", "Light Leaks (1)", "Particles (1)",
                               "Snow Loop (1)"}));
        ASSERT_EQ(pane.Shown().size(), 6u);
        for (const auto& cell : pane.Shown())
            EXPECT_FALSE(cell->thumbnail.isNull()) << cell->displayName.toStdString();
        SavePicture(pane, QStringLiteral("OverlayLibraryShipped"));
    }
    m.LoadFolder(QString());
}

TEST(ShippedContents, TheShippedMediaFillTheLibraryTabWithTheirThumbnails)
{
    LibraryFixture fixture;
    AppPaths::SetShippedContentsFolder(kBin + QStringLiteral("/DefaultContents"));
    // The path is taken while the shipped folder is set; the string stays good after the setting
    // is put back.
    const QString folder = DefaultLibraryFolder();
    AppPaths::SetShippedContentsFolder(QString());
    EXPECT_EQ(folder, kBin + QStringLiteral("/DefaultContents/Library"));
    // Both are set up before the manager exists, since the files it loads are decoded while the
    // test waits.
    StartPictureReaders();
    pimage::CreateDIBFactory(); // thumbnails are pictures
    auto manager = std::make_shared<CMediaBinManager>(true);
    EXPECT_EQ(LoadDefaultLibrary(*manager, folder), 3);
    struct Expected {
        const char* file;
        const char* caption;
    };
    const Expected expected[] = {{"Lagoon.jpg", "Lagoon"}, {"Sunrise.mp4", "Sunrise"}, {"Tide.mp4", "Tide"}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.file);
        // Items are looked up by full path, so the order of loading does not matter. The caption
        // is the file name without its extension: Lagoon.jpg becomes Lagoon.
        const MediaItemPtr item = manager->FindItemByPath(folder + QLatin1Char('/') + QLatin1String(e.file));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetLibraryGroup(), 1);
        EXPECT_EQ(item->fileName, QString::fromLatin1(e.caption));
    }
    // Each is a file the program reads: decoded, with a picture to show.
    // (Not QTRY_VERIFY: its failure returns from the test without failing it.)
    auto allDecoded = [&] {
        for (const MediaItemPtr& item : manager->GetItems())
            if (item->GetState() != MediaState::Decoded)
                return false;
        return true;
    };
    // Polls in steps of 20 ms for about 30 seconds at most. qWait keeps the event loop running, so
    // results posted to this thread can arrive.
    for (int waited = 0; !allDecoded() && waited < 30000; waited += 20)
        QTest::qWait(20);
    // Asked again item by item, so that after a timeout the failure names the file that was not
    // decoded.
    for (const MediaItemPtr& item : manager->GetItems())
        EXPECT_EQ(item->GetState(), MediaState::Decoded) << item->fullPath.toStdString();
    for (const MediaItemPtr& item : manager->GetItems())
        EXPECT_FALSE(item->GetThumbnail().IsEmpty()) << item->fullPath.toStdString();
    manager->StopWorkers();
}

TEST(ShippedContents, ADropIsRefusedWhenTheListItIndexesChangedDuringTheDrag)
{
    LibraryFixture fixture;
    CTransitionItemManager& transitions = CTransitionItemManager::Instance();
    transitions.EnsureItems();
    transitions.SetFilter(0);
    COverlayItemManager& overlays = COverlayItemManager::Instance();
    overlays.LoadFolder(kBin + QStringLiteral("/DefaultContents/Overlay"));
    overlays.SetCategory(0);
    // The cases drag position 1, so the list needs at least two overlays.
    ASSERT_GE(overlays.GetShownCount(), 2);

    struct Case {
        const char* name;
        int kind;
        std::function<void(bool changed)> show; // the list as at the drag's start, or changed
    };
    // Each case can show its list whole or narrowed. In the whole overlay list position 1 is Old
    // Film; category 10 holds Simple Frame alone, so position 1 no longer leads to the dragged
    // overlay.
    const Case cases[] = {
        {"transition, Fades chosen", LibraryDrag::Transition,
         [&](bool changed) { transitions.SetFilter(changed ? 1 : 0); }},
        {"overlay, Frame chosen", LibraryDrag::Overlay, [&](bool changed) { overlays.SetCategory(changed ? 10 : 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(false);
        {
            // The scope stands for a running drag of position 1 and remembers what that position
            // names now. The drag ends with the block.
            const LibraryDragOrigin::Scope origin(c.kind, 1);
            EXPECT_TRUE(LibraryDragOrigin::StillNames(c.kind, 1));
            c.show(true);
            EXPECT_FALSE(LibraryDragOrigin::StillNames(c.kind, 1)) << "position 1 now names another item";
            EXPECT_TRUE(LibraryDragOrigin::StillNames(c.kind, 0)) << "not the position the drag named";
            c.show(false);
            // Going back to the first list makes the position good again, so what counts is the
            // item found there, not whether the list was touched in between.
            EXPECT_TRUE(LibraryDragOrigin::StillNames(c.kind, 1)) << "the list is as it was";
        }
        c.show(true);
        // The list is the changed one, but the scope has ended, so there is nothing to compare
        // with and the position is accepted.
        EXPECT_TRUE(LibraryDragOrigin::StillNames(c.kind, 1)) << "no drag of ours runs";
        // Puts the whole list back, so that the filter does not stay in the shared manager.
        c.show(false);
    }
    overlays.LoadFolder(QString());
}

TEST(ShippedContents, EveryShippedBehaviourPlaysItsOwnMovementInItsPreview)
{
    LibraryFixture fixture;
    AppPaths::SetShippedContentsFolder(kBin + QStringLiteral("/DefaultContents"));
    CBehaviorPresetManager& m = CBehaviorPresetManager::Instance();
    m.LoadAll();
    AppPaths::SetShippedContentsFolder(QString());
    int seen = 0;
    std::vector<std::vector<QImage>> samples;
    for (int type = 0; type < 3; ++type)
        for (const BehaviorDataPtr& preset : m.List(type)) {
            SCOPED_TRACE(preset->id);
            ++seen;
            ASSERT_TRUE(QFileInfo(preset->previewVideo).isFile()) << preset->previewVideo.toStdString();
            EXPECT_FALSE(LoadLibraryThumbnail(preset->thumbnail).isNull());
            const Probe p = probe(preset->previewVideo);
            EXPECT_EQ(p.frames, 72);
            EXPECT_EQ(p.width, 240);
            // Ties the stated duration to the counted frames: 2.4 s times 30 is 72.
            EXPECT_DOUBLE_EQ(preset->previewDuration * 30, 72.0);
            // Something moves over the clip.
            const QImage first = frameAt(preset->previewVideo, 0.0), middle = frameAt(preset->previewVideo, 1.2),
                         last = frameAt(preset->previewVideo, 2.36);
            // The largest of the three differences counts, because a movement may return to where
            // it began: first and last can then look alike while the middle differs.
            EXPECT_GT(std::max({meanDifference(first, middle), meanDifference(middle, last),
                                meanDifference(first, last)}),
                      1.0);
            // Six moments of each clip are kept for the comparison between presets at the end.
            std::vector<QImage> own;
            for (double t : {0.2, 0.45, 0.7, 1.2, 1.9, 2.2})
                own.push_back(frameAt(preset->previewVideo, t));
            samples.push_back(std::move(own));
        }
    // Lists that came back empty would skip every check above without a failure; the count catches
    // that.
    EXPECT_EQ(seen, 15);
    // Each clip shows its own preset: no two play alike.
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j) {
            // A pair is judged by the moment at which it differs most, since two movements may
            // look alike for much of their time. Starting j at i + 1 takes each pair once and
            // never a clip with itself: 15 clips make 105 pairs.
            double most = 0;
            for (size_t k = 0; k < samples[i].size(); ++k)
                most = std::max(most, meanDifference(samples[i][k], samples[j][k]));
            EXPECT_GT(most, 0.5) << i << " " << j;
        }
}
