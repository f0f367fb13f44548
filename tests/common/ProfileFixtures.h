#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Colour profiles written with lcms in the test, and pictures that embed
// them, stored as a camera stores its colours in the profile's space.
namespace fixtures {

// Display P3: the P3 primaries at D65 with sRGB's curve.
QByteArray displayP3Profile();
// Adobe RGB (1998): its primaries at D65, a gamma of 563/256.
QByteArray adobeRgbProfile();
QByteArray srgbProfile();
// The profile grown by a private tag of extraBytes: one as large as a
// printer's, which a JPEG cuts into several segments.
QByteArray paddedProfile(const QByteArray& profile, int extraBytes);

// The values an sRGB picture has in the space of the profile (RGB888).
QImage storedAs(const QImage& srgb, const QByteArray& profile);

// An RGB888 picture as a JPEG of quality 95 with full-resolution colour,
// and as a PNG of 8 or 16 bits a sample, each with the profile embedded
// (none when empty).
bool writeJpegWithProfile(const QString& path, const QImage& image, const QByteArray& profile);
bool writePngWithProfile(const QString& path, const QImage& image, const QByteArray& profile, int bits = 8);

} // namespace fixtures
