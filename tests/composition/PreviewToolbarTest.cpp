#include "composition/CPreviewToolbar.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

struct Bar {
    Bar()
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        dialog.resize(600, 400);
        bar = new CPreviewToolbar(83, &dialog);
        bar->setGeometry(0, 350, 600, 50);
        QObject::connect(bar, &CPreviewToolbar::playRequested, [this] { requests.push_back("play"); });
        QObject::connect(bar, &CPreviewToolbar::pauseRequested, [this] { requests.push_back("pause"); });
        QObject::connect(bar, &CPreviewToolbar::fullScreenRequested, [this] { requests.push_back("full"); });
        QObject::connect(bar, &CPreviewToolbar::exitFullScreenRequested, [this] { requests.push_back("exit"); });
        dialog.show();
    }
    ~Bar()
    {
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
    EXPECT_EQ(CPreviewToolbar::FormatTime(3725.9), QStringLiteral("1:02:05"));
    Bar b;
    EXPECT_EQ(b.bar->DurationText(), QStringLiteral("/0:01:23"));
    b.bar->SetTimeText(61.5);
    EXPECT_EQ(b.bar->TimeDisplay()->GetText(), QStringLiteral("0:01:01"));
    EXPECT_EQ(b.bar->Button(CPreviewToolbar::IdPlay)->geometry(), QRect(0, 0, 60, 50));
    EXPECT_EQ(b.bar->Button(CPreviewToolbar::IdFullScreen)->geometry(), QRect(540, 0, 60, 50));
    EXPECT_EQ(b.bar->Slider()->geometry(), QRect(66, 0, 540 - 1 - 110 - 60 - 5 - 1, 50));
    EXPECT_EQ(b.bar->TimeDisplay()->geometry(), QRect(600 - 60 - 1 - 120, 20, 60, 10));
    // At the end when the slider is one short of its maximum.
    b.bar->Slider()->SetPos(98);
    EXPECT_FALSE(b.bar->IsAtEnd());
    b.bar->Slider()->SetPos(99);
    EXPECT_TRUE(b.bar->IsAtEnd());
}

TEST(PreviewToolbar, ButtonsSwapAndAskTheDialog)
{
    Bar b;
    b.bar->OnCommand(CPreviewToolbar::IdPlay);
    EXPECT_TRUE(b.bar->Button(CPreviewToolbar::IdPlay)->isHidden());
    EXPECT_FALSE(b.bar->Button(CPreviewToolbar::IdPause)->isHidden());
    b.bar->OnCommand(CPreviewToolbar::IdPause);
    EXPECT_FALSE(b.bar->Button(CPreviewToolbar::IdPlay)->isHidden());
    b.bar->OnCommand(CPreviewToolbar::IdFullScreen);
    EXPECT_TRUE(b.bar->IsFullScreenLook());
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
    EXPECT_EQ(b.bar->SlideOffset(), 12);
    EXPECT_EQ(b.bar->geometry(), QRect(0, 350 + 12, 600, 38));
    slide->setCurrentTime(700);
    EXPECT_EQ(b.bar->geometry().height(), 0);
    EXPECT_EQ(b.bar->geometry().top(), 400);

    // Showing again.
    b.bar->SetSlideOffset(50);
    b.bar->AnimateSlideTo(0);
    b.bar->SlideAnimation()->setCurrentTime(700);
    EXPECT_EQ(b.bar->geometry(), QRect(0, 350, 600, 50));

    b.bar->SetFullScreenLook(false);
    EXPECT_FALSE(effect->isEnabled());
}
