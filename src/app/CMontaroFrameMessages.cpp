/*
 * Turns the messages sent to the frame, and library drags over it, into actions, and runs the
 * longer flows behind them. event() unpacks a message and HandleFrameMessage acts on its number,
 * mostly through a command or a pane. Imports run from the chooser through ImportFiles into the
 * document's media bin, and dropped files wait in addWhenDecoded before they become timeline
 * elements. Two watches, one on the mount table and one on the bin's folders, let the bin look for
 * changed files and then update the document.
 */
#include "app/CMontaroFrame.h"
#include "media/MediaMessages.h"
#include "app/CMontaroFramePanes.h"
#include "app/MediaImport.h"

#include "core/CAdvancedOptions.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "commands/DocumentOperations.h"
#include "commands/LibraryDrops.h"
#include "document/CElementFactory.h"
#include "document/LibraryDragPreviews.h"
#include "media/CMediaBinManager.h"
#include "model/CMediaInfo.h"
#include "model/IViewer.h"
#include "platform/DriveList.h"
#include "platform/MessageEvent.h"
#include "platform/ProcessEndWatch.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "timeline/LibraryDragData.h"
#include "timeline/LibraryDragState.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/FileDialogChoice.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <atomic>

namespace {

// Read by produce threads and a second instance's hand-over alike.
std::atomic<int> g_producing{0};

namespace msg {
constexpr unsigned WM_CAPTION_BUTTON = 1226;
constexpr unsigned WM_SPLIT_EDIT_AREA = 1227;
constexpr unsigned WM_SPLIT_LIBRARY = 1228;
constexpr unsigned WM_TOGGLE_PROPERTY_PANE = 1257;
constexpr unsigned WM_SHOW_CONTENT_PANE = 1259;
constexpr unsigned WM_SPLIT_CAPTION_PANE = 1270;
constexpr unsigned WM_SPLIT_TEXT_PANE = 1272;
constexpr unsigned WM_ACTIVATE_INSTANCE = 1262;
constexpr unsigned WM_STOP_PREVIEW = 1265;
constexpr unsigned WM_PREVIEW_DIALOG_CLOSED = 1266;
constexpr unsigned WM_THUMBNAIL_READY = 1269;
constexpr unsigned WM_PREVIEW_PLAY = 1275;
constexpr unsigned WM_PREVIEW_STOP = 1276;
constexpr unsigned WM_PREVIEW_PREV_FRAME = 1278;
constexpr unsigned WM_PREVIEW_NEXT_FRAME = 1279;
constexpr unsigned WM_PREVIEW_PREV_MEDIA = 1280;
constexpr unsigned WM_PREVIEW_NEXT_MEDIA = 1281;
constexpr unsigned WM_PREVIEW_SEEK = 1282;
constexpr unsigned WM_REPAINT_CANVAS = 1126;
constexpr unsigned WM_DOWNLOAD_CONTENT_PACKS = 1285;
constexpr unsigned WM_PRODUCE_CLOSED = 1325;
constexpr unsigned WM_PREVIEW_FRAME_READY = 1402;
constexpr unsigned WM_RESTART_AFTER_PACK = 1404;
} // namespace msg

// The caption bar's button types the frame acts on.
enum CaptionButton {
    // These arrive as the wParam of WM_CAPTION_BUTTON. A value without a case there is still
    // announced by captionButtonPressed.
    Close = 1, Maximize = 2, Restore = 3, Minimize = 4, Record = 10,
    EditTool = 12, PanTool = 13, CropTool = 14, Produce = 15, Dimensions = 20, Download = 21, Save = 22,
};

constexpr const char* kRecorderProgram = "velmora-recorder";

QString frameText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QString::fromLatin1(key), QString::fromUtf8(english));
}

} // namespace

bool CMontaroFrame::IsProducing()
{
    return g_producing.load() != 0;
}

void CMontaroFrame::SetProducing(bool producing)
{
    // One flag for the whole process, not a count: the first call with false ends the state,
    // however many calls with true came before.
    g_producing.store(producing ? 1 : 0);
}

bool CMontaroFrame::event(QEvent* event)
{
    // A message the frame does not know goes on to QMainWindow like other events.
    if (event->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(event);
        if (HandleFrameMessage(m->id(), m->wParam(), m->lParam()))
            return true;
    }
    // A press that starts a border resize is used up here, so no other handler sees it.
    if (event->type() == QEvent::MouseButtonPress && startBorderResize(event))
        return true;
    if (event->type() == QEvent::WindowStateChange)
        applyBorderMargins();
    return QMainWindow::event(event);
}

// Returns true for each number it knows, even when a missing pane left nothing to do; false means
// just that the number is unknown. It may also be called directly, as the Download button does.
bool CMontaroFrame::HandleFrameMessage(unsigned id, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (id) {
    case platform::msg::WM_PROJECT_MODIFIED:
        UpdateCommandStates();
        emit projectModifiedPosted(wParam != 0);
        return true;
    case msg::WM_THUMBNAIL_READY:
        emit thumbnailReady(int(wParam));
        return true;
    case msg::WM_PREVIEW_FRAME_READY:
        emit previewFrameReady();
        return true;
    case msg::WM_REPAINT_CANVAS:
        if (panes_ && panes_->canvas)
            panes_->canvas->update();
        return true;
    case msg::WM_PREVIEW_DIALOG_CLOSED:
        // The player toolbar's buttons follow the sound device being free again.
        if (panes_ && panes_->edit && panes_->edit->PlayerToolbar())
            panes_->edit->PlayerToolbar()->UpdateButtons();
        return true;
    case media::msg::WM_WAVEFORM_PROGRESS:
        // wParam carries the creation stamp of the document the progress belongs to, so late
        // progress for a document closed meanwhile does not repaint the present one.
        if (panes_ && panes_->viewer && document_ && std::intptr_t(document_->GetCreationStamp()) == wParam)
            panes_->viewer->RepaintWaveform(std::int32_t(lParam));
        return true;
    case msg::WM_CAPTION_BUTTON:
        // Sent before the action, so that listeners hear of the press while the window is still in
        // its old state.
        emit captionButtonPressed(int(wParam));
        switch (int(wParam)) {
        case Close:
            close();
            break;
        case Maximize:
            showMaximized();
            break;
        case Restore:
            showNormal();
            break;
        case Minimize:
            showMinimized();
            break;
        case Record:
            RunCommand(ID_NEW_RECORDING);
            break;
        case Save:
            RunCommand(ID_SAVE_PROJECT);
            break;
        case EditTool:
        case PanTool:
        case CropTool:
            applyCanvasTool(int(wParam));
            break;
        case Produce:
            RunCommand(ID_PRODUCE);
            break;
        case Dimensions:
            RunCommand(ID_DISPLAY_PROJECT_SETTINGS);
            break;
        case Download:
            HandleFrameMessage(msg::WM_DOWNLOAD_CONTENT_PACKS, 0, 0);
            break;
        default:
            break; // the menu buttons, the scale box and the others act by themselves
        }
        return true;
    // The panes' splitters: lParam points to the offset, or is it (1228).
    // The answers are the messages' results; the frame has handled them.
    case msg::WM_SPLIT_EDIT_AREA:
    case msg::WM_SPLIT_CAPTION_PANE:
    case msg::WM_SPLIT_TEXT_PANE: {
        // The point is read in place, not copied, so it has to stay alive until the message is
        // handled. A null pointer counts as no movement.
        const auto* offset = reinterpret_cast<const QPoint*>(lParam);
        const int dy = offset ? offset->y() : 0;
        if (id == msg::WM_SPLIT_EDIT_AREA)
            OnSplitEditArea(dy);
        else if (id == msg::WM_SPLIT_CAPTION_PANE)
            OnSplitCaptionPane(dy);
        else
            OnSplitTextPane(dy);
        return true;
    }
    case msg::WM_SPLIT_LIBRARY:
        OnSplitLibrary(int(lParam));
        return true;
    case msg::WM_SHOW_CONTENT_PANE:
        ShowContentPane(wParam != 0);
        return true;
    case msg::WM_TOGGLE_PROPERTY_PANE:
        TogglePropertyPane();
        return true;
    case msg::WM_ACTIVATE_INSTANCE:
        activateInstance();
        return true;
    case msg::WM_STOP_PREVIEW:
    case msg::WM_PREVIEW_STOP:
        stopPreview();
        return true;
    case msg::WM_PREVIEW_PLAY:
        startPreview();
        return true;
    case msg::WM_PREVIEW_PREV_FRAME:
        RunCommand(ID_PREVIOUS_FRAME);
        return true;
    case msg::WM_PREVIEW_NEXT_FRAME:
        RunCommand(ID_NEXT_FRAME);
        return true;
    case msg::WM_PREVIEW_PREV_MEDIA:
        RunCommand(ID_PREVIOUS_MEDIA);
        return true;
    case msg::WM_PREVIEW_NEXT_MEDIA:
        RunCommand(ID_NEXT_MEDIA);
        return true;
    case msg::WM_PREVIEW_SEEK:
        // The display windows' strips seek through the player toolbar.
        if (panes_ && panes_->edit && panes_->edit->PlayerToolbar())
            panes_->edit->PlayerToolbar()->OnPositionSliderChanged(int(wParam));
        return true;
    case msg::WM_DOWNLOAD_CONTENT_PACKS:
        OpenWebLink(LoadLangString(QStringLiteral("Menu"), QStringLiteral("IDS_ZOVAZOVIREZO_DOWNLOAD_CONTENT_PACK"),
                                   QStringLiteral("https://packs.pixalto.example/velmora")));
        return true;
    case msg::WM_PRODUCE_CLOSED:
        // The preview is taken back before the frame shows again, and the flag is cleared before
        // the signal, so that listeners already find IsProducing() false.
        takeBackPreviewAfterProduce();
        show();
        SetProducing(false);
        emit produceClosed();
        return true;
    case msg::WM_RESTART_AFTER_PACK:
        onRestartAfterPack(wParam, lParam);
        return true;
    default:
        return false;
    }
}

void CMontaroFrame::activateInstance()
{
    // The frame comes back through WM_PRODUCE_CLOSED after a produce; a second start must not
    // bring it up before that.
    if (IsProducing())
        return;
    // This maximises the window whatever its state was, which also ends a minimised one.
    showMaximized();
    raise();
    activateWindow();
}

void CMontaroFrame::onRestartAfterPack(std::intptr_t wParam, std::intptr_t lParam)
{
    // Both values have to be non-zero, or there is no message and no restart.
    if (!wParam || !lParam)
        return;
    showMessage(frameText("IDS_RESTART_AFTER_IMPORT_PACK",
                          "Content Pack has been updated. Pixalto Velmora will now restart."),
                CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
    // The close still asks to save; when the user cancels, the editor stays
    // open and the staged upgrade waits for the next start.
    restartRequested_ = true;
    if (!close()) {
        restartRequested_ = false;
        return;
    }
    // Reached after an accepted close; the restart itself is left to whoever is connected.
    emit restartRequested();
}

bool CMontaroFrame::OpenWebLink(const QString& address)
{
    // Strict mode makes a malformed address invalid, where the tolerant default would try to
    // repair it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A language file names only web pages, never programs or files.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
        return false;
    // An opener that has been set takes the place of the desktop's, and its answer is returned as
    // it is.
    return urlOpener_ ? urlOpener_(url) : QDesktopServices::openUrl(url);
}

bool CMontaroFrame::StartRecorder()
{
    const QString name = QString::fromLatin1(kRecorderProgram);
    // A recorder beside the editor's own program comes before one found on the search path.
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (!QFileInfo(program).isExecutable())
        program = QStandardPaths::findExecutable(name);
    // Stays 0 when no program was found or the start failed, so both cases end in the one message
    // below.
    qint64 pid = 0;
    if (!program.isEmpty()) {
        if (recorderStarter_)
            pid = recorderStarter_(program);
        else if (!QProcess::startDetached(program, {}, QString(), &pid))
            pid = 0;
    }
    if (pid <= 0) {
        showMessage(frameText("IDS_RECORDER_START_FAILED", "The screen recorder could not be started."),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return false;
    }
    // The first recorder alone notes the window state, because the editor is minimised by the time
    // a second one starts. The minimised flag is removed so that the editor does not come back
    // minimised.
    if (recordersRunning_++ == 0)
        stateBeforeRecording_ = windowState() & ~Qt::WindowMinimized;
    auto* watch = new platform::ProcessEndWatch(pid, this);
    connect(watch, &platform::ProcessEndWatch::ended, this, [this, watch] {
        // Deleted later, since the watch is still sending its signal at this point.
        watch->deleteLater();
        // With two recorders running, the first to end brings the count from 2 to 1 and the editor
        // stays down; the second brings it to 0 and the window returns.
        if (--recordersRunning_ > 0)
            return;
        // Closed without recording, saved, or crashed: the editor is back.
        setWindowState(stateBeforeRecording_);
        show();
        raise();
        activateWindow();
    });
    // Comes after the state was noted above; the other way round the wrong state would be
    // restored.
    showMinimized();
    return true;
}

bool CMontaroFrame::ImportFiles(const QStringList& files, bool toTimeline, QPoint dropPoint)
{
    if (files.isEmpty())
        return false;
    // An importer that has been set takes over the whole job, the files the bin already holds
    // included.
    if (mediaImporter_)
        return mediaImporter_(files, toTimeline, dropPoint);
    // Until the application's import flow is given: new files into the
    // document's bin, and a drop's files with their items onto the track
    // under the point.
    auto bin = document_ ? std::dynamic_pointer_cast<CMediaBinManager>(document_->GetMediaManager()) : nullptr;
    if (!bin)
        return false;
    // Files the bin already holds are not imported again, but a drop still places them on the
    // track, because the items are looked up below from the full list.
    QStringList fresh;
    for (const QString& path : files)
        if (!bin->FindItemByPath(path))
            fresh << path;
    QStringList failed;
    if (!fresh.isEmpty())
        bin->ImportFiles(fresh, &failed, toTimeline ? 1 : 0);
    // True if at least one new file got in: two new files with one failure give 1 < 2. If the bin
    // held them all, 0 < 0 gives false.
    if (!toTimeline)
        return failed.size() < fresh.size();
    std::vector<MediaItemPtr> items;
    for (const QString& path : files)
        if (MediaItemPtr item = bin->FindItemByPath(path))
            items.push_back(item);
    if (items.empty())
        return false;
    // May return before anything is on the track, so the true below means that the drop was taken,
    // not that it has landed.
    addWhenDecoded(items, dropPoint);
    return true;
}

// Calls itself through a timer until no item is pending. A round lasts about 50 ms and uses up one
// tick, so 20 ticks wait about a second; after that the drop is given up, while the files stay in
// the bin.
void CMontaroFrame::addWhenDecoded(std::vector<MediaItemPtr> items, QPoint dropPoint, int ticksLeft)
{
    // Elements take their lengths from the decoded files, so a drop of
    // files still decoding lands once they are done (files that fail are
    // left out).
    auto pending = [&items] {
        return std::any_of(items.begin(), items.end(), [](const MediaItemPtr& i) {
            const int state = i->GetState();
            return state == MediaState::NotChecked || state == MediaState::Decoding;
        });
    };
    if (pending()) {
        if (ticksLeft <= 0)
            return;
        // Held weakly, so that waiting does not keep a closed document alive. If another document
        // is open when the timer fires, the drop is forgotten and does not land in the wrong one.
        std::weak_ptr<CTDocument> document = document_;
        QTimer::singleShot(50, this, [this, document, items = std::move(items), dropPoint, ticksLeft] {
            if (document.lock() == document_)
                addWhenDecoded(items, dropPoint, ticksLeft - 1);
        });
        return;
    }
    // The states are read again here, so one failed file among three still leaves two elements to
    // add.
    ElementList elements;
    for (const MediaItemPtr& item : items)
        if (item->GetState() == MediaState::Decoded)
            if (auto element = CElementFactory::CreateMediaElement(document_, nullptr, item))
                elements.push_back(element);
    if (elements.empty() || !document_)
        return;
    // At the time under the drop point, as the importer places a drop.
    if (const TrackPtr track = LibraryDragPreviews::GetDropTrack(*document_, dropPoint)) {
        // Without a track under the point nothing is added. The x position is snapped before it
        // becomes a time, and without a viewer the elements go to time 0.
        IViewer* viewer = document_->GetViewer();
        double t = viewer ? viewer->PixelsToTime(viewer->SnapX(dropPoint.x()), true) : 0.0;
        LibraryDrops::AddNewElements(*document_, elements, track, t);
    }
}

void CMontaroFrame::OnImportMedia()
{
    QStringList chosen;
    // A chooser that has been set replaces the dialog; its files pass the same checks below.
    if (mediaChooser_) {
        chosen = mediaChooser_();
    } else {
        QString folder;
        {
            // Just the folder is copied out in this block, so that the options object is let go
            // before the dialog runs its own event loop.
            auto advanced = LockOptions<CAdvancedOptions>();
            folder = advanced->importMediaFolder;
        }
        auto text = [](const char* key, const char* english) {
            return LoadLangString(QStringLiteral("CommonDialog"), QString::fromLatin1(key), QString::fromUtf8(english));
        };
        const QString media = QStringLiteral("*.avi *.mp4 *.mpg *.mpeg *.wmv *.flv *.mov *.ts *.mts *.m2ts *.asf *.m4v");
        const QString audio = QStringLiteral("*.wma *.mp3 *.wav *.aac *.ac3 *.ogg *.m4a");
        // The join puts the pattern between the names: extensions png and jpg would give "*.png
        // *.jpg".
        const QString image = QStringLiteral("*.") + CMediaBinManager::PictureExtensions().join(QStringLiteral(" *."));
        const QStringList filters = {
            QStringLiteral("%1 (%2 %3 %4)").arg(text("IDS_COMMON_DLG_SUPPORT_MEDIA_FORMATS", "All Supported Formats"),
                                               media, audio, image),
            QStringLiteral("%1 (%2)").arg(text("IDS_COMMON_DLG_SUPPORT_VIDEO_FORMATS", "Supported Video Formats"), media),
            QStringLiteral("%1 (%2)").arg(text("IDS_COMMON_DLG_SUPPORT_AUDIO_FORMATS", "Supported Audio Formats"), audio),
            QStringLiteral("%1 (%2)").arg(text("IDS_COMMON_DLG_SUPPORT_IMAGE_FORMATS", "Supported Image Formats"), image),
        };
        QFileDialog dialog(this,
                           LoadLangString(QStringLiteral("LibrarayMedia"),
                                          QStringLiteral("IDS_LIBRARY_MEDIA_MEDIA_ADD_FILES"),
                                          QStringLiteral("Add Media Files")),
                           folder);
        dialog.setObjectName(QStringLiteral("ImportMediaDialog"));
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(filters);
        // The program's own dialog, so that it looks the same on every
        // desktop and can be driven by keys alone.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setOption(QFileDialog::DontResolveSymlinks, true);
        if (dialog.exec() != QDialog::Accepted)
            return;
        chosen = ChosenFiles(dialog);
    }
    // Files that vanished meanwhile and files either bin holds are skipped.
    QStringList existing;
    // Directories drop out here as well, since isFile() is false for them.
    for (const QString& path : chosen)
        if (QFileInfo(path).isFile())
            existing << path;
    const QStringList taken = Importer().NewFiles(existing);
    if (!taken.isEmpty())
        ImportFiles(taken, false, QPoint());
}

bool CMontaroFrame::OnMountsChanged()
{
    auto bin = document_ ? std::dynamic_pointer_cast<CMediaBinManager>(document_->GetMediaManager()) : nullptr;
    if (!bin)
        return false;
    // The table tells that something changed, not what: both directions
    // are looked at.
    const bool gone = bin->OnDeviceChange(true);
    // Called on its own line and not inside the condition, where a true first result would skip
    // it.
    const bool back = bin->OnDeviceChange(false);
    if (gone || back)
        DocumentOperations::OnDeviceChange(*document_);
    // Done even when no item changed, because a drive without any of the bin's files can come or
    // go too.
    platform::DriveList::Instance().Refresh();
    return gone || back;
}

QStringList CMontaroFrame::OnMediaFolderChanged(const QString& folder)
{
    auto bin = document_ ? std::dynamic_pointer_cast<CMediaBinManager>(document_->GetMediaManager()) : nullptr;
    if (!bin)
        return {};
    // Set by the bin when files have returned; that alone is enough to update the document, though
    // nothing is reported to the user.
    bool back = false;
    const QStringList gone = bin->OnFolderChange(folder, &back);
    if (!gone.isEmpty() || back)
        DocumentOperations::OnDeviceChange(*document_);
    if (!gone.isEmpty())
        platform::traceWarning(QStringLiteral("media bin: files removed while the editor uses them: %1")
                                   .arg(gone.join(QStringLiteral(", "))));
    // Told after the state changed: the tiles show the mark behind the box.
    // Files that go while the box is up are told in the next one.
    vanishedToTell_ << gone;
    // A box can run its own event loop, in which this method may be entered again. The inner call
    // then just adds its files and returns, and the outer loop shows them next. If b.mp4 vanishes
    // while the box for a.mp4 is up, a second box follows for b.mp4.
    if (!tellingVanished_) {
        tellingVanished_ = true;
        // The list is emptied before the box opens, so that files added meanwhile are neither lost
        // nor told twice.
        while (!vanishedToTell_.isEmpty())
            ReportMissingFiles(std::exchange(vanishedToTell_, QStringList()));
        tellingVanished_ = false;
    }
    return gone;
}

void CMontaroFrame::followMediaFolders()
{
    auto bin = document_ ? std::dynamic_pointer_cast<CMediaBinManager>(document_->GetMediaManager()) : nullptr;
    if (!mediaFolders_)
        return;
    // Without a bin no folder is wanted, so the comparison below drops all watches.
    const QStringList wanted = bin ? bin->Folders() : QStringList();
    const QStringList watched = mediaFolders_->directories();
    // Just the difference is applied, so unchanged folders keep their watch without a gap: watched
    // A and B against wanted B and C drops A and adds C.
    QStringList dropped, added;
    for (const QString& folder : watched)
        if (!wanted.contains(folder))
            dropped << folder;
    for (const QString& folder : wanted)
        if (!watched.contains(folder))
            added << folder;
    // Qt prints a warning for an empty list, so the calls are made just when there is something to
    // change.
    if (!dropped.isEmpty())
        mediaFolders_->removePaths(dropped);
    // A folder that is gone (a drive removed) is the mount watch's; it is
    // tried again at the next round.
    if (!added.isEmpty())
        mediaFolders_->addPaths(added);
}

void CMontaroFrame::startMediaFolderWatch()
{
    if (mediaFolders_)
        return;
    mediaFolders_ = new QFileSystemWatcher(this);
    connect(mediaFolders_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { OnMediaFolderChanged(folder); });
    // The watcher tells of changes inside folders it knows, not of folders new to the bin. This
    // timer finds those, up to two seconds after an import.
    constexpr int kFollowMs = 2000;
    mediaFoldersTimer_.setInterval(kFollowMs);
    connect(&mediaFoldersTimer_, &QTimer::timeout, this, [this] { followMediaFolders(); });
    mediaFoldersTimer_.start();
    // The first round runs at once instead of after the first interval.
    followMediaFolders();
}

void CMontaroFrame::startMountWatch()
{
    if (mountsNotifier_)
        return;
    // Linux describes the process's mounts here. Close-on-exec keeps the descriptor out of
    // programs the editor starts, such as the recorder. If the open fails there is no watch, and a
    // later call can try again.
    mountsFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (mountsFd_ < 0)
        return;
    // The kernel signals a changed mount table as an exceptional condition; the file is readable
    // at any time, so a Read notifier would fire without end.
    mountsNotifier_ = new QSocketNotifier(qintptr(mountsFd_), QSocketNotifier::Exception, this);
    connect(mountsNotifier_, &QSocketNotifier::activated, this, [this] {
        // Reading the table to its end arms the next signal.
        char buffer[4096];
        ::lseek(mountsFd_, 0, SEEK_SET);
        while (::read(mountsFd_, buffer, sizeof buffer) > 0) {
        }
        // Runs after the table was read, so that a mount that changes during this work raises a
        // new signal.
        OnMountsChanged();
    });
}

void CMontaroFrame::OnLibraryDragEnter(int kind)
{
    if (kind == 0)
        return;
    if (kind == LibraryDrag::MediaTiles || kind == LibraryDrag::MediaList) {
        // Moves the selected items' decode requests forward, so that dragged media is ready
        // sooner. False means no bin or no selection and lets the caller try another manager.
        auto promote = [](const std::shared_ptr<CMediaInfoManager>& manager) {
            auto bin = std::dynamic_pointer_cast<CMediaBinManager>(manager);
            if (!bin)
                return false;
            std::vector<MediaItemPtr> selected;
            bin->GetSelectedItems(&selected);
            if (selected.empty())
                return false;
            bin->PromoteDecodeRequests(selected);
            return true;
        };
        // The document's bin comes first; the shared manager is asked when that one has nothing
        // selected or there is no document.
        if (!document_ || !promote(document_->GetMediaManager()))
            promote(CMediaInfoManager::Instance());
    }
    // Reached for each kind but 0, whether or not any decode request was moved forward.
    ShowDragImageWindow();
}

void CMontaroFrame::dragEnterEvent(QDragEnterEvent* event)
{
    const auto payload = LibraryDrag::FromDropEvent(event);
    // Something other than a library drag is refused at once, so no drag image appears for it.
    if (!payload) {
        event->ignore();
        return;
    }
    OnLibraryDragEnter(payload->kind);
    // Taken so that the moves come here; each move refuses the drop.
    event->acceptProposedAction();
}

void CMontaroFrame::dragMoveEvent(QDragMoveEvent* event)
{
    // The drag image is placed in screen coordinates, while the event's position is relative to
    // the frame.
    MoveDragImageTo(mapToGlobal(event->position().toPoint()));
    event->ignore();
}

void CMontaroFrame::dropEvent(QDropEvent* event)
{
    // The frame itself takes no drop, in line with the refused moves above.
    event->ignore();
}
