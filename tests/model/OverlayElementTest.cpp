/*
 * Builds a throwaway overlay library on disk and checks how the overlay element uses it, from
 * loading the descriptions to engine cells, a produced file, timeline drawing and project JSON.
 * The item manager is one instance shared by the whole process, so the library struct loads it on
 * construction and empties it on destruction, and each test looks its items up there by id. The
 * overlays on a track share those items. Tests that need real videos have ffmpeg make them;
 * without it they skip, or leave out the checks that depend on them.
 */
#include "ModelFixtures.h"

#include "common/TempDir.h"
#include "engine/KerboVECell.h"
#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEOptions.h"
#include "model/COverlayItemManager.h"
#include "model/elements/CTOverlay.h"
#include "model/TimelineSkin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <json/value.h>
#include <mutex>

namespace {

// An empty result means ffmpeg is not on the search path; the library then makes no videos.
QString ffmpegPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Has ffmpeg synthesise the clip from a lavfi source description. A start that fails, a run over
// 30 seconds, a crash and a nonzero exit code all come back as false.
bool makeVideo(const QString& path, const QString& source)
{
    QProcess p;
    p.start(ffmpegPath(), {"-v", "error", "-y", "-f", "lavfi", "-i", source, "-pix_fmt", "yuv420p", path});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The overlay library's folder under a temporary $XDG_DATA_HOME, with one
// red overlay of one second with a grey mask, one whose videos are not
// there, and descriptions that are no overlays.
struct OverlayLibrary {
    // Has to exist before the constructor body asks for the overlay folder, since that folder lies
    // under the temporary home. It is also destroyed after the destructor body, so the manager has
    // dropped its items before the directory goes.
    TempHome home;
    QString folder;
    // True only when both the picture and its mask were made, so one flag is enough for the tests
    // to check.
    bool videos = false;

    OverlayLibrary()
    {
        folder = COverlayItemManager::GetOverlayFolder();
        QDir().mkpath(folder);
        writeTestFile(folder + "/leak.json", R"({"id": 12, "blend_mode": 1, "category": 1,
            "caption_key": "IDS_LEAK", "default_caption": "Light Leak", "preview_video": "leak_preview.mp4",
            "element_video": "leak.mp4", "mask_video": "leak_mask.mp4", "preview_thumbnail": "leak.jpg",
            "preview_video_duration": 45, "element_video_duration": 30})");
        // The caption key is empty but present, which is enough to make an item; incomplete.json,
        // which has no such key at all, is turned down.
        writeTestFile(folder + "/gone.json", R"({"id": 13, "category": 2, "caption_key": "",
            "default_caption": "Dust", "preview_video": "p.mp4", "element_video": "dust.mp4",
            "mask_video": "dust_mask.mp4", "preview_thumbnail": "t.jpg", "element_video_duration": 60})");
        // The element video climbs out of the overlay folder, which must keep the whole
        // description from becoming an item.
        writeTestFile(folder + "/escape.json", R"({"id": 14, "caption_key": "", "default_caption": "Escape",
            "preview_video": "p.mp4", "element_video": "../../../etc/passwd", "preview_thumbnail": "t.jpg"})");
        writeTestFile(folder + "/incomplete.json", R"({"id": 15, "default_caption": "No key",
            "preview_video": "p.mp4", "element_video": "e.mp4", "preview_thumbnail": "t.jpg"})");
        // A pack lives outside the overlay folder and is loaded by its own call. Its description
        // says category 3 while the pack id is 21, so the test can tell which of the two wins.
        const QString pack = home.file("packs/21");
        QDir().mkpath(pack);
        writeTestFile(pack + "/snow.json", R"({"id": 40, "category": 3, "caption_key": "IDS_SNOW",
            "default_caption": "Snow", "preview_video": "p.mp4", "element_video": "snow.mp4",
            "preview_thumbnail": "t.jpg", "element_video_duration": 2.5})");
        // Both clips last one second at 30 frames, which matches the 30 frames leak.json gives as
        // its element duration.
        if (!ffmpegPath().isEmpty())
            videos = makeVideo(folder + "/leak.mp4", "color=c=red:s=64x36:r=30:d=1")
                && makeVideo(folder + "/leak_mask.mp4", "color=c=gray:s=64x36:r=30:d=1");
        // The filter lives in the shared manager and could still hold a value from an earlier
        // test; 0 shows the items of all categories.
        COverlayItemManager::Instance().SetCategory(0);
        COverlayItemManager::Instance().LoadAll();
        COverlayItemManager::Instance().LoadPackFile(pack + "/snow.json", 21);
    }
    // Loading an empty folder name makes the shared manager let go of this library's items.
    ~OverlayLibrary() { COverlayItemManager::Instance().LoadFolder(QString()); }
};

// The library is declared before the document so that it is filled first and emptied last, after
// the document and its overlays are gone.
struct OverlayFixture : ::testing::Test {
    OverlayLibrary library;
    DocumentFixture f;

    // Puts an overlay of the given library id on the track, with times in seconds. The result is
    // null when none could be created, so callers assert on it before use.
    std::shared_ptr<CTOverlay> place(int id, double begin, double end)
    {
        auto overlay = CTOverlay::Create(f.track, f.doc, COverlayItemManager::Instance().FindById(id));
        if (overlay) {
            overlay->SetBeginTime(begin);
            overlay->SetEndTime(end);
            f.track->AddChild(overlay);
        }
        return overlay;
    }
};

} // namespace

TEST_F(OverlayFixture, LibraryReadsDescriptionsOfTheFolderAndOfPacks)
{
    COverlayItemManager& m = COverlayItemManager::Instance();
    const OverlayItemPtr leak = m.FindById(12);
    ASSERT_TRUE(leak);
    // The description holds bare file names; the item holds them joined to the folder of the
    // description.
    EXPECT_EQ(leak->elementVideo, library.folder + "/leak.mp4");
    EXPECT_EQ(leak->maskVideo, library.folder + "/leak_mask.mp4");
    EXPECT_DOUBLE_EQ(leak->elementDuration, 1.0); // frames at 30
    EXPECT_DOUBLE_EQ(leak->previewDuration, 1.5);
    EXPECT_EQ(leak->blendMode, 1);
    EXPECT_EQ(leak->caption, "Light Leak");
    // A pack's durations are seconds; its category is the pack's id and
    // its caption key is not read.
    const OverlayItemPtr snow = m.FindById(40);
    ASSERT_TRUE(snow);
    EXPECT_EQ(snow->category, 21);
    EXPECT_TRUE(snow->captionKey.isEmpty());
    EXPECT_DOUBLE_EQ(snow->elementDuration, 2.5);
    EXPECT_TRUE(snow->elementVideo.endsWith("/packs/21/snow.mp4"));
    // A video outside the overlay's folder and a description without its
    // caption key make no item; ids below 0 find nothing.
    EXPECT_FALSE(m.FindById(14));
    EXPECT_FALSE(m.FindById(15));
    EXPECT_FALSE(m.FindById(-1));
    // The shown list is sorted by caption and filtered by category.
    ASSERT_EQ(m.GetShownCount(), 3);
    // Dust, Light Leak, Snow: the order follows the captions and not the ids 13, 12, 40.
    EXPECT_EQ(m.ItemAt(0)->caption, "Dust");
    EXPECT_EQ(m.ItemAt(2)->caption, "Snow");
    m.SetCategory(21);
    ASSERT_EQ(m.GetShownCount(), 1);
    EXPECT_EQ(m.ItemAt(0), snow);
    // An index past the end of the filtered list gives null, even though the whole library has
    // more items.
    EXPECT_FALSE(m.ItemAt(1));
    m.SetCategory(0);
}

TEST_F(OverlayFixture, EngineCells)
{
    if (!library.videos)
        GTEST_SKIP() << "ffmpeg could not make the overlay videos";
    struct Case {
        int id;
        double length;
        double sourceLength;
        bool mask;
    };
    // The source length is the shorter of the overlay's length and its video's: 3.0 s on a 1 s
    // video gives 1.0, while 1.0 s of item 13, described as 60 frames or 2 s, stays 1.0.
    const Case cases[] = {
        {12, 0.5, 0.5, true},  // within the video
        {12, 3.0, 1.0, true},  // stretched beyond it: the video plays once
        {13, 1.0, 1.0, false}, // video and mask missing: the cell still names the video
    };
    for (const Case& c : cases) {
        // Beginning at 1 rather than 0 shows that the mask cell gets its begin from the overlay
        // and not from a default.
        auto overlay = place(c.id, 1, 1 + c.length);
        ASSERT_TRUE(overlay);
        auto cell = KerboVE::KerboVERef<KerboVE::KerboVECell>::adopt(KerboVE::CreateCell());
        overlay->FillEngineCell(cell.get());
        ASSERT_TRUE(cell->GetCellMedia());
        EXPECT_EQ(cell->GetCellMedia()->GetMediaType(), KerboVE::CellMediaType::Overlay);
        EXPECT_EQ(QString::fromStdU16String(cell->GetCellMedia()->GetPath()), overlay->GetOverlayItem()->elementVideo);
        EXPECT_DOUBLE_EQ(cell->GetCellMedia()->GetSourceLength(), c.sourceLength) << c.id << " " << c.length;
        EXPECT_DOUBLE_EQ(cell->GetDuration(), c.length);
        // An assertion, because the mask cell is dereferenced right after.
        ASSERT_EQ(cell->GetMaskCell() != nullptr, c.mask) << c.id;
        if (c.mask) {
            KerboVE::KerboVECell* mask = cell->GetMaskCell();
            EXPECT_TRUE(mask->GetMaskFlag());
            EXPECT_EQ(mask->GetElementId(), overlay->GetId());
            EXPECT_DOUBLE_EQ(mask->GetBegin(), 1);
            EXPECT_EQ(QString::fromStdU16String(mask->GetCellMedia()->GetPath()), library.folder + "/leak_mask.mp4");
            EXPECT_DOUBLE_EQ(mask->GetCellMedia()->GetSourceLength(), c.sourceLength);
        }
        // Each case uses a range that begins at 1, so the track is cleared before the next overlay
        // goes there.
        f.track->RemoveChild(overlay);
    }
}

TEST_F(OverlayFixture, MergeJobSeesTheOverlayAndItsMask)
{
    if (!library.videos)
        GTEST_SKIP() << "ffmpeg could not make the overlay videos";
    auto overlay = place(12, 0, 1);
    ASSERT_TRUE(overlay);
    f.doc->SetProduceRange(0, 1);
    ProduceOutputSettings settings;
    settings.formatName = "MP4";
    settings.frameRateText = "10";
    settings.width = 64;
    settings.height = 36;
    settings.useGpu = false;
    settings.outputPath = library.home.file("out.mp4");
    // The project canvas is static state, not part of the document. It is set to the output size
    // here and put back to default values after the job.
    CTDocument::SetProjectCanvasValues({64, 36, 1.0f});

    // Filled by the frame callback through its context pointer. A mask level of -1 means that no
    // mask ever arrived.
    struct Seen {
        int frames = 0;
        int withMask = 0;
        int red = 0;
        int maskLevel = -1;
    } seen;
    KerboVE::KerboVEFrameCallback cb;
    cb.context = &seen;
    // The lambda captures nothing, so that it can serve as a plain function; everything it records
    // goes through ctx.
    cb.function = [](KerboVE::EngineModel::Enum model, KerboVE::KerboVEMediaSample** out,
                     const KerboVE::KerboVEFrameInput* in, int32_t w, int32_t h, void* ctx) {
        auto* s = static_cast<Seen*>(ctx);
        ++s->frames;
        // Samples and masks are matched by index, and the mask list may be shorter or hold nulls.
        for (size_t i = 0; i < in->samples.size(); ++i) {
            const KerboVE::KerboVEMediaSample* picture = in->samples[i];
            if (!picture || picture->GetBitsPerPixel() != 32)
                continue;
            // Looks at the centre pixel only. In a 64 x 36 picture that is row 18, byte 128 of the
            // row.
            const uint8_t* px = picture->GetBuffer() + (picture->GetHeight() / 2) * picture->GetStride()
                + (picture->GetWidth() / 2) * 4;
            // The limits leave room for the loss of the yuv420p round trip, so pure red need not
            // come back as exactly 255, 0, 0.
            if (px[2] > 200 && px[1] < 60 && px[0] < 60) // BGRA
                ++s->red;
            if (i < in->masks.size() && in->masks[i]) {
                ++s->withMask;
                const KerboVE::KerboVEMediaSample* m = in->masks[i];
                // A mask is read as one byte per pixel, hence no factor of 4 on the column.
                s->maskLevel = m->GetBuffer()[(m->GetHeight() / 2) * m->GetStride() + m->GetWidth() / 2];
            }
        }
        *out = KerboVE::CreateVideoSample(w, h, 32, model);
        return 0;
    };
    // Lets the job run to its end and keeps the last status code; -1 stands for none reported.
    struct Callback : KerboVE::KerboVETranscoderCallback {
        std::mutex mutex; // guards status
        int status = -1;
        void OnProgress(double, double) override {}
        void OnStatus(int32_t code) override
        {
            std::lock_guard lock(mutex);
            status = code;
        }
        bool ShouldContinue() override { return true; }
    } callback;
    ASSERT_TRUE(f.doc->ProduceToFile(settings, &callback, cb));
    CTDocument::SetProjectCanvasValues({});
    EXPECT_EQ(callback.status, 0);
    // One second at 10 frames per second makes about 10 frames; one may be missing at the edge of
    // the range.
    EXPECT_GE(seen.frames, 9);
    // Equal counts mean one red picture in each frame: the overlay is neither dropped nor handed
    // over twice.
    EXPECT_EQ(seen.red, seen.frames);
    EXPECT_EQ(seen.withMask, seen.frames);
    // The mask was made from ffmpeg's gray, level 128; the margin covers the conversion to video
    // levels and back.
    EXPECT_NEAR(seen.maskLevel, 128, 12);
}

TEST_F(OverlayFixture, LayoutChecksTheVideoAndDrawsItsBody)
{
    auto skin = std::make_shared<TimelineSkin>();
    skin->overlayThumbnail = QImage(160, 90, QImage::Format_ARGB32_Premultiplied);
    skin->overlayThumbnail.fill(QColor(255, 160, 0));
    DocumentServices services;
    services.skin = skin;
    // The skin is handed over when a document is made, so this test needs a document of its own
    // beside the fixture's.
    DocumentFixture g(std::move(services));
    auto present = CTOverlay::Create(g.track, g.doc, COverlayItemManager::Instance().FindById(12));
    auto missing = CTOverlay::Create(g.track, g.doc, COverlayItemManager::Instance().FindById(13));
    present->ApplyDefaultDuration();
    EXPECT_DOUBLE_EQ(present->GetBeginTime(), 0);
    EXPECT_NEAR(present->GetEndTime(), 1.0, 1e-9);
    // Stretched from its default second to four, so the two overlays lie end to end at 0 to 4 and
    // 4 to 8.
    present->SetEndTime(4);
    missing->SetBeginTime(4);
    missing->SetEndTime(8);
    g.track->AddChild(present);
    g.track->AddChild(missing);
    // The file states and the rectangles checked below are read only after this layout pass.
    g.doc->Layout(g.viewer.client);

    EXPECT_EQ(missing->GetOverlayItem()->fileState.load(), COverlayItem::FileMissing);
    EXPECT_TRUE(missing->GetThumbnailRect().IsEmpty());
    // Without a thumbnail the label starts 10 from the element's left edge; with one it starts 10
    // after the thumbnail.
    EXPECT_EQ(missing->GetLabelRect().left, missing->GetRect().left + 10);
    EXPECT_EQ(missing->GetTooltipText(), "Name:\t\tDust\nStart time:\t0:00:04;00\nDuration:\t0:00:04;00\nMedia type:\tOVERLAY");
    if (library.videos) {
        EXPECT_EQ(present->GetOverlayItem()->fileState.load(), COverlayItem::FileReady);
        // The width is the tighter limit: 71 / 160 is 0.44375 against 0.4444 for the height, so
        // the 90 rows come to 39.9 and are cut to 39.
        const TRect t = present->GetThumbnailRect();
        EXPECT_EQ(t.left, present->GetRect().left + 6);
        EXPECT_EQ(t.Height(), 39); // 160 x 90 scaled by min(71 / 160, 40 / 90)
        EXPECT_EQ(t.Width(), 71);
        EXPECT_EQ(present->GetLabelRect().left, t.right + 10);
    }

    QImage canvas(1000, 600, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter dc(&canvas);
        g.doc->Draw(dc, QPoint(0, 0));
    }
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/model");
    QDir().mkpath(folder);
    // Kept for looking at by eye; no check depends on the saved picture.
    canvas.save(folder + "/overlay-elements.png");
    if (library.videos) {
        EXPECT_EQ(canvas.pixelColor(present->ToViewRect(present->GetThumbnailRect()).ToQRect().center()),
                  QColor(255, 160, 0));
    }
}

TEST_F(OverlayFixture, ProjectKeysAndCopies)
{
    auto overlay = place(12, 2, 3.5);
    ASSERT_TRUE(overlay);
    Json::Value out(Json::objectValue);
    overlay->WriteJson(out, false);
    EXPECT_EQ(out["_type"].asString(), "OVERLAY");
    EXPECT_EQ(out["id"].asInt(), 12);
    // Member names come back sorted, and comparing the whole list also catches any extra key that
    // gets written.
    EXPECT_EQ(out.getMemberNames(), (std::vector<std::string>{"_type", "begintimestamp", "endtimestamp", "id"}));

    // Pieces share the library item and keep the overlay's name.
    overlay->SetName("Mine");
    ElementList pieces;
    // Cutting 2 to 3.5 at 3 gives the pieces 2 to 3 and 3 to 3.5.
    overlay->SplitAt(pieces, 3);
    ASSERT_EQ(pieces.size(), 2u);
    for (const ElementPtr& p : pieces) {
        auto piece = std::dynamic_pointer_cast<CTOverlay>(p);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->GetOverlayItem(), overlay->GetOverlayItem());
        EXPECT_EQ(piece->GetName(), "Mine");
        EXPECT_EQ(piece->IsSelected(), 0);
    }
    EXPECT_DOUBLE_EQ(pieces[0]->GetEndTime(), 3);
    EXPECT_DOUBLE_EQ(pieces[1]->GetBeginTime(), 3);
    // The element keeps its item alive when the library lets go of it.
    const std::weak_ptr<COverlayItem> item = overlay->GetOverlayItem();
    COverlayItemManager::Instance().LoadFolder(QString());
    EXPECT_FALSE(item.expired());
    EXPECT_EQ(overlay->Clone()->GetTypeCode(), ElementTypeCode::Overlay);
}
