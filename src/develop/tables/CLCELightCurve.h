#pragma once

#include <QString>

#include <vector>

namespace develop {

// The tuning of the light curves.  The built-in values are the ones used;
// a developer may name a tuning file (section "LCE") in the environment
// variable kLCETuningVariable, whose values are taken only when in range.
struct LCETuning {
    double MaxBrighteningFac = 6;
    double MaxDarkeningFac = 3;
    double ModifyCurveSigma = 40;
    double MaxAutoBrightnessAddAmp = 1.5;
    double MaxAutoDarknessAddAmp = 1.2;
    double FTGBrightenSigma = 60;
    double FTGDarkenSigma = 60;
    double FTGBrightenOffsetDelta = 60;
    double FTGDarkenOffsetDelta = 70;
    double MOGBrightenSigma = 60;
    double MOGDarkenSigma = 70;
    int MOGNumCurves = 15;
    double AutoBrightenPercentile = 50;
    double AutoDarkenPercentile = 50;
    double BrightenLevelPercent = 70;
    double DarkenLevelPercent = 70;
};

inline constexpr char kLCETuningVariable[] = "VELMORA_LCE_TUNING";

// The built-in tuning, with the values of the file the variable names laid
// over it; an unreadable file or a value out of range keeps the default and
// is traced.
LCETuning LoadLCETuning();

// The brighten and darken curves of the lighting adjustments: 256 factors
// each, per neighbourhood level, never below 1.  Built from the simple
// sliders, from bands, or automatically so that only a set fraction of the
// picture clips, which needs the two joint histograms of the picture.
class CLCELightCurve {
public:
    static constexpr int kLevels = 256;
    static constexpr int kHistogramSize = kLevels * kLevels; // [row * 256 + bin]
    static constexpr int kMaxSearchSteps = 20;

    CLCELightCurve();
    virtual ~CLCELightCurve();

    // Called after every change of either curve.
    virtual void OnCurvesChanged() {}

    void SetPerceptualModel(int perceptual) { perceptual_ = perceptual; }
    // A: row the brightening level, bin the pixel's largest channel, one
    // count per pixel.  B: row the darkening level, bin a channel value,
    // three counts per pixel.  Null keeps the held one.  The same two again
    // change nothing.
    void SetHistograms(const int* a, const int* b);

    void ResetBrightenCurve();
    void ResetDarkenCurve();
    void SetBrightenCurve(const double curve[kLevels]);
    void SetDarkenCurve(const double curve[kLevels]);
    void GetBrightenCurve(double curve[kLevels]) const;
    void GetDarkenCurve(double curve[kLevels]) const;
    const double* BrightenLimits() const { return brightenLimits_; }
    const double* DarkenLimits() const { return darkenLimits_; }
    int Total() const { return total_; }
    const LCETuning& Tuning() const { return tuning_; }

    void BuildSimple(double shadows, double midtones, double highlights);
    // Adds to the curves as they are; width 0 means 150 / count.
    void BuildBanded(int count, const double* brightenAmounts, const double* darkenAmounts, double width,
                     double brightenGain, double darkenGain);
    // False, with the curves unchanged, without the needed histogram.
    bool BuildAutoBrighten(double extent, double fraction, double strength);
    bool BuildAutoDarken(double extent, double fraction, double strength);

    // What clips when curve is applied scaled by s, in counts of histogram
    // A (brighten) or B (darken) weighted by how far past the limit.
    double Overshoot(const double curve[kLevels], double s, bool brighten) const;
    // The scale at which the overshoot meets fraction of the total, found
    // by bisection in at most kMaxSearchSteps steps; never negative.
    double FindStrength(const double curve[kLevels], double fraction, bool brighten, int* steps = nullptr) const;
    // c' = (c - 1) a + 1, at least 1 and, for a cap of at least 1, at most cap.
    static void Scale(double curve[kLevels], double a, double cap);

private:
    void deriveLimits();

    LCETuning tuning_;
    double brighten_[kLevels];
    double darken_[kLevels];
    double brightenLimits_[kLevels] = {};
    double darkenLimits_[kLevels] = {};
    int total_ = 0;
    int perceptual_ = 0;
    std::vector<int> a_, cumulativeA_, b_, cumulativeB_;
    int rowTotalA_[kLevels] = {};
    int rowTotalB_[kLevels] = {};
};

} // namespace develop
