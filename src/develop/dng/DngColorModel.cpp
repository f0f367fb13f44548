/*
 * Turns a white point and a DNG camera profile into 3x3 matrices that act on column vectors. A
 * white becomes a temperature, the temperature a blend weight, and the weight mixes the profile's
 * two XYZ-to-camera matrices; the camera-to-PCS functions invert that mix and adapt it to D50.
 * Finding the white of a neutral is circular, because the matrix depends on the white it should
 * yield, so that function runs the chain repeatedly. The RGB space matrices stand apart: they are
 * derived from primaries on first use and then shared.
 */
#include "develop/dng/DngColorModel.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace develop {

namespace {

// Robertson's isotemperature lines: reciprocal megakelvin, u, v and slope.
struct Isotherm {
    double r, u, v, t;
};
// Sorted by rising r, so temperature falls with the index, from infinite at r = 0 to about 1667 K
// at r = 600. Both conversions rely on this order to find the pair of lines around a white.
constexpr Isotherm kIsotherms[31] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45}};
// Converts distance along an isotherm in uv to tint: 0.01 along the direction (1, t) gives -30.
// One conversion multiplies by it and the other divides, so they stay inverse only while they
// share it.
constexpr double kTintScale = -3000.0;

// Takes the first three rows; the fourth row of the record is not used.
Matrix3 toMatrix(const double m[4][3])
{
    Matrix3 out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[std::size_t(r)][std::size_t(c)] = m[r][c];
    return out;
}

// An all-zero record counts as no calibration and becomes the identity; otherwise the product with
// the colour matrix would be zero and could not be inverted.
Matrix3 calibration(const double m[4][4])
{
    Matrix3 out{};
    bool any = false;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            out[std::size_t(r)][std::size_t(c)] = m[r][c];
            any = any || m[r][c] != 0;
        }
    if (!any)
        for (int i = 0; i < 3; ++i)
            out[std::size_t(i)][std::size_t(i)] = 1;
    return out;
}

std::array<double, 3> applyMatrix(const Matrix3& m, const std::array<double, 3>& v)
{
    std::array<double, 3> out{};
    for (int r = 0; r < 3; ++r)
        out[std::size_t(r)] = m[std::size_t(r)][0] * v[0] + m[std::size_t(r)][1] * v[1] + m[std::size_t(r)][2] * v[2];
    return out;
}

// Scales to Y = 1, so y must not be zero. The default D50 gives about (0.964, 1, 0.825).
std::array<double, 3> xyToXYZ(ChromaticityXY w)
{
    return {w.x / w.y, 1.0, (1 - w.x - w.y) / w.y};
}

ChromaticityXY xyzToXY(const std::array<double, 3>& v)
{
    const double sum = v[0] + v[1] + v[2];
    // Written as a negation so that a NaN sum also falls back to D50.
    if (!(sum > 0))
        return ChromaticityXY{};
    return {v[0] / sum, v[1] / sum};
}

// The Bradford adaptation from one white to another (to D50 for the PCS).
Matrix3 bradford(ChromaticityXY from, ChromaticityXY to)
{
    const Matrix3 b = {{{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    Matrix3 bi;
    // The result needs no check: b is constant and has a non-zero determinant.
    Invert(b, &bi);
    const auto s = applyMatrix(b, xyToXYZ(from)), d = applyMatrix(b, xyToXYZ(to));
    Matrix3 scale{};
    // The gain of each cone response, target over source. Equal whites give gains of 1, and the
    // whole product is then the identity up to rounding.
    for (int i = 0; i < 3; ++i)
        scale[std::size_t(i)][std::size_t(i)] = d[std::size_t(i)] / s[std::size_t(i)];
    return Multiply(bi, Multiply(scale, b));
}

struct SpaceMatrices {
    Matrix3 toPCS, fromPCS;
};

// The PCS white: D50 as the colour science tables give it (x 0.34567,
// y 0.35850), with which the published adapted matrices were made.
constexpr cmsCIEXYZ kD50 = {0.96422, 1.0, 0.82521};

// RGB -> XYZ from the primaries and the space's white, each column then
// adapted to D50 by Little CMS (Bradford).
SpaceMatrices deriveSpace(double wx, double wy, const double primaries[6])
{
    SpaceMatrices out{};
    Matrix3 p{};
    // Column c holds the XYZ of primary c at Y = 1; its true brightness is not known yet.
    for (int c = 0; c < 3; ++c) {
        const double x = primaries[2 * c], y = primaries[2 * c + 1];
        p[0][std::size_t(c)] = x / y;
        p[1][std::size_t(c)] = 1.0;
        p[2][std::size_t(c)] = (1 - x - y) / y;
    }
    Matrix3 pi;
    if (!Invert(p, &pi))
        return out;
    const auto white = xyToXYZ(ChromaticityXY{wx, wy});
    // Solves p * scale = white, so that RGB (1, 1, 1) lands exactly on the space's white.
    // Chromaticities alone leave the relative strength of the primaries open.
    const auto scale = applyMatrix(pi, white);
    const cmsCIEXYZ source = {white[0], white[1], white[2]};
    for (int c = 0; c < 3; ++c) {
        const cmsCIEXYZ column = {p[0][std::size_t(c)] * scale[std::size_t(c)], p[1][std::size_t(c)] * scale[std::size_t(c)],
                                  p[2][std::size_t(c)] * scale[std::size_t(c)]};
        cmsCIEXYZ adapted = column;
        cmsAdaptToIlluminant(&adapted, &source, &kD50, &column);
        out.toPCS[0][std::size_t(c)] = adapted.X;
        out.toPCS[1][std::size_t(c)] = adapted.Y;
        out.toPCS[2][std::size_t(c)] = adapted.Z;
    }
    Invert(out.toPCS, &out.fromPCS);
    return out;
}

const SpaceMatrices& space(WorkingSpace s)
{
    // Indexed by the value of WorkingSpace, so the entries must keep the order of that enum. The
    // static is built once, at the first call, and references into it stay valid for the rest of
    // the program.
    static const SpaceMatrices all[4] = {
        [] { const double p[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}; return deriveSpace(0.3127, 0.3290, p); }(),
        [] { const double p[6] = {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}; return deriveSpace(0.3127, 0.3290, p); }(),
        [] { const double p[6] = {0.625, 0.340, 0.280, 0.595, 0.155, 0.070}; return deriveSpace(0.3457, 0.3585, p); }(),
        [] { const double p[6] = {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}; return deriveSpace(0.3457, 0.3585, p); }(),
    };
    return all[int(s)];
}

} // namespace

// The product applies b first and then a to a column vector.
Matrix3 Multiply(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t k = 0; k < 3; ++k)
                out[r][c] += a[r][k] * b[k][c];
    return out;
}

// Divides the adjugate by the determinant. On false, *out is left untouched, so callers that
// ignore the result keep whatever they put there. The entries are copied first, so out may point
// to m itself.
bool Invert(const Matrix3& m, Matrix3* out)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
                 h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The negated test also rejects NaN. The bound is absolute, so scale counts: a diagonal of
    // 1e-5 has a determinant of 1e-15 and is refused.
    if (!(std::abs(det) > 1e-12) || !std::isfinite(det))
        return false;
    *out = {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
             {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
             {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
    return true;
}

// Walks the isotherms from hot to cool until the white no longer lies on the cooler side of the
// line, then interpolates between that line and the one before. Results stay between about 1667 K
// and 100000 K.
void XYToTemperature(ChromaticityXY xy, double* temperature, double* tint)
{
    const double denom = 1.5 - xy.x + 6.0 * xy.y;
    const double u = 2.0 * xy.x / denom, v = 3.0 * xy.y / denom;
    double lastDt = 0, lastDu = 0, lastDv = 0;
    *temperature = 0;
    *tint = 0;
    for (int i = 1; i <= 30; ++i) {
        double du = 1.0, dv = kIsotherms[i].t;
        const double len = std::sqrt(1.0 + dv * dv);
        du /= len;
        dv /= len;
        double uu = u - kIsotherms[i].u, vv = v - kIsotherms[i].v;
        // Signed distance from the line, by cross product with its unit direction; positive while
        // the white is cooler than this line.
        double dt = -uu * dv + vv * du;
        if (dt <= 0 || i == 30) {
            // A white still beyond the last line gets distance 0, hence f = 0, which pins it to r
            // = 600.
            dt = dt > 0 ? 0 : -dt;
            // f is the weight of the previous line. With distances 0.003 before and 0.001 now, f =
            // 0.25; between r = 200 and 225 that gives 218.75, about 4571 K. At i = 1 there is no
            // previous distance, so the line r = 10 is taken alone.
            const double f = i == 1 ? 0 : dt / (lastDt + dt);
            *temperature = 1e6 / (kIsotherms[i - 1].r * f + kIsotherms[i].r * (1 - f));
            uu = u - (kIsotherms[i - 1].u * f + kIsotherms[i].u * (1 - f));
            vv = v - (kIsotherms[i - 1].v * f + kIsotherms[i].v * (1 - f));
            du = du * (1 - f) + lastDu * f;
            dv = dv * (1 - f) + lastDv * f;
            // Blending two unit vectors shortens them slightly, so the direction is normalised
            // again before the offset is projected onto it.
            const double l = std::sqrt(du * du + dv * dv);
            *tint = (uu * du / l + vv * dv / l) * kTintScale;
            return;
        }
        lastDt = dt;
        lastDu = du;
        lastDv = dv;
    }
}

ChromaticityXY TemperatureToXY(double temperature, double tint)
{
    // The lower clamp keeps r just under 600, the end of the table. The upper one allows more than
    // the reverse conversion, which reports 100000 K for anything hotter.
    const double r = 1e6 / std::clamp(temperature, 1667.0, 1e6);
    const double offset = tint / kTintScale;
    for (int i = 0; i < 30; ++i) {
        if (r < kIsotherms[i + 1].r || i == 29) {
            // Weight of the hotter line. For 5500 K, r is about 181.8, between 175 and 200, so f
            // is about 0.73.
            const double f = (kIsotherms[i + 1].r - r) / (kIsotherms[i + 1].r - kIsotherms[i].r);
            double u = kIsotherms[i].u * f + kIsotherms[i + 1].u * (1 - f);
            double v = kIsotherms[i].v * f + kIsotherms[i + 1].v * (1 - f);
            auto unit = [](double t, double* a, double* b) {
                const double l = std::sqrt(1 + t * t);
                *a = 1 / l;
                *b = t / l;
            };
            double u1, v1, u2, v2;
            unit(kIsotherms[i].t, &u1, &v1);
            unit(kIsotherms[i + 1].t, &u2, &v2);
            double u3 = u1 * f + u2 * (1 - f), v3 = v1 * f + v2 * (1 - f);
            const double l = std::sqrt(u3 * u3 + v3 * v3);
            u += u3 / l * offset;
            v += v3 / l * offset;
            // From CIE 1960 uv back to xy, the inverse of the formula at the top of
            // XYToTemperature.
            const double d = u - 4 * v + 2;
            return {1.5 * u / d, v / d};
        }
    }
    // Not reached, since the loop returns at i = 29 at the latest.
    return {};
}

double IlluminantTemperature(int code)
{
    switch (code) {
    case 1: return 5500;   // daylight
    case 2: return 3500;   // fluorescent
    case 3: return 3400;   // tungsten
    case 4: return 5500;   // flash
    case 9: return 5500;   // fine weather
    case 10: return 6500;  // cloudy
    case 11: return 7500;  // shade
    case 12: return 6430;  // daylight fluorescent
    case 13: return 5000;  // day white fluorescent
    case 14: return 4150;  // cool white fluorescent
    case 15: return 3450;  // white fluorescent
    case 17: return 2856;  // standard A
    case 18: return 4874;  // standard B
    case 19: return 6774;  // standard C
    case 20: return 5503;  // D55
    case 21: return 6504;  // D65
    case 22: return 7504;  // D75
    case 23: return 5003;  // D50
    case 24: return 3200;  // studio tungsten
    // IlluminantWeight takes 0 as unknown and then uses the first matrix alone.
    default: return 0;
    }
}

double IlluminantWeight(const DngCameraProfile& p, double temperature)
{
    double t1 = IlluminantTemperature(p.CalibrationIlluminant1);
    double t2 = IlluminantTemperature(p.CalibrationIlluminant2);
    if (!p.HasMatrix2 || t1 <= 0 || t2 <= 0 || t1 == t2)
        return 1.0;
    // The formula below expects the cooler illuminant first. If the profile stores the warmer one
    // first, the weight is mirrored at the end and is then 0 at or below the cooler temperature.
    const bool swapped = t1 > t2;
    if (swapped)
        std::swap(t1, t2);
    // Linear in 1/T, not in T: between 2856 K and 6504 K, a white of 4000 K gives about 0.49,
    // where a blend linear in kelvin would give 0.69.
    double g;
    if (temperature <= t1)
        g = 1.0;
    else if (temperature >= t2)
        g = 0.0;
    else
        g = (1.0 / temperature - 1.0 / t2) / (1.0 / t1 - 1.0 / t2);
    return swapped ? 1.0 - g : g;
}

Matrix3 InterpolatedColorMatrix(const DngCameraProfile& p, ChromaticityXY white)
{
    // The calibration works on camera values, so it stands on the left, after XYZ has been taken
    // to camera.
    const Matrix3 m1 = Multiply(calibration(p.CameraCalibration1), toMatrix(p.ColorMatrix1));
    if (!p.HasMatrix2)
        return m1;
    const Matrix3 m2 = Multiply(calibration(p.CameraCalibration2), toMatrix(p.ColorMatrix2));
    if (m1 == m2)
        return m1;
    double temperature, tint;
    XYToTemperature(white, &temperature, &tint);
    const double g = IlluminantWeight(p, temperature);
    Matrix3 out{};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c)
            out[r][c] = g * m1[r][c] + (1 - g) * m2[r][c];
    return out;
}

// Fixed-point iteration: guess a white, build its matrix, map the neutral back to a white, repeat.
// With a single matrix the guess has no influence, so the second pass confirms the first. If a
// matrix cannot be inverted, the last guess is returned, D50 on the first pass.
ChromaticityXY NeutralToXY(const DngCameraProfile& p, const double neutral[3])
{
    ChromaticityXY xy; // start at D50
    const std::array<double, 3> n = {neutral[0], neutral[1], neutral[2]};
    for (int pass = 0; pass < 30; ++pass) {
        Matrix3 cameraToXYZ;
        if (!Invert(InterpolatedColorMatrix(p, xy), &cameraToXYZ))
            return xy;
        const ChromaticityXY next = xyzToXY(applyMatrix(cameraToXYZ, n));
        if (std::abs(next.x - xy.x) + std::abs(next.y - xy.y) < 1e-7)
            return next;
        // A sequence that has not settled by the last pass may be jumping between two points, so
        // the midpoint is taken.
        xy = pass == 29 ? ChromaticityXY{(xy.x + next.x) / 2, (xy.y + next.y) / 2} : next;
    }
    return xy;
}

Matrix3 CameraToPCS(const DngCameraProfile& p, ChromaticityXY white)
{
    Matrix3 cameraToXYZ;
    if (!Invert(InterpolatedColorMatrix(p, white), &cameraToXYZ))
        return Matrix3{};
    // Scale the camera so that the white maps to Y = 1, then adapt to D50.
    Matrix3 xyzToCamera;
    // Inverting again recovers the blended XYZ-to-camera matrix, which gives the camera's response
    // to the white.
    Invert(cameraToXYZ, &xyzToCamera);
    const auto neutral = applyMatrix(xyzToCamera, xyToXYZ(white));
    Matrix3 balance{};
    for (std::size_t i = 0; i < 3; ++i)
        balance[i][i] = neutral[i];
    // Read from right to left: balanced camera (1, 1, 1) becomes the camera's neutral, then the
    // XYZ of the white, then D50.
    return Multiply(bradford(white, ChromaticityXY{}), Multiply(cameraToXYZ, balance));
}

std::array<double, 3> CameraWhite(const DngCameraProfile& p, ChromaticityXY white)
{
    auto c = applyMatrix(InterpolatedColorMatrix(p, white), xyToXYZ(white));
    const double top = std::max({c[0], c[1], c[2]});
    if (!(top > 0) || !std::isfinite(top))
        return {1.0, 1.0, 1.0};
    // The floor of 1e-3 keeps the reciprocals in UnbalancedCameraToPCS at 1000 or less. A response
    // of (0.8, 1.6, 1.2) becomes (0.5, 1, 0.75).
    for (double& v : c)
        v = std::clamp(v / top, 1e-3, 1.0);
    return c;
}

Matrix3 UnbalancedCameraToPCS(const DngCameraProfile& p, ChromaticityXY white)
{
    const auto c = CameraWhite(p, white);
    Matrix3 unbalance{};
    // Dividing by the camera white first turns a camera value equal to it into (1, 1, 1), which
    // CameraToPCS sends to D50.
    for (std::size_t i = 0; i < 3; ++i)
        unbalance[i][i] = 1.0 / c[i];
    return Multiply(CameraToPCS(p, white), unbalance);
}

const Matrix3& MatrixToPCS(WorkingSpace s)
{
    return space(s).toPCS;
}

const Matrix3& MatrixFromPCS(WorkingSpace s)
{
    return space(s).fromPCS;
}

} // namespace develop
