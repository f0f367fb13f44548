// Global hotkeys as X key grabs, against an Xvfb server the test starts.
#include "platform/MessageEvent.h"
#include "platform/X11Hotkeys.h"

#include "common/XvfbServer.h"

#include <QCoreApplication>
#include <QThread>

#include <memory>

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
        x_ = std::make_unique<XvfbServer>();
        if (!x_->ready())
            GTEST_SKIP() << x_->why();
        display_ = x_->display();
        other_ = x_->connection();
    }

    // Another client's grab; true when the server granted it.
    bool otherGrabs(std::uint16_t mask, std::uint32_t keysym) { return x_->grab(mask, keysym); }
    void otherUngrabs(std::uint16_t mask, std::uint32_t keysym) { x_->ungrab(mask, keysym); }
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(other_, xcb_get_input_focus(other_), nullptr)); }
    void tap(std::uint32_t keysym)
    {
        const std::uint8_t code = x_->keycode(keysym);
        xcb_test_fake_input(other_, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(other_, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }
    void press(std::uint32_t keysym, bool down)
    {
        xcb_test_fake_input(other_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, x_->keycode(keysym), XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_aux_sync();
    }
    // Runs the events until the owner has heard `count` hotkeys in all.
    // The keys of a step are sent in order and the last of each step is a
    // hotkey: once it has come, so has every key before it.
    template <typename Owner>
    bool heard(const Owner& owner, std::size_t count)
    {
        for (int i = 0; i < 2000 && owner.ids.size() < count; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return owner.ids.size() >= count;
    }

    std::unique_ptr<XvfbServer> x_;
    QString display_;
    xcb_connection_t* other_ = nullptr;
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
    ASSERT_TRUE(heard(owner, 1));
    EXPECT_EQ(owner.ids, (std::vector<std::intptr_t>{5001}));
    // F10 without Ctrl is not the hotkey.
    tap(XK_F10);
    press(XK_Control_L, true);
    tap(XK_F10);
    ASSERT_TRUE(heard(owner, 2));
    press(XK_Control_L, false);
    EXPECT_EQ(owner.ids, (std::vector<std::intptr_t>{5001, 5002}));
    // NumLock on: the lock variant of the grab takes the press.
    tap(XK_Num_Lock);
    tap(XK_F9);
    ASSERT_TRUE(heard(owner, 3));
    tap(XK_Num_Lock);
    // One more press heard: nothing came between, the F10 alone included.
    tap(XK_F9);
    ASSERT_TRUE(heard(owner, 4));
    EXPECT_EQ(owner.ids, (std::vector<std::intptr_t>{5001, 5002, 5001, 5001}));
    // Unregistered keys go back to the desktop.
    hotkeys.Unregister(5001);
    EXPECT_TRUE(otherGrabs(0, XK_F9));
    hotkeys.UnregisterAll();
    EXPECT_TRUE(otherGrabs(XCB_MOD_MASK_CONTROL, XK_F10));
}

} // namespace
