/*
 * Builds two curves of factors, one to brighten and one to darken, indexed by histogram row, where
 * 1 means no change. SetHistograms keeps the counts, accumulates them from the end where clipping
 * occurs and derives a limit per row. The automatic builders need those counts first: they shape
 * candidate curves, let FindStrength search with Overshoot for the strength that clips a chosen
 * share, and merge them. The simple and banded builders work from amounts alone. After
 * construction, curve changes end in OnCurvesChanged.
 */
#include "develop/tables/CLCELightCurve.h"

#include "gfx/Parallel.h"
#include "platform/IniProfile.h"
#include "platform/NumberText.h"
#include "platform/Trace.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace develop {

namespace {

constexpr qint64 kLCELightCurveMaxTuningFileBytes = 64 * 1024;

// The pointer to member lets one loop fill all the floating-point values. The range applies after
// the factor, so 0.01 with a high of 100 accepts file integers up to 10000.
struct TuningKey {
    const char* key;
    double LCETuning::*field;
    double factor; // the stored value is the file's integer times this
    double low, high;
};

// The ranges keep every use sound: the widths divide, the caps must allow
// some change, and the component count divides by itself less one.
const TuningKey kTuningKeys[] = {
    {"MaxBrighteningFac", &LCETuning::MaxBrighteningFac, 1, 1, 100},
    {"MaxDarkeningFac", &LCETuning::MaxDarkeningFac, 1, 1, 100},
    {"ModifyCurveSigma", &LCETuning::ModifyCurveSigma, 1, 1, 1000},
    {"100MaxAutoBrightnessAddAmp", &LCETuning::MaxAutoBrightnessAddAmp, 0.01, 0, 100},
    {"100MaxAutoDarknessAddAmp", &LCETuning::MaxAutoDarknessAddAmp, 0.01, 0, 100},
    {"FTGBrightenSigma", &LCETuning::FTGBrightenSigma, 1, 1, 1000},
    {"FTGDarkenSigma", &LCETuning::FTGDarkenSigma, 1, 1, 1000},
    {"FTGBrightenOffsetDelta", &LCETuning::FTGBrightenOffsetDelta, 1, 0, 1000},
    {"FTGDarkenOffsetDelta", &LCETuning::FTGDarkenOffsetDelta, 1, 0, 1000},
    {"MOGBrightenSigma", &LCETuning::MOGBrightenSigma, 1, 1, 1000},
    {"MOGDarkenSigma", &LCETuning::MOGDarkenSigma, 1, 1, 1000},
    {"AutoBrightenPercentile", &LCETuning::AutoBrightenPercentile, 1, 0, 100},
    {"AutoDarkenPercentile", &LCETuning::AutoDarkenPercentile, 1, 0, 100},
    {"BrightenLevelPercent", &LCETuning::BrightenLevelPercent, 1, 0, 100},
    {"DarkenLevelPercent", &LCETuning::DarkenLevelPercent, 1, 0, 100},
};
constexpr int kMaxCurves = 64;

// Empty for a missing key, which is silent, and for text that is not a number, which is traced.
std::optional<std::int64_t> integerOf(const platform::IniProfile& ini, const char* key)
{
    const auto text = ini.value(QStringLiteral("LCE"), QLatin1String(key));
    if (!text)
        return std::nullopt;
    std::int64_t value = 0;
    if (!platform::parseNumber(QStringView(*text).trimmed(), &value)) {
        platform::traceWarning(QStringLiteral("light curve tuning: %1 is not a number, the default stays").arg(key));
        return std::nullopt;
    }
    return value;
}

double gaussian(double j, double centre, double sigma)
{
    return std::exp(-(j - centre) * (j - centre) / (2 * sigma * sigma));
}

} // namespace

// Starts from the defaults and replaces only values that parse and lie in range, so one bad entry
// does not discard the others. An unset variable or unreadable file leaves every default.
LCETuning LoadLCETuning()
{
    LCETuning tuning;
    const QString path = qEnvironmentVariable(kLCETuningVariable);
    if (path.isEmpty())
        return tuning;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLCELightCurveMaxTuningFileBytes) {
        platform::traceWarning(QStringLiteral("light curve tuning: %1 cannot be read, the defaults stay").arg(path));
        return tuning;
    }
    const platform::IniProfile ini = platform::IniProfile::parse(file.read(kLCELightCurveMaxTuningFileBytes));
    for (const TuningKey& k : kTuningKeys) {
        const auto value = integerOf(ini, k.key);
        if (!value)
            continue;
        const double v = double(*value) * k.factor;
        if (v < k.low || v > k.high) {
            platform::traceWarning(QStringLiteral("light curve tuning: %1 = %2 is out of range, the default stays")
                                .arg(k.key)
                                .arg(*value));
            continue;
        }
        tuning.*k.field = v;
    }
    if (const auto curves = integerOf(ini, "MOGNumCurves")) {
        if (*curves < 2 || *curves > kMaxCurves)
            platform::traceWarning(QStringLiteral("light curve tuning: MOGNumCurves = %1 is out of range, the default stays")
                                .arg(*curves));
        else
            tuning.MOGNumCurves = int(*curves);
    }
    return tuning;
}

CLCELightCurve::CLCELightCurve() : tuning_(LoadLCETuning())
{
    std::fill(std::begin(brighten_), std::end(brighten_), 1.0);
    std::fill(std::begin(darken_), std::end(darken_), 1.0);
}

CLCELightCurve::~CLCELightCurve() = default;

// A null pointer leaves that side's counts as they were. When both are given and unchanged,
// nothing is recomputed and OnCurvesChanged is not called.
void CLCELightCurve::SetHistograms(const int* a, const int* b)
{
    const auto same = [](const int* given, const std::vector<int>& held) {
        return !held.empty() && std::memcmp(given, held.data(), sizeof(int) * kHistogramSize) == 0;
    };
    if (a && b && same(a, a_) && same(b, b_))
        return;
    if (a) {
        a_.assign(a, a + kHistogramSize);
        cumulativeA_.assign(kHistogramSize, 0);
        total_ = 0;
        for (int row = 0; row < kLevels; ++row) {
            long long sum = 0;
            // Summed from the top, so each entry counts the row's samples at or above its bin,
            // clamped to fit an int.
            for (int bin = kLevels - 1; bin >= 0; --bin) {
                sum += a_[std::size_t(row * kLevels + bin)];
                cumulativeA_[std::size_t(row * kLevels + bin)] = int(std::min<long long>(sum, INT32_MAX));
            }
            rowTotalA_[row] = int(std::min<long long>(sum, INT32_MAX));
            total_ = int(std::min<long long>(total_ + (long long)rowTotalA_[row], INT32_MAX));
        }
    }
    if (b) {
        b_.assign(b, b + kHistogramSize);
        cumulativeB_.assign(kHistogramSize, 0);
        // With both histograms given, the total of b replaces that of a, and FindStrength takes
        // its target from it.
        total_ = 0;
        for (int row = 0; row < kLevels; ++row) {
            long long sum = 0;
            // Darkening clips at black, so these entries count the samples at or below their bin.
            for (int bin = 0; bin < kLevels; ++bin) {
                sum += b_[std::size_t(row * kLevels + bin)];
                cumulativeB_[std::size_t(row * kLevels + bin)] = int(std::min<long long>(sum, INT32_MAX));
            }
            rowTotalB_[row] = int(std::min<long long>(sum, INT32_MAX));
            total_ = int(std::min<long long>(total_ + (long long)rowTotalB_[row], INT32_MAX));
        }
    }
    deriveLimits();
    OnCurvesChanged();
}

// Finds for each row the factor that takes its extreme value to the end of the range, ignoring
// roughly the outermost 0.1 %. A limit of 0 means that none could be derived.
void CLCELightCurve::deriveLimits()
{
    for (int row = 0; row < kLevels; ++row) {
        brightenLimits_[row] = 0;
        darkenLimits_[row] = 0;
        if (!a_.empty() && rowTotalA_[row] > 0) {
            const long long t = rowTotalA_[row];
            // For 1000 samples keep is 999, so the walk stops at the bin holding the second sample
            // from the top; for 100 it rounds to 100 and the topmost filled bin decides. Bin 100
            // gives a plain limit of 2.555.
            const long long keep = std::llround(0.999 * double(t));
            long long rest = t;
            for (int n = kLevels - 1; n >= 0; --n) {
                rest -= a_[std::size_t(row * kLevels + n)];
                if (rest < keep) {
                    if (n > 0)
                        brightenLimits_[row] =
                            perceptual_ ? std::cbrt(49.13695076095712 / (std::pow(50.0, std::pow(n / 255.0, 3)) - 1))
                                        : 255.5 / n;
                    break;
                }
            }
        }
        if (!b_.empty() && rowTotalB_[row] > 0) {
            const long long t = rowTotalB_[row];
            const long long keep = std::llround(0.999 * double(t));
            long long rest = t;
            for (int j = 0; j < kLevels; ++j) {
                rest -= b_[std::size_t(row * kLevels + j)];
                if (rest < keep) {
                    // The factor stretches the distance from white, so bin 128 gives 256 / 127.5,
                    // about 2.008.
                    darkenLimits_[row] = 256.0 / (256.0 - (j + 0.5));
                    break;
                }
            }
        }
    }
}

void CLCELightCurve::ResetBrightenCurve()
{
    std::fill(std::begin(brighten_), std::end(brighten_), 1.0);
    OnCurvesChanged();
}

void CLCELightCurve::ResetDarkenCurve()
{
    std::fill(std::begin(darken_), std::end(darken_), 1.0);
    OnCurvesChanged();
}

void CLCELightCurve::SetBrightenCurve(const double curve[kLevels])
{
    std::copy(curve, curve + kLevels, brighten_);
    OnCurvesChanged();
}

void CLCELightCurve::SetDarkenCurve(const double curve[kLevels])
{
    std::copy(curve, curve + kLevels, darken_);
    OnCurvesChanged();
}

void CLCELightCurve::GetBrightenCurve(double curve[kLevels]) const
{
    std::copy(std::begin(brighten_), std::end(brighten_), curve);
}

void CLCELightCurve::GetDarkenCurve(double curve[kLevels]) const
{
    std::copy(std::begin(darken_), std::end(darken_), curve);
}

// Scales the distance from 1, not the factor itself: 3 with a = 0.5 becomes 2. The negated
// comparison also turns NaN into 1, and a cap below 1 means no cap.
void CLCELightCurve::Scale(double curve[kLevels], double a, double cap)
{
    for (int j = 0; j < kLevels; ++j) {
        double c = (curve[j] - 1) * a + 1;
        if (!(c >= 1))
            c = 1;
        else if (cap >= 1)
            c = std::min(c, cap);
        curve[j] = c;
    }
}

// Replaces both curves from three signed amounts, weighted towards the low, middle and high rows.
// The coefficients' signs make every term non-negative, so neither curve falls below 1. With a = 1
// and the others 0, brighten_[0] is 6, brighten_[130] about 1.68 and darken_ stays at 1.
void CLCELightCurve::BuildSimple(double a, double b, double c)
{
    const double ap = std::max(a, 0.0), an = std::min(a, 0.0);
    const double bp = std::max(b, 0.0), bn = std::min(b, 0.0);
    const double cp = std::max(c, 0.0), cn = std::min(c, 0.0);
    for (int j = 0; j < kLevels; ++j) {
        const double w0 = j < 30 ? 1.0 : std::exp(-0.0002 * (j - 30) * (j - 30));
        const double w1 = std::exp(-(j - 90.0) * (j - 90.0) / 5000.0);
        const double w2 = j > 150 ? 1.0 : std::exp(-0.0002 * (j - 150) * (j - 150));
        brighten_[j] = 1 + (5 * ap - 0.05 * an) * w0 + (3 * bp - 0.25 * bn) * w1 + (2 * cp - 0.25 * cn) * w2;
        darken_[j] = 1 + (-0.1 * an) * w0 + (0.1 * bp - 0.5 * bn) * w1 + (0.1 * cp - cn) * w2;
    }
    OnCurvesChanged();
}

// Adds to the curves as they stand, so a fresh start needs both resets first. A count of 0 or a
// null array changes no factor, yet OnCurvesChanged still runs.
void CLCELightCurve::BuildBanded(int count, const double* brightenAmounts, const double* darkenAmounts, double width,
                                 double brightenGain, double darkenGain)
{
    if (count > 0 && brightenAmounts && darkenAmounts) {
        // Three bands with width 0 get sigma 50 and centres 0, 127.5 and 255; a single band would
        // divide by zero, hence its fixed centre.
        const double sigma = width == 0 ? 150.0 / count : width;
        for (int i = 0; i < count; ++i) {
            const double centre = count == 1 ? 127.5 : double(i) / (count - 1) * 255.0;
            for (int j = 0; j < kLevels; ++j) {
                const double g = gaussian(j, centre, sigma);
                brighten_[j] = std::max(1.0, brighten_[j] + g * (brightenGain - 1) * brightenAmounts[i]);
                darken_[j] = std::max(1.0, darken_[j] + g * (darkenGain - 1) * darkenAmounts[i]);
            }
        }
    }
    OnCurvesChanged();
}

// Measures how far the curve, its distance from 1 scaled by s, pushes samples past the end of the
// range. Adding up cumulative bins weights each sample by its excess: with the brightening
// threshold at 250, a value of 252 is counted at 250, 251 and 252, so three times.
double CLCELightCurve::Overshoot(const double curve[kLevels], double s, bool brighten) const
{
    const std::vector<int>& cumulative = brighten ? cumulativeA_ : cumulativeB_;
    if (cumulative.empty())
        return 0;
    double sum = 0;
    for (int row = 0; row < kLevels; ++row) {
        const double d = std::max((curve[row] - 1) * s + 1, 1.0);
        const int* bins = cumulative.data() + std::size_t(row) * kLevels;
        if (brighten) {
            double g;
            // Solves the 50^((n / 255)^3) - 1 curve of deriveLimits for n; the last constant is 1
            // / ln 50. A factor of 3 gives 167 here, but 86 in the plain case.
            if (perceptual_)
                g = std::nearbyint(255.0 * std::cbrt(std::log(54.00430622663161 / (d * d * d) + 1)
                                                     * 0.25562221863533147));
            else
                g = std::ceil(257.5 / d);
            if (!(g < kLevels))
                continue;
            for (int n = std::max(int(g), 0); n < kLevels; ++n)
                sum += bins[n];
        } else {
            // A factor of 2 gives 127.25, cut to 127, so bins 0 to 127 count as clipped.
            const int b = int(std::trunc(255.0 - 255.5 / d));
            for (int n = 0; n <= std::min(b, kLevels - 1); ++n)
                sum += bins[n];
        }
    }
    return sum;
}

// Relies on Overshoot not falling as s grows, which holds for curves of at least 1. It grows s by
// half or halves it until the target is bracketed, then bisects: too little at 1.5 and too much at
// 2.25 gives 1.875 next. The step limit ends searches that cannot reach the target.
double CLCELightCurve::FindStrength(const double curve[kLevels], double fraction, bool brighten, int* steps) const
{
    // With a target of 0, a curve that clips nothing at s = 1 would end the search at once.
    const double target = std::max(1.0, std::trunc(total_ * fraction + 0.5));
    const double largest = *std::max_element(curve, curve + kLevels);
    const double tolerance = (1.0 / 255.0) / (largest > 0 ? largest : 1.0);
    double s = 1, lower = 0, upper = 0;
    bool haveLower = false, haveUpper = false;
    int step = 0;
    for (; step < kMaxSearchSteps; ++step) {
        const double h = Overshoot(curve, s, brighten);
        if (haveLower && haveUpper && upper - lower < tolerance)
            break;
        if (h < target) {
            lower = s;
            haveLower = true;
            s = haveUpper ? (s + upper) / 2 : 1.5 * s;
        } else if (h == target) {
            break;
        } else {
            upper = s;
            haveUpper = true;
            s = haveLower ? (lower + s) / 2 : s / 2;
        }
        s = std::max(s, 0.0);
    }
    if (steps)
        *steps = std::min(step + 1, kMaxSearchSteps);
    return s;
}

// Each candidate has a plateau below its centre and fades above it. Each is scaled to its own
// strength, and the largest value per row forms the curve. Without histogram a the curve stays
// untouched and the result is false.
bool CLCELightCurve::BuildAutoBrighten(double extent, double fraction, double strength)
{
    if (a_.empty())
        return false;
    const int n = std::max(tuning_.MOGNumCurves, 2);
    std::vector<double> components(std::size_t(n) * kLevels);
    gfx::followUsableProcessors();
#pragma omp parallel for
    // Each pass writes only its own slice of components, which lets the passes run in parallel.
    for (int i = 0; i < n; ++i) {
        double* c = components.data() + std::size_t(i) * kLevels;
        // Three curves with extent 1 and offset 0 are centred at 255, 127.5 and 0.
        const double centre = 255.0 - i * extent / (n - 1) * (tuning_.FTGBrightenOffsetDelta + 255.0);
        for (int j = 0; j < kLevels; ++j)
            c[j] = j < centre ? 2.0 : 1.0 + gaussian(j, centre, tuning_.MOGBrightenSigma);
        Scale(c, FindStrength(c, fraction, true), tuning_.MaxBrighteningFac);
    }
    for (int j = 0; j < kLevels; ++j) {
        double v = 1.0;
        for (int i = 0; i < n; ++i)
            v = std::max(v, components[std::size_t(i) * kLevels + std::size_t(j)]);
        brighten_[j] = v;
    }
    // The merged curve clips at least as much as each candidate, so its strength is searched anew.
    // The caller's strength multiplies the result: 0 flattens the curve to 1.
    Scale(brighten_, FindStrength(brighten_, fraction, true) * strength, tuning_.MaxBrighteningFac);
    OnCurvesChanged();
    return true;
}

// Mirrors BuildAutoBrighten on histogram b: the centres climb from 0 and the plateau lies above
// them.
bool CLCELightCurve::BuildAutoDarken(double extent, double fraction, double strength)
{
    if (b_.empty())
        return false;
    const int n = std::max(tuning_.MOGNumCurves, 2);
    std::vector<double> components(std::size_t(n) * kLevels);
    for (int i = 0; i < n; ++i) {
        double* c = components.data() + std::size_t(i) * kLevels;
        const double centre = (tuning_.FTGDarkenOffsetDelta + 255.0) * i * extent / (n - 1);
        for (int j = 0; j < kLevels; ++j)
            c[j] = j > centre ? 2.0 : 1.0 + gaussian(j, centre, tuning_.MOGDarkenSigma);
        Scale(c, FindStrength(c, fraction, false), tuning_.MaxDarkeningFac);
    }
    for (int j = 0; j < kLevels; ++j) {
        double v = 1.0;
        for (int i = 0; i < n; ++i)
            v = std::max(v, components[std::size_t(i) * kLevels + std::size_t(j)]);
        darken_[j] = v;
    }
    Scale(darken_, FindStrength(darken_, fraction, false) * strength, tuning_.MaxDarkeningFac);
    OnCurvesChanged();
    return true;
}

} // namespace develop
