// Still pictures shared by the clips of a timeline: one decode per picture
// and size however many clips show it, a bound in bytes for many pictures;
// and the decoded pictures a cell keeps for reuse.
#include "MediaFixtures.h"

#include "engine/CellPictureDecoder.h"
#include "engine/StillPictureCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace KerboVE;
using fixtures::u16;

namespace {

KerboVERef<KerboVECell> cellOf(const QString& path, double begin, int type = CellMediaType::StillPicture)
{
    auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    media->SetMediaType(type);
    media->SetPath(u16(path));
    media->SetSourceLength(2);
    auto cell = KerboVERef<KerboVECell>::adopt(CreateCell());
    cell->SetBegin(begin);
    cell->SetDuration(2);
    cell->SetCellMedia(media.get());
    return cell;
}

} // namespace

TEST(StillPictureCache, TwoHundredClipsOfOnePictureDecodeItOnce)
{
    const QString still = fixtures::stillPicture();
    ASSERT_FALSE(still.isEmpty());
    auto stills = std::make_shared<StillPictureCache>(std::int64_t(64) << 20);
    // Two layers of the preview, each with its own decoder, as the player has.
    CellPictureDecoder top(4096, 4096, 1.0f), bottom(4096, 4096, 1.0f);
    top.setStillCache(stills);
    bottom.setStillCache(stills);
    std::vector<KerboVERef<KerboVECell>> cells;
    KerboVERef<KerboVEMediaSample> first;
    for (int i = 0; i < 200; ++i) {
        cells.push_back(cellOf(still, i * 2.0));
        const double t = i * 2.0 + 1.0;
        CellPictureDecoder& d = i % 2 ? top : bottom;
        d.dropEnded(t);
        const KerboVERef<KerboVEMediaSample> picture = d.picture(cells.back().get(), t, false);
        ASSERT_TRUE(picture) << i;
        ASSERT_EQ(picture->GetWidth(), 160);
        if (!first)
            first = picture;
        EXPECT_EQ(picture.get(), first.get()) << "clip " << i << " shares the one decoded picture";
    }
    EXPECT_EQ(stills->decodes(), 1);
    EXPECT_EQ(stills->bytes(), std::int64_t(160) * 120 * 4);
}

TEST(StillPictureCache, ManyPicturesStayWithinTheBudgetLeastRecentGoingFirst)
{
    const QString still = fixtures::stillPicture();
    ASSERT_FALSE(still.isEmpty());
    // Six files of the same picture are six pictures to the cache.
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << QDir(QFileInfo(still).absolutePath()).filePath(QStringLiteral("still-copy-%1.png").arg(i));
        QFile::remove(paths.back());
        ASSERT_TRUE(QFile::copy(still, paths.back()));
    }
    constexpr std::int64_t kOne = std::int64_t(160) * 120 * 4;
    auto stills = std::make_shared<StillPictureCache>(kOne * 5 / 2);
    CellPictureDecoder d(4096, 4096, 1.0f);
    d.setStillCache(stills);
    std::vector<KerboVERef<KerboVECell>> cells;
    KerboVERef<KerboVEMediaSample> kept;
    for (int i = 0; i < 12; ++i) {
        cells.push_back(cellOf(paths[i % 6], i * 2.0));
        const KerboVERef<KerboVEMediaSample> picture = d.picture(cells.back().get(), i * 2.0 + 1.0, false);
        ASSERT_TRUE(picture) << i;
        if (i == 0)
            kept = picture;
        EXPECT_LE(stills->bytes(), kOne * 5 / 2) << i;
    }
    // Each picture was dropped before it came round again.
    EXPECT_EQ(stills->decodes(), 12);
    EXPECT_EQ(kept->GetWidth(), 160) << "a picture dropped by the cache lives on where it is held";

    // The two most recent are still there: shown again, decoded no more.
    for (int i : {4, 5}) {
        cells.push_back(cellOf(paths[i], 30.0 + i * 2));
        ASSERT_TRUE(d.picture(cells.back().get(), 30.0 + i * 2 + 1, false));
    }
    EXPECT_EQ(stills->decodes(), 12);
    for (const QString& p : paths)
        QFile::remove(p);
}

TEST(StillPictureCache, APreviewDecodesAStillAtItsDrawnSizeAndAProduceAtFullSize)
{
    const QString still = fixtures::stillPicture();
    ASSERT_FALSE(still.isEmpty());
    struct Case {
        const char* name;
        float scale; // 0: the produce
        int boxW, boxH;
        int width, height;
    };
    const Case cases[] = {
        {"preview, drawn at half size", 1.0f, 80, 60, 80, 60},
        {"preview, drawn in a narrower box", 1.0f, 40, 60, 40, 30},
        {"preview at half proxy, drawn larger than the proxy", 0.5f, 120, 90, 80, 60},
        {"preview, no bound", 1.0f, 0, 0, 160, 120},
        {"produce", 0.0f, 80, 60, 160, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stills = std::make_shared<StillPictureCache>(std::int64_t(64) << 20);
        CellPictureDecoder d(c.scale > 0 ? 4096 : 160, c.scale > 0 ? 4096 : 120, c.scale);
        d.setStillCache(stills);
        auto cell = cellOf(still, 0);
        cell->SetPictureBox(c.boxW, c.boxH);
        const KerboVERef<KerboVEMediaSample> picture = d.picture(cell.get(), 1.0, false);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), c.width);
        EXPECT_EQ(picture->GetHeight(), c.height);
        EXPECT_EQ(stills->bytes(), std::int64_t(c.width) * c.height * 4);
        // A clip of the same photo without a bound is another picture to a
        // bounded preview, the same one to the produce.
        auto whole = cellOf(still, 2);
        ASSERT_TRUE(d.picture(whole.get(), 3.0, false));
        EXPECT_EQ(stills->decodes(), c.scale > 0 && c.boxW > 0 ? 2 : 1);
    }
}

TEST(StillPictureCache, ATwelveMegapixelPhotoOnAFullHdCanvasIsKeptAtItsDrawnSize)
{
    const QString photo = fixtures::make(QStringLiteral("photo-12mp.jpg"),
                                         {"-f", "lavfi", "-i", "testsrc2=size=4000x3000:rate=1", "-frames:v", "1"});
    ASSERT_FALSE(photo.isEmpty());
    auto stills = std::make_shared<StillPictureCache>(std::int64_t(256) << 20);
    // The preview player's decoder: a 4096 box at the full proxy.
    CellPictureDecoder d(4096, 4096, 1.0f);
    d.setStillCache(stills);
    // Fitted into 1920x1080, as the model bounds the cell.
    auto cell = cellOf(photo, 0);
    cell->SetPictureBox(1440, 1080);
    const KerboVERef<KerboVEMediaSample> picture = d.picture(cell.get(), 1.0, false);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetWidth(), 1440);
    EXPECT_EQ(picture->GetHeight(), 1080);
    EXPECT_LE(stills->bytes(), std::int64_t(1440) * 1080 * 4);
    EXPECT_LT(stills->bytes(), std::int64_t(4000) * 3000 * 4 / 7);
}

// Three pictures held at once (a dissolve's, or frames waiting for the
// encoder), then let go: the next frame is written into one of them, and
// a decoder without spares lets the other two go with the decoder planes
// they hold, where the preview's decoder keeps them.
TEST(CellPictures, WithoutSparesOnlyThePicturesInFlightAreHeld)
{
    const QString clip = fixtures::cfrWithSound();
    ASSERT_FALSE(clip.isEmpty());
    for (const bool spares : {false, true}) {
        CellPictureDecoder d(0, 0);
        d.setKeepSourcePlanes(true);
        d.setKeepSparePictures(spares);
        const KerboVERef<KerboVECell> cell = cellOf(clip, 0, CellMediaType::PictureAndSound);
        std::vector<std::weak_ptr<const SourcePlanes>> planes;
        {
            std::vector<KerboVERef<KerboVEMediaSample>> held;
            for (int i = 0; i < 3; ++i) {
                held.push_back(d.picture(cell.get(), 0.2 + i / 25.0, false));
                ASSERT_TRUE(held.back()) << i;
                ASSERT_TRUE(held.back()->GetSourcePlanes()) << i;
                planes.push_back(held.back()->GetSourcePlanes());
            }
        }
        const KerboVERef<KerboVEMediaSample> next = d.picture(cell.get(), 0.2 + 3 / 25.0, false);
        ASSERT_TRUE(next);
        int gone = 0;
        for (const auto& p : planes)
            gone += p.expired() ? 1 : 0;
        EXPECT_EQ(gone, spares ? 1 : 3) << (spares ? "with spares" : "without spares");
    }
}

// Given a still decode, a still cell takes its picture from it alone (the
// video decoder never opens the file, which here it could not read): once
// per file and box for all the clips, at the box and scale the cell asks
// for; a file it cannot read shows nothing and is not asked for again.
TEST(StillPictureCache, AGivenStillDecodeReadsEveryStillOnceAndTheVideoDecoderNone)
{
    struct Asked {
        std::u16string path;
        int boxW, boxH;
        float scale;
    };
    auto asked = std::make_shared<std::vector<Asked>>();
    const StillPictureDecode decode = [asked](const std::u16string& path, int32_t boxW, int32_t boxH, float scale,
                                              std::string* error) -> KerboVERef<KerboVEMediaSample> {
        asked->push_back({path, boxW, boxH, scale});
        if (path.find(u"unreadable") != std::u16string::npos) {
            *error = "no decoder reads it";
            return {};
        }
        return KerboVERef<KerboVEMediaSample>::adopt(KerboVEMediaSample::makePicture(40, 30, 32, true));
    };
    auto stills = std::make_shared<StillPictureCache>(std::int64_t(64) << 20);
    CellPictureDecoder d(4096, 4096, 0.5f);
    d.setStillCache(stills);
    d.setStillDecode(decode);
    // Neither file exists: only the decode given can make their pictures.
    const QString photo = QStringLiteral("/nowhere/phone.heic"), bad = QStringLiteral("/nowhere/unreadable.heic");
    std::vector<KerboVERef<KerboVECell>> cells;
    for (int i = 0; i < 6; ++i) {
        cells.push_back(cellOf(i % 3 == 2 ? bad : photo, i * 2.0));
        if (i == 1)
            cells.back()->SetPictureBox(320, 240);
        const KerboVERef<KerboVEMediaSample> picture = d.picture(cells.back().get(), i * 2.0 + 1.0, false);
        EXPECT_EQ(bool(picture), i % 3 != 2) << i;
        // A failed cell asked again gives nothing without asking again.
        if (i % 3 == 2) {
            EXPECT_FALSE(d.picture(cells.back().get(), i * 2.0 + 1.5, false));
        }
    }
    // The photo at the whole box and in the drawn box of clip 1; the bad
    // file once for each of its two clips, never again for a frame.
    ASSERT_EQ(asked->size(), 4u);
    EXPECT_EQ((*asked)[0].path, u16(photo));
    EXPECT_EQ((*asked)[0].boxW, 4096);
    EXPECT_EQ((*asked)[0].scale, 0.5f);
    EXPECT_EQ((*asked)[1].boxW, 320);
    EXPECT_EQ((*asked)[1].boxH, 240);
    EXPECT_EQ((*asked)[2].path, u16(bad));
    EXPECT_EQ((*asked)[3].path, u16(bad));
    EXPECT_EQ(stills->decodes(), 2);
}
