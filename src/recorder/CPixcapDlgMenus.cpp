// The main window's menus, hotkeys, annotation checks and options.
#include "recorder/CPixcapDlg.h"

#include "platform/X11Hotkeys.h"
#include "recorder/CAboutDlg.h"
#include "recorder/CAnnotationOptions.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/COptionDlg.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CTimeDlg.h"
#include "recorder/RecorderChoosers.h"
#include "recorder/RecorderOptionGroups.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QKeySequence>
#include <QMenuBar>
#include <QPixmap>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace recorder {

// Builds the menu bar and the window's key shortcuts. It has to run before EnableMenus(),
// InitAnnotationChecks() and useConfiguredKeys(), which use the actions, menus and shortcuts made
// here without a null check.
void CPixcapDlg::buildMenus(QVBoxLayout* layout)
{
    auto menuText = [this](const char* key, const char* english) {
        return text(QStringLiteral("Menu"), QString::fromLatin1(key), QString::fromLatin1(english));
    };
    auto* bar = new QMenuBar(this);
    recordMenu_ = bar->addMenu(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MENU_CAPTURE"), QStringLiteral("Record")));
    // Caption and key are provisional: the useConfiguredKeys() call below ends in
    // showRecordAction(), which replaces the whole text. What follows the tab is only shown in the
    // menu's key column and binds no key; the shortcuts further down do that.
    recordAction_ = recordMenu_->addAction(menuText("IDS_RECORD", "Start Recording") + QStringLiteral("\tF9"));
    connect(recordAction_, &QAction::triggered, this, &CPixcapDlg::OnStartRecordingCommand);
    recordMenu_->addSeparator();
    exitAction_ = recordMenu_->addAction(menuText("IDS_EXIT", "Exit"));
    // Queued, as a posted close: the menu has closed before the question.
    connect(exitAction_, &QAction::triggered, this, &QDialog::close, Qt::QueuedConnection);

    toolsMenu_ = bar->addMenu(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MENU_SETTING"), QStringLiteral("Tools")));
    QMenu* annotations = toolsMenu_->addMenu(menuText("IDS_ANNOTATION", "Annotation"));
    timeStampAction_ = annotations->addAction(menuText("IDS_ADD_STAMP", "Add System Time Stamp"));
    captionAction_ = annotations->addAction(menuText("IDS_ADD_CAPTION", "Add Caption"));
    watermarkAction_ = annotations->addAction(menuText("IDS_ADD_WARTERMARK", "Add Watermark"));
    for (QAction* a : {timeStampAction_, captionAction_, watermarkAction_}) {
        a->setCheckable(true);
        // triggered comes from the user's choice and not from setChecked(), so
        // InitAnnotationChecks() can set the checks without writing the options back. The icon
        // below hangs on toggled instead, which fires for both, so the mark follows the check
        // however it changed. The lambdas take a by value because the loop variable is gone when
        // they run.
        connect(a, &QAction::triggered, this, [this, a](bool on) { OnToggleAnnotation(a, on); });
        // The skin's check mark in place of the style's.
        connect(a, &QAction::toggled, this, [this, a](bool on) {
            const QImage& mark = Picture(MainPicture::MenuCheck).bitmap;
            a->setIcon(on && !mark.isNull() ? QIcon(QPixmap::fromImage(mark)) : QIcon());
        });
    }
    // The checks are read from the options each time the submenu opens, so a change made elsewhere
    // in the meantime shows up.
    connect(annotations, &QMenu::aboutToShow, this, &CPixcapDlg::InitAnnotationChecks);
    toolsMenu_->addSeparator();
    optionsAction_ = toolsMenu_->addAction(menuText("IDS_OPTIONS", "Options..."));
    connect(optionsAction_, &QAction::triggered, this, &CPixcapDlg::OnOptions);

    helpMenu_ = bar->addMenu(
        text(QStringLiteral("PixaltoCapture"), QStringLiteral("IDS_MENU_HELP"), QStringLiteral("Help")));
    helpAction_ = helpMenu_->addAction(menuText("IDS_HELP_CONTENTS", "&Help Contents") + QStringLiteral("\tF1"));
    connect(helpAction_, &QAction::triggered, this, [this] { OnHelpContents(); });
    aboutAction_ = helpMenu_->addAction(menuText("IDS_HELP_ABOUT", "About Pixalto Velmora Video Recorder"));
    connect(aboutAction_, &QAction::triggered, this, &CPixcapDlg::OnAbout);
    layout->setMenuBar(bar);

    // The window's own keys, the configured ones. They stay live while the
    // menus are disabled during a recording, so the stop key still stops it.
    startShortcut_ = new QShortcut(this);
    stopShortcut_ = new QShortcut(this);
    for (QShortcut* shortcut : {startShortcut_, stopShortcut_})
        shortcut->setContext(Qt::WindowShortcut);
    connect(startShortcut_, &QShortcut::activated, this, &CPixcapDlg::OnStartRecordingCommand);
    connect(stopShortcut_, &QShortcut::activated, this, &CPixcapDlg::OnStopAndSave);
    // Must come after both shortcuts and recordAction_ exist: it sets the keys on the former and
    // the menu text on the latter.
    useConfiguredKeys();
    // helpAction_ carries F1 only as text, so the key needs a shortcut of its own. It doesn't
    // depend on the Help menu being enabled.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] { OnHelpContents(); });
}

// Sets the two window shortcuts and the key texts that showRecordAction() puts in the menu.
// Without an application object the keys are F9 and F10. Called when the menus are built and again
// after the options dialog, since either key may have changed there.
void CPixcapDlg::useConfiguredKeys()
{
    QKeySequence start(Qt::Key_F9), stop(Qt::Key_F10);
    startKeyText_ = QStringLiteral("F9");
    stopKeyText_ = QStringLiteral("F10");
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetHotkeyOptions();
        COptionsGroupLock<CHotkeyOptions> h(holder);
        const QString language = app_->GetLanguageFile();
        // The shortcut from the English names the key sequence reads, the
        // menu's text in the user's language.
        auto keyOf = [](bool ctrl, bool shift, bool alt, const QString& key) {
            // A name with no keysym gives an empty sequence. That one value then carries through:
            // the key's menu text becomes empty and its shortcut is disabled below.
            if (platform::KeysymForKeyName(key) == 0)
                return QKeySequence();
            return QKeySequence(CountdownHotkeyText(ctrl, shift, alt, key, QString()), QKeySequence::PortableText);
        };
        start = keyOf(h->GetHotkeyStartCtrl(), h->GetHotkeyStartShift(), h->GetHotkeyStartAlt(), h->GetHotkeyStartKey());
        stop = keyOf(h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(), h->GetHotkeySaveAlt(), h->GetHotkeySaveKey());
        startKeyText_ = start.isEmpty() ? QString()
                                        : CountdownHotkeyText(h->GetHotkeyStartCtrl(), h->GetHotkeyStartShift(),
                                                              h->GetHotkeyStartAlt(), h->GetHotkeyStartKey(), language);
        stopKeyText_ = stop.isEmpty() ? QString()
                                      : CountdownHotkeyText(h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(),
                                                            h->GetHotkeySaveAlt(), h->GetHotkeySaveKey(), language);
    }
    startShortcut_->setKey(start);
    stopShortcut_->setKey(stop);
    startShortcut_->setEnabled(!start.isEmpty());
    stopShortcut_->setEnabled(!stop.isEmpty());
    // The menu item shows one of the key texts just changed, so it is rewritten for the current
    // state.
    showRecordAction(state_);
}

// Writes the record item's caption and key for the given state. With a stop key text of "F10", a
// state whose item stops gives "Stop", a tab and "F10"; with an empty key text the tab is left out
// too and only "Stop" remains.
void CPixcapDlg::showRecordAction(RecordState state)
{
    if (!recordAction_)
        return;
    const bool stops = ControlsOfState(state).recordMenuStops;
    const QString caption = stops ? text(QStringLiteral("Menu"), QStringLiteral("IDS_STOP"), QStringLiteral("Stop"))
                                  : text(QStringLiteral("Menu"), QStringLiteral("IDS_RECORD"), QStringLiteral("Record"));
    const QString& key = stops ? stopKeyText_ : startKeyText_;
    recordAction_->setText(key.isEmpty() ? caption : caption + QLatin1Char('\t') + key);
}

void CPixcapDlg::EnableMenus(bool enable)
{
    optionsAction_->setEnabled(enable);
    for (QMenu* m : {recordMenu_, toolsMenu_, helpMenu_})
        m->menuAction()->setEnabled(enable);
}

// Shared by the menu item and the start shortcut, so the start key also stops. Idle starts a
// recording, Saving ignores the command, and any other state stops and saves.
void CPixcapDlg::OnStartRecordingCommand()
{
    if (state_ == Idle)
        OnRecord();
    else if (state_ != Saving)
        StopAndSave(false);
}

// The address passes through text(), so a translation can supply another one; it is therefore
// checked before anything is opened. Returns false if it is refused or the opener fails. The menu
// item and F1 both ignore the result.
bool CPixcapDlg::OnHelpContents()
{
    const QUrl url(text(QStringLiteral("Menu"), QStringLiteral("IDS_HELP_RECORDER_CONTENTS"),
                        QStringLiteral("https://help.pixalto.example/velmora/recorder")));
    if (!IsOpenableWebAddress(url))
        return false;
    return services_.openUrl ? services_.openUrl(url) : QDesktopServices::openUrl(url);
}

void CPixcapDlg::OnAbout()
{
    CAboutDlg box(this, app_ ? app_->GetLanguageFile() : QString(),
                  app_ ? app_->GetProgramFolder() : QCoreApplication::applicationDirPath(),
                  app_ ? app_->GetAboutBannerImage() : QImage());
    box.DoModal();
}

// Copies the options into the checks, any non-zero value counting as on. Without an application
// object the checks stay as they are.
void CPixcapDlg::InitAnnotationChecks()
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    timeStampAction_->setChecked(a->GetTimeStampAdd() != 0);
    captionAction_->setChecked(a->GetCaptionAdd() != 0);
    watermarkAction_->setChecked(a->GetWatermarkAdd() != 0);
}

// Writes the new check straight into the annotation options, which InitAnnotationChecks() reads
// back at the next opening. The action is told by its pointer; one that is none of the three
// changes nothing.
void CPixcapDlg::OnToggleAnnotation(QAction* which, bool on)
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetAnnotationOptions();
    COptionsGroupLock<CAnnotationOptions> a(holder);
    if (which == timeStampAction_)
        a->SetTimeStampAdd(on);
    else if (which == captionAction_)
        a->SetCaptionAdd(on);
    else if (which == watermarkAction_)
        a->SetWatermarkAdd(on);
}

// The command depends on the state as well as the id, so one key can stand for different commands
// as the recording moves on. These ids are the ones given out in RegisterHotkeys(), apart from the
// window shortcuts.
void CPixcapDlg::OnHotKey(int id)
{
    switch (HotkeyCommandOf(id, state_)) {
    case HotkeyCommand::Record: OnRecord(); break;
    case HotkeyCommand::Pause: OnPause(); break;
    case HotkeyCommand::Resume: OnResume(); break;
    case HotkeyCommand::StopAndSave: OnStopAndSave(); break;
    case HotkeyCommand::None: break;
    }
}

void CPixcapDlg::RegisterHotkeys()
{
    if (!app_ || !app_->Hotkeys())
        return;
    // 0 is the start key and 1 the save key. UnregisterHotkeys() releases by the same two ids, so
    // the pairs must stay in step.
    for (int which : {0, 1}) {
        const RecorderHotkey h = app_->GetHotkey(which);
        RegisterRecorderHotKey(app_->Hotkeys(), this, which == 0 ? kHotkeyStartId : kHotkeySaveId, h.hasKey,
                               h.modifierCode, h.keysym);
    }
}

void CPixcapDlg::OnOptions()
{
    if (!app_ || state_ != Idle)
        return;
    // The keys are released first so that neither reaches OnHotKey() while the dialog is open.
    // Everything after the dialog runs however it was closed, so a cancelled dialog gets its keys
    // back as well.
    UnregisterHotkeys();
    if (services_.runOptions) {
        services_.runOptions();
    } else {
        // Declared before the dialog, which holds a pointer to it, so that it is destroyed after
        // the dialog.
        NativeRecorderChoosers choosers(app_);
        COptionDlg dialog({app_, &choosers}, this);
        dialog.DoModal();
    }
    // Comes before RegisterHotkeys(), which takes its keys from the application's GetHotkey().
    app_->UpdateHotkeys();
    RegisterHotkeys();
    useConfiguredKeys();
    ShowWebcamPlacement();
}

void CPixcapDlg::ShowWebcamPlacement()
{
    if (!app_)
        return;
    OptionsHolderRef holder = app_->GetOptions()->GetWebCamOptions();
    COptionsGroupLock<CWebCamOptions> w(holder);
    positionPreview_->SetPosition(w->GetWebCamPosition());
    // The stored size is held to 1 to 100 percent: 0 becomes 1 and 250 becomes 100. The cast gives
    // std::clamp three arguments of one type.
    positionPreview_->SetPictureSizePercent(std::clamp(int(w->GetWebCamSize()), 1, 100));
}

void CPixcapDlg::UnregisterHotkeys()
{
    if (app_ && app_->Hotkeys()) {
        app_->Hotkeys()->Unregister(kHotkeyStartId);
        app_->Hotkeys()->Unregister(kHotkeySaveId);
    }
}

} // namespace recorder
