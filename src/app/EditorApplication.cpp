#include "app/EditorApplication.h"

#include "app/AutoSave.h"
#include "app/CMontaroFrame.h"
#include "app/EditorServices.h"
#include "app/RecoveryCopyLocks.h"

#include "produce/CProduceOptions.h"
#include "core/AppPaths.h"
#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "document/CProject.h"
#include "platform/AtomicFile.h"
#include "platform/DriveList.h"
#include "platform/Folders.h"
#include "platform/Trace.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CSplashWnd.h"
#include "uicontrols/DarkDialogPalette.h"
#include "uicontrols/PopupMouseHook.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <unistd.h>
#include <cmath>

namespace {
// exit, not quit: a quit asks every window to close again, and one that
// refuses (a hidden produce dialog) would keep the editor running.  Only
// while a loop runs: an exit without one would make every later loop
// return at once.
void endEventLoops()
{
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

// The frame-rate table's enabled rates: 23.97, 24, 25, 29.97, 30, 59.94, 60.
constexpr int kEnabledFrameRates = 892;

// The folders of the program's own data and temporary files (XDG data and
// cache), each made only when missing, and then the user's alone: the
// recovery copies and the logs in them name the user's media.
void makeLocalFolders()
{
    const QString product = QStringLiteral("Kerbo Systems/Pixalto Velmora");
    platform::makePrivateFolder(QDir(platform::dataFolder()).filePath(product));
    platform::makePrivateFolder(QDir(platform::cacheFolder()).filePath(product + QStringLiteral("/Temp")));
}
} // namespace

EditorApplication::EditorApplication(EditorStartHooks hooks) : hooks_(std::move(hooks)) {}

EditorApplication::~EditorApplication()
{
    frame_.reset();
    splash_.reset();
    COptions::SetInstance(nullptr);
    CMultiLanguage::SetInstance(nullptr);
}

void EditorApplication::step(const QString& name) const
{
    if (hooks_.stepReached)
        hooks_.stepReached(name);
}

bool EditorApplication::StartServices(const QStringList& arguments)
{
    // The exception policy, the debug-help library, OLE, GDI+, the common
    // controls, the restart manager and the taskbar identity are Windows
    // matters with nothing to do here.
    if (hooks_.installCrashHandler)
        hooks_.installCrashHandler();
    step(QStringLiteral("crash handler"));

    if (!commandLine_.request())
        commandLine_.setRequest(std::make_shared<CParameterInfo>());
    CCommandLineManager::Classify(*commandLine_.request(), arguments.mid(1).join(u' '), arguments);
    step(QStringLiteral("command line"));

    // Before every slow step, so a second start hands over at once.
    if (hooks_.handOverToRunningEditor && hooks_.handOverToRunningEditor(*commandLine_.request())) {
        handedOver_ = true;
        step(QStringLiteral("handed over"));
        return false;
    }
    step(QStringLiteral("single instance"));

    language_ = std::make_shared<CMultiLanguage>();
    language_->InitLanguageFolder();
    language_->FinishStartup();
    CMultiLanguage::SetInstance(language_);
    step(QStringLiteral("language"));

    options_ = std::make_unique<COptions>(kProductSubKey);
    RegisterProduceOptions(*options_);
    COptions::SetInstance(options_.get());
    step(QStringLiteral("options"));

    // One lower-case layout of the data folders serves the skin and the
    // preview pictures.
    AppPaths::SetThemeFolder(platform::programFolder() + QStringLiteral("/theme"));
    AppPaths::SetShippedContentsFolder(platform::programFolder() + QStringLiteral("/DefaultContents"));
    {
        // The skin reads the theme from the generic group.
        auto generic = LockOptions<CGenericOptions>();
        CSkinResources::SetThemeFolder(AppPaths::ThemeFolder());
        CSkinResources::Initialize(generic->themeIndex);
    }
    // Qt's file and folder dialogs in the skin's dark colours.
    darkDialogs_ = std::make_unique<DarkDialogPalette>();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(darkDialogs_.get());
    step(QStringLiteral("skin"));

    if (hooks_.askRecovery)
        hooks_.askRecovery();
    step(QStringLiteral("recovery"));

    if (hooks_.splash && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        splash_ = std::make_unique<CSplashFactory>();
        splash_->Show(std::make_unique<CAppSplashWnd>());
        QCoreApplication::processEvents();
    }
    step(QStringLiteral("splash"));

    CFrameRateTable::Instance().Initialize(kEnabledFrameRates, CDpiHelper::GetDpiClassPercent(), kProductSubKey);
    {
        auto project = std::make_shared<CProject>();
        project->InitFromOptions(*options_, true);
        CProject::SetCurrent(project);
    }
    step(QStringLiteral("project settings"));
    makeLocalFolders();
    step(QStringLiteral("local folders"));

    StartEditorServices([this](const QString& name) { step(name); }, hooks_.applyPendingPackUpgrades);
    // Popups may hook the mouse from now on.
    EnablePopupMouseHook();
    platform::DriveList::Instance().Refresh();
    step(QStringLiteral("drive list"));

    // Until a normal exit clears it, the next start knows this run ended
    // unexpectedly; it is written at once.
    LockOptions<CAdvancedOptions>()->SetExitUnexpected(1);
    step(QStringLiteral("exit mark"));
    if (splash_) {
        // The splash stays up a moment before the main window replaces it,
        // painted meanwhile.
        QEventLoop pause;
        QTimer::singleShot(1000, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
        step(QStringLiteral("splash pause"));
    }
    started_ = true;
    return true;
}

bool EditorApplication::Start(const QStringList& arguments)
{
    if (!StartServices(arguments))
        return false;
    frame_ = std::make_unique<CMontaroFrame>(EditorDocumentServices());
    QObject::connect(frame_.get(), &CMontaroFrame::restartRequested, [this] { RequestRestart(); });
    frame_->CreatePanes();
    step(QStringLiteral("frame"));
    if (splash_)
        splash_->Hide(frame_.get());
    frame_->RestorePlacement();
    step(QStringLiteral("placed"));
    // The usage-report library is not shipped and never loaded unasked.
    if (hooks_.runRequest)
        hooks_.runRequest(*frame_, *commandLine_.request());
    // The deferred start: the auto-save timer.
    frame_->RestartAutoSaveTimer();
    step(QStringLiteral("deferred start"));
    startBoxes_.reset();
    return true;
}

bool DismissTopBox()
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return true;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return true;
    }
    return false;
}

void EditorApplication::OnTerminationRequestWhileStarting()
{
    endWhileStarting_ = true;
    DismissTopBox();
    // The start goes on and may open another box after this one: each is
    // closed in its turn until the start has returned.
    if (!startBoxes_) {
        startBoxes_ = std::make_unique<QTimer>();
        startBoxes_->setInterval(50);
        QObject::connect(startBoxes_.get(), &QTimer::timeout, [] { DismissTopBox(); });
    }
    startBoxes_->start();
}

void EditorApplication::OnTerminationRequest()
{
    if (endDeadline_.Armed()) {
        // Asked again while the first request ends: the copy is on disk,
        // the end comes now.
        platform::traceWarning(QStringLiteral("editor: a second end request; ended with the recovery copy kept"));
        ::_exit(0);
    }
    // The whole end is under the bound, the copy's write too: a write cut
    // short leaves the copy before it whole (the atomic writer), and a
    // blocked close cannot hold the end.
    endDeadline_.Arm(kEndBound);
    QString copy;
    if (CMontaroFrame* frame = frame_.get()) {
        frame->KillAutoSaveTimer();
        copy = frame->WriteRecoveryCopyNow();
        if (!copy.isEmpty())
            KeepRecoveryCopy(copy);
    }
    // The session's settings (the folders last used, the choices made) go
    // with the copy: an end by the bound never reaches the save of a normal
    // exit.
    saveSettingsForEnd();
    platform::trace(QStringLiteral("editor: end requested; the recovery copy is %1")
                        .arg(copy.isEmpty() ? QStringLiteral("not needed") : copy));
    endWithoutAsking();
}

void EditorApplication::saveSettingsForEnd()
{
    if (options_ && !options_->SaveAll())
        platform::traceFailure(QStringLiteral("editor: the settings could not be saved at the end request"));
}

void EditorApplication::endWithoutAsking()
{
    CMontaroFrame* frame = frame_.get();
    // What is open is dismissed as its Cancel would, one at a time; the
    // window closes once their loops have returned and no load runs.
    const bool waiting = DismissTopBox();
    if (waiting || QThread::currentThread()->loopLevel() > 1 || (frame && frame->IsLoading())) {
        QTimer::singleShot(50, QCoreApplication::instance(), [this] { endWithoutAsking(); });
        return;
    }
    if (frame)
        frame->CloseWithoutAsking();
    endEventLoops();
}

int EditorApplication::Shutdown()
{
    // The window's close has stopped the preview's threads; the frame goes
    // before the document and the managers it shows.
    if (frame_) {
        if (frame_->isVisible())
            frame_->close();
        frame_.reset();
    }
    step(QStringLiteral("frame closed"));
    splash_.reset();
    if (started_) {
        // A normal exit leaves no auto-save copy of its own behind, but one
        // that is kept for the next start; another's copy is not its to
        // delete.
        if (const auto project = CProject::Current())
            if (keptRecoveryCopy_.isEmpty()
                || QFileInfo(OwnCopyPath(*project)).canonicalFilePath()
                       != QFileInfo(keptRecoveryCopy_).canonicalFilePath())
                DeleteAutoSaveFile(*project);
        StopEditorServices();
        step(QStringLiteral("services stopped"));
        CSkinResources::Release();
    }
    if (options_) {
        if (!options_->SaveAll())
            platform::traceFailure(QStringLiteral("editor: the settings could not be saved"));
        step(QStringLiteral("options saved"));
        if (started_) {
            auto advanced = LockOptions<CAdvancedOptions>();
            const QFileInfo kept(keptRecoveryCopy_);
            const QString folder = QFileInfo(advanced->autoSaveFolder).canonicalFilePath();
            const QString stored = advanced->StoredAutoSaveFile();
            const QString named = stored.isEmpty() ? QString() : QDir(folder).filePath(stored);
            if (!keptRecoveryCopy_.isEmpty() && kept.isFile() && folder == kept.canonicalPath()) {
                advanced->SetAutoSaveFile(kept.fileName());
                step(QStringLiteral("recovery copy kept"));
            } else if (named.isEmpty() || !QFileInfo(named).isFile() || RecoveryCopyLocks::OwnedHere(named)) {
                // The mark and the name are cleared only when they speak of
                // this editor's copy (or of none): another's copy they name
                // is still offered by them.
                advanced->SetExitUnexpected(0);
                advanced->SetAutoSaveFile(QString());
                step(QStringLiteral("exit mark cleared"));
            } else {
                step(QStringLiteral("another editor's copy stays named"));
            }
        }
    }
    COptions::SetInstance(nullptr);
    options_.reset();
    CMultiLanguage::SetInstance(nullptr);
    language_.reset();
    if (restart_ && started_) {
        const QString program = QCoreApplication::applicationFilePath();
        const bool ok = hooks_.startDetached ? hooks_.startDetached(program) : QProcess::startDetached(program, {});
        step(ok ? QStringLiteral("restarted") : QStringLiteral("restart failed"));
    }
    started_ = false;
    // Settings errors are never a reason to fail the exit.
    return 0;
}
