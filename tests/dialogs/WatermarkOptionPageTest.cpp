/*
 * Tests the watermark option page and its two preview widgets, one for the position and one for
 * the opacity. The fixture writes real picture files into a private home folder and seeds the
 * options before a page is built, since the page reads them on construction. Tests then change the
 * controls, call ApplyToOptions or ReloadFromOptions, and compare the store with the page. The
 * previews are checked both by their computed rectangles and by the pixels they render.
 */
#include "OptionPageTestSupport.h"

#include "core/CWatermarkOptions.h"
#include "dialogs/CMoTextPosWnd.h"
#include "dialogs/CWatermarkOptionDlg.h"
#include "platform/Colorref.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CRoundButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

using platform::colorFromColorref;

namespace {

struct WatermarkPage : ::testing::Test, OptionPageFixture {
    // Writes a picture filled with one colour and returns its full path. A failed save is reported
    // with EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    QString picture(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = home.file(name);
        // QImage::save does not create folders, so the parent is made first for names such as
        // pics/a.png.
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Changes the stored group in place. The group object lives until the change is done, so a
    // test should build its page after this call.
    template <typename F>
    void edit(F change)
    {
        COptionsGroupLock<CWatermarkOptions> group(options.GetWatermarkOptions());
        change(*group.Get());
    }
    CWatermarkOptions stored()
    {
        COptionsGroupLock<CWatermarkOptions> group(options.GetWatermarkOptions());
        return *group.Get();
    }
};

QColor background()
{
    // The red part sits in the lowest byte of a COLORREF, so this is red 17, green 23, blue 28.
    return colorFromColorref(0x1C1711);
}

} // namespace

TEST_F(WatermarkPage, ResetShowsTheDemonstrationPictureCentredAtFullOpacity)
{
    const QString mine = picture("mine.png", {40, 40}, Qt::red);
    // Every field set here differs from its default, so the checks after the reset cannot pass on
    // leftover values.
    edit([&](CWatermarkOptions& w) {
        w.enabled = 1;
        w.picturePath = mine;
        w.placement = 0;
        w.opacity = 20;
    });
    CWatermarkOptionDlg page(services());
    EXPECT_TRUE(page.enableCheck()->isChecked());
    EXPECT_EQ(page.selectedButton(), 0);
    options.ResetAllToDefaults();
    page.ReloadFromOptions();
    EXPECT_FALSE(page.enableCheck()->isChecked());
    EXPECT_FALSE(page.pathEdit()->isEnabled());
    EXPECT_EQ(page.pathEdit()->text(), GetDefaultWatermarkPicture());
    // The nine positions are numbered 0 to 8, which makes 4 the centre.
    EXPECT_EQ(page.selectedButton(), 4);
    EXPECT_EQ(page.positionPreview()->position, 4);
    EXPECT_EQ(page.slider()->value(), 100);
    EXPECT_EQ(page.opacityText()->GetText(), "100%");
    EXPECT_EQ(page.positionPreview()->imagePath(), GetDefaultWatermarkPicture());
    EXPECT_EQ(page.opacityPreview()->imagePath(), GetDefaultWatermarkPicture());
    saveArtifact(page, "options-watermark-page");
}

TEST_F(WatermarkPage, PreviewsFitAWidePictureAndATinyOne)
{
    CWatermarkOptionDlg page(services());
    page.show();
    CMoTextPosWnd* position = page.positionPreview();
    CMoTextPosWnd* opacity = page.opacityPreview();
    const QString wide = picture("wide.png", {600, 50}, Qt::white);
    position->SetImageFile(wide);
    opacity->SetImageFile(wide);
    page.SelectPosition(8);
    const QRect box = position->PictureBox();
    // The ratios are 600 / 30 = 20 and 50 / 25 = 2. Dividing by 20 gives 30 x 2.5, and the height
    // is cut to 2.
    EXPECT_EQ(box.size(), QSize(30, 2)); // 600 x 50 into 30 x 25, by the larger ratio
    // Position 8 is the bottom right corner, 2 pixels from each edge. The further 1 is there
    // because QRect::right() names the last column inside the rectangle.
    EXPECT_EQ(box.right(), position->width() - 2 - 1);
    EXPECT_EQ(box.bottom(), position->height() - 2 - 1);
    const int availableW = opacity->width() - 2;
    const QRect shrunk = opacity->OpacityRect();
    EXPECT_EQ(shrunk.width(), availableW);
    // This preview rounds the scaled height to the nearest pixel, unlike the position box above,
    // which cuts it.
    EXPECT_EQ(shrunk.height(), int(50.0f * (float(availableW) / 600.0f) + 0.5f));

    const QString tiny = picture("tiny.png", {4, 4}, Qt::white);
    position->SetImageFile(tiny);
    opacity->SetImageFile(tiny);
    page.SelectPosition(0);
    EXPECT_EQ(position->PictureBox(), QRect(2, 2, 25, 25)); // enlarged to the box
    EXPECT_EQ(opacity->OpacityRect().size(), QSize(4, 4));    // never enlarged
    const QImage shot = position->Render();
    EXPECT_TRUE(regionIs(shot, QRect(2, 2, 25, 25), Qt::white));
    // The box covers pixels 2 to 26 in both directions, so this area lies outside it and must keep
    // the background.
    EXPECT_TRUE(regionIs(shot, QRect(30, 30, 10, 10), background()));
}

TEST_F(WatermarkPage, OpacityPreviewBlendsAtTheConstantAlpha)
{
    CWatermarkOptionDlg page(services());
    page.show();
    CMoTextPosWnd* opacity = page.opacityPreview();
    opacity->SetImageFile(picture("white.png", {20, 20}, Qt::white));
    const QRect at = opacity->OpacityRect();
    struct Case {
        int percent;
        int alpha;
    };
    // The alpha is the percentage of 255, cut to a whole number: 50 percent gives 127, not 128.
    for (const Case c : {Case{0, 0}, Case{50, 127}, Case{100, 255}}) {
        page.SetOpacity(c.percent);
        EXPECT_EQ(opacity->ConstantAlpha(), c.alpha);
        EXPECT_EQ(page.opacityText()->GetText(), QString::number(c.percent) + "%");
        const QImage shot = opacity->Render();
        const QColor bg = background();
        // Expected mix of white over the background. At alpha 127 the red part is 17 + 238 * 127 /
        // 255 = 17 + 118 = 135. The comparison below allows a difference of 1 for rounding.
        auto blend = [&](int channel) { return channel + (255 - channel) * c.alpha / 255; };
        const QColor expected(blend(bg.red()), blend(bg.green()), blend(bg.blue()));
        EXPECT_TRUE(regionIs(shot, at, expected, 1)) << c.percent;
        EXPECT_TRUE(regionIs(shot, QRect(0, 0, 3, 3), bg)) << c.percent;
    }
}

TEST_F(WatermarkPage, PositionsOutsideTheNineSelectNoButton)
{
    // These are the first values past either end of the range 0 to 8.
    for (int bad : {9, -1}) {
        edit([bad](CWatermarkOptions& w) {
            // The watermark must be on, because with the box cleared the page would not write the
            // placement at all.
            w.enabled = 1;
            w.placement = bad;
        });
        CWatermarkOptionDlg page(services());
        EXPECT_EQ(page.selectedButton(), -1) << bad;
        page.ApplyToOptions();
        // With no button selected, applying stores position 0 in place of the bad value.
        EXPECT_EQ(stored().placement, 0) << bad;
    }
}

TEST_F(WatermarkPage, ClearingTheBoxStoresOnlyTheFlag)
{
    const QString other = picture("other.png", {10, 10}, Qt::blue);
    // The box has to start checked, so that the click further down clears it.
    edit([](CWatermarkOptions& w) { w.enabled = 1; });
    // Taken before the page exists, this is the reference for the fields that must not change.
    const CWatermarkOptions before = stored();
    CWatermarkOptionDlg page(services());
    page.positionButton(2)->SetChecked(true);
    page.SelectPosition(2);
    page.slider()->SetPos(30);
    page.pathEdit()->SetText(other);
    page.enableCheck()->click();
    EXPECT_FALSE(page.browseButton()->isEnabled());
    // Position, opacity and path were all changed on the page, but with the box cleared they are
    // dropped and just the flag is written.
    page.ApplyToOptions();
    EXPECT_EQ(stored().enabled, 0);
    EXPECT_EQ(stored().picturePath, before.picturePath);
    EXPECT_EQ(stored().placement, before.placement);
    EXPECT_EQ(stored().opacity, before.opacity);
}

TEST_F(WatermarkPage, ANewPathDropsTheCachedPictureAndAnotherCaseKeepsIt)
{
    const QString path = picture("Logo.png", {10, 10}, Qt::green);
    // The test looks only at whether the same pointer is still stored, so the content does not
    // matter.
    auto cached = std::make_shared<int>(1);
    edit([&](CWatermarkOptions& w) {
        w.enabled = 1;
        w.picturePath = path;
        w.cachedPicture = cached;
        w.cachedBitmap = cached;
    });
    CWatermarkOptionDlg page(services());
    // The path differs only in case, so it counts as the same picture: the cache stays, while the
    // new spelling is still stored.
    page.pathEdit()->SetText(home.file("LOGO.PNG"));
    page.ApplyToOptions();
    EXPECT_EQ(stored().cachedPicture, cached);
    EXPECT_EQ(stored().picturePath, home.file("LOGO.PNG"));
    // A different name makes both cached pointers stale, and both must be cleared when the page is
    // applied.
    page.pathEdit()->SetText(picture("new.png", {10, 10}, Qt::green));
    page.slider()->SetPos(40);
    page.SelectPosition(7);
    page.ApplyToOptions();
    EXPECT_EQ(stored().cachedPicture, nullptr);
    EXPECT_EQ(stored().cachedBitmap, nullptr);
    EXPECT_EQ(stored().opacity, 40);
    EXPECT_EQ(stored().placement, 7);
}

TEST_F(WatermarkPage, BrowseStartsInThePictureFolderAndIgnoresShortcuts)
{
    const QString path = picture("pics/a.png", {10, 10}, Qt::green);
    edit([&](CWatermarkOptions& w) {
        w.enabled = 1;
        w.picturePath = path;
    });
    CWatermarkOptionDlg page(services());
    // The extension is in capitals, so the shortcut check must ignore case. The path text then
    // stays as it was.
    chooser.fileAnswer = home.file("pics/link.LNK");
    page.browseButton()->click();
    EXPECT_EQ(chooser.lastStart, home.file("pics"));
    EXPECT_TRUE(chooser.lastFilter.startsWith("Supported Watermark Formats ("));
    EXPECT_EQ(page.pathEdit()->text(), path);
    const QString chosen = picture("pics/b.png", {8, 6}, Qt::green);
    chooser.fileAnswer = chosen;
    page.Browse();
    EXPECT_EQ(page.pathEdit()->text(), chosen);
    // The preview loads the chosen picture straight away, while the stored path waits for
    // ApplyToOptions.
    EXPECT_EQ(page.opacityPreview()->pictureSize(), QSize(8, 6));
    EXPECT_EQ(stored().picturePath, path); // only at OK
}

TEST_F(WatermarkPage, AnUnreadablePictureShowsOnlyTheBackground)
{
    CMoTextPosWnd picker;
    picker.resize(60, 40);
    ASSERT_TRUE(writeTestFile(home.file("broken.png"), "not a picture"));
    picker.SetImageFile(home.file("broken.png"));
    EXPECT_FALSE(picker.pictureSize().has_value());
    EXPECT_TRUE(regionIs(picker.Render(), QRect(0, 0, 60, 40), background()));
    // Without a readable picture there is no size to scale by, so the box falls back to its full
    // 30 x 25.
    EXPECT_EQ(picker.PictureBox().size(), QSize(30, 25));
}

TEST_F(WatermarkPage, TheOpacitySliderShowsItsTrackOnBothSidesOfTheHead)
{
    // Half opacity puts the head in the middle, leaving track to sample on either side.
    edit([](CWatermarkOptions& w) { w.opacity = 50; });
    CWatermarkOptionDlg page(services());
    page.show();
    const QImage shot = page.slider()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QRgb back = shot.pixel(0, 0);
    // Along the middle row, the filled part left of the head and the empty
    // part right of it both differ from the page.
    const int y = shot.height() / 2;
    const int w = shot.width();
    int inked = 0;
    // Two samples lie left of the middle and two right of it. For a width of 120 they are columns
    // 20, 30, 90 and 100.
    for (int x : {w / 6, w / 4, 3 * w / 4, 5 * w / 6})
        inked += shot.pixel(x, y) != back ? 1 : 0;
    EXPECT_EQ(inked, 4);
    saveArtifact(page, "options-watermark-slider");
}
