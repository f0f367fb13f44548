/*
 * Renders a group box into an image and reads single pixels to check where its frame and title
 * land. TitleSpan and LineY tell where to look, so the tests need not know the font's measures.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CMoGroupBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ci = controlinput;
using platform::colorFromColorref;

TEST(GroupBox, TitleBreaksTheTopLineWhereItsAlignmentSays)
{
    SkinAtDpi skin;
    CMoGroupBox box;
    box.resize(300, 100);
    box.SetTitle(QStringLiteral("Audio"), 0x695A49, 0xFFFFFF);
    const auto [x, x2] = box.TitleSpan();
    EXPECT_EQ(x, 8);
    box.SetTitleAlignment(Qt::AlignRight);
    // Right-aligned, the title ends as far from the edge as it began on the left: 300 - 8 = 292.
    EXPECT_EQ(box.TitleSpan().second, 300 - 8);
    const QImage img = renderWidget(box);
    img.save(testArtifactFolder() + QStringLiteral("/group-box.png"));
    const int y = box.LineY();
    const QColor line = colorFromColorref(0x695A49);
    // With the title at the right, pixel 3 lies on the unbroken part of the top line.
    EXPECT_EQ(img.pixelColor(3, y), line);
    EXPECT_NE(img.pixelColor((box.TitleSpan().first + box.TitleSpan().second) / 2, y), line);
    EXPECT_EQ(img.pixelColor(1, 60), line);
    EXPECT_EQ(img.pixelColor(150, 99), line);

    CMoGroupBox empty;
    empty.resize(300, 100);
    empty.SetTitle(QString(), 0x695A49, 0xFFFFFF);
    const QImage plain = renderWidget(empty);
    for (int px = 1; px < 299; ++px)
        ASSERT_EQ(plain.pixelColor(px, empty.LineY()), line) << "unbroken top line at " << px;
}

TEST(GroupBox, DisabledTitleIsDrawnInTheDisabledStyle)
{
    SkinAtDpi skin;
    CMoGroupBox box;
    box.resize(300, 100);
    box.SetTitle(QStringLiteral("Video"), 0x695A49, 0x00FF00);
    // Smoothed glyph edges mix with the background, so a colour within a distance of 30 counts as
    // a match. The scan covers the top 20 rows, where the title is.
    auto hasColour = [](const QImage& img, QColor c) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (channelDistance(img.pixel(x, y), c.rgba()) < 30)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(renderWidget(box), QColor(0, 255, 0)));
    box.setEnabled(false);
    EXPECT_FALSE(hasColour(renderWidget(box), QColor(0, 255, 0)));
}
