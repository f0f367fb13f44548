/*
 * Treats the six mask sets as one unit for reset and comparison, and answers per group, tuning or
 * detail, what a filter or preview needs. Overlay queries turn the caller's flags into an array of
 * three set pointers and share overlayMask. The collectors at the end reach the sets through
 * AdjustmentMaskSetsOf, which relies on the settings record having this class as its first base,
 * and pass each detail area's Sharpness on with its mask.
 */
#include "pimage/CAdjustmentMaskSets.h"

namespace pimage {

CAdjustmentMaskSets::CAdjustmentMaskSets() = default;

void CAdjustmentMaskSets::ResetMaskSets()
{
    std::vector<CAdjustmentMaskSet*> sets;
    CollectMaskSets(&sets);
    for (CAdjustmentMaskSet* set : sets)
        set->Reset();
}

// Compares the sets alone; detailBrushActive and the two regions take no part.
bool CAdjustmentMaskSets::MaskSetsEqual(const CAdjustmentMaskSets& other) const
{
    return m_tuningBrushes.IsEqual(other.m_tuningBrushes) && m_tuningGradients.IsEqual(other.m_tuningGradients)
           && m_tuningRadialGradients.IsEqual(other.m_tuningRadialGradients)
           && m_detailBrushes.IsEqual(other.m_detailBrushes) && m_detailGradients.IsEqual(other.m_detailGradients)
           && m_detailRadialGradients.IsEqual(other.m_detailRadialGradients);
}

// Appends without clearing the list. The pointers refer to members of this object, so they must
// not outlive it.
void CAdjustmentMaskSets::CollectMaskSets(std::vector<CAdjustmentMaskSet*>* list)
{
    if (!list)
        return;
    for (CAdjustmentMaskSet* set : {&m_tuningBrushes, &m_tuningGradients, &m_tuningRadialGradients, &m_detailBrushes,
                                    &m_detailGradients, &m_detailRadialGradients})
        list->push_back(set);
}

bool CAdjustmentMaskSets::AnyTuningSetActive() const
{
    return m_tuningBrushes.IsActive() || m_tuningGradients.IsActive() || m_tuningRadialGradients.IsActive();
}

// Asks for no mask, so it can be true where IsActive of the same set is false, for instance before
// masks have been made.
bool CAdjustmentMaskSets::HasEnabledDetailArea() const
{
    for (const CAdjustmentMaskSet* set : {&m_detailBrushes, &m_detailGradients, &m_detailRadialGradients}) {
        if (!set->Active)
            continue;
        for (const CAdjustmentMaskItem& item : set->Items)
            if (item.Enabled && item.Active)
                return true;
    }
    return false;
}

// Entries of sets may be null for sets not chosen. bgr needs room for three values and rgb16 for
// four; both stay untouched when no mask is found or either pointer is null.
CDIBRef CAdjustmentMaskSets::overlayMask(const CAdjustmentMaskSet* const sets[3], std::uint8_t* bgr,
                                         std::uint16_t* rgb16) const
{
    CDIBRef mask;
    for (int i = 0; i < 3; ++i) {
        if (!sets[i])
            continue;
        const int index = sets[i]->FirstOverlayIndex();
        // No break here: a later set overrides an earlier one, so with overlay areas in both
        // brushes and radial gradients the radial mask is returned.
        if (index >= 0)
            mask = sets[i]->Items[std::size_t(index)].Mask;
    }
    if (!mask.IsEmpty() && bgr && rgb16) {
        // The tuning brushes' colour serves the detail group as well. The default 255 gives red
        // 255, thus bgr 0, 0, 255 and rgb16 65280, 0, 0, 0.
        const std::uint32_t colour = m_tuningBrushes.OverlayColor;
        const std::uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
        bgr[0] = blue;
        bgr[1] = green;
        bgr[2] = red;
        // Multiplying by 256 moves the byte into the high half, so the largest value is 255 * 256
        // = 65280, not 65535.
        rgb16[0] = std::uint16_t(red * 256);
        rgb16[1] = std::uint16_t(green * 256);
        rgb16[2] = std::uint16_t(blue * 256);
        rgb16[3] = 0;
    }
    return mask;
}

CDIBRef CAdjustmentMaskSets::GetTuningOverlayMask(bool brushes, bool gradients, bool radial, std::uint8_t* bgr,
                                                  std::uint16_t* rgb16) const
{
    const CAdjustmentMaskSet* const sets[3] = {brushes ? &m_tuningBrushes : nullptr,
                                               gradients ? &m_tuningGradients : nullptr,
                                               radial ? &m_tuningRadialGradients : nullptr};
    return overlayMask(sets, bgr, rgb16);
}

CDIBRef CAdjustmentMaskSets::GetDetailOverlayMask(bool brushes, bool gradients, bool radial, std::uint8_t* bgr,
                                                  std::uint16_t* rgb16) const
{
    const CAdjustmentMaskSet* const sets[3] = {brushes ? &m_detailBrushes : nullptr,
                                               gradients ? &m_detailGradients : nullptr,
                                               radial ? &m_detailRadialGradients : nullptr};
    return overlayMask(sets, bgr, rgb16);
}

namespace {

bool chosen(const CAdjustmentMaskSet& set)
{
    return set.Active && set.IsActive();
}

} // namespace

// Passes no outputs, so just the mask lookup runs and no colour is written.
bool CAdjustmentMaskSets::HasTuningOverlay() const
{
    return !GetTuningOverlayMask(chosen(m_tuningBrushes), chosen(m_tuningGradients), chosen(m_tuningRadialGradients),
                                 nullptr, nullptr)
                .IsEmpty();
}

bool CAdjustmentMaskSets::HasDetailOverlay() const
{
    return !GetDetailOverlayMask(chosen(m_detailBrushes), chosen(m_detailGradients), chosen(m_detailRadialGradients),
                                 nullptr, nullptr)
                .IsEmpty();
}

// Leaves size unwritten whenever it returns false, so callers must check the result before using
// it.
bool GetAdjustmentMaskSize(const CAdjustmentMaskSets* settings, int group, SIZE* size)
{
    if (!settings || !size)
        return false;
    const CAdjustmentMaskSet* sets[3] = {};
    if (group == CAdjustmentMaskSet::kTuning) {
        sets[0] = &settings->m_tuningBrushes;
        sets[1] = &settings->m_tuningGradients;
        sets[2] = &settings->m_tuningRadialGradients;
    } else if (group == CAdjustmentMaskSet::kDetail) {
        sets[0] = &settings->m_detailBrushes;
        sets[1] = &settings->m_detailGradients;
        sets[2] = &settings->m_detailRadialGradients;
    } else {
        // Returning here for other groups keeps the null entries of sets from being dereferenced
        // in the loop below.
        return false;
    }
    for (const CAdjustmentMaskSet* set : sets) {
        if (!set->IsActive())
            continue;
        // The measured area need not be Enabled: IsActive vouches for some area of the set, and
        // the first Active one with a mask gives the size.
        for (const CAdjustmentMaskItem& item : set->Items)
            if (!item.Mask.IsEmpty() && item.Active) {
                *size = SIZE{item.Mask->GetWidth(), item.Mask->GetHeight()};
                return true;
            }
    }
    return false;
}

// With null settings the list is not even cleared, so a reused list keeps its earlier masks; with
// settings it is always refilled from empty. The first parameter is ignored. The two collectors
// below work the same way.
void CollectDetailBrushMasks(void*, const CDevelopParams* settings, CAdjustmentMaskList* list)
{
    if (const CAdjustmentMaskSets* s = AdjustmentMaskSetsOf(settings))
        CollectAdjustmentMasks(s->m_detailBrushes, &CAdjustmentMaskItem::Sharpness, list);
}

void CollectDetailGradientMasks(void*, const CDevelopParams* settings, CAdjustmentMaskList* list)
{
    if (const CAdjustmentMaskSets* s = AdjustmentMaskSetsOf(settings))
        CollectAdjustmentMasks(s->m_detailGradients, &CAdjustmentMaskItem::Sharpness, list);
}

void CollectDetailRadialGradientMasks(void*, const CDevelopParams* settings, CAdjustmentMaskList* list)
{
    if (const CAdjustmentMaskSets* s = AdjustmentMaskSetsOf(settings))
        CollectAdjustmentMasks(s->m_detailRadialGradients, &CAdjustmentMaskItem::Sharpness, list);
}

} // namespace pimage
