// Writes a small camera raw photo for the desktop runs: an uncompressed
// Bayer DNG, the left half a warm red, the right half a cold blue, a
// lighter band across the middle.
//   velmora-test-dngwriter <path> [width height]
#include "../../plugins/RawFixtures.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: velmora-test-dngwriter <path> [width height]\n");
        return 2;
    }
    DngFixture f;
    f.width = argc == 4 ? std::atoi(argv[2]) : 640;
    f.height = argc == 4 ? std::atoi(argv[3]) : 480;
    if (f.width < 16 || f.height < 16 || f.width > 8000 || f.height > 8000) {
        std::fprintf(stderr, "the size must lie between 16 and 8000\n");
        return 2;
    }
    const int w = f.width, h = f.height;
    FillMosaic(&f, [w, h](int y, int x, int colour) {
        const bool left = x < w / 2;
        const bool band = y > h * 2 / 5 && y < h * 3 / 5;
        const int red[3] = {6000, 1500, 700}, blue[3] = {600, 1800, 7000};
        const int v = left ? red[colour] : blue[colour];
        return band ? v + 3000 : v;
    });
    if (!WriteDng(QString::fromLocal8Bit(argv[1]), f)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
