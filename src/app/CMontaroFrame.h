#pragma once

#include "app/FrameObserver.h"
#include "app/ProjectDialogs.h"
#include "app/ReplaceCurrentDocument.h"
#include "model/CCaptionOptions.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileReader.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class CObserver;
class CProject;
class CProjectSettingsDlg;
class MediaImport;
class QMenu;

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
    CCaptionOptions& CaptionOptions() { return captions_; }
    // Windows that follow the open document; attached to each new one.
    void AddDocumentObserver(CObserver* observer);
    void RemoveDocumentObserver(CObserver* observer);

    // Commands of the File menu.
    void OnNewProject();
    void OnOpenProject();
    void OnOpenRecentProject(int index);
    bool OnSaveProject();
    bool OnSaveProjectAs();

    // True to go on, false when the user cancelled or the save failed.
    bool QuerySaveProject();
    // Parses the file into *root; shows the invalid-file message otherwise.
    bool CheckProjectFile(const QString& path, Json::Value* root, bool converted);
    // Loads the parsed file and installs it once the user accepts the
    // result; true when installed.  `displayPath` (a converted file's own
    // path) names the project when not empty.
    bool LoadProject(const Json::Value& root, const QString& path, const QString& displayPath);
    bool ConfirmLoadResult(const ProjectLoadResult& result);
    // Writes the project and makes the path its name; false (the project as
    // it was, the user told why) when the file could not be written.
    bool SaveProjectTo(const QString& path);
    bool IsProjectModified() const;
    bool IsLoading() const { return loading_; }

    void RefreshRecentProjects();
    QMenu* RecentProjectsMenu() const { return recentMenu_; }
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

    // IDocumentFrame
    void OnDocumentClosing() override;
    void AttachDocumentObservers() override;
    void OnDocumentOpened() override;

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

    DocumentPtr document_;
    CCaptionOptions captions_;
    const DocumentServices services_;
    std::unique_ptr<IProjectDialogs> dialogs_;
    ProjectLibraries libraries_;
    std::function<bool(int)> isPackInstalled_;
    bool pacedLoads_ = true;
    CProjectLoader loader_;
    bool loading_ = false;
    bool closeAfterLoad_ = false;
    QTimer autoSaveTimer_;
    QMenu* recentMenu_ = nullptr;
    std::vector<CObserver*> observers_;

    // Project flows.
    std::shared_ptr<MediaImport> importer_;
    FramePaneHooks paneHooks_;
    FrameObserver frameObserver_{[this] { return document_; }, paneHooks_};
    std::function<int(CProjectSettingsDlg&)> projectSettingsRunner_;
};
