#pragma once

// Small camera raw files written by the tests: uncompressed CFA DNGs with
// the tags our raw decoder reads.

#include "develop/dng/RawRecords.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

struct DngFixture {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> mosaic; // raw values, rows top-down
    int cfaRows = 2, cfaColumns = 2;   // 2 x 2 Bayer or 6 x 6 X-Trans
    std::vector<std::uint8_t> cfa{0, 1, 1, 2}; // 0 red, 1 green, 2 blue; rows top-down
    int black = 0;
    int white = 16383;
    double colorMatrix1[9] = {0.9, -0.3, -0.1, -0.4, 1.2, 0.2, -0.1, 0.2, 0.6};
    double colorMatrix2[9] = {0.7, -0.2, -0.1, -0.4, 1.1, 0.3, -0.05, 0.15, 0.55};
    int illuminant1 = develop::kIlluminantA;
    int illuminant2 = develop::kIlluminantD65;
    double asShotNeutral[3] = {0.5, 1.0, 0.8};
    std::string make = "Velmora";
    std::string model = "Test Sensor";
    std::string uniqueModel = "Velmora Test Sensor";
    double focalLength = 35.0;
    double fNumber = 4.0;
    int orientation = 1; // EXIF
    QByteArray opcodeList3; // empty: no tag
    std::vector<std::uint16_t> linearization; // the linearization table; empty: no tag
    int declaredWidth = 0, declaredHeight = 0; // sizes the tags claim, when not 0
};

// A mosaic of flat camera-RGB patches: patch (i, j) of size patch x patch
// has the camera value value(i, j, colour) at every site of that colour.
DngFixture BayerPatchFixture(int width, int height, int patch);
// The colours of a 2 x 2 phase given by name ("RGGB", "GRBG", "GBRG", "BGGR").
std::vector<std::uint8_t> BayerPhase(const char* name);
// The 6 x 6 X-Trans layout, rows top-down.
std::vector<std::uint8_t> XTransLayout();
// Fills the mosaic from a full-colour function of (row, column, colour).
template <typename F>
void FillMosaic(DngFixture* f, F value)
{
    f->mosaic.assign(std::size_t(f->width) * std::size_t(f->height), 0);
    for (int y = 0; y < f->height; ++y)
        for (int x = 0; x < f->width; ++x) {
            const int colour = f->cfa[std::size_t((y % f->cfaRows) * f->cfaColumns + x % f->cfaColumns)];
            f->mosaic[std::size_t(y) * std::size_t(f->width) + std::size_t(x)] = std::uint16_t(value(y, x, colour));
        }
}

// A 14-bit RGGB photo for the benchmarks (black 512): fine ramps under a
// chequer of 40-pixel squares, every site its own value.
DngFixture BenchPhotoFixture(int width, int height);

// The OpcodeList3 bytes of one WarpRectilinear opcode (big-endian), with
// extra unknown opcodes around it when padded.
QByteArray WarpOpcodeList(const develop::DngWarpRectilinear& warp, bool padded = false);

// The DNG file's bytes.
QByteArray DngBytes(const DngFixture& f);
bool WriteDng(const QString& path, const DngFixture& f);
