#pragma once

// The raw description of a sensor page as our raw decoder plug-in hands it
// to the host and the host to the develop engine.  These records cross the
// plug-in boundary (the plug-in fills them, the host copies them), so they
// hold values only: fixed arrays, no owned memory, trivially copyable.

#include <cstdint>
#include <type_traits>

namespace develop {

// DNG light-source codes of the two calibration illuminants we default to.
constexpr int kIlluminantA = 17;
constexpr int kIlluminantD65 = 21;

// A camera's colour calibration: up to four colour planes against XYZ.
struct DngCameraProfile {
    int ColorPlanes = 0;                 // 0: no profile
    int CalibrationIlluminant1 = kIlluminantA;
    int CalibrationIlluminant2 = kIlluminantD65;
    int HasMatrix2 = 0;                  // ColorMatrix2 present
    int HasForward1 = 0, HasForward2 = 0;
    int HasReduction1 = 0, HasReduction2 = 0;
    double ColorMatrix1[4][3] = {};      // XYZ -> camera, ColorPlanes rows
    double ColorMatrix2[4][3] = {};
    double CameraCalibration1[4][4] = {};
    double CameraCalibration2[4][4] = {};
    double ForwardMatrix1[3][4] = {};    // white-balanced camera -> XYZ(D50)
    double ForwardMatrix2[3][4] = {};
    double ReductionMatrix1[3][4] = {};  // camera -> three planes
    double ReductionMatrix2[3][4] = {};
};

// The rectilinear lens warp of the DNG opcode: per plane six radial and
// tangential terms, and the optical centre relative to the picture.
struct DngWarpRectilinear {
    static constexpr int kMaxPlanes = 4;
    int Planes = 0; // 0: no warp
    double Radial[kMaxPlanes][4] = {};     // kr0..kr3
    double Tangential[kMaxPlanes][2] = {}; // kt0, kt1
    double CenterX = 0.5, CenterY = 0.5;
};

struct CRAWRenderParams {
    DngCameraProfile Profile;
    DngWarpRectilinear Warp;
    int ExtraValue = 0;
    int WhiteLevel = 0;
    double BaselineExposure = 0.0;
    char16_t ProfileName[261] = {};
};

// What the develop engine needs to know of the raw data it is handed.  The
// pattern word is in stored (bottom-up) rows of the image it comes with.
struct RawSensorInfo {
    static constexpr int kNameChars = 256;
    int WhiteLevelScale = 1;
    int WhiteLevelOffset = 0;
    int Pattern = 3;       // colour planes of the raw data, 3 or 4
    int WhiteLevel = 4095; // of the black-subtracted samples
    std::uint32_t CfaLayout = 0; // the 2-bit-per-cell pattern word, 9 for the 6 x 6 mosaic, 0 no mosaic
    int RowStep = 1;
    int ColumnStep = 1;
    int ReductionPower = -1; // delivered at 1 / 2^power of the full size; -1 full size
    std::int64_t Reserved0 = 0;
    std::uint8_t Cfa6x6[6][6] = {}; // colours of the 6 x 6 mosaic, rows in stored order
    int FocalLengthTenths = 0;      // millimetres x 10
    int ApertureTenths = 0;         // f-number x 10
    int IsoSpeed = 0;
    int Width = 0, Height = 0;      // of the sensor page as delivered
    char16_t CameraMake[kNameChars] = {};
    char16_t CameraModel[kNameChars] = {};
    char16_t LensName[kNameChars] = {};
    // Upright is: mirrored top to bottom when OrientationFlip, then turned
    // clockwise by OrientationAngle degrees.
    int OrientationAngle = 0;
    int OrientationFlip = 0;
    double DemosaicGainsA[2] = {};
    double DemosaicGainsB[2] = {};
    CRAWRenderParams RenderParams;
};
// The host keeps the same record for the page it decodes.
using RawDecodeInfo = RawSensorInfo;

static_assert(std::is_trivially_copyable_v<RawSensorInfo>);
static_assert(std::is_standard_layout_v<RawSensorInfo>);

} // namespace develop
