#pragma once

#include "pimage/ClassicFilterParams.h"
#include "pimage/DevelopFilterParams.h"

#include <cstdint>
#include <vector>

namespace pimage {

// The least of the develop settings that the filters here read: the three
// detail mask sets with their regions and overlay colour, and the noise
// reduction's pyramid levels.  The develop engine fills it.
class CAdjustmentMaskSet {
public:
    struct Item {
        int enabled = 1;
        CDIBRef mask;   // 8-bit grey, the set's mask size
        int amount = 0; // sharpness amount, -100 .. 100
        bool selected = false;
    };
    bool IsActive() const;

    int enabled = 0;
    std::vector<Item> items;
};

class CAdjustmentMaskList {
public:
    void FreeMaskImages() { masks.clear(); }
    int count = 0;
    std::vector<CDIBRef> masks;
    std::vector<int> values;
};

class CDevelopParams {
public:
    CDevelopParams();
    // The selected item's mask of each asked set, a later set replacing an
    // earlier one (brushes, gradients, radial gradients); the overlay colour
    // is written only when a mask is returned.
    CDIBRef MergeDetailMasks(bool brushes, bool gradients, bool radial, std::uint8_t overlayBgr[3],
                             std::uint16_t overlay64[4]) const;

    CAdjustmentMaskSet detailBrushes;
    CAdjustmentMaskSet detailGradients;
    CAdjustmentMaskSet detailRadialGradients;
    int detailBrushActive = 0;
    RECT detailMaskRegion;        // mask-space region of the detail brushes
    RECT detailDestinationRegion; // destination region of the detail brushes
    std::uint8_t overlayColor[3] = {255, 0, 0}; // red, green, blue

    struct NoiseReduction {
        NoiseReduction();
        void Reset();
        CPyramidLevelSettings luminance[4];
        CPyramidLevelSettings chroma[4];
    } noiseReduction;
};

void CollectDetailBrushMasks(void* context, const CDevelopParams* settings, CAdjustmentMaskList* list);
void CollectDetailGradientMasks(void* context, const CDevelopParams* settings, CAdjustmentMaskList* list);
void CollectDetailRadialGradientMasks(void* context, const CDevelopParams* settings, CAdjustmentMaskList* list);
// The common size of the detail masks; 0, 0 when there is none.
void CollectAdjustmentMaskSets(int group, const CDevelopParams* settings, SIZE* size);

} // namespace pimage
