// The position picker, painted into an image and read back.
#include "RecorderTestSupport.h"

#include "recorder/CMoTextPosWnd.h"

#include <gtest/gtest.h>

using namespace recorder;

namespace {

// Paints the position picker into a 200 x 120 image, then measures what was drawn and compares it
// with places and sizes worked out from the picker's size. Painted() gives the measured rectangle,
// TextRect() and PictureBox() the picker's own reckoning. Black counts as empty, so the pictures
// and the text box are white, green or red.
constexpr QSize kPicker(200, 120);

// The rows and columns where anything but black was painted.
QRect Painted(const QImage& image)
{
    // Starts null and so stays empty if no pixel differs from black; the mask below leaves alpha
    // out.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0)
                r |= QRect(x, y, 1, 1);
    return r;
}

FontRecord Font(int pixels)
{
    FontRecord f;
    f.height = -pixels;
    f.setFaceName(QStringLiteral("DejaVu Sans"));
    return f;
}

TEST(PositionPicker, TextBoxesSitFivePixelsFromTheEdges)
{
    CDpiHelper::SetDpiForTesting(96, 96);
    CMoTextPosWnd picker;
    picker.SetFont(Font(14));
    picker.SetText(QStringLiteral("2026-01-02 03:04:05"));
    // Red sits in the low byte, so this is the QColor(255, 0, 0) looked for below.
    picker.SetBackColor(0x0000FF);
    picker.SetPosition(8);
    const QImage bottom = picker.Render(kPicker);
    SaveArtifact(bottom, QStringLiteral("picker-code8"));
    const QRect box = Painted(bottom);
    const QRect text = picker.TextRect(kPicker);
    // The box is the text rectangle grown by 1 up and down.
    EXPECT_EQ(text.bottom() + 1, kPicker.height() - 5);
    // QRect::bottom() is the last row inside: the text ends at row 114, the box at 115.
    EXPECT_EQ(box.bottom(), text.bottom() + 1);
    // Left plus right of a centred span is 199 here; a difference of 2 means one pixel aside.
    EXPECT_LE(std::abs((box.left() + box.right()) - (kPicker.width() - 1)), 2) << "centred";
    EXPECT_EQ(bottom.pixelColor(box.left(), box.bottom()), QColor(255, 0, 0));
    picker.SetPosition(7);
    const int top7 = picker.TextRect(kPicker).top();
    picker.SetPosition(9);
    EXPECT_EQ(picker.TextRect(kPicker).top() - top7, 5);
    EXPECT_EQ(picker.TextRect(kPicker).right(), kPicker.width() - 5 - 1);
    // Transparent: the text alone, no red box.
    picker.SetTransparent(true);
    const QImage bare = picker.Render(kPicker);
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x)
            ASSERT_NE(bare.pixelColor(x, y), QColor(255, 0, 0)) << x << "," << y;
    // An image with nothing painted would pass the loop too.
    EXPECT_FALSE(Painted(bare).isEmpty());
}

class PickerPictures : public ::testing::Test, public RecorderFixture {
protected:
    QString picture(QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        // Named by size alone: a second picture of the same size replaces the first, whatever its
        // colour.
        const QString path = home.file(QStringLiteral("pic%1x%2.png").arg(size.width()).arg(size.height()));
        image.save(path);
        return path;
    }
};

TEST_F(PickerPictures, PictureModeCentresAtOwnSizeAndFollowsTheOpacity)
{
    CMoTextPosWnd picker;
    picker.SetImageMode(true);
    picker.SetImageFile(picture({40, 20}, Qt::white));
    picker.SetOpacity(100);
    const QImage full = picker.Render(kPicker);
    EXPECT_EQ(Painted(full), QRect(80, 50, 40, 20));
    EXPECT_EQ(full.pixelColor(100, 60), QColor(Qt::white));
    picker.SetOpacity(50);
    EXPECT_NEAR(picker.Render(kPicker).pixelColor(100, 60).red(), 127, 1);
    picker.SetOpacity(0);
    EXPECT_TRUE(Painted(picker.Render(kPicker)).isEmpty());
    // A picture larger than the picker is brought down to fit, never up.
    picker.SetOpacity(100);
    picker.SetImageFile(picture({398, 118}, Qt::white));
    // The width decides: 398 comes down to 198, and 118 * 198 / 398 = 58.7 rounds to 59.
    EXPECT_EQ(Painted(picker.Render(kPicker)).size(), QSize(198, 59));
}

TEST_F(PickerPictures, WebcamPictureTakesItsShareOfTheWidth)
{
    CMoTextPosWnd picker;
    picker.SetImageFile(picture({40, 30}, Qt::green));
    picker.SetPosition(4);
    for (int percent : {10, 50}) {
        picker.SetPictureSizePercent(percent);
        const QImage image = picker.Render(kPicker);
        SaveArtifact(image, QStringLiteral("picker-webcam-%1").arg(percent));
        const QRect drawn = Painted(image);
        EXPECT_EQ(drawn.width(), kPicker.width() * percent / 100) << percent;
        EXPECT_EQ(drawn.left(), 2) << percent;
        // At 50 percent the 40 x 30 picture becomes 100 x 75, so top is (120 - 75) / 2 = 22 in
        // whole numbers.
        EXPECT_EQ(drawn.top(), (kPicker.height() - drawn.height()) / 2) << percent;
    }
    // Without a size the picture fits a 30 x 25 box.
    picker.SetPictureSizePercent(0);
    // Scaled by 30 / 40 the picture is 30 x 22.5, and the half row is dropped.
    EXPECT_EQ(picker.PictureBox(kPicker).size(), QSize(30, 22));
}

} // namespace
