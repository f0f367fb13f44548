/*
 * Brings media files into the project's media bin and puts dropped or dragged media on the
 * timeline. An import filters out known paths, may ask about external drives, tests the bin's
 * capacity and then has the bin check the files in the background. Outcomes come back to the UI
 * thread as queued calls and are counted in one shared record, checks_, which a second import into
 * the same bin joins. When the count is full or the user cancels, endChecks settles the bin,
 * reports refusals in one message and runs the waiting callbacks. Timeline drops use such a
 * callback, then wait for decoding before creating elements.
 */
#include "app/MediaImport.h"

#include "app/CMontaroFrame.h"
#include "app/ProjectPaths.h"
#include "commands/LibraryDrops.h"
#include "core/CAdvancedOptions.h"
#include "core/CCanvasOptions.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "dialogs/CImportProgressDlg.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "document/LibraryDragPreviews.h"
#include "media/CMediaBinManager.h"
#include "model/IViewer.h"
#include "model/elements/CTTrack.h"
#include "platform/Trace.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>


using namespace dialogresult;

namespace {

// Used when the drive check was given no lister of its own. It takes a fresh reading of the mount
// table at each call, so a drive plugged in later is seen.
std::vector<platform::MountedVolume> systemVolumes()
{
    std::vector<platform::MountedVolume> volumes;
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
        volumes.push_back({s.rootPath(), QString::fromLocal8Bit(s.device()), QString::fromLatin1(s.fileSystemType())});
    return volumes;
}

// Whether the mount point `root` is `path` or a folder above it.
bool isUnder(const QString& root, const QString& path)
{
    // The root needs its own case: adding a slash to it would give "//", which ordinary absolute
    // paths do not start with.
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps the match to whole folder names, so /mnt/usb covers /mnt/usb/a.mp4 but
    // not /mnt/usb2/a.mp4.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

QString mediaBinText(const char* key, const char* fallback)
{
    return LoadLangString(QStringLiteral("MediaBinMenu"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}

// A check that ends this soon shows no progress line: a file or two
// dropped in must not flash a window.
constexpr int kProgressDelayMs = 300;

// A drop's elements take their lengths from the decoded files; the files
// the drop imported are looked at this often until they are decoded, at
// most this many times (about ten seconds), without holding the window up.
constexpr int kDecodeCheckMs = 20;
constexpr int kDecodeChecks = 500;

// A path the bin does not hold, such as a refused file, does not count as decoding, so it cannot
// hold up the drop. NotChecked counts as well, because such an item has not reached decoding yet.
bool stillDecoding(const CMediaBinManager& bin, const QStringList& paths)
{
    for (const QString& path : paths)
        if (const MediaItemPtr item = bin.FindItemByPath(path))
            if (item->GetState() == MediaState::NotChecked || item->GetState() == MediaState::Decoding)
                return true;
    return false;
}

// Gives null both without a document and when its media manager is of another type, so callers
// need a single test.
MediaBinManagerPtr binOf(const DocumentPtr& document)
{
    return document ? std::dynamic_pointer_cast<CMediaBinManager>(document->GetMediaManager()) : nullptr;
}

} // namespace

// The lister may be empty, in which case the system's mounted volumes are used. The second
// argument is handed to the drive list that classifies a volume.
ExternalDriveCheck::ExternalDriveCheck(VolumeLister lister, QString sysfsRoot)
    : lister_(std::move(lister)), sysfs_(std::move(sysfsRoot))
{
}

bool ExternalDriveCheck::NeedsWarning(const QString& path) const
{
    return needsWarning(path, lister_ ? lister_() : systemVolumes());
}

// Finds the volume a file lives on and judges that volume. Mount points nest, so the longest
// matching root wins: with / and /media/stick both mounted, /media/stick/a.mp4 belongs to the
// second, whatever order the list has.
bool ExternalDriveCheck::needsWarning(const QString& path, const std::vector<platform::MountedVolume>& volumes) const
{
    const QFileInfo info(path);
    // The canonical path follows symbolic links, so a link in the home folder to a file on a stick
    // is judged by the stick. Qt returns an empty one for a file that does not exist, and the
    // cleaned absolute path then stands in.
    const QString canonical = info.canonicalFilePath();
    const QString clean = canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
    const platform::MountedVolume* under = nullptr;
    for (const platform::MountedVolume& v : volumes)
        if (!v.rootPath.isEmpty() && isUnder(v.rootPath, clean)
            && (under == nullptr || v.rootPath.size() > under->rootPath.size()))
            under = &v;
    // A path under no known volume raises no warning.
    if (under == nullptr)
        return false;
    // User-space file systems here are remote shares (sshfs, rclone, the
    // desktop's network folders); local disks come as fuseblk.
    if (under->fsType.startsWith(QLatin1String("fuse."), Qt::CaseInsensitive))
        return true;
    // What is left after the fuse test is classified by the drive list; remote and removable
    // drives warn, other types do not.
    const int type = platform::DriveList(sysfs_).TypeOf(*under);
    return type == platform::DriveRemote || type == platform::DriveRemovable;
}

// Stops at the first path that needs the warning and returns it; an empty result means that none
// does.
QString ExternalDriveCheck::FirstNeedingWarning(const QStringList& paths) const
{
    if (paths.isEmpty())
        return QString();
    // The mount table once for all the paths.
    const std::vector<platform::MountedVolume> volumes = lister_ ? lister_() : systemVolumes();
    for (const QString& path : paths)
        if (needsWarning(path, volumes))
            return path;
    return QString();
}

// The files of the running import, in the order they were given: each
// with its item (null for a kind the bin does not take) and what its check
// said.
struct MediaImport::Checks {
    // Pending moves once to one of the other three. Dropped files count as done but are neither
    // taken nor reported as refused.
    enum State : int { Pending, Passed, Failed, Dropped };
    struct File {
        QString path;
        MediaItemPtr item;
        int state = Pending;
    };
    // Held weakly, so a running import does not keep a closed project's bin alive. Users of it
    // must lock it and cope with null.
    std::weak_ptr<CMediaBinManager> bin;
    std::vector<File> files;
    int total = 0; // files with an item
    int done = 0;  // of those, checked or dropped
    QString folder; // remembered once a file is taken
    // One entry for each import with a callback that joined this record; they run in order at the
    // end of endChecks.
    std::vector<AfterImport> after;
};

MediaImport::MediaImport(CMontaroFrame& frame) : frame_(frame) {}

// Outcomes already queued are harmless too: they lock a weak pointer to the record, which goes
// away together with this object.
MediaImport::~MediaImport()
{
    // No worker posts to the frame from here on.
    if (checks_)
        if (const MediaBinManagerPtr bin = checks_->bin.lock())
            bin->SetCheckObserver(nullptr);
}

// The pair is done, then total; both are 0 when no import is running.
std::pair<int, int> MediaImport::CheckProgress() const
{
    return checks_ ? std::make_pair(checks_->done, checks_->total) : std::make_pair(0, 0);
}

// Files of a kind the bin does not take have no item and are left out, since no check is pending
// for them.
QStringList MediaImport::PendingFiles() const
{
    QStringList pending;
    if (checks_)
        for (const Checks::File& f : checks_->files)
            if (f.item && f.state == Checks::Pending)
                pending << f.item->fullPath;
    return pending;
}

// Returns the button the user chose. silenced may be null; a caller passes it to learn whether the
// user asked not to see the message again.
int MediaImport::showWarning(const QString& text, int buttonSet, int sizeOption, bool* silenced)
{
    ProjectMessage message{text, buttonSet, MessagePicture::Warning};
    message.sizeOption = sizeOption;
    message.silenced = silenced;
    return frame_.Dialogs().ShowMessage(&frame_, message);
}

// One file on an external drive puts the question for the whole list, and the answer holds for the
// whole list: Yes cancels the local files as well.
bool MediaImport::ConfirmExternalDriveImport(const QStringList& paths)
{
    if (drives_.FirstNeedingWarning(paths).isEmpty())
        return true;
    const QString text =
        mediaBinText("IDS_MEDIA_BIN_EXTERNAL_DEVICE_WARNING_SECTION1",
                     "To prevent crashes and poor performance, it is recommended that you avoid importing media into "
                     "My Media from a network or USB drive.")
        + QStringLiteral("\n\n")
        + mediaBinText("IDS_MEDIA_BIN_EXTERNAL_DEVICE_WARNING_SECTION2",
                       "First, download the media onto your hard drive, then import it into Pixalto Velmora.")
        + QStringLiteral("\n\n")
        + mediaBinText("IDS_MEDIA_BIN_EXTERNAL_DEVICE_WARNING_SECTION3",
                       "Would you like to cancel this import in order to download the media to your hard drive?");
    // The question is whether to cancel: only an explicit No imports.
    return showWarning(text, CCustomMsgBox::MsgBoxYesNo, 2) == IDNO;
}

// Keeps the given order and drops repeats and known paths: from a, a, b with b already in the bin,
// the result is just a. Paths are compared as given here, so two spellings of one file are not
// caught by the set.
QStringList MediaImport::NewFiles(const QStringList& paths) const
{
    const MediaBinManagerPtr bin = binOf(frame_.Document());
    // The application's media manager is searched too, unless it is the same object as the bin,
    // where a second search would find nothing new.
    const std::shared_ptr<CMediaInfoManager> application = CMediaInfoManager::Instance();
    QStringList fresh;
    // Thousands of paths come from a folder or a camera roll.
    QSet<QString> seen;
    seen.reserve(paths.size());
    for (const QString& path : paths)
        if (!seen.contains(path) && !(bin && bin->FindByPath(path))
            && !(application && application.get() != bin.get() && application->FindByPath(path))) {
            seen.insert(path);
            fresh.append(path);
        }
    return fresh;
}

// True means the import was started or nothing was new; after then runs, possibly before this
// returns. False means nothing was started and after will not be called, so the caller has to do
// any follow-up itself.
bool MediaImport::ImportMediaFiles(const QStringList& requested, int priority, bool rememberFolder, bool driveCheck,
                                   AfterImport after)
{
    const MediaBinManagerPtr bin = binOf(frame_.Document());
    if (!bin)
        return false;
    // A second start or a hand-over names files the bin may hold already.
    const QStringList paths = NewFiles(requested);
    // Having nothing new is a success: the files are in the bin already, so the callback can go
    // ahead at once.
    if (paths.isEmpty()) {
        if (after)
            after();
        return true;
    }
    if (driveCheck && !ConfirmExternalDriveImport(paths))
        return false;
    // This limit holds when the options cannot be read.
    int capacity = 1000;
    {
        // The inner block releases the options lock before a message box can open below.
        auto generic = LockOptions<CGenericOptions>();
        if (const CGenericOptions* g = generic.Get())
            capacity = g->mediaBinCapacity;
    }
    // The batch is refused as a whole and not cut to fit: with 998 items and a limit of 1000, two
    // new files go in and three are turned away. The sum is made in 64 bits so that it cannot
    // overflow.
    if (qint64(bin->Count()) + paths.size() > capacity) {
        showWarning(QString::fromLatin1(kCapacityText).arg(capacity), CCustomMsgBox::MsgBoxOk);
        return false;
    }
    startChecks(bin, paths, priority, rememberFolder, std::move(after));
    return true;
}

void MediaImport::startChecks(const MediaBinManagerPtr& bin, const QStringList& paths, int priority,
                              bool rememberFolder, AfterImport after)
{
    // Another project's import, its document gone meanwhile, ends quietly.
    if (checks_ && checks_->bin.lock() != bin)
        endChecks(true);
    // An import begun while another runs on the same bin adds to its record, so both share one
    // observer, one progress window and one final message.
    const bool joining = checks_ != nullptr;
    if (!joining) {
        checks_ = std::make_shared<Checks>();
        checks_->bin = bin;
        // Outcomes reach the UI thread as queued calls carrying the ids; a
        // finished or replaced import's are ignored there.
        std::weak_ptr<Checks> heard = checks_;
        // Set before BeginImport, so that even the quickest check finds its observer.
        bin->SetCheckObserver([this, heard](std::int32_t id, int outcome) {
            QMetaObject::invokeMethod(
                &frame_,
                [this, heard, id, outcome] {
                    if (const std::shared_ptr<Checks> checks = heard.lock())
                        onChecked(checks, id, outcome);
                },
                Qt::QueuedConnection);
        });
    }
    const std::shared_ptr<Checks> checks = checks_;
    // The first import that wants its folder remembered decides it; one that joins later does not
    // replace it.
    if (rememberFolder && checks->folder.isEmpty())
        checks->folder = ProjectPaths::FolderOf(paths.front());
    // Must come before the early end below, which runs the callbacks on the spot.
    if (after)
        checks->after.push_back(std::move(after));
    // The items match the paths index by index, with null for a kind the bin refuses. Outcomes
    // that arrive during this call wait in the UI thread's event queue, so the loop below has
    // recorded the files before onChecked looks for them.
    const std::vector<MediaItemPtr> items = bin->BeginImport(paths, priority);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const MediaItemPtr& item = items[size_t(i)];
        // A file without an item gets no check, so it is failed here and kept out of total;
        // counting it would leave the import waiting for ever.
        checks->files.push_back({paths[i], item, item ? Checks::Pending : Checks::Failed});
        if (item)
            ++checks->total;
    }
    // True at once when no file got an item, with both counts at 0. The refusals are then reported
    // before ImportMediaFiles returns.
    if (checks->done == checks->total) {
        endChecks(false);
        return;
    }
    // A joining import starts no timer of its own; the first one's covers the shared record.
    if (!joining)
        QTimer::singleShot(kProgressDelayMs, &frame_, [this, heard = std::weak_ptr<Checks>(checks)] {
            // By the time the timer fires the import may have ended or another may have taken its
            // place; in either case no window opens.
            if (heard.lock() && heard.lock() == checks_)
                showProgress();
        });
    updateProgress();
}

// Runs on the UI thread for each outcome, and ignores those of a record that is no longer the
// current one.
void MediaImport::onChecked(const std::shared_ptr<Checks>& checks, std::int32_t mediaId, int outcome)
{
    if (checks != checks_)
        return;
    const auto file = std::find_if(checks->files.begin(), checks->files.end(),
                                   [mediaId](const Checks::File& f) { return f.item && f.item->id == mediaId; });
    // An outcome counts once. One that comes in for a file already settled must not raise done
    // again, or the import would end with checks still open.
    if (file == checks->files.end() || file->state != Checks::Pending)
        return;
    // Any outcome other than passed or failed is read as dropped, so it is left out of the refusal
    // message.
    file->state = outcome == CMediaDecodeQueue::CheckPassed   ? Checks::Passed
                : outcome == CMediaDecodeQueue::CheckFailed ? Checks::Failed
                                                            : Checks::Dropped;
    ++checks->done;
    if (checks->done == checks->total)
        endChecks(false);
    else
        updateProgress();
}

void MediaImport::showProgress()
{
    // Does nothing without an import or when the window is already up.
    if (!checks_ || progress_)
        return;
    auto* progress = new CImportProgressDlg(&frame_);
    progress->setObjectName(QStringLiteral("MediaCheckProgress"));
    progress->setWindowTitle(mediaBinText("IDS_MEDIA_BIN_IMPORT_TITLE", "Import Media"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(progress, &CImportProgressDlg::canceled, &frame_, [this] { CancelChecks(); });
    // Stored before updateProgress, which returns early without it. The figures are thus in place
    // before the window is first shown.
    progress_ = progress;
    updateProgress();
    progress->show();
}

void MediaImport::closeProgress()
{
    if (!progress_)
        return;
    // Its closing must not read as the user's cancel.
    QObject::disconnect(progress_, nullptr, &frame_, nullptr);
    progress_->Finish();
    progress_ = nullptr;
}

// Can be called at any time; during the first moments of an import there is no window yet and the
// counts simply stay in the record.
void MediaImport::updateProgress()
{
    if (!progress_ || !checks_)
        return;
    progress_->SetProgress(mediaBinText("IDS_MEDIA_BIN_IMPORT_CHECKING", "Checking the media files: %1 of %2")
                               .arg(checks_->done)
                               .arg(checks_->total),
                           checks_->done, checks_->total);
}

// A normal cancel keeps what has passed so far: with three of five files passed and two pending,
// the two are dropped and the three stay in the bin. A quiet one touches no files and goes
// straight to endChecks.
void MediaImport::CancelChecks(bool quiet)
{
    const std::shared_ptr<Checks> checks = checks_;
    if (!checks)
        return;
    // The files not checked yet leave the bin now, those being checked
    // too: the import ends at once, whatever a slow file's check still does.
    if (const MediaBinManagerPtr bin = checks->bin.lock(); bin && !quiet) {
        std::vector<MediaItemPtr> unchecked;
        for (Checks::File& f : checks->files)
            if (f.item && f.state == Checks::Pending) {
                unchecked.push_back(f.item);
                // Marked as settled here, so a late outcome for this file is ignored by onChecked.
                f.state = Checks::Dropped;
                ++checks->done;
            }
        bin->CancelChecks(unchecked);
    }
    endChecks(quiet);
}

// The single way out of an import, whether finished, cancelled or replaced. When quiet, or with
// the bin gone, it just lets go: no files are settled, no message is shown and no callback runs.
void MediaImport::endChecks(bool quiet)
{
    // The record leaves checks_ first and lives on in this local. The message box and the
    // callbacks below can let a new import start, which then gets a record of its own and leaves
    // this one untouched.
    const std::shared_ptr<Checks> checks = std::move(checks_);
    checks_.reset();
    closeProgress();
    if (!checks)
        return;
    const MediaBinManagerPtr bin = checks->bin.lock();
    // Taken off before any message or callback, so it cannot remove the observer of an import
    // started from there.
    if (bin)
        bin->SetCheckObserver(nullptr);
    if (quiet || !bin)
        return;
    std::vector<MediaItemPtr> taken, refused;
    MediaImportReport report;
    for (const Checks::File& f : checks->files) {
        if (f.state == Checks::Passed)
            taken.push_back(f.item);
        if (f.state != Checks::Failed)
            continue;
        // A kind the bin did not take has no item to hand back, but its path is still reported,
        // with NotTaken as the reason.
        if (f.item)
            refused.push_back(f.item);
        report.refused.push_back({f.path, f.item ? f.item->GetFailure() : int(MediaFailure::NotTaken)});
        platform::traceWarning(QStringLiteral("media import: %1 refused: %2")
                                   .arg(f.path, MediaFailureText(report.refused.back().failure)));
    }
    // The bin is settled before the message and the callbacks, so whatever they look up already
    // lacks the refused files.
    bin->EndImport(taken, refused);
    platform::trace(QStringLiteral("media import: %1 of %2 files checked and taken")
                        .arg(taken.size())
                        .arg(checks->files.size()));
    // The folder is remembered only when something from the import was taken. The lock ends with
    // this block, before the message below opens.
    if (!taken.empty() && !checks->folder.isEmpty()) {
        auto advanced = LockOptions<CAdvancedOptions>();
        if (CAdvancedOptions* a = advanced.Get())
            a->importMediaFolder = checks->folder;
    }
    // One message for the whole import, once every check has ended.
    if (!report.IsEmpty())
        showWarning(MediaImportMessage(report), CCustomMsgBox::MsgBoxOk);
    // These run even when all files were refused or the user cancelled, so a callback must look up
    // for itself what the bin now holds.
    for (const AfterImport& after : checks->after)
        after();
}

// Either asks the user or applies the answer stored earlier, then fits the project's canvas and
// frame rate to the media. If the options cannot be read, it asks.
void MediaImport::AskMatchProjectToMedia(QSize size, int frameRateFlag)
{
    int show = 1, always = 1;
    {
        auto canvas = LockOptions<CCanvasOptions>();
        if (const CCanvasOptions* c = canvas.Get()) {
            show = c->showMatchMsgBox;
            always = c->alwaysMatchMedia;
        }
    }
    // The stored answer decides only while the question is switched off; otherwise the user's
    // reply replaces it.
    bool match = always != 0;
    if (show != 0) {
        bool silenced = false;
        const int answer = showWarning(
            LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_COMMON_MATCH_DIM"),
                           QStringLiteral("The media dimensions or frame rate do not match the project settings. Do "
                                          "you want to change the project settings to match your media?")),
            CCustomMsgBox::MsgBoxYesNo, 0, &silenced);
        match = answer == IDYES;
        // The lock is taken anew after the dialog, so it is not held while the user thinks. The
        // answer is stored each time but has no effect until the question is silenced.
        auto canvas = LockOptions<CCanvasOptions>();
        if (CCanvasOptions* c = canvas.Get()) {
            c->alwaysMatchMedia = match ? 1 : 0;
            c->showMatchMsgBox = silenced ? 0 : 1;
        }
    }
    const auto project = CProject::Current();
    if (!match || !project)
        return;
    project->canvasWidth = size.width();
    project->canvasHeight = size.height();
    // The rate is stored only if the table knows it; otherwise the canvas size changes and the
    // project keeps its rate.
    if (CFrameRateTable::Instance().SetCurrentByFlag(frameRateFlag))
        project->frameRateFlag = frameRateFlag;
    // The project's fields must be final before this refresh and the frame rate step that follows.
    frame_.RefreshAfterProjectSettings();
    frame_.ApplyProjectFrameRate(false);
}

// Called before the elements go on a track. One difference is enough to ask: for a 1280 by 720
// project, a 1920 by 1080 clip at the same rate does.
void MediaImport::CheckMediaMatch(const ElementList& elements)
{
    const DocumentPtr document = frame_.Document();
    const auto project = CProject::Current();
    if (!document || !project)
        return;
    QSize size;
    int flag = 0;
    document->GetEngineOutputParams(elements, &size, &flag);
    // A video whose probe gave no size cannot be matched.
    if (size.width() <= 0 || size.height() <= 0)
        return;
    if (size.width() != project->canvasWidth || size.height() != project->canvasHeight
        || flag != CFrameRateTable::Instance().GetCurrent().flag)
        AskMatchProjectToMedia(size, flag);
}

void MediaImport::AddDroppedFilesToTimeline(const QStringList& paths, QPoint point)
{
    const DocumentPtr document = frame_.Document();
    const MediaBinManagerPtr bin = binOf(document);
    if (!bin)
        return;
    // Placed once the new files are checked (those refused are left out).
    const std::weak_ptr<CTDocument> dropped = document;
    // Holds the document weakly and the paths as dropped, including those the bin had before, so
    // known files are placed along with new ones.
    const auto place = [this, dropped, paths, point] { placeDroppedFiles(dropped, paths, point, kDecodeChecks); };
    // False means the callback will not run, so placing is done here. Even if the user declined
    // the import, files already in the bin still reach the timeline.
    if (!ImportMediaFiles(paths, High, false, true, place))
        place();
}

// Calls itself again through a timer while files decode, lowering checksLeft from 500 by one each
// time. At 0 it stops waiting and places what the bin holds, decoded or not.
void MediaImport::placeDroppedFiles(const std::weak_ptr<CTDocument>& dropped, const QStringList& paths, QPoint point,
                                    int checksLeft)
{
    // A drop onto a project that was replaced meanwhile places nothing.
    const DocumentPtr document = dropped.lock();
    const MediaBinManagerPtr bin = binOf(document);
    if (!bin || document != frame_.Document())
        return;
    if (checksLeft > 0 && stillDecoding(*bin, paths)) {
        QTimer::singleShot(kDecodeCheckMs, &frame_, [this, dropped, paths, point, checksLeft] {
            placeDroppedFiles(dropped, paths, point, checksLeft - 1);
        });
        return;
    }
    // A drop outside the existing tracks falls back to the document's virtual track.
    TrackPtr track = document->TrackAtPoint(point);
    if (!track)
        track = document->GetVirtualTrack();
    if (!track)
        return;
    ElementList made;
    // Refused and cancelled files are no longer found by path and are skipped; the rest keep the
    // order of the drop.
    for (const QString& path : paths)
        if (const MediaItemPtr item = bin->FindItemByPath(path))
            if (auto element = CElementFactory::CreateMediaElement(document, track, item))
                made.push_back(element);
    if (made.empty())
        return;
    CheckMediaMatch(made);
    // Without a viewer to turn pixels into time, the elements go in at 0.
    double t = 0;
    if (IViewer* viewer = document->GetViewer())
        t = viewer->PixelsToTime(viewer->SnapX(point.x()), true);
    LibraryDrops::AddNewElements(*document, made, track, t);
}

// Hands the elements previewed during a drag over to the caller. On false the document's previews
// and marks are unchanged; on true there is at least one element and a track.
bool MediaImport::takePendingDrag(ElementList* elements, TrackPtr* track)
{
    const DocumentPtr document = frame_.Document();
    if (!document || document->dragPreviewFlag == 0 || document->DragPreviewElements().empty())
        return false;
    *track = LibraryDragPreviews::GetMarkedTrack(*document);
    if (!*track)
        return false;
    *elements = document->DragPreviewElements();
    // Done after the copy above, which is now the caller's. The track was read earlier because the
    // marks that identify it are cleared next.
    document->DragPreviewElements().clear();
    LibraryDragPreviews::ClearTrackMarks(*document);
    return true;
}

void MediaImport::AddDraggedItemsToTimeline()
{
    ElementList elements;
    TrackPtr track;
    if (!takePendingDrag(&elements, &track))
        return;
    // The project is matched while the elements are still off the track.
    CheckMediaMatch(elements);
    if (const DocumentPtr document = frame_.Document())
        LibraryDrops::DropElementsOnTrack(*document, elements, track);
}

// Unlike dragged media, a text style prompts no match with the project settings; instead the
// playhead moves to the new text.
void MediaImport::AddDraggedTextStyleToTimeline()
{
    ElementList elements;
    TrackPtr track;
    if (!takePendingDrag(&elements, &track))
        return;
    const DocumentPtr document = frame_.Document();
    // If the track does not accept the elements, the playhead stays where it is.
    if (!document || !LibraryDrops::DropElementsOnTrack(*document, elements, track))
        return;
    // front() is valid because takePendingDrag succeeds only with a non-empty list.
    document->SetPlayheadTime(elements.front()->GetBeginTime());
    document->RebuildAlignments();
    // The player's time and knob, the canvas and the panes follow the
    // playhead as they do after any other move of it.
    NotifyCurrentTimeChanged(*document);
    // Comes last, once the elements are on the track and the playhead has its new time.
    document->BuildEngineComposition(0);
}
