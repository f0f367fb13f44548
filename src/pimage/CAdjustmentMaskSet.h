#pragma once

#include "pimage/CDIB.h"
#include "pimage/ClassicFilterParams.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace pimage {

// One local adjustment area: a greyscale mask and the amounts it applies.
struct CAdjustmentMaskItem {
    double Exposure = 0;
    double FillLight = 0;
    int Contrast = 0;
    int Saturation = 0;
    int Clarity = 0;
    int Sharpness = 0;   // detail sets: positive sharpens, negative softens
    int OtherAmount = 0; // no settings key fills it, yet it counts as an amount
    int Feathering = 30; // radial gradients
    int ShowOverlay = 0; // the preview shows this area's mask in the overlay colour
    CDIBRef Mask;        // empty: the area has no mask
    int Enabled = 0;
    int Active = 0;
    std::vector<QString> Strokes;
};

// The kinds of amount HasAdjustment asks about.
enum AdjustmentKind {
    kAnyAdjustment = 0,
    kExposureAdjustment = 1,
    kFillLightAdjustment = 2,
    kContrastAdjustment = 3,
    kSaturationAdjustment = 4,
    kClarityAdjustment = 5,
    kSharpnessAdjustment = 6,
    kSharpenAdjustment = 7,
    kSoftenAdjustment = 8,
    kOtherAdjustment = 9,
};

// One set of local adjustment areas (brushes, linear or radial gradients of
// the tuning or the detail group).  It always holds kItemCount areas.
class CAdjustmentMaskSet {
public:
    static constexpr int kItemCount = 7;
    enum Kind { kBrushes = 2, kGradients = 3, kRadialGradients = 4 };
    enum Group { kTuning = 2, kDetail = 3 };

    CAdjustmentMaskSet();
    CAdjustmentMaskSet(int maskKind, int maskGroup);

    // Not active, version 9, overlay red; masks released, areas switched off
    // and their strokes removed (the amounts stay).  Kind and group stay.
    void Reset();

    // Dropped when the index is outside the areas.
    void AddStroke(int item, const QString& text);

    // Masks, Enabled, Feathering and ShowOverlay take no part.
    bool IsEqual(const CAdjustmentMaskSet& other) const;
    bool operator==(const CAdjustmentMaskSet& other) const { return IsEqual(other); }

    // Active, with an area that counts (mask, Active and Enabled), and some
    // amount to apply or an area to show.
    bool IsActive() const;
    // Over the areas with a mask and Active (Enabled is not looked at).
    bool HasAdjustment(int kind) const;
    // The first area a preview shows, -1 when none (or the set is off).
    int FirstOverlayIndex() const;
    // Turns the masks by -angle degrees when the set is active and its masks
    // await turning (MaskState 1); otherwise releases them.  False only when
    // a turn fails, the areas before it handled.
    bool RotateMasks(int angle);

    std::vector<CAdjustmentMaskItem> Items;
    unsigned Active = 0;
    int Version = 9;
    std::uint32_t OverlayColor = 255; // red, green, blue in the low bytes
    int MaskKind = 0;
    int MaskGroup = 0;
    int MaskState = 0;
    int Reserved = 3;
    // What a brush editor's preview asks of the tone work: the area whose
    // painted part alone is worked on (-1 none), the rectangle the work is
    // limited to (empty: the caller's), and the quicker power of two for the
    // clip level of local exposure.  Set by the caller, never read from a
    // settings document and not compared.
    int SoloItem = -1;
    RECT Rect{};
    int FastLocalExposure = 0;

private:
    bool counts(const CAdjustmentMaskItem& item) const;
};

// What a collector hands a stage: the masks of the areas that take part and
// one amount each (none for the mask-only collectors).
template <typename Value>
struct CAdjustmentMaskListOf {
    void FreeMaskImages() { masks.clear(); }
    int count = 0;
    std::vector<CDIBRef> masks;
    std::vector<Value> values;
};
using CAdjustmentMaskList = CAdjustmentMaskListOf<int>;
using CAdjustmentMaskListD = CAdjustmentMaskListOf<double>;

// Fills the list with the masks of the areas that have one and are Active,
// in area order, and the field of each; Count 0 and nothing held when there
// is none.  Without a list nothing happens.
void CollectAdjustmentMasks(const CAdjustmentMaskSet& set, CAdjustmentMaskList* list);
void CollectAdjustmentMasks(const CAdjustmentMaskSet& set, int CAdjustmentMaskItem::*field, CAdjustmentMaskList* list);
void CollectAdjustmentMasks(const CAdjustmentMaskSet& set, double CAdjustmentMaskItem::*field,
                            CAdjustmentMaskListD* list);

} // namespace pimage
