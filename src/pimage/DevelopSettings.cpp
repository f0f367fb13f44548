/*
 * Answers what filters ask of the develop settings: which detail masks apply, with what amounts,
 * at what size and under which overlay colour. The three Collect...Masks functions each pass one
 * mask set to the shared collect helper, while MergeDetailMasks works from the selected items
 * instead of the enabled ones. The noise reduction levels get their defaults here through
 * SetDefaultPyramidLevels.
 */
#include "pimage/DevelopSettings.h"

namespace pimage {

bool CAdjustmentMaskSet::IsActive() const
{
    if (!enabled)
        return false;
    // One item that is enabled, has a mask and has a nonzero amount is enough; an amount of 0
    // would change nothing.
    for (const Item& item : items)
        if (item.enabled && !item.mask.IsEmpty() && item.amount != 0)
            return true;
    return false;
}

CDevelopParams::CDevelopParams() = default;

CDevelopParams::NoiseReduction::NoiseReduction()
{
    for (auto* levels : {luminance, chroma})
        for (int i = 0; i < 4; ++i)
            levels[i] = CPyramidLevelSettings{};
    SetDefaultPyramidLevels(luminance, chroma);
}

void CDevelopParams::NoiseReduction::Reset()
{
    // Without the constructor's clearing step, the reserved values survive a reset.
    SetDefaultPyramidLevels(luminance, chroma);
}

CDIBRef CDevelopParams::MergeDetailMasks(bool brushes, bool gradients, bool radial, std::uint8_t overlayBgr[3],
                                         std::uint16_t overlay64[4]) const
{
    CDIBRef merged;
    const CAdjustmentMaskSet* sets[3] = {brushes ? &detailBrushes : nullptr, gradients ? &detailGradients : nullptr,
                                         radial ? &detailRadialGradients : nullptr};
    // Nothing is blended: each hit replaces the one before, so the last selected mask wins, within
    // a set as well as across sets.
    for (const CAdjustmentMaskSet* set : sets)
        if (set)
            for (const auto& item : set->items)
                if (item.selected && !item.mask.IsEmpty())
                    merged = item.mask;
    if (!merged.IsEmpty()) {
        if (overlayBgr)
            overlayBgr[0] = overlayColor[2], overlayBgr[1] = overlayColor[1], overlayBgr[2] = overlayColor[0];
        // Multiplying by 257 spreads 8 bits over 16 exactly: 255 becomes 65535 and 200 becomes
        // 51400. The order stays red, green, blue here, unlike the reversed 8-bit form.
        if (overlay64)
            for (int c = 0; c < 3; ++c)
                overlay64[c] = std::uint16_t(overlayColor[c] * 257);
        if (overlay64)
            overlay64[3] = 65535;
    }
    return merged;
}

namespace {

void collect(const CAdjustmentMaskSet& set, CAdjustmentMaskList* list)
{
    if (!list)
        return;
    // Clearing first lets a caller reuse a list. Afterwards masks[i] and values[i] belong to the
    // same item and count equals both lengths; items with amount 0 are included.
    list->masks.clear();
    list->values.clear();
    for (const auto& item : set.items)
        if (item.enabled && !item.mask.IsEmpty()) {
            list->masks.push_back(item.mask);
            list->values.push_back(item.amount);
        }
    list->count = int(list->masks.size());
}

} // namespace

void CollectDetailBrushMasks(void*, const CDevelopParams* s, CAdjustmentMaskList* list)
{
    // With null settings the list is left untouched, not emptied.
    if (s)
        collect(s->detailBrushes, list);
}

void CollectDetailGradientMasks(void*, const CDevelopParams* s, CAdjustmentMaskList* list)
{
    if (s)
        collect(s->detailGradients, list);
}

void CollectDetailRadialGradientMasks(void*, const CDevelopParams* s, CAdjustmentMaskList* list)
{
    if (s)
        collect(s->detailRadialGradients, list);
}

void CollectAdjustmentMaskSets(int, const CDevelopParams* s, SIZE* size)
{
    if (!size)
        return;
    *size = SIZE{};
    if (!s)
        return;
    // The first mask found stands for all, relying on the sets sharing one mask size; disabled
    // items count too.
    for (const CAdjustmentMaskSet* set : {&s->detailBrushes, &s->detailGradients, &s->detailRadialGradients})
        for (const auto& item : set->items)
            if (!item.mask.IsEmpty()) {
                *size = SIZE{item.mask->GetWidth(), item.mask->GetHeight()};
                return;
            }
}

} // namespace pimage
