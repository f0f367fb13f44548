/*
 * Checks the shared cache of scroll and track strips and the scroll bar that paints from it, first
 * apart and then together. The cache tests tile small pictures into strips and cut the skin's
 * scroll strip into frames; the bar tests split a thumb, map states to picture numbers and read
 * rendered pixels back. Tests that need pictures load them first through SkinAtDpi, because the
 * cache cuts its frames from the loaded skin. Skin and cache are shared by the whole process, so
 * the tests that fill the cache release it before and after.
 */
#include "SkinTestSupport.h"

#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CSkinResources.h"

#include <gtest/gtest.h>

namespace {

// Four frames, each one flat colour, 80 long and 14 across.
struct FlatFrames {
    FlatFrames()
    {
        const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i) {
            horizontal[size_t(i)] = QImage(80, 14, QImage::Format_ARGB32_Premultiplied);
            horizontal[size_t(i)].fill(colours[i]);
            sizes[size_t(i)] = QSize(80, 14);
        }
        // The table holds the addresses of this object's own arrays, so the object must outlive
        // any bar painting from it, and a copy would still point at the first one's arrays. The
        // vertical entries repeat the horizontal ones, which is enough for a horizontal bar.
        table = {&horizontal, &horizontal, &sizes, &sizes};
    }
    std::array<QImage, 4> horizontal;
    std::array<QSize, 4> sizes;
    ScrollPictureDCs table;
};

} // namespace

TEST(MemoryDCCache, StripsAreTiledToTheirSizes)
{
    SkinAtDpi skin;
    struct Case {
        int tileWidth, width;
    };
    // The strip is made of whole tiles and reaches at least 3840: 120 tiles of 32 end there
    // exactly, while 76 tiles of 50 end at 3800, so a 77th brings it to 3850.
    for (const Case& c : {Case{32, 3840}, Case{50, 3850}}) {
        QImage tile(c.tileWidth, 8, QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::white);
        const QImage strip = CGlobalMemoryDCManager::TileLockedStrip(tile, 0x29251F);
        EXPECT_EQ(strip.width(), c.width);
        EXPECT_EQ(strip.height(), 205);
    }
    QImage tall(6, 400, QImage::Format_ARGB32_Premultiplied);
    tall.fill(Qt::white);
    const QImage freeze = CGlobalMemoryDCManager::TileFreezeStrip(tall);
    EXPECT_EQ(freeze.size(), QSize(6, 205)) << "a taller picture is cut at the strip's bottom";
    EXPECT_TRUE(CGlobalMemoryDCManager::TileLockedStrip(QImage(), 0).isNull());
}

TEST(MemoryDCCache, StripHeightFollowsTheSteppedFactor)
{
    SkinAtDpi skin(144);
    // 7 * 30 + 82 is 292, whereas multiplying the 205 of the tests above by 1.5 would give about
    // 307. The height is a sum of separately stepped parts, not one scaled number.
    EXPECT_EQ(CGlobalMemoryDCManager::StripHeight(), 7 * 30 + 82);
}

TEST(MemoryDCCache, InitializeCutsTheScrollFramesOnce)
{
    SkinAtDpi skin;
    // Initialize leaves a filled cache as it is, so frames cut for an earlier skin would otherwise
    // be compared with the present one.
    CGlobalMemoryDCManager::Release();
    auto& cache = CGlobalMemoryDCManager::GetInstance();
    cache.Initialize();
    const SkinStrip h = CSkinResources::HorizontalScroll()->strip();
    ASSERT_NE(cache.scrollTable().horizontal, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cache.horizontalFrames()[size_t(i)], h.bitmap->copy(h.frameRect(i)));
    EXPECT_EQ((*cache.scrollTable().verticalSizes)[0], CSkinResources::VerticalScroll()->strip().frameSize());
    // Equal pixels would also come from strips built afresh; an equal cache key shows that the
    // image data itself was kept.
    const qint64 key = cache.lockedTrackStrip().cacheKey();
    cache.Initialize();
    EXPECT_EQ(cache.lockedTrackStrip().cacheKey(), key) << "a second call changes nothing";
    EXPECT_FALSE(cache.freezeFrameStrip().isNull());
    CGlobalMemoryDCManager::Release();
}

TEST(ScrollControl, ThumbPiecesAndStatePictures)
{
    SkinAtDpi skin;
    CMoScrollControl bar(Qt::Horizontal);
    struct Case {
        int length, startCap, body1, grip, body2, endCap;
    };
    // The pieces add up to the length in each case. For 41 the two caps take 8 and the grip 12,
    // and the remaining 21 split into 10 and 11. For 18 the caps leave only 10, less than the grip
    // needs, so all of it goes to the first body piece. For 6 the caps share the length, 3 each.
    const Case cases[] = {
        {6, 3, 0, 0, 0, 3},     // shorter than two caps
        {18, 4, 10, 0, 0, 4},   // too short for the grip
        {41, 4, 10, 12, 11, 4}, // the odd pixel after the grip
    };
    for (const Case& c : cases) {
        const auto t = bar.SplitThumb(c.length);
        EXPECT_EQ(t.startCap, c.startCap) << c.length;
        EXPECT_EQ(t.body1, c.body1) << c.length;
        EXPECT_EQ(t.grip, c.grip) << c.length;
        EXPECT_EQ(t.body2, c.body2) << c.length;
        EXPECT_EQ(t.endCap, c.endCap) << c.length;
    }
    // The picture numbers run disabled, pressed, hovered, normal, which is not what one would
    // expect from the usual order of states. The colour test below relies on the two ends, 0 and
    // 3.
    EXPECT_EQ(CMoScrollControl::PictureForState(CXeScrollBarBase::StateDisabled), 0);
    EXPECT_EQ(CMoScrollControl::PictureForState(CXeScrollBarBase::StateNormal), 3);
    EXPECT_EQ(CMoScrollControl::PictureForState(CXeScrollBarBase::StatePressed), 1);
    EXPECT_EQ(CMoScrollControl::PictureForState(CXeScrollBarBase::StateHovered), 2);
}

TEST(ScrollControl, DrawsEachPartFromItsStatePicture)
{
    SkinAtDpi skin;
    FlatFrames frames;
    CMoScrollControl bar(Qt::Horizontal);
    bar.resize(300, 14);
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 20u;
    bar.SetScrollInfo(info, false);
    bar.SetSkin(frames.table);
    QImage img = renderWidget(bar);
    // A flat frame keeps its colour however it is stretched or tiled, so with tolerance 0 a single
    // pixel taken from another frame fails the check.
    EXPECT_TRUE(regionIs(img, QRect(0, 0, 300, 14), Qt::yellow, 0)) << "every part normal: picture 3";
    bar.setEnabled(false);
    img = renderWidget(bar);
    EXPECT_TRUE(regionIs(img, QRect(0, 0, 300, 14), Qt::red, 0)) << "disabled: picture 0";
}

TEST(ScrollControl, SkinnedScreenshot)
{
    SkinAtDpi skin;
    CGlobalMemoryDCManager::Release();
    // The cache has to be cut before scrollTable() is read below, or the bars would be handed a
    // table without pictures.
    CGlobalMemoryDCManager::GetInstance().Initialize();
    CMoScrollControl h(Qt::Horizontal), v(Qt::Vertical);
    h.resize(300, CSkinResources::HorizontalScroll()->strip().frameHeight());
    v.resize(CSkinResources::VerticalScroll()->strip().frameWidth(), 200);
    for (CMoScrollControl* bar : {&h, &v}) {
        CXeScrollBarBase::ScrollInfo info;
        info.range = std::make_pair(0, 100);
        info.page = 25u;
        info.pos = 30;
        bar->SetScrollInfo(info, false);
        bar->SetSkin(CGlobalMemoryDCManager::GetInstance().scrollTable());
    }
    renderWidget(h).save(testArtifactFolder() + QStringLiteral("/scroll-bar-horizontal.png"));
    renderWidget(v).save(testArtifactFolder() + QStringLiteral("/scroll-bar-vertical.png"));
    const QImage img = renderWidget(h);
    const QRect thumb = *h.GetPartRect(CXeScrollBarBase::Thumb, nullptr);
    // Position 30 keeps the thumb away from the start of the bar, so the pixel five to its left
    // belongs to the channel.
    EXPECT_NE(img.pixelColor(thumb.center()), img.pixelColor(QPoint(thumb.left() - 5, thumb.center().y())))
        << "the thumb stands out of the channel";
    CGlobalMemoryDCManager::Release();
}

namespace {

// A page of 25 at position 30 in a range of 100 leaves channel on both sides of the thumb, which
// ExpectVisibleBar needs for its sample before the thumb.
CXeScrollBarBase::ScrollInfo QuarterPage()
{
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, 100);
    info.page = 25u;
    info.pos = 30;
    return info;
}

// Nothing of the bar is black, and its thumb stands out of the channel.
void ExpectVisibleBar(CMoScrollControl& bar, const char* what)
{
    // Rendering comes first because a bar can take the skin while it paints; rectangles read
    // afterwards belong to the look in the image.
    const QImage img = renderWidget(bar);
    img.save(testArtifactFolder() + QStringLiteral("/scroll-bar-%1.png").arg(QString::fromLatin1(what)));
    const QRect thumb = *bar.GetPartRect(CXeScrollBarBase::Thumb, nullptr);
    const QRect before = *bar.GetPartRect(CXeScrollBarBase::ChannelBefore, nullptr);
    // These assertions leave only this helper, so the calling test runs on after a failure.
    ASSERT_FALSE(thumb.isEmpty()) << what;
    ASSERT_FALSE(before.isEmpty()) << what;
    EXPECT_GT(channelDistance(img.pixel(thumb.center()), img.pixel(before.center())), 24) << what;
    // regionIs is true only when the whole image lies within 8 of black, so this catches a bar
    // that was left unpainted.
    EXPECT_FALSE(regionIs(img, img.rect(), Qt::black, 8)) << what;
    EXPECT_GT(channelDistance(img.pixel(before.center()), qRgb(0, 0, 0)), 24) << what << ": the channel";
}

} // namespace

TEST(ScrollControl, EveryBarTakesTheSharedSkinAndWithoutOneStillShowsItsThumb)
{
    // The bar takes the shared skin by itself, so both skin and cache must be gone for the plain
    // look to appear.
    CSkinResources::ResetForTesting();
    CGlobalMemoryDCManager::Release();
    {
        // No skin loaded: a plain bar, arrows and thumb still visible.
        CMoScrollControl plain(Qt::Vertical);
        plain.resize(17, 200);
        plain.SetScrollInfo(QuarterPage(), false);
        EXPECT_FALSE(plain.HasSkin());
        ExpectVisibleBar(plain, "plain");

        // Made before the skin, painted after: it takes the skin then.
        SkinAtDpi skin;
        // Loading a skin does not reach bars that already exist; they look for it when they next
        // paint.
        EXPECT_FALSE(plain.HasSkin());
        renderWidget(plain);
        EXPECT_TRUE(plain.HasSkin());

        // Made after it, without any SetSkin call of its owner.
        CMoScrollControl h(Qt::Horizontal);
        h.resize(300, CSkinResources::HorizontalScroll()->strip().frameHeight());
        h.SetScrollInfo(QuarterPage(), false);
        EXPECT_TRUE(h.HasSkin());
        ExpectVisibleBar(h, "skinned-by-itself");
        // A table without pictures (asked for before the cache was cut)
        // leaves the skin in place.
        h.SetSkin(ScrollPictureDCs{});
        EXPECT_TRUE(h.HasSkin());
    }
    // Released only after the block has destroyed both bars, so no bar outlives the frames it was
    // painting from.
    CGlobalMemoryDCManager::Release();
}
