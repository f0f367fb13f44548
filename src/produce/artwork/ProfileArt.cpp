// Paints the output profile library's icons and appearance cards into the
// library's folder beside the program.  Run at build time.

#include "produce/ProfileArtwork.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s PROFILES_FOLDER\n", argv[0]);
        return 2;
    }
    QString error;
    if (!ProfileArtwork::WriteLibraryPictures(args.at(1), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
