/*
 * Opens, saves, exports and imports projects for the main window, and keeps the recent list and
 * the caption style in step with them. Opening goes through one path: the file is parsed, the user
 * is asked about unsaved changes, and LoadProject builds a separate document on the loader's
 * thread behind a modal dialog. The current document is replaced only after the result is
 * confirmed, so a failed or cancelled load leaves it alone. Saving stops the auto-save timer
 * around the write and changes the project's name and flags only after the file exists.
 */
#include "app/AutoSave.h"
#include "model/ProjectFileKeys.h"
#include "app/CMontaroFrame.h"
#include "app/ConvertOldProject.h"
#include "app/MediaImport.h"
#include "app/ProjectPaths.h"
#include "core/AppWindows.h"
#include "core/CAdvancedOptions.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "dialogs/CLoadProgressDlg.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "document/ProjectFileWriter.h"
#include "media/CMediaBinManager.h"
#include "platform/AtomicFile.h"
#include "platform/Trace.h"
#include "platform/WindowMessages.h"
#include "platform/ZipArchive.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

namespace K = ProjectFileKeys;

using namespace dialogresult;

namespace {
QString montaroText(const char* key, const char* fallback)
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}

// Gives an empty string when the options are not available, which the save dialog then receives as
// its start folder.
QString saveFolderOption()
{
    auto advanced = LockOptions<CAdvancedOptions>();
    CAdvancedOptions* a = advanced.Get();
    return a ? a->saveFolder : QString();
}

// The pointer to member picks the field, so one function stores the save, open and export folders,
// for example &CAdvancedOptions::openFolder. Without options it does nothing.
void setFolderOption(QString CAdvancedOptions::*member, const QString& folder)
{
    auto advanced = LockOptions<CAdvancedOptions>();
    if (CAdvancedOptions* a = advanced.Get())
        a->*member = folder;
}

void addRecentProject(const QString& path)
{
    auto generic = LockOptions<CGenericOptions>();
    if (CGenericOptions* g = generic.Get())
        g->AddRecentProject(path);
}

// Returns a copy, so callers can walk the list and show dialogs without holding the options lock.
QStringList recentProjects()
{
    auto generic = LockOptions<CGenericOptions>();
    CGenericOptions* g = generic.Get();
    return g ? g->recentProjects : QStringList();
}

// One row ties a warning code of the load to its string key and to the English text used as the
// fallback.
struct LoadMessage {
    int warning;
    const char* key;
    const char* text;
};
const LoadMessage kWarnings[] = {
    {ProjectLoadCode::MediaMissing, "IDS_LOAD_PROJECT_MEDIA_FILE_NOT_FOUND",
     "One or more media files in this project are missing or have been moved. This may cause an error upon "
     "opening. Do you wish to continue?"},
    {ProjectLoadCode::EffectDataMissing, "IDS_LOAD_PROJECT_EFFECT_DATA_FILES_NOT_FOUND",
     "One or more data files in this project cannot be found. This may be because they originated on another "
     "computer or they have been moved. Opening the project may cause an error. Do you wish to continue?"},
    {ProjectLoadCode::MediaAndEffectDataMissing, "IDS_LOAD_PROJECT_MEDIA_EFFECT_DATA_FILES_NOT_FOUND",
     "Some media and data files in this project cannot be found. This may be because they are missing from this "
     "computer or they have been moved. Opening the project may cause an error. Do you wish to continue?"},
    {ProjectLoadCode::PackMissing, "IDS_LOAD_PROJECT_PACK_NOT_INSTALL",
     "Some of the Content Packs included in this project cannot be found. They may have been moved or deleted by "
     "another program. Opening this project may cause an error. Do you want to continue?"},
    {ProjectLoadCode::MediaBinDamaged, "IDS_LOAD_PROJECT_MEDIA_BIN_DAMAGED",
     "Some entries of the media bin in this project are damaged and were left out. Do you wish to continue?"},
};

// At most this many names in a message, which scrolls them; the rest are
// counted.
constexpr int kListedNames = 500;

QString listed(const QString& heading, const QStringList& names)
{
    // No names means no heading either, so loadDetails can join both lists without testing them.
    if (names.isEmpty())
        return QString();
    QString text = QStringLiteral("\n\n") + heading;
    for (int i = 0; i < std::min(int(names.size()), kListedNames); ++i)
        text += QStringLiteral("\n") + names[i];
    // With 620 names the message lists 500 and ends with "(120 more)".
    if (names.size() > kListedNames)
        text += QStringLiteral("\n(%1 more)").arg(names.size() - kListedNames);
    return text;
}

// What a warning of the load adds to its question: the files it is about.
QString loadDetails(const ProjectLoadResult& result)
{
    return listed(QStringLiteral("Missing:"), result.missingMedia)
        + listed(QStringLiteral("Left out of the media bin:"), result.damagedEntries);
}

QString withReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}

QString deserializationText(const char* key, const char* fallback)
{
    return LoadLangString(QStringLiteral("Deserialization"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}
} // namespace

// Refreshes captions_ from the shared options and returns a reference to that member. A later call
// can change what the reference shows, so a caller that needs the values to stay must copy them.
const CCaptionOptions& CMontaroFrame::CaptionOptions()
{
    auto lock = LockOptions<CCaptionOptions>();
    if (const CCaptionOptions* style = lock.Get())
        captions_.CopyValuesFrom(*style);
    return captions_;
}

// The other direction: captions_ is written into the shared options. It has to follow each
// replacement of the document, or the next CaptionOptions() call would overwrite the new project's
// style with the old shared one.
void CMontaroFrame::adoptCaptionStyle()
{
    {
        auto lock = LockOptions<CCaptionOptions>();
        if (CCaptionOptions* style = lock.Get())
            style->CopyValuesFrom(captions_);
    }
    // Sent after the block has ended, so the options lock is no longer held while observers react
    // and perhaps read the options themselves.
    if (document_)
        NotifyCaptionAttributesChanged(*document_);
}

// Puts an untitled project with an empty document in place without asking anything; asking about
// unsaved changes is the caller's part, as in OnNewProject.
void CMontaroFrame::installNewProject()
{
    COptions* options = COptions::Instance();
    auto p = std::make_shared<CProject>();
    if (options)
        p->InitFromOptions(*options, false);
    p->ResetToUntitled();
    p->untouched = true;
    auto doc = CTDocument::Create(options, services_);
    doc->InitNew();
    // A real copy, not the returned reference: that reference is captions_ itself, which the next
    // call also takes as a separate argument.
    const CCaptionOptions keep = CaptionOptions();
    ReplaceCurrentDocument(document_, p, doc, keep, captions_, *this);
    adoptCaptionStyle();
}

void CMontaroFrame::OnNewProject()
{
    if (!QuerySaveProject())
        return;
    installNewProject();
}

// True means the caller may go on and replace the project; false means it must stop. Yes, No and
// Cancel thus lead to the save's result, true and false.
bool CMontaroFrame::QuerySaveProject()
{
    const auto p = project();
    // A project opened from an auto-save copy is asked about even when unmodified, since its
    // content may exist in no file the user saved.
    if (!p || (!p->modified && !p->openedFromAutoSave))
        return true;
    if (!isMinimized()) {
        raise();
        activateWindow();
    }
    const int answer = showMessage(montaroText("IDS_PROJECT_SAVE", "Do you want to save the current project?"),
                                   CCustomMsgBox::MsgBoxYesNoCancel, MessagePicture::Warning, this);
    // A cancelled file dialog or a failed write gives false here as well, so choosing Yes never
    // loses the changes.
    if (answer == IDYES)
        return saveWithName(false);
    if (answer == IDNO) {
        // The user gave the changes up, so the auto-save file and the recovered copy go too;
        // otherwise they would outlive the project they were kept for.
        DeleteAutoSaveFile(*p);
        DeleteRecoveredCopy(*p);
        return true;
    }
    return false;
}

// Common path of Save and Save As. False covers a missing project, a cancelled dialog and a failed
// write; the recent list and the title change only after a successful write.
bool CMontaroFrame::saveWithName(bool alwaysAsk)
{
    const auto p = project();
    if (!p)
        return false;
    QString path = p->fullPath;
    // The dialog also appears where the current path is no proper target: an untitled project, one
    // from an auto-save copy, or one from an older format, whose original would otherwise be
    // written over in the new format.
    if (alwaysAsk || p->untitled || p->openedFromAutoSave || p->openedFromOlderFormat) {
        const QString folder = p->openedFromAutoSave ? saveFolderOption() : p->folder;
        if (!dialogs_->ShowSaveProjectDialog(folder, &path))
            return false;
    }
    if (!SaveProjectTo(EnsureProjectExtension(path)))
        return false;
    // Read again after the save, because SaveProjectTo has set the project's path to the one just
    // written.
    addRecentProject(p->fullPath);
    RefreshRecentProjects();
    UpdateTitle();
    return true;
}

// False also when there is nothing to save, so the result says whether a file was written, not
// whether something went wrong.
bool CMontaroFrame::OnSaveProject()
{
    return IsProjectModified() && saveWithName(false);
}

bool CMontaroFrame::OnSaveProjectAs()
{
    return saveWithName(true);
}

// Writes the project file and, only on success, moves the project to the new path. It asks nothing
// and adds no extension; saveWithName does both beforehand.
bool CMontaroFrame::SaveProjectTo(const QString& path)
{
    const auto p = project();
    if (!p || !document_)
        return false;
    // Stopped so that no auto-save falls between the write and the change of name. Both exits
    // below start it again.
    KillAutoSaveTimer();
    QString error;
    const bool written = ProjectFileWriter::WriteProjectFile(path, *document_, *p, CaptionOptions(), false, false, &error);
    if (!written) {
        RestartAutoSaveTimer();
        // Nothing changed: the project keeps its name, flags and auto-save copy.
        QString text = montaroText("IDS_PROJECT_SAVE_FAILED",
                                   "The project could not be saved as %s. It stays open with its changes.");
        // The path is put in by text replacement, so a translated string has to keep its %s for
        // the path to show.
        text.replace(QLatin1String("%s"), path);
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        showMessage(text, CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return false;
    }
    // The copy of the old name, and the one the project was recovered from,
    // go once the new file exists.
    DeleteAutoSaveFile(*p);
    DeleteRecoveredCopy(*p);
    const QString folder = ProjectPaths::FolderOf(path);
    // The save folder option follows only when the project moves to another folder; saving in
    // place leaves it alone.
    if (folder != p->folder)
        setFolderOption(&CAdvancedOptions::saveFolder, folder);
    // Comes after the two deletions, which still need the project under its old name, and before
    // the timer restarts, so later auto-saves belong to the new one.
    p->SetPath(path);
    // Clearing these flags is what lets the next plain save go straight to the file, without the
    // dialog.
    p->openedFromAutoSave = 0;
    p->openedFromOlderFormat = 0;
    p->untitled = 0;
    p->modified = 0;
    AppWindows::PostToMainWindow(platform::msg::WM_PROJECT_MODIFIED, 0, 0);
    RestartAutoSaveTimer();
    return true;
}

// Parses the file into root and tells the user when that fails, so callers just stop on false. It
// runs before the question about unsaved changes, so a bad file never makes the user decide about
// the open project.
bool CMontaroFrame::CheckProjectFile(const QString& path, Json::Value* root, bool converted)
{
    // A converted file is refused with the same words.
    (void)converted;
    if (ProjectFileReader::ParseProjectFile(path, root))
        return true;
    showMessage(montaroText("IDS_PROJECT_FILE_INVALID", "The project file cannot be opened. Make sure the selected "
                                                        "file is a valid project file."),
                CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
    return false;
}

void CMontaroFrame::OnOpenProject()
{
    QString path;
    if (!dialogs_->ShowOpenProjectDialog(&path))
        return;
    openFile(path);
}

// The open folder is remembered only for a path OpenProjectPath accepted; a wrong extension, an
// unreadable file or a cancelled question leaves it as it was.
void CMontaroFrame::openFile(const QString& path)
{
    if (OpenProjectPath(path))
        setFolderOption(&CAdvancedOptions::openFolder, ProjectPaths::FolderOf(path));
}

// Chooses by extension between the oldest format, which is converted to a new file first, the
// older one, and the current one. True says the file was read and the save question passed;
// whether the load was then installed is LoadProject's own result.
bool CMontaroFrame::OpenProjectPath(const QString& path, bool atStartup)
{
    const QString ext = ProjectPaths::FileExtension(path);
    Json::Value root;
    // At start-up the fresh document has nothing to save; the answer is
    // not looked at.
    const auto askSave = [this, atStartup] { return QuerySaveProject() || atStartup; };
    if (ext == QLatin1String(ProjectPaths::kOldestProjectExtension)) {
        OldProjectConversion conversion;
        if (!ConvertOldProject(path, &conversion)) {
            showMessage(conversion.error, CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
            return false;
        }
        // Only a warning: the conversion itself succeeded, so the opening goes on without the
        // unsupported media.
        if (conversion.unsupportedMedia)
            showMessage(LoadLangString(QStringLiteral("MediaBinMenu"), QStringLiteral("IDS_MEDIA_BIN_UNSUPPORTED"),
                                       QStringLiteral("Cannot load one or more media files because of unsupported "
                                                      "file type or missing codec.")),
                        CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
        const QString converted = conversion.convertedPath;
        if (!CheckProjectFile(converted, &root, true) || !askSave())
            return false;
        // The content comes from the converted file, while the user's original path is the one
        // shown. A display path also marks the project as opened from an older format.
        LoadProject(std::move(root), converted, path);
        return true;
    }
    const bool older = ext == QLatin1String(ProjectPaths::kOlderProjectExtension);
    // Only project files: anything else is not even read.
    if (!older && ext != QLatin1String(ProjectPaths::kProjectExtension))
        return false;
    if (!CheckProjectFile(path, &root, false) || !askSave())
        return false;
    // An older file passes its own path as the display path, which sets the older-format mark, so
    // its first save asks for a name. A current file passes an empty one.
    const bool loaded = LoadProject(std::move(root), path, older ? path : QString());
    const auto p = project();
    // A project recovered from a copy is left out of the recent list, as are the older formats.
    const bool recovered = loaded && p && !p->recoveredCopy.isEmpty();
    if (ext == QLatin1String(ProjectPaths::kProjectExtension) && !recovered) {
        addRecentProject(path);
        RefreshRecentProjects();
    }
    return true;
}

// The index is a position in the recent list, which is read afresh here, so it is checked against
// both the menu's limit and the list's present length.
void CMontaroFrame::OnOpenRecentProject(int index)
{
    if (index < 0 || index >= kMaxRecentEntries)
        return;
    const QStringList list = recentProjects();
    if (index >= list.size())
        return;
    const QString path = list[index];
    // Tested before parsing, so a moved or deleted file is reported as missing rather than as an
    // invalid project.
    if (!QFileInfo(path).isFile()) {
        ReportMissingFiles({path});
        return;
    }
    Json::Value root;
    if (!CheckProjectFile(path, &root, false) || !QuerySaveProject())
        return;
    LoadProject(std::move(root), path, QString());
    setFolderOption(&CAdvancedOptions::openFolder, ProjectPaths::FolderOf(path));
}

void CMontaroFrame::ReportMissingFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    const QString text = paths.size() == 1 ? QStringLiteral("This file cannot be found:\n")
                                           : QStringLiteral("These files cannot be found:\n");
    showMessage(text + paths.join(u'\n'), CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
}

namespace {
// A recovery copy's entries whose files an import was still checking: taken
// out of the bin to load, their paths to import again.  Only a copy has
// them; each entry is a file name at most.
QStringList takePendingChecks(Json::Value& root)
{
    namespace K = ProjectFileKeys;
    // Changes root in place: marked entries leave the bin and their paths are returned.
    // LoadProject must therefore call this before it moves root into the job.
    QStringList pending;
    // Types are tested before values are read, because the JSON library throws when asInt is
    // called on, say, an object. A file that is not an auto-save copy returns here unchanged.
    if (!root.isObject() || !root[K::kProjectType].isObject() || !root[K::kProjectType][K::kIsAutoSave].isIntegral()
        || root[K::kProjectType][K::kIsAutoSave].asInt() != 1 || !root[K::kMediaBin].isArray())
        return pending;
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& entry : root[K::kMediaBin]) {
        // An entry counts as pending only if its mark is the integer 1 and its source is a string
        // of at most 4096 bytes. Others stay in the bin, in their order, for the loader to judge.
        const bool marked = entry.isObject() && entry[K::kPendingCheck].isIntegral()
                            && entry[K::kPendingCheck].asInt() == 1 && entry[K::kMediaSource].isString()
                            && entry[K::kMediaSource].asString().size() <= 4096;
        if (marked)
            pending << QString::fromStdString(entry[K::kMediaSource].asString());
        else
            kept.append(entry);
    }
    // With nothing taken out, the bin is left as it was and the copy in kept is dropped.
    if (!pending.isEmpty())
        root[K::kMediaBin] = std::move(kept);
    return pending;
}
} // namespace

// Loads in the background while a modal dialog keeps this call waiting, and returns true only if
// the new project was installed. The caller has already parsed the file and asked about unsaved
// changes.
bool CMontaroFrame::LoadProject(Json::Value root, const QString& path, const QString& displayPath)
{
    // The dialog below runs an event loop, so another open request can arrive during a load. It is
    // refused here, before anything is touched.
    if (loading_ || loader_.IsRunning())
        return false;
    COptions* options = COptions::Instance();
    ProjectLoadJob job;
    // The loader's own objects: nothing current changes until the result
    // is accepted, and no window is reachable from its thread.
    job.document = CTDocument::Create(options, services_);
    // Has to come before the loader starts: the bin is created and held here, so its picture work
    // does not compete with the project's first picture.
    holdBinUntilFirstPicture(job.document);
    job.project = std::make_shared<CProject>();
    if (options)
        job.project->InitFromOptions(*options, false);
    job.project->openedFromOlderFormat = displayPath.isEmpty() ? 0 : 1;
    // The project carries the name the user knows. For a converted file, path is the conversion's
    // result and displayPath the original.
    job.project->SetPath(displayPath.isEmpty() ? path : displayPath);
    job.project->untouched = false;
    job.captions = std::make_shared<CCaptionOptions>();
    job.captions->fontName.clear();
    job.captions->installedFonts = captions_.installedFonts;
    const QStringList pending = takePendingChecks(root);
    job.root = std::move(root);
    job.libraries = libraries_;
    job.isPackInstalled = isPackInstalled_;
    job.paced = pacedLoads_;
    job.stillsAhead = stillsAhead_;

    CLoadProgressDlg dialog(this);
    connect(&dialog, &CLoadProgressDlg::cancelRequested, this, [this] { loader_.Cancel(); });
    // The worker's callbacks keep this shared link by value and never capture the dialog, which
    // lives on this stack frame.
    const std::shared_ptr<LoadProgressLink> link = dialog.WorkerLink();
    // Remembered because the timer may have been off; it is started again at the exits only if it
    // was running.
    const bool autoSaveWasOn = autoSaveTimer_.isActive();
    KillAutoSaveTimer();
    if (!loader_.Start(
            std::move(job), [link](int percent, const QString& text) { link->SetProgress(text, percent); },
            [link](const ProjectLoadResult&) { link->Close(); })) {
        // The loader did not start, so what was set up for it is undone: the bin's hold and the
        // stopped timer.
        releaseHeldBin();
        if (autoSaveWasOn)
            RestartAutoSaveTimer();
        return false;
    }
    loading_ = true;
    // Returns when the link closes the dialog at the loader's completion. Until then loading_
    // stays set, which refuses a second load.
    dialog.DoModal();
    // The completion was the loader's last call; after the join its job is
    // ours again.
    loader_.Join();
    loading_ = false;
    const ProjectLoadResult result = loader_.GetResult();
    // The job is moved out and an empty one put back, so the loader does not keep the loaded
    // document alive after this method.
    ProjectLoadJob loaded = std::move(loader_.GetJob());
    loader_.GetJob() = ProjectLoadJob();

    bool installed = false;
    // The order matters: when the window is to close after the load, no question about the result
    // is asked, and nothing is installed.
    if (!closeAfterLoad_ && loaded.document && ConfirmLoadResult(result)) {
        ReplaceCurrentDocument(document_, loaded.project, loaded.document, *loaded.captions, captions_, *this);
        adoptCaptionStyle();
        installed = true;
        platform::trace(QStringLiteral("The project is in its window: %1").arg(displayPath));
        // Arms firstPictureShown, which releases the held bin; the clock started next gives the
        // time it reports.
        awaitingFirstPicture_ = true;
        installedAt_.start();
        // What an import was still checking when the copy was written is
        // checked now, as the import would have.
        if (!pending.isEmpty()) {
            platform::trace(QStringLiteral("recovery copy: %1 files were still being checked; checked now")
                                .arg(pending.size()));
            Importer().ImportMediaFiles(pending, MediaImport::Normal, false, false);
        }
    } else {
        // Not installed: the hold is lifted and the rejected document's workers are stopped before
        // its last reference here is dropped below.
        releaseHeldBin();
        // The pictures decoded ahead for a project not opened.
        if (stillsAhead_)
            stillsAhead_->Drop();
        if (loaded.document)
            StopDocumentWorkers(*loaded.document);
    }
    loaded = ProjectLoadJob();
    if (autoSaveWasOn)
        RestartAutoSaveTimer();
    if (closeAfterLoad_) {
        closeAfterLoad_ = false;
        // Queued, so the window closes from the event loop once this method has returned and the
        // progress dialog on its stack is gone.
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
    }
    return installed;
}

namespace {
// How long a project being opened holds its bin's work back at most: the
// first picture of a project of large photos on one busy processor takes
// seconds, and the bin's pictures come after it all the same.
constexpr int kMostFirstPictureHoldMs = 20000;
} // namespace

// Holds back the decoding of the bin of a document about to be loaded. firstPictureShown or
// releaseHeldBin ends the hold early; otherwise it runs out after 20 seconds, so a picture that
// never comes cannot block the bin for good.
void CMontaroFrame::holdBinUntilFirstPicture(const std::shared_ptr<CTDocument>& document)
{
    // One bin is held at a time, so a hold left from an earlier load is lifted first.
    releaseHeldBin();
    if (!document)
        return;
    // A document made for a load has no bin yet (the loader makes one when
    // it finds none): it is made here, so the loader fills the one held.
    if (!document->GetMediaManager())
        document->SetMediaManager(document->CreateMediaManager());
    auto bin = std::dynamic_pointer_cast<CMediaBinManager>(document->GetMediaManager());
    if (!bin)
        return;
    bin->DecodeQueue().HoldFor(std::chrono::milliseconds(kMostFirstPictureHoldMs));
    // Kept without ownership: a bin that goes away with its document is simply not found at the
    // release.
    heldBin_ = bin;
}

// Can be called at any time: without a held bin it only clears the state. It also disarms
// firstPictureShown, so a load that was given up reports no picture.
void CMontaroFrame::releaseHeldBin()
{
    awaitingFirstPicture_ = false;
    if (const auto bin = heldBin_.lock())
        bin->DecodeQueue().Release();
    heldBin_.reset();
}

void CMontaroFrame::firstPictureShown()
{
    // Only the first picture after an installed load passes; releaseHeldBin clears the flag, so
    // later pictures return here.
    if (!awaitingFirstPicture_)
        return;
    // Asked before the release below, so the trace can tell whether the hold lasted until the
    // picture or had already run out.
    const bool held = heldBin_.lock() && heldBin_.lock()->DecodeQueue().IsHeld();
    platform::trace(QStringLiteral("The canvas has the project's first picture %1 s after the project was in its "
                                   "window%2")
                        .arg(double(installedAt_.elapsed()) / 1000.0, 0, 'f', 2)
                        .arg(held ? QString() : QStringLiteral(" (the bin's work was no longer held)")));
    releaseHeldBin();
    // A picture decoded ahead that the composition did not take is not
    // kept beside the player's own.
    if (stillsAhead_)
        stillsAhead_->Drop();
}

// Decides whether a finished load may be installed. A failure always refuses, mostly with a
// message; a load without failure asks only if its warning is in kWarnings, and then only Yes
// accepts.
bool CMontaroFrame::ConfirmLoadResult(const ProjectLoadResult& result)
{
    using namespace ProjectLoadCode;
    switch (result.failure) {
    case None:
        for (const LoadMessage& m : kWarnings)
            if (m.warning == result.warning)
                return showMessage(deserializationText(m.key, m.text) + loadDetails(result),
                                   CCustomMsgBox::MsgBoxYesNo, MessagePicture::Warning, this)
                    == IDYES;
        // No row matches the warning, as when there is none, so the project opens without a
        // question.
        return true;
    case Corrupted:
    case BadSettings:
    case BadCaptions:
    case BadProjectType:
        showMessage(withReason(deserializationText("IDS_LOAD_PROJECT_CORRUPTED",
                                                   "The contents of the project you are trying to open has become "
                                                   "corrupted."),
                               result.reason),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return false;
    case NewerVersion:
        showMessage(deserializationText("IDS_LOAD_PROJECT_BACKWARD_COMPATIBLE",
                                        "Project files are not backward compatible with earlier versions of Pixalto "
                                        "Velmora."),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return false;
    case TimelineFailed:
        showMessage(withReason(deserializationText("IDS_LOAD_PROJECT_UNKNOW_ISSUE",
                                                   "An unknown error occurred while loading the project."),
                               result.reason),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return false;
    default:
        // Cancelled by the user, or a failure no code names: nothing of it
        // is installed.
        return false;
    }
}

// Brings the menu in line with the stored list: positions without an item get a new one, existing
// items are relabelled. Items are not removed.
void CMontaroFrame::RefreshRecentProjects()
{
    const QStringList list = recentProjects();
    recentMenu_->menuAction()->setEnabled(!list.isEmpty());
    const int count = std::min(int(list.size()), kMaxRecentEntries);
    for (int i = 0; i < count; ++i) {
        const QString& path = list[i];
        if (path.isEmpty() || !ProjectPaths::IsProjectFilePath(path))
            continue;
        const QString label = ProjectPaths::FileNameOf(path);
        const int id = kFirstRecentProjectId + i;
        const QList<QAction*> items = recentMenu_->actions();
        // There are as many items as positions filled so far: with two items, index 2 adds a
        // third, while index 1 goes on to relabel.
        if (items.size() <= i) {
            QAction* item = recentMenu_->addAction(label);
            item->setData(id);
            // The action keeps the position, not the path. After the list changes, the same item
            // opens whatever project then stands at that position, which is why the labels have to
            // be refreshed with the list.
            connect(item, &QAction::triggered, this, [this, i] { OnOpenRecentProject(i); });
            continue;
        }
        for (QAction* item : items)
            if (item->data().toInt() == id)
                item->setText(label);
    }
}

namespace {
// The file names the zip's project file gives its media.
QSet<QString> packedMediaNames(const Json::Value& root)
{
    QSet<QString> names;
    // The const reference matters: a missing key then reads as null and is not added to root.
    const Json::Value& bin = root[K::kMediaBin];
    if (!bin.isArray())
        return names;
    for (const Json::Value& entry : bin)
        if (entry.isObject() && entry[K::kMediaSource].isString())
            names.insert(QString::fromStdString(entry[K::kMediaSource].asString()));
    return names;
}
} // namespace

// Packs the saved project and its media into a zip. The project file for the zip is built in a
// temporary folder, and the user's own file is written only after packing has succeeded.
void CMontaroFrame::OnExportZippedProject()
{
    const auto p = project();
    if (!p || !document_)
        return;
    // Such a project has no current-format file of its own, and the export ends by writing to the
    // project's path.
    if (p->untitled || p->openedFromAutoSave || p->openedFromOlderFormat) {
        showMessage(montaroText("IDS_PROJECT_SAVE_PRIOR_WARNING", "Please save your project prior to exporting."),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, nullptr);
        return;
    }
    QString zipPath;
    if (!dialogs_->ShowExportZipDialog(this, p->fileName, &zipPath))
        return;
    if (QFileInfo::exists(zipPath)) {
        const QString text = montaroText("IDS_FILE_EXIST_WARNNING", "This file already exists:") + QLatin1Char('\n')
                           + zipPath + QStringLiteral("\n\n")
                           + montaroText("IDS_FILE_EXIST_OVERWRITE_PROMPT", "Do you want to overwrite it?");
        ProjectMessage question{text, CCustomMsgBox::MsgBoxYesNo, MessagePicture::Warning};
        question.sizeOption = 1;
        if (dialogs_->ShowMessage(this, question) != IDYES)
            return;
    }

    // The zip's project file is written beside nothing of the user's: the
    // project's own file never carries the zip mark, even when packing fails.
    const QString projectPath = EnsureProjectExtension(p->fullPath);
    const QString projectName = QFileInfo(projectPath).fileName();
    // Removed with its content when this method returns, on each of its exits.
    QTemporaryDir staging;
    const Json::Value root = ProjectFileWriter::BuildProjectJson(*document_, *p, CaptionOptions(), true, false);
    QString error;
    const QString stagedProject = staging.filePath(projectName);
    // The folder is tested first, so nothing is written if it could not be created. The error text
    // then stays empty and withReason shows the plain message.
    bool packed = staging.isValid()
               && platform::writeFileAtomically(stagedProject, ProjectFileWriter::SerializeProjectJson(root), &error);
    if (packed) {
        std::vector<platform::ZipEntrySource> entries{{stagedProject, projectName, true}};
        const QSet<QString> names = packedMediaNames(root);
        // Holds full paths, so a file that appears twice in the bin is packed once.
        QSet<QString> taken;
        if (const auto media = document_->GetMediaManager())
            for (const MediaInfoPtr& item : media->Items()) {
                const QString name = QFileInfo(item->fullPath).fileName();
                // Media is packed only if the project file built for the zip refers to it by its
                // bare file name; everything else in the bin stays out.
                if (!names.contains(name) || taken.contains(item->fullPath))
                    continue;
                taken.insert(item->fullPath);
                entries.push_back({item->fullPath, name, false});
            }
        packed = platform::writeZipArchive(zipPath, entries, &error);
    }
    if (!packed) {
        showMessage(withReason(montaroText("IDS_PROJECT_EXPORT_ZIP_FAILED", "The zipped project could not be written."),
                               error),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return;
    }
    // The file on disk holds the edits that went into the zip; the project
    // stays marked as it was.
    if (!ProjectFileWriter::WriteProjectFile(projectPath, *document_, *p, CaptionOptions(), false, false, &error))
        showMessage(withReason(montaroText("IDS_PROJECT_SAVE_FAILED", "The project could not be saved as %s. It stays "
                                                                      "open with its changes.")
                                   .replace(QLatin1String("%s"), projectPath),
                               error),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
    const int slash = zipPath.lastIndexOf(u'/');
    // Stores the folder without its last slash: /home/a/trip.zip gives /home/a. A path with no
    // slash, or one directly under the root, leaves the option alone.
    if (slash > 0)
        setFolderOption(&CAdvancedOptions::exportFolder, zipPath.left(slash));
    // Packing ends out of sight; the user is told where the zip went.
    showMessage(montaroText("IDS_PROJECT_EXPORT_ZIP_DONE", "The project has been exported to:") + QLatin1Char('\n')
                    + QDir::toNativeSeparators(zipPath),
                CCustomMsgBox::MsgBoxOk, MessagePicture::Information, this);
}

// Unpacks each archive into its own folder below the given one, named after the archive. It stops
// at the first failure, and what was unpacked before that stays on the disk. The error and failure
// pointers may be null.
bool CMontaroFrame::UncompressZipFiles(int mode, const QStringList& paths, const QString& folder, QString* error,
                                      platform::ZipFailure* failure)
{
    if (paths.isEmpty())
        return false;
    // Mode 1 takes the first path only; any other mode takes them all.
    const QStringList archives = mode == 1 ? paths.mid(0, 1) : paths;
    for (const QString& path : archives) {
        const QString name = QFileInfo(path).completeBaseName();
        // The archive's own name becomes a folder name, so it has to pass the same test as an
        // entry inside a zip before it is joined to the target path.
        if (!platform::isSafeZipEntryName(name)) {
            if (error)
                *error = QStringLiteral("Cannot unpack %1: its name makes no folder").arg(path);
            if (failure)
                *failure = platform::ZipFailure::UnsafeName;
            return false;
        }
        // The unpacking is bounded by the free space where it goes as well.
        if (!platform::extractZipArchive(path, QDir(folder).filePath(name), error, {}, failure))
            return false;
    }
    return true;
}

void CMontaroFrame::OnImportZippedProject()
{
    QString zipPath, folder;
    if (!dialogs_->ShowImportZipDialog(this, &zipPath, &folder))
        return;
    QString error;
    platform::ZipFailure failure = platform::ZipFailure::None;
    // A full disk gets its own message, since the user can act on it; other failures share one
    // text, with the reason added when there is one.
    if (!UncompressZipFiles(1, {zipPath}, folder, &error, &failure)) {
        const QString text =
            failure == platform::ZipFailure::NoSpace
                ? montaroText("IDS_PROJECT_IMPORT_ZIP_NO_SPACE",
                              "There is no space left on the disk to unpack the zipped project.")
                : montaroText("IDS_PROJECT_IMPORT_ZIP_FAILED", "The zipped project could not be unpacked.");
        showMessage(withReason(text, error), CCustomMsgBox::MsgBoxOk, MessagePicture::Error, this);
        return;
    }
    OpenImportedProject(zipPath, folder);
}

// Opens the project found in a folder just unpacked, if the options ask for that. False also
// covers the option being off, no project found, and a cancelled save question; the unpacked files
// stay in each case.
bool CMontaroFrame::OpenImportedProject(const QString& zipPath, const QString& folder)
{
    {
        auto generic = LockOptions<CGenericOptions>();
        CGenericOptions* g = generic.Get();
        if (!g || g->openProjectAfterImport == 0)
            return false;
    }
    // Must name the folder the way UncompressZipFiles does: trip.zip unpacked into /work is looked
    // for in /work/trip.
    const QDir top(QDir(folder).filePath(QFileInfo(zipPath).completeBaseName()));
    // A zipped folder holds its project one folder down.
    QDir unpacked = top;
    QStringList found;
    bool converted = false;
    // The empty first name stands for the top folder itself, so it is searched before its
    // subfolders, which follow by name. Links to folders are left out.
    QStringList places{QString()};
    places += top.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& place : std::as_const(places)) {
        unpacked = QDir(top.filePath(place));
        found = unpacked.entryList({QStringLiteral("*.mtrpx")}, QDir::Files, QDir::Name);
        // In each place the *.mtrpx files are looked for first, and the *.vmpx ones only if there
        // are none. The flag remembers which kind was found.
        converted = !found.isEmpty();
        if (!converted)
            found = unpacked.entryList({QStringLiteral("*.vmpx")}, QDir::Files, QDir::Name);
        if (!found.isEmpty())
            break;
    }
    if (found.isEmpty()) {
        // The search has left unpacked at the last subfolder tried; the message should name the
        // top one.
        unpacked = top;
        showMessage(montaroText("IDS_PROJECT_IMPORT_ZIP_NO_PROJECT",
                                "The zip file holds no project. Its files were unpacked into %s.")
                        .replace(QLatin1String("%s"), unpacked.absolutePath()),
                    CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, this);
        return false;
    }
    // The lists are sorted by name, so of a.vmpx and b.vmpx in one folder, a.vmpx is opened.
    const QString path = unpacked.filePath(found.front());
    Json::Value root;
    if (!CheckProjectFile(path, &root, false) || !QuerySaveProject())
        return false;
    // Set only around this load, and cleared whatever its result, so that later loads are not
    // taken for an unpacked zip.
    loadingUnpackedZip_ = true;
    const bool loaded = LoadProject(std::move(root), path, converted ? path : QString());
    loadingUnpackedZip_ = false;
    if (!converted) {
        addRecentProject(path);
        RefreshRecentProjects();
    }
    return loaded;
}
