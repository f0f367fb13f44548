/*
 * Checks the preview toolbar, its progress bar and its text field by exact pixel geometry,
 * recorded signals and grabbed pictures. The toolbar tests share a fixture that fixes the DPI,
 * loads the skin from the theme folder and places the bar in a 600 by 400 dialog, so the expected
 * rectangles are plain numbers at 96 DPI. Commands go straight to the bar and animations are set
 * to chosen times, so nothing waits on a clock. The progress and text tests build their widgets
 * alone and tell the painted parts apart by colour.
 */
#include "composition/CPreviewToolbar.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// Skin and colour scheme are static state that outlives a test, so the fixture resets them on the
// way in and on the way out. The numbers expected by the tests rest on the sizes set here.
struct Bar {
    explicit Bar(double duration = 83)
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        // The theme folder is named after the resets and before Initialize, and the toolbar is
        // built only once the skin is set up.
        CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        dialog.resize(600, 400);
        bar = new CPreviewToolbar(duration, &dialog);
        // The bar fills the bottom 50 rows of the 400-pixel dialog, 350 up to 400; the slide test
        // counts from these edges.
        bar->setGeometry(0, 350, 600, 50);
        QObject::connect(bar, &CPreviewToolbar::playRequested, [this] { requests.push_back("play"); });
        QObject::connect(bar, &CPreviewToolbar::pauseRequested, [this] { requests.push_back("pause"); });
        QObject::connect(bar, &CPreviewToolbar::fullScreenRequested, [this] { requests.push_back("full"); });
        QObject::connect(bar, &CPreviewToolbar::exitFullScreenRequested, [this] { requests.push_back("exit"); });
        dialog.show();
    }
    ~Bar()
    {
        // This body runs before the members are destroyed, so the dialog and its bar still exist
        // during the resets.
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
    QWidget dialog;
    CPreviewToolbar* bar = nullptr;
    std::vector<std::string> requests;
};

} // namespace

TEST(PreviewToolbar, TimesAndTheLayoutOfTheBar)
{
    EXPECT_EQ(CPreviewToolbar::FormatTime(0), QStringLiteral("0:00:00"));
    // 3725.9 s is 1 h, 2 min and 5.9 s: the fraction is cut, not rounded up to 6.
    EXPECT_EQ(CPreviewToolbar::FormatTime(3725.9), QStringLiteral("1:02:05"));
    Bar b;
    EXPECT_EQ(b.bar->DurationText(), QStringLiteral("/0:01:23"));
    b.bar->SetTimeText(61.5);
    EXPECT_EQ(b.bar->TimeDisplay()->GetText(), QStringLiteral("0:01:01"));
    EXPECT_EQ(b.bar->Button(CPreviewToolbar::IdPlay)->geometry(), QRect(0, 0, 60, 50));
    EXPECT_EQ(b.bar->Button(CPreviewToolbar::IdFullScreen)->geometry(), QRect(540, 0, 60, 50));
    // The width comes to 363, so the slider ends at 429, while the time field starts at 419: the
    // two overlap by 10 pixels.
    EXPECT_EQ(b.bar->Slider()->geometry(), QRect(66, 0, 540 - 1 - 110 - 60 - 5 - 1, 50));
    EXPECT_EQ(b.bar->TimeDisplay()->geometry(), QRect(600 - 60 - 1 - 120, 20, 60, 10));
    // At the end when the slider is one short of its maximum.
    b.bar->Slider()->SetPos(98);
    EXPECT_FALSE(b.bar->IsAtEnd());
    b.bar->Slider()->SetPos(99);
    EXPECT_TRUE(b.bar->IsAtEnd());
}

// A clip of ten hours or more has a digit more in its time and duration
// than the fields' 60 pixels hold: they widen, into the slider, and show
// their whole texts; shorter clips keep the bar as it is.
TEST(PreviewToolbar, TheTimeAndTheDurationShowTheirWholeTextsAtAnyLength)
{
    // 9:59:59 is the longest time with a one-digit hour and 10:00:00 the first with two; 123 hours
    // needs three digits.
    for (const double duration : {83.0, 9 * 3600.0 + 59 * 60 + 59, 10 * 3600.0, 123 * 3600.0}) {
        SCOPED_TRACE(duration);
        Bar b(duration);
        b.bar->SetTimeText(duration);
        const QFontMetrics metrics(CSkinResources::FontTahoma15());
        const QRect time = b.bar->TimeDisplay()->geometry();
        const QRect length = b.bar->DurationRect();
        EXPECT_GE(time.width(), metrics.horizontalAdvance(b.bar->TimeDisplay()->GetText()));
        EXPECT_GE(length.width(), metrics.horizontalAdvance(b.bar->DurationText()));
        // QRect::right() is the last column inside the rectangle, so one is added to get the edge
        // where the neighbour begins.
        EXPECT_EQ(time.right() + 1, length.left()) << "the duration follows the time";
        EXPECT_EQ(length.right() + 1, 540 - 1) << "and ends at the full-screen button's separator";
        EXPECT_EQ(b.bar->Slider()->geometry().right() + 1 - time.left(), 10) << "the slider keeps its place beside the time";
        if (duration < 10 * 3600) {
            EXPECT_EQ(time, QRect(600 - 60 - 1 - 120, 20, 60, 10));
        }
    }
}

TEST(PreviewToolbar, ButtonsSwapAndAskTheDialog)
{
    Bar b;
    b.bar->OnCommand(CPreviewToolbar::IdPlay);
    // isHidden() tells the button's own state, whether or not its parents are on screen.
    EXPECT_TRUE(b.bar->Button(CPreviewToolbar::IdPlay)->isHidden());
    EXPECT_FALSE(b.bar->Button(CPreviewToolbar::IdPause)->isHidden());
    b.bar->OnCommand(CPreviewToolbar::IdPause);
    EXPECT_FALSE(b.bar->Button(CPreviewToolbar::IdPlay)->isHidden());
    b.bar->OnCommand(CPreviewToolbar::IdFullScreen);
    EXPECT_TRUE(b.bar->IsFullScreenLook());
    // The look has changed already, but the request arrives only when the event loop runs, hence
    // the processEvents() before the next check.
    EXPECT_EQ(b.requests, (std::vector<std::string>{"play", "pause"})) << "full screen is posted";
    QApplication::processEvents();
    EXPECT_EQ(b.requests.back(), "full");
    EXPECT_FALSE(b.bar->Button(CPreviewToolbar::IdExitFullScreen)->isHidden());
    b.bar->OnCommand(CPreviewToolbar::IdExitFullScreen);
    QApplication::processEvents();
    EXPECT_EQ(b.requests.back(), "exit");
    EXPECT_FALSE(b.bar->IsFullScreenLook());

    b.bar->EnableAll(false);
    EXPECT_FALSE(b.bar->Button(CPreviewToolbar::IdPlay)->IsEnabledState());
    EXPECT_FALSE(b.bar->Slider()->isEnabled());
}

TEST(PreviewToolbar, FullScreenLooksHalfTransparentAndTheBarSlidesOutAndBack)
{
    Bar b;
    b.bar->SetFullScreenLook(true);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(b.bar->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->isEnabled());
    EXPECT_NEAR(effect->opacity(), 125.0 / 255.0, 1e-6);
    // Black behind the controls; the picture shows through the effect.
    EXPECT_EQ(b.bar->TimeDisplay()->grab().toImage().pixelColor(1, 1), QColor(Qt::black));

    // Hiding: from 0 to 50 in 700 ms, accelerating; the bottom edge stays.
    b.bar->SetSlideOffset(0);
    b.bar->AnimateSlideTo(50);
    QVariantAnimation* slide = b.bar->SlideAnimation();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), 700);
    EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::InQuad);
    slide->setCurrentTime(350); // a quarter of the way at half the time
    // InQuad gives 0.5 * 0.5 = 0.25 at half the time; 0.25 * 50 is 12.5, cut to 12. The top moves
    // down to 362 and the height shrinks to 38, so the bottom stays at 400.
    EXPECT_EQ(b.bar->SlideOffset(), 12);
    EXPECT_EQ(b.bar->geometry(), QRect(0, 350 + 12, 600, 38));
    slide->setCurrentTime(700);
    EXPECT_EQ(b.bar->geometry().height(), 0);
    EXPECT_EQ(b.bar->geometry().top(), 400);

    // Showing again.
    b.bar->SetSlideOffset(50);
    b.bar->AnimateSlideTo(0);
    // The animation is asked for again, so the check does not depend on both slides sharing one
    // object.
    b.bar->SlideAnimation()->setCurrentTime(700);
    EXPECT_EQ(b.bar->geometry(), QRect(0, 350, 600, 50));

    b.bar->SetFullScreenLook(false);
    // Leaving full screen switches the effect off but keeps the object, which is why the earlier
    // pointer can still be read.
    EXPECT_FALSE(effect->isEnabled());
}

namespace {

QImage Solid(QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

} // namespace

TEST(PreviewProgress, PlayedAndRestPartsMeetAtTheThumb)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    struct Case {
        const char* what;
        int position;
        int thumbCentre; // x the thumb is centred on
    };
    // A 208-pixel bar with an 8-pixel thumb: the channel runs from 4 to 204.
    const Case cases[] = {{"at the start", 0, 4}, {"half way", 50, 104}, {"at the end", 100, 204}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPreviewProgress bar;
        // A colour of its own for the played part, the rest, the thumb and the background lets one
        // pixel tell which was painted there.
        bar.SetSkin(0x000000, Solid({20, 6}, Qt::red), Solid({20, 6}, Qt::blue), Solid({8, 8}, Qt::green), {8, 8},
                    {20, 6}, true);
        bar.resize(208, 20);
        bar.setRange(0, 100);
        bar.SetPos(c.position);
        // The 6-pixel channel is centred in 20 rows, (20 - 6) / 2 = 7, and half a thumb, 4 pixels,
        // stays free at both ends.
        EXPECT_EQ(bar.ChannelRect(), QRect(4, 7, 200, 6));
        const QImage shot = bar.grab().toImage();
        const int y = 7 + 3;
        // The thumb (rows 6 to 13) reaches below the channel (rows 7 to 12).
        EXPECT_EQ(shot.pixelColor(c.thumbCentre, 13), QColor(Qt::green));
        // The thumb covers centre - 4 to centre + 3, so these are the first columns beside it. At
        // the start the left one is -1 and at the end the right one is 208, both outside the
        // picture and skipped.
        for (int x : {c.thumbCentre - 5, c.thumbCentre + 4})
            if (x >= 0 && x < shot.width()) {
                EXPECT_EQ(shot.pixelColor(x, 13), QColor(Qt::black)) << x;
            }
        if (c.position > 0) {
            EXPECT_EQ(shot.pixelColor(c.thumbCentre - 6, y), QColor(Qt::red)) << "played";
        }
        if (c.position < 100) {
            EXPECT_EQ(shot.pixelColor(c.thumbCentre + 6, y), QColor(Qt::blue)) << "the rest";
        }
        // Column 1 lies before the channel's start at 4, so it shows the thumb at position 0 and
        // background otherwise.
        EXPECT_NE(shot.pixelColor(1, y), QColor(Qt::blue)) << "no channel left of half a thumb";
        EXPECT_NE(shot.pixelColor(1, y), QColor(Qt::red));
    }
}

TEST(PreviewStatic, OneAlignmentShowsTheTextAnyOtherChoiceNone)
{
    struct Case {
        bool centre, left, right;
        bool shows;
    };
    // One flag alone shows the text; two at once or none leave the field blank.
    for (const Case c : {Case{false, false, true, true}, Case{true, false, false, true}, Case{false, true, true, false},
                         Case{false, false, false, false}}) {
        CPreviewStatic text;
        text.resize(120, 20);
        text.SetBackColor(0x000000);
        text.SetTextColor(0xFFFFFF);
        text.SetText(QStringLiteral("0:01:23"));
        text.SetAlignment(c.centre, c.left, c.right);
        const QImage shot = text.grab().toImage();
        // Any pixel that is not the black background counts as text, so the check does not depend
        // on the font's shapes or smoothing.
        bool anyText = false;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                anyText = anyText || shot.pixelColor(x, y) != QColor(Qt::black);
        EXPECT_EQ(anyText, c.shows) << c.centre << c.left << c.right;
    }
}
