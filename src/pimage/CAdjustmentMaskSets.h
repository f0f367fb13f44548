#pragma once

#include "pimage/CAdjustmentMaskSet.h"

#include <cstdint>
#include <vector>

namespace pimage {

// The six local adjustment sets of the develop settings record, and what the
// filters of the image core ask of them.  The settings record of the develop
// engine derives from this class alone (its first and only base), so that a
// filter holding the record's forward-declared pointer reaches the masks
// through AdjustmentMaskSetsOf without knowing the record.
class CAdjustmentMaskSets : public CFilterParams {
public:
    CAdjustmentMaskSets();
    CAdjustmentMaskSets(const CAdjustmentMaskSets& other) = default;
    CAdjustmentMaskSets& operator=(const CAdjustmentMaskSets& other) = default;

    void ResetMaskSets();
    bool MaskSetsEqual(const CAdjustmentMaskSets& other) const;
    // The six sets in field order.
    void CollectMaskSets(std::vector<CAdjustmentMaskSet*>* list);

    bool AnyTuningSetActive() const;
    // A detail set that is active holds an area both Enabled and Active.
    bool HasEnabledDetailArea() const;
    // The mask of the first overlay area of the last chosen set that has one;
    // with both outputs given, the colour of the tuning brushes as blue,
    // green, red bytes and as 16-bit red, green, blue, 0.
    CDIBRef GetTuningOverlayMask(bool brushes, bool gradients, bool radial, std::uint8_t* bgr,
                                 std::uint16_t* rgb16) const;
    CDIBRef GetDetailOverlayMask(bool brushes, bool gradients, bool radial, std::uint8_t* bgr,
                                 std::uint16_t* rgb16) const;
    bool HasTuningOverlay() const;
    bool HasDetailOverlay() const;

    CAdjustmentMaskSet m_tuningBrushes{CAdjustmentMaskSet::kBrushes, CAdjustmentMaskSet::kTuning};
    CAdjustmentMaskSet m_tuningGradients{CAdjustmentMaskSet::kGradients, CAdjustmentMaskSet::kTuning};
    CAdjustmentMaskSet m_tuningRadialGradients{CAdjustmentMaskSet::kRadialGradients, CAdjustmentMaskSet::kTuning};
    CAdjustmentMaskSet m_detailBrushes{CAdjustmentMaskSet::kBrushes, CAdjustmentMaskSet::kDetail};
    CAdjustmentMaskSet m_detailGradients{CAdjustmentMaskSet::kGradients, CAdjustmentMaskSet::kDetail};
    CAdjustmentMaskSet m_detailRadialGradients{CAdjustmentMaskSet::kRadialGradients, CAdjustmentMaskSet::kDetail};

    // Where the detail brushes' masks sit when they cover only part of the
    // picture; the engine's entry sets them, the unsharp mask reads them.
    int detailBrushActive = 0;
    RECT detailMaskRegion;
    RECT detailDestinationRegion;

private:
    CDIBRef overlayMask(const CAdjustmentMaskSet* const sets[3], std::uint8_t* bgr, std::uint16_t* rgb16) const;
};

// The mask sets of a settings record; null for null.
inline const CAdjustmentMaskSets* AdjustmentMaskSetsOf(const CDevelopParams* settings)
{
    return reinterpret_cast<const CAdjustmentMaskSets*>(settings);
}

// Group 2 the tuning sets, 3 the detail sets: the size of the first mask of
// an Active area in the first set that IsActive (brushes, gradients, radial).
bool GetAdjustmentMaskSize(const CAdjustmentMaskSets* settings, int group, SIZE* size);

// The detail sets' masks with their sharpness, for the unsharp mask.
void CollectDetailBrushMasks(void* context, const CDevelopParams* settings, CAdjustmentMaskList* list);
void CollectDetailGradientMasks(void* context, const CDevelopParams* settings, CAdjustmentMaskList* list);
void CollectDetailRadialGradientMasks(void* context, const CDevelopParams* settings, CAdjustmentMaskList* list);

} // namespace pimage
