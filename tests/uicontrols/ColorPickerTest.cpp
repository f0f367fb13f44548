/*
 * Tests the colour button, the picker it opens and the conversions behind them. The fixture puts a
 * blue CMoColorPickerButton into a window; a test opens the picker with a click, acts on its
 * field, slider, edits, swatches or eyedropper, and reads the button's colour and signals.
 * colorChanging reports colours while the user is still choosing, and colorChanged comes once at
 * the commit and carries the colour from before. Colours are COLORREF values with red in the
 * lowest byte, whereas the hex edit shows red first, so 0x3C2B1A is the text 1A2B3C. The popup
 * mouse hook is state shared between tests and is reset before and after each fixture test.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CColorPickerTooltipDlg.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CColorWnd.h"
#include "uicontrols/CMoColorPicker.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/PopupMouseHook.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using platform::COLORREF;
using platform::colorFromColorref;
namespace ci = controlinput;

namespace {

// Members are destroyed in reverse order, so the window goes before the skin object. The window
// owns the button as its child, which is why nothing deletes the button by hand.
struct PickerFixture : ::testing::Test {
    void SetUp() override
    {
        ResetPopupMouseHookForTesting();
        EnablePopupMouseHook();
        window.resize(400, 300);
        button = new CMoColorPickerButton(&window);
        button->setGeometry(20, 20, 60, 24);
        window.show();
        button->SetColor(0x00FF0000);   // blue
    }
    void TearDown() override
    {
        ResetPopupMouseHookForTesting();
    }
    void open()
    {
        ci::click(button, QPoint(5, 5));
        ASSERT_TRUE(button->isPickerOpen());
    }
    // The event is sent straight to the widget, so a test can make an edit leave without the
    // widget having held the real keyboard focus.
    void loseFocus(QWidget* w)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(w, &out);
    }

    SkinAtDpi skin;
    QWidget window;
    CMoColorPickerButton* button = nullptr;
};

// Keeps the first signal argument, the colour, and drops the sender.
std::vector<COLORREF> changingColours(const SignalRecorder<CMoColorPickerButton, COLORREF, CMoColorPickerButton*>& r)
{
    std::vector<COLORREF> out;
    for (const auto& c : r.calls)
        out.push_back(std::get<0>(c));
    return out;
}

} // namespace

TEST(ColorConversion, RgbToHsvFollowsTheBranchOrder)
{
    struct Case {
        COLORREF c;
        double hue, saturation, value;
    };
    // Pure red comes out as hue 360, not 0, and magenta as 300. Greys and black have no hue of
    // their own and give 0 for hue and saturation.
    const Case cases[] = {
        {0x0000FF, 360, 1, 1},   {0xFF00FF, 300, 1, 1}, {0x00FF00, 120, 1, 1},
        {0x000000, 0, 0, 0},     {0x808080, 0, 0, 128 / 255.0}, {0x00FFFF, 60, 1, 1},
        {0xFF0000, 240, 1, 1},
    };
    for (const Case& c : cases) {
        const HsvColor h = RgbToHsv(c.c);
        EXPECT_DOUBLE_EQ(h.hue, c.hue) << std::hex << c.c;
        EXPECT_DOUBLE_EQ(h.saturation, c.saturation) << std::hex << c.c;
        EXPECT_DOUBLE_EQ(h.value, c.value) << std::hex << c.c;
    }
}

TEST(ColorConversion, HsvToRgbRoundTripsAndWrapsAt360)
{
    EXPECT_EQ(HsvToRgb({360, 1, 1}), HsvToRgb({0, 1, 1}));
    EXPECT_EQ(HsvToRgb({0, 1, 1}), 0x0000FFu);
    // Without saturation the hue has no effect, and 0.5 * 255 = 127.5 is rounded up to 128.
    EXPECT_EQ(HsvToRgb({77, 0, 0.5}), platform::makeColorref(128, 128, 128));
    // The way through HSV and back has to be exact, not merely close, for these colours.
    for (COLORREF c : {0x473DF9u, 0x2EDDFEu, 0x13872Cu, 0xFDC133u, 0xBE00BEu, 0x010203u, 0xFFFFFFu})
        EXPECT_EQ(HsvToRgb(RgbToHsv(c)), c) << std::hex << c;
}

TEST(ColorPicker, SwatchTableAt96Dpi)
{
    SkinAtDpi skin;
    const auto table = ColorSwatchTable();
    const int lefts[6] = {12, 39, 66, 93, 120, 147};
    // The table runs down the columns: k / 2 is the column and k % 2 the row. Swatches are 23 wide
    // with a gap of 4, so columns are 27 apart; k = 11 is column 5, row 1, at (147, 39).
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(table[size_t(k)].rect.left(), lefts[k / 2]);
        EXPECT_EQ(table[size_t(k)].rect.top(), k % 2 == 0 ? 12 : 39);
        EXPECT_EQ(table[size_t(k)].rect.size(), QSize(23, 23));
    }
    EXPECT_EQ(table[0].colour, 0x473DF9u);
    EXPECT_EQ(table[11].colour, 0xC429FCu);
}

TEST(ColorPicker, HexTextRule)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // The rule is exactly six hex digits in either case. "#1A2B3" has six characters but is
    // refused for the sign, and seven digits are as wrong as five.
    const Case cases[] = {{"1A2B3C", true}, {"1a2b3c", true}, {"#1A2B3", false}, {"1A2B3", false},
                          {"1A2", false},   {"1G2B3C", false}, {"", false},     {"1A2B3C4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsHexColorText(QString::fromLatin1(c.text)), c.ok) << c.text;
}

TEST_F(PickerFixture, LayoutAt96Dpi)
{
    open();
    CMoColorPicker* p = button->picker();
    EXPECT_EQ(p->size(), QSize(245, 238));
    // The field is drawn inset within its widget, so the widget's position and the field's offset
    // are added to get its place in the picker. The hue bar below is measured the same way.
    EXPECT_EQ(p->colorField()->geometry().topLeft() + p->colorField()->fieldRect().topLeft(), QPoint(12, 76));
    EXPECT_EQ(p->colorField()->fieldRect().size(), QSize(158, 120));
    EXPECT_EQ(p->hueSlider()->geometry().topLeft() + p->hueSlider()->barRect().topLeft(), QPoint(198, 76));
    EXPECT_EQ(p->hueSlider()->barRect().size(), QSize(20, 120));
    EXPECT_EQ(p->channelEdit(0)->geometry().top(), 210);
    EXPECT_EQ(p->channelEdit(0)->geometry().height(), 20);
    EXPECT_EQ(p->eyedropperButton()->geometry(), QRect(245 - 60, 11, 48, 48));
}

TEST_F(PickerFixture, OpeningShowsTheColourInEveryPartAndPutsItUnderTheButton)
{
    open();
    CMoColorPicker* p = button->picker();
    const QRect b(button->mapToGlobal(QPoint(0, 0)), button->size());
    // QRect::bottom() is the last row inside the button, so one more puts the picker directly
    // below it.
    EXPECT_EQ(p->geometry().top(), b.bottom() + 1);
    // For the 60 wide button QRect::center() lands on left + 29, and the added 1 makes it left +
    // 30. Half of the picker's 245 is 122 after integer division, and the left edge is not allowed
    // below 0.
    EXPECT_EQ(p->geometry().left(), std::max(0, b.center().x() + 1 - 245 / 2));
    EXPECT_EQ(p->hexEdit()->text(), QStringLiteral("0000FF"));
    EXPECT_EQ(p->channelEdit(2)->text(), QStringLiteral("255"));
    // Blue is fully saturated and at full value, so the ring sits at the field's top right corner.
    // The 10 is the field's inset in its widget.
    EXPECT_EQ(p->colorField()->ringCentre(), QPoint(158 + 10, 10));
    EXPECT_EQ(popupHookState().target, button);
    EXPECT_TRUE(popupHookState().installed);
    const QImage img = renderWidget(*p);
    img.save(testArtifactFolder() + QStringLiteral("/colour-picker.png"));
    EXPECT_TRUE(regionIs(img, QRect(12, 12, 23, 23), colorFromColorref(0x473DF9), 0));
    EXPECT_EQ(img.pixelColor(0, 100), colorFromColorref(CColorScheme::ColorPickerBorder()));
}

TEST(ColorPicker, PlacementStaysInTheWorkArea)
{
    SkinAtDpi skin;
    const QRect work(0, 0, 1000, 700);
    struct Case {
        QRect button;
        QPoint topLeft;
    };
    // The picker is 245 x 238 and centred under the button. In the second case 970 - 122 = 848
    // would run past the right edge and becomes 755; in the third 25 - 122 is negative and becomes
    // 0. In the last one 674 + 238 = 912 exceeds 700, so the picker goes above the button, to 650
    // - 238 = 412.
    const Case cases[] = {
        {QRect(300, 100, 60, 24), QPoint(330 - 122, 124)},
        {QRect(950, 100, 40, 24), QPoint(1000 - 245, 124)},
        {QRect(5, 100, 40, 24), QPoint(0, 124)},
        {QRect(300, 650, 60, 24), QPoint(330 - 122, 650 - 238)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMoColorPickerButton::PickerPlacement(c.button, work).topLeft(), c.topLeft) << c.button.x();
}

TEST_F(PickerFixture, FieldAndHueSliderReportLiveAndCommitReportsTheOldColour)
{
    SignalRecorder changing(button, &CMoColorPickerButton::colorChanging);
    SignalRecorder changed(button, &CMoColorPickerButton::colorChanged);
    open();
    CMoColorPicker* p = button->picker();
    CColorWnd* field = p->colorField();
    // The field's middle column, top row: half saturation, full value.
    ci::mouse(field, QEvent::MouseButtonPress, QPoint(10 + 79, 10));
    ci::mouse(field, QEvent::MouseButtonRelease, QPoint(10 + 79, 10));
    ci::settle();
    ASSERT_FALSE(changing.calls.empty());
    // Column 79 of 158 is half way across. The hue stays at 240, so the colour is a half saturated
    // blue, 8080FF.
    EXPECT_DOUBLE_EQ(button->color().saturation, 0.5);
    EXPECT_DOUBLE_EQ(button->color().value, 1.0);
    EXPECT_EQ(std::get<0>(changing.calls.back()), HsvToRgb({240, 0.5, 1}));
    EXPECT_EQ(p->hexEdit()->text(), QStringLiteral("8080FF"));

    CHueSliderWnd* slider = p->hueSlider();
    const int top = slider->barTop(), bottom = slider->barBottom();
    // The bar runs from 360 at the top down to 0, so two thirds of the way down is 360 / 3 = 120.
    ci::mouse(slider, QEvent::MouseButtonPress, QPoint(19, top + (bottom - top) * 2 / 3));
    ci::mouse(slider, QEvent::MouseButtonRelease, QPoint(19, top + (bottom - top) * 2 / 3));
    ci::settle();
    EXPECT_NEAR(button->color().hue, 120.0, 0.01);
    EXPECT_EQ(field->color().hue, button->color().hue) << "the field follows the slider";
    // Changes made while choosing are reported as colorChanging; the commit signal waits until the
    // picker closes.
    EXPECT_EQ(changed.count(), 0);

    // Return in the hex edit closes the picker and commits. The signal carries the blue from
    // before opening, and the new colour is read from the button.
    ci::key(p->hexEdit(), Qt::Key_Return);
    ci::settle();
    EXPECT_FALSE(button->isPickerOpen());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(std::get<0>(changed.calls[0]), 0x00FF0000u);
    EXPECT_FALSE(popupHookState().installed);
}

TEST_F(PickerFixture, ClosingWithoutAChangePostsNothing)
{
    SignalRecorder changed(button, &CMoColorPickerButton::colorChanged);
    open();
    // The colour is still the one the picker opened with, so there is nothing to commit.
    ci::key(button->picker(), Qt::Key_Escape);
    ci::settle();
    EXPECT_FALSE(button->isPickerOpen());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PickerFixture, HexEditReportsSixDigitsAndWarnsOtherwise)
{
    SignalRecorder changing(button, &CMoColorPickerButton::colorChanging);
    open();
    CMoColorPicker* p = button->picker();
    CMoNumberEdit* hex = p->hexEdit();
    hex->setFocus();
    hex->selectAll();
    ci::type(hex, QStringLiteral("1A2B3C"));
    ci::settle();
    ASSERT_FALSE(changing.calls.empty());
    EXPECT_EQ(changingColours(changing).back(), 0x3C2B1Au);
    EXPECT_TRUE(p->shownWarning().isEmpty());
    // Channel 0 is red, and the hex pair 1A is 26.
    EXPECT_EQ(p->channelEdit(0)->text(), QStringLiteral("26"));

    hex->setText(QStringLiteral("1a2b3d"));
    ci::settle();
    EXPECT_EQ(changingColours(changing).back(), 0x3D2B1Au);
    // The count is taken here to show that the texts below raise a warning without reporting a
    // colour.
    const size_t before = changing.calls.size();
    for (const char* bad : {"#1A2B3", "1A2B3", "1A2", "1A2B3G"}) {
        hex->setText(QString::fromLatin1(bad));
        EXPECT_FALSE(p->shownWarning().isEmpty()) << bad;
    }
    ci::settle();
    EXPECT_EQ(changing.calls.size(), before);
    loseFocus(hex);
    // The edit goes back to the last valid colour, written in upper case although it was entered
    // in lower case.
    EXPECT_EQ(hex->text(), QStringLiteral("1A2B3D")) << "leaving repairs the text";
    EXPECT_TRUE(p->shownWarning().isEmpty());
}

TEST_F(PickerFixture, ChannelEditsWarnClampAndRestore)
{
    SignalRecorder changing(button, &CMoColorPickerButton::colorChanging);
    open();
    CMoColorPicker* p = button->picker();
    CMoNumberEdit* red = p->channelEdit(0);
    red->setText(QStringLiteral("300"));
    EXPECT_TRUE(p->shownWarning().contains(QStringLiteral("between 0 and 255")));
    ci::settle();
    // A value out of range is not reported while it is being edited. The clamped value is reported
    // once the edit loses the focus.
    EXPECT_EQ(changing.count(), 0);
    loseFocus(red);
    ci::settle();
    EXPECT_EQ(red->text(), QStringLiteral("255"));
    ASSERT_EQ(changing.count(), 1);
    // Red clamped to 255 together with the blue already there makes magenta.
    EXPECT_EQ(std::get<0>(changing.calls[0]), 0xFF00FFu);

    CMoNumberEdit* green = p->channelEdit(1);
    // An empty edit has no number to clamp, so on leaving it gets back the green of the current
    // colour, 0. The colour is unchanged, hence no new report.
    green->setText(QString());
    EXPECT_FALSE(p->shownWarning().isEmpty());
    loseFocus(green);
    ci::settle();
    EXPECT_EQ(green->text(), QStringLiteral("0"));
    EXPECT_EQ(changing.count(), 1) << "restoring reports nothing";
}

TEST_F(PickerFixture, SwatchIsChosenOnlyWhenPressedAndReleasedOnIt)
{
    SignalRecorder changed(button, &CMoColorPickerButton::colorChanged);
    open();
    CMoColorPicker* p = button->picker();
    ci::mouse(p, QEvent::MouseButtonPress, QPoint(15, 15));
    // The press is on the swatch at x 12 to 34 and the release on the one at x 39 to 61. Two
    // different swatches choose nothing, and the picker stays open.
    ci::mouse(p, QEvent::MouseButtonRelease, QPoint(45, 15));
    EXPECT_TRUE(button->isPickerOpen());
    EXPECT_EQ(button->GetColor(), 0x00FF0000u);
    // This point is in column 2, row 1 of the table, entry 5. Choosing a swatch also commits and
    // closes the picker.
    ci::mouse(p, QEvent::MouseButtonPress, QPoint(70, 45));
    ci::mouse(p, QEvent::MouseButtonRelease, QPoint(70, 45));
    ci::settle();
    EXPECT_FALSE(button->isPickerOpen());
    EXPECT_EQ(button->GetColor(), 0x444444u);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(std::get<0>(changed.calls[0]), 0x00FF0000u);
}

TEST_F(PickerFixture, ClickElsewhereClosesAndReleaseOutsideTheButtonStillToggles)
{
    open();
    ci::click(&window, QPoint(300, 10));
    EXPECT_FALSE(button->isPickerOpen());
    ci::mouse(button, QEvent::MouseButtonPress, QPoint(5, 5));
    // The press decides where the click belongs, so the release far outside the button still opens
    // the picker.
    ci::mouse(button, QEvent::MouseButtonRelease, QPoint(200, 200));
    EXPECT_TRUE(button->isPickerOpen());
}

TEST_F(PickerFixture, EyedropperSamplesInsideTheMainWindowAndEscapeRestores)
{
    SignalRecorder changing(button, &CMoColorPickerButton::colorChanging);
    SignalRecorder changed(button, &CMoColorPickerButton::colorChanged);
    SignalRecorder modes(button, &CMoColorPickerButton::pickMode);
    open();
    CMoColorPicker* p = button->picker();
    // A sampler standing in for the screen: red left of x 200, green right.
    p->SetScreenSampler([this](QPoint g, COLORREF* c) {
        *c = window.mapFromGlobal(g).x() < 200 ? 0x0000FFu : 0x00FF00u;
        return true;
    });
    ci::click(p->eyedropperButton(), QPoint(10, 10));
    ci::settle();
    ASSERT_TRUE(p->isPicking());
    EXPECT_FALSE(button->isPickerOpen()) << "the picker hides while picking";
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(std::get<0>(modes.calls[0]));

    // While picking, the moves are sent to the main window, since the picker itself is hidden.
    ci::mouse(&window, QEvent::MouseMove, QPoint(50, 50));
    EXPECT_TRUE(p->sampleTooltip()->isVisible());
    EXPECT_EQ(p->sampleTooltip()->sampleColor(), 0x0000FFu);
    EXPECT_EQ(button->GetColor(), 0x0000FFu);
    ci::mouse(&window, QEvent::MouseMove, QPoint(300, 50));
    EXPECT_EQ(button->GetColor(), 0x00FF00u);
    ci::mouse(&window, QEvent::MouseMove, QPoint(-500, -500));
    EXPECT_FALSE(p->sampleTooltip()->isVisible()) << "outside the main window nothing is sampled";
    // Leaving the main window keeps the last sample instead of dropping it.
    EXPECT_EQ(button->GetColor(), 0x00FF00u);

    ci::key(&window, Qt::Key_Escape);
    ci::settle();
    EXPECT_FALSE(p->isPicking());
    EXPECT_EQ(button->GetColor(), 0x00FF0000u) << "Escape gives back the colour from before picking";
    ASSERT_EQ(modes.count(), 2);
    EXPECT_FALSE(std::get<0>(modes.calls[1]));
    EXPECT_EQ(changed.count(), 0);
    // Restoring is reported as well, so a listener that followed the samples ends on the original
    // blue. There is no colorChanged, because nothing was committed.
    EXPECT_EQ(changingColours(changing).back(), 0x00FF0000u);
}

TEST_F(PickerFixture, EyedropperLeftClickKeepsTheSampleAndCommits)
{
    SignalRecorder changed(button, &CMoColorPickerButton::colorChanged);
    open();
    CMoColorPicker* p = button->picker();
    p->SetScreenSampler([](QPoint, COLORREF* c) {
        *c = 0x123456u;
        return true;
    });
    // Picking is started directly here, without a click on the eyedropper button.
    p->PickFromScreen();
    ci::mouse(&window, QEvent::MouseMove, QPoint(50, 50));
    // The press alone ends the picking and commits; no release is needed.
    ci::mouse(&window, QEvent::MouseButtonPress, QPoint(50, 50));
    ci::settle();
    EXPECT_FALSE(p->isPicking());
    EXPECT_EQ(button->GetColor(), 0x123456u);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(std::get<0>(changed.calls[0]), 0x00FF0000u);
}

TEST_F(PickerFixture, PickPreviewChangesCarryNoSender)
{
    SignalRecorder changing(button, &CMoColorPickerButton::colorChanging);
    button->m_bPickPreview = true;
    open();
    CMoColorPicker* p = button->picker();
    p->SetScreenSampler([](QPoint, COLORREF* c) {
        *c = 0x654321u;
        return true;
    });
    p->PickFromScreen();
    // No mouse move is sent, so the report checked below comes from starting the pick.
    ci::settle();
    ASSERT_FALSE(changing.calls.empty());
    // The null second argument is how a listener tells a preview from an ordinary change, which
    // carries the button.
    EXPECT_EQ(std::get<1>(changing.calls.back()), nullptr);
    // Picking is ended by hand, so it is not still running when the fixture is taken down.
    p->EndScreenPick();
}

TEST_F(PickerFixture, ButtonDrawsTheSwatchAndHoverBorder)
{
    button->SetColor(0x3C2B1A);
    QImage img = renderWidget(*button);
    // The swatch begins three pixels inside the 60 x 24 button: 24 - 3 - 3 = 18 rows. Only its
    // first 20 columns are sampled.
    EXPECT_TRUE(regionIs(img, QRect(3, 3, 20, 18), colorFromColorref(0x3C2B1A), 0));
    EXPECT_EQ(img.pixelColor(0, 0), colorFromColorref(0x695A49));
    // The enter event is sent by hand, so the hover border does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    img = renderWidget(*button);
    EXPECT_EQ(img.pixelColor(0, 0), colorFromColorref(0xD38A36));
    // The picker object and its cursor exist although this test has not opened the picker.
    EXPECT_FALSE(button->picker()->eyedropperCursor().pixmap().isNull());
    EXPECT_EQ(button->picker()->eyedropperCursor().pixmap().size(), QSize(16, 16));
}
