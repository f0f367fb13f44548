#pragma once

// The camera colour model of DNG files: colour temperature and
// tint of a white (Robertson's method on the CIE 1960 uv plane), the
// interpolation of a two-illuminant profile by temperature, the white of a
// camera neutral, and the D50 matrices of the working and output spaces.

#include "develop/dng/RawRecords.h"

#include <array>

namespace develop {

using Matrix3 = std::array<std::array<double, 3>, 3>;
struct ChromaticityXY {
    double x = 0.3457, y = 0.3585; // D50
};

// Temperature (kelvin) and tint of a white point, and back.
void XYToTemperature(ChromaticityXY xy, double* temperature, double* tint);
ChromaticityXY TemperatureToXY(double temperature, double tint);
// The temperature of a DNG light source code; 0 for an unknown code.
double IlluminantTemperature(int lightSource);

// The weight of the first illuminant's matrix for a white of this
// temperature (1 at or below the cooler of the two, 0 at or above the warmer),
// by inverse temperature.
double IlluminantWeight(const DngCameraProfile& profile, double temperature);
// XYZ -> camera for a white: the two colour matrices blended by weight, and
// only the first when the second is missing or equal.
Matrix3 InterpolatedColorMatrix(const DngCameraProfile& profile, ChromaticityXY white);
// The white a camera neutral (the inverse of the as-shot multipliers)
// stands for, found by iteration.
ChromaticityXY NeutralToXY(const DngCameraProfile& profile, const double neutral[3]);
// Camera -> XYZ(D50) for a white (Bradford-adapted), with the camera
// balanced to the white.
Matrix3 CameraToPCS(const DngCameraProfile& profile, ChromaticityXY white);
// The camera's own values of a white, scaled so that the largest is 1.
std::array<double, 3> CameraWhite(const DngCameraProfile& profile, ChromaticityXY white);
// Camera -> XYZ(D50) for unbalanced camera values: the camera white of
// that white maps to the D50 white (Y = 1).  Zero when the profile cannot
// be inverted.
Matrix3 UnbalancedCameraToPCS(const DngCameraProfile& profile, ChromaticityXY white);

// The working and output spaces the profile names pick.
enum class WorkingSpace { SRGB, AdobeRGB, ColorMatch, ProPhoto };
// Linear RGB -> XYZ(D50) of a space, derived once from its primaries.
const Matrix3& MatrixToPCS(WorkingSpace space);
const Matrix3& MatrixFromPCS(WorkingSpace space);

Matrix3 Multiply(const Matrix3& a, const Matrix3& b);
bool Invert(const Matrix3& m, Matrix3* out);

} // namespace develop
