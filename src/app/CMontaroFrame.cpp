#include "app/CMontaroFrame.h"
#include "app/MediaImport.h"

#include "app/CMontaroFrameLayout.h"
#include "app/CMontaroFramePanes.h"

#include "core/AppWindows.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "model/CBehaviorPresetManager.h"
#include "model/CMediaInfo.h"
#include "model/COverlayItemManager.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "pimage/Direct2DUtilities.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CCustomMsgBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QMenu>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>

#include <unistd.h>

CMontaroFrame::CMontaroFrame(DocumentServices services, QWidget* parent)
    : QMainWindow(parent), services_(std::move(services)), dialogs_(std::make_unique<ProjectDialogs>())
{
    AppWindows::SetMainWindow(this);
    // Only the program's own Languages folder: without one, Qt's folder
    // would pick an arbitrary language.
    if (const auto language = CMultiLanguage::Instance(); language && !language->languageFolder().isEmpty())
        toolkitLanguage_.ScanLanguageLibraries(language->languageFolder());
    // Projects name overlays and behaviours by library id; the loader warns
    // about those this installation lacks.
    libraries_.isOverlayInstalled = [](int id) { return COverlayItemManager::Instance().FindById(id) != nullptr; };
    libraries_.isBehaviorKnown = [](int id) { return CBehaviorPresetManager::Instance().Exists(id); };
    // A project's caption font becomes the default only when this machine
    // has it.
    captions_.installedFonts = QFontDatabase::families();
    autoSaveTimer_.setSingleShot(false);
    connect(&autoSaveTimer_, &QTimer::timeout, this, [this] { OnAutoSaveTimer(); });

    recentMenu_ = new QMenu(LoadLangString(QStringLiteral("Menu"), QStringLiteral("IDS_FILE_RECENTPROJECTS"),
                                           QStringLiteral("Recent Projects")),
                            this);
    recentMenu_->menuAction()->setData(kRecentProjectsId);
    RefreshRecentProjects();

    setObjectName(QStringLiteral("PixaltoVelmoraMainWindow"));
    setWindowTitle(QStringLiteral("Velmora"));
    ApplyMinimumSize();
    setAcceptDrops(true);
    spaceTimer_.setSingleShot(true);
    connect(&spaceTimer_, &QTimer::timeout, this, &CMontaroFrame::OnSpaceHoldTimer);
    // Keys are looked at before the focused control or a shortcut gets
    // them (edit controls keep theirs; Space and Ctrl+arrows are the frame's).
    qApp->installEventFilter(this);
    // The render layer's "not supported" notice comes from any thread; the
    // frame shows it on its own.
    QPointer<CMontaroFrame> shown(this);
    pimage::SetDirect2DUnsupportedMessageHandler([shown](const QString& text, const QString&) {
        QMetaObject::invokeMethod(
            qApp,
            [shown, text] {
                if (shown)
                    shown->showMessage(text, CCustomMsgBox::MsgBoxOk, MessagePicture::Warning, shown);
            },
            Qt::QueuedConnection);
    });

    if (CProject::Current() && CTDocument::GetAppDocument()) {
        document_ = CTDocument::GetAppDocument();
        UpdateTitle();
    } else {
        installNewProject();
    }
    // The toolkit's language before the menus are built.
    toolkitLanguage_.LoadForLanguage(toolkitLanguage_.languageId());
    // After the document, so that the command rules observe it.
    createMenus();
    // Imports and drops go through the application's import flow, and the
    // posted thumbnail and modified messages reach their handlers.
    SetMediaImporter([this](const QStringList& files, bool toTimeline, QPoint dropPoint) {
        if (!toTimeline)
            return Importer().ImportMediaFiles(files, MediaImport::Normal, true, true);
        Importer().AddDroppedFilesToTimeline(files, dropPoint);
        return true;
    });
    connect(this, &CMontaroFrame::thumbnailReady, this, &CMontaroFrame::OnThumbnailReady);
    connect(this, &CMontaroFrame::projectModifiedPosted, this, &CMontaroFrame::OnProjectModified);
}

CMontaroFrame::~CMontaroFrame()
{
    // The panes go with the window's children, after this body: their
    // goodbyes must not call into a frame that is already gone.
    if (panes_)
        for (QWidget* pane : {panes_->library, panes_->caption})
            if (pane)
                QObject::disconnect(pane, &QObject::destroyed, this, nullptr);
    qApp->removeEventFilter(this);
    pimage::SetDirect2DUnsupportedMessageHandler(nullptr);
    mediaFoldersTimer_.stop();
    delete mediaFolders_;
    mediaFolders_ = nullptr;
    delete mountsNotifier_;
    if (mountsFd_ >= 0)
        ::close(mountsFd_);
    autoSaveTimer_.stop();
    closePanes();
    // A load cannot be running here (LoadProject holds the frame until its
    // loader has ended), but the loader must never outlive the frame.
    loader_.Cancel();
    loader_.Join();
    if (document_)
        for (CObserver* o : observers_)
            document_->Detach(o);
    if (AppWindows::MainWindow() == this)
        AppWindows::SetMainWindow(nullptr);
}

void CMontaroFrame::SetProjectDialogs(std::unique_ptr<IProjectDialogs> dialogs)
{
    dialogs_ = dialogs ? std::move(dialogs) : std::make_unique<ProjectDialogs>();
}

void CMontaroFrame::SetProjectLibraries(ProjectLibraries libraries, std::function<bool(int)> isPackInstalled)
{
    libraries_ = std::move(libraries);
    isPackInstalled_ = std::move(isPackInstalled);
}

void CMontaroFrame::AddDocumentObserver(CObserver* observer)
{
    if (!observer || std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
        return;
    observers_.push_back(observer);
    if (document_)
        document_->Attach(observer);
}

void CMontaroFrame::RemoveDocumentObserver(CObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    if (document_)
        document_->Detach(observer);
}

std::shared_ptr<CProject> CMontaroFrame::project() const
{
    return CProject::Current();
}

bool CMontaroFrame::IsProjectModified() const
{
    const auto p = project();
    return p && p->modified != 0;
}

int CMontaroFrame::showMessage(const QString& text, int buttonSet, MessagePicture picture, QWidget* owner)
{
    return dialogs_->ShowMessage(owner, ProjectMessage{text, buttonSet, picture});
}

void CMontaroFrame::UpdateTitle()
{
    const auto p = project();
    setWindowTitle((p ? p->fileName : QString()) + QStringLiteral(" - Velmora"));
}

void CMontaroFrame::closeEvent(QCloseEvent* event)
{
    if (loading_) {
        // The load ends first (the user's close stops it), then the close
        // runs again over the project that is still open.
        closeAfterLoad_ = true;
        loader_.Cancel();
        event->ignore();
        return;
    }
    setFocus();
    if (askToSaveOnClose_ && !QuerySaveProject()) {
        event->ignore();
        return;
    }
    emit closing();
    KillAutoSaveTimer();
    if (document_)
        document_->StopWaveformService();
    if (panes_) {
        SavePlacement();
        CWndLayoutManager::Instance().Save();
    }
    closePanes();
    event->accept();
}

void CMontaroFrame::ApplyProjectFrameRate(bool fromBackup)
{
    if (!document_)
        return;
    CTDocument& doc = *document_;
    doc.SnapTimesToFrames(GetProjectFrameRate(), fromBackup);
    IViewer* viewer = doc.GetViewer();
    if (viewer)
        doc.Layout(viewer->GetClientArea());
    doc.UpdateMarkerPositions();
    doc.RebuildAlignments();
    doc.AfterResize(1);
    doc.BuildEngineComposition(0);
    if (viewer)
        viewer->Invalidate(TRect(), true);
    doc.NotifyTimelineChanged();
    Notification::send(doc, Notification::Payload::ProjectSettingsApplied{});
}
