/*
 * Adjusts saturation, vibrance, hue bands and tint by one of two routes that Prepare chooses. Mode
 * 0 only readies numbers, vibrance weights and three curves as members. In the other modes
 * TransformColor sends each point of an 8 x 8 x 8 RGB grid through a colour appearance model, and
 * the results fill Little CMS tables that EvaluateColor, EvaluateSaturation and ApplyColorTable
 * interpolate. These need a Prepare that returned true. The tables are kept and refilled by later
 * calls, so Prepare must not run while another thread evaluates.
 */
#include "develop/filters/CAdvancedColorProcessor.h"

#include "platform/Trace.h"
#include "gfx/Parallel.h"
#include "pimage/CDIBFactory.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace develop {

// ---- parameters ----

CAdvancedColorProcessorParams::CAdvancedColorProcessorParams()
    : m_vHueCurve(256, 0), m_vSaturationCurve(256, 0), m_vBrightnessCurve(256, 0), m_vHueBands(8, 0.0f),
      m_vSaturationBands(8, 0.0f), m_vBrightnessBands(8, 0.0f)
{
}

namespace {

bool sameBands(const std::vector<float>& a, const std::vector<float>& b)
{
    // Lists of different length differ even if the extra entries are zeros, which
    // BuildHueBandTable would assume for them anyway.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] < b[i] || a[i] > b[i]) // unordered values count as equal
            return false;
    return true;
}

} // namespace

bool CAdvancedColorProcessorParams::IsEqual(const pimage::CFilterParams* other) const
{
    // A null pointer and parameters of another type both leave the cast as null and compare
    // unequal.
    const auto* o = dynamic_cast<const CAdvancedColorProcessorParams*>(other);
    if (!o || !BaseFieldsEqual(*o))
        return false;
    return m_nMode == o->m_nMode && m_fSaturation == o->m_fSaturation && m_fVibrance == o->m_fVibrance
        && m_fTintAmount == o->m_fTintAmount && m_fTintHue == o->m_fTintHue && m_vHueCurve == o->m_vHueCurve
        && m_vSaturationCurve == o->m_vSaturationCurve && m_vBrightnessCurve == o->m_vBrightnessCurve
        && sameBands(m_vHueBands, o->m_vHueBands) && sameBands(m_vSaturationBands, o->m_vSaturationBands)
        && sameBands(m_vBrightnessBands, o->m_vBrightnessBands);
}

pimage::CFilterParams* CAdvancedColorProcessorParams::Clone() const
{
    return pimage::CloneFilterParams(*this);
}

// ---- band tables ----

std::array<float, 256> BuildHueBandTable(const std::vector<float>& bands)
{
    // Degrees at which one band gives way to the next: entry n parts band n from band n + 1, and
    // the last entry parts band 7 from band 0.
    static constexpr float kBoundary[8] = {0, 47, 80, 143, 195, 235, 280, 327};
    float p[8];
    for (int n = 0; n < 8; ++n)
        p[n] = std::size_t(n) < bands.size() ? bands[std::size_t(n)] : 0.0f;
    struct Plateau {
        float lo, hi, value;
    };
    // A band has full strength from 10 degrees past one boundary to 10 degrees short of the next,
    // so band 1 spans 10 to 37. Band 0 lies across 0 degrees and needs a plateau at either end of
    // the circle.
    Plateau plateaus[9];
    plateaus[0] = {-33.0f, -10.0f, p[0]};
    for (int n = 1; n < 8; ++n)
        plateaus[n] = {kBoundary[n - 1] + 10.0f, kBoundary[n] - 10.0f, p[n]};
    plateaus[8] = {337.0f, 360.0f, p[0]};
    std::array<float, 256> table{};
    for (int j = 0; j < 256; ++j) {
        const float e = float(j) * 1.40625f;
        float v = 0.0f;
        for (const Plateau& q : plateaus) {
            if (e >= q.lo && e <= q.hi)
                v += q.value;
            else if (e < q.lo)
                v += q.value * std::exp(-0.005f * (q.lo - e) * (q.lo - e));
            else
                v += q.value * std::exp(-0.005f * (e - q.hi) * (e - q.hi));
        }
        // Overlapping tails can exceed both bands. At a boundary each neighbour still has
        // exp(-0.5), about 0.61, of its strength, so two bands of 0.5 sum to 0.61; the clamp
        // between the two bands beside the nearest boundary brings that back to 0.5.
        int nearest = 0;
        for (int n = 1; n < 8; ++n)
            if (std::fabs(kBoundary[n] - e) < std::fabs(kBoundary[nearest] - e))
                nearest = n;
        const float a = p[nearest], b = p[(nearest + 1) % 8];
        table[std::size_t(j)] = std::clamp(v, std::min(a, b), std::max(a, b));
    }
    return table;
}

// ---- the processor ----

namespace {

// Points per colour axis. That makes 512 colours, so 1536 samples in the colour table and 4608
// with three saturation levels.
constexpr int kGrid = 8;
constexpr int kOutputs = 3;
constexpr std::size_t kColorSamples = std::size_t(kOutputs) * kGrid * kGrid * kGrid;
constexpr std::size_t kSaturationSamples = kColorSamples * 3;

void forwardLcmsError(cmsContext, cmsUInt32Number code, const char* text)
{
    platform::traceWarning(QStringLiteral("Little CMS error %1: %2").arg(code).arg(QString::fromUtf8(text ? text : "")));
}

float linearFromSrgb(float x)
{
    return x > 0.04045f ? std::pow((x + 0.055f) / 1.055f, 2.4f) : x / 12.92f;
}

float srgbFromLinear(float x)
{
    return x > 0.0031308f ? 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f : 12.92f * x;
}

std::uint16_t toSample(float x)
{
    // Values beyond the sRGB range are cut per channel before the curve, and the added half makes
    // the truncation round to nearest.
    const float v = std::trunc(srgbFromLinear(std::clamp(x, 0.0f, 1.0f)) * 65535.0f + 0.5f);
    return std::uint16_t(std::clamp(v, 0.0f, 65535.0f));
}

// The way back from XYZ: the exact inverse of the forward matrix above.
// The rounded published inverse (3.2406, -1.5372, ...) misses it by 2e-5,
// which the sRGB curve's slope near black turned into a red of 17 steps in
// every saturated blue under neutral settings.
struct XyzToRgb {
    float v[3][3];
};

const XyzToRgb& xyzToRgb()
{
    // Initialising a local static is thread-safe, which is needed because TransformColor gets here
    // from parallel rows.
    static const XyzToRgb inverse = [] {
        const double m[3][3] = {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}};
        double inv[3][3];
        InvertMatrix3(m, inv);
        XyzToRgb r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r.v[i][j] = float(inv[i][j]);
        return r;
    }();
    return inverse;
}

} // namespace

// The colour library's sampled tables, each a pipeline holding one CLUT
// stage, made on the processor's own library context.
struct CAdvancedColorProcessor::Tables {
    cmsContext context = nullptr;
    cmsPipeline* color = nullptr;
    cmsPipeline* saturation = nullptr;
    int allocationsLeft = -1; // -1: no limit

    Tables()
    {
        context = cmsCreateContext(nullptr, nullptr);
        if (context)
            cmsSetLogErrorHandlerTHR(context, forwardLcmsError);
    }
    ~Tables()
    {
        // The pipelines were made on the context, so they are freed before it.
        if (color)
            cmsPipelineFree(color);
        if (saturation)
            cmsPipelineFree(saturation);
        if (context)
            cmsDeleteContext(context);
    }
    // A pipeline of one 16-bit CLUT stage with these sample counts; null on
    // any failure.
    cmsPipeline* allocate(const cmsUInt32Number* points, cmsUInt32Number inputs)
    {
        if (!context || allocationsLeft == 0)
            return nullptr;
        if (allocationsLeft > 0)
            --allocationsLeft;
        cmsStage* stage = cmsStageAllocCLut16bitGranular(context, points, inputs, kOutputs, nullptr);
        if (!stage)
            return nullptr;
        cmsPipeline* pipeline = cmsPipelineAlloc(context, inputs, kOutputs);
        // A successful insert hands the stage to the pipeline. After a failure the stage still
        // belongs to this function and is freed on its own.
        if (!pipeline || !cmsPipelineInsertStage(pipeline, cmsAT_END, stage)) {
            if (pipeline)
                cmsPipelineFree(pipeline);
            cmsStageFree(stage);
            return nullptr;
        }
        return pipeline;
    }
    // Copies samples into a pipeline's table.
    static bool fill(cmsPipeline* pipeline, const std::vector<std::uint16_t>& samples)
    {
        cmsStage* stage = pipeline ? cmsPipelineGetPtrToFirstStage(pipeline) : nullptr;
        auto* data = stage ? static_cast<_cmsStageCLutData*>(cmsStageData(stage)) : nullptr;
        // nEntries counts single samples, outputs included, so the copy runs only when the vector
        // fits the table exactly.
        if (!data || data->HasFloatValues || data->nEntries != samples.size() || !data->Tab.T)
            return false;
        std::memcpy(data->Tab.T, samples.data(), samples.size() * sizeof(std::uint16_t));
        return true;
    }
};

CAdvancedColorProcessor::CAdvancedColorProcessor()
    : m_pVibranceWeightBuilder(std::make_unique<CVibranceHueWeightBuilder>())
{
}

CAdvancedColorProcessor::~CAdvancedColorProcessor() = default;

void CAdvancedColorProcessor::SetAllocationLimitForTests(int allocations)
{
    // A limit of 1 lets the colour table succeed and the saturation table fail when Prepare has to
    // make both. Tables that already exist are not counted.
    if (!m_tables)
        m_tables = std::make_unique<Tables>();
    m_tables->allocationsLeft = allocations;
}

ViewingConditions CAdvancedColorProcessor::Conditions()
{
    // The white is scaled to Y = 100 and agrees with the row sums of the matrix in TransformColor:
    // 0.9505, 1.0 and 1.089.
    ViewingConditions vc;
    vc.whiteX = 0.95047 * 100.0;
    vc.whiteY = 1.0 * 100.0;
    vc.whiteZ = 1.08883 * 100.0;
    vc.Yb = 20.0;
    vc.La = 4.0;
    vc.surround = 1;
    vc.D = 1.0;
    return vc;
}

bool CAdvancedColorProcessor::HasColorTable() const
{
    return m_tables && m_tables->color;
}

bool CAdvancedColorProcessor::HasSaturationTable() const
{
    return m_tables && m_tables->saturation;
}

bool CAdvancedColorProcessor::Prepare(const CAdvancedColorProcessorParams& params, bool sixteenBit,
                                      bool withSaturationAxis)
{
    m_bSixteenBit = sixteenBit ? 1 : 0;
    m_nMode = params.m_nMode;
    m_bHasSaturationAxis = withSaturationAxis ? 1 : 0;
    // Tables from an earlier call stay allocated in mode 0, which is why the evaluating methods
    // test the mode as well as the table.
    if (m_nMode == 0) {
        m_nSaturationPercent = int(params.m_fSaturation * 100.0f + 0.5f);
        m_fVibrance = params.m_fVibrance;
        m_nMaxValue = sixteenBit ? 65535 : 255;
        if (m_fVibrance != 0.0f) {
            // The weights do not depend on the parameters, so one build serves later calls. A
            // failure sets the count back to 0 and the next call tries again.
            if (m_nVibranceWeightsBuilt != 256) {
                m_nVibranceWeightsBuilt = 256;
                if (!BuildVibranceHueWeights(*m_pVibranceWeightBuilder, 50, 50, 85, 85, 256)) {
                    m_nVibranceWeightsBuilt = 0;
                    m_pVibranceWeights = nullptr;
                    return false;
                }
            }
            m_pVibranceWeights = m_fVibrance >= 0.0f ? m_pVibranceWeightBuilder->PositiveWeights()
                                                     : m_pVibranceWeightBuilder->NegativeWeights();
        }
        // Short or missing curves count as zeros past their end.
        auto copyCurve = [](const std::vector<int>& from, std::array<int, 256>& to) {
            to.fill(0);
            std::copy_n(from.begin(), std::min<std::size_t>(from.size(), 256), to.begin());
        };
        copyCurve(params.m_vHueCurve, m_aHueCurve);
        copyCurve(params.m_vSaturationCurve, m_aSaturationCurve);
        copyCurve(params.m_vBrightnessCurve, m_aBrightnessCurve);
        auto any = [](const std::array<int, 256>& c) {
            return std::any_of(c.begin(), c.end(), [](int v) { return v != 0; });
        };
        m_bCurvesActive = any(m_aHueCurve) || any(m_aSaturationCurve) || any(m_aBrightnessCurve) ? 1 : 0;
        return true;
    }
    if (!m_tables)
        m_tables = std::make_unique<Tables>();
    static constexpr cmsUInt32Number kColorPoints[3] = {kGrid, kGrid, kGrid};
    // The saturation level is the first and slowest axis; the index in buildGrid and the input
    // order in EvaluateSaturation rely on that.
    static constexpr cmsUInt32Number kSaturationPoints[4] = {3, kGrid, kGrid, kGrid};
    if (!m_tables->color)
        m_tables->color = m_tables->allocate(kColorPoints, 3);
    if (withSaturationAxis && !m_tables->saturation)
        m_tables->saturation = m_tables->allocate(kSaturationPoints, 4);
    // A table the library could not make fails the preparation: the colour
    // stage then skips its work instead of reading a missing table.
    if (!m_tables->color || (withSaturationAxis && !m_tables->saturation))
        return false;
    return buildGrid(params);
}

std::array<std::uint16_t, 3> CAdvancedColorProcessor::TransformColor(
    const CAdvancedColorProcessorParams& params, const ColorAppearanceModel& model,
    const std::array<float, 256>& hueBands, const std::array<float, 256>& saturationBands,
    const std::array<float, 256>& brightnessBands, float r8, float g8, float b8, float a)
{
    // The colour arguments are sRGB-encoded fractions from 0 to 1, not bytes.
    const float R = linearFromSrgb(r8), G = linearFromSrgb(g8), B = linearFromSrgb(b8);
    const float X = 0.4124f * R + 0.3576f * G + 0.1805f * B;
    const float Y = 0.2126f * R + 0.7152f * G + 0.0722f * B;
    const float Z = 0.0193f * R + 0.1192f * G + 0.9505f * B;
    const AppearanceCorrelates cam = model.Forward(X, Y, Z);
    const float J = float(cam.J);
    float h = float(cam.h);
    float s = float(cam.s);
    // The hue as a fraction of a turn, set back by 32 degrees (0.9111111 is 328 / 360) to the
    // scale of the band tables. A model hue of 122 becomes 0.25 and picks entry 64, which stands
    // for 90 degrees there.
    const float o = std::fmod(h / 360.0f + 0.9111111f, 1.0f);
    const float w1 = std::exp(-15.0f * (o - 0.083333336f) * (o - 0.083333336f));
    // Distance around the circle from 0.9, so hues just past 0 count as near: o = 0 gives 0.1.
    const float t2 = std::fabs(0.5f - std::fabs(o - 0.4f));
    const float w2 = std::exp(-15.0f * t2 * t2);
    const float w3 = std::exp(-15.0f * (o - 0.75f) * (o - 0.75f));
    // Restrains boosts of strong colours around 0.75 of the circle. Up to s = 50 the factor is 1;
    // at o = 0.75 and s = 75 it is 0.5.
    const float protect = 1.0f - w3 * std::fmax((s - 50.0f) * 0.02f, 0.0f);
    // Only an increase is restrained. The band saturation of mode 1 is added later and is not
    // subject to the factor.
    float c = a * 0.01f + params.m_fSaturation;
    if (c > 0)
        c *= protect;
    const std::size_t D = std::size_t(std::clamp(int(std::lround(o * 255.0f)), 0, 255));
    float gain = 0.0f, F = 0.0f;
    if (params.m_nMode == 1) {
        gain = s * s * brightnessBands[D] * 0.0001f;
        c += saturationBands[D];
        F = hueBands[D];
    } else if (params.m_nMode == 2) {
        // Must be computed before s is scaled by the tint amount. The tint then replaces the hue,
        // with 32 degrees added to return from the band scale to the model's, and c keeps only the
        // share of the saturation axis.
        gain = s * s * brightnessBands[D] * 0.0001f;
        if (gain < 0)
            gain *= 2.0f;
        s *= params.m_fTintAmount;
        c = a * 0.01f;
        h = params.m_fTintHue + 32.0f;
    }
    // A gain of 0 leaves J alone. At J = 10 the first power is 1, so a gain of 0.5 gives 10 *
    // 2^0.6, about 15.2.
    float Jp = J;
    if (gain > 0)
        Jp = std::pow(0.1f * J, 1.0f - 0.6f * gain) * 10.0f * std::pow(2.0f, 1.2f * gain);
    else if (gain < 0)
        Jp = std::pow(0.1f * J, 1.0f - 0.4f * gain * J) * 10.0f * std::pow(2.0f, 0.5f * gain * J);
    float K = 0.0f;
    const float vibrance = params.m_fVibrance;
    if (vibrance != 0.0f) {
        // Hues near 0.9, and less so near 1/12, get less of a positive vibrance. With w2 = 1, w1 =
        // 0 and protect = 1, q is 0.9 and a vibrance of 1 raises s = 40 by only 4. A negative one
        // is damped by just a third of q, and its factor stops at 0.
        const float q = std::fmin(0.9f * w2 + 0.4f * w1, 0.9f);
        const float factor = vibrance > 0 ? std::fmax(1.0f - q, 0.0f) * vibrance * protect + 1.0f
                                          : std::fmax(std::fmax(1.0f - q / 3.0f, 0.0f) * vibrance * 1.5f + 1.0f, 0.0f);
        K = factor * s - s;
    }
    float L = 0.0f;
    if (c > 0)
        L = (std::fmax(1.0f - (0.2f * w2 + 0.1f * w1), 0.0f) * c * 0.5f + 1.0f) * s - s;
    else if (c < 0)
        L = std::fmax(c + 1.0f, 0.0f) * s - s;
    // Two changes of the same sign do not add up, the stronger one wins: 10 and 4 give 10, -10 and
    // -4 give -10. Opposite signs are summed: -10 and 4 give -6.
    const float delta = std::fmax(std::fmin(L, K), std::fmin(L + K, std::fmax(L, K)));
    const float sp = s + delta;
    const XYZColor xyz = model.Reverse(Jp, sp, F * 45.0f + h);
    const float x = float(xyz.X), y = float(xyz.Y), z = float(xyz.Z);
    const XyzToRgb& m = xyzToRgb();
    const float lr = m.v[0][0] * x + m.v[0][1] * y + m.v[0][2] * z;
    const float lg = m.v[1][0] * x + m.v[1][1] * y + m.v[1][2] * z;
    const float lb = m.v[2][0] * x + m.v[2][1] * y + m.v[2][2] * z;
    const std::uint16_t og = toSample(lg);
    // Without saturation the channels must be equal, but converted one by one they could differ
    // slightly and tint a grey. The negated test also catches NaN.
    if (!(sp > 0))
        return {og, og, og};
    return {toSample(lr), og, toSample(lb)};
}

bool CAdvancedColorProcessor::buildGrid(const CAdvancedColorProcessorParams& params)
{
    const std::unique_ptr<ColorAppearanceModel> model = ColorAppearanceModel::Create(Conditions());
    if (!model)
        return false;
    const std::array<float, 256> hueBands = BuildHueBandTable(params.m_vHueBands);
    const std::array<float, 256> saturationBands = BuildHueBandTable(params.m_vSaturationBands);
    const std::array<float, 256> brightnessBands = BuildHueBandTable(params.m_vBrightnessBands);
    const bool withSaturation = m_bHasSaturationAxis && m_tables->saturation;
    try {
        m_colorSamples.assign(kColorSamples, 0);
        m_saturationSamples.assign(withSaturation ? kSaturationSamples : 0, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int levels = withSaturation ? 3 : 1;
    // Each grid point is written by exactly one row of R; the model and the
    // band tables are only read.
    gfx::parallelRows(kGrid, [&](int i) {
        for (int j = 0; j < kGrid; ++j)
            for (int k = 0; k < kGrid; ++k)
                for (int l = 0; l < levels; ++l) {
                    // Levels 0, 1 and 2 mean -100, 0 and +100. Without the axis the single level
                    // is 0, so the test for 0 below fills the colour table exactly once per point
                    // in either case.
                    const float a = withSaturation ? float(l - 1) * 100.0f : 0.0f;
                    const std::array<std::uint16_t, 3> out =
                        TransformColor(params, *model, hueBands, saturationBands, brightnessBands, float(i) / 7.0f,
                                       float(j) / 7.0f, float(k) / 7.0f, a);
                    // Red varies slowest and blue fastest, matching red as the first colour input
                    // of the table. For i, j, k = 1, 2, 3 this is point 83, whose samples start at
                    // 249.
                    const std::size_t rgb = (std::size_t(i) * kGrid * kGrid + std::size_t(j) * kGrid + std::size_t(k));
                    if (a == 0.0f)
                        std::copy(out.begin(), out.end(), m_colorSamples.begin() + std::ptrdiff_t(rgb * kOutputs));
                    if (withSaturation)
                        std::copy(out.begin(), out.end(),
                                  m_saturationSamples.begin()
                                      + std::ptrdiff_t((std::size_t(l) * kGrid * kGrid * kGrid + rgb) * kOutputs));
                }
    });
    if (!Tables::fill(m_tables->color, m_colorSamples))
        return false;
    return !withSaturation || Tables::fill(m_tables->saturation, m_saturationSamples);
}

bool CAdvancedColorProcessor::EvaluateColor(const std::uint16_t in[3], std::uint16_t out[3]) const
{
    if (!HasColorTable() || m_nMode == 0)
        return false;
    cmsPipelineEval16(in, out, m_tables->color);
    return true;
}

bool CAdvancedColorProcessor::EvaluateSaturation(std::uint16_t level, const std::uint16_t in[3],
                                                 std::uint16_t out[3]) const
{
    if (!HasSaturationTable() || !m_bHasSaturationAxis || m_nMode == 0)
        return false;
    // A level of 0 selects the -100 samples and 65535 the +100 ones; the middle of the range adds
    // no change of saturation.
    const std::uint16_t v[4] = {level, in[0], in[1], in[2]};
    cmsPipelineEval16(v, out, m_tables->saturation);
    return true;
}

pimage::CDIBRef CAdvancedColorProcessor::ApplyColorTable(const pimage::CDIBRef& source) const
{
    if (source.IsEmpty() || !HasColorTable() || m_nMode == 0)
        return pimage::CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 32 && bits != 64)
        return pimage::CDIBRef();
    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    if (!factory)
        return pimage::CDIBRef();
    pimage::CDIBRef out = factory->GetDIB(source->GetWidth(), source->GetHeight(), bits, 0, nullptr, nullptr, false);
    if (out.IsEmpty())
        return out;
    const int w = source->GetWidth();
    // The rows share one pipeline, which evaluation only reads, and each writes its own output
    // row.
    gfx::parallelRows(source->GetHeight(), [&](int y) {
        const std::uint8_t* s = source->GetRow(y);
        std::uint8_t* d = out->GetRow(y);
        for (int x = 0; x < w; ++x) {
            std::uint16_t in[3], res[3];
            if (bits == 64) {
                // Pixels of 64 bits are taken red first, unlike the 8-bit ones. The fourth channel
                // is carried over unchanged.
                const auto* p = reinterpret_cast<const std::uint16_t*>(s) + 4 * x;
                auto* q = reinterpret_cast<std::uint16_t*>(d) + 4 * x;
                in[0] = p[0], in[1] = p[1], in[2] = p[2];
                cmsPipelineEval16(in, res, m_tables->color);
                q[0] = res[0], q[1] = res[1], q[2] = res[2], q[3] = p[3];
            } else {
                const int n = bits / 8;
                const std::uint8_t* p = s + n * x;
                std::uint8_t* q = d + n * x;
                // Stored BGR(A): blue first.
                in[0] = std::uint16_t(p[2] * 257), in[1] = std::uint16_t(p[1] * 257), in[2] = std::uint16_t(p[0] * 257);
                cmsPipelineEval16(in, res, m_tables->color);
                // The factor 257 above maps 0..255 onto 0..65535 exactly, and this rounded
                // division leads back: 128 becomes 32896 and returns as 128.
                auto to8 = [](std::uint16_t v) { return std::uint8_t((std::uint32_t(v) * 255u + 32767u) / 65535u); };
                q[2] = to8(res[0]), q[1] = to8(res[1]), q[0] = to8(res[2]);
                if (n == 4)
                    q[3] = p[3];
            }
        }
    });
    return out;
}

} // namespace develop
