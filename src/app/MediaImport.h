#pragma once

#include "model/CTDocument.h"
#include "platform/DriveList.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMontaroFrame;
class CMediaBinManager;
class CImportProgressDlg;

// Whether a file lies where the editor reads it slowly or may lose it
// mid-read: a network file system, or a removable or USB block device.
// Decided by the mount under the file (its longest mount point).
class ExternalDriveCheck {
public:
    using VolumeLister = std::function<std::vector<platform::MountedVolume>()>;

    // Without a lister the system's mount table is read at each check, so a
    // stick plugged in since start-up counts.  `sysfsRoot` is where the
    // block devices are described ("/sys"; tests give a fake tree).
    explicit ExternalDriveCheck(VolumeLister lister = {}, QString sysfsRoot = QStringLiteral("/sys"));

    bool NeedsWarning(const QString& path) const;
    // The first path that needs the warning; empty when none does.
    QString FirstNeedingWarning(const QStringList& paths) const;

private:
    bool needsWarning(const QString& path, const std::vector<platform::MountedVolume>& volumes) const;

    VolumeLister lister_;
    QString sysfs_;
};

// The one road of files into the project's media bin, and the drops of
// files and library items onto the timeline.  Owned by the main window,
// whose dialogs, document and refresh steps it uses; UI thread only.
class MediaImport {
public:
    // Decode priority of the items an import makes.
    enum Priority : int { Normal = 0, High = 1 };
    static constexpr const char* kCapacityText = "Dragging more than %1 files into My Media is not supported.";

    explicit MediaImport(CMontaroFrame& frame);
    ~MediaImport();
    MediaImport(const MediaImport&) = delete;
    MediaImport& operator=(const MediaImport&) = delete;

    void SetDriveCheck(ExternalDriveCheck check) { drives_ = std::move(check); }

    // Called on the UI thread once the import's checks have ended, cancelled
    // or not (at once when there was nothing new to import).
    using AfterImport = std::function<void()>;
    // True when the paths were handed to the media bin (some may still be
    // refused, which the user is told).  False when the user cancelled at
    // the drive warning, the bin would grow past its capacity, or the
    // document has no media bin.
    // Only the files that neither the document's bin nor the application's
    // holds are imported, each once; with nothing new it is done at once.
    // It returns before the files are looked at: they are in My Media at
    // once, not checked yet, while the decode workers check them; those that
    // fail leave the bin and are listed with their reasons in one message
    // once the last check ends.  An import while another's checks run joins
    // it (one progress line, one message).
    bool ImportMediaFiles(const QStringList& paths, int priority, bool rememberFolder, bool driveCheck,
                          AfterImport after = {});
    // Whether an import's checks are running; how many of its files are
    // checked, of how many.
    bool IsChecking() const { return checks_ != nullptr; }
    std::pair<int, int> CheckProgress() const;
    // The files in the bin whose checks have not ended yet, in their order.
    QStringList PendingFiles() const;
    // Ends the import at once: the files not checked yet leave the bin,
    // what was checked stays (and the refused ones are listed).  quiet: the
    // document is going, nothing more is said or added.
    void CancelChecks(bool quiet = false);
    // The paths that neither bin holds yet, each once, in their order.
    QStringList NewFiles(const QStringList& paths) const;
    // True to go on; false when the user chose to cancel the import.
    bool ConfirmExternalDriveImport(const QStringList& paths);
    // Files dropped on the timeline at a document point: those not in the
    // bin yet are imported, then, once they are decoded (the window goes on
    // meanwhile), every dropped file with an item becomes an element on the
    // track under the point (or the virtual track).
    void AddDroppedFilesToTimeline(const QStringList& paths, QPoint point);
    // The document's pending library drag (media, overlays, annotations)
    // goes onto the marked track.
    void AddDraggedItemsToTimeline();
    // The same for a dragged text style, which never changes the project.
    void AddDraggedTextStyleToTimeline();
    // Asks (or answers from the stored choice) whether the project takes
    // the media's size and frame rate, and applies it when so.
    void AskMatchProjectToMedia(QSize size, int frameRateFlag);
    // Asks the match question when the new elements would give the project
    // another size or frame rate.
    void CheckMediaMatch(const ElementList& elements);

private:
    // Steps 1 to 4 of both library drops: the pending elements and their
    // track, taken from the document; false when there is nothing to drop.
    bool takePendingDrag(ElementList* elements, TrackPtr* track);
    void placeDroppedFiles(const std::weak_ptr<CTDocument>& document, const QStringList& paths, QPoint point,
                           int checksLeft);
    int showWarning(const QString& text, int buttonSet, int sizeOption = 0, bool* silenced = nullptr);

    struct Checks;
    void startChecks(const std::shared_ptr<CMediaBinManager>& bin, const QStringList& paths, int priority, bool rememberFolder,
                     AfterImport after);
    // A check's outcome (CMediaDecodeQueue::CheckOutcome), on the UI thread.
    void onChecked(const std::shared_ptr<Checks>& checks, std::int32_t mediaId, int outcome);
    void showProgress();
    void updateProgress();
    void closeProgress();
    void endChecks(bool quiet);

    CMontaroFrame& frame_;
    ExternalDriveCheck drives_;
    std::shared_ptr<Checks> checks_;
    QPointer<CImportProgressDlg> progress_;
};
