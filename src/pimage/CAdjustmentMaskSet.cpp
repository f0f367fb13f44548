/*
 * Keeps one set of local adjustment areas and answers which of them matter to rendering, preview
 * and comparison. Two tests recur: counts() wants a mask, Active and Enabled, while HasAdjustment
 * and the collectors ignore Enabled. The set's own Active switch gates the queries but not the
 * collectors, so their callers must check it themselves. MaskState records whether the masks still
 * await turning, and RotateMasks uses it up.
 */
#include "pimage/CAdjustmentMaskSet.h"

#include "pimage/ResizeDIB.h"

#include <cmath>

namespace pimage {

CAdjustmentMaskSet::CAdjustmentMaskSet() : Items(kItemCount) {}

CAdjustmentMaskSet::CAdjustmentMaskSet(int maskKind, int maskGroup)
    : Items(kItemCount), MaskKind(maskKind), MaskGroup(maskGroup)
{
}

void CAdjustmentMaskSet::Reset()
{
    // Brings the number of areas back to kItemCount; areas already there keep their amounts,
    // Feathering and ShowOverlay.
    Items.resize(kItemCount);
    for (CAdjustmentMaskItem& item : Items) {
        item.Mask.Reset();
        item.Enabled = 0;
        item.Active = 0;
        item.Strokes.clear();
    }
    Active = 0;
    Version = 9;
    OverlayColor = 255;
    MaskState = 0;
    Reserved = 3;
    SoloItem = -1;
    Rect = RECT{};
    FastLocalExposure = 0;
}

void CAdjustmentMaskSet::AddStroke(int item, const QString& text)
{
    // The size is cast to int so that a negative index is compared as signed and rejected.
    if (item >= 0 && item < int(Items.size()))
        Items[std::size_t(item)].Strokes.push_back(text);
}

// Amounts held as integers must match exactly, while Exposure and FillLight may differ by less
// than 1e-5: 0.5 equals 0.500005 but not 0.50002. The negated comparison makes NaN unequal, even
// to itself. MaskKind, MaskGroup and MaskState are not compared.
bool CAdjustmentMaskSet::IsEqual(const CAdjustmentMaskSet& other) const
{
    if (Active != other.Active || Version != other.Version || OverlayColor != other.OverlayColor
        || Items.size() != other.Items.size())
        return false;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const CAdjustmentMaskItem& a = Items[i];
        const CAdjustmentMaskItem& b = other.Items[i];
        if (a.Active != b.Active || a.Contrast != b.Contrast || a.Saturation != b.Saturation || a.Clarity != b.Clarity
            || a.Sharpness != b.Sharpness || a.OtherAmount != b.OtherAmount)
            return false;
        if (!(std::fabs(a.Exposure - b.Exposure) < 1e-5) || !(std::fabs(a.FillLight - b.FillLight) < 1e-5))
            return false;
        if (a.Strokes != b.Strokes)
            return false;
    }
    return true;
}

bool CAdjustmentMaskSet::counts(const CAdjustmentMaskItem& item) const
{
    return !item.Mask.IsEmpty() && item.Active && item.Enabled;
}

bool CAdjustmentMaskSet::IsActive() const
{
    if (!Active)
        return false;
    bool counting = false, overlay = false;
    for (const CAdjustmentMaskItem& item : Items)
        if (counts(item)) {
            counting = true;
            overlay = overlay || item.ShowOverlay;
        }
    // An area to show is enough even with all amounts at zero. The amount may also come from
    // another area than the counting one, since HasAdjustment accepts areas that are not Enabled.
    return counting && (overlay || HasAdjustment(kAnyAdjustment));
}

// One matching area is enough. A Sharpness of -15 meets the any, sharpness and soften kinds but
// not sharpen; an unknown kind gives false.
bool CAdjustmentMaskSet::HasAdjustment(int kind) const
{
    if (!Active)
        return false;
    for (const CAdjustmentMaskItem& item : Items) {
        if (item.Mask.IsEmpty() || !item.Active)
            continue;
        bool met = false;
        switch (kind) {
        case kAnyAdjustment:
            met = item.Exposure != 0 || item.FillLight != 0 || item.Contrast || item.Saturation || item.Clarity
                  || item.Sharpness || item.OtherAmount;
            break;
        case kExposureAdjustment: met = item.Exposure != 0; break;
        case kFillLightAdjustment: met = item.FillLight != 0; break;
        case kContrastAdjustment: met = item.Contrast != 0; break;
        case kSaturationAdjustment: met = item.Saturation != 0; break;
        case kClarityAdjustment: met = item.Clarity != 0; break;
        case kSharpnessAdjustment: met = item.Sharpness != 0; break;
        case kSharpenAdjustment: met = item.Sharpness > 0; break;
        case kSoftenAdjustment: met = item.Sharpness < 0; break;
        case kOtherAdjustment: met = item.OtherAmount != 0; break;
        default: break;
        }
        if (met)
            return true;
    }
    return false;
}

int CAdjustmentMaskSet::FirstOverlayIndex() const
{
    if (!Active)
        return -1;
    for (std::size_t i = 0; i < Items.size(); ++i)
        if (counts(Items[i]) && Items[i].ShowOverlay)
            return int(i);
    return -1;
}

// A completed turn sets MaskState to 0, so a second call releases the masks unless the state has
// been set to 1 again. Areas that do not count lose their masks instead of being turned.
bool CAdjustmentMaskSet::RotateMasks(int angle)
{
    if (!IsActive() || MaskState != 1) {
        for (CAdjustmentMaskItem& item : Items)
            item.Mask.Reset();
        MaskState = 0;
        return true;
    }
    for (CAdjustmentMaskItem& item : Items) {
        if (!counts(item)) {
            item.Mask.Reset();
        } else {
            CDIBRef turned = RotateDIB(item.Mask, -angle, nullptr, nullptr, 0.0, 1.0);
            // The result is checked before it replaces the mask, so a failed turn leaves this
            // area's mask and the later ones as they were.
            if (turned.IsEmpty())
                return false;
            item.Mask = turned;
        }
        MaskState = 0;
    }
    return true;
}

namespace {

// Shared body of the collectors: empties the list, then lets take add the amount right after each
// mask, so values[i] belongs to masks[i]. If only areas 1 and 4 qualify, count is 2 and index 1
// means area 4; the area numbers themselves are not kept.
template <typename List, typename Take>
void collect(const CAdjustmentMaskSet& set, List* list, Take take)
{
    if (!list)
        return;
    list->masks.clear();
    list->values.clear();
    list->count = 0;
    for (const CAdjustmentMaskItem& item : set.Items)
        if (!item.Mask.IsEmpty() && item.Active) {
            list->masks.push_back(item.Mask);
            take(item, list);
        }
    list->count = int(list->masks.size());
}

} // namespace

void CollectAdjustmentMasks(const CAdjustmentMaskSet& set, CAdjustmentMaskList* list)
{
    // The empty take leaves values without entries, so only masks and count may be read.
    collect(set, list, [](const CAdjustmentMaskItem&, CAdjustmentMaskList*) {});
}

void CollectAdjustmentMasks(const CAdjustmentMaskSet& set, int CAdjustmentMaskItem::*field, CAdjustmentMaskList* list)
{
    collect(set, list, [field](const CAdjustmentMaskItem& item, CAdjustmentMaskList* l) {
        l->values.push_back(item.*field);
    });
}

void CollectAdjustmentMasks(const CAdjustmentMaskSet& set, double CAdjustmentMaskItem::*field,
                            CAdjustmentMaskListD* list)
{
    collect(set, list, [field](const CAdjustmentMaskItem& item, CAdjustmentMaskListD* l) {
        l->values.push_back(item.*field);
    });
}

} // namespace pimage
