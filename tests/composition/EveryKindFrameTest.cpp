#include "ComposedPictures.h"
#include "EveryKindFrame.h"

#include <gtest/gtest.h>

namespace {

TEST(EveryKindFrame, TheComposedFrameMatchesItsPicture)
{
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{1920, 1080, 1.0f});
    EveryKindFrame frame;
    const QImage shown = Shown(frame.Compose(1.0));
    CTDocument::SetProjectCanvasValues(ProjectCanvasValues{});
    ASSERT_EQ(shown.size(), QSize(1920, 1080));
    QDir().mkpath(QStringLiteral(VELMORA_TEST_ARTIFACTS "/../canvas"));
    shown.save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/../canvas/every-kind-frame.png"));
    // Compared at a quarter of each side: the reference stays small and the
    // comparison ignores the last bit of glyph rasterising.
    ExpectMatchesReference(QStringLiteral("every_kind_frame"),
                           shown.scaled(480, 270, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 6);
    // The text and the caption are there at all (not only as the reference says).
    int orange = 0;
    for (int y = 390; y < 690; ++y)
        for (int x = 460; x < 1460; ++x) {
            const QColor p = shown.pixelColor(x, y);
            orange += p.red() > 200 && p.green() > 130 && p.blue() < 90 ? 1 : 0;
        }
    EXPECT_GT(orange, 5000) << "the orange text in its frame at the centre";
    const QColor still = shown.pixelColor(400, 360);
    EXPECT_GT(still.green(), 180) << "the still at its place";
    EXPECT_LT(still.red(), 120);
    const QColor box = shown.pixelColor(960, 1075 - 20);
    EXPECT_LT(box.red() + box.green() + box.blue(), 60) << "the caption's box at the foot";
}

} // namespace
