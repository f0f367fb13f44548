// The application object's services that the settings use.
#include "RecorderTestSupport.h"

#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderTexts.h"
#include "platform/IniProfile.h"
#include "platform/Trace.h"
#include "platform/X11Hotkeys.h"
#include "uicontrols/artwork/RecorderSkinPictureTable.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

using namespace recorder;

namespace {

// Gives each application a world of its own: program folder, store and sysfs tree lie in the
// temporary home, and the mounted volumes are those the test names. Hotkeys are not connected, so
// no X server is needed.
class CaptureApp : public ::testing::Test, public RecorderFixture {
protected:
    CaptureAppSetup setup(std::vector<platform::MountedVolume> volumes = {})
    {
        CaptureAppSetup s;
        s.programFolder = home.file(QStringLiteral("program"));
        s.services = services();
        // Captured by value, as the application calls this after setup() has returned and its
        // parameter is gone.
        s.volumes = [volumes] { return volumes; };
        s.sysfsRoot = home.file(QStringLiteral("sys"));
        s.connectHotkeys = false;
        return s;
    }
};

// The modifier code is a numbered list of combinations and not a set of bits: Ctrl is 1, Shift 2
// and Alt 3, then Ctrl+Shift 4, Ctrl+Alt 5, Shift+Alt 6 and all three 7. Key names are matched
// without regard to case, as "f9" shows. "None" leaves the hotkey without a key but keeps its
// modifiers.
TEST_F(CaptureApp, HotkeysFromTheirStoredSwitchesAndNames)
{
    struct Case { int ctrl, shift, alt; const char* name; RecorderHotkey expected; };
    const Case cases[] = {
        {0, 0, 0, "F9", {XK_F9, true, 0}},
        {1, 0, 0, "f9", {XK_F9, true, 1}},
        {0, 1, 0, "A", {XK_A, true, 2}},
        {0, 0, 1, "7", {XK_7, true, 3}},
        {1, 1, 0, "F12", {XK_F12, true, 4}},
        {1, 0, 1, "Print Screen", {XK_Print, true, 5}},
        {0, 1, 1, "None", {0, false, 6}},
        {1, 1, 1, "F1", {XK_F1, true, 7}},
    };
    for (const Case& c : cases) {
        // An application saves its options when it is destroyed, so a later case can start with
        // the values of an earlier one. That is why each case sets all three switches and the
        // name.
        CPixaltoCaptureApp app(setup());
        {
            COptionsGroupLock<CHotkeyOptions> h(app.GetOptions()->GetHotkeyOptions());
            h->SetHotkeySaveCtrl(c.ctrl);
            h->SetHotkeySaveShift(c.shift);
            h->SetHotkeySaveAlt(c.alt);
            h->SetHotkeySaveKey(QString::fromLatin1(c.name));
        }
        // The hotkeys are worked out from the options in this call, so it has to follow the
        // changes; the block above has released the group by then.
        app.UpdateHotkeys();
        const RecorderHotkey& k = app.SaveHotkey();
        EXPECT_EQ(k.keysym, c.expected.keysym) << c.name;
        EXPECT_EQ(k.hasKey, c.expected.hasKey) << c.name;
        EXPECT_EQ(k.modifierCode, c.expected.modifierCode) << c.name;
        // Only the save hotkey was changed, so the start hotkey must still have its default F9.
        EXPECT_EQ(app.StartHotkey().keysym, std::uint32_t(XK_F9));
    }
    // Without an X display there is nothing to register with; a hotkey
    // without a key is never registered.
    QObject window;
    EXPECT_FALSE(RegisterRecorderHotKey(nullptr, &window, kHotkeyStartId, true, 0, XK_F9));
    platform::X11Hotkeys none(QStringLiteral(":987"));
    EXPECT_FALSE(RegisterRecorderHotKey(&none, &window, kHotkeyStartId, false, 1, 0));
    // The way back from the table above: code 5 stands for Ctrl and Alt, and code 0 for no
    // modifiers.
    EXPECT_EQ(HotkeyModifiersOfCode(5), unsigned(platform::HotkeyControl | platform::HotkeyAlt));
    EXPECT_EQ(HotkeyModifiersOfCode(0), 0u);
}

// The volume that holds the path decides. Network volumes are known by their file system type,
// such as nfs4, cifs or fuse.sshfs, and removable ones by the sysfs flag of their disk. The root
// volume is on the partition sda1, while the flag belongs to the whole disk sda.
TEST_F(CaptureApp, NetworkAndUsbPathsByTheirDevice)
{
    // A fake sysfs: sdb is a removable stick, sda a fixed disk.
    writeTestFile(home.file(QStringLiteral("sys/block/sda/removable")), "0\n");
    writeTestFile(home.file(QStringLiteral("sys/block/sdb/removable")), "1\n");
    CPixaltoCaptureApp app(setup({{"/", "/dev/sda1", "ext4"},
                                  {"/media/stick", "/dev/sdb", "vfat"},
                                  {"/mnt/share", "server:/export", "nfs4"},
                                  {"/mnt/smb", "//server/share", "cifs"},
                                  {"/mnt/ssh", "user@host:", "fuse.sshfs"}}));
    struct Case { const char* path; bool warn; };
    // Mount points match by whole folder names: "/media/sticky" begins with the same letters as
    // "/media/stick" but lies on the root volume, so it gives no warning. An empty path gives none
    // either.
    const Case cases[] = {
        {"", false},
        {"/home/user/Videos", false},
        {"/media/stick/rec", true},
        {"/media/sticky", false},
        {"/mnt/share/a", true},
        {"/mnt/smb", true},
        {"/mnt/ssh/x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.IsNetworkOrUsbPath(QString::fromLatin1(c.path)), c.warn) << c.path;
    // A path on no known volume counts as one to warn about.
    CPixaltoCaptureApp bare(setup({{"/media/stick", "/dev/sdb", "vfat"}}));
    EXPECT_TRUE(bare.IsNetworkOrUsbPath(QStringLiteral("/home/user")));
}

TEST_F(CaptureApp, FoldersSkinAndLanguageFile)
{
    CDpiHelper::SetDpiForTesting(150, 150);
    CaptureAppSetup s = setup();
    // With no skin folder given, the application works one out from its program folder and the
    // DPI, here the folder for class 150.
    s.services.skinFolder.clear();
    CPixaltoCaptureApp app(s);
    EXPECT_EQ(app.GetLanguageFile(), home.file(QStringLiteral("program/Languages/videorecorder.ini")));
    EXPECT_EQ(app.GetSkinFolder(), home.file(QStringLiteral("program/theme/Dark/150/")));
    QImage close(20, 10, QImage::Format_ARGB32);
    close.fill(Qt::red);
    // QImage::save does not create folders, so the folder has to be there first.
    QDir().mkpath(app.GetSkinFolder());
    ASSERT_TRUE(close.save(app.GetSkinFolder() + QStringLiteral("Dialog_Close.png")));
    app.LoadSkinPictures();
    // The size is that of the whole picture, with both frames in it, and not of a single frame.
    EXPECT_EQ(app.GetTwoStateButtonSkin().GetSize(), QSize(20, 10));
    EXPECT_EQ(app.GetTwoStateButtonSkin().frameCount, 2);
    // No such picture was written. Its slot stays empty, and the other pictures load all the same.
    EXPECT_TRUE(app.GetMessageBoxIcon().bitmap.isNull());
    EXPECT_EQ(app.GetSmallUiFont().pixelSize(), CDpiHelper::ScaleYStep(14));
}

// The painted theme beside the test program: every picture the recorder
// reads is there in every DPI class, and the app loads them when made.
TEST_F(CaptureApp, TheBuiltThemeHoldsEveryRecorderPicture)
{
    struct Picture {
        const char* file;
        int frames;
    };
    // The macro turns each row of the skin's picture table into a file name and a frame count, so
    // a picture added to that table is checked here without further work. The rows after it are
    // listed by hand.
    const std::vector<Picture> pictures = {
#define RECORDER_PICTURE(name, file, frames, horizontal) {file, frames},
        VELMORA_RECORDER_SKIN_PICTURES(RECORDER_PICTURE)
#undef RECORDER_PICTURE
        {"Dialog_Close.png", 2}, {"ComboBox_Arrow.png", 3}, {"Watermark_Position.png", 4},
        {"Msg_Error.png", 1}, {"Msg_Warning.png", 1}, {"Watermark_Opacity_Demo.png", 1},
    };
    const QString theme = QCoreApplication::applicationDirPath() + QStringLiteral("/theme/Dark/");
    for (int dpiClass : {100, 125, 150, 200})
        for (const Picture& p : pictures) {
            const QImage image(theme + QString::number(dpiClass) + QLatin1Char('/') + QLatin1String(p.file));
            // This has to stop the test: a picture that failed to load has width 0, which divides
            // evenly by any frame count and would pass the next check.
            ASSERT_FALSE(image.isNull()) << dpiClass << " " << p.file;
            // A remainder would leave the frames without a whole number of pixels each.
            EXPECT_EQ(image.width() % p.frames, 0) << dpiClass << " " << p.file;
        }
    // The launcher's icon, named as the desktop entry names it.
    EXPECT_EQ(QImage(QCoreApplication::applicationDirPath() + QStringLiteral("/theme/pixalto-velmora-recorder.png")).size(),
              QSize(256, 256));

    CaptureAppSetup s = setup();
    s.programFolder = QCoreApplication::applicationDirPath();
    s.services.skinFolder.clear();
    CPixaltoCaptureApp app(s);
    for (const SkinPicture* loaded : {&app.GetTwoStateButtonSkin(), &app.GetThreeStateButtonSkin(),
                                      &app.GetFourStateButtonSkin(), &app.GetMessageBoxIcon(), &app.GetMessageBoxImage(),
                                      &app.GetSliderLeftImage(), &app.GetSliderRightImage(), &app.GetSliderHeadImage()})
        EXPECT_FALSE(loaded->bitmap.isNull());
    EXPECT_EQ(app.GetFourStateButtonSkin().frameCount, 4);
}

// The destructor does the saving, so the store is read after the block. Only groups that were
// asked for are written: the record options are there with 77, while WebCamSize belongs to a group
// this test never touched and has no stored value.
TEST_F(CaptureApp, ExitSavesTheMadeGroups)
{
    {
        CPixaltoCaptureApp app(setup());
        COptionsGroupLock<CRecordOptions>(app.GetOptions()->GetRecordOptions())->SetLastSrcX(77);
    }
    EXPECT_EQ(stored("LastSrcX")->dword, 77u);
    EXPECT_FALSE(stored("WebCamSize").has_value());
}

// The settings' file cannot be written (its folder is taken by a plain
// file, which stops root too): the save says so, and the log says why.
TEST_F(CaptureApp, SettingsThatCannotBeSavedSayWhyInTheLog)
{
    // Static, so that the lambda below can reach it without a capture. It keeps its content
    // between runs in one process and is therefore emptied first.
    static QStringList traced;
    traced.clear();
    platform::setTraceSink([](const QString& line) { traced << line; });
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kerbo Systems");
    {
        CPixaltoCaptureApp app(setup());
        COptionsGroupLock<CRecordOptions>(app.GetOptions()->GetRecordOptions())->SetLastSrcX(78);
        // The application is made while the folder is still usable; only then does a plain file
        // take the folder's place, so that it is the save that fails.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(writeTestFile(folder, "not a folder"));
        EXPECT_FALSE(app.SaveOptions());
        // With the file out of the way, the save in the destructor can create the folder and
        // succeed.
        ASSERT_TRUE(QFile::remove(folder));
    }
    // The sink stays in place until the application is gone, so that lines traced during its exit
    // are collected too.
    platform::setTraceSink(nullptr);
    EXPECT_TRUE(traced.join(u'\n').contains(QStringLiteral("could not be saved: Cannot create the folder %1").arg(folder)))
        << traced.join(u'\n').toStdString();
    EXPECT_EQ(stored("LastSrcX")->dword, 78u) << "a run that could not save at its end tries again at exit";
}

TEST(RecorderTexts, LanguageFileLookups)
{
    TempHome home;
    const QString file = home.file(QStringLiteral("Languages/videorecorder.ini"));
    const QByteArray longValue(700, 'x');
    writeTestFile(file, "[Options]\nIDS_TITLE=Einstellungen\nIDS_EMPTY=\nIDS_LONG=" + longValue + "\n");
    // The INI reader keeps what it has read, so the cache is emptied for the lookups to see the
    // file just written.
    platform::IniProfile::clearCache();
    EXPECT_EQ(LoadLanguageString("Options", "IDS_TITLE", "Options", file), QStringLiteral("Einstellungen"));
    // A key with an empty value counts as found, so the result is the empty text and not the
    // default. The default is for a missing key or a missing file.
    EXPECT_EQ(LoadLanguageString("Options", "IDS_EMPTY", "Default", file), QString());
    // Values are cut at 599 characters, here from 700.
    EXPECT_EQ(LoadLanguageString("Options", "IDS_LONG", "Default", file), QString(599, QLatin1Char('x')));
    EXPECT_EQ(LoadLanguageString("Options", "IDS_MISSING", "Default", file), QStringLiteral("Default"));
    EXPECT_EQ(LoadLanguageString("Options", "IDS_TITLE", "Default", home.file(QStringLiteral("none.ini"))),
              QStringLiteral("Default"));
}

TEST(RecorderTexts, ElapsedTime)
{
    // The hours are not wrapped into days and get a third digit when they need it: 360000 / 3600 =
    // 100.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "00:00:00"}, {59, "00:00:59"}, {61, "00:01:01"}, {3600, "01:00:00"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(FormatElapsedTime(seconds), QString::fromLatin1(text)) << seconds;
}

} // namespace
