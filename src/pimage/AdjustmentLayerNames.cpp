#include "pimage/AdjustmentLayerNames.h"

#include "core/CMultiLanguage.h"

namespace pimage {

namespace {

struct NameRow {
    int kind;
    AdjustmentLayerNameText text;
};

constexpr const char* kFilter = "LibraryFilter";
constexpr const char* kAdvance = "LibraryAdvance";

// The texts the filter library shows for its items, by settings kind.
const NameRow kNames[] = {
    {1, {kFilter, "IDS_FILTER_EXPOSURE", "Exposure"}},
    {2, {kFilter, "IDS_FILTER_BLUR", "Blur"}},
    {9, {kFilter, "IDS_FILTER_BLACK_WHITE", "Black & White"}},
    {12, {kFilter, "IDS_FILTER_RGB", "RGB"}},
    {15, {kFilter, "IDS_FILTER_VIGNETTE", "Vignette"}},
    {16, {kFilter, "IDS_FILTER_SHARPEN", "Sharpen"}},
    {18, {kFilter, "IDS_FILTER_VIBRANCE", "Vibrance"}},
    {20, {kFilter, "IDS_FILTER_TONVARI", "Tonvari"}},
    {23, {kFilter, "IDS_FILTER_PHOTO_EFFECT", "Photo Effect"}},
    {24, {kFilter, "IDS_FILTER_WHITEBALANCE", "White Balance"}},
    {29, {kFilter, "IDS_FILTER_REFLECTION", "Reflection"}},
    {30, {kFilter, "IDS_FILTER_TV_WALL", "TV Wall"}},
    {31, {kFilter, "IDS_FILTER_VERTICAL_DIVIDE", "Vertical Divide"}},
    {32, {kFilter, "IDS_FILTER_PARTIAL_MOSAIC", "Partial Mosaic"}},
    {33, {kFilter, "IDS_FILTER_EMBOSS", "Emboss"}},
    {34, {kFilter, "IDS_FILTER_HUE_SHIFT", "Hue Shift"}},
    {35, {kFilter, "IDS_FILTER_MORPHOLOGY", "Morphology"}},
    {36, {kFilter, "IDS_FILTER_MIRROR", "Mirror"}},
    {37, {kFilter, "IDS_FILTER_COLOR_FENCE", "Color Fence"}},
    {38, {kFilter, "IDS_FILTER_SEASON", "Four Seasons"}},
    {39, {}},
    {40, {kAdvance, "IDS_ADVANCE_COLOR_LUT", "Color LUTs"}},
    {41, {kAdvance, "IDS_ADVANCE_REMOVE_COLOR", "Remove Color"}},
    {42, {kFilter, "IDS_FILTER_SHAKE", "Shake"}},
    {43, {kFilter, "IDS_FILTER_PANE", "Pane"}},
    {44, {kFilter, "IDS_FILTER_BLURR", "Blur Background"}},
    {45, {kAdvance, "IDS_ADVANCE_COLOR_PASS", "Color Pass"}},
};

} // namespace

AdjustmentLayerNameText AdjustmentLayerNameTextOf(int kind)
{
    for (const NameRow& row : kNames)
        if (row.kind == kind)
            return row.text;
    return {};
}

QString AdjustmentLayerDisplayName(int kind, const CMultiLanguage* language)
{
    const AdjustmentLayerNameText t = AdjustmentLayerNameTextOf(kind);
    const QString english = QString::fromUtf8(t.english);
    if (!language || !*t.key)
        return english;
    return language->GetString(QString::fromUtf8(t.section), QString::fromUtf8(t.key), english);
}

} // namespace pimage
