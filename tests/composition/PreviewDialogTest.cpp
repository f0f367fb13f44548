/*
 * Checks the geometry, key handling, toolbar hiding and remembered position of the preview
 * dialogs. The first three tests call plain layout functions with sizes and rectangles and need no
 * window. The later ones build a real dialog from a generated picture, drive it with synthetic
 * events or direct calls, and read its state back. These depend on process-wide state (DPI, skin,
 * colours, last position), so each sets up what it needs before making its dialog.
 */
#include "composition/CPreviewImageDialog.h"
#include "composition/CPreviewToolbar.h"
#include "composition/PreviewDialogLayout.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// Declare it before the dialog: locals are destroyed in reverse order, so the skin is reset only
// once the dialog is gone. The DPI is left at 96 afterwards.
struct Skin {
    Skin()
    {
        // The pixel numbers expected below hold for 96 DPI.
        CDpiHelper::SetDpiForTesting(96, 96);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
    }
    ~Skin()
    {
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
};

// One green field with a yellow top row, so a picture drawn upside down is told from an upright
// one.
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 160, 90));
    for (int x = 0; x < w; ++x)
        image.setPixelColor(x, 0, QColor(250, 250, 0)); // the top row
    return image;
}

} // namespace

TEST(PreviewDialogs, WindowSizesFollowTheMediaAndTheArea)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    struct Case {
        QSize media, area;
        bool video;
        QSize window;
    };
    // The expected sizes add 4 to the picture's width and 88 (84 + 4) to its height. For the
    // 1920x1080 video, 960 - 4 = 956 wide gives 537.75 high, cut to 537. In the 800x200 area, 200
    // - 88 = 112 is left for the picture, hence 448 + 4 wide.
    const Case cases[] = {
        {{100, 50}, {1920, 1080}, false, {300, 148 + 84 + 4}},   // small: the minimum width, never enlarged
        {{2000, 2000}, {1920, 1080}, false, {616, 700}},        // a square takes the portrait branch
        {{1000, 2000}, {1920, 1080}, false, {306 + 4, 612 + 88}},
        {{1920, 1080}, {1920, 1080}, true, {960, 537 + 88}},
        {{4000, 1000}, {800, 300}, true, {800, 199 + 88}}, // as wide as the area allows
        {{4000, 1000}, {800, 200}, true, {4 + 112 * 4, 200}},  // a low area: the height sets the width
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewDialogWindowSize(c.media, c.area, c.video), c.window)
            << c.media.width() << "x" << c.media.height() << " in " << c.area.width() << "x" << c.area.height();
}

TEST(PreviewDialogs, PicturesAreFittedWithoutEnlarging)
{
    // The spare room is split evenly: (296 - 100) / 2 = 98 and (148 - 50) / 2 = 49. The next two
    // shrink by the tighter side, to a quarter by height and to an eighth by width.
    EXPECT_EQ(FitPictureWithoutEnlarging({0, 0, 296, 148}, {100, 50}), QRect(98, 49, 100, 50));
    EXPECT_EQ(FitPictureWithoutEnlarging({0, 0, 400, 100}, {800, 400}), QRect(100, 0, 200, 100));
    EXPECT_EQ(FitPictureWithoutEnlarging({0, 0, 100, 400}, {800, 400}), QRect(0, 175, 100, 50));
}

TEST(PreviewDialogs, ARememberedPositionOnAnUnpluggedMonitorIsNotUsed)
{
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1920, 1080);
    const QRect target(0, 0, 1920, 1080);
    const QSize window(600, 400);
    // Centring gives (1920 - 600) / 2 = 660 and (1080 - 400) / 2 = 340, so the fallback can't be
    // mistaken for the remembered point.
    EXPECT_EQ(PreviewDialogPosition(window, true, {2500, 100}, target, {left, right}), QPoint(2500, 100));
    // The second monitor is gone: centred on the target area.
    EXPECT_EQ(PreviewDialogPosition(window, true, {2500, 100}, target, {left}), QPoint(660, 340));
    // One corner on a screen is enough.
    EXPECT_EQ(PreviewDialogPosition(window, true, {1500, 900}, target, {left}), QPoint(1500, 900));
    // With the flag false, even a point that lies on a screen is ignored.
    EXPECT_EQ(PreviewDialogPosition(window, false, {10, 10}, target, {left}), QPoint(660, 340));
}

TEST(PreviewDialogs, TheImageDialogShowsSmallPicturesAtTheirSizeAndEscNeverClosesIt)
{
    Skin skin;
    CPreviewImageDialog dialog(QStringLiteral("/pictures/small.png"), pattern(100, 50), QRect(0, 0, 1920, 1080));
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.width(), 300);
    EXPECT_EQ(dialog.PictureRect().size(), QSize(100, 50));
    // The bottom 50 pixels are kept out of the centring; the picture sits in the middle of what is
    // above them.
    const int above = dialog.height() - 50;
    EXPECT_EQ(dialog.PictureRect().topLeft(), QPoint((300 - 100) / 2, (above - 50) / 2));
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.pixelColor(dialog.PictureRect().center()), QColor(30, 160, 90));
    EXPECT_EQ(shot.pixelColor(dialog.PictureRect().left() + 5, dialog.PictureRect().top()), QColor(250, 250, 0))
        << "upright";
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(Qt::black));
    const QString dir = QStringLiteral(VELMORA_TEST_ARTIFACTS);
    // QImage::save creates no folders, so the folder must exist first.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/preview_image_dialog.png")));

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers at once and takes no ownership, so the same stack event can be sent again
    // later. A plain QDialog would close on this key.
    QApplication::sendEvent(&dialog, &esc);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());

    // F enters full screen, Esc leaves it.
    QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &f);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.IsFullScreenPreview());
    EXPECT_TRUE(dialog.Toolbar()->IsFullScreenLook());
    EXPECT_TRUE(dialog.isFullScreen());
    QApplication::sendEvent(&dialog, &esc);
    QApplication::processEvents();
    EXPECT_FALSE(dialog.IsFullScreenPreview());
    EXPECT_FALSE(dialog.Toolbar()->IsFullScreenLook());
    EXPECT_TRUE(dialog.isVisible());
}

TEST(PreviewDialogs, InFullScreenTheBarHidesAfterStillSecondsAndReturnsOnAMove)
{
    Skin skin;
    CPreviewImageDialog dialog(QStringLiteral("/pictures/wide.png"), pattern(800, 400), QRect(0, 0, 1920, 1080));
    dialog.show();
    dialog.EnterFullScreen();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.ToolbarHideTimer().isActive());
    EXPECT_EQ(dialog.ToolbarHideTimer().interval(), 2000);
    // Ten pixels above the bottom edge, within the bar; the other point is well away from it.
    const QPoint band(dialog.width() / 2, dialog.height() - 10);
    const QPoint picture(dialog.width() / 2, dialog.height() / 2);

    // The handler is called directly with a cursor position, which spares the test the two-second
    // wait.
    dialog.OnToolbarHideTimer(band); // resting on the bar keeps it
    EXPECT_TRUE(dialog.IsToolbarShown());
    dialog.OnToolbarHideTimer(picture);
    EXPECT_FALSE(dialog.IsToolbarShown());
    EXPECT_EQ(dialog.cursor().shape(), Qt::BlankCursor);

    struct Move {
        QPoint by;
        bool shown;
    };
    // Both points are offsets from where the cursor was when the bar hid. Three pixels on both
    // axes aren't enough, four on one are, so the axes are judged separately and not summed.
    for (const Move m : {Move{{3, -3}, false}, Move{{4, 0}, true}}) {
        // Stopped first, so that an active timer afterwards proves this move started it.
        dialog.ToolbarHideTimer().stop();
        EXPECT_TRUE(dialog.OnFullScreenMouseMove(picture + m.by));
        EXPECT_EQ(dialog.IsToolbarShown(), m.shown) << m.by.x();
        EXPECT_TRUE(dialog.ToolbarHideTimer().isActive()) << "every move starts the two seconds again";
    }
    EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
    dialog.LeaveFullScreen();
    EXPECT_FALSE(dialog.ToolbarHideTimer().isActive());
    EXPECT_FALSE(dialog.OnFullScreenMouseMove(picture)) << "only in full screen";
}

TEST(PreviewDialogs, AClosedPreviewLeavesItsPlaceForTheNext)
{
    Skin skin;
    // The position outlives a dialog, so one left by an earlier test is cleared first.
    CPreviewDialogBase::ForgetPosition();
    EXPECT_FALSE(CPreviewDialogBase::RememberedPosition(nullptr));
    CPreviewImageDialog dialog(QStringLiteral("/pictures/small.png"), pattern(100, 50), QRect(0, 0, 1920, 1080));
    dialog.show();
    dialog.move(120, 80);
    QApplication::processEvents();
    // Read back rather than assumed to be (120, 80): move() places the window frame, while
    // geometry() excludes it.
    const QPoint at = dialog.geometry().topLeft();
    dialog.close();
    QPoint remembered;
    ASSERT_TRUE(CPreviewDialogBase::RememberedPosition(&remembered));
    EXPECT_EQ(remembered, at);
    CPreviewDialogBase::ForgetPosition();
}
