// Still pictures shared by the clips of a timeline: one decode per picture
// and size however many clips show it, a bound in bytes for many pictures.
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

KerboVERef<KerboVECell> stillCell(const QString& path, double begin)
{
    auto media = KerboVERef<KerboVECellMedia>::adopt(CreateCellMedia());
    media->SetMediaType(CellMediaType::StillPicture);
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
        cells.push_back(stillCell(still, i * 2.0));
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
        cells.push_back(stillCell(paths[i % 6], i * 2.0));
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
        cells.push_back(stillCell(paths[i], 30.0 + i * 2));
        ASSERT_TRUE(d.picture(cells.back().get(), 30.0 + i * 2 + 1, false));
    }
    EXPECT_EQ(stills->decodes(), 12);
    for (const QString& p : paths)
        QFile::remove(p);
}
