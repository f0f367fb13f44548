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

// A profile of primaries and white (CIE xy: red, green, blue, white) at
// a plain gamma, or with sRGB's curve for a gamma of 0.
QByteArray statedProfile(const double (&xy)[8], double gamma);

// The values an sRGB picture has in the space of the profile (RGB888).
QImage storedAs(const QImage& srgb, const QByteArray& profile);
// lcms's conversion of values in the space of the profile to sRGB: the
// colour-managed view of them.
QImage managedSrgb(const QImage& stored, const QByteArray& profile);

// An RGB888 picture as a JPEG of quality 95 with full-resolution colour,
// and as a PNG of 8 or 16 bits a sample, each with the profile embedded
// (none when empty).
bool writeJpegWithProfile(const QString& path, const QImage& image, const QByteArray& profile);
bool writePngWithProfile(const QString& path, const QImage& image, const QByteArray& profile, int bits = 8);
// An 8-bit PNG that states its colours in chunks only: cHRM of the xy
// (red, green, blue, white) unless null, gAMA of the value unless 0, and
// an sRGB chunk when asked.
bool writePngWithStatedColours(const QString& path, const QImage& image, const double* xy, int gama,
                               bool srgbChunk = false);

} // namespace fixtures
