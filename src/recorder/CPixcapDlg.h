#pragma once

#include "platform/AudioLevelMeter.h"
#include "platform/AudioSources.h"
#include "platform/ScreenSaverInhibit.h"
#include "recorder/CDlgProduceProcess.h"
#include "recorder/CRegionWnd.h"
#include "recorder/CTranscribe.h"
#include "recorder/CWebcamPreview.h"
#include "recorder/MainWindowLayout.h"
#include "recorder/RecorderChoosers.h"

#include "platform/Colorref.h"
#include "uicontrols/SkinPicture.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariantAnimation>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QSpinBox;
class QUrl;
class QVBoxLayout;
class QKeyEvent;
class QMouseEvent;
class QAction;
class QShortcut;
class CMoTimerStatic;
class CMoVolumeSlider;
class CRoundButton;

namespace KerboVE {
class WebcamDeviceMonitor;
}

namespace recorder {

class StatusLine;

class CPixaltoCaptureApp;
class CMoTextPosWnd;

enum RecordState { Idle = 1, Recording = 2, Saving = 3, Paused = 4 };

// What the window's controls do in a record state.
struct RecordStateControls {
    bool recordShown, pauseShown, resumeShown;
    bool stopEnabled, deleteEnabled;
    bool switchesTakeInput; // the sound switches and the microphone list
    bool recordMenuStops;   // the menu's record item reads "Stop"
    bool menusEnabled;      // the menu bar and Options; off from the start of a recording to its end
};
RecordStateControls ControlsOfState(RecordState state);

// The command a global hotkey stands for in a state.
enum class HotkeyCommand { None, Record, Pause, Resume, StopAndSave };
HotkeyCommand HotkeyCommandOf(int id, RecordState state);

// The union of the screens, in the physical pixels the capture works in.
QRect ScreensArea();

// What the main window reaches outside itself; empty members take the real
// system's.
struct MainWindowServices {
    QString libraryFolder;                                            // empty: the program's folder
    std::function<std::vector<platform::AudioSource>()> microphones; // inputs, no monitors
    std::function<void(const QString& file)> showInFolder;
    // The cameras as {name, device}; empty: the webcam source's list.
    std::function<std::vector<std::pair<QString, QString>>()> webcams;
    // The webcam source (one reference for the window); empty: the engine's.
    std::function<KerboVE::KerboVEWebcamSource*()> webcamSource;
    bool watchWebcams = true; // the device folder's video nodes
    std::function<void(const QString& file)> handOff;                 // to the editor
    std::shared_ptr<TranscribeUi> ui;                                 // null: the Qt one
    bool countdown = true;
    bool watchDevices = true; // the sound server's device changes and the level meter
    // Opens the level meter on a microphone (a source name); false when it
    // cannot be opened. Empty: the meter on the sound server, or, without
    // watchDevices, every microphone counts as opened and none is listened to.
    std::function<bool(const QString& source)> openLevelMeter;
    std::function<void()> runOptions; // empty: the options dialog, modal
    IRecorderChoosers* choosers = nullptr; // message boxes; null: the recorder's own
    // The caption prompt before recording; true when its OK was pressed.
    // Empty: the prompt dialog, modal.
    std::function<bool()> captionPrompt;
    // Opens a help address; empty: QDesktopServices. Only http(s) addresses
    // reach it.
    std::function<bool(const QUrl&)> openUrl;
    // A notice in the desktop's notification area; empty: the session's
    // notification service, where there is one.
    std::function<void(const QString& summary, const QString& body)> notify;
};

// The recorder's main window: the sound switches, the record, pause,
// resume, stop and delete commands, the elapsed time and the hotkeys.
class CPixcapDlg : public QDialog {
    Q_OBJECT
public:
    CPixcapDlg(CPixaltoCaptureApp* app, MainWindowServices services = {}, QWidget* parent = nullptr);
    ~CPixcapDlg() override;

    RecordState State() const { return state_; }
    CTranscribe* Controller() const { return controller_.get(); }
    QRect RegionRect() const { return region_; }
    // A region of one's own, as if the frame had been dragged there.
    void SetRegionRect(const QRect& r);
    // Full screen, a preset or a custom size (the size list's kinds).
    void ChooseSize(int kind);
    int SizeKind() const { return sizeKind_; }
    CRegionWnd* RegionWindow() const { return regionWnd_.get(); }
    QComboBox* sizeList() const { return sizeList_; }
    QSpinBox* widthEdit() const { return widthEdit_; }
    QSpinBox* heightEdit() const { return heightEdit_; }
    CRoundButton* lockButton() const { return lock_; }

    // Commands, as the buttons, menus and hotkeys give them.
    void OnRecord();
    void OnPause();
    void OnResume();
    void OnStopAndSave();
    void OnDeleteRecording();
    // The session ends (SIGTERM, SIGINT): a recording is stopped and saved
    // under the automatic name without a question, then the window closes.
    void OnTerminate();
    // Offers each recording an earlier run left unfinished: OK saves it
    // through the save step, Cancel deletes it.
    void OfferRecovery();
    void OnHotKey(int id);
    // Registers the stored hotkeys; UnregisterHotkeys before the options
    // dialog opens, RegisterHotkeys again after it closes.
    void RegisterHotkeys();
    void UnregisterHotkeys();
    // The options dialog, with the hotkeys let go while it is open (it
    // checks the new ones against the X server itself).
    void OnOptions();
    // The webcam's place and size from the options, in the position preview.
    void ShowWebcamPlacement();
    CMoTextPosWnd* webcamPlacement() const { return positionPreview_; }
    // The menu's annotation checks follow the annotation options, and a
    // click switches the option.
    void InitAnnotationChecks();
    void OnToggleAnnotation(QAction* which, bool on);
    // The menu's record item: records when Idle, stops and saves a running
    // or paused recording, nothing while saving.
    void OnStartRecordingCommand();
    // Opens the help address of the language file (or the program's own)
    // when it is a web address; false otherwise.
    bool OnHelpContents();
    void OnAbout();
    // The menus, by their place in the bar: Record, Tools, Help.
    QMenu* recordMenu() const { return recordMenu_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QAction* optionsAction() const { return optionsAction_; }
    QAction* helpAction() const { return helpAction_; }
    QAction* aboutAction() const { return aboutAction_; }
    QAction* exitAction() const { return exitAction_; }
    // The switches and sizes slide away (compact) or back (full) in 0.2 s.
    void OnExpand();
    void OnCollapse();
    bool IsExpanded() const { return expanded_; }
    QWidget* details() const { return details_; }
    // The area under the menu, where the layout places the controls.
    QWidget* client() const { return client_; }
    const SkinPicture& Picture(MainPicture which) const;
    QVariantAnimation& HeightAnimation() { return heightAnimation_; }
    QAction* timeStampAction() const { return timeStampAction_; }
    QAction* captionAction() const { return captionAction_; }
    QAction* watermarkAction() const { return watermarkAction_; }
    // Lists the microphones again (a device came or went).
    void RefreshMicrophones();
    // A sound device came or went: when the inputs really changed the list
    // follows, the meter listens again only if its input changed, and a
    // recording whose microphone is gone is stopped and saved (while paused
    // only the list changes).
    void OnDevicesChanged();
    // How often OnDevicesChanged found the inputs changed, and how often the
    // level meter was opened.
    int DeviceListRefreshes() const { return deviceListRefreshes_; }
    int LevelMeterOpens() const { return levelMeterOpens_; }
    CMoVolumeSlider* levelMeter() const { return level_; }

    CRoundButton* recordButton() const { return record_; }
    CRoundButton* pauseButton() const { return pause_; }
    CRoundButton* resumeButton() const { return resume_; }
    CRoundButton* stopButton() const { return stop_; }
    CRoundButton* deleteButton() const { return delete_; }
    CRoundButton* expandButton() const { return expand_; }
    CRoundButton* collapseButton() const { return collapse_; }
    QCheckBox* microphoneSwitch() const { return micSwitch_; }
    QCheckBox* systemAudioSwitch() const { return systemSwitch_; }
    QComboBox* microphoneList() const { return micList_; }
    QCheckBox* webcamSwitch() const { return webcamSwitch_; }
    QComboBox* webcamList() const { return webcamList_; }
    CWebcamPreview* webcamPreview() const { return webcam_.get(); }
    CWebcamView* webcamView() const { return webcamView_; }
    // The camera stopped delivering: the preview stops and the switch goes off.
    void OnWebcamLost();
    // What the sound library asks while recording: 1 once the recording's
    // microphone is gone.
    static void ReportDeviceLost(std::int32_t* lost, void* context);
    CMoTimerStatic* timeLabel() const { return time_; }
    StatusLine* statusLabel() const { return status_; }
    QAction* recordAction() const { return recordAction_; }
    CDlgProduceProcess* progressDialog() const { return progress_; }
    const platform::ScreenSaverInhibit& ScreenSaver() const { return screensaver_; }

signals:
    // After a save that ended as done; the file is the target.
    void recordingSaved(const QString& file);

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // Tab stops at the record button and Shift+Tab at the width edit.
    bool focusNextPrevChild(bool next) override;
    // A click on the window's ground takes the focus, so an edit applies its value.
    void mousePressEvent(QMouseEvent* e) override;
    // Restored during a recording, the window moves off the recorded region.
    void changeEvent(QEvent* e) override;
    // Whether the user keeps the window against the region frame decides
    // whether a recording start moves it off the region.
    void moveEvent(QMoveEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    void buildMenus(QVBoxLayout* layout);
    void EnableMenus(bool enable);
    // The configured start and stop keys: the menu shows them and the
    // window's own shortcuts are they (none for a key set to None).
    void useConfiguredKeys();
    void showRecordAction(RecordState state);
    // The window's pictures from the theme folder of the DPI class; a
    // missing file leaves its picture empty.
    void LoadSkinPictures();
    void place(QWidget* w, MainControl c);
    CRoundButton* makeButton(MainControl c, MainPicture picture, bool toggle, platform::COLORREF back);
    QLabel* makeLabel(MainControl c, const QString& caption);
    void SetRecordState(RecordState state);
    void startAfterCountdown();
    void StopAndSave(bool deviceLost, bool ask = true);
    void onSaveProgress(int code, int percent);
    // The capture stopped by itself (its disk is full): told at once, saved.
    void onCaptureStopped();
    // The recording stopped without the user (why, for the user): the
    // window, the desktop's notice and the log say so, then it is saved.
    void stoppedByItself(const QString& why, const QString& logDetail);
    void recoverNext();
    void showProgress();
    void onTick();
    // Tells on the status line when the system sound's output goes and
    // comes back while recording.
    void noteSystemSound();
    void onMicrophoneSwitch(bool on);
    void onMicrophoneChosen(int index);
    // The row of the server's default input in the list (the first when
    // none is marked).
    int defaultMicrophoneRow() const;
    // The microphones as the sound server lists them, in a combo emptied first.
    void listMicrophones();
    void showMicrophones(std::vector<platform::AudioSource> inputs);
    void applyMicrophones(std::vector<platform::AudioSource> inputs);
    bool openLevelMeter(const QString& source);
    void closeLevelMeter();
    void onWebcamSwitch(bool on);
    void onWebcamChosen(int index);
    void fillWebcamList();
    // The line a switched-off list ends with: "No ... selected" after the
    // devices, or "No ... detected" alone; selected, the list disabled.
    void endMicrophoneList();
    void endWebcamList();
    void endList(QComboBox* list, const char* key, const char* english);
    void tell(const char* key, const char* english);
    void AnimateClientTo(int height);
    void storeSwitches();
    void restoreRegion();
    void onSizeEdited(bool widthLast);
    void onRegionSized();
    void syncSizeControls();
    QRect monitorOfRegion() const;
    QString text(const QString& section, const QString& key, const QString& english) const;
    // The message and, when the log runs, the sentence that names it.
    QString withLogDetails(const QString& message) const;

    CPixaltoCaptureApp* app_;
    MainWindowServices services_;
    // Before the controller: a recording's frame callback reads it until the
    // controller has joined the capture.
    std::unique_ptr<CWebcamPreview> webcam_;
    std::unique_ptr<KerboVE::WebcamDeviceMonitor> webcamMonitor_;
    std::unique_ptr<IRecorderChoosers> ownChoosers_;
    std::unique_ptr<CTranscribe> controller_;
    RecordState state_ = Idle;
    QRect region_;
    QPointer<QDialog> countdown_;
    std::unique_ptr<CRegionWnd> regionWnd_;
    int sizeKind_ = FullScreenSize;
    QSize previous_;
    bool placing_ = false; // the window is being placed by a choice, not by the user
    bool firstMove_ = true; // the move of the first showing is not the user's
    QComboBox* sizeList_ = nullptr;
    QSpinBox *widthEdit_ = nullptr, *heightEdit_ = nullptr;
    CRoundButton* lock_ = nullptr;
    bool deviceLost_ = false;
    std::vector<platform::AudioSource> microphones_;
    // The microphone switch as the user last set it (or the stored one at
    // start), whatever the inputs coming and going did to it since.
    bool microphoneWanted_ = false;
    // The switch is on and the level meter opened its microphone.
    bool microphoneOn_ = false;
    QString selectedMicrophone_; // the source the meter is open on, or was chosen last
    // The source chosen before it went and another was taken in its place;
    // taken back when it comes back. Empty while the choice stands.
    QString microphoneGone_;
    // What the meter listens to now (the server's number tells an input
    // that went and came back under its name); empty when it is closed.
    QString meterSource_;
    int meterIndex_ = -1;
    int deviceListRefreshes_ = 0;
    int levelMeterOpens_ = 0;
    // A burst of server events (an output comes with its monitor) is one
    // look at the list.
    QTimer deviceEvents_;
    QString recordingMicrophone_; // the input the running recording reads
    QString recordingMicrophoneName_; // as the list showed it
    // The camera that stopped delivering during the recording, and when
    // (the recording's time); empty while none did.
    QString webcamLostName_, webcamLostAt_;
    // Where the system sound's present gap began (the recording's time),
    // once told; empty while it flows.
    QString systemSoundLostAt_;
    platform::AudioDeviceWatcher watcher_;
    platform::AudioLevelMeter meter_;
    CMoVolumeSlider* level_ = nullptr;
    bool holdScreensaver_ = false; // the general option, read when a recording starts
    platform::ScreenSaverInhibit screensaver_;

    CRoundButton *record_ = nullptr, *pause_ = nullptr, *resume_ = nullptr, *stop_ = nullptr, *delete_ = nullptr;
    QCheckBox *micSwitch_ = nullptr, *systemSwitch_ = nullptr, *webcamSwitch_ = nullptr;
    QComboBox* webcamList_ = nullptr;
    CWebcamView* webcamView_ = nullptr;
    CMoTextPosWnd* positionPreview_ = nullptr;
    std::atomic<std::int32_t> microphoneLost_{0};
    QComboBox* micList_ = nullptr;
    CMoTimerStatic* time_ = nullptr;
    StatusLine* status_ = nullptr;
    QAction* recordAction_ = nullptr;
    QShortcut* startShortcut_ = nullptr;
    QShortcut* stopShortcut_ = nullptr;
    QString startKeyText_ = QStringLiteral("F9"), stopKeyText_ = QStringLiteral("F10");
    QAction *timeStampAction_ = nullptr, *captionAction_ = nullptr, *watermarkAction_ = nullptr;
    QMenu *recordMenu_ = nullptr, *toolsMenu_ = nullptr, *helpMenu_ = nullptr;
    QAction *optionsAction_ = nullptr, *helpAction_ = nullptr, *aboutAction_ = nullptr, *exitAction_ = nullptr;
    std::array<SkinPicture, size_t(MainPicture::Count)> pictures_;
    QFont smallFont_, timerFont_;
    QWidget* client_ = nullptr;
    QWidget* details_ = nullptr;
    CRoundButton *expand_ = nullptr, *collapse_ = nullptr;
    QVariantAnimation heightAnimation_;
    bool expanded_ = true;
    QRect minimizedFrom_; // the window's outer rectangle when it was last minimized
    QPointer<CDlgProduceProcess> progress_;
    bool quitAfterSave_ = false;
    bool terminating_ = false; // asked to end: nothing new starts
    // Closes the modal boxes and dialogs open above the window as Cancel;
    // whether there were any.
    bool closeOpenBoxes();
    QList<UnfinishedRecording> recoveries_; // offered one after another
};

} // namespace recorder
