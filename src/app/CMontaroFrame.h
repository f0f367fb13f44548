#pragma once

#include "app/FrameObserver.h"
#include "core/CCodejockLanguageManger.h"
#include "app/ProjectDialogs.h"
#include "app/ReplaceCurrentDocument.h"
#include "canvas/CDetachCanvasWnd.h"
#include "model/CCaptionOptions.h"
#include "document/CProjectLoader.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdint>

#include <functional>
#include <memory>
#include <vector>

namespace platform {
enum class ZipFailure;
}

class CDlgProduceProcess;
class CMediaFrameCacheManager;
class CMediaBinManager;
class CPlayerToolBarWnd;
class QKeyEvent;
class CTElement;

class CObserver;
struct TimelineDropServices;
class CProject;
class CProjectSettingsDlg;
class MediaImport;
class QMenu;
class QAction;
class QSocketNotifier;
class QFileSystemWatcher;
struct PaneRects;
struct PaneChoices;
class CMoEditablePreviewController;
class CPreviewEngineHolder;
struct FramePanes;
class CLayerDecodeThread;
struct EditAreaServices;
struct PreviewControllerHooks;
struct FrameCommand;
class FrameCommandObserver;
class CCopyPasteController;
class CMediaItem;
class CCaptionBarManager;
class QMenuBar;

// The editor's main window.  It owns the open document and runs the life
// cycle of the one open project: new, open (on a loader thread behind a
// progress dialog), save, the save-changes prompt, the recent list and the
// auto-save timer.
class CMontaroFrame : public QMainWindow, public IDocumentFrame {
    Q_OBJECT
public:
    // The Recent Projects popup's command and the first of its entries.
    static constexpr int kRecentProjectsId = 137;
    static constexpr int kFirstRecentProjectId = 2900;
    static constexpr int kMaxRecentEntries = 10;

    // Takes over the application's document when there is one, else starts
    // a new untitled project.  Every document it makes gets the services
    // (the application's EditorDocumentServices).
    explicit CMontaroFrame(DocumentServices services, QWidget* parent = nullptr);
    ~CMontaroFrame() override;

    void SetProjectDialogs(std::unique_ptr<IProjectDialogs> dialogs);
    IProjectDialogs& Dialogs() const { return *dialogs_; }
    // What a load asks of the effect libraries and the installed packs.
    void SetProjectLibraries(ProjectLibraries libraries, std::function<bool(int packId)> isPackInstalled);
    // Off: loads skip the pauses that let the user read their progress.
    void SetLoadPacing(bool paced) { pacedLoads_ = paced; }

    const DocumentPtr& Document() const { return document_; }
    // The caption style of the open project: the option store's group,
    // which the caption pane edits and the canvas draws with, as it is now.
    const CCaptionOptions& CaptionOptions();
    // Windows that follow the open document; attached to each new one.
    void AddDocumentObserver(CObserver* observer);
    void RemoveDocumentObserver(CObserver* observer);

    // Commands of the File menu.
    void OnNewProject();
    void OnOpenProject();
    void OnOpenRecentProject(int index);
    bool OnSaveProject();
    bool OnSaveProjectAs();
    // Zipped projects.  The export packs a copy of the project file that
    // names its media by file name, and those media, into one zip, then
    // writes the project's own file (unmarked) with the current edits; the
    // import unpacks a zip into the folder named after it inside the chosen
    // folder and opens the project it finds there.
    void OnExportZippedProject();
    void OnImportZippedProject();
    // True when a project was opened.
    bool OpenImportedProject(const QString& zipPath, const QString& folder);
    // Unpacks each archive (mode 1: the first only) into the folder named
    // after it, without its extension, inside `folder`; *failure says why
    // one was refused.
    static bool UncompressZipFiles(int mode, const QStringList& paths, const QString& folder, QString* error,
                                   platform::ZipFailure* failure = nullptr);

    // Opens one project file by its generation; true when its load was
    // started.  At start-up the save question is not looked at, and a
    // copy opened for recovery never enters the recent list.
    bool OpenProjectPath(const QString& path, bool atStartup = false);
    // Tells the user that the files named (on the command line, in the
    // recent list) are not there.
    void ReportMissingFiles(const QStringList& paths);
    // True to go on, false when the user cancelled or the save failed.
    bool QuerySaveProject();
    // Parses the file into *root; shows the invalid-file message otherwise.
    bool CheckProjectFile(const QString& path, Json::Value* root, bool converted);
    // Loads the parsed file and installs it once the user accepts the
    // result; true when installed.  `displayPath` (a converted file's own
    // path) names the project when not empty.
    bool LoadProject(Json::Value root, const QString& path, const QString& displayPath);
    bool ConfirmLoadResult(const ProjectLoadResult& result);
    // Writes the project and makes the path its name; false (the project as
    // it was, the user told why) when the file could not be written.
    bool SaveProjectTo(const QString& path);
    bool IsProjectModified() const;
    bool IsLoading() const { return loading_; }

    void RefreshRecentProjects();
    // The display area out of the frame and back: its own window, or full
    // screen on the frame's monitor.
    void DetachCanvas();
    void AttachCanvas();
    void EnterFullScreen();
    void LeaveFullScreen();
    bool IsDisplayDetached() const { return detached_; }
    bool IsDisplayFullScreen() const { return fullScreen_; }
    CDetachCanvasWnd* DetachedWindow() const { return detachWnd_.data(); }
    CFullScreenDetachCanvasWnd* FullScreenWindow() const { return fullScreenWnd_.data(); }
    // The timeline scroll bar and the document's offset in step: at a
    // position over the document's width (during a drag at least the width
    // it started with), or over a given range.  True when the bar changed.
    bool UpdateTimelineScroll(int position, bool duringDrag);
    bool SetTimelineScrollRange(int position, int range);
    std::shared_ptr<CMediaFrameCacheManager> GetFrameCache() const;
    // An empty rectangle repaints the whole column.
    void RepaintTrackTitles(const QRect& rect);
    // From any thread.
    void RepaintDisplayArea();
    // Content packs: the files unpacked into the pack temporary folder,
    // then each folder checked and installed, or staged for the upgrade at
    // the next start (then the restart question follows).  Every refusal
    // is said; the temporary folder is emptied at the end.
    bool ImportContentPackFiles(const QStringList& files);
    void InstallContentPacks(const QStringList& folders);
    // A key of a display window, handled as if typed in the frame.
    bool ForwardDisplayKey(QKeyEvent* key);
    // Every menu item's text from the language file, with its shortcut text.
    void LocalizeMenus();
    QMenu* RecentProjectsMenu() const { return recentMenu_; }
    // The own caption bar and the menu titles embedded in it.
    CCaptionBarManager* CaptionBar() const { return captionBar_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    // The disabled Save picture once saved, the Save button while changed.
    void SetSaveButtonState(bool saved);
    void UpdateTitle();
    // After a change of the project's frame rate: every time snapped to it,
    // from the times backed up before the change when asked.
    void ApplyProjectFrameRate(bool fromBackup);

    // ---- Project flows: media import, project settings, the panes' steps
    // of the document swap, and the frame's document observer ----
    // The one road of files into the media bin and onto the timeline.
    MediaImport& Importer();
    // The panes the flows and the observer reach; empty members do nothing.
    void SetPaneHooks(FramePaneHooks hooks);
    const FramePaneHooks& PaneHooks() const { return paneHooks_; }
    // Project Settings: Cancel puts every element back at its times of the
    // moment the dialog opened.
    void ShowProjectSettings();
    // After a change of the canvas size.
    void RefreshAfterProjectSettings();
    // How the dialog runs (by default modally); tests drive it instead.
    void SetProjectSettingsRunner(std::function<int(CProjectSettingsDlg&)> runner)
    {
        projectSettingsRunner_ = std::move(runner);
    }
    // Messages 1269 (element id) and 1284 (1 modified, 0 saved).
    void OnThumbnailReady(int elementId);
    void OnProjectModified(bool modified);
    FrameObserver& DocumentObserver() { return frameObserver_; }
    // ---- end of the project flows ----

    // Auto-save (the frame's timer 1400).
    void RestartAutoSaveTimer();
    void KillAutoSaveTimer();
    const QTimer& AutoSaveTimer() const { return autoSaveTimer_; }
    // The timer's tick; true when a copy was written.
    bool OnAutoSaveTimer();
    // The recovery copy of unsaved work, written now and named for the next
    // start.  The copy's path; empty when there was nothing unsaved or it
    // could not be written (the log says why).
    QString WriteRecoveryCopyNow();
    // An end with nobody to ask: the recovery copy of unsaved work, and a
    // close that asks nothing.  The copy's path, as WriteRecoveryCopyNow.
    QString CloseKeepingRecoveryCopy();
    // The window's close that asks nothing; the work is left as it is.
    void CloseWithoutAsking();

    // IDocumentFrame
    void OnDocumentClosing() override;
    void AttachDocumentObservers() override;
    void OnDocumentOpened() override;


    // ---- Main window: panes, commands, keys, messages ----------------------
public:
    // Command ids of the menus and the accelerator table.
    enum CommandId : int {
        ID_NEW_PROJECT = 135,
        ID_OPEN_PROJECT = 136,
        ID_SAVE_PROJECT = 138,
        ID_SAVE_PROJECT_AS = 139,
        ID_PRODUCE = 140,
        ID_PRODUCE_SELECTION = 141,
        ID_IMPORT_MEDIA = 142,
        ID_EXIT = 143,
        ID_UNDO = 162,
        ID_REDO = 163,
        ID_COPY = 164,
        ID_CUT = 165,
        ID_PASTE = 166,
        ID_SPLIT = 167,
        ID_DELETE = 168,
        ID_RIPPLE_DELETE = 169,
        ID_REMOVE_ALL_CAPTIONS = 170,
        ID_EXPORT_ZIPPED = 171,
        ID_IMPORT_ZIPPED = 172,
        ID_DESELECT_ALL = 174,
        ID_OPTIONS = 175,
        ID_REMOVE_ALL_FROM_TIMELINE = 176,
        ID_REMOVE_ALL_FROM_MY_MEDIA = 177,
        ID_PROJECT_SETTINGS = 178,
        ID_IMPORT_CONTENT_PACK = 179,
        ID_ABOUT = 180,
        ID_HELP_CONTENTS = 181,
        ID_HELP_SUPPORT = 188,
        ID_HELP_CUSTOMER_SUPPORT = 189,
        ID_HELP_PRODUCTS = 190,
        ID_HELP_COMMUNITY = 191,
        ID_HELP_FACEBOOK = 192,
        ID_HELP_TWITTER = 193,
        ID_ROTATE_LEFT = 195,
        ID_ROTATE_RIGHT = 196,
        ID_COPY_PROPERTIES = 3014,
        ID_PASTE_PROPERTIES = 3015,
        ID_COPY_FILTERS = 3016,
        ID_PASTE_FILTERS = 3017,
        ID_DISPLAY_FIT = 10007,
        ID_DISPLAY_25 = 10008,
        ID_DISPLAY_300 = 10013,
        ID_DISPLAY_PROJECT_SETTINGS = 10014,
        ID_TIMELINE_FIT = 10106,
        ID_QUALITY_FULL = 10107,
        ID_QUALITY_SIXTEENTH = 10111,
        ID_PREVIOUS_FRAME = 10118,
        ID_NEXT_FRAME = 10119,
        ID_PREVIOUS_EDIT = 10120,
        ID_NEXT_EDIT = 10121,
        ID_PREVIOUS_MEDIA = 10122,
        ID_NEXT_MEDIA = 10123,
        ID_NEW_RECORDING = 34130,
        ID_SELECT_ALL = 34131,
        ID_PRECEDING_MEDIA = 34132,
        ID_SUCCEEDING_MEDIA = 34133,
        ID_ADD_CAPTION = 34134,
        ID_DETACH_CANVAS = 34135,
        ID_FULL_SCREEN = 34136,
        ID_SNAPSHOT = 34145,
        ID_SHOW_CONTENT_PANE = 34147,
        ID_CANVAS_ZOOM_IN = 34148,
        ID_CANVAS_ZOOM_OUT = 34149,
        ID_TIMELINE_ZOOM_IN = 34150,
        ID_TIMELINE_ZOOM_OUT = 34151,
        ID_INCREASE_TRACK_HEIGHTS = 34152,
        ID_DECREASE_TRACK_HEIGHTS = 34153,
        ID_PAN_TOOL = 34154,
        ID_EDIT_TOOL = 34155,
        ID_CROP_TOOL = 34156,
        ID_MUTE = 34157,
        ID_PROPERTIES_PANE = 34158,
        ID_PLAYHEAD_TO_START = 34159,
        ID_PLAYHEAD_TO_END = 34160,
        ID_DETACH_DISPLAY = 34253,
        ID_REATTACH_DISPLAY = 34254,
        ID_LIBRARY_TAB_FIRST = 34335, // M: Media ... E: Advanced
        ID_LIBRARY_TAB_LAST = 34345,
    };
    // The frame's timers.
    static constexpr int kSpaceHoldTimer = 1401;
    static constexpr int kSpaceHoldMs = 1000;

    // Makes the panes (library left, display area and properties right of
    // it, the edit area and the timeline's scroll bar across the bottom),
    // laid out once the window shows, as the window's creation does; the
    // editor calls it once, tests when they need panes.
    void CreatePanes();
    // The library on the left, wired to the layout and the document.
    QWidget* makeLibraryWindow(QWidget* parent);
    // What the timeline's drop side asks of the document for library drags.
    void addLibraryDropServices(TimelineDropServices& drops);
    bool HasPanes() const { return panes_ != nullptr; }

    // The panes' places: the whole layout for the client area and the
    // window state (nothing while minimised or hidden), and the places now.
    void LayoutPanes();
    const PaneRects& PaneLayout() const;
    // A pane's splitter moved its border by the offset; false (nothing
    // changed) when that pane does not exist.
    bool OnSplitEditArea(int dy);
    bool OnSplitLibrary(int dx);
    bool OnSplitCaptionPane(int dy);
    bool OnSplitTextPane(int dy);
    // The library's content pane shown, or the library folded to its tab
    // strip; false when it already was so.
    bool ShowContentPane(bool shown);
    // Shows the properties pane when hidden and hides it when shown.
    void TogglePropertyPane();
    // The caption pane for the caption edited at the playhead, the text
    // pane for the text element edited, or neither; at most one shows, the
    // display area giving up its height.  Nothing changes during playback,
    // and an unforced caption update leaves the pane alone while its style
    // popup is open.
    void UpdateCaptionEditor(bool force);
    void ShowCaptionEditor(const std::shared_ptr<CTElement>& element, bool force);
    void UpdateTextEditor();
    void ShowTextEditor(const std::shared_ptr<CTElement>& element);
    QWidget* Pane(const QString& className) const;
    CMoEditablePreviewController* PreviewController() const;
    // The worker that decodes the transitions' neighbour frames; null
    // before the panes exist.
    CLayerDecodeThread* DecodeThread() const;
    // The preview's way to the engine's player; made by the panes when none
    // was given before them.
    void SetPreviewHolder(std::shared_ptr<CPreviewEngineHolder> holder) { previewHolder_ = std::move(holder); }

    // The command of an id (the recent entries included), or null.
    QAction* Action(int id) const;
    // Re-evaluates every enable and check rule: before a menu shows, after
    // document notifications and 1284, and before a shortcut fires.
    void UpdateCommandStates();
    // Runs a command as its menu item or shortcut does: nothing when its
    // rule disables it.  True when it ran.
    bool RunCommand(int id);
    // What is wrong with the command table: a command without a handler or
    // an enable rule, a tick without a state, or an id listed twice, one
    // line each; empty when it is sound.
    static QStringList CommandTableFaults();
    // The ids of the table's commands, in the order of the menus.
    static QList<int> CommandIds();

    // Keys the frame handles itself (Space, Ctrl+arrows); true when handled.
    bool HandleKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    bool HandleKeyUp(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    bool CanNudgeSelection() const;
    bool SpaceHeld() const { return spaceHold_; }
    // The space-hold timer's tick.
    void OnSpaceHoldTimer();
    const QTimer& SpaceHoldTimer() const { return spaceTimer_; }
    // True when a key typed into this widget must reach it rather than the
    // frame's accelerators (edit controls and buttons).
    static bool TakesOwnKeys(const QWidget* focus);
    // Widgets with this property set, and every other widget that takes
    // text through the input method, are text editors: they get the keys a
    // text box types and edits with (TextBoxUsesKey); the program's other
    // shortcuts reach the frame.
    static constexpr const char* kTextEditorProperty = "velmoraTextEditor";
    static bool IsTextEditor(const QWidget* focus);

    // ScaleXStep(1024) x ScaleYStep(768).
    static QSize MinimumFrameSize();
    // The minimum size, bounded by the work area of the window's screen.
    void ApplyMinimumSize();
    // The stored placement: open normal at it (a minimised one included),
    // or maximised when it was maximised or there is none.
    void RestorePlacement();
    void SavePlacement();
    // The desktop ends the session: the close is queued; false (keep the
    // session) while there is unsaved work.
    bool OnQueryEndSession();

    // The forced close of a restart after a pack upgrade.
    bool RestartRequested() const { return restartRequested_; }
    // Producing: the frame is hidden and a second instance may not raise it.
    static bool IsProducing();
    static void SetProducing(bool producing);

    // New Recording: the recorder beside the program, else on PATH; false
    // (and the user told) when it did not start.  The window is minimised
    // while the recorder runs and restored when the last one has ended,
    // however it ended.
    bool StartRecorder();
    // Starts the program detached and gives its process id; 0 when it did
    // not start.
    void SetRecorderStarter(std::function<qint64(const QString& program)> starter)
    {
        recorderStarter_ = std::move(starter);
    }
    // Opens a web address of the help family when it is an http(s) URL.
    bool OpenWebLink(const QString& address);
    void SetUrlOpener(std::function<bool(const QUrl&)> opener) { urlOpener_ = std::move(opener); }
    // Files the import command and drops bring in: (files, onto the
    // timeline, drop point in timeline pixels).  The bin's own import when
    // not set.
    using MediaImporter = std::function<bool(const QStringList& files, bool toTimeline, QPoint dropPoint)>;
    void SetMediaImporter(MediaImporter importer) { mediaImporter_ = std::move(importer); }
    bool ImportFiles(const QStringList& files, bool toTimeline, QPoint dropPoint);
    // File > Import > Media: the dialog, then the files neither bin holds.
    void OnImportMedia();
    void SetMediaFileChooser(std::function<QStringList()> chooser) { mediaChooser_ = std::move(chooser); }

signals:
    // Frame messages, typed (the numbers are those of their senders).
    void projectModifiedPosted(bool modified);    // 1284
    void thumbnailReady(int elementId);           // 1269
    void previewFrameReady();                     // 1402
    void produceClosed();                         // 1325
    void captionButtonPressed(int buttonType);    // 1226
    // The window's close was accepted: the editor is ending.
    void closing();
    void restartRequested();                      // 1404 accepted
    void contentPacksInstalled();                 // the library has reloaded

public:
    // A library drag reached the frame (1 and 2 drag media items): the
    // items selected in the bin (or, with none, in the application's
    // media) are decoded first, and the drag's picture is shown.
    void OnLibraryDragEnter(int kind);

    // The mounts changed (a drive came or went): items whose file went are
    // marked missing, those whose file is back are decoded again, and the
    // timeline's elements follow.  True when some item changed.
    bool OnMountsChanged();
    // A folder of the bin's files changed: files removed or moved away
    // (while they play, say) are marked missing and the user is told which;
    // files put back are decoded again.  The paths that went.
    QStringList OnMediaFolderChanged(const QString& folder);

    // The frame's handling of one message; false when it has none.
    bool HandleFrameMessage(unsigned id, std::intptr_t wParam, std::intptr_t lParam);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Library drags over the frame's own places: the drag's picture
    // follows the pointer; nothing is ever dropped on the frame itself.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createCommands();
    // The layout's inputs, the windows at their places, and the display
    // area with the editor panes again after one of them came or went.
    PaneChoices paneChoices() const;
    void placePanes();
    void relayoutDisplayColumn();
    bool layoutWindowSettled() const;
    bool splitEditorPane(bool caption, int dy);
    void createMenus();
    void applyMenuTheme();
    void runCommandHandler(int id);
    bool commandEnabled(int id) const;
    // The command table: each row a command's menu place, keys, handler
    // and enable rule (FrameCommandRows.h), a table per menu.
    struct CommandSpec;
    static const std::vector<CommandSpec>& commandSpecs();
    // The row of an id, or null.
    static const CommandSpec* commandRow(int id);
    void attachDocumentPanes();
    void detachDocumentPanes();
    // The frame's part of the preview controller's hooks (called on its
    // threads once wrapped) and of the edit area's services.
    PreviewControllerHooks framePreviewHooks();
    EditAreaServices editAreaServices();
    FramePaneHooks framePaneHooks();
    // The timeline scroll bar at a position (a width below 0 keeps the
    // range), stored as the document's scroll, true when that changed; and
    // a step of it by code.
    bool setTimelineScroll(int position, int width);
    // Shows an edit's refusal (animation copy and paste) in a tip above
    // the timeline's playhead.
    std::function<void(const QString& text, int width, int height)> playheadWarning();
    bool applyTimelineScroll(int position, int range);
    // One install or upgrade behind its progress dialog; the move runs on
    // a worker.
    bool runPackTask(const QString& title, const QString& text, const std::function<bool()>& move, bool upgrade);
    int dragStartWidth_ = 0;
    void onTimelineScrolled(int code, int position);
    // Stops the preview's threads and lets the document play nowhere.
    void closePanes();
    void stopPreview();
    void startPreview();
    // While a produce runs the hidden preview lets go of its player's
    // decoders and pictures and of the transitions' cached frames; they
    // come back as the preview needs them once the produce is closed.
    void releasePreviewForProduce();
    void takeBackPreviewAfterProduce();
    bool timelineEmpty() const;
    bool playbackStopped() const;
    void movePlayhead(double time);
    void stepFrames(int frames);
    void jumpToEdit(bool forward, bool mediaOnly);
    void applyPlaybackQuality(int choice);
    void changeTrackHeights(bool increase);
    void onRestartAfterPack(std::intptr_t wParam, std::intptr_t lParam);
    void activateInstance();
    // Watches the process's mount table, which signals a change to poll.
    void startMountWatch();
    // Watches the folders the bin's files lie in, the set kept up with the
    // bin's by a timer that reads only the bin.
    void startMediaFolderWatch();
    void followMediaFolders();
    // Waits (a bounded number of ticks) for the items to be decoded.
    void addWhenDecoded(std::vector<std::shared_ptr<CMediaItem>> items, QPoint dropPoint, int ticksLeft = 600);

    std::unique_ptr<FramePanes> panes_;
    // The display windows (the detached one has no parent).
    DetachCanvasServices displayServices();
    CPlayerToolBarWnd* playerToolbar() const;
    void returnPane();
    void closeDisplayWindows();
    QPointer<CDetachCanvasWnd> detachWnd_;
    QPointer<CFullScreenDetachCanvasWnd> fullScreenWnd_;
    bool detached_ = false;
    bool fullScreen_ = false;
    int savedFit_ = 1;
    ScaleChoice savedScale_;
    std::shared_ptr<CPreviewEngineHolder> previewHolder_;
    // The photos under the playhead of a project being loaded, decoded
    // ahead for the player of previewHolder_ (null with a holder given).
    std::shared_ptr<KerboVE::StillPicturesAhead> stillsAhead_;
    std::vector<std::unique_ptr<FrameCommand>> commands_;
    std::unique_ptr<FrameCommandObserver> commandObserver_;
    QTimer spaceTimer_;
    bool spaceHold_ = false;
    int lastKeyDown_ = -1;
    bool forwardingKey_ = false;
    bool restartRequested_ = false;
    bool updatingCommands_ = false;
    std::function<qint64(const QString&)> recorderStarter_;
    // The recorders started from here that have not ended yet, and the
    // window's state before the first of them minimised it.
    int recordersRunning_ = 0;
    Qt::WindowStates stateBeforeRecording_;
    std::function<bool(const QUrl&)> urlOpener_;
    MediaImporter mediaImporter_;
    std::function<QStringList()> mediaChooser_;
    friend class FrameCommandObserver;
    int mountsFd_ = -1;
    QSocketNotifier* mountsNotifier_ = nullptr;
    QFileSystemWatcher* mediaFolders_ = nullptr;
    QTimer mediaFoldersTimer_;
    QStringList vanishedToTell_;
    bool tellingVanished_ = false;
    // ---- end of the main window's block ------------------------------------

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::shared_ptr<CProject> project() const;
    int showMessage(const QString& text, int buttonSet, MessagePicture picture, QWidget* owner);
    // Save and Save as: the dialog when a name is needed (or asked for),
    // the write, then the recent list and the title.
    bool saveWithName(bool alwaysAsk);
    void installNewProject();
    void openFile(const QString& path);

    // The toolkit's own texts in the language of the translation shipped
    // in the Languages folder; none shipped leaves them built in.
    CCodejockLanguageManger toolkitLanguage_;
    DocumentPtr document_;
    // The style a project file carries; between loads and writes the
    // option store's group is the one that counts.
    CCaptionOptions captions_;
    // A loaded project's caption style becomes the one edited and drawn.
    void adoptCaptionStyle();
    const DocumentServices services_;
    std::unique_ptr<IProjectDialogs> dialogs_;
    ProjectLibraries libraries_;
    std::function<bool(int)> isPackInstalled_;
    bool pacedLoads_ = true;
    CProjectLoader loader_;
    bool loading_ = false;
    bool closeAfterLoad_ = false;
    // A project being opened holds its media bin's thumbnails and checks
    // back until the canvas has composed its first picture (or the hold's
    // bound has passed): on a busy machine they would take the processor
    // and the picture decoders from the picture the user waits for.
    void holdBinUntilFirstPicture(const std::shared_ptr<CTDocument>& document);
    void releaseHeldBin();
    void firstPictureShown();
    std::weak_ptr<CMediaBinManager> heldBin_;
    bool awaitingFirstPicture_ = false;
    QElapsedTimer installedAt_;
    // Set while a project just unpacked from a zip is loaded: its missing
    // media were missing from the zip.
    bool loadingUnpackedZip_ = false;
    bool askToSaveOnClose_ = true;
    QTimer autoSaveTimer_;
    QMenu* recentMenu_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    CCaptionBarManager* captionBar_ = nullptr;
    QMenu* displayMenu_ = nullptr;
    void createCaptionBar();
    // The side and bottom borders, none while maximised or full screen.
    void applyBorderMargins();
    // The canvas tool of a tool-group button, and the box following the zoom.
    void applyCanvasTool(int buttonType);
    void followCanvasZoom();
    // A left press on the thin left, right or bottom border sizes the window.
    bool startBorderResize(const QEvent* event);
    std::vector<CObserver*> observers_;

    // Project flows.
    std::shared_ptr<MediaImport> importer_;
    FramePaneHooks paneHooks_;
    FrameObserver frameObserver_{[this] { return document_; }, paneHooks_};
    std::function<int(CProjectSettingsDlg&)> projectSettingsRunner_;

    // Produce: the wizard, then the run in its dialog while the frame hides.
    void OnProduce(bool selectionOnly);
    CDlgProduceProcess* produceDialog_ = nullptr; // a child of the frame, made on first use
};
