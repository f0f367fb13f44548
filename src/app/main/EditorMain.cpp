#include "app/EditorApplication.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The program scales its own sizes by the screen's DPI.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixalto Velmora Video Editor"));
    QApplication::setOrganizationName(QStringLiteral("Kerbo Systems"));
    InstallScreenDpiReader();

    EditorApplication editor;
    if (!editor.Start(QApplication::arguments()))
        return 1;
    return editor.Shutdown();
}
