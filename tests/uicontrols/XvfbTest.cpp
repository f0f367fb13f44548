// What offscreen cannot show, on a real X server: the test starts Xvfb and
// runs the XvfbChild tests of this program against it.
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CColorPickerTooltipDlg.h"
#include "uicontrols/CCustomTooltipWnd.h"
#include "uicontrols/CMoColorPicker.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/CToolTipDlg.h"
#include "uicontrols/PopupMouseHook.h"
#include "uicontrols/WindowHelpers.h"

#include "common/PrivateXServer.h"

#include <QDir>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool isChild()
{
    return qEnvironmentVariableIsSet("VELMORA_XVFB_CHILD");
}

xcb_connection_t* xConnection();

// Lets the X server map and paint what was shown: every shown top-level
// window is exposed and its expose handled (painted and flushed), then a
// round trip to the server, so it has done all that was asked of it, and
// the events that came meanwhile are run.
void letXCatchUp()
{
    const auto allExposed = [] {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && !w->isExposed())
                return false;
        return true;
    };
    if (!QTest::qWaitFor(allExposed, 20000))
        ADD_FAILURE() << "a shown window was never exposed";
    QCoreApplication::processEvents();
    xcb_connection_t* c = xConnection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QCoreApplication::processEvents();
}

class ColourWindow : public QWidget {
public:
    explicit ColourWindow(QColor c) : colour_(c) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

xcb_connection_t* xConnection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Moves a shown top-level window on the X server behind Qt's back, as a
// window manager does: Qt hears of it only when it next reads its events.
void moveOnTheServer(QWidget& window, QPoint to)
{
    xcb_connection_t* c = xConnection();
    const uint32_t values[] = {uint32_t(to.x()), uint32_t(to.y())};
    xcb_configure_window(c, xcb_window_t(window.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the server has done it
}

// Where the X server has a top-level window's client area.
QPoint serverOrigin(const QWidget& window)
{
    xcb_connection_t* c = xConnection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window.winId()), screen->root, 0, 0), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

// A shown window with a combo of frame sizes in it.
struct ComboWindow {
    explicit ComboWindow(int items)
    {
        main.setGeometry(520, 260, 420, 300);
        combo = new CMoComboBox(&main);
        combo->setGeometry(180, 130, 200, 24);
        for (int i = 0; i < items; ++i)
            combo->addItem(QStringLiteral("%1x%2").arg(1920 - 120 * i).arg(1080 - 60 * i));
        main.show();
        letXCatchUp();
    }
    QWidget main;
    CMoComboBox* combo = nullptr;
};

} // namespace

TEST(UnderXvfb, RunsTheRealWindowSystemChecks)
{
    if (isChild())
        GTEST_SKIP() << "inside the child";
    const PrivateXServer server(QStringLiteral("1024x768"));
    if (!server.ready())
        GTEST_SKIP() << server.why();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VELMORA_XVFB_CHILD"), QStringLiteral("1"));
    // The keyboard library strndup()s names that are not terminated within
    // their buffer; strict string checks would stop the child in Qt's start.
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=XvfbChild.*")});
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    if (!finished)
        child.kill();
    ASSERT_TRUE(finished) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 6 tests")) << output.constData();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.constData();
}

TEST(XvfbChild, TooltipsStayOnTopOnTheMonitorWithoutTakingTheFocus)
{
    if (!isChild())
        GTEST_SKIP() << "runs under Xvfb only";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    SkinAtDpi skin;
    QWidget main;
    main.setGeometry(100, 100, 300, 200);
    main.show();
    main.activateWindow();
    letXCatchUp();
    CToolTipDlg tip;
    tip.SetTipText(QStringLiteral("Position: 0:00:12;05\nDuration: 0:00:03;00"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    tip.ShowAt(QPoint(screen.right() - 10, screen.bottom() - 10));
    letXCatchUp();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_TRUE(screen.contains(tip.frameGeometry())) << "kept on the monitor";
    EXPECT_TRUE(tip.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(tip.isActiveWindow());

    CCustomTooltipWnd callout;
    callout.shaped = true;
    callout.arrowVertical = true;
    callout.arrowOffset = 7;
    callout.arrowSizeX = 16;
    callout.arrowSizeY = 11;
    callout.title = QStringLiteral("Warning");
    callout.text = QStringLiteral("Select a clip first.");
    ResetPopupMouseHookForTesting();
    EnablePopupMouseHook();
    EXPECT_TRUE(callout.Popup(QRect(200, 150, 260, 100)));
    letXCatchUp();
    EXPECT_TRUE(callout.isVisible());
    EXPECT_FALSE(callout.mask().isEmpty()) << "the callout outline is the window's shape";
    // A click in another window of the program closes it.
    controlinput::click(&main, QPoint(20, 20));
    EXPECT_FALSE(callout.isVisible());
    ResetPopupMouseHookForTesting();
}

TEST(XvfbChild, EyedropperSamplesTheScreenAndTheSampleTooltipFollows)
{
    if (!isChild())
        GTEST_SKIP() << "runs under Xvfb only";
    SkinAtDpi skin;
    ResetPopupMouseHookForTesting();
    EnablePopupMouseHook();
    ColourWindow target(QColor(40, 160, 220));
    target.setGeometry(500, 300, 200, 150);
    target.show();
    QWidget main;
    main.setGeometry(50, 50, 400, 300);
    auto* button = new CMoColorPickerButton(&main);
    button->setGeometry(10, 10, 60, 24);
    main.show();
    letXCatchUp();
    CMoColorPicker* picker = button->picker();
    // On X11 the picker reads the screen itself, not its own window.
    const QPoint at = target.mapToGlobal(QPoint(100, 75));
    picker->SampleScreenColor(at);
    letXCatchUp();
    EXPECT_EQ(picker->sampleTooltip()->sampleColor(), platform::makeColorref(40, 160, 220));
    EXPECT_EQ(button->GetColor(), platform::makeColorref(40, 160, 220));
    EXPECT_TRUE(picker->sampleTooltip()->isVisible());
    EXPECT_EQ(picker->sampleTooltip()->pos(), QPoint(at.x() + 20, at.y() - 10)) << "beside the cursor";
    const QImage shown = picker->sampleTooltip()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(10, 20), QColor(40, 160, 220)) << "the swatch shows the sample";
    ResetPopupMouseHookForTesting();
}

// On the real window system the list of a combo whose current row is far
// down still drops just below the combo, where the screen shows it.
TEST(XvfbChild, AComboListOpensBelowItsComboOnScreen)
{
    if (!isChild())
        GTEST_SKIP() << "runs under Xvfb only";
    SkinAtDpi skin;
    ComboWindow window(12);
    QWidget& main = window.main;
    CMoComboBox* combo = window.combo;
    // Opens the list on that row, hands it to the check, and closes it.
    const auto opened = [&](int current, const std::function<void(const QWidget&)>& check) {
        SCOPED_TRACE(current);
        combo->setCurrentIndex(current);
        combo->showPopup();
        letXCatchUp();
        const QWidget* popup = combo->listBox()->window();
        EXPECT_TRUE(popup->isVisible());
        if (popup->isVisible())
            check(*popup);
        combo->hidePopup();
        letXCatchUp();
    };
    for (int current : {0, 6, 11})
        opened(current, [&](const QWidget& popup) {
            EXPECT_EQ(popup.frameGeometry().topLeft(), combo->mapToGlobal(QPoint(0, combo->height())));
        });

    // The window manager has put the window elsewhere and Qt has not heard
    // yet: the list still opens under the combo where the screen shows it.
    for (int current : {0, 6}) {
        const QPoint to = current == 0 ? QPoint(140, 90) : QPoint(300, 200);
        moveOnTheServer(main, to);
        opened(current, [&](const QWidget& popup) {
            EXPECT_EQ(serverOrigin(popup), to + combo->geometry().bottomLeft() + QPoint(0, 1));
        });
    }
}

// A dialog opens over the window it belongs to where the screen shows that
// window, even while Qt's account of its place or frame is behind.
TEST(XvfbChild, ADialogIsCentredOverItsOwnerWhereTheServerHasIt)
{
    if (!isChild())
        GTEST_SKIP() << "runs under Xvfb only";
    QWidget owner(nullptr, Qt::FramelessWindowHint);
    owner.setGeometry(520, 260, 420, 300);
    owner.show();
    letXCatchUp();
    QWidget dialog(&owner, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.resize(200, 100);
    moveOnTheServer(owner, QPoint(100, 80));
    CenterWindowOver(&dialog, &owner);
    const QPoint off = dialog.geometry().center() - QRect(QPoint(100, 80), owner.size()).center();
    EXPECT_LE(std::abs(off.x()), 1) << dialog.pos().x();
    EXPECT_LE(std::abs(off.y()), 1) << dialog.pos().y();
}

// A pointer's place comes from the X server; the combo takes it as inside
// where the server has the combo, also before Qt has heard of a move.
TEST(XvfbChild, AComboTellsAPointOnItWhereTheServerHasIt)
{
    if (!isChild())
        GTEST_SKIP() << "runs under Xvfb only";
    SkinAtDpi skin;
    ComboWindow window(1);
    QWidget& main = window.main;
    CMoComboBox* combo = window.combo;
    const QPoint before = combo->mapToGlobal(combo->rect().center());
    EXPECT_TRUE(combo->ContainsPoint(before));
    const QPoint to(140, 90);
    moveOnTheServer(main, to);
    EXPECT_TRUE(combo->ContainsPoint(to + combo->geometry().center()));
    EXPECT_FALSE(combo->ContainsPoint(before)) << "the combo is no longer there";
}

// A number field's range warning stands at the field's top-right corner
// where the screen shows the field, also before Qt has heard of a move.
TEST(XvfbChild, ARangeTipStandsBesideItsFieldWhereTheServerHasIt)
{
    if (!isChild())
        GTEST_SKIP() << "runs under Xvfb only";
    SkinAtDpi skin;
    QWidget dialog;
    dialog.setGeometry(520, 260, 420, 300);
    auto* field = new QLineEdit(&dialog);
    field->setGeometry(120, 80, 60, 22);
    dialog.show();
    letXCatchUp();
    CTipWindow tip;
    const QString text = QStringLiteral("Please enter a number between 16 and 4096");
    ShowTooltipBesideField(&tip, field, text);
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.geometry().topLeft(), field->mapToGlobal(QPoint(field->width(), 0)));
    HideTooltipWindow(&tip);

    const QPoint to(100, 80);
    moveOnTheServer(dialog, to);
    ShowTooltipBesideField(&tip, field, text);
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.geometry().topLeft(), to + field->geometry().topRight() + QPoint(1, 0));
    HideTooltipWindow(&tip);
}
