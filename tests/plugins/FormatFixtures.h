#pragma once

#include "common/HeicFiles.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

// Small pictures written in the test, in every format and depth the
// decoders read.
namespace fixtures {

// A picture whose every pixel differs, with alpha when asked for.
QImage pattern(int width, int height, QImage::Format format);
// Blocks of flat colour, which lossy formats keep well.
QImage blocks(int width, int height);

// TIFF pages: samples per pixel, bits per sample and photometric; rows
// generated from (x, y, page).
struct TiffPage {
    int width, height, samples, bits, photometric;
};
bool writeTiff(const QString& path, const std::vector<TiffPage>& pages);
// The value a TIFF page holds for sample s of pixel (x, y).
std::uint32_t tiffSample(const TiffPage& page, int pageIndex, int x, int y, int s);

bool writeWebpLossless(const QString& path, const QImage& image); // ARGB32
bool writeGif(const QString& path, int width, int height, int frames);
// The palette index the GIF fixture holds at (x, y) of a frame and its colour.
int gifIndex(int x, int y, int frame);
QRgb gifColour(int index);

} // namespace fixtures
