#pragma once

#include "develop/settings/CDevelopParams.h"
#include "develop/settings/DevelopRequestCurves.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace develop {

// A colour matrix of up to 3 × 4 entries; empty when it has no rows.
struct DevelopMatrix {
    int Rows = 0;
    int Cols = 0;
    double M[3][4] = {};
    void Clear() { *this = {}; }
    bool IsEmpty() const { return Rows == 0 || Cols == 0; }
};

// Fills the red, green and blue tables (levels entries each, in that order)
// from four curves: master, red, green, blue.  The curve builders provide it.
using CurveTableBuilder = std::function<void(const DevelopCurveChannel* const curves[4], int levels,
                                             std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue)>;

// The look-up tables, matrices and remembered inputs that the raw tone
// stages read per pixel; one per develop processor.  Empty vectors are the
// tables not built yet.
struct DevelopToneTables {
    static constexpr int kLevels = 65536;
    static constexpr int kHighlightLogSize = 200000;

    DevelopToneTables();
    ~DevelopToneTables();
    DevelopToneTables(const DevelopToneTables&) = delete;
    DevelopToneTables& operator=(const DevelopToneTables&) = delete;

    // The highlight recovery response at v (0 .. 65535) for strength hr: the
    // value itself at strength 0, more compressed as it rises.
    double HighlightResponse(double v, double hr) const;
    // Identity camera curves unless the settings or the request carry curves;
    // rebuilt only when those changed since the last build.
    void BuildCameraCurveLut(const CDevelopParams& settings, const DevelopRequestCurves& request, int levels,
                             const CurveTableBuilder& build);

    int Valid = 0;
    std::vector<std::uint16_t> ChannelLut[4];
    std::vector<std::uint16_t> LocalExposureLut[4];
    double LocalExposureKey[7] = {};
    std::vector<int> WorkingEncodeLut, WorkingDecodeLut, OutputEncodeLut;
    std::vector<int> BrightenGain, DarkenGain, DarkenOffset;
    std::vector<int> ContrastLut;
    std::vector<int> LocalContrastLut;
    std::vector<std::uint16_t> FillLightLut;
    std::vector<std::uint16_t> LocalFillLightLut;
    std::vector<double> HighlightLogTable;
    std::vector<int> HighlightLut;
    std::uint64_t LightingActive = 0;
    double WhiteBalance[4] = {};
    DevelopMatrix CameraToWorking, WorkingToOutput, CameraToWorkingAsShot;
    std::vector<std::uint16_t> CameraCurveLut; // red, green, blue, 65536 each
    DevelopRequestCurves RequestCurvesCopy;
    std::unique_ptr<CDevelopParams> LastParams;
    int WorkingDecodeMode = 1;
    int OutputMode = 0;
    // How often each table was built, so that a rebuild shows.
    struct BuildCounts {
        int channel = 0, localExposure = 0, highlightLog = 0, output = 0, working = 0;
    } Builds;
};

// The per-channel exposure tables of one run: for level i, t = min(i, white)
// × scale, channel k = gain[k] × t (times r1 with highlight recovery, whose
// response at i × r2 goes to HighlightLut), rounded and held to maxValue.
void FillChannelLuts(DevelopToneTables& tables, const double gains[4], double scale, int white, int maxValue,
                     double r1, double r2, double hr);

} // namespace develop
