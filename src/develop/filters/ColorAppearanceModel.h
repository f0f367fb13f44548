#pragma once

#include <memory>

namespace develop {

// The viewing conditions of a colour appearance model.  surround: 1 average,
// 2 dim, 3 dark, 4 cut-sheet, anything else average; D -1 computes the
// degree of adaptation from La and the surround.
struct ViewingConditions {
    double whiteX = 95.047, whiteY = 100.0, whiteZ = 108.883;
    double Yb = 20.0;
    double La = 4.0;
    int surround = 1;
    double D = 1.0;
};

struct AppearanceCorrelates {
    double J = 0, C = 0, h = 0, Q = 0, M = 0, s = 0;
};

struct XYZColor {
    double X = 0, Y = 0, Z = 0;
};

// The inverse of a 3 x 3 matrix (rows applied to column vectors).
void InvertMatrix3(const double m[3][3], double out[3][3]);

// A colour appearance model in which the develop colour work adjusts hue,
// saturation and lightness: the CIECAM02 chain, except that the forward
// adaptation matrix passes Z through as its third response, the forward
// gives six correlates and the reverse starts from lightness, saturation and
// hue.  The reverse undoes the forward exactly (its last step inverts the
// forward's adaptation matrix), so neutral settings keep every colour.
// Read-only after Create; any number of threads may use one model.
class ColorAppearanceModel {
public:
    // Null when the record cannot be made.
    static std::unique_ptr<ColorAppearanceModel> Create(const ViewingConditions& conditions);
    // The unchanged CIECAM02 chain (standard adaptation matrix both ways),
    // for comparison with published values.
    static std::unique_ptr<ColorAppearanceModel> CreateStandard(const ViewingConditions& conditions);

    AppearanceCorrelates Forward(double X, double Y, double Z) const;
    XYZColor Reverse(double J, double s, double h) const;

    double GetD() const { return D_; }
    double GetFL() const { return FL_; }
    double GetAw() const { return Aw_; }

private:
    ColorAppearanceModel() = default;
    static std::unique_ptr<ColorAppearanceModel> make(const ViewingConditions& conditions, bool standard);
    // Forward steps 1 to 4: the compressed responses and the achromatic one.
    void compress(double X, double Y, double Z, double rgbpa[3], double* A) const;
    double eccentricity(double h) const;

    double cat_[3][3] = {};
    double catToHpe_[3][3] = {};
    double hpeToCat_[3][3] = {};
    double rgbToXyz_[3][3] = {};
    double Yw_ = 100, La_ = 4, Yb_ = 20, D_ = 1;
    double F_ = 1, c_ = 0.69, Nc_ = 1;
    double n_ = 0.2, Nbb_ = 1, Ncb_ = 1, z_ = 1.9, FL_ = 1;
    double rgbw_[3] = {1, 1, 1};
    double Aw_ = 1;
};

} // namespace develop
