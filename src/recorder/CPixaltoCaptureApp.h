#pragma once

#include "recorder/CDriveList.h"
#include "recorder/COptions.h"
#include "uicontrols/SkinPicture.h"

#include <QFont>
#include <QString>
#include <memory>

namespace platform {
class X11Hotkeys;
}

namespace recorder {

// The recorder's hotkey ids, posted as the hotkey message's wParam.
constexpr int kHotkeyStartId = 5001;
constexpr int kHotkeySaveId = 5002;

// The recorder's fixed theme colours (0x00BBGGRR).
namespace theme {
constexpr unsigned kGroupTitleDark = 0x1C100E;
constexpr unsigned kGroupTitleLight = 0xDFD8CE;
constexpr unsigned kPageBackground = 0x2B251E;
constexpr unsigned kLabelText = 0xB5B0AA;
constexpr unsigned kComboBack = 0x201A14;
} // namespace theme

// One recording hotkey as the settings describe it.
struct RecorderHotkey {
    std::uint32_t keysym = 0;
    bool hasKey = false;
    int modifierCode = 0; // 0 none, 1 Ctrl, 2 Shift, 3 Alt, 4 Ctrl+Shift, 5 Ctrl+Alt, 6 Shift+Alt, 7 all
};

// The modifier code of three switches.
int HotkeyModifierCode(bool ctrl, bool shift, bool alt);
// The hotkey layer's modifier flags of a modifier code.
unsigned HotkeyModifiersOfCode(int modifierCode);

// Registers a recording hotkey for the window.  Nothing is registered for
// a hotkey without a key, whatever its modifiers.  False when it could not
// be registered.
bool RegisterRecorderHotKey(platform::X11Hotkeys* hotkeys, QObject* window, int id, bool hasKey,
                            int modifierCode, std::uint32_t keysym);

// The recorder lays out and captures in physical pixels: called before its
// QApplication exists, it turns Qt's high-DPI scaling off.
void DisableHighDpiScaling();

// How the application object is made; tests fill what they fake.
struct CaptureAppSetup {
    QString programFolder;                      // empty: the running program's
    QString subkey = kRecorderSubKey;
    RecorderServices services;
    CDriveList::VolumeLister volumes;           // empty: the system's
    QString sysfsRoot = QStringLiteral("/sys");
    bool connectHotkeys = true;                 // false: no X connection at all
    QString display;                            // empty: $DISPLAY
};

// The recorder's application object, as far as its settings use it: the
// option store, texts, folders, skin, theme, hotkeys and the drive list.
class CPixaltoCaptureApp {
public:
    explicit CPixaltoCaptureApp(CaptureAppSetup setup = {});
    // Saves every made group, then frees the store.
    ~CPixaltoCaptureApp();
    CPixaltoCaptureApp(const CPixaltoCaptureApp&) = delete;
    CPixaltoCaptureApp& operator=(const CPixaltoCaptureApp&) = delete;

    COptions* GetOptions() { return options_.get(); }
    // Writes every option group; false (each failure traced) when one
    // could not be written.  The destructor saves only when this has not
    // succeeded.
    bool SaveOptions();
    // Drops the caller's reference; the group lives on in its other holders.
    static void ReleaseOptionHolder(OptionsHolderRef& ref) { ref.reset(); }

    QString GetLanguageFile() const;
    QString GetProgramFolder() const { return programFolder_; }
    // The theme folder of the current DPI class, ending in '/'.
    QString GetSkinFolder() const;

    // Reads the pictures the settings windows draw; missing files give none.
    void LoadSkinPictures();
    // The skin's folder of this DPI class beside a program in programFolder.
    static QString DefaultSkinFolder(const QString& programFolder);
    // A picture of the skin, its alpha premultiplied; empty when unreadable.
    static SkinPicture ReadSkinPicture(const QString& path, int frames);
    const SkinPicture& GetTwoStateButtonSkin() const { return closeButton_; }
    const SkinPicture& GetThreeStateButtonSkin() const { return comboArrow_; }
    const SkinPicture& GetFourStateButtonSkin() const { return positionButton_; }
    const SkinPicture& GetMessageBoxIcon() const { return messageIcon_; }
    const SkinPicture& GetMessageBoxImage() const { return messageImage_; }
    const SkinPicture& GetSliderLeftImage() const { return sliderLeft_; }
    const SkinPicture& GetSliderRightImage() const { return sliderRight_; }
    const SkinPicture& GetSliderHeadImage() const { return sliderHead_; }
    // The about box's banner: the recorder's own, which names the recorder.
    QImage GetAboutBannerImage() const;
    // Tahoma, 14 pixels stepped by DPI, normal weight.
    QFont GetSmallUiFont() const;

    // The start (0) or save (1) hotkey from the hotkey group.
    RecorderHotkey GetHotkey(int which);
    void UpdateHotkeys();
    const RecorderHotkey& StartHotkey() const { return startHotkey_; }
    const RecorderHotkey& SaveHotkey() const { return saveHotkey_; }
    // Null without an X display: the recorder then has no global hotkeys.
    platform::X11Hotkeys* Hotkeys() const;

    // True for a path on a removable, USB or network volume, or on none.
    bool IsNetworkOrUsbPath(const QString& path);
    CDriveList& DriveList() { return *driveList_; }

private:
    QString programFolder_;
    std::unique_ptr<COptions> options_;
    bool optionsSaved_ = false;
    std::unique_ptr<CDriveList> driveList_;
    std::unique_ptr<platform::X11Hotkeys> hotkeys_;
    RecorderHotkey startHotkey_;
    RecorderHotkey saveHotkey_;
    SkinPicture closeButton_, comboArrow_, positionButton_, messageIcon_, messageImage_;
    SkinPicture sliderLeft_, sliderRight_, sliderHead_;
};

} // namespace recorder
