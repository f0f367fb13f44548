/*
 * Checks where the slider controls put their channel, thumb and fill, and how pointer input turns
 * into values and signals. The fixture builds a slider from flat-coloured skin parts, shows it and
 * collects its posted positions, so a test can steer it by channel offsets and then read values,
 * rectangles or single pixels. Posted positions arrive during settle(), so a test has to call it
 * before looking at them. The plain slider posts, the progress control signals at once, and the
 * volume control takes no pointer input.
 */
#include "ControlInput.h"

#include "uicontrols/CMoSlider.h"

#include <gtest/gtest.h>
#include <vector>

using namespace controlinput;

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

const QColor kFilled(200, 40, 40);
const QColor kEmpty(40, 40, 200);
const QColor kThumb(240, 240, 240);

// A 240 x 20 horizontal slider with a 200 x 4 channel and a 10 x 10 thumb.
template <typename Slider>
struct SliderControlFixture {
    Slider slider;
    std::vector<int> posted;

    explicit SliderControlFixture(int lo = 0, int hi = 100, QSize size = {240, 20})
    {
        slider.SetSkin(0x000000, solid({200, 4}, kFilled), solid({200, 4}, kEmpty), solid({10, 10}, kThumb),
                       {10, 10}, {200, 4}, true);
        slider.resize(size);
        slider.setRange(lo, hi);
        // The lambda holds this, so the fixture must stay at the address where it was built.
        QObject::connect(&slider, &CMoSlider::sliderPosChanged, &slider, [this](int p) { posted.push_back(p); });
        slider.show();
        settle();
    }
    // With the 200-pixel channel and the range 0 to 100, two pixels make one step: offset 100 is
    // value 50. An offset above 200 gives a point beyond the channel, which the drag test uses to
    // check the clamping.
    QPoint atChannel(int offset) const
    {
        return {slider.channelRect().left() + offset, slider.height() / 2};
    }
};

} // namespace

TEST(CMoSlider, PlacesTheThumbAndFillFromTheMinimum)
{
    SliderControlFixture<CMoSlider> f;
    // The channel is centred: (240 - 200) / 2 = 20 and (20 - 4) / 2 = 8.
    EXPECT_EQ(f.slider.channelRect(), QRect(20, 8, 200, 4));
    f.slider.SetPos(50);
    // The thumb spans 115 to 124 and QRect::center() rounds down to 119, hence the + 1.
    EXPECT_EQ(f.slider.thumbRect().center().x() + 1, 20 + 100); // thumb centre at channel left + 100
    f.slider.SetPos(500);
    EXPECT_EQ(f.slider.value(), 100);

    // With the range 100..200 the thumb and fill start at the channel's left.
    SliderControlFixture<CMoSlider> g(100, 200);
    g.slider.SetPos(100);
    EXPECT_EQ(g.slider.thumbRect().left(), 20 - 5);
    g.slider.SetPos(150);
    EXPECT_EQ(g.slider.thumbRect().left(), 20 + 100 - 5);
    const QImage image = g.slider.grab().toImage();
    // At 150 the fill covers half the channel, so offset 50 is filled and offset 150 is empty.
    EXPECT_EQ(image.pixelColor(20 + 50, 9), kFilled);
    EXPECT_EQ(image.pixelColor(20 + 150, 9), kEmpty);
    EXPECT_EQ(image.pixelColor(20 + 100, 10), kThumb);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
}

TEST(CMoSlider, EmptyRangeAndNarrowSlider)
{
    SliderControlFixture<CMoSlider> f(5, 5);
    const QRect thumb = f.slider.thumbRect();
    f.slider.SetPos(9);
    EXPECT_EQ(f.slider.value(), 5);
    EXPECT_EQ(f.slider.thumbRect(), thumb); // never moves
    const QImage image = f.slider.grab().toImage(); // paints without dividing by zero
    EXPECT_EQ(image.pixelColor(20 + 10, 9), kEmpty);
    mouse(&f.slider, QEvent::MouseButtonPress, f.atChannel(50));
    mouse(&f.slider, QEvent::MouseMove, f.atChannel(150));
    mouse(&f.slider, QEvent::MouseButtonRelease, f.atChannel(150));
    EXPECT_EQ(f.slider.value(), 5);
    EXPECT_EQ(f.slider.thumbRect(), thumb);

    SliderControlFixture<CMoSlider> narrow(0, 100, {205, 20});
    // Plain centring would give (205 - 200) / 2 = 2, and the thumb would stick out at the minimum,
    // so half its width, 5, wins.
    EXPECT_EQ(narrow.slider.channelRect().left(), 5); // half a thumb of room
}

TEST(CMoSlider, DragsPostAndClamp)
{
    SliderControlFixture<CMoSlider> f;
    f.slider.SetPos(10);
    mouse(&f.slider, QEvent::MouseButtonPress, f.atChannel(100));
    EXPECT_EQ(f.slider.value(), 10); // no jump on the press
    EXPECT_TRUE(f.slider.IsDragging());
    mouse(&f.slider, QEvent::MouseMove, f.atChannel(100));
    EXPECT_EQ(f.slider.value(), 50);
    mouse(&f.slider, QEvent::MouseMove, f.atChannel(400));
    EXPECT_EQ(f.slider.value(), 100);
    mouse(&f.slider, QEvent::MouseButtonRelease, f.atChannel(400));
    EXPECT_FALSE(f.slider.IsDragging());
    EXPECT_TRUE(f.posted.empty()); // posted, not yet delivered
    settle();
    // The two moves and the release each post, the press does not; the release repeats 100
    // although the value stayed the same.
    EXPECT_EQ(f.posted, (std::vector<int>{50, 100, 100}));

    // A click without movement still posts the position under the pointer.
    f.posted.clear();
    click(&f.slider, f.atChannel(40));
    settle();
    EXPECT_EQ(f.posted, (std::vector<int>{20}));

    QWheelEvent wheel(QPointF(50, 10), QPointF(50, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.slider, &wheel);
    EXPECT_EQ(f.slider.value(), 20);
}

TEST(CMoProgress, SendsSynchronouslyOnlyOnChange)
{
    SliderControlFixture<CMoProgress> f;
    std::vector<int> sent;
    QObject::connect(&f.slider, &CMoProgress::progressPosChanged, [&](int p) { sent.push_back(p); });
    f.slider.SetPos(20);
    // Offset 40 of 200 is 20, equal to the value set above, and an unchanged value sends nothing.
    click(&f.slider, f.atChannel(40)); // the position under the pointer is already 20
    EXPECT_TRUE(sent.empty());
    mouse(&f.slider, QEvent::MouseButtonPress, f.atChannel(40));
    mouse(&f.slider, QEvent::MouseMove, f.atChannel(100));
    EXPECT_EQ(sent, (std::vector<int>{50}));
    mouse(&f.slider, QEvent::MouseButtonRelease, f.atChannel(120));
    EXPECT_EQ(sent, (std::vector<int>{50, 60}));
    settle();
    // The base class signal stays silent for this control, even after settle().
    EXPECT_TRUE(f.posted.empty());
}

TEST(CMoVolumeSlider, IgnoresTheMouse)
{
    SliderControlFixture<CMoVolumeSlider> f;
    f.slider.SetPos(30);
    mouse(&f.slider, QEvent::MouseButtonPress, f.atChannel(100));
    mouse(&f.slider, QEvent::MouseMove, f.atChannel(180));
    mouse(&f.slider, QEvent::MouseButtonRelease, f.atChannel(180));
    settle();
    EXPECT_EQ(f.slider.value(), 30);
    EXPECT_TRUE(f.posted.empty());
    f.slider.SetPos(70);
    EXPECT_EQ(f.slider.value(), 70);
}

TEST(CMoSlider, Vertical)
{
    CMoSlider slider;
    slider.SetSkin(0, solid({4, 100}, kFilled), solid({4, 100}, kEmpty), solid({10, 10}, kThumb), {10, 10},
                   {4, 100}, false);
    slider.resize(20, 140);
    slider.setRange(0, 10);
    slider.show();
    EXPECT_EQ(slider.orientation(), Qt::Vertical);
    // The same centring along both axes: (20 - 4) / 2 = 8 across and (140 - 100) / 2 = 20 along
    // the slider.
    EXPECT_EQ(slider.channelRect(), QRect(8, 20, 4, 100));
    slider.SetPos(5);
    EXPECT_EQ(slider.thumbRect(), QRect(5, 20 + 50 - 5, 10, 10));
}
