/*
 * Checks four kinds of picture button by painting them into an image and reading single pixels,
 * and by counting their click and hover signals. Strip builds a picture whose frames are plain,
 * distinct colours, so the pixel at the centre tells which frame was drawn, and pixels near the
 * edge tell the back and the border. Signals that a button posts arrive only after settleButton()
 * has run the event loop. The kinds differ in frame order, in what a press or click does to the
 * checked state, and in whether a release outside still counts.
 */
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoCheckButton.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using platform::colorFromColorref;

namespace {

const QColor kFrame0(200, 10, 10), kFrame1(10, 200, 10), kFrame2(10, 10, 200), kFrame3(200, 200, 10);
// The greys have three equal channels, so their byte order does not matter; the border is pure
// red, because a COLORREF has red in the low byte.
const platform::COLORREF kButtonBack = 0x101010, kHover = 0x202020, kPressed = 0x303030, kChecked = 0x404040,
                         kBorder = 0x0000FF;

// The SkinStrip points into the image of the same object, so a Strip has to outlive the painting
// of any button that uses it, and a copy would still point at the original's image.
struct Strip {
    QImage image;
    SkinStrip strip;
    Strip(int frames, bool horizontal = true, QSize frame = QSize(10, 8))
    {
        std::vector<QColor> colours{kFrame0, kFrame1, kFrame2, kFrame3};
        // Keeps the first frames only. The list has four colours, so a count above four would add
        // invalid ones.
        colours.resize(size_t(frames));
        image = makeStrip(colours, frame, horizontal);
        strip.bitmap = &image;
        strip.size = image.size();
        strip.frameCount = frames;
        strip.framesHorizontal = horizontal;
    }
};

// The colour in the middle of a 40 x 30 button (inside the centred frame)
// and just inside its border.
QColor centre(const QImage& img) { return img.pixelColor(img.width() / 2, img.height() / 2); }
QColor inside(const QImage& img) { return img.pixelColor(2, 2); }
// Shows the border colour when a border is drawn and the back colour otherwise.
QColor corner(const QImage& img) { return img.pixelColor(0, 0); }

// Runs the event loop once, so that posted clicks and hover notices are delivered before they are
// counted.
void settleButton() { QCoreApplication::processEvents(); }

TEST(MoButton, ShowsTheFrameAndColourOfItsState)
{
    Strip s(2);
    CMoButton b;
    b.resize(40, 30);
    b.SetSkin(s.strip, kButtonBack, kHover, kPressed, kChecked, kBorder, QStringLiteral("Undo"));

    QImage img = renderWidget(b);
    EXPECT_EQ(centre(img), kFrame0);
    EXPECT_EQ(inside(img), colorFromColorref(kButtonBack));
    EXPECT_EQ(corner(img), colorFromColorref(kButtonBack));
    // The frame sits centred at its own size.
    EXPECT_TRUE(regionIs(img, QRect(15, 11, 10, 8), kFrame0, 0));
    // A 10 x 8 frame in a 40 x 30 button starts at (30 / 2, 22 / 2) = (15, 11), so column 14 is
    // already back colour.
    EXPECT_EQ(img.pixelColor(14, 11), colorFromColorref(kButtonBack));

    sendEnter(b);
    img = renderWidget(b);
    EXPECT_EQ(inside(img), colorFromColorref(kHover));
    EXPECT_EQ(corner(img), colorFromColorref(kBorder));

    // The pointer is still over the button, so this shows that checked wins over hover; the press
    // that follows wins over both.
    b.SetChecked(true);
    EXPECT_EQ(inside(renderWidget(b)), colorFromColorref(kChecked));
    sendPress(b, QPoint(5, 5));
    img = renderWidget(b);
    EXPECT_EQ(inside(img), colorFromColorref(kPressed));
    EXPECT_EQ(centre(img), kFrame0);

    // Hover, checked and pressed are all still set here, and disabling overrides them at once:
    // second frame, plain back.
    b.SetEnabledState(false);
    img = renderWidget(b);
    EXPECT_EQ(centre(img), kFrame1);
    EXPECT_EQ(inside(img), colorFromColorref(kButtonBack)) << "no state colours while logically disabled";
}

TEST(MoButton, LogicallyDisabledSwallowsClicks)
{
    Strip s(2);
    CMoButton b(nullptr, 315);
    b.resize(40, 30);
    b.SetSkin(s.strip, kButtonBack, kHover, kPressed, kChecked, kBorder, QString());
    SignalRecorder clicks(&b, &CMoButton::clicked);

    b.SetEnabledState(false);
    sendPress(b, QPoint(5, 5));
    sendRelease(b, QPoint(5, 5));
    settleButton();
    EXPECT_EQ(clicks.count(), 0);
    // The swallowed press must not leave the button pressed either, or it would look held down
    // once enabled again.
    EXPECT_FALSE(b.isPressed());

    b.SetEnabledState(true);
    sendPress(b, QPoint(5, 5));
    sendRelease(b, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 0) << "the click is posted, not sent";
    settleButton();
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(std::get<0>(clicks.calls[0]), 315);

    // Released outside: no click.
    sendPress(b, QPoint(5, 5));
    // The button is 40 wide, so x = 60 lies outside and the press is cancelled.
    sendRelease(b, QPoint(60, 5));
    settleButton();
    EXPECT_EQ(clicks.count(), 1);

    // A double click counts as a press.
    sendDoubleClick(b, QPoint(5, 5));
    sendRelease(b, QPoint(5, 5));
    settleButton();
    EXPECT_EQ(clicks.count(), 2);
}

TEST(MoButton, DialogControlStartsDisabledAndOneFrameStripsStayOnFrameZero)
{
    Strip two(2), one(1);
    CMoButton fromDialog(nullptr, 1, CMoButton::Origin::DialogControl);
    fromDialog.resize(40, 30);
    fromDialog.SetSkin(two.strip, kButtonBack, kHover, kPressed, kChecked, kBorder, QString());
    EXPECT_FALSE(fromDialog.IsEnabledState());
    EXPECT_EQ(centre(renderWidget(fromDialog)), kFrame1);
    fromDialog.SetEnabledState(true);
    EXPECT_EQ(centre(renderWidget(fromDialog)), kFrame0);

    CMoButton single;
    single.resize(40, 30);
    single.SetSkin(one.strip, kButtonBack, kHover, kPressed, kChecked, kBorder, QString());
    // The disabled look would be frame 1, which a one-frame strip does not have, so frame 0 stays.
    single.SetEnabledState(false);
    EXPECT_EQ(centre(renderWidget(single)), kFrame0);
    EXPECT_EQ(single.GetFrameHeight(), 8);
}

TEST(MoButton, HoverAndLeaveArePostedWithTheButton)
{
    Strip s(2);
    CMoButton b;
    b.resize(40, 30);
    b.SetSkin(s.strip, kButtonBack, kHover, kPressed, kChecked, kBorder, QStringLiteral("Split"));
    SignalRecorder hover(&b, &CMoButton::pictureButtonHover);
    SignalRecorder leave(&b, &CMoButton::pictureButtonLeave);
    sendEnter(b);
    EXPECT_EQ(hover.count(), 0);
    settleButton();
    ASSERT_EQ(hover.count(), 1);
    // The signal carries the button itself, which lets the receiver ask it for its text.
    EXPECT_EQ(std::get<0>(hover.calls[0]), &b);
    EXPECT_EQ(b.GetText(), QStringLiteral("Split"));
    sendLeave(b);
    settleButton();
    EXPECT_EQ(leave.count(), 1);
    EXPECT_FALSE(b.isHovered());
}

TEST(MoButton, DrawsTheSkinsOwnFramesOverTheBack)
{
    SkinAtDpi skin;
    const SkinPicture* pic = CSkinResources::DialogClose();
    CMoButton b;
    b.resize(30, 26);
    b.SetSkin(pic->strip(), CColorScheme::DialogFrameBack(), CColorScheme::CloseButtonHoverBack(),
              CColorScheme::CloseButtonPressedBack(), CColorScheme::DialogFrameBack(), CColorScheme::DialogFrameBack(),
              QStringLiteral("Close"));
    const SkinStrip s = pic->strip();
    // The same centring as with the plain strips, worked out from the real picture's frame size.
    const QPoint at((30 - s.frameWidth()) / 2, (26 - s.frameHeight()) / 2);
    // The expected picture is the strip's frame laid over the back colour, so see-through parts of
    // the frame are compared with the right fill.
    EXPECT_TRUE(holdsImage(renderWidget(b), at,
                           frameOver(pic->bitmap, s.frameRect(0), colorFromColorref(CColorScheme::DialogFrameBack())),
                           QStringLiteral("close-normal")));
    sendEnter(b);
    // Hover fills the whole button, the border pen is the strip's own back.
    const QImage hovered = renderWidget(b);
    EXPECT_EQ(inside(hovered), colorFromColorref(CColorScheme::CloseButtonHoverBack()));
    EXPECT_TRUE(holdsImage(hovered, at,
                           frameOver(pic->bitmap, s.frameRect(0), colorFromColorref(CColorScheme::CloseButtonHoverBack())),
                           QStringLiteral("close-hover")));
    // Still hovered, but the disabled button goes back to the normal fill and takes the second
    // frame.
    b.SetEnabledState(false);
    EXPECT_TRUE(holdsImage(renderWidget(b), at,
                           frameOver(pic->bitmap, s.frameRect(1), colorFromColorref(CColorScheme::DialogFrameBack())),
                           QStringLiteral("close-disabled")));
}

struct RoundCase {
    int frames;
    bool enabled, checked, hover, pressed;
    QColor expected;
};

TEST(RoundButton, FrameFollowsTheState)
{
    // With four frames, disabled wins and gives frame 2 even when checked or hovered; then checked
    // or pressed gives frame 3, also over hover; then hover gives frame 1. Shorter strips fall
    // back to frame 0 where the wanted frame is absent: pressed with three frames, disabled with
    // two.
    const RoundCase cases[] = {
        {4, true, false, false, false, kFrame0}, {4, true, false, true, false, kFrame1},
        {4, false, false, true, false, kFrame2}, {4, true, true, false, false, kFrame3},
        {4, true, false, true, true, kFrame3},   {4, false, true, false, false, kFrame2},
        {3, true, false, false, true, kFrame0},  {2, false, false, false, false, kFrame0},
    };
    for (const RoundCase& c : cases) {
        Strip s(c.frames);
        CRoundButton b;
        b.resize(40, 30);
        b.SetSkin(false, s.strip, kButtonBack, QString(), 0);
        b.SetEnabledState(c.enabled);
        b.SetChecked(c.checked);
        if (c.hover)
            sendEnter(b);
        if (c.pressed)
            sendPress(b, QPoint(3, 3));
        const QImage img = renderWidget(b);
        EXPECT_EQ(centre(img), c.expected) << c.frames << c.enabled << c.checked << c.hover << c.pressed;
        // No border is drawn in any of these states, so the corner keeps the back colour.
        EXPECT_EQ(corner(img), colorFromColorref(kButtonBack));
    }
}

TEST(RoundButton, ToggleFlipsOnPressAndDisabledSwallows)
{
    Strip s(4);
    CRoundButton b(nullptr, 7);
    b.resize(40, 30);
    // True as the first argument makes each enabled press flip the checked state.
    b.SetSkin(true, s.strip, kButtonBack, QString(), 0);
    SignalRecorder clicks(&b, &CRoundButton::clicked);
    sendPress(b, QPoint(3, 3));
    EXPECT_TRUE(b.IsChecked());
    sendRelease(b, QPoint(90, 90));
    settleButton();
    EXPECT_TRUE(b.IsChecked()) << "released outside, still flipped";
    // The flip belongs to the press and the click to the release, so a release outside keeps the
    // first and loses the second. A caller that listens only to clicks misses this change.
    EXPECT_EQ(clicks.count(), 0);
    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(3, 3));
    settleButton();
    EXPECT_FALSE(b.IsChecked());
    EXPECT_EQ(clicks.count(), 1);

    b.SetEnabledState(false);
    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(3, 3));
    settleButton();
    // The second press had cleared the state; a disabled press leaves it cleared and posts no
    // click.
    EXPECT_FALSE(b.IsChecked());
    EXPECT_EQ(clicks.count(), 1);
}

class CountingRoundButton : public CRoundButton {
public:
    // Counts the paint events that reach the widget; the base still does the drawing.
    int paints = 0;
protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        CRoundButton::paintEvent(e);
    }
};

TEST(RoundButton, SettingTheSameEnabledStateDoesNotRepaint)
{
    Strip s(4);
    CountingRoundButton b;
    b.resize(40, 30);
    b.SetSkin(false, s.strip, kButtonBack, QString(), 0);
    b.show();
    // The paints caused by showing the button have to be done before the starting count is taken.
    settleButton();
    const int before = b.paints;
    b.SetEnabledState(true);
    EXPECT_EQ(b.paints, before);
    b.SetEnabledState(false);
    // No event loop runs between the call and the check, so the repaint has to happen inside
    // SetEnabledState; a merely scheduled update would not be counted yet.
    EXPECT_EQ(b.paints, before + 1);
}

// The rightmost column holding caption pixels (brighter than the back).
int rightmostTextColumn(const QImage& img)
{
    // Scans from the right and stops at the first bright pixel. The back has grey level 16, well
    // below the threshold of 100, so an image without a caption gives -1.
    for (int x = img.width() - 1; x >= 0; --x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) > 100)
                return x;
    return -1;
}

TEST(RoundButton, CaptionAlignmentAndEllipsis)
{
    SkinAtDpi skin;
    // A transparent picture as large as the button leaves the caption as the only source of bright
    // pixels.
    QImage blank(120, 24, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    SkinStrip strip{&blank, blank.size(), 1, true};
    CRoundButton b;
    b.resize(120, 24);
    b.SetTextFont(400, 17);
    b.SetSkin(false, strip, kButtonBack, QStringLiteral("Add"), 3);
    const int right = rightmostTextColumn(renderWidget(b));
    EXPECT_GT(right, 60);
    EXPECT_LT(right, 120 - CDpiHelper::ScaleX(20));
    // Alignment 3 ends the text about ScaleX(20) before the right edge. If that is 20 pixels, the
    // last text column must be 97, 98 or 99, which leaves room for the blank side of the last
    // letter.
    EXPECT_GE(right, 120 - CDpiHelper::ScaleX(20) - 3);

    b.SetSkin(false, strip, kButtonBack, QStringLiteral("Add"), 1);
    const QImage left = renderWidget(b);
    // Alignment 1 starts at the left, so a short word ends in the first third of the 120 columns.
    EXPECT_LT(rightmostTextColumn(left), 40);

    b.SetSkin(false, strip, kButtonBack, QStringLiteral("Add"), 9);
    EXPECT_EQ(rightmostTextColumn(renderWidget(b)), -1) << "unknown alignment draws no caption";

    // A disabled caption takes the second colour.
    b.SetSkin(false, strip, kButtonBack, QStringLiteral("WWWW"), 0);
    b.SetEnabledState(false);
    const QImage dim = renderWidget(b);
    bool found = false;
    // Smoothed letter edges blend with the back, so one pixel of the exact colour anywhere is
    // enough.
    for (int x = 0; x < dim.width() && !found; ++x)
        for (int y = 0; y < dim.height() && !found; ++y)
            found = dim.pixelColor(x, y) == colorFromColorref(0xCBC4BA);
    EXPECT_TRUE(found);
}

TEST(CheckButton, FlipsOnEveryPressWhereverReleasedAndDrawsItsBorder)
{
    Strip s(3);
    CCheckButton b(nullptr, 12);
    b.resize(40, 30);
    b.SetSkin(s.strip, kBorder, QString(), 0);
    // The first four colours are the normal, disabled, hover and pressed backs; the border colour
    // came with SetSkin.
    b.SetColors(kButtonBack, 0x050505, kHover, kPressed, 0xFFFFFF);
    SignalRecorder clicks(&b, &CCheckButton::clicked);

    QImage img = renderWidget(b);
    EXPECT_EQ(centre(img), kFrame0);
    EXPECT_EQ(corner(img), colorFromColorref(kButtonBack));

    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(200, 200));
    settleButton();
    EXPECT_TRUE(b.IsChecked());
    // Unlike the round button, this one reports a click even though the release was far outside.
    EXPECT_EQ(clicks.count(), 1);
    img = renderWidget(b);
    EXPECT_EQ(centre(img), kFrame2);
    EXPECT_EQ(inside(img), colorFromColorref(kPressed)) << "checked uses the pressed back";
    EXPECT_EQ(corner(img), colorFromColorref(kBorder));
    // The last column and row carry the border too, so it runs to the button's full size.
    EXPECT_EQ(img.pixelColor(39, 29), colorFromColorref(kBorder));

    // Unchecked first, so that the disabled frame and back are seen on their own. Frames here are
    // 0 normal, 1 disabled and 2 checked.
    b.SetChecked(false);
    b.SetEnabledFlag(false);
    img = renderWidget(b);
    EXPECT_EQ(centre(img), kFrame1);
    EXPECT_EQ(inside(img), colorFromColorref(0x050505));
    // The enabled flag does not block clicks.
    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(3, 3));
    settleButton();
    EXPECT_EQ(clicks.count(), 2);
}

TEST(CheckButton, LeftAlignmentPutsThePictureAtTheEdge)
{
    Strip s(3);
    CCheckButton b;
    b.resize(60, 30);
    b.SetSkin(s.strip, kBorder, QString(), 1);
    b.SetColors(kButtonBack, kButtonBack, kHover, kPressed, 0xFFFFFF);
    const QImage img = renderWidget(b);
    // Alignment 1 moves the frame to column 0 and keeps it centred vertically at (30 - 8) / 2 =
    // 11. It covers columns 0 to 9, so column 10 shows the back.
    EXPECT_TRUE(regionIs(img, QRect(0, 11, 10, 8), kFrame0, 0));
    EXPECT_EQ(img.pixelColor(10, 15), colorFromColorref(kButtonBack));
}

TEST(MoCheckButton, ClickOnlyChecksAndTheWindowStateDisables)
{
    Strip s(3);
    CMoCheckButton b(nullptr, 34230);
    b.resize(40, 30);
    b.SetSkin(s.strip, kButtonBack, QStringLiteral("Bold"));
    b.SetHoverColors(kHover, kBorder);
    b.SetCheckedColors(kChecked, kBorder);
    SignalRecorder clicks(&b, &CMoCheckButton::clicked);

    EXPECT_EQ(centre(renderWidget(b)), kFrame0);
    sendEnter(b);
    QImage img = renderWidget(b);
    EXPECT_EQ(inside(img), colorFromColorref(kHover));
    EXPECT_EQ(corner(img), colorFromColorref(kBorder));

    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(3, 3));
    settleButton();
    // A finished click sets the check and a further one leaves it set, so only SetCheck(false)
    // clears it. This suits a group whose owner clears the others.
    EXPECT_TRUE(b.GetCheck());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(centre(renderWidget(b)), kFrame1);
    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(3, 3));
    settleButton();
    EXPECT_TRUE(b.GetCheck()) << "a click never clears it";
    sendPress(b, QPoint(3, 3));
    sendRelease(b, QPoint(100, 3));
    settleButton();
    EXPECT_EQ(clicks.count(), 2) << "released outside: no click";
    b.SetCheck(false);
    EXPECT_FALSE(b.GetCheck());

    // Here the widget's own enabled state selects the disabled look. The frame order also differs
    // from CCheckButton: 1 is checked and 2 is disabled.
    b.setEnabled(false);
    EXPECT_EQ(centre(renderWidget(b)), kFrame2);
}

} // namespace
