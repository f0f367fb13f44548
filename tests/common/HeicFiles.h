#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

// HEIC pictures written in the test with libheif's encoder; false where
// it has no HEVC encoder.
namespace fixtures {

// With a colour profile, the file tags its picture with it (a "prof" colr
// box) and the values are stored as given.
bool writeHeic(const QString& path, const QImage& image, const QByteArray& iccProfile = QByteArray());
// Its colours stated only in an nclx colr box, as phones write them: the
// primaries and transfer codes of H.273, BT.601's matrix in full range.
bool writeHeicWithNclx(const QString& path, const QImage& image, int primaries, int transfer);
// An HEIC whose picture is a grid of rows x columns tiles, each the one
// coded tile (the image, coded as writeHeic codes it), that states the
// image's size and declares an output of outWidth x outHeight.
bool writeHeicGrid(const QString& path, const QImage& tile, std::uint32_t outWidth, std::uint32_t outHeight,
                   int rows = 1, int columns = 1);

} // namespace fixtures
