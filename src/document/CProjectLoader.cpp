#include "document/CProjectLoader.h"
#include "model/properties/CColorLUTProperty.h"

#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "core/StringHelpers.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "model/ProjectFileKeys.h"
#include "model/CMediaInfo.h"
#include "model/properties/CColorLUTProperty.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <json/value.h>

namespace {
namespace K = ProjectFileKeys;
using namespace ProjectLoadCode;

// The load was stopped from outside; unwinds to the end of the body.
struct LoadCancelled {};

double frameRateOf(int flag)
{
    for (const FrameRateEntry& e : CFrameRateTable::AllRates())
        if (e.flag == flag)
            return e.fps;
    return 30.0;
}

bool timeOk(double t)
{
    return std::isfinite(t) && t >= -1e-6 && t <= ProjectFileReader::kMaxTime;
}

// Times a sound timeline can hold: nothing negative, endless or reversed.
// The playhead and selection markers of the file are not among them: the
// load puts them back to the start whatever the file says.
bool timesAreSound(const CTDocument& document)
{
    ElementList all;
    document.CollectElements(all);
    for (const ElementPtr& e : all) {
        if (!timeOk(e->GetBeginTime()) || !timeOk(e->GetEndTime()) || e->GetEndTime() < e->GetBeginTime())
            return false;
        if (!std::isfinite(e->GetSourceBegin()) || !std::isfinite(e->GetSourceEnd()))
            return false;
    }
    return true;
}

// The canvas a project's composition is built for once it is installed.
ProjectCanvasValues canvasValuesOf(const CProject& project)
{
    ProjectCanvasValues canvas;
    canvas.width = project.canvasWidth;
    canvas.height = project.canvasHeight;
    canvas.previewScale = project.proxyChoice.factor;
    return canvas;
}

class Steps {
public:
    Steps(const CProjectLoader::Progress& progress, const std::function<bool(int)>& pause)
        : progress_(progress), pause_(pause)
    {
    }
    void report(int percent, const char* key, const char* fallback)
    {
        text_ = LoadLangString(QStringLiteral("Deserialization"), QString::fromLatin1(key), QString::fromLatin1(fallback));
        report(percent);
    }
    void report(int percent, const QString& text)
    {
        text_ = text;
        report(percent);
    }
    void report(int percent)
    {
        if (progress_)
            progress_(percent, text_);
    }
    void wait(int ms)
    {
        if (pause_ && !pause_(ms))
            throw LoadCancelled{};
    }
    void checkCancel() { wait(0); }

private:
    const CProjectLoader::Progress& progress_;
    const std::function<bool(int)>& pause_;
    QString text_;
};

ProjectLoadResult runSteps(ProjectLoadJob& job, Steps& steps)
{
    ProjectLoadResult r;
    const Json::Value& root = job.root;
    steps.report(2, "IDS_LOAD_PROJECT_START", "Loading project file...");
    steps.report(4, "IDS_LOAD_PROJECT_GLOBAL", "Loading global application information...");
    int major = 0;
    if (!job.document || !job.project || !job.captions) {
        r.failure = Corrupted;
        r.reason = QStringLiteral("the load was given no document to read into");
        return r;
    }
    if (!ProjectFileReader::ReadProjectHeader(root, &major)) {
        r.failure = Corrupted;
        r.reason = QStringLiteral("the file does not begin with this program's name and a version");
        return r;
    }
    if (major > K::kCurrentMajorVersion) {
        r.failure = NewerVersion;
        return r;
    }
    if (!ProjectFileReader::CheckProjectStructure(root, major)) {
        r.failure = Corrupted;
        r.reason = QStringLiteral("the timeline, the media bin or the pack list is missing, of the wrong type or too large");
        return r;
    }
    steps.checkCancel();
    steps.report(6, "IDS_LOAD_PROJECT_CANVAS_SETTING", "Loading project settings...");
    if (!job.project->ReadSettings(root, major)) {
        r.failure = BadSettings;
        return r;
    }
    steps.report(8, "IDS_LOAD_PROJECT_CAPTION_ATTR", "Loading caption attributes...");
    if (!ProjectFileReader::ReadGlobalCaptionAttributes(root, job.captions.get())) {
        r.failure = BadCaptions;
        return r;
    }
    steps.report(10, "IDS_LOAD_PROJECT_IDENTIFY_TYPE", "Identifying project type...");
    if (!ProjectFileReader::ReadProjectType(root, major, job.project.get())) {
        r.failure = BadProjectType;
        return r;
    }
    QStringList paths, missing;
    const bool mediaOk = ProjectFileReader::CheckProjectMediaFiles(root, *job.project, &paths, &missing);
    r.missingMedia = missing;
    const bool effectsOk = ProjectFileReader::ReadProjectTimeline(root, job.libraries);
    r.warning = !mediaOk && !effectsOk ? MediaAndEffectDataMissing : !mediaOk ? MediaMissing : !effectsOk ? EffectDataMissing : 0;
    if (!job.document->GetMediaManager())
        job.document->SetMediaManager(job.document->CreateMediaManager());

    int p = 10;
    // The media managers report their own steps; a cancel unwinds from them.
    const MediaProgress mediaProgress = [&](const QString& text, int percent) {
        steps.checkCancel();
        steps.report(percent, text);
    };
    if (root.isObject() && !root[K::kUsedPacks].isNull()) {
        const QList<int> missingPacks = ProjectFileReader::ReadUsedPacks(root, job.isPackInstalled);
        if (!missingPacks.isEmpty())
            r.warning = PackMissing;
        const auto used = ProjectFileReader::ReadUsedContents(root, missingPacks);
        if (std::shared_ptr<CMediaInfoManager> library = CMediaInfoManager::Instance(); library && !used.empty())
            library->DecodePackItems(used, mediaProgress, &p, paths.isEmpty() ? 90 : 60);
    }
    steps.checkCancel();
    std::shared_ptr<CMediaInfoManager> manager = job.document->GetMediaManager();
    // The clips' files too, not only the bin's entries: thousands of them
    // decoded meanwhile held the load up.
    manager->HoldDecodes();
    if (!paths.isEmpty() && manager->ReadsMediaBin()) {
        // The bin reports its own progress; a damaged entry is left out and
        // named, the others load.
        QString error;
        if (!manager->ReadJson(root, mediaProgress, paths, p, &error)) {
            r.damagedEntries = error.split(u'\n', Qt::SkipEmptyParts);
            if (r.damagedEntries.isEmpty())
                r.damagedEntries << QStringLiteral("the media bin of the project is damaged");
            if (r.warning == 0)
                r.warning = MediaBinDamaged;
        }
        p = 90;
    } else if (!paths.isEmpty()) {
        const int count = int(paths.size());
        const QString decoding = LoadLangString(QStringLiteral("MediaInfo"), QStringLiteral("IDS_MEDIA_INFO_DECODING_MEDIA"),
                                                QStringLiteral("Decoding media file %s..."));
        auto step = [&](int index) {
            steps.checkCancel();
            QString text = decoding;
            text.replace(QLatin1String("%s"), FileNamePart(paths[index]));
            steps.report(p + (90 - p) * (index + 1) / count, text);
            return true;
        };
        ProjectFileReader::ReadMediaBin(root, paths, manager.get(), step);
        p = 90;
    } else {
        do {
            ++p;
            steps.report(p);
            steps.wait(10);
        } while (p < 90);
    }
    steps.wait(100);
    steps.report(95, "IDS_LOAD_PROJECT_DECODING_COMPLETED", "Decoding of media files has completed.");
    steps.wait(500);
    steps.report(96, "IDS_LOAD_PROJECT_RECOVER_LAYOUT", "Recovering document layout...");
    try {
        CTDocument& doc = *job.document;
        doc.SetZippedProject(job.project->zipped != 0, job.project->folder);
        doc.AssignNewId();
        // Older generations count frames at the rate of the file being read,
        // not the one of the project open before.
        doc.SetFileFrameRate(frameRateOf(job.project->frameRateFlag));
        if (major == 3)
            doc.ReadJsonV3(root);
        else if (major == 4)
            doc.ReadJsonV4(root);
        else
            doc.ReadJson(root);
        doc.SetFileFrameRate(0);
        if (!timesAreSound(doc)) {
            r.failure = Corrupted;
            r.reason = QStringLiteral("an element's times are negative, reversed or without end");
            return r;
        }
        // The project opens where the user left its playhead; a time outside
        // the project (a damaged or hand-edited file) is held inside it.
        const double saved = doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
        const double at = std::isfinite(saved) ? std::clamp(saved, 0.0, doc.GetContentEnd(false)) : 0.0;
        doc.CollapseSelectionToPlayhead(nullptr, true, at);
        doc.SetPlayheadTime(at);
        doc.RebuildAlignments();
        doc.MoveTo(0);
        // The first picture is decoded during the rest of the load, ahead
        // of the composition built once it is in its window, of the bin's
        // thumbnails and of the other layers' work.
        if (job.stillsAhead) {
            job.stillsAhead->Begin(doc.StillPicturesAt(at, canvasValuesOf(*job.project)));
        }
        // Told to the user by the window after the load, never from here.
        r.missingLutFiles = CollectMissingLutFiles(doc);
    } catch (const LoadCancelled&) {
        throw;
    } catch (const Json::Exception& e) {
        // A member of the wrong type: the file is damaged, and says where.
        r.failure = Corrupted;
        r.reason = QString::fromLocal8Bit(e.what());
        return r;
    } catch (const std::exception& e) {
        r.failure = TimelineFailed;
        r.reason = QString::fromLocal8Bit(e.what());
        return r;
    } catch (...) {
        r.failure = TimelineFailed;
        r.reason = QStringLiteral("an unknown exception");
        return r;
    }
    steps.wait(100);
    steps.report(98, "IDS_LOAD_PROJECT_LAYOUT_START", "Loading document layout...");
    steps.wait(100);
    steps.report(100, "IDS_LOAD_PROJECT_COMPLETED", "Loading project has completed.");
    steps.wait(500);
    return r;
}
} // namespace

ProjectLoadResult CProjectLoader::Run(ProjectLoadJob& job, const Progress& progress, const Completion& completion,
                                      const std::function<bool(int)>& pause)
{
    ProjectLoadResult result;
    try {
        Steps steps(progress, pause);
        result = runSteps(job, steps);
    } catch (const LoadCancelled&) {
        result = ProjectLoadResult();
        result.failure = Cancelled;
    } catch (const std::exception& e) {
        // A value of a type no check foresaw: refused like any other
        // damaged file, with the reason.
        result = ProjectLoadResult();
        result.failure = Corrupted;
        result.reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result = ProjectLoadResult();
        result.failure = Corrupted;
        result.reason = QStringLiteral("an unknown exception");
    }
    // Nothing of a load that failed is shown, nor decoded for it.
    if (result.failure != None && job.stillsAhead)
        job.stillsAhead->Drop();
    if (!completion)
        return result;
    QString why;
    try {
        completion(result);
        return result;
    } catch (...) {
        why = platform::currentExceptionText();
    }
    // The window may not have heard that the load ended: it is told again,
    // as a failure, so that it neither waits on nor installs a load whose
    // hand-over broke.
    platform::traceFailure(QStringLiteral("The project load's completion failed: %1").arg(why));
    if (job.stillsAhead)
        job.stillsAhead->Drop();
    ProjectLoadResult failed;
    failed.failure = TimelineFailed;
    failed.reason = QStringLiteral("the load's completion failed: %1").arg(why);
    try {
        completion(failed);
    } catch (...) {
        // Nothing may leave the loading thread.
        platform::traceException(QStringLiteral("project load completion"));
    }
    return failed;
}

CProjectLoader::~CProjectLoader()
{
    Cancel();
    Join();
}

bool CProjectLoader::Start(ProjectLoadJob job, Progress progress, Completion completion)
{
    // A document that cannot make elements would open as an empty timeline.
    if (thread_.joinable() || !job.document || !job.document->Services().elementFactory)
        return false;
    job_ = std::move(job);
    progress_ = std::move(progress);
    completion_ = std::move(completion);
    cancel_ = false;
    result_ = ProjectLoadResult{};
    thread_ = std::thread([this] {
        result_ = Run(job_, progress_, completion_, [this](int ms) { return pause(job_.paced ? ms : 0); });
    });
    return true;
}

bool CProjectLoader::pause(int ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (ms > 0)
        wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return cancel_.load(); });
    return !cancel_.load();
}

void CProjectLoader::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancel_ = true;
    }
    wake_.notify_all();
}

void CProjectLoader::Join()
{
    if (thread_.joinable())
        thread_.join();
}

ProjectLoadResult CProjectLoader::GetResult() const
{
    return result_;
}

void InstallLoadedProject(const std::shared_ptr<CProject>& project, const DocumentPtr& document,
                          const CCaptionOptions& loadedCaptions, CCaptionOptions& applicationCaptions)
{
    if (!project || !document)
        return;
    project->ApplyFrameRate();
    CProject::SetCurrent(project);
    CTDocument::SetProjectCanvasValues(canvasValuesOf(*project));
    CTDocument::SetAppDocument(document);
    applicationCaptions.CopyValuesFrom(loadedCaptions);
}
