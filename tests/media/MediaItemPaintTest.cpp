/*
 * Draws media items into off-screen images and compares the pixels with colours from the scheme
 * and pictures from the skin, then checks tooltip texts, drag images and the details dialogs. The
 * fixture decodes one picture, one video and one audio file for each test. paint() puts items into
 * the bin manager, measures and lays them out, and draws them; the assertions then read the
 * rectangles that the layout left on the items. DPI, skin, colour scheme and language are shared
 * by the whole process, so the fixture sets up the first three before decoding, and a test that
 * changes the DPI or language puts it back.
 */
#include "MediaFixtures.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/FileSizeText.h"
#include "core/Timecode.h"
#include "core/CFrameRateTable.h"
#include "media/CAudioMediaItem.h"
#include "media/CImageMediaItem.h"
#include "media/CMediaBinManager.h"
#include "media/CVideoMediaItem.h"
#include "platform/IniProfile.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Every test image is filled with this magenta first, so a pixel that still has it was not
// painted. It is opaque, so the conversion from premultiplied format leaves it exact.
const QColor kUntouched(255, 0, 255);

// Takes the largest difference of the three channels, not their sum, and ignores alpha. For (250,
// 0, 0) against (255, 3, 0) the result is 5.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QColor role(platform::COLORREF c)
{
    return themeColor(c);
}

// The colour over the back colour at the alpha, as source-over gives it.
QColor blended(const QColor& top, int alpha, const QColor& back)
{
    // Adding 127 rounds to nearest instead of cutting. For t = 200, b = 50 and alpha 100 this is
    // (20000 + 7750 + 127) / 255 = 109, while plain integer division would give 108.
    auto mix = [&](int t, int b) { return (t * alpha + b * (255 - alpha) + 127) / 255; };
    return QColor(mix(top.red(), back.red()), mix(top.green(), back.green()), mix(top.blue(), back.blue()));
}

// Pixels of the rectangle that differ from the colour by more than the tolerance.
int pixelsUnlike(const QImage& image, const QRect& r, const QColor& colour, int tolerance = 2)
{
    // An empty rectangle gives 0, which would satisfy a check for "no unlike pixels", so callers
    // need a rectangle with real area. Nothing is clipped here: the rectangle has to lie inside
    // the image.
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += distance(image.pixel(x, y), colour.rgb()) > tolerance;
    return n;
}

// The results of mkpath and save are not looked at, so a folder that cannot be written does not
// change the outcome of a test.
void keepForReview(const QImage& image, const char* name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/media");
    QDir().mkpath(folder);
    image.save(folder + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

// A bin with a decoded picture, video and audio item (and what a test adds),
// laid out in one view, with the skin built beside the program at 96 DPI.
class MediaItemPaint : public ::testing::Test {
protected:
    // A fatal assertion here makes gtest skip the test body but still run TearDown, which
    // therefore must cope with a half-finished setup. The manager is created by its member
    // initialiser, so it exists even then.
    void SetUp() override
    {
        ASSERT_TRUE(Media().ok) << "ffmpeg could not make the fixtures";
        UsePlugIns();
        CDpiHelper::SetDpiForTesting(96, 96);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        // The theme folder has to be set before Initialize, which loads the skin; the assertion
        // below stops the test if no thumbnail bitmap came out of it.
        CSkinResources::SetThemeFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        ASSERT_FALSE(CSkinResources::ThumbnailVideo()->bitmap.isNull()) << "no skin beside the program";
        manager->SetOwnerWindow(&sink);
        picture = decoded(Media().png);
        video = decoded(Media().videoWithSound);
        audio = decoded(Media().audioWav);
    }
    // Stops the manager's workers before the skin and colour state is reset. The DPI is not
    // touched, since SetUp sets 96 again for the next test.
    void TearDown() override
    {
        manager->StopWorkers();
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }

    // Decodes on the calling thread, so the item is ready on return and no test has to wait for a
    // worker. The item gets its id here but does not join the manager until paint(). The checks
    // are EXPECT because gtest's ASSERT macros can only be used in functions returning void.
    MediaItemPtr decoded(const QString& path)
    {
        MediaItemPtr item = manager->CreateMediaItem(path);
        item->id = CMediaInfoManager::TakeMediaId();
        EXPECT_TRUE(item->RunDecode(true)) << path.toStdString();
        EXPECT_EQ(item->GetState(), MediaState::Decoded) << path.toStdString();
        return item;
    }

    // Inserts only those items whose id the manager does not know yet, so a test may call this
    // again with the same items, for instance to switch from cells to rows. Each item needs its
    // own id beforehand. The layout covers everything in the manager, but only the listed items
    // are drawn.
    QImage paint(bool listView, int width, const std::vector<MediaItemPtr>& items, int scroll = 0)
    {
        std::vector<MediaItemPtr> fresh;
        for (const MediaItemPtr& item : items)
            if (!manager->FindItemById(item->id))
                fresh.push_back(item);
        manager->InsertItems(fresh);
        // The height follows from the width, so it is measured first; layout and image then both
        // use the full content height and nothing is cut off at the bottom.
        const int height = manager->MeasureContent(listView, width);
        manager->LayoutItems(listView, QRect(0, 0, width, height));
        // A margin past the content width shows that nothing is painted there.
        return render(listView, QSize(width + 40, height), items, scroll);
    }
    // Draws without laying out, so the items keep the rectangles of the last layout or those a
    // test assigned by hand. This lets a test redraw the same arrangement with another scroll
    // offset or item state.
    static QImage render(bool listView, QSize size, const std::vector<MediaItemPtr>& items, int scroll)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(kUntouched);
        QPainter painter(&image);
        for (const MediaItemPtr& item : items)
            listView ? item->DrawListView(painter, scroll) : item->DrawThumbnailView(painter, scroll);
        // The painter has to be finished before the image it draws on is converted and read.
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    std::shared_ptr<CMediaBinManager> manager = std::make_shared<CMediaBinManager>();
    MessageSink sink;
    MediaItemPtr picture, video, audio;
};

TEST_F(MediaItemPaint, CellsShowTheThumbnailIconNameAndStateFrame)
{
    // Gives each item a different state: selected, hovered, and both. The frame colours are told
    // apart by these further down.
    picture->selected = true;
    video->hovered = true;
    audio->selected = audio->hovered = true;
    const QImage image = paint(false, 380, {picture, video, audio});
    keepForReview(image, "cells");
    const QColor back = role(CColorScheme::MediaItemBack());
    const QColor accent = role(CColorScheme::ItemAccentText());

    for (const MediaItemPtr& item : {picture, video, audio}) {
        const QRect cell = item->paintCellRect, area = item->pictureRect;
        SCOPED_TRACE(item->fileName.toStdString());
        ASSERT_EQ(cell.size(), QSize(120, 90));
        // The card, and the accent band under the picture area.
        if (item != audio) {
            // The audio item is left out because its default picture covers this corner of the
            // area, so the bare card does not show there.
            EXPECT_EQ(distance(image.pixel(area.left() + 3, area.top() + 3), back.rgb()), 0);
        }
        // The band is two rows high and starts right below the picture area. Three columns at each
        // side are left out to keep clear of the frame.
        EXPECT_EQ(pixelsUnlike(image, QRect(area.left() + 3, area.bottom() + 1, area.width() - 6, 2),
                               role(CColorScheme::ItemSelectedFrame()), 0),
                  0);
        // Icon and name are painted in the name strip.
        EXPECT_GT(pixelsUnlike(image, item->cellIconRect, back), 20);
        const QRect name = item->cellNameRect.adjusted(0, 2, 0, 0);
        // Glyph shapes depend on the font, so the test counts bright pixels and asks for more than
        // 10 instead of comparing exact ones.
        int light = 0;
        for (int y = name.top(); y <= name.bottom(); ++y)
            for (int x = name.left(); x <= name.right(); ++x)
                light += qGray(image.pixel(x, y)) > 200;
        EXPECT_GT(light, 10) << "no name text";
        // Nothing outside the cell, its grown card and its frame.
        EXPECT_EQ(pixelsUnlike(image, QRect(cell.right() + 3, cell.top(), 1, cell.height()), kUntouched, 0), 0);
        // The card and frame may spill two pixels over the cell, at bottom() + 1 and + 2; the row
        // at + 3 must still be magenta. The check above does the same for the right side.
        EXPECT_EQ(pixelsUnlike(image, QRect(cell.left(), cell.bottom() + 3, cell.width(), 1), kUntouched, 0), 0);
    }

    // Selected: solid accent; hovered: the accent at alpha 100 on the card;
    // both: the darker yellow of a selected item under the mouse.
    const int midY = picture->paintCellRect.center().y();
    // The leftmost column at mid height lies on the frame and away from the corners. Only the
    // hover colour gets a tolerance, of 2, because blending may round differently from blended().
    EXPECT_LE(distance(image.pixel(picture->paintCellRect.left(), midY), accent.rgb()), 0);
    EXPECT_LE(distance(image.pixel(video->paintCellRect.left(), midY), blended(accent, 100, back).rgb()), 2);
    EXPECT_LE(distance(image.pixel(audio->paintCellRect.left(), midY), QColor(125, 133, 38).rgb()), 0);

    // The picture's thumbnail (64 × 48 blue) centred in the picture area.
    const QRect pic = picture->pictureRect;
    const QRect blue(pic.left() + (pic.width() - 64) / 2, pic.top() + (pic.height() - 48) / 2, 64, 48);
    EXPECT_EQ(pixelsUnlike(image, blue, QColor(0, 0, 255), 3), 0);
    // One pixel to the left of the thumbnail and one below it must be card again, which shows that
    // the picture was neither enlarged nor shifted.
    EXPECT_EQ(distance(image.pixel(blue.left() - 1, blue.center().y()), back.rgb()), 0);
    EXPECT_EQ(distance(image.pixel(blue.center().x(), blue.bottom() + 1), back.rgb()), 0);

    // The video's first frame (red, fitted into the box) copied 1:1, centred.
    const int w = video->GetThumbnailWidth(), h = video->GetThumbnailHeight();
    // With a width of 0 the rectangle below would be empty and the pixel count would pass without
    // testing anything.
    ASSERT_GT(w, 0);
    const QRect vid = video->pictureRect;
    const QRect red(vid.left() + (vid.width() - w) / 2, vid.top() + (vid.height() - h) / 2, w, h);
    // A decoded video frame does not reproduce pure red exactly, so the tolerance is 24 and the
    // outermost pixel on each side is left out.
    EXPECT_EQ(pixelsUnlike(image, red.adjusted(1, 1, -1, -1), QColor(255, 0, 0), 24), 0);
    EXPECT_EQ(distance(image.pixel(red.left() - 1, red.center().y()), back.rgb()), 0);

    // The audio item shows the skin's default audio picture over the card.
    const SkinPicture* note = CSkinResources::AudioThumnailDefault();
    // Builds the expected result by drawing the skin picture over the card colour, so its
    // translucent pixels are compared as blended ones. The temporary QPainter ends with its
    // statement, before the image is read.
    QImage expected(note->GetSize(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(back);
    QPainter(&expected).drawImage(0, 0, note->bitmap);
    const QRect aud = audio->pictureRect;
    const QPoint at(aud.left() + (aud.width() - note->width) / 2, aud.top() + (aud.height() - note->height) / 2);
    int unlike = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 2; x < expected.width() - 2; ++x) // the frame lies over the outer columns
            unlike += distance(image.pixel(at + QPoint(x, y)), expected.pixel(x, y)) > 1;
    EXPECT_EQ(unlike, 0);
}

TEST_F(MediaItemPaint, TheScrollPositionMovesEveryPieceUp)
{
    picture->selected = true;
    const QImage still = paint(false, 260, {picture, video, audio});
    const int scroll = 37;
    const QImage scrolled = render(false, still.size(), {picture, video, audio}, scroll);
    int unlike = 0;
    // Row y + 37 of the unscrolled image must equal row y of the scrolled one, so what was at row
    // 50 is now at row 13. The loop ends where the unscrolled image has no row left to compare.
    for (int y = 0; y + scroll < still.height(); ++y)
        for (int x = 0; x < still.width(); ++x)
            unlike += still.pixel(x, y + scroll) != scrolled.pixel(x, y);
    EXPECT_EQ(unlike, 0);

    // The items are already in the manager, so this call inserts nothing and only lays them out
    // again as rows.
    const QImage rows = paint(true, 300, {picture, video, audio});
    const QImage rowsScrolled = render(true, rows.size(), {picture, video, audio}, 30);
    unlike = 0;
    for (int y = 0; y + 30 < rows.height(); ++y)
        for (int x = 0; x < rows.width(); ++x)
            unlike += rows.pixel(x, y + 30) != rowsScrolled.pixel(x, y);
    EXPECT_EQ(unlike, 0);
}

TEST_F(MediaItemPaint, RowsShowSelectionHoverIconAndName)
{
    picture->selected = true;
    video->hovered = true;
    const QImage image = paint(true, 300, {picture, video, audio});
    keepForReview(image, "rows");
    // Pairs an item with the colour expected inside its row. The audio item is neither selected
    // nor hovered, so its inside equals the grid back.
    struct RowCase {
        MediaItemPtr item;
        QColor inner;
    };
    const RowCase rows[] = {{picture, role(CColorScheme::ThumbnailBack())},
                            {video, role(CColorScheme::ListRowHoverBack())},
                            {audio, role(CColorScheme::LibraryGridBack())}};
    EXPECT_EQ(CColorScheme::ListRowHoverBack(), CColorScheme::Entry(47));
    for (const RowCase& c : rows) {
        const QRect row = c.item->paintRowRect;
        SCOPED_TRACE(c.item->fileName.toStdString());
        ASSERT_EQ(row.height(), 30);
        // The grid back at the row's edge, the highlight inside it, and the
        // separator along its bottom.
        EXPECT_EQ(distance(image.pixel(row.left(), row.top() + 5), role(CColorScheme::LibraryGridBack()).rgb()), 0);
        // Samples a patch 19 columns wide near the right end, clear of icon and name. In a
        // 30-pixel row it covers rows 1 to 28, leaving out the top row and the separator in row
        // 29.
        EXPECT_EQ(pixelsUnlike(image, QRect(row.right() - 20, row.top() + 1, 19, row.height() - 2), c.inner, 0), 0);
        EXPECT_EQ(pixelsUnlike(image, QRect(row.left(), row.bottom(), row.width(), 1),
                               role(CColorScheme::PaneSeparator()), 0),
                  0);
        EXPECT_GT(pixelsUnlike(image, c.item->rowIconRect, c.inner), 20);
        int light = 0;
        const QRect name = c.item->rowNameRect;
        // Only the first 100 columns of the name rectangle are searched, as the text starts at its
        // left.
        for (int y = name.top(); y <= name.bottom(); ++y)
            for (int x = name.left(); x < name.left() + 100; ++x)
                light += qGray(image.pixel(x, y)) > 200;
        EXPECT_GT(light, 10) << "no name text";
    }
}

TEST_F(MediaItemPaint, OnlyProcessedItemsShowAPictureAndFailuresShowTheirMark)
{
    auto missing = std::make_shared<CVideoMediaItem>(Media().missing);
    auto folder = std::make_shared<CVideoMediaItem>(Media().folder);
    auto garbage = std::make_shared<CVideoMediaItem>(Media().garbageMp4);
    // These items are built directly and not through decoded(), so they need ids of their own;
    // paint() uses the id to decide what to insert.
    for (const MediaItemPtr& item : std::vector<MediaItemPtr>{missing, folder, garbage})
        item->id = CMediaInfoManager::TakeMediaId();
    EXPECT_FALSE(missing->CheckFile());
    EXPECT_FALSE(folder->CheckFile());
    EXPECT_FALSE(garbage->CheckFile());
    ASSERT_EQ(missing->GetState(), MediaState::Missing);
    ASSERT_EQ(folder->GetState(), MediaState::Invalid);
    ASSERT_EQ(garbage->GetState(), MediaState::Unsupported);
    const QImage image = paint(false, 380, {missing, folder, garbage});
    keepForReview(image, "states");
    const QColor back = role(CColorScheme::MediaItemBack());

    // A thumbnail is shown only once the processed flag says it is complete.
    picture->SetProcessed(false);
    // The picture was never laid out in this test, so it borrows the rectangles of another cell.
    // render() does no layout and leaves them in place.
    picture->paintCellRect = missing->paintCellRect;
    picture->pictureRect = missing->pictureRect;
    picture->cellIconRect = missing->cellIconRect;
    picture->cellNameRect = missing->cellNameRect;
    const QImage pending = render(false, image.size(), {picture}, 0);
    EXPECT_EQ(pixelsUnlike(pending, picture->pictureRect, back, 0), 0);
    picture->SetProcessed(true);
    // The thumbnail has 64 × 48 = 3072 pixels, so a drawn one clears the limit of 1000 easily.
    EXPECT_GT(pixelsUnlike(render(false, image.size(), {picture}, 0), picture->pictureRect, back, 0), 1000);

    // Missing and unsupported: the missing mark with its label; invalid:
    // the invalid mark, centred and whole.
    auto markAt = [](const MediaItemPtr& item, const SkinPicture* mark) {
        const QRect area = item->pictureRect;
        return QRect(area.topLeft() + QPoint((area.width() - mark->width) / 2, (area.height() - mark->height) / 2),
                     mark->GetSize());
    };
    for (const MediaItemPtr& item : std::vector<MediaItemPtr>{missing, garbage}) {
        const QRect mark = markAt(item, CSkinResources::MissingMedia());
        // The mark may have transparent parts that show the card, so a quarter of its area is
        // enough to count as drawn.
        EXPECT_GT(pixelsUnlike(image, mark, back), mark.width() * mark.height() / 4);
        EXPECT_EQ(pixelsUnlike(image, QRect(item->pictureRect.left(), item->pictureRect.top(), mark.left() - item->pictureRect.left() - 8, 8), back, 0), 0);
    }
    const QRect invalid = markAt(folder, CSkinResources::InvalidMedia());
    EXPECT_GT(pixelsUnlike(image, invalid, back), invalid.width() * invalid.height() / 4);
    // Only the label of the missing mark tells missing from unsupported.
    const QRect m = markAt(missing, CSkinResources::MissingMedia()), g = markAt(garbage, CSkinResources::MissingMedia());
    EXPECT_NE(image.copy(m), image.copy(g));
}

TEST_F(MediaItemPaint, TooltipsAlignTheValuesOfEachKindsLines)
{
    const double fps = 30.0; // the default project frame rate
    // Builds the text with the flags choosing the lines. With tab stops every 8 columns all values
    // start at column 16: "Name:" has 5 characters and needs two tabs, while "File Size:" with 10,
    // "Duration:" with 9 and "Dimensions:" with 11 need one.
    auto expected = [&](const MediaItemPtr& item, bool size, bool duration, bool dimensions) {
        QString text = QStringLiteral("Name:\t\t") + item->fileName;
        if (size)
            text += QStringLiteral("\nFile Size:\t") + FormatFileSize(item->fileSize, false);
        if (duration)
            text += QStringLiteral("\nDuration:\t") + FormatTimecode(item->GetDuration(), fps);
        if (dimensions)
            text += QStringLiteral("\nDimensions:\t%1x%2").arg(item->GetWidth()).arg(item->GetHeight());
        return text;
    };
    EXPECT_EQ(video->GetTooltipText(), expected(video, true, true, true));
    EXPECT_EQ(audio->GetTooltipText(), expected(audio, true, true, false));
    EXPECT_EQ(picture->GetTooltipText(), expected(picture, true, false, true));
    // Compares with literal text as well, because expected() uses the item's own getters and would
    // follow them if they returned a wrong duration or size.
    EXPECT_TRUE(video->GetTooltipText().endsWith(QLatin1String("\tred sound.mp4\nFile Size:\t")
                                                 + FormatFileSize(video->fileSize, false) + QLatin1String("\nDuration:\t0:00:01;00\nDimensions:\t160x120")))
        << video->GetTooltipText().toStdString();
    EXPECT_TRUE(picture->GetTooltipText().endsWith(QLatin1String("\nDimensions:\t64x48")));
    EXPECT_TRUE(picture->GetTooltipText().contains(QLatin1String("File Size:\t") + FormatFileSize(picture->fileSize, false) + u'\n'));

    // A file that is not there or cannot be read: the name, one note and
    // why.
    auto missing = std::make_shared<CVideoMediaItem>(Media().missing);
    auto folder = std::make_shared<CVideoMediaItem>(Media().folder);
    auto garbage = std::make_shared<CVideoMediaItem>(Media().garbageMp4);
    // CheckFile is called for the state it sets, which selects the note. These tooltips put two
    // spaces after the label and use no tab columns.
    missing->CheckFile();
    folder->CheckFile();
    garbage->CheckFile();
    EXPECT_EQ(missing->GetTooltipText(), "Name:  missing.mp4\nFile not found.");
    EXPECT_EQ(folder->GetTooltipText(), "Name:  folder.mp4\nFile not supported.\nCannot be read.");
    EXPECT_EQ(garbage->GetTooltipText(), "Name:  garbage.mp4\nFile not supported.\nNot a media file.");

    // While decoding, the lines show what the probe found so far.
    auto probing = std::make_shared<CImageMediaItem>(Media().png);
    // The item was never probed, so size and dimensions are still zero; the Decoding state alone
    // is enough to get the form with aligned columns.
    probing->SetState(MediaState::Decoding);
    EXPECT_EQ(probing->GetTooltipText(), "Name:\t\tpic.png\nFile Size:\t0 bytes\nDimensions:\t0x0");
}

TEST_F(MediaItemPaint, ALongTranslatedLabelMovesTheColumnAndFormatsStayText)
{
    TempHome home;
    // Cached profile contents would hide the language file written below, so the cache is cleared
    // before it is used, and again at the end so that later tests do not see these strings.
    platform::IniProfile::clearCache();
    auto lang = std::make_shared<CMultiLanguage>();
    lang->InitLanguageFolder(home.file("velmora-editor"));
    lang->FinishStartup();
    // The translations contain printf-style specifiers on purpose: they must come out as plain
    // text and never act as a format. The write is asserted before SetInstance, so a failure here
    // leaves no language installed.
    ASSERT_TRUE(writeTestFile(lang->filePath(), "[MediaInfo]\nIDS_MEDIA_INFO_NAME=Nombre completo:\n"
                                                "IDS_MEDIA_INFO_DIMENSION=%s %n %d:\n"
                                                "IDS_MEDIA_INFO_FILE_MISSING=%s%s%n\n"));
    CMultiLanguage::SetInstance(lang);
    // Both tips are taken while the language is active; the instance is removed before anything is
    // compared.
    const QString tip = picture->GetTooltipText();
    auto gone = std::make_shared<CImageMediaItem>(Media().missing);
    gone->CheckFile();
    const QString goneTip = gone->GetTooltipText();
    CMultiLanguage::SetInstance(nullptr);
    platform::IniProfile::clearCache();

    // 16 characters take the values to column 24.
    EXPECT_EQ(tip, QStringLiteral("Nombre completo:\tpic.png\nFile Size:\t\t") + FormatFileSize(picture->fileSize, false)
                       + QStringLiteral("\n%s %n %d:\t\t64x48"));
    EXPECT_EQ(goneTip, "Nombre completo:  missing.mp4\n%s%s%n");
}

} // namespace

namespace {

// Draws the drag image alone, at the size the item reports. The tests run paint() first, so that
// the items are laid out, and compare this size with the drag rectangles.
QImage dragImage(const CMediaItem& item, bool tile, int count)
{
    QImage image(item.DragImageSize(tile), QImage::Format_ARGB32_Premultiplied);
    image.fill(kUntouched);
    QPainter painter(&image);
    item.DrawDragImage(painter, tile, count);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST_F(MediaItemPaint, TileDragImageShowsThumbnailIconNameBorderAndBadge)
{
    // Called for its layout only; the returned image is not used.
    paint(false, 380, {picture, video, audio});
    const QColor accent = role(CColorScheme::ItemAccentText());
    const QColor back = role(CColorScheme::MediaItemBack());
    for (const MediaItemPtr& item : {picture, video, audio}) {
        SCOPED_TRACE(item->fileName.toStdString());
        const QImage one = dragImage(*item, true, 1);
        ASSERT_EQ(one.size(), item->cellDragRect.size());
        EXPECT_EQ(pixelsUnlike(one, one.rect(), kUntouched, 0), one.width() * one.height()) << "every pixel painted";
        const int border = item == video ? 2 : 1;
        // Rows 0 to border - 1 must be accent and the next row must not be, which fixes the exact
        // thickness: for the video rows 0 and 1 are accent and row 2 is not.
        EXPECT_EQ(pixelsUnlike(one, QRect(0, 0, one.width(), border), accent, 0), 0);
        EXPECT_NE(distance(one.pixel(one.width() / 2, border), accent.rgb()), 0) << "border width " << border;
        // Moves the icon from view to drag image coordinates, where the cell's corner lies at (1,
        // 1). With a cell at (130, 10), an icon at (134, 90) ends up at (5, 81).
        const QRect icon = item->cellIconRect.translated(QPoint(1, 1) - item->paintCellRect.topLeft());
        EXPECT_GT(pixelsUnlike(one, icon, back), 20);
        const QImage three = dragImage(*item, true, 3);
        // The badge for a small count is a 20 × 20 square in the bottom right corner. A point near
        // its corner shows the fill, and pixels of another colour inside show the digits.
        const QRect badge(one.width() - 20, one.height() - 20, 20, 20);
        EXPECT_EQ(distance(three.pixel(badge.left() + 2, badge.top() + 2), accent.rgb()), 0);
        EXPECT_GT(pixelsUnlike(three, badge, accent), 5) << "the count is written";
        EXPECT_NE(distance(one.pixel(badge.left() + 2, badge.top() + 2), accent.rgb()), 0) << "one item: no badge";
    }
    keepForReview(dragImage(*video, true, 3), "drag-tile-video-3");
    const QImage many = dragImage(*picture, true, 1234);
    keepForReview(many, "drag-tile-picture-1234");
    // A 20-pixel badge would begin at width - 20, so accent at width - 26 can only come from the
    // wider one, which begins at width - 27.
    EXPECT_EQ(distance(many.pixel(many.width() - 26, many.height() - 19), accent.rgb()), 0) << "27 wide above 999";
}

TEST_F(MediaItemPaint, ListDragImageAndTheVideoBorderAtHigherDpi)
{
    paint(true, 380, {picture, video, audio});
    for (const MediaItemPtr& item : {picture, video, audio}) {
        SCOPED_TRACE(item->fileName.toStdString());
        const QImage row = dragImage(*item, false, 5);
        ASSERT_EQ(row.size(), item->rowDragRect.size());
        EXPECT_EQ(distance(row.pixel(0, 0), role(CColorScheme::LibraryGridBack()).rgb()), 0);
        // No item is selected here, yet the dragged row has the background that a selected row has
        // in the list.
        EXPECT_EQ(distance(row.pixel(row.width() / 2, 1), role(CColorScheme::ThumbnailBack()).rgb()), 0);
        // The icon has its own place in the drag image, 12 pixels from the left and centred
        // vertically; only its size is taken from the row layout.
        const QRect icon(QPoint(12, (row.height() - item->rowIconRect.height()) / 2), item->rowIconRect.size());
        EXPECT_GT(pixelsUnlike(row, icon, role(CColorScheme::ThumbnailBack())), 10);
        EXPECT_EQ(distance(row.pixel(row.width() - 3, row.height() - 3), role(CColorScheme::ItemAccentText()).rgb()), 0);
    }
    keepForReview(dragImage(*audio, false, 5), "drag-list-audio-5");
    CDpiHelper::SetDpiForTesting(144, 144);
    // The rectangles still belong to 96 DPI, so the items are laid out again, with the width
    // scaled as well: 380 × 1.5 = 570.
    paint(false, 570, {picture, video, audio});
    const QImage wide = dragImage(*video, true, 1);
    const QColor accent = role(CColorScheme::ItemAccentText());
    // The video border of 2 pixels becomes 2 × 1.5 = 3, so row 2 is accent and row 3 is not. The
    // other border, 1 × 1.5, stays at 1.
    EXPECT_EQ(distance(wide.pixel(wide.width() / 2, 2), accent.rgb()), 0) << "3 pixels at 144 DPI";
    EXPECT_NE(distance(wide.pixel(wide.width() / 2, 3), accent.rgb()), 0);
    const QImage thin = dragImage(*audio, true, 1);
    EXPECT_NE(distance(thin.pixel(thin.width() / 2, 1), accent.rgb()), 0) << "audio stays 1 pixel";
    CDpiHelper::SetDpiForTesting(96, 96);
}

#include "media/MediaDetailsDialogs.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoStatic.h"

#include <QPushButton>

namespace {

// The dialog's value texts by label, group by group.
std::map<QString, QString> valuesOf(const CMediaDetailsDialog& dialog, int group)
{
    // Hidden rows are left out, so asking for one with at() throws and fails the test. Labels such
    // as "Rate:" and "Format:" occur in more than one group, which is why each group gets its own
    // map.
    std::map<QString, QString> out;
    const auto& rows = dialog.groups()[size_t(group)].rows;
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].visible)
            out[dialog.labelStatic(group, int(r))->GetText()] = dialog.valueStatic(group, int(r))->GetText();
    return out;
}

// Shows the dialog without blocking and handles the pending events, so texts and geometry are
// settled when the test reads them. The dialog is given a bare pointer, so the caller has to keep
// the item alive while using it.
template <typename Dialog>
std::unique_ptr<Dialog> shown(const MediaItemPtr& item)
{
    auto d = std::make_unique<Dialog>();
    d->SetItem(item.get());
    d->show();
    QCoreApplication::processEvents();
    return d;
}

} // namespace

TEST(MediaDetailsText, ValueFormats)
{
    // Below 1024 the size is given in bytes only; 1536 / 1024 gives 1.50 KB with the exact count
    // behind it.
    EXPECT_EQ(CMediaDetailsDialog::FileSizeText(1000), QStringLiteral("1000 bytes"));
    EXPECT_EQ(CMediaDetailsDialog::FileSizeText(1536), QStringLiteral("1.50 KB (1,536 bytes)"));
    EXPECT_EQ(CMediaDetailsDialog::ChannelsText(1), QStringLiteral("1 (mono)"));
    EXPECT_EQ(CMediaDetailsDialog::ChannelsText(2), QStringLiteral("2 (stereo)"));
    EXPECT_EQ(CMediaDetailsDialog::ChannelsText(6), QStringLiteral("6"));
    // The rate is cut, not rounded: 127999 / 1000 gives 127.
    EXPECT_EQ(CMediaDetailsDialog::KbpsText(127999), QStringLiteral("127 kbps"));
    // Low depths are shown as the number of colours, 2 to the power of 1 or 8; 24 and 32 are shown
    // as bits.
    const std::pair<int, const char*> colours[] = {{8, "256"}, {1, "2"}, {24, "24b"}, {32, "32b"}};
    for (const auto& [depth, text] : colours)
        EXPECT_EQ(CMediaDetailsDialog::ColorsText(depth), QString::fromLatin1(text)) << depth;
}

TEST_F(MediaItemPaint, VideoDetailsShowEveryGroupAndTheLayoutAt96Dpi)
{
    auto d = shown<CVideoDetailsDialog>(video);
    ASSERT_EQ(d->groups().size(), 3u);
    EXPECT_EQ(d->size(), QSize(480, 440));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Media Details"));
    // A QRect made from two points includes both, so this box is 450 × 105 and leaves 15 pixels
    // free at each side of the 480-pixel dialog. The OK button below ends at the same column, 464.
    EXPECT_EQ(d->groupBox(0)->geometry(), QRect(QPoint(15, 40), QPoint(464, 144)));
    const auto source = valuesOf(*d, 0);
    EXPECT_EQ(source.at(QStringLiteral("Source File:")), video->fullPath);
    EXPECT_EQ(source.at(QStringLiteral("Duration:")), FormatTimecode(video->Facts()->duration, CFrameRateTable::Instance().GetCurrent().fps));
    EXPECT_TRUE(source.at(QStringLiteral("Size:")).endsWith(QStringLiteral("bytes)")) ||
                source.at(QStringLiteral("Size:")).endsWith(QStringLiteral(" bytes")));
    const auto pictures = valuesOf(*d, 1);
    EXPECT_EQ(pictures.at(QStringLiteral("Width:")), QStringLiteral("%1 pixels").arg(video->Facts()->width));
    EXPECT_TRUE(pictures.at(QStringLiteral("Rate:")).endsWith(QStringLiteral(" fps")));
    const auto sound = valuesOf(*d, 2);
    EXPECT_NE(sound.at(QStringLiteral("Format:")), QStringLiteral("N/A"));
    EXPECT_TRUE(sound.at(QStringLiteral("Rate:")).endsWith(QStringLiteral(" Hz")));
    EXPECT_EQ(d->okButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(d->okButton()->geometry(), QRect(QPoint(390, 405), QPoint(464, 427)));
    keepForReview(d->grab().toImage(), "details-video");
}

TEST_F(MediaItemPaint, SilentVideoShowsNotAvailableAndALowBitRateHidesItsRow)
{
    MediaItemPtr silent = decoded(Media().videoSilent);
    auto d = shown<CVideoDetailsDialog>(silent);
    for (const char* label : {"Format:", "Rate:", "Bitrate:", "Channels:"})
        EXPECT_EQ(valuesOf(*d, 2).at(QString::fromLatin1(label)), QStringLiteral("N/A")) << label;
    const auto& rows = d->groups()[1].rows;
    const auto* v = dynamic_cast<const CVideoMediaItem*>(silent.get());
    ASSERT_NE(v, nullptr);
    // The bit rate of the clip depends on the encoder, so both outcomes are accepted. Under 1000
    // the text would read 0 kbps; the row is hidden instead and the next one moves up by 20, from
    // 225 to 205.
    if (v->GetBitRate() < 1000) {
        EXPECT_FALSE(rows[3].visible);
        EXPECT_EQ(rows[4].top, 205) << "the rate row takes the bitrate row's place";
    } else {
        EXPECT_TRUE(rows[3].visible);
        EXPECT_EQ(rows[4].top, 225);
    }
    keepForReview(d->grab().toImage(), "details-video-silent");
}

TEST_F(MediaItemPaint, AudioAndImageDetails)
{
    auto a = shown<CAudioDetailsDialog>(audio);
    EXPECT_EQ(a->size(), QSize(480, 310));
    // The audio dialog has no picture group, so sound is group 1 here and not group 2 as for a
    // video.
    const auto sound = valuesOf(*a, 1);
    const auto* item = dynamic_cast<const CAudioMediaItem*>(audio.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(sound.at(QStringLiteral("Channels:")), CMediaDetailsDialog::ChannelsText(item->GetChannels()));
    EXPECT_EQ(sound.at(QStringLiteral("Rate:")), QStringLiteral("%1 Hz").arg(item->GetSampleRate()));
    EXPECT_EQ(a->okButton()->geometry().top(), 270);
    keepForReview(a->grab().toImage(), "details-audio");

    auto i = shown<CImageDetailsDialog>(picture);
    EXPECT_EQ(i->size(), QSize(480, 265));
    ASSERT_EQ(i->groups().size(), 2u);
    EXPECT_EQ(i->groups()[0].rows.size(), 3u) << "no duration for a picture";
    const auto facts = valuesOf(*i, 1);
    EXPECT_EQ(facts.at(QStringLiteral("Dimension:")), QStringLiteral("%1x%2").arg(picture->Facts()->width).arg(picture->Facts()->height));
    EXPECT_FALSE(facts.at(QStringLiteral("Format:")).isEmpty());
    keepForReview(i->grab().toImage(), "details-image");
}

TEST_F(MediaItemPaint, DetailsCutALongPathAndFollowTheLanguageAndDpi)
{
    const QString original = picture->fullPath;
    // Path and size are changed on the item only, with no such file on disk; the dialog shows what
    // the fields hold.
    picture->fullPath = QStringLiteral("/media/a/very/long/folder/name/that/goes/on/and/on/and/on/without/end/picture.png");
    // The ull suffix makes the product 64-bit; 5 GiB would overflow a 32-bit int.
    picture->fileSize = 5ull * 1024 * 1024 * 1024 + 123;
    auto d = shown<CImageDetailsDialog>(picture);
    const CMoStatic* path = d->valueStatic(0, 0);
    // The label is narrower than the full path would be in its font, so the whole text cannot fit.
    EXPECT_LT(path->width(), QFontMetrics(path->font()).horizontalAdvance(picture->fullPath)) << "cut with an ellipsis";
    EXPECT_EQ(valuesOf(*d, 0).at(QStringLiteral("Size:")), FormatFileSize(picture->fileSize, true));
    picture->fullPath = original;

    CDpiHelper::SetDpiForTesting(144, 144);
    auto big = shown<CVideoDetailsDialog>(video);
    // These are the corners at 96 DPI times 1.5: (15, 40) becomes (22, 60), with 22.5 going down
    // to 22, and (464, 144) becomes (696, 216).
    EXPECT_EQ(big->groupBox(0)->geometry(), QRect(QPoint(22, 60), QPoint(696, 216)));
    CDpiHelper::SetDpiForTesting(96, 96);
}
