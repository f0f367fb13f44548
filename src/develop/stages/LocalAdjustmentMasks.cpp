/*
 * Finds the mask samples that belong to an image pixel, sums the local adjustments they ask for,
 * and supplies the exposure arithmetic and overlay blending that go with them. CollectTuningMasks
 * sorts usable masks by kind into MaskEntries; for a pixel, MaskPlacement gives the row and column
 * in each mask and MaskSum adds the weighted amounts. LocalExposureTable keeps the results of
 * ExposeLevel for 8-bit levels, so that they are recomputed only when its inputs change.
 */
#include "develop/stages/LocalAdjustmentMasks.h"

#include "gfx/Parallel.h"
#include "pimage/BlendModes.h"
#include "pimage/RightAngleTransforms.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace develop {

// Scale is image pixels per mask pixel and must not be zero. An offset that would leave the mask
// is dropped, not cut short. With scale 2, no offset and 100 mask rows, image row 31 becomes 15
// and reads stored row 84.
const std::uint8_t* MaskPlacement::Row(const pimage::CDIB* mask, int imageRow) const
{
    const int h = mask->GetHeight();
    int r = int(std::trunc(imageRow / scale));
    if (offsetY != 0 && r + offsetY < h && (!positiveRowsOnly || r + offsetY > 0))
        r += offsetY;
    r = std::clamp(r, 0, h - 1);
    // Masks are kept top-down whatever the order of the image rows.
    return mask->GetRow(h - 1 - r);
}

int MaskPlacement::Column(const pimage::CDIB* mask, int x) const
{
    const int w = mask->GetWidth();
    // Columns round to nearest where rows truncate; in the default rounding mode ties go to the
    // even column, so at scale 2 both x = 3 and x = 5 give column 2.
    int col = int(std::nearbyint(x / scale));
    if (offsetX != 0 && col + offsetX < w && col + offsetX > 0)
        col += offsetX;
    return std::clamp(col, 0, w - 1);
}

// Needs one row pointer per mask, in the order of the entries. Overlapping masks add up without a
// limit: a sample of 51 with amount 2 contributes 0.4.
double MaskSum(const MaskEntries& e, const std::vector<const std::uint8_t*>& rows, int x, const MaskPlacement& place)
{
    double sum = 0;
    for (std::size_t i = 0; i < e.masks.size(); ++i) {
        const int m = rows[i][place.Column(e.masks[i], x)];
        if (m != 0)
            sum += m * e.amounts[i] / 255.0;
    }
    return sum;
}

namespace {

// Masks and amounts are pushed in pairs to keep their indexes equal. The entries hold plain
// pointers, so the mask sets must outlive them.
template <typename List>
void appendList(const List& list, MaskEntries* out)
{
    for (std::size_t i = 0; i < list.masks.size() && i < list.values.size(); ++i)
        if (!list.masks[i].IsEmpty() && list.masks[i]->GetBitCount() == 8) {
            out->masks.push_back(list.masks[i].Get());
            out->amounts.push_back(double(list.values[i]));
        }
}

} // namespace

// Appends to out without clearing it, so entries of the same kind from all three sets end up in
// one list. A null set is skipped.
void CollectTuningMasks(const pimage::CAdjustmentMaskSet* const sets[3], const bool wanted[3][kMaskKinds],
                        MaskEntries out[kMaskKinds])
{
    using Item = pimage::CAdjustmentMaskItem;
    for (int s = 0; s < 3; ++s) {
        if (!sets[s])
            continue;
        const pimage::CAdjustmentMaskSet& set = *sets[s];
        if (wanted[s][kExposureMasks]) {
            pimage::CAdjustmentMaskListD list;
            pimage::CollectAdjustmentMasks(set, &Item::Exposure, &list);
            appendList(list, &out[kExposureMasks]);
        }
        if (wanted[s][kFillMasks]) {
            pimage::CAdjustmentMaskListD list;
            pimage::CollectAdjustmentMasks(set, &Item::FillLight, &list);
            appendList(list, &out[kFillMasks]);
        }
        if (wanted[s][kContrastMasks]) {
            pimage::CAdjustmentMaskList list;
            pimage::CollectAdjustmentMasks(set, &Item::Contrast, &list);
            appendList(list, &out[kContrastMasks]);
        }
        if (wanted[s][kSaturationMasks]) {
            pimage::CAdjustmentMaskList list;
            pimage::CollectAdjustmentMasks(set, &Item::Saturation, &list);
            appendList(list, &out[kSaturationMasks]);
        }
    }
}

// Returns a borrowed pointer, or null when no valid item is soloed, the set is inactive or the
// mask is not an 8-bit picture.
const pimage::CDIB* SoloMask(const pimage::CAdjustmentMaskSet& brushes)
{
    const int solo = brushes.SoloItem;
    if (solo < 0 || solo >= int(brushes.Items.size()) || !brushes.IsActive())
        return nullptr;
    const pimage::CDIBRef& mask = brushes.Items[std::size_t(solo)].Mask;
    return !mask.IsEmpty() && mask->GetBitCount() == 8 ? mask.Get() : nullptr;
}

// A picture 3000 wide over masks 1500 wide gives 2. Without a usable mask size the scale is 1, so
// it can be divided by.
double TuningMaskScale(const pimage::CAdjustmentMaskSets& settings, int width)
{
    pimage::SIZE size;
    if (!pimage::GetAdjustmentMaskSize(&settings, pimage::CAdjustmentMaskSet::kTuning, &size) || size.cx <= 0 ||
        size.cy <= 0)
        return 1.0;
    return double(width) / size.cx;
}

// Full coverage of 255 gives 38550 of 65535, the same share as 150 of 255 in the 24-bit version.
void BlendOverlay64(std::uint16_t* rgbx, int b, const std::uint16_t colour[4])
{
    if (b != 0)
        pimage::BlendPixel64(rgbx, colour, int(std::trunc(b * 38550.0 / 255)), pimage::BlendNormal,
                             pimage::AlphaColourOnly);
}

void BlendOverlay24(std::uint8_t* bgr, int b, const std::uint8_t colour[3])
{
    if (b != 0)
        pimage::BlendPixel24(bgr, colour, b * 150 / 255, pimage::BlendNormal);
}

void ClearPicture(pimage::CDIB& picture)
{
    // Bits are rounded up to whole bytes, so ten 1-bit pixels clear two bytes.
    const std::size_t bytes = (std::size_t(picture.GetWidth()) * std::size_t(picture.GetBitCount()) + 7) / 8;
    for (int y = 0; y < picture.GetHeight(); ++y)
        std::memset(picture.GetRow(y), 0, bytes);
}

double FastExp2(double e)
{
    // Zero is answered apart because the formula below would give about 0.97 for it, not 1.
    if (e == 0)
        return 1.0;
    const std::int64_t high = std::int64_t(std::trunc(1109377.0 * e + 1072632447.0));
    const std::uint64_t bits = std::uint64_t(high) << 32;
    double out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

double ExposeLevel(double x, double highlight, double gain)
{
    // The logarithmic curve keeps 0 and 1 in place and lowers what lies between. For x = 0.5 it
    // gives about 0.148, so a highlight of 1 moves x three tenths of the way there, to about
    // 0.394. The level must stay below 1 / 0.99 for the logarithm to exist.
    if (highlight > 0)
        x += ((std::log((0.01 - 1) * x + 1) * (-1 / std::log(100.0))) - x) * highlight * 0.3;
    if (gain != 1)
        x = pimage::ApplyLogGainCurve(x, gain);
    return x;
}

// The returned table is indexed by level * 256 + exposure step. It is a reference to the member,
// so a later call with another highlight or palette overwrites it. A palette must have 256
// entries.
const std::vector<std::uint16_t>& LocalExposureTable::Ensure(double highlight, const pimage::RGBQUAD* palette)
{
    std::vector<std::uint8_t> greens;
    if (palette) {
        greens.resize(256);
        for (int i = 0; i < 256; ++i)
            greens[std::size_t(i)] = palette[i].rgbGreen;
    }
    // A palette picture after a plain one (or another palette) must not read
    // the levels of the first.
    if (!m_table.empty() && (std::abs(m_key - highlight) > 1e-4 || greens != m_paletteGreens))
        m_table.clear();
    if (!m_table.empty())
        return m_table;
    m_table.assign(256 * 256, 0);
    const std::uint8_t* g = greens.empty() ? nullptr : greens.data();
    gfx::followUsableProcessors();
#pragma omp parallel for schedule(static)
    for (int v = 0; v < 256; ++v) {
        const double x = (g ? g[v] : v) / 256.0;
        std::uint16_t* row = m_table.data() + std::size_t(v) * 256;
        for (int s = 0; s < 256; ++s) {
            // Steps are 10 / 256 of a stop from -5, so step 128 is a gain of 1. There, without
            // highlight or palette, level 100 stays 100; brighter results may exceed 255, which is
            // why entries are 16-bit.
            const double y = ExposeLevel(x, highlight, std::exp2(-5 + s * 0.0390625));
            row[s] = std::uint16_t(std::clamp(std::trunc(y * 256 + 0.5), 0.0, 65535.0));
        }
    }
    m_key = highlight;
    m_paletteGreens = std::move(greens);
    ++m_builds;
    return m_table;
}

} // namespace develop
