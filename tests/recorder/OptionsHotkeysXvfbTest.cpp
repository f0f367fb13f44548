// The options dialog's hotkey check against a real X server.
#include "RecorderTestSupport.h"
#include "common/XvfbServer.h"

#include "recorder/COptionDlg.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CPixcapDlg.h"

#include <QPushButton>
#include <gtest/gtest.h>

#define XK_MISCELLANY
#include <X11/keysymdef.h>

using namespace recorder;

namespace {

// Runs the options dialog and the main window against a test X server and asks that server which
// hotkeys are held. The XvfbServer object plays another program: its grab() returning true shows
// that a key was free, false that someone else has it. Tests skip when no server comes up. This
// chooser keeps the message texts and answers IDOK at once, so a click on OK returns to the test
// instead of waiting for a user.
class CountingChoosers : public IRecorderChoosers {
public:
    QStringList messages;
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice&) override { return {}; }
    std::optional<unsigned> ChooseColour(QWidget*, unsigned) override { return {}; }
    int ShowMessage(QWidget*, const QString& text, int, int, QSize) override
    {
        messages << text;
        return dialogresult::IDOK;
    }
};

class OptionsUnderXvfb : public ::testing::Test, public RecorderFixture {
protected:
    // The application on the test's X server.
    CaptureAppSetup setupOn(const XvfbServer& x) const
    {
        CaptureAppSetup s;
        s.programFolder = QCoreApplication::applicationDirPath();
        s.services = services();
        s.volumes = [] { return std::vector<platform::MountedVolume>{{"/", "/dev/sda1", "ext4"}}; };
        s.sysfsRoot = home.file(QStringLiteral("sys"));
        // The same server as the test's own grabs; on another display the two would never collide.
        s.display = x.display();
        return s;
    }
};

TEST_F(OptionsUnderXvfb, ATakenStartHotkeyKeepsTheDialogOpenAndLeavesNoGrab)
{
    XvfbServer x;
    if (!x.ready())
        GTEST_SKIP() << x.why();
    CPixaltoCaptureApp app(setupOn(x));
    ASSERT_NE(app.Hotkeys(), nullptr);
    {
        // The block ends h before the dialog is made. Only the modifiers change, so the key itself
        // stays F9, as the expected message shows.
        COptionsGroupLock<CHotkeyOptions> h(app.GetOptions()->GetHotkeyOptions());
        h->SetHotkeyStartCtrl(1);
        h->SetHotkeyStartShift(1);
    }
    const std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    ASSERT_TRUE(x.grab(ctrlShift, XK_F9));
    CountingChoosers choosers;
    COptionDlg dialog({&app, &choosers});
    dialog.show();
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(choosers.messages,
              QStringList{"Start/Resume/Pause hotkey (Ctrl +Shift +F9)\nThese hotkeys are registered to another program. "
                          "Please change the default hotkeys."});
    // Free now: OK goes through and neither key stays grabbed by us.
    x.ungrab(ctrlShift, XK_F9);
    dialog.okButton()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), dialogresult::IDOK);
    // A grab left over from either click would make this fail.
    EXPECT_TRUE(x.grab(ctrlShift, XK_F9));
    EXPECT_TRUE(x.grab(0, XK_F10));
    // The program's own code for Ctrl with Shift, not the X mask, which would be 5 (4 | 1).
    EXPECT_EQ(app.StartHotkey().modifierCode, 4);
}

} // namespace

TEST_F(OptionsUnderXvfb, TheMainWindowLetsTheHotkeysGoWhileTheOptionsAreOpen)
{
    XvfbServer x;
    if (!x.ready())
        GTEST_SKIP() << x.why();
    CPixaltoCaptureApp app(setupOn(x));
    ASSERT_NE(app.Hotkeys(), nullptr);
    MainWindowServices services;
    services.watchDevices = false;
    services.webcams = [] { return std::vector<std::pair<QString, QString>>{}; };
    services.microphones = [] { return std::vector<platform::AudioSource>{}; };
    // Stays false if OnOptions never calls runOptions, so the check below fails then too.
    bool freeWhileOpen = false;
    services.runOptions = [&] {
        freeWhileOpen = x.grab(0, XK_F9) && x.grab(0, XK_F10);
        // Given back before returning, or the window could not take F10 again afterwards.
        x.ungrab(0, XK_F9);
        x.ungrab(0, XK_F10);
        // A new start key chosen in the dialog.
        COptionsGroupLock<CHotkeyOptions> h(app.GetOptions()->GetHotkeyOptions());
        h->SetHotkeyStartKey(QStringLiteral("F8"));
    };
    CPixcapDlg window(&app, services);
    window.RegisterHotkeys();
    EXPECT_FALSE(x.grab(0, XK_F9));
    window.OnOptions();
    EXPECT_TRUE(freeWhileOpen);
    EXPECT_FALSE(x.grab(0, XK_F8));
    EXPECT_FALSE(x.grab(0, XK_F10));
    // Free only if the window took its keys from the changed options after runOptions returned.
    EXPECT_TRUE(x.grab(0, XK_F9));
    x.ungrab(0, XK_F9);
}
