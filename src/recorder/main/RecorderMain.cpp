#include "platform/CrashHandler.h"
#include "platform/LargeBlockMemory.h"
#include "platform/LocalInstance.h"
#include "platform/ProgramLog.h"
#include "platform/TerminationSignals.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/CPixcapDlg.h"
#include "recorder/RecorderCrash.h"
#include "recorder/RecorderHandOff.h"
#include "recorder/TempFolderCheck.h"
#include "uicontrols/DarkDialogPalette.h"
#include "uicontrols/ScreenDpiReader.h"

#include <QApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QTimer>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    platform::ReturnLargeBlocksWhenFreed();
    // The capture, the region windows and the hotkeys work in physical
    // pixels on the X server.
    recorder::DisableHighDpiScaling();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "velmora-recorder: there is no X display to record (DISPLAY is not set)\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "velmora-recorder: on a Wayland desktop only X programs can be recorded\n");
    // Past a file-size limit a write fails (EFBIG) and the recording ends
    // as on a full disk, instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    // The window, its pictures and its fonts follow the screen's DPI as one.
    InstallScreenDpiReader();
    // Qt's own dialogs and boxes (the crash notice too) in the dark colours.
    DarkDialogPalette darkDialogs;
    app.installEventFilter(&darkDialogs);
    QApplication::setApplicationName(QStringLiteral("Pixalto Velmora Video Recorder"));
    QApplication::setOrganizationName(QStringLiteral("Kerbo Systems"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pixalto-velmora-recorder"));
    // Warnings and failures are kept where a user can find and send them.
    platform::ProgramLogSetup log;
    log.program = QStringLiteral("velmora-recorder");
    platform::StartProgramLog(log);
    // A crashed recorder's message, shown by a process of its own.
    if (platform::IsCrashNoticeStart(QApplication::arguments()))
        return recorder::RunRecorderCrashNotice(QApplication::arguments());
    recorder::InstallRecorderCrashHandler();

    // One recorder per user: a second start raises the first and ends.
    const QString name = platform::LocalInstance::UserSocketName(QStringLiteral("velmora-recorder"));
    platform::LocalInstance instance;
    if (!instance.Listen(name)) {
        if (platform::LocalInstance::Send(name, QJsonObject{{QStringLiteral("raise"), true}}, 3000))
            return 0;
        // The log has started: the refusal is kept there as well as shown
        // on the terminal that started it.
        const QString why = QStringLiteral("another recorder holds %1 but does not answer").arg(name);
        platform::traceFailure(QStringLiteral("velmora-recorder: ") + why);
        std::fprintf(stderr, "velmora-recorder: %s\n", qPrintable(why));
        return 1;
    }

    recorder::CPixaltoCaptureApp capture;
    capture.LoadSkinPictures();
    {
        QString temp;
        {
            OptionsHolderRef holder = capture.GetOptions()->GetGeneralOptions();
            COptionsGroupLock<recorder::CGeneralOptions> g(holder);
            temp = g->GetTempFolder();
        }
        // Start-up goes on after the message in every case.
        const recorder::TempFolderMessage problem = recorder::CheckTempFolder(temp);
        if (!problem.caption.isEmpty())
            QMessageBox::warning(nullptr, problem.caption, problem.text);
    }
    recorder::MainWindowServices services;
    services.handOff = [](const QString& file) { recorder::HandRecordingToEditor(file); };
    recorder::CPixcapDlg window(&capture, services);
    QObject::connect(&instance, &platform::LocalInstance::messageReceived, &window,
                     [&window](const QJsonObject& message, QJsonObject* answer) {
                         if (!message.value(QStringLiteral("raise")).toBool())
                             return;
                         window.showNormal();
                         window.raise();
                         window.activateWindow();
                         (*answer)[QStringLiteral("ack")] = true;
                     });
    // A logout or a kill asks the recording to be saved first.
    platform::TerminationSignals termination;
    QObject::connect(&termination, &platform::TerminationSignals::requested, &window,
                     [&window](int) { window.OnTerminate(); });
    window.RegisterHotkeys();
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.OfferRecovery(); });
    const int rc = window.exec();
    window.UnregisterHotkeys();
    (void)rc;
    if (!capture.SaveOptions())
        QMessageBox::warning(nullptr, QStringLiteral("Settings not saved"),
                             QStringLiteral("The recorder's settings could not be saved; the next start uses "
                                            "the ones saved before."));
    return 0;
}
