/*
 * Checks the round progress bar's fill arithmetic and colours, and the life of the splash window
 * from Show() to Hide(). The factory takes ownership of a splash window, shows it if its picture
 * loads and starts a timer that closes it. Hide() then reports whether there was a shown splash
 * left to finish, so its result depends on the calls before it. Tests that depend on skin pictures
 * or scaled distances hold a SkinAtDpi for their whole run.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CSplashWnd.h"

#include <QCloseEvent>

#include <gtest/gtest.h>

namespace ci = controlinput;
using platform::colorFromColorref;

TEST(RoundProgress, FilledWidthFromTheLowerBound)
{
    CMoRoundProgress bar;
    struct Case {
        int lower, upper, value, width;
    };
    // The width is (value - lower) / (upper - lower) of the total: 50..150 at 100 gives 50 / 100 *
    // 200 = 100. The empty range 10..10 has to give 0 rather than divide by zero.
    const Case cases[] = {
        {0, 100, 0, 0}, {0, 100, 100, 200}, {0, 100, 50, 100}, {50, 150, 100, 100}, {50, 150, 50, 0}, {10, 10, 10, 0},
    };
    for (const Case& c : cases) {
        bar.setRange(c.lower, c.upper);
        bar.setValue(c.value);
        EXPECT_EQ(bar.FilledWidth(200), c.width) << c.lower << ".." << c.upper << " at " << c.value;
    }
}

TEST(RoundProgress, PaintsTrackAndBar)
{
    SkinAtDpi skin;
    CMoRoundProgress bar;
    bar.resize(200, 16);
    bar.setRange(0, 100);
    bar.setValue(50);
    const QImage img = renderWidget(bar);
    // Half of the 200 pixels are filled, so x = 50 lies in the bar and x = 150 in the track.
    EXPECT_EQ(img.pixelColor(50, 8), colorFromColorref(0xBD732F));
    EXPECT_EQ(img.pixelColor(150, 8), colorFromColorref(0x4C453B));
    EXPECT_EQ(img.pixelColor(0, 0), colorFromColorref(0x2B251E)) << "behind the rounded corner";
    bar.setValue(0);
    EXPECT_EQ(renderWidget(bar).pixelColor(5, 8), colorFromColorref(0x4C453B));
}

TEST(Splash, PicksThePictureOfTheDpiClassAndShowsLoading)
{
    for (const auto& [dpi, size] : {std::pair{96, QSize(659, 394)}, std::pair{120, QSize(824, 493)}}) {
        // Declared before the factory, so the factory is destroyed first and the DPI is put back
        // after it.
        SkinAtDpi skin(dpi);
        CSplashFactory factory;
        ASSERT_TRUE(factory.Show(std::make_unique<CAppSplashWnd>())) << dpi;
        EXPECT_EQ(factory.window()->size(), size);
        EXPECT_EQ(factory.window()->loadingText(), QStringLiteral("Loading..."));
        const QRect text = factory.window()->loadingTextRect();
        EXPECT_EQ(text.right() + 1, size.width() - CDpiHelper::ScaleXStep(20));
        EXPECT_EQ(text.bottom() + 1, size.height() - CDpiHelper::ScaleYStep(22));
        EXPECT_TRUE(factory.Hide(nullptr));
    }
}

TEST(Splash, IgnoresAltF4AndClosesItselfByItsTimer)
{
    SkinAtDpi skin;
    CSplashFactory factory;
    ASSERT_TRUE(factory.Show(std::make_unique<CAppSplashWnd>()));
    EXPECT_TRUE(factory.autoCloseTimer().isActive());
    EXPECT_EQ(factory.autoCloseTimer().interval(), 5000);
    factory.window()->close();
    EXPECT_TRUE(factory.isShowing()) << "the user cannot close it";
    // Called directly, so the test need not wait out the 5000 ms.
    factory.OnAutoCloseTimer();
    EXPECT_FALSE(factory.isShowing());
    QWidget main;
    main.show();
    EXPECT_TRUE(factory.Hide(&main)) << "hiding after the timer still succeeds";
    EXPECT_FALSE(factory.Hide(&main));
}

TEST(Splash, MissingPictureShowsNothingAndDragMoves)
{
    SkinAtDpi skin;
    CSplashFactory factory;
    auto missing = std::make_unique<CSplashWnd>();
    missing->SetBitmapFile(QStringLiteral("/nonexistent/Splash.png"));
    EXPECT_FALSE(factory.Show(std::move(missing)));
    EXPECT_FALSE(factory.Hide(nullptr));

    ASSERT_TRUE(factory.Show(std::make_unique<CAppSplashWnd>()));
    CSplashWnd* w = factory.window();
    const QPoint start = w->pos();
    ci::mouse(w, QEvent::MouseButtonPress, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 30), QPointF(w->mapToGlobal(QPoint(40, 30))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    // The pointer went from (10, 10) to (40, 30), so the window follows by (30, 20).
    EXPECT_EQ(w->pos(), start + QPoint(30, 20));
    const QImage img = renderWidget(*w);
    img.save(testArtifactFolder() + QStringLiteral("/splash.png"));
}
