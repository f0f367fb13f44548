/*
 * Drives the caption button classes directly through Create, OnHover, OnPress, OnRelease and Draw,
 * without a real caption bar. The buttons report to a RecordingHost, which notes their requests
 * and answers their questions from plain fields that a test can set. The fixture supplies a
 * picture of three plainly coloured frames, so one pixel inside the picture tells which frame was
 * drawn and one pixel in the margin tells the background. In these tests the picture and the
 * margin or toggle options are set before Create, and the resulting rectangles are read after it.
 */
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "platform/Colorref.h"
#include "uicontrols/CCaptionButton.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using platform::colorFromColorref;

namespace {

// Records what the buttons ask of their bar.
class RecordingHost : public ICaptionButtonHost {
public:
    std::vector<int> clicks;
    // Requests in the order they arrive. Clicks and button menus have lists of their own, and
    // showing or hiding a tip leaves no entry here.
    std::vector<std::string> calls;
    QString tipText;
    bool tipShown = false;
    bool systemMenuOpen = false;
    bool paneShown = false;
    std::vector<CCaptionCheckImageButton*> group;
    std::vector<int> menus;

    void SendCaptionButton(int type) override { clicks.push_back(type); }
    void RepaintCaption() override { calls.push_back("repaint"); }
    // The title is dropped and just the text is kept. An empty text counts as no tip, so it has
    // the same effect on tipShown as HideCaptionTip.
    void ShowCaptionTip(QPoint, const QString&, const QString& text) override
    {
        tipText = text;
        tipShown = !text.isEmpty();
    }
    void HideCaptionTip() override { tipShown = false; }
    void CloseOpenMenu() override { calls.push_back("closeMenu"); }
    void ClearSystemMenuOpen() override { systemMenuOpen = false; }
    bool IsSystemMenuOpen() const override { return systemMenuOpen; }
    // The whole group is switched off first and the chosen button on last. In the other order a
    // button that belongs to the group would be cleared again.
    void SwitchToolGroup(CCaptionCheckImageButton* on) override
    {
        for (CCaptionCheckImageButton* b : group)
            b->SetOn(false);
        on->SetOn(true);
    }
    bool IsPropertyPaneShown() const override { return paneShown; }
    // The request is noted but paneShown stays as it was, so a test decides by hand what the
    // button is told next.
    void TogglePropertyPane() override { calls.push_back("togglePane"); }
    // Setting the flag here is what lets a later press on the icon find the menu open.
    void OpenSystemMenu(QPoint) override
    {
        systemMenuOpen = true;
        calls.push_back("systemMenu");
    }
    void OpenButtonMenu(int menu, QPoint) override { menus.push_back(menu); }
};

// Three opaque frames of distinct colours, so the frame drawn shows.
const QColor kFrames[] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200)};

class CaptionButtonTest : public ::testing::Test {
protected:
    SkinAtDpi skin;
    RecordingHost host;
    QImage strip = makeStrip({kFrames[0], kFrames[1], kFrames[2]}, QSize(16, 16), true);

    // The bitmap is held by pointer and belongs to the fixture, so the strip is valid only as long
    // as the fixture. The frames lie side by side: with frames = 1 the size shrinks to 16 x 16 and
    // covers just the first one.
    SkinStrip picture(int frames = 3)
    {
        SkinStrip s;
        s.bitmap = &strip;
        s.size = QSize(16 * frames, 16);
        s.frameCount = frames;
        return s;
    }

    // The canvas starts black, so a pixel that is still black was not painted. The default null
    // rectangle stands for no clip.
    static QImage draw(const CCaptionButton& b, QRect clip = QRect())
    {
        QImage img(120, 60, QImage::Format_ARGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        b.Draw(p, clip);
        return img;
    }
    static QColor at(const QImage& img, QPoint p) { return img.pixelColor(p); }
};

TEST_F(CaptionButtonTest, PictureButtonSizesFollowItsMargins)
{
    // Margins add up on both sides: 8 + 16 + 8 = 32 wide and 4 + 16 + 4 = 24 high. Narrow margins
    // use 4 across as well, giving 24 x 24, and a picture-only button is exactly the 16 x 16
    // picture.
    struct Case {
        bool pictureOnly, narrow;
        QRect rect, pictureRect;
    } cases[] = {
        {false, false, QRect(0, 0, 32, 24), QRect(8, 4, 16, 16)},
        {false, true, QRect(0, 0, 24, 24), QRect(4, 4, 16, 16)},
        {true, false, QRect(0, 0, 16, 16), QRect(0, 0, 16, 16)},
    };
    for (const Case& c : cases) {
        CCaptionSimpleImageButton b;
        b.SetPicture(picture());
        b.SetPictureOnly(c.pictureOnly);
        b.SetNarrowMargins(c.narrow);
        b.Create(&host, QStringLiteral("Save"), {}, {}, 22, true, true, 5);
        EXPECT_EQ(b.rect(), c.rect) << c.pictureOnly << c.narrow;
        EXPECT_EQ(b.pictureRect(), c.pictureRect) << c.pictureOnly << c.narrow;
        // Create was given 5 as its last argument, yet this kind of button reports no menu.
        EXPECT_EQ(b.menuResource(), -1);
        b.MoveTo(QPoint(40, 10));
        EXPECT_EQ(b.rect().topLeft(), QPoint(40, 10));
        // A move shifts the picture with the button, so its offset inside the button stays the
        // same.
        EXPECT_EQ(b.pictureRect().topLeft(), QPoint(40, 10) + c.pictureRect.topLeft());
    }
    // A picture taller than the small size gets no vertical margin.
    QImage tall = makeStrip({kFrames[0]}, QSize(20, 20), true);
    SkinStrip s;
    s.bitmap = &tall;
    s.size = QSize(20, 20);
    CCaptionSimpleImageButton b;
    b.SetPicture(s);
    b.Create(&host, {}, {}, {}, 2, true, true, -1);
    // The width still has its margins, 8 + 20 + 8 = 36, while the height is the bare 20 of the
    // picture.
    EXPECT_EQ(b.rect(), QRect(0, 0, 36, 20));
}

TEST_F(CaptionButtonTest, PictureButtonShowsItsStateOnlyInTheBackground)
{
    struct Case {
        bool close, hover, press;
        platform::COLORREF back;
    } cases[] = {
        {false, false, false, CColorScheme::CaptionBarBack()},
        {false, true, false, CColorScheme::CaptionButtonHoverBack()},
        {false, true, true, CColorScheme::CaptionButtonPressedBack()},
        {true, true, false, CColorScheme::CloseButtonHoverBack()},
        {true, true, true, CColorScheme::CloseButtonPressedBack()},
    };
    for (const Case& c : cases) {
        CCaptionSimpleImageButton b;
        b.SetPicture(picture());
        b.SetCloseColours(c.close);
        b.Create(&host, {}, {}, {}, 1, true, true, -1);
        // The pressed cases are hovered as well, so they also show that the pressed colour wins
        // over the hover colour.
        if (c.hover)
            b.OnHover();
        if (c.press)
            b.OnPress();
        const QImage img = draw(b);
        // With the default margins the picture covers x 8 to 23 and y 4 to 19. So (2, 2) shows the
        // background and (10, 10) the picture, which stays on frame 0 in every state tried here.
        EXPECT_EQ(at(img, QPoint(2, 2)), colorFromColorref(c.back)) << c.close << c.hover << c.press;
        EXPECT_EQ(at(img, QPoint(10, 10)), kFrames[0]) << c.close << c.hover << c.press;
    }
}

TEST_F(CaptionButtonTest, DisabledButtonIgnoresThePointer)
{
    CCaptionSimpleImageButton b;
    b.SetPicture(picture());
    // The false, seventh argument creates the button disabled.
    b.Create(&host, QStringLiteral("Save Disable"), {}, {}, 23, true, false, -1);
    b.OnHover();
    b.OnPress();
    b.OnRelease();
    EXPECT_FALSE(b.isHovered());
    EXPECT_FALSE(b.isPressed());
    EXPECT_TRUE(host.clicks.empty());
    EXPECT_EQ(at(draw(b), QPoint(2, 2)), colorFromColorref(CColorScheme::CaptionBarBack()));

    // Enabled, a press closes an open menu and a release clicks.
    b.SetEnabled(true);
    b.OnPress();
    // The complete list is compared, so neither the ignored events above nor SetEnabled may have
    // asked the host for anything.
    EXPECT_EQ(host.calls, std::vector<std::string>{"closeMenu"});
    b.OnRelease();
    EXPECT_EQ(host.clicks, std::vector<int>{23});
}

TEST_F(CaptionButtonTest, HoverShowsTheTipOrHidesAnother)
{
    CCaptionSimpleImageButton withTip, without;
    withTip.SetPicture(picture());
    without.SetPicture(picture());
    withTip.Create(&host, {}, QStringLiteral("Project Settings"), QStringLiteral("Choose dimensions"), 20, true,
                   true, -1);
    without.Create(&host, QStringLiteral("Download"), {}, {}, 21, true, true, -1);
    withTip.OnHover();
    EXPECT_TRUE(host.tipShown);
    EXPECT_EQ(host.tipText, QStringLiteral("Choose dimensions"));
    // This button has a name but no tip text. Hovering it must still take down the tip left by its
    // neighbour.
    without.OnHover();
    EXPECT_FALSE(host.tipShown);
}

TEST_F(CaptionButtonTest, NothingIsDrawnOutsideTheClipOrWhenHidden)
{
    CCaptionSimpleImageButton b;
    b.SetPicture(picture());
    b.Create(&host, {}, {}, {}, 4, true, true, -1);
    // The clip starts at x 60 and misses the button, which ends at x 31, so drawing is skipped.
    EXPECT_EQ(at(draw(b, QRect(60, 0, 10, 10)), QPoint(10, 10)), QColor(Qt::black));
    // The clip decides whether the button is drawn but does not cut it: a 5 x 5 clip that touches
    // the button still lets (10, 10) be painted.
    EXPECT_EQ(at(draw(b, QRect(0, 0, 5, 5)), QPoint(10, 10)), kFrames[0]);
    b.SetVisible(false);
    EXPECT_EQ(at(draw(b), QPoint(10, 10)), QColor(Qt::black));
}

TEST_F(CaptionButtonTest, ToolGroupSwitchesAtReleaseAndOnlyEnabledToolsClick)
{
    CCaptionCheckImageButton edit, pan, crop;
    for (CCaptionCheckImageButton* b : {&edit, &pan, &crop}) {
        b->SetPicture(picture());
        host.group.push_back(b);
    }
    edit.Create(&host, QStringLiteral("Edit"), {}, {}, 12, true, true, -1);
    pan.Create(&host, QStringLiteral("Pan"), {}, {}, 13, true, true, -1);
    crop.Create(&host, QStringLiteral("Crop"), {}, {}, 14, true, false, -1);
    // A margin of 5 on each side of the 16 pixel picture gives 26.
    EXPECT_EQ(edit.rect(), QRect(0, 0, 26, 26));
    EXPECT_EQ(edit.pictureRect(), QRect(5, 5, 16, 16));
    edit.SetOn(true);

    pan.OnPress();
    EXPECT_TRUE(edit.isOn()) << "the group waits for the release";
    pan.OnRelease();
    EXPECT_FALSE(edit.isOn());
    EXPECT_TRUE(pan.isOn());
    EXPECT_EQ(host.clicks, std::vector<int>{13});

    // No press comes before this release. The release alone moves the group, even for a disabled
    // tool, and being disabled just holds back the click.
    crop.OnRelease();
    EXPECT_TRUE(crop.isOn());
    EXPECT_FALSE(pan.isOn());
    EXPECT_EQ(host.clicks, std::vector<int>{13}) << "a disabled tool sends no click";

    // Frames: 2 when disabled, 1 when on, 0 when off; on draws the checked
    // back with its frame line.
    EXPECT_EQ(at(draw(crop), QPoint(10, 10)), kFrames[2]);
    // Until here crop was both on and disabled, and the disabled frame won. Enabling it brings out
    // the frame for on.
    crop.SetEnabled(true);
    const QImage on = draw(crop);
    EXPECT_EQ(at(on, QPoint(10, 10)), kFrames[1]);
    EXPECT_EQ(at(on, QPoint(0, 0)), colorFromColorref(CColorScheme::CheckButtonCheckedBorder()));
    EXPECT_EQ(at(on, QPoint(2, 2)), colorFromColorref(CColorScheme::CheckButtonCheckedBack()));
    const QImage off = draw(edit);
    EXPECT_EQ(at(off, QPoint(10, 10)), kFrames[0]);
    EXPECT_EQ(at(off, QPoint(2, 2)), colorFromColorref(CColorScheme::CaptionBarBack()));
}

TEST_F(CaptionButtonTest, PropertiesToggleFollowsTheNewPaneStateAtOnce)
{
    CCaptionTextImageButton b;
    b.SetPicture(picture(1));
    b.SetToggle(true);
    b.SetFont(CSkinResources::MakeFont(CSkinResources::TahomaFace(), 16));
    b.Create(&host, QStringLiteral("Properties"), {}, {}, 16, true, true, -1);
    // Picture first, then the text after the gap, both inside the margins.
    EXPECT_EQ(b.pictureRect().left(), 12);
    EXPECT_EQ(b.textRect().left(), 12 + 16 + 8);
    // From left to right this is 12 + 16 + 8 + text + 12, so the fixed part is 48.
    EXPECT_EQ(b.rect().width(), 8 + b.textRect().width() + 16 + 24);

    host.paneShown = false;
    b.OnPress();
    b.OnRelease();
    // The host still answers that the pane is hidden, so the button has to take the opposite of
    // that answer, true, instead of waiting for the pane to change.
    EXPECT_TRUE(b.toggleState());
    EXPECT_EQ(host.calls.back(), "togglePane");
    EXPECT_EQ(host.clicks, std::vector<int>{16});
    EXPECT_EQ(at(draw(b), QPoint(2, 2)), colorFromColorref(CCaptionTextImageButton::kToggleOnColour));

    host.paneShown = true;
    // The answer is now that the pane is shown, so the opposite is false and the background
    // returns to the bar's colour.
    b.OnRelease();
    EXPECT_FALSE(b.toggleState());
    EXPECT_EQ(at(draw(b), QPoint(2, 2)), colorFromColorref(CColorScheme::CaptionBarBack()));
}

TEST_F(CaptionButtonTest, ScaleBoxOpensOnlyTheDisplayMenuAndShowsItsState)
{
    CCaptionComboboxButton box;
    box.SetPicture(picture());
    box.Create(&host, QStringLiteral("100%"), QStringLiteral("Display Settings"), QStringLiteral("Use the"), 11,
               true, true, CCaptionComboboxButton::kDisplayMenu);
    // The button takes the size of the picture without margins, and the text lies on top of it
    // from x 6.
    EXPECT_EQ(box.rect(), QRect(0, 0, 16, 16));
    EXPECT_EQ(box.textRect().left(), 6);
    box.OnPress();
    EXPECT_EQ(host.menus, std::vector<int>{379});
    EXPECT_FALSE(box.isPressed()) << "the popup's end clears the states";

    CCaptionComboboxButton other;
    other.SetPicture(picture());
    other.Create(&host, QStringLiteral("x"), {}, {}, 11, true, true, 131);
    // With another menu number the press opens nothing, so the list keeps its single entry.
    other.OnPress();
    EXPECT_EQ(host.menus.size(), 1u);

    EXPECT_EQ(at(draw(box), QPoint(1, 1)), kFrames[0]);
    box.OnHover();
    EXPECT_EQ(at(draw(box), QPoint(1, 1)), kFrames[1]);
    box.SetEnabled(false);
    // The box is still hovered from the step above. Clearing that first makes the isHovered check
    // below speak for the new hover alone.
    box.ResetState();
    // Reset by hand, so the tip seen next must come from the hover on the disabled box.
    host.tipShown = false;
    box.OnHover();
    EXPECT_TRUE(host.tipShown) << "the tip shows even when disabled";
    EXPECT_FALSE(box.isHovered());
    EXPECT_EQ(at(draw(box), QPoint(1, 1)), kFrames[2]);

    box.SetText(QStringLiteral("50%"));
    EXPECT_EQ(box.text(), QStringLiteral("50%"));
    EXPECT_EQ(host.calls.back(), "repaint");
}

TEST_F(CaptionButtonTest, SecondIconPressClosesTheWindowMenu)
{
    QPixmap icon(32, 32);
    icon.fill(Qt::yellow);
    CCaptionIconButton b;
    b.CreateWithIcon(&host, icon, 0, true, true);
    // The button is 20 x 20 although the pixmap is 32 x 32.
    EXPECT_EQ(b.rect(), QRect(0, 0, 20, 20));
    b.OnPress();
    EXPECT_TRUE(host.systemMenuOpen);
    // This press finds IsSystemMenuOpen() true and clears the flag instead of asking for the menu
    // again, which is why the count below stays at one.
    b.OnPress();
    EXPECT_FALSE(host.systemMenuOpen);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "systemMenu"), 1);
    // Drawn even when hidden, moved in by two pixels.
    b.SetVisible(false);
    const QImage img = draw(b);
    EXPECT_EQ(at(img, QPoint(2, 2)), QColor(Qt::yellow));
    EXPECT_EQ(at(img, QPoint(1, 1)), QColor(Qt::black));
}

} // namespace
