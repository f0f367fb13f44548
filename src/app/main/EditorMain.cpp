#include "app/CMontaroFrame.h"
#include "app/EditorApplication.h"
#include "app/MediaImport.h"
#include "app/RecordingReceiver.h"

#include <QApplication>
#include <QSessionManager>

int main(int argc, char** argv)
{
    // The program scales its own sizes by the screen's DPI.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixalto Velmora Video Editor"));
    QApplication::setOrganizationName(QStringLiteral("Kerbo Systems"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pixalto-velmora-editor"));
    InstallScreenDpiReader();

    EditorApplication editor;
    if (!editor.Start(QApplication::arguments())) {
        // A second start that handed its request over ends quietly.
        return editor.HandedOver() ? 0 : 1;
    }
    // Recordings the screen recorder saved arrive in My Media.
    RecordingReceiver recordings([&editor](const QString& file) {
        return editor.frame() && editor.frame()->Importer().ImportMediaFiles({file}, MediaImport::High, false, false);
    });
    recordings.Listen();
    if (const QString file = RecordingReceiver::RequestedRecording(QApplication::arguments()); !file.isEmpty())
        recordings.Import(file);
    // A desktop may not honour the refusal; the auto-save copy is the
    // safety net then.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [&editor](QSessionManager& session) {
        if (editor.frame() && !editor.frame()->OnQueryEndSession())
            session.cancel();
    });
    app.exec();
    return editor.Shutdown();
}
