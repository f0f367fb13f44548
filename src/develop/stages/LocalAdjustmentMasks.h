#pragma once

#include "pimage/CAdjustmentMaskSets.h"
#include "pimage/CDIB.h"

#include <cstdint>
#include <vector>

namespace develop {

// The masks of one kind of local amount and each mask's amount.
struct MaskEntries {
    std::vector<const pimage::CDIB*> masks;
    std::vector<double> amounts;
    bool empty() const { return masks.empty(); }
};

// The kinds the tone passes sum per pixel.
enum MaskKind { kExposureMasks, kFillMasks, kContrastMasks, kSaturationMasks, kMaskKinds };

// Where a picture pixel reads the masks: masks may be smaller than the
// picture (scale = picture width / mask width) and shifted by an offset
// that is only taken while it stays inside the mask.
struct MaskPlacement {
    double scale = 1.0;
    int offsetX = 0, offsetY = 0;
    // The ordinary pictures' rows take the offset only when the shifted
    // row is above 0, as the columns always do.
    bool positiveRowsOnly = false;

    // The row of a mask (kept top-down) for a top-down picture row.
    const std::uint8_t* Row(const pimage::CDIB* mask, int imageRow) const;
    int Column(const pimage::CDIB* mask, int x) const;
};

// The sum of amount x m / 255 over the masks of a kind at picture column
// x, rows[i] being the row of masks[i].
double MaskSum(const MaskEntries& e, const std::vector<const std::uint8_t*>& rows, int x, const MaskPlacement& place);

// Appends, for each of the three tuning sets given (null: skipped), the
// masks and amounts of the kinds asked for in wanted[set][kind].  Only
// 8-bit masks of areas that have a mask and are Active take part.
void CollectTuningMasks(const pimage::CAdjustmentMaskSet* const sets[3], const bool wanted[3][kMaskKinds],
                        MaskEntries out[kMaskKinds]);

// The mask byte of a solo area at a pixel, or null when there is no solo
// area with a mask: the brush set's SoloItem when the set takes part.
const pimage::CDIB* SoloMask(const pimage::CAdjustmentMaskSet& brushes);

// Picture width / width of the first mask of the tuning sets that take
// part; 1 without one.
double TuningMaskScale(const pimage::CAdjustmentMaskSets& settings, int width);

// An output pixel under the overlay mask byte b (0 leaves it): blended
// towards the overlay colour, at most 38550 of 65535 for 16-bit red,
// green, blue (the fourth word kept), 150 of 255 for 24-bit blue, green,
// red.
void BlendOverlay64(std::uint16_t* rgbx, int b, const std::uint16_t colour[4]);
void BlendOverlay24(std::uint8_t* bgr, int b, const std::uint8_t colour[3]);

// Sets every pixel of a new picture to 0: the pixels a solo area skips
// must not show what the picture's memory held before.
void ClearPicture(pimage::CDIB& picture);

// 2^e by the bit pattern of a double (its high word 1109377 e + 1072632447,
// 1 at e = 0): within 8 % of exp2 for |e| <= 1 and within 25 % over
// -5 .. +5 stops, good enough for a preview's clip level per pixel.
double FastExp2(double e);

// The 256 x 256 table of the ordinary pictures' local exposure: entry
// [v x 256 + s] is level v (0 .. 255, a palette's green when given)
// through the highlight curve and a gain of 2^(-5 + s / 25.6), on a scale
// of 256.  Built again only when the highlight amount moves by more than
// 1e-4 or the palette changes.
class LocalExposureTable {
public:
    const std::vector<std::uint16_t>& Ensure(double highlight, const pimage::RGBQUAD* palette);
    int Builds() const { return m_builds; }

private:
    std::vector<std::uint16_t> m_table;
    double m_key = 0;
    std::vector<std::uint8_t> m_paletteGreens;
    int m_builds = 0;
};

// One level x (0 .. 1) through the highlight recovery curve and an
// exposure gain (a gain of 1 leaves the curve alone).
double ExposeLevel(double x, double highlight, double gain);

} // namespace develop
