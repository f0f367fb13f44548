#include "app/CMontaroFrame.h"
#include "app/EditorApplication.h"
#include "app/EditorShell.h"
#include "app/MediaImport.h"
#include "app/RecordingReceiver.h"
#include "app/SingleInstance.h"
#include "core/CommandLineNames.h"
#include "gfx/Parallel.h"
#include "platform/LargeBlockMemory.h"
#include "platform/LocalInstance.h"
#include "platform/ProgramLog.h"
#include "platform/TerminationSignals.h"
#include "uicontrols/ScreenDpiReader.h"

#include <QApplication>
#include <QTimer>
#include <QSessionManager>

#include <csignal>

int main(int argc, char** argv)
{
    platform::ReturnLargeBlocksWhenFreed();
    // The program scales its own sizes by the screen's DPI.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixalto Velmora Video Editor"));
    QApplication::setOrganizationName(QStringLiteral("Kerbo Systems"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pixalto-velmora-editor"));
    InstallScreenDpiReader();
    // Warnings and failures are kept where a user can find and send them.
    platform::ProgramLogSetup log;
    log.program = QStringLiteral("velmora-editor");
    platform::StartProgramLog(log);
    // A file past the process's size limit fails its write, as on a full
    // disk, and is reported so, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    gfx::sizeOpenMpTeams();
    // A crashed editor's message, shown by a process of its own.
    if (IsCrashNoticeStart(QApplication::arguments()))
        return RunCrashNotice(QApplication::arguments());

    // A logout's or a terminal's end is a close request, not a crash; the
    // handlers are there before anything starts, and a request that comes
    // while the editor is still starting is acted on once it has started.
    platform::TerminationSignals termination;
    // The end a request asks for comes within five seconds whatever the
    // program is doing: past its own bound, a loop that never read the
    // request ends with the last copy written.
    termination.EndWithin(EditorApplication::kEndBound + std::chrono::milliseconds(600));
    EditorApplication* started = nullptr;
    EditorApplication* running = nullptr;
    bool endRequested = false;
    QObject::connect(&termination, &platform::TerminationSignals::requested, [&started, &running, &endRequested] {
        if (started) {
            started->OnTerminationRequest();
            return;
        }
        // The boxes the start opens close at once; the end comes when it
        // has returned.
        endRequested = true;
        if (running)
            running->OnTerminationRequestWhileStarting();
    });

    int recoverAnswer = 0;
    EditorStartHooks hooks;
    hooks.installCrashHandler = InstallEditorCrashHandler;
    // One editor per user: a second start hands its request over.
    platform::LocalInstance instance;
    const QString recording = RecordingReceiver::RequestedRecording(QApplication::arguments());
    hooks.handOverToRunningEditor = [&instance, &recording](const CParameterInfo& request) {
        return HandOver::TakeOrHandOver(instance, HandOver::EditorSocketName(), request, recording);
    };
    hooks.askRecovery = [&recoverAnswer, &running] {
        ProjectDialogs dialogs;
        recoverAnswer = AskRecoverLastProject(
            [&dialogs](const ProjectMessage& message) { return dialogs.ShowMessage(nullptr, message); },
            [&running] { return running && running->EndRequestedWhileStarting(); });
        if (recoverAnswer == kRecoveryKeptForNextStart && running)
            running->KeepRecoveryCopy(GetRecoveryProjectPath());
        return recoverAnswer;
    };
    hooks.runRequest = [&recoverAnswer, &running](CMontaroFrame& frame, const CParameterInfo& request) {
        const QString untaken = RunCommandLineRequest(frame, request, recoverAnswer);
        if (!untaken.isEmpty() && running)
            running->KeepRecoveryCopy(untaken);
    };
    EditorApplication editor(std::move(hooks));
    running = &editor;
    if (endRequested)
        editor.OnTerminationRequestWhileStarting();
    // The arguments as the toolkit left them (its own options taken out),
    // names that are not UTF-8 made reachable.
    if (!editor.Start(WithoutRecordingArgument(ArgumentsFromBytes(argc, argv, LinkedNamesFolder())))) {
        // A second start that handed its request over ends quietly.
        return editor.HandedOver() ? 0 : 1;
    }
    // Recordings the screen recorder saved arrive in My Media.
    RecordingReceiver recordings([&editor](const QString& file) {
        return editor.frame() && editor.frame()->Importer().ImportMediaFiles({file}, MediaImport::Normal, false, false);
    });
    HandOver::Serve(instance, *editor.frame(), recordings);
    if (!recording.isEmpty())
        recordings.Import(recording);
    // A desktop may not honour the refusal; the auto-save copy is the
    // safety net then.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&editor](QSessionManager& session) {
        if (editor.frame() && !editor.frame()->OnQueryEndSession())
            session.cancel();
    });
    started = &editor;
    if (endRequested)
        QTimer::singleShot(0, &app, [&editor] { editor.OnTerminationRequest(); });
    app.exec();
    // However the loop ended, a second start from now on is not ours.
    instance.Close();
    return editor.Shutdown();
}
