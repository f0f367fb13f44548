/*
 * Checks the tooltip windows and the mouse hook that tells a popup about clicks and wheel turns
 * elsewhere in the program. The hook keeps one shared state with a target widget: the target is
 * set first, then the hook is installed, and from then on it sends messages to the target, whose
 * answer to a wheel message decides whether the wheel goes on to the widget under the pointer.
 * Callouts and balloons install the hook themselves and remove it when they hide. Because that
 * state and the balloon manager are shared by the whole process, tests reset or empty them.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CColorPickerTooltipDlg.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomTooltipWnd.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/CToolTipDlg.h"
#include "uicontrols/CTooltipManager.h"
#include "uicontrols/PopupMouseHook.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWheelEvent>

#include <gtest/gtest.h>

using platform::colorFromColorref;

namespace {

// A stand-in popup that records what the hook sends it.
class HookTarget : public QWidget {
public:
    int clicks = 0;
    QPoint lastClick;
    int wheels = 0;
    std::intptr_t lastWheelData = 0;
    // Sent back as the result of a wheel message: nonzero swallows the wheel, 0 lets it through to
    // the widget.
    std::intptr_t wheelAnswer = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(e);
            if (m->id() == platform::msg::WM_POPUP_MOUSE_CLICK) {
                ++clicks;
                // The same code is expected for a real left press and for the click reported when
                // the application loses its activation.
                EXPECT_EQ(m->wParam(), 0x201);
                // The message carries a pointer to the point, so the value is copied here instead
                // of keeping an address that may not outlive the message.
                lastClick = *reinterpret_cast<const QPoint*>(m->lParam());
            } else if (m->id() == platform::msg::WM_POPUP_MOUSE_WHEEL) {
                ++wheels;
                lastWheelData = m->lParam();
                m->setResult(wheelAnswer);
            }
            // Messages of this type end here, including ids the target does not count; QWidget
            // sees just the other events.
            return true;
        }
        return QWidget::event(e);
    }
};

// Counts wheel events that reach a widget.
class WheelCounter : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* e) override
    {
        ++wheels;
        e->accept();
    }
};

struct HookFixture : ::testing::Test {
    void SetUp() override
    {
        ResetPopupMouseHookForTesting();
        EnablePopupMouseHook();
    }
    // Runs after the test body's locals are gone. Some tests end with the hook installed and aimed
    // at a local widget, and the reset keeps that state from reaching the next test.
    void TearDown() override { ResetPopupMouseHookForTesting(); }
};

// The delta travels as the vertical angle; 120 is one notch of an ordinary wheel, and a negative
// value turns the other way.
void sendWheel(QWidget& w, int delta)
{
    const QPointF at(5, 5);
    QWheelEvent e(at, w.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(ToolTipDlg, SplitsEachLineAtItsFirstColon)
{
    SkinAtDpi skin;
    struct Case {
        const char* text;
        std::vector<std::pair<QString, QString>> rows;
    };
    // The first colon stays with the label, and the rest is the value, leading space and further
    // colons included. A closing line break adds no row, an empty line in the middle adds an empty
    // one, and empty text still gives one row.
    const Case cases[] = {
        {"Start: 0:01:02;03", {{"Start:", " 0:01:02;03"}}},
        {"no colon", {{"no colon", ""}}},
        {":lead", {{":", "lead"}}},
        {"", {{"", ""}}},
        {"a: 1\n", {{"a:", " 1"}}},
        {"a: 1\n\nb: 2", {{"a:", " 1"}, {"", ""}, {"b:", " 2"}}},
    };
    for (const Case& c : cases) {
        CToolTipDlg tip;
        tip.SetTipText(QString::fromUtf8(c.text));
        // Stops the test on a wrong count, since the loop below indexes both lists by the expected
        // size.
        ASSERT_EQ(tip.tipRows().size(), c.rows.size()) << c.text;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(tip.tipRows()[i].label, c.rows[i].first) << c.text;
            EXPECT_EQ(tip.tipRows()[i].value, c.rows[i].second) << c.text;
        }
    }
}

TEST(ToolTipDlg, ValuesShareOneColumnAndTheWindowFitsTheWidestOfEach)
{
    SkinAtDpi skin;
    CToolTipDlg tip;
    tip.SetTipText(QStringLiteral("In: a long value for the first row\nDuration of it all: 5"));
    const QFontMetrics fm(CSkinResources::FontTahoma14());
    const int label = fm.horizontalAdvance(QStringLiteral("Duration of it all:"));
    const int value = fm.horizontalAdvance(QStringLiteral(" a long value for the first row"));
    // The widest label comes from the second row and the widest value from the first, so the
    // window is wider than either row needs alone. The value is measured with the space that
    // followed its colon.
    EXPECT_EQ(tip.labelColumnWidth(), label);
    EXPECT_EQ(tip.tipSize().width(), 2 * 5 + label + value);
    EXPECT_EQ(tip.tipSize().height(), 2 * 5 + 2 * fm.height());
}

TEST(ToolTipDlg, EmptyTextPaintsOnlyBackAndBorder)
{
    SkinAtDpi skin;
    CToolTipDlg tip;
    tip.SetTipText(QString());
    tip.resize(tip.tipSize());
    const QImage img = renderWidget(tip);
    const QColor back = colorFromColorref(CColorScheme::ToolTipBack());
    const QColor border = colorFromColorref(CColorScheme::ToolTipBorder());
    // The border is one pixel wide, so the inner area starts at 1 and is two pixels smaller each
    // way.
    EXPECT_TRUE(regionIs(img, QRect(1, 1, img.width() - 2, img.height() - 2), back, 0));
    EXPECT_TRUE(regionIs(img, QRect(0, 0, img.width(), 1), border, 0));
    EXPECT_TRUE(regionIs(img, QRect(0, img.height() - 1, img.width(), 1), border, 0));
    EXPECT_TRUE(regionIs(img, QRect(0, 0, 1, img.height()), border, 0));
    EXPECT_TRUE(regionIs(img, QRect(img.width() - 1, 0, 1, img.height()), border, 0));
}

TEST(ToolTipDlg, TextIsDrawnInsideThePadding)
{
    SkinAtDpi skin;
    CToolTipDlg tip;
    tip.SetTipText(QStringLiteral("Time: 0:00:01;00"));
    tip.resize(tip.tipSize());
    const QImage img = renderWidget(tip);
    const QColor back = colorFromColorref(CColorScheme::ToolTipBack());
    int inked = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (channelDistance(img.pixel(x, y), back.rgba()) > 60) {
                // The outermost ring is the border, which also differs from the back colour and
                // would otherwise be counted as text.
                if (x > 0 && y > 0 && x < img.width() - 1 && y < img.height() - 1) {
                    EXPECT_GE(x, tip.padX());
                    ++inked;
                }
            }
    EXPECT_GT(inked, 20);
}

TEST(ToolTipDlg, FittingKeepsTheWindowOnTheMonitor)
{
    const QRect monitor(0, 0, 1920, 1080);
    const QSize size(100, 40);
    struct Case {
        QPoint in, out;
    };
    // A 100 x 40 window at x = 1850 would end at 1950, so it moves left to 1920 - 100 = 1820; at y
    // = 1060 it moves up to 1080 - 40 = 1040. A negative x is raised to 0, but a negative y is
    // left as it is.
    const Case cases[] = {
        {{50, 50}, {50, 50}},         {{1850, 50}, {1820, 50}},  {{1920, 50}, {1820, 50}},
        {{-30, 50}, {0, 50}},         {{50, 1060}, {50, 1040}},  {{50, -20}, {50, -20}},
        {{1900, 1070}, {1820, 1040}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CToolTipDlg::FitToRect(c.in, size, monitor), c.out) << c.in.x() << "," << c.in.y();
    // A second monitor to the right has its own edges.
    EXPECT_EQ(CToolTipDlg::FitToRect({1930, 50}, size, QRect(1920, 0, 1280, 1024)), QPoint(1930, 50));
    // This monitor ends at 1920 + 1280 = 3200, so the window is held at 3200 - 100 = 3100.
    EXPECT_EQ(CToolTipDlg::FitToRect({3190, 50}, size, QRect(1920, 0, 1280, 1024)), QPoint(3100, 50));
}

TEST(ToolTipDlg, ShowAtPlacesOnTheScreenAndMoveToFollowsOnlyWhileShown)
{
    SkinAtDpi skin;
    CToolTipDlg tip;
    tip.SetTipText(QStringLiteral("Position: 0:00:10;00"));
    // Moving a hidden tip must not bring it up.
    tip.MoveTo(QPoint(10, 10));
    EXPECT_FALSE(tip.isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    tip.ShowAt(QPoint(screen.right() - 5, screen.bottom() - 5));
    EXPECT_TRUE(tip.isVisible());
    // QRect::right() is the last column inside the rectangle, for the tip and the screen alike, so
    // touching the edge means equal values.
    EXPECT_EQ(tip.geometry().right(), screen.right());
    EXPECT_EQ(tip.geometry().bottom(), screen.bottom());
    EXPECT_EQ(tip.size(), tip.tipSize());
    tip.MoveTo(QPoint(20, 30));
    EXPECT_EQ(tip.pos(), QPoint(20, 30));
    EXPECT_TRUE(tip.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(tip.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(ColorPickerTooltip, ShowsSwatchAndTheThreeChannelRows)
{
    SkinAtDpi skin;
    CColorPickerTooltipDlg tip;
    EXPECT_EQ(tip.sampleColor(), 0u);
    tip.ShowAt(QPoint(0, 0));
    // The width of 72 is a border pixel, the 47-pixel swatch, a separator at x = 48, 22 pixels for
    // the rows and another border pixel.
    EXPECT_EQ(tip.size(), QSize(72, 52));
    QImage img = renderWidget(tip);
    EXPECT_TRUE(regionIs(img, QRect(1, 1, 47, 50), Qt::black, 0));
    tip.SetSampleColor(platform::makeColorref(64, 128, 255));
    img = renderWidget(tip);
    img.save(testArtifactFolder() + QStringLiteral("/colour-sample-tooltip.png"));
    EXPECT_TRUE(regionIs(img, QRect(1, 1, 47, 50), QColor(64, 128, 255), 0));
    const QColor sep = colorFromColorref(CColorScheme::PaneSeparator());
    EXPECT_TRUE(regionIs(img, QRect(48, 1, 1, 50), sep, 0));
    // Row backs in their corners: red, green, blue from the top.
    EXPECT_TRUE(regionIs(img, QRect(49, 15, 20, 2), QColor(0x7F, 0, 0), 0));
    // The rows start 17 pixels apart, 16 of back colour and one of separator. The probes sit on
    // the last two lines of a row, below the digits, so the back can be compared exactly.
    EXPECT_TRUE(regionIs(img, QRect(49, 32, 20, 2), QColor(0, 0x64, 0), 0));
    EXPECT_TRUE(regionIs(img, QRect(49, 49, 20, 2), QColor(0, 0, 0xC8), 0));
    EXPECT_TRUE(regionIs(img, QRect(50, 17, 20, 1), sep, 0));
    EXPECT_TRUE(regionIs(img, QRect(50, 34, 20, 1), sep, 0));
    // The numbers are drawn in the rows.
    for (int row = 0; row < 3; ++row) {
        const QColor back = row == 0 ? QColor(0x7F, 0, 0) : row == 1 ? QColor(0, 0x64, 0) : QColor(0, 0, 0xC8);
        // The probed area is where the digits go, so it must not be uniform; the tolerance of 40
        // keeps faint shading from passing as a number.
        EXPECT_FALSE(regionIs(img, QRect(49, row * 17 + 2, 22, 13), back, 40)) << row;
    }
}

TEST(ColorPickerTooltip, StaysOnTheMonitorNearItsEdges)
{
    SkinAtDpi skin;
    CColorPickerTooltipDlg tip;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    tip.ShowAt(QPoint(screen.right() - 3, screen.bottom() - 3));
    // right() + 1 and bottom() + 1 are the first positions off the screen; the window's 72 x 52
    // pixels end just before them.
    EXPECT_EQ(tip.geometry(), QRect(screen.right() + 1 - 72, screen.bottom() + 1 - 52, 72, 52));
}

TEST_F(HookFixture, InstallAndRemoveEachSucceedOnce)
{
    // Undoes the enabling done by SetUp(), so that the refusal before start-up can be seen.
    ResetPopupMouseHookForTesting();
    EXPECT_FALSE(InstallPopupMouseHook()) << "before the start-up enables it";
    EnablePopupMouseHook();
    EXPECT_TRUE(InstallPopupMouseHook());
    EXPECT_FALSE(InstallPopupMouseHook());
    EXPECT_TRUE(RemovePopupMouseHook());
    EXPECT_FALSE(RemovePopupMouseHook());
}

TEST_F(HookFixture, ForwardsLeftPressesOnceAndNotOtherButtons)
{
    HookTarget target;
    QWidget window;
    window.resize(100, 100);
    QWidget child(&window);
    child.setGeometry(10, 10, 50, 50);
    // The target is set ahead of the installation, so the hook has a receiver from its first event
    // on.
    popupHookState().target = &target;
    ASSERT_TRUE(InstallPopupMouseHook());
    controlinput::mouse(&child, QEvent::MouseButtonPress, QPoint(3, 4));
    controlinput::mouse(&child, QEvent::MouseButtonRelease, QPoint(3, 4));
    // A plain QWidget ignores a press, and Qt then offers it to the parent window as well; the
    // target must still be told just once.
    EXPECT_EQ(target.clicks, 1);
    EXPECT_EQ(target.lastClick, child.mapToGlobal(QPoint(3, 4)));
    controlinput::mouse(&child, QEvent::MouseButtonPress, QPoint(3, 4), Qt::RightButton);
    EXPECT_EQ(target.clicks, 1);
    ASSERT_TRUE(RemovePopupMouseHook());
    // Removing the hook also clears the target, so it has to be set again before another
    // installation.
    EXPECT_EQ(popupHookState().target, nullptr);
    controlinput::click(&child, QPoint(3, 4));
    EXPECT_EQ(target.clicks, 1);
}

TEST_F(HookFixture, LosingTheActivationCountsAsAClickElsewhere)
{
    HookTarget target;
    popupHookState().target = &target;
    ASSERT_TRUE(InstallPopupMouseHook());
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QApplication::sendEvent(qApp, &inactive);
    EXPECT_EQ(target.clicks, 1);
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QApplication::sendEvent(qApp, &active);
    EXPECT_EQ(target.clicks, 1) << "coming back is no click";
}

TEST_F(HookFixture, WheelIsSwallowedOnlyWhenTheTargetAnswers)
{
    HookTarget target;
    WheelCounter under;
    under.resize(50, 50);
    popupHookState().target = &target;
    ASSERT_TRUE(InstallPopupMouseHook());
    target.wheelAnswer = 1;
    sendWheel(under, 120);
    EXPECT_EQ(target.wheels, 1);
    // The delta sits in the upper 16 bits of the message data, so shifting by 16 brings 120 back.
    EXPECT_EQ(target.lastWheelData >> 16, 120);
    EXPECT_EQ(under.wheels, 0);
    target.wheelAnswer = 0;
    sendWheel(under, -120);
    EXPECT_EQ(target.wheels, 2);
    // A negative delta needs its sign restored: the shift yields 0xFF88, which read as a signed
    // 16-bit number is -120.
    EXPECT_EQ(std::int16_t(std::uint32_t(target.lastWheelData) >> 16), -120);
    EXPECT_EQ(under.wheels, 1);
}

TEST_F(HookFixture, WarningCalloutLaysOutAndHidesAtTheNextClick)
{
    SkinAtDpi skin;
    CCustomTooltipWnd w;
    w.shaped = true;
    w.arrowVertical = true;
    w.arrowOffset = 7;
    w.arrowSizeX = 16;
    w.arrowSizeY = 11;
    w.title = QStringLiteral("Warning");
    w.text = QStringLiteral("Select a clip first.\nThen paste the animation.");
    // The callout receives a pointer to the bitmap inside this picture, so the skin must stay
    // loaded while the window uses it; skin is declared first and destroyed last.
    const SkinPicture* icon = CSkinResources::CustomTooltipWarning();
    w.icon = &icon->bitmap;
    w.iconWidth = 48;   // larger than the 32-pixel box: scaled down
    w.iconHeight = 48;
    ASSERT_TRUE(w.Popup(QRect(100, 100, 300, 120)));
    EXPECT_TRUE(w.isVisible());
    // Popup() makes the window the hook's target, so the test does not set it.
    EXPECT_EQ(popupHookState().target, &w);
    // The arrow takes 11 of the 120 pixels at the bottom, which leaves a body 109 high.
    EXPECT_EQ(w.bodyRect(), QRect(0, 0, 300, 109));
    // The 32-pixel icon is centred in the height between the borders: 1 + (107 - 32) / 2 = 38 with
    // integer division. Its left edge is 1 + 2 * 5 = 11.
    EXPECT_EQ(w.iconRect(), QRect(1 + 2 * ((42 - 32) / 2), 1 + (107 - 32) / 2, 32, 32));
    // The title begins right of the icon column at 1 + 42 + 12 = 55 and is 299 - 3 - 55 = 241
    // wide.
    EXPECT_EQ(w.titleRect(), QRect(1 + 42 + 12, 1 + 12, 299 - 3 - 55, 20));
    const QPolygon outline = w.outline();
    ASSERT_EQ(outline.size(), 7);
    // The outline has four body corners and three arrow points. The tip lies half the arrow width
    // past its offset, 7 + 8 = 15, on the window's lower edge.
    EXPECT_EQ(outline[2], QPoint(7 + 8, 120));
    const QImage img = renderWidget(w);
    img.save(testArtifactFolder() + QStringLiteral("/warning-callout.png"));
    EXPECT_FALSE(regionIs(img, w.textRect(), colorFromColorref(w.backColor), 40)) << "the message is drawn";

    QWidget elsewhere;
    elsewhere.resize(40, 40);
    // The click goes to another widget; the hook passes it to the callout, which hides and takes
    // the hook out.
    controlinput::click(&elsewhere, QPoint(5, 5));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(popupHookState().installed);
    w.Hide();   // a second hide does nothing
    EXPECT_FALSE(w.isVisible());
}

TEST_F(HookFixture, BalloonRectanglePutsTheArrowTipOnTheAnchor)
{
    SkinAtDpi skin;
    CCustomTooltipWndEx b;
    struct Case {
        int direction;
        bool centred;
        QRect rect;
    };
    // The arrow adds 10 pixels on the side facing the anchor (500, 300). Direction 4 puts the
    // balloon above: 30 + 10 = 40 high, from 300 - 40 = 260, centred from 500 - 60 = 440.
    // Direction 3 is below, 1 to the right and 2 to the left. Uncentred, the anchor lies 20 pixels
    // in from the left edge; the unlisted direction 9 yields the bare body at the anchor.
    const Case cases[] = {
        {4, true, QRect(QPoint(440, 260), QPoint(559, 299))}, {3, true, QRect(440, 300, 120, 40)},
        {1, true, QRect(500, 285, 130, 30)},                  {2, true, QRect(370, 285, 130, 30)},
        {4, false, QRect(480, 260, 120, 40)},                 {9, true, QRect(500, 300, 120, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.CalcTooltipRect({500, 300}, {120, 30}, QStringLiteral("Effect Added"), 0, c.direction, c.centred),
                  c.rect)
            << c.direction << c.centred;
}

TEST_F(HookFixture, BalloonsShowTogetherAndHideAllClearsEverything)
{
    SkinAtDpi skin;
    HookTarget owner;
    auto& manager = CTooltipManager::GetInstance();
    // The manager outlives single tests, so anything still showing is cleared before the first
    // check.
    manager.HideAll(&owner);
    EXPECT_FALSE(manager.IsVisible());
    manager.ShowAll({}, &owner);
    EXPECT_FALSE(manager.IsVisible());
    std::vector<TooltipItem> items(2);
    items[0].anchor = {200, 200};
    items[0].bodySize = {100, 30};
    items[0].text = QStringLiteral("Effect Added");
    items[1] = items[0];
    items[1].anchor = {400, 200};
    manager.ShowAll(items, &owner);
    ASSERT_EQ(manager.windows().size(), 2u);
    EXPECT_TRUE(manager.IsVisible());
    EXPECT_TRUE(popupHookState().installed);
    // Without a direction set, the balloon stands centred above its anchor: 400 - 50 = 350 across
    // and 200 - 40 = 160 down, with 10 pixels of arrow under the 30-pixel body.
    EXPECT_EQ(manager.windows()[1]->geometry(), QRect(350, 160, 100, 40));
    const QImage img = renderWidget(*manager.windows()[0]);
    EXPECT_EQ(img.pixelColor(50, 5), colorFromColorref(0x009900));
    manager.HideAll(&owner);
    EXPECT_TRUE(manager.windows().empty());
    EXPECT_FALSE(manager.IsVisible());
    EXPECT_FALSE(popupHookState().installed);
}

TEST(TipWindow, ShowsLanguageFileLineBreaksAndHidesOnRequest)
{
    SkinAtDpi skin;
    CTipWindow tip;
    ShowTooltipWindow(&tip, QPoint(50, 60), QStringLiteral("first\\nsecond"), QString(), 0, 0);
    EXPECT_TRUE(tip.isVisible());
    // The text passed in holds a backslash and the letter n as two characters; the tip turns them
    // into one real line break.
    EXPECT_EQ(tip.text(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(tip.pos(), QPoint(50, 60));
    HideTooltipWindow(&tip);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_FALSE(tip.isPending());
}

TEST(TipWindow, DelayedTipWaitsAndButtonHandlersUseTheCorner)
{
    SkinAtDpi skin;
    CTipWindow tip;
    QWidget button;
    button.setGeometry(30, 40, 20, 10);
    OnShowButtonTooltip(&tip, &button, QStringLiteral("Pick a colour"));
    EXPECT_TRUE(tip.isPending());
    EXPECT_FALSE(tip.isVisible()) << "shown only after 500 ms";
    // Hiding also cancels a tip that is still waiting, so it does not pop up after the pointer has
    // left.
    OnHideButtonTooltip(&tip);
    EXPECT_FALSE(tip.isPending());
    // With no button to place the tip by, the request is dropped and nothing starts waiting.
    OnShowButtonTooltip(&tip, nullptr, QStringLiteral("x"));
    EXPECT_FALSE(tip.isPending());
}

TEST(TooltipManager, BalloonsGoWithTheWindowTheySpeakFor)
{
    SkinAtDpi skin;
    auto& manager = CTooltipManager::GetInstance();
    // Held by pointer so that the test can destroy the owner in the middle, while the manager
    // still has its balloon.
    auto owner = std::make_unique<HookTarget>();
    std::vector<TooltipItem> items(1);
    items[0].anchor = {200, 200};
    items[0].bodySize = {100, 30};
    items[0].text = QStringLiteral("Effect Added");
    manager.ShowAll(items, owner.get());
    ASSERT_EQ(manager.windows().size(), 1u);
    // Closed while its balloon is up: nothing is left to paint after it.
    owner.reset();
    EXPECT_TRUE(manager.windows().empty());
    EXPECT_FALSE(manager.IsVisible());
    EXPECT_FALSE(popupHookState().installed) << "nor a mouse hook for it";
}

// Run by the test below in a process of its own: balloons still up when the
// program ends, as a window leaves them that is gone at its exit.
TEST(BalloonsAtExit, LeftUpByTheProgram)
{
    // In an ordinary run the variable is absent and the test skips itself, so it leaves no
    // balloons behind in the shared process.
    if (qEnvironmentVariableIsEmpty("VELMORA_BALLOONS_AT_EXIT"))
        GTEST_SKIP() << "run by BalloonsAtExit.DoNotEndTheProcessBadly";
    TooltipItem item;
    item.anchor = QPoint(200, 200);
    item.bodySize = QSize(120, 24);
    item.text = QStringLiteral("Drag here");
    // With no owner, no window's end can take these balloons down, so they are still up when the
    // program exits.
    CTooltipManager::GetInstance().ShowAll({item, item}, nullptr);
    ASSERT_TRUE(CTooltipManager::GetInstance().IsVisible());
    // Lets the events queued by showing the balloons run, so the windows have been in use before
    // the exit.
    QCoreApplication::processEvents();
}

TEST(BalloonsAtExit, DoNotEndTheProcessBadly)
{
    QProcess child;
    // Starts from this process's own environment, so that settings such as the display platform
    // reach the child too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_BALLOONS_AT_EXIT"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Runs the same test program again, narrowed to the one test that leaves balloons up.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=BalloonsAtExit.LeftUpByTheProgram")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    // A crash during the shutdown would come after the test itself had passed, so it is the way
    // the process ended that is examined here.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The exit code alone would not do: a child whose test was skipped or not found also returns
    // 0, but then it reports 0 passed tests.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
