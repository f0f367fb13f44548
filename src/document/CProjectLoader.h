#pragma once

#include "model/CCaptionOptions.h"
#include "document/ProjectFileReader.h"
#include "model/CTDocument.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <json/value.h>
#include <memory>
#include <mutex>
#include <thread>

class CProject;

// The codes a load ends with.  Failures stop it; warnings leave the
// choice to the user.
namespace ProjectLoadCode {
enum Failure : int {
    None = 0,
    Corrupted = 1,         // header, structure, types or times
    BadSettings = 2,
    BadCaptions = 3,
    BadProjectType = 4,
    NewerVersion = 5,
    TimelineFailed = 6,
    Cancelled = 7,         // the user stopped the load
};
enum Warning : int {
    MediaMissing = 1,
    EffectDataMissing = 2,
    MediaAndEffectDataMissing = 3,
    PackMissing = 4,
    MediaBinDamaged = 5, // entries of the bin were left out; the rest loaded
};
} // namespace ProjectLoadCode

struct ProjectLoadResult {
    int failure = 0;
    int warning = 0;
    QString reason;             // why the file was refused, when known
    QStringList missingMedia;   // the media files the project names that are not there
    QStringList damagedEntries; // what the media bin left out, and why
    QStringList missingLutFiles; // colour tables not found; the filters keep their paths
};

// Everything one load works on.  The new document, project and caption
// record are the loader's alone until the load has ended; nothing current
// in the application changes before InstallLoadedProject.
struct ProjectLoadJob {
    DocumentPtr document;                      // made with the options, not current
    std::shared_ptr<CProject> project;         // InitFromOptions(options, false) and SetPath done
    std::shared_ptr<CCaptionOptions> captions; // a record of its own
    Json::Value root;                          // the parsed file
    ProjectLibraries libraries;
    std::function<bool(int packId)> isPackInstalled;
    // The pauses that let the progress be seen; off in tests.
    bool paced = true;
    // The preview's pictures decoded ahead (null: none): once the timeline
    // is read, the photos under the playhead are decoded there while the
    // load finishes, and dropped when the load fails or is cancelled.
    std::shared_ptr<KerboVE::StillPicturesAhead> stillsAhead;
};

// Reads a parsed project file into a new document and project on a
// thread of its own.  Progress and completion are called on that thread
// with values only; a window forwards them with queued signals.
class CProjectLoader {
public:
    using Progress = std::function<void(int percent, const QString& text)>;
    using Completion = std::function<void(const ProjectLoadResult& result)>;

    CProjectLoader() = default;
    CProjectLoader(const CProjectLoader&) = delete;
    CProjectLoader& operator=(const CProjectLoader&) = delete;
    ~CProjectLoader(); // cancels and joins

    // False when a load is already running, or when the job's document has
    // no element factory (CElementFactory::WithTrackReaders).
    bool Start(ProjectLoadJob job, Progress progress, Completion completion);
    // Asks the load to stop at its next step; it then ends as Cancelled.
    void Cancel();
    // Waits for the thread; the result and the job are the caller's again.
    void Join();
    bool IsRunning() const { return thread_.joinable(); }
    ProjectLoadResult GetResult() const;
    ProjectLoadJob& GetJob() { return job_; }

    // The body of the thread, also run directly by tests (the job's
    // document made with CElementFactory::WithTrackReaders): every step of
    // the load, with completion called once; a completion that throws is
    // called a second time with the failure it caused, which is also the
    // result.  Never throws.
    static ProjectLoadResult Run(ProjectLoadJob& job, const Progress& progress, const Completion& completion,
                                 const std::function<bool(int ms)>& pause);

private:
    bool pause(int ms);

    ProjectLoadJob job_;
    Progress progress_;
    Completion completion_;
    ProjectLoadResult result_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_; // guards the wake-up of pause(); result_ is read only after Join
    std::condition_variable wake_;
    std::thread thread_;
};

// Makes a loaded project current: its document, its project (with its
// frame rate and canvas) and its caption defaults.  UI thread, after the
// loader has been joined.
void InstallLoadedProject(const std::shared_ptr<CProject>& project, const DocumentPtr& document,
                          const CCaptionOptions& loadedCaptions, CCaptionOptions& applicationCaptions);
