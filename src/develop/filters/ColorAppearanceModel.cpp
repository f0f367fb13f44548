/*
 * Turns XYZ colours into appearance correlates under given viewing conditions, and lightness,
 * saturation and hue back into XYZ. Both factories go through make, which picks the matrices,
 * derives the viewing constants and finishes by sending the white through compress to obtain Aw_.
 * Forward uses compress and then reads hue, lightness and the rest from the three compressed
 * responses. Reverse solves the same equations backwards, so a constant or formula changed on one
 * side has to change on the other.
 */
#include "develop/filters/ColorAppearanceModel.h"

#include <cmath>
#include <cstring>
#include <new>

namespace develop {

namespace {

constexpr double kColorAppearanceModelPi = 3.141592654;
constexpr double kR2D = 180.0 / kColorAppearanceModelPi;
constexpr double kD2R = kColorAppearanceModelPi / 180.0;

using Matrix = double[3][3];

constexpr Matrix kCat = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0, 0, 1}};
// Equals kHpe times the inverse of kCat, and kHpeToCat is its inverse, so the three belong
// together. First entry: 0.38971 * 1.09786 + 0.68898 * 0.45505 = 0.74137.
constexpr Matrix kCatToHpe = {{0.741367925262912, 0.218255280887808, 0.040386793849281},
                              {0.286210918372393, 0.624709154325313, 0.089079927302293},
                              {0, 0, 1}};
constexpr Matrix kHpeToCat = {{1.55915239790497, -0.544722679659089, -0.014445309769858},
                              {-0.714326717636859, 1.85030997288951, -0.135976111985472},
                              {0, 0, 1}};
// The published forms, for the unchanged chain.
constexpr Matrix kCat02 = {{0.7328, 0.4296, -0.1624}, {-0.7036, 1.6975, 0.0061}, {0.0030, 0.0136, 0.9834}};
constexpr Matrix kHpe = {{0.38971, 0.68898, -0.07868}, {-0.22981, 1.18340, 0.04641}, {0, 0, 1}};

// in and out must be different arrays, because later rows still read in after out[0] is written.
void colorAppearanceModelApply(const Matrix& m, const double in[3], double out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
}

void multiply(const Matrix& a, const Matrix& b, Matrix& out)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

void copy(const Matrix& from, Matrix& to)
{
    std::memcpy(to, from, sizeof(Matrix));
}

} // namespace

// Divides the adjugate by the determinant, so m must not be singular. out must not overlap m,
// which is read until the last entry.
void InvertMatrix3(const double m[3][3], double out[3][3])
{
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
        - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    const double k = 1.0 / det;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
}

std::unique_ptr<ColorAppearanceModel> ColorAppearanceModel::Create(const ViewingConditions& conditions)
{
    return make(conditions, false);
}

std::unique_ptr<ColorAppearanceModel> ColorAppearanceModel::CreateStandard(const ViewingConditions& conditions)
{
    return make(conditions, true);
}

std::unique_ptr<ColorAppearanceModel> ColorAppearanceModel::make(const ViewingConditions& vc, bool standard)
{
    std::unique_ptr<ColorAppearanceModel> m(new (std::nothrow) ColorAppearanceModel());
    if (!m)
        return m;
    if (standard) {
        Matrix catInverse, hpeInverse;
        copy(kCat02, m->cat_);
        InvertMatrix3(kCat02, catInverse);
        InvertMatrix3(kHpe, hpeInverse);
        // The right-hand matrix acts first: adapted responses go back to XYZ, then on to the kHpe
        // space.
        multiply(kHpe, catInverse, m->catToHpe_);
        multiply(kCat02, hpeInverse, m->hpeToCat_);
        copy(catInverse, m->rgbToXyz_);
    } else {
        copy(kCat, m->cat_);
        copy(kCatToHpe, m->catToHpe_);
        copy(kHpeToCat, m->hpeToCat_);
        // The reverse ends with the inverse of the forward matrix, not the
        // published inverse of the standard one: with that, neutral colour
        // settings moved every blue by up to 1.5 % (the Z response the
        // forward passes through came back as the standard third row).
        InvertMatrix3(kCat, m->rgbToXyz_);
    }
    switch (vc.surround) {
    case 2: m->F_ = 0.9, m->c_ = 0.59, m->Nc_ = 0.95; break;
    case 3: m->F_ = 0.8, m->c_ = 0.525, m->Nc_ = 0.8; break;
    case 4: m->F_ = 0.8, m->c_ = 0.41, m->Nc_ = 0.8; break;
    default: m->F_ = 1.0, m->c_ = 0.69, m->Nc_ = 1.0; break;
    }
    m->Yw_ = vc.whiteY;
    m->La_ = vc.La;
    m->Yb_ = vc.Yb;
    // With the default Yb 20 and white Y 100, n_ is 0.2, z_ about 1.927 and Nbb_ about 1.0003.
    // Both inputs must be above 0.
    m->n_ = vc.Yb / vc.whiteY;
    m->z_ = 1.48 + std::sqrt(m->n_);
    m->Nbb_ = m->Ncb_ = 0.725 * std::pow(1.0 / m->n_, 0.2);
    const double k = 1.0 / (5.0 * vc.La + 1.0);
    const double k4 = k * k * k * k;
    m->FL_ = 0.2 * k4 * 5.0 * vc.La + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * vc.La);
    m->D_ = vc.D;
    // Exactly -1 asks for a computed D. For La 4, fall is exp(-0.5) / 3.6 = 0.1685. An average
    // surround then gives 0.8315 either way, but a dim one gives 0.7484 in the standard chain and
    // 0.7315 in the other.
    if (vc.D == -1.0) {
        const double fall = (1.0 / 3.6) * std::exp((-vc.La - 42.0) / 92.0);
        m->D_ = standard ? m->F_ * (1.0 - fall) : m->F_ - fall;
    }
    // The white's own responses first: the adaptation of every colour,
    // the white's included, divides by them.
    const double white[3] = {vc.whiteX, vc.whiteY, vc.whiteZ};
    colorAppearanceModelApply(m->cat_, white, m->rgbw_);
    double rgbpa[3];
    // Needs rgbw_, D_, FL_ and Nbb_ already set. Aw_ becomes the divisor in Forward that puts the
    // white at J = 100.
    m->compress(vc.whiteX, vc.whiteY, vc.whiteZ, rgbpa, &m->Aw_);
    return m;
}

// Adapts the colour to the white, changes to the kHpe space and compresses each response. With D_
// = 1 the gain brings the white to Yw_ in all three channels. Black gives 0.1 three times, and the
// 0.305 then cancels 0.2 + 0.1 + 0.005, so *A is 0.
void ColorAppearanceModel::compress(double X, double Y, double Z, double rgbpa[3], double* A) const
{
    const double xyz[3] = {X, Y, Z};
    double rgb[3], rgbc[3], rgbp[3];
    colorAppearanceModelApply(cat_, xyz, rgb);
    for (int i = 0; i < 3; ++i)
        rgbc[i] = (Yw_ * D_ / rgbw_[i] + 1.0 - D_) * rgb[i];
    colorAppearanceModelApply(catToHpe_, rgbc, rgbp);
    for (int i = 0; i < 3; ++i) {
        const double p = rgbp[i];
        // The magnitude is compressed and the sign put back afterwards, since pow of a negative
        // base with a fractional exponent is not a number.
        const double t = std::pow(FL_ * std::fabs(p) / 100.0, 0.42);
        const double v = 400.0 * t / (t + 27.13);
        rgbpa[i] = p >= 0 ? v + 0.1 : 0.1 - v;
    }
    *A = (2.0 * rgbpa[0] + rgbpa[1] + rgbpa[2] / 20.0 - 0.305) * Nbb_;
}

// h is in degrees. The bracket stays between 2.8 and 4.8, so the result is not zero for positive
// Nc_ and Ncb_.
double ColorAppearanceModel::eccentricity(double h) const
{
    return (12500.0 / 13.0) * Nc_ * Ncb_ * (std::cos(h * kD2R + 2.0) + 3.8);
}

AppearanceCorrelates ColorAppearanceModel::Forward(double X, double Y, double Z) const
{
    double rgbpa[3], A;
    compress(X, Y, Z, rgbpa, &A);
    const double a = rgbpa[0] - 12.0 * rgbpa[1] / 11.0 + rgbpa[2] / 11.0;
    const double b = (rgbpa[0] + rgbpa[1] - 2.0 * rgbpa[2]) / 9.0;
    AppearanceCorrelates out;
    // atan covers only half a turn, so the signs of a and b choose the quadrant and keep h from 0
    // to below 360. For a = 1, b = -1, atan gives -45 and h becomes 315.
    if (a == 0)
        out.h = b == 0 ? 0.0 : (b > 0 ? 90.0 : 270.0);
    else if (a > 0)
        out.h = b > 0 ? kR2D * std::atan(b / a) : (b == 0 ? 0.0 : kR2D * std::atan(b / a) + 360.0);
    else
        out.h = kR2D * std::atan(b / a) + 180.0;
    const double e = eccentricity(out.h);
    out.J = 100.0 * std::pow(A / Aw_, c_ * z_);
    out.Q = (4.0 / c_) * std::sqrt(out.J / 100.0) * (Aw_ + 4.0) * std::pow(FL_, 0.25);
    const double t = e * std::sqrt(a * a + b * b) / (rgbpa[0] + rgbpa[1] + 1.05 * rgbpa[2]);
    out.C = std::pow(t, 0.9) * std::sqrt(out.J / 100.0) * std::pow(1.64 - std::pow(0.29, n_), 0.73);
    out.M = out.C * std::pow(FL_, 0.25);
    // Black has Q = 0, and the test avoids dividing by it.
    out.s = out.Q > 0 ? 100.0 * std::sqrt(out.M / out.Q) : 0.0;
    return out;
}

// Unwinds Forward from the end: s gives M (s = 50 means M is a quarter of Q), M gives C, C gives
// t, and J gives A. Hue and t then fix a and b, from which the three responses follow.
XYZColor ColorAppearanceModel::Reverse(double J, double s, double h) const
{
    const double fl4 = std::pow(FL_, 0.25);
    const double Q = (4.0 / c_) * std::sqrt(J / 100.0) * (Aw_ + 4.0) * fl4;
    const double M = (s / 100.0) * (s / 100.0) * Q;
    const double C = M / fl4;
    const double root = std::sqrt(J / 100.0) * std::pow(1.64 - std::pow(0.29, n_), 0.73);
    const double t = root > 0 ? std::pow(C / root, 1.0 / 0.9) : 0.0;
    const double e = eccentricity(h);
    const double A = Aw_ * std::pow(J / 100.0, 1.0 / (c_ * z_));
    const double p2 = A / Nbb_ + 0.305;
    const double p3 = 21.0 / 20.0;
    const double hr = h * kD2R;
    const double sn = std::sin(hr), cs = std::cos(hr);
    double a = 0, b = 0;
    // A colour without chroma has no hue direction: a = b = 0 (the division
    // by t below would be by zero).
    if (t > 0) {
        const double p1 = e / t;
        // Divides by the larger of sine and cosine, whose magnitude is at least about 0.707, so
        // hues near an axis stay stable. The other opponent value follows from b / a = tan h.
        if (std::fabs(sn) >= std::fabs(cs)) {
            const double p5 = p1 / sn;
            b = p2 * (2.0 + p3) * (460.0 / 1403.0)
                / (p5 + (2.0 + p3) * (220.0 / 1403.0) * (cs / sn) - 27.0 / 1403.0 + p3 * (6300.0 / 1403.0));
            a = b * cs / sn;
        } else {
            const double p4 = p1 / cs;
            a = p2 * (2.0 + p3) * (460.0 / 1403.0)
                / (p4 + (2.0 + p3) * (220.0 / 1403.0) - (27.0 / 1403.0 - p3 * (6300.0 / 1403.0)) * (sn / cs));
            b = a * sn / cs;
        }
    }
    // Solves the equations for A, a and b for the three responses. For black p2 is 0.305 and a = b
    // = 0, so each is 460 * 0.305 / 1403 = 0.1, which the next loop turns into 0.
    const double rgbpa[3] = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                             (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                             (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    double rgbp[3], rgbc[3], rgb[3];
    for (int i = 0; i < 3; ++i) {
        const double q = rgbpa[i] - 0.1;
        const double aq = std::fabs(q);
        // Inverts the compression curve, which holds only while aq is below 400.
        const double v = (100.0 / FL_) * std::pow(27.13 * aq / (400.0 - aq), 1.0 / 0.42);
        rgbp[i] = q >= 0 ? v : -v;
    }
    colorAppearanceModelApply(hpeToCat_, rgbp, rgbc);
    for (int i = 0; i < 3; ++i) {
        // Some J, s and h ask for a negative response; it is cut to 0 before the adaptation gain
        // is divided out.
        rgbc[i] = std::fmax(rgbc[i], 0.0);
        rgb[i] = rgbc[i] / (Yw_ * D_ / rgbw_[i] + 1.0 - D_);
    }
    double xyz[3];
    colorAppearanceModelApply(rgbToXyz_, rgb, xyz);
    return {xyz[0], xyz[1], xyz[2]};
}

} // namespace develop
