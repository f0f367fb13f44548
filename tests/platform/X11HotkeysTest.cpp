// Global hotkeys as X key grabs, against an Xvfb server the test starts.
#include "platform/MessageEvent.h"
#include "platform/X11Hotkeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

using namespace platform;

namespace {

TEST(HotkeyNames, KeyNamesBecomeKeysyms)
{
    struct Case { const char* name; std::uint32_t keysym; };
    const Case cases[] = {
        {"F1", XK_F1}, {"F9", XK_F9}, {"f9", XK_F9}, {"F12", XK_F12}, {"F13", 0}, {"F0", 0},
        {"A", XK_A}, {"a", XK_A}, {"7", XK_7}, {"Print Screen", XK_Print}, {"None", 0}, {"", 0}, {"Fx", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeysymForKeyName(QString::fromLatin1(c.name)), c.keysym) << c.name;
}

TEST(HotkeyNames, EachGrabCoversTheLockVariants)
{
    const std::vector<std::uint16_t> masks = GrabMasksFor(HotkeyControl | HotkeyShift);
    const std::uint16_t base = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    EXPECT_EQ(masks, (std::vector<std::uint16_t>{base, std::uint16_t(base | XCB_MOD_MASK_LOCK),
                                                 std::uint16_t(base | XCB_MOD_MASK_2),
                                                 std::uint16_t(base | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}));
    EXPECT_EQ(GrabMasksFor(HotkeyAlt).front(), XCB_MOD_MASK_1);
    EXPECT_EQ(GrabMasksFor(0).front(), 0);
}

TEST(HotkeyNames, NoDisplayMeansNoHotkeys)
{
    X11Hotkeys hotkeys(QStringLiteral(":987"));
    EXPECT_FALSE(hotkeys.available());
    QObject owner;
    EXPECT_FALSE(hotkeys.Register(&owner, 5001, 0, XK_F9));
    EXPECT_FALSE(hotkeys.Probe(0, XK_F9));
}

// An Xvfb server for one test, skipped when it cannot start.
class XServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        int n = 150 + int(QCoreApplication::applicationPid() % 100);
        while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            ++n;
        display_ = QStringLiteral(":%1").arg(n);
        server_.start(xvfb, {display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x240x24"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(5000))
            GTEST_SKIP() << "Xvfb did not start";
        for (int i = 0; i < 100 && !other_; ++i) {
            QThread::msleep(50);
            xcb_connection_t* c = xcb_connect(display_.toLatin1().constData(), nullptr);
            if (c && !xcb_connection_has_error(c))
                other_ = c;
            else if (c)
                xcb_disconnect(c);
        }
        if (!other_)
            GTEST_SKIP() << "Xvfb did not come up";
        root_ = xcb_setup_roots_iterator(xcb_get_setup(other_)).data->root;
    }
    void TearDown() override
    {
        if (other_)
            xcb_disconnect(other_);
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000))
                server_.kill();
        }
    }

    std::uint8_t keycode(std::uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(other_);
        auto* reply = xcb_get_keyboard_mapping_reply(
            other_, xcb_get_keyboard_mapping(other_, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
        std::uint8_t found = 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(reply) && !found; ++i)
            if (syms[i] == keysym)
                found = std::uint8_t(setup->min_keycode + i / reply->keysyms_per_keycode);
        free(reply);
        return found;
    }
    // Another client's grab; true when the server granted it.
    bool otherGrabs(std::uint16_t mask, std::uint32_t keysym)
    {
        xcb_generic_error_t* e = xcb_request_check(
            other_, xcb_grab_key_checked(other_, 1, root_, mask, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        free(e);
        return e == nullptr;
    }
    void otherUngrabs(std::uint16_t mask, std::uint32_t keysym)
    {
        xcb_ungrab_key(other_, keycode(keysym), root_, mask);
        xcb_flush(other_);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(other_, xcb_get_input_focus(other_), nullptr)); }
    void tap(std::uint32_t keysym)
    {
        const std::uint8_t code = keycode(keysym);
        xcb_test_fake_input(other_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(other_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }
    void press(std::uint32_t keysym, bool down)
    {
        xcb_test_fake_input(other_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }
    void letEventsArrive()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }

    QProcess server_;
    QString display_;
    xcb_connection_t* other_ = nullptr;
    xcb_window_t root_ = 0;
};

class HotkeyOwner : public QObject {
public:
    std::vector<std::intptr_t> ids;
    bool event(QEvent* e) override
    {
        if (e->type() == MessageEvent::eventType()) {
            auto* m = static_cast<MessageEvent*>(e);
            if (m->id() == kHotkeyMessage)
                ids.push_back(m->wParam());
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(XServer, AKeyHeldByAnotherClientIsRefusedAndNothingStaysGrabbed)
{
    X11Hotkeys hotkeys(display_);
    ASSERT_TRUE(hotkeys.available());
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    ASSERT_TRUE(otherGrabs(ctrlShift | XCB_MOD_MASK_2, XK_F9));
    HotkeyOwner owner;
    EXPECT_FALSE(hotkeys.Probe(HotkeyControl | HotkeyShift, XK_F9));
    EXPECT_FALSE(hotkeys.Register(&owner, 5001, HotkeyControl | HotkeyShift, XK_F9));
    // The variants our refused grab had taken were given back.
    EXPECT_TRUE(otherGrabs(ctrlShift, XK_F9));
    otherUngrabs(ctrlShift, XK_F9);
    otherUngrabs(ctrlShift | XCB_MOD_MASK_2, XK_F9);
    // Free again: the probe succeeds and leaves the key to others.
    EXPECT_TRUE(hotkeys.Probe(HotkeyControl | HotkeyShift, XK_F9));
    EXPECT_TRUE(otherGrabs(ctrlShift, XK_F9));
    otherUngrabs(ctrlShift, XK_F9);
    // No key is never grabbed (that would be every key).
    EXPECT_FALSE(hotkeys.Probe(HotkeyControl, 0));
    EXPECT_FALSE(hotkeys.Register(&owner, 5002, HotkeyControl, 0));
    EXPECT_TRUE(otherGrabs(XCB_MOD_MASK_CONTROL, XK_A));
}

TEST_F(XServer, PressesReachTheOwnerAsTheirIdAlsoWithNumLock)
{
    X11Hotkeys hotkeys(display_);
    HotkeyOwner owner;
    ASSERT_TRUE(hotkeys.Register(&owner, 5001, 0, XK_F9));
    ASSERT_TRUE(hotkeys.Register(&owner, 5002, HotkeyControl, XK_F10));
    tap(XK_F9);
    letEventsArrive();
    EXPECT_EQ(owner.ids, (std::vector<std::intptr_t>{5001}));
    // F10 without Ctrl is not the hotkey.
    tap(XK_F10);
    press(XK_Control_L, true);
    tap(XK_F10);
    press(XK_Control_L, false);
    letEventsArrive();
    EXPECT_EQ(owner.ids, (std::vector<std::intptr_t>{5001, 5002}));
    // NumLock on: the lock variant of the grab takes the press.
    tap(XK_Num_Lock);
    tap(XK_F9);
    tap(XK_Num_Lock);
    letEventsArrive();
    EXPECT_EQ(owner.ids, (std::vector<std::intptr_t>{5001, 5002, 5001}));
    // Unregistered keys go back to the desktop.
    hotkeys.Unregister(5001);
    EXPECT_TRUE(otherGrabs(0, XK_F9));
    hotkeys.UnregisterAll();
    EXPECT_TRUE(otherGrabs(XCB_MOD_MASK_CONTROL, XK_F10));
}

} // namespace
