#pragma once

#include "develop/filters/ColorAppearanceModel.h"
#include "develop/tables/VibranceHueWeights.h"
#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace develop {

// The per-hue colour settings the develop engine fills: mode 0 hue curves,
// mode 1 eight hue-band sliders, mode 2 black and white.
class CAdvancedColorProcessorParams : public pimage::CFilterParams {
public:
    CAdvancedColorProcessorParams();
    // Band values compare as floats, unordered values (NaN) counting as
    // equal; curves compare exactly.
    bool IsEqual(const pimage::CFilterParams* other) const override;
    pimage::CFilterParams* Clone() const override;

    int m_nMode = 1;
    float m_fSaturation = 0.0f;
    float m_fVibrance = 0.0f;
    std::vector<int> m_vHueCurve;
    std::vector<int> m_vSaturationCurve;
    std::vector<int> m_vBrightnessCurve;
    std::vector<float> m_vHueBands;
    std::vector<float> m_vSaturationBands;
    std::vector<float> m_vBrightnessBands;
    float m_fTintAmount = 0.0f;
    float m_fTintHue = 0.0f;
};

// Eight band values to 256 entries over the hue position (entry j at
// j x 1.40625 degrees): a plateau per band with Gaussian shoulders, each
// entry held between the two values that meet at its nearest boundary.
// Fewer than eight values count the missing ones as 0.
std::array<float, 256> BuildHueBandTable(const std::vector<float>& bands);

// The colour work of one develop processor.  Prepare runs on one thread
// before each colour stage; the evaluation may then run on any number.
// Modes 1 and 2 bake the whole transform into an 8 x 8 x 8 table over R, G,
// B (sRGB-encoded) and optionally a 3 x 8 x 8 x 8 one whose first axis is a
// local saturation amount (-100, 0, +100); both are sampled tables of the
// colour library, interpolated tetrahedrally (the 4-input one linearly along
// its first axis between two tetrahedral look-ups).
class CAdvancedColorProcessor {
public:
    CAdvancedColorProcessor();
    ~CAdvancedColorProcessor();
    CAdvancedColorProcessor(const CAdvancedColorProcessor&) = delete;
    CAdvancedColorProcessor& operator=(const CAdvancedColorProcessor&) = delete;

    // False when a table cannot be made (the stage must then skip the
    // colour work) or the vibrance weights cannot be built.
    bool Prepare(const CAdvancedColorProcessorParams& params, bool sixteenBit, bool withSaturationAxis);

    int GetMode() const { return m_nMode; }
    bool HasColorTable() const;
    bool HasSaturationTable() const;
    // The samples of the last Prepare (R slowest, B fastest, 3 outputs).
    const std::vector<std::uint16_t>& GetColorSamples() const { return m_colorSamples; }
    const std::vector<std::uint16_t>& GetSaturationSamples() const { return m_saturationSamples; }

    // 16-bit sRGB-encoded colour through the colour table; false (out
    // untouched) without one.
    bool EvaluateColor(const std::uint16_t in[3], std::uint16_t out[3]) const;
    // The same through the saturation table, level 0 = -100 .. 65535 = +100.
    bool EvaluateSaturation(std::uint16_t level, const std::uint16_t in[3], std::uint16_t out[3]) const;
    // The colour table over a 24-, 32- or 64-bit picture (alpha kept), rows
    // in parallel.  Empty without a table or for another format.
    pimage::CDIBRef ApplyColorTable(const pimage::CDIBRef& source) const;

    // One grid point of modes 1 and 2, evaluated directly: the sRGB-encoded
    // colour (0..1 each) at local saturation amount a (-100..100) to 16-bit
    // sRGB-encoded output.
    static std::array<std::uint16_t, 3> TransformColor(const CAdvancedColorProcessorParams& params,
                                                       const ColorAppearanceModel& model,
                                                       const std::array<float, 256>& hueBands,
                                                       const std::array<float, 256>& saturationBands,
                                                       const std::array<float, 256>& brightnessBands, float r,
                                                       float g, float b, float a);
    // The viewing conditions of the colour work.
    static ViewingConditions Conditions();

    // Mode 0: what the engine applies per pixel itself.
    int GetSaturationPercent() const { return m_nSaturationPercent; }
    float GetVibrance() const { return m_fVibrance; }
    int GetMaxValue() const { return m_nMaxValue; }
    bool CurvesActive() const { return m_bCurvesActive != 0; }
    const std::array<int, 256>& GetHueCurve() const { return m_aHueCurve; }
    const std::array<int, 256>& GetSaturationCurve() const { return m_aSaturationCurve; }
    const std::array<int, 256>& GetBrightnessCurve() const { return m_aBrightnessCurve; }
    // 256 weights over hue for the vibrance's sign; null before a mode-0
    // Prepare with a non-zero vibrance.
    const float* GetVibranceWeights() const { return m_pVibranceWeights; }

    // Makes table allocations fail from the given count on (-1: never), as
    // an exhausted heap would.
    void SetAllocationLimitForTests(int allocations);

private:
    struct Tables;
    bool buildGrid(const CAdvancedColorProcessorParams& params);

    int m_nMode = 1;
    float m_fVibrance = 0.0f;
    int m_nSaturationPercent = 0;
    std::array<int, 256> m_aHueCurve{};
    std::array<int, 256> m_aSaturationCurve{};
    std::array<int, 256> m_aBrightnessCurve{};
    int m_nVibranceWeightsBuilt = 0;
    std::unique_ptr<CVibranceHueWeightBuilder> m_pVibranceWeightBuilder;
    const float* m_pVibranceWeights = nullptr;
    int m_bSixteenBit = 0;
    int m_nMaxValue = 255;
    int m_bCurvesActive = 0;
    int m_bHasSaturationAxis = 0;
    std::vector<std::uint16_t> m_colorSamples;
    std::vector<std::uint16_t> m_saturationSamples;
    std::unique_ptr<Tables> m_tables;
};

} // namespace develop
