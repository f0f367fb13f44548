/*
 * Owns what the recorder's windows share for a whole run: the option store, the drive list, the
 * optional X hotkey connection and the skin pictures. The constructor completes the setup, builds
 * the store, and then loads the pictures from the skin folder that the store's services carry.
 * Windows read settings through a group holder and a lock, as GetHotkey does, and
 * RegisterRecorderHotKey turns the resulting modifier code and keysym into a grab. SaveOptions
 * remembers its outcome, so that the destructor writes the settings only if that has not
 * succeeded.
 */
#include "recorder/CPixaltoCaptureApp.h"

#include "core/AppPaths.h"
#include "core/CDpiHelper.h"
#include "platform/Folders.h"
#include "platform/Trace.h"
#include "platform/X11Hotkeys.h"

#include <QDir>

namespace recorder {

void DisableHighDpiScaling()
{
    // Qt reads this variable while the application object is constructed, so setting it later has
    // no effect.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

int HotkeyModifierCode(bool ctrl, bool shift, bool alt)
{
    // Ctrl with Alt but no Shift gives 5, which HotkeyModifiersOfCode turns back into the Control
    // and Alt flags; the two tables must change together.
    if (ctrl)
        return shift ? (alt ? 7 : 4) : (alt ? 5 : 1);
    return shift ? (alt ? 6 : 2) : (alt ? 3 : 0);
}

unsigned HotkeyModifiersOfCode(int code)
{
    using namespace platform;
    switch (code) {
    case 1: return HotkeyControl;
    case 2: return HotkeyShift;
    case 3: return HotkeyAlt;
    case 4: return HotkeyControl | HotkeyShift;
    case 5: return HotkeyControl | HotkeyAlt;
    case 6: return HotkeyShift | HotkeyAlt;
    case 7: return HotkeyControl | HotkeyShift | HotkeyAlt;
    default: return 0;
    }
}

bool RegisterRecorderHotKey(platform::X11Hotkeys* hotkeys, QObject* window, int id, bool hasKey,
                            int modifierCode, std::uint32_t keysym)
{
    // A hotkey without a key registers nothing: on X a grab of no key
    // would take every key of the desktop with those modifiers.
    if (!hotkeys || !hasKey || keysym == 0)
        return false;
    return hotkeys->Register(window, id, HotkeyModifiersOfCode(modifierCode), keysym);
}

CPixaltoCaptureApp::CPixaltoCaptureApp(CaptureAppSetup setup)
    : programFolder_(setup.programFolder.isEmpty() ? platform::programFolder() : setup.programFolder)
{
    // Has to happen before the services are moved into the store, because GetSkinFolder later
    // reads the folder from there.
    if (setup.services.skinFolder.isEmpty())
        setup.services.skinFolder = DefaultSkinFolder(programFolder_);
    options_ = std::make_unique<COptions>(setup.subkey, std::move(setup.services));
    driveList_ = std::make_unique<CDriveList>(std::move(setup.volumes), setup.sysfsRoot);
    driveList_->Refresh();
    if (setup.connectHotkeys) {
        hotkeys_ = std::make_unique<platform::X11Hotkeys>(setup.display);
        // From here a null hotkeys_ stands both for no usable display and for hotkeys switched off
        // in the setup.
        if (!hotkeys_->available())
            hotkeys_.reset();
    }
    // The option pages and dialogs draw on these from their first paint.
    LoadSkinPictures();
}

CPixaltoCaptureApp::~CPixaltoCaptureApp()
{
    // The grabs go first; options_ has to outlive the save below.
    hotkeys_.reset();
    // The window's end saves and tells the user (SaveOptions); this is for
    // a run that ended some other way.
    if (!optionsSaved_ && !options_->SaveAll())
        platform::traceFailure(QStringLiteral("recorder: the settings could not be saved at exit"));
    options_.reset();
    driveList_->Clear();
}

bool CPixaltoCaptureApp::SaveOptions()
{
    // Holds the result of the latest attempt, so a failed save leaves the destructor one more try.
    optionsSaved_ = options_->SaveAll();
    return optionsSaved_;
}

QString CPixaltoCaptureApp::GetLanguageFile() const
{
    return programFolder_ + QStringLiteral("/Languages/videorecorder.ini");
}

QString CPixaltoCaptureApp::GetSkinFolder() const
{
    return options_->services().skinFolder;
}

QString CPixaltoCaptureApp::DefaultSkinFolder(const QString& programFolder)
{
    // The closing slash matters, since file names are appended directly. A class of 100 gives
    // "theme/Dark/100/" under the program folder.
    return QDir(programFolder).filePath(QStringLiteral("theme")) +
           QStringLiteral("/Dark/%1/").arg(CDpiHelper::GetDpiClassPercent());
}

SkinPicture CPixaltoCaptureApp::ReadSkinPicture(const QString& path, int frames)
{
    SkinPicture picture;
    QImage image(path);
    if (image.isNull())
        return picture;
    PremultiplyImageAlpha(image);
    picture.bitmap = image;
    // This is the size of the whole strip, not of one frame: a strip 60 wide with 3 frames is
    // stored as 60.
    picture.SetSize(image.width(), image.height());
    picture.frameCount = frames;
    picture.framesHorizontal = true;
    return picture;
}

void CPixaltoCaptureApp::LoadSkinPictures()
{
    auto load = [this](SkinPicture* picture, const char* file, int frames) {
        *picture = ReadSkinPicture(GetSkinFolder() + QLatin1String(file), frames);
    };
    load(&closeButton_, "Dialog_Close.png", 2);
    load(&comboArrow_, "ComboBox_Arrow.png", 3);
    load(&positionButton_, "Watermark_Position.png", 4);
    load(&messageIcon_, "Msg_Error.png", 1);
    load(&messageImage_, "Msg_Warning.png", 1);
    load(&sliderLeft_, "Screen Capture/Screen_Capture_Watermark_Slider_Left.png", 1);
    load(&sliderRight_, "Screen Capture/Screen_Capture_Watermark_Slider_Right.png", 1);
    load(&sliderHead_, "Screen Capture/Screen_Capture_Watermark_Slider_Head.png", 1);
}

QImage CPixaltoCaptureApp::GetAboutBannerImage() const
{
    return QImage(GetSkinFolder() + QStringLiteral("Screen Capture/Screen_Capture_About_Banner.png"));
}

QFont CPixaltoCaptureApp::GetSmallUiFont() const
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(CDpiHelper::ScaleYStep(14));
    font.setWeight(QFont::Normal);
    return font;
}

RecorderHotkey CPixaltoCaptureApp::GetHotkey(int which)
{
    OptionsHolderRef holder = options_->GetHotkeyOptions();
    RecorderHotkey key;
    QString name;
    {
        // The lock lives in an inner scope so that it ends before the holder is released; the key
        // name is copied out for the lookup afterwards.
        COptionsGroupLock<CHotkeyOptions> group(holder);
        const bool save = which == 1;
        const bool ctrl = save ? group->GetHotkeySaveCtrl() : group->GetHotkeyStartCtrl();
        const bool shift = save ? group->GetHotkeySaveShift() : group->GetHotkeyStartShift();
        const bool alt = save ? group->GetHotkeySaveAlt() : group->GetHotkeyStartAlt();
        name = save ? group->GetHotkeySaveKey() : group->GetHotkeyStartKey();
        key.modifierCode = HotkeyModifierCode(ctrl, shift, alt);
    }
    ReleaseOptionHolder(holder);
    key.keysym = platform::KeysymForKeyName(name);
    // A name that yields keysym 0 counts as no key, and RegisterRecorderHotKey then refuses it
    // even when modifiers are set.
    key.hasKey = key.keysym != 0;
    return key;
}

void CPixaltoCaptureApp::UpdateHotkeys()
{
    // The constructor does not call this, so until the first call both stored hotkeys have no key.
    startHotkey_ = GetHotkey(0);
    saveHotkey_ = GetHotkey(1);
}

platform::X11Hotkeys* CPixaltoCaptureApp::Hotkeys() const
{
    return hotkeys_.get();
}

bool CPixaltoCaptureApp::IsNetworkOrUsbPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    return driveList_->IsWarnDrive(path);
}

} // namespace recorder
