/*
 * Builds the zoom table of the timeline ruler for one DPI class from a single 100-percent table.
 * The constructor flattens the groups into consecutive level numbers, then adapts each level's
 * width and minor divisions to the class; the frames per major tick stay the same in all classes.
 * GetLevel afterwards only reads the finished table.
 */
#include "core/CTimelineUnitController.h"

#include <algorithm>
#include <initializer_list>

namespace KerboTimeline {
namespace {

// One run of neighbouring levels that share the same frames per major tick and differ in width.
// The widths of all groups together must number exactly kLevelCount, because the constructor
// stores them without a bounds check of its own.
struct LevelGroup {
    int frames;
    std::initializer_list<int> pixels;
    int divisions;
};

// The 100-percent class: frames per major tick, then the widths of its levels.
const LevelGroup kGroups100[] = {
    {108000, {110, 120, 130, 140, 150}, 10},
    {81000, {120, 130, 140}, 10},
    {54000, {100, 110, 120, 130, 140}, 10},
    {36000, {100, 110, 120}, 10},
    {27000, {100, 120, 140, 160}, 10},
    {18000, {120, 130, 140, 150, 160, 170}, 10},
    {9000, {90, 100, 110, 120, 130, 140, 150}, 5},
    {5400, {100, 110, 120, 130}, 5},
    {3600, {100, 110, 130, 150}, 10},
    {1800, {90, 100, 110, 125, 140, 160}, 10},
    {900, {100, 120, 140, 150}, 10},
    {600, {110, 120, 130, 140, 150}, 10},
    {450, {120, 130, 140}, 10},
    {300, {100, 110, 120, 130, 140}, 10},
    {240, {120, 130, 140, 150}, 10},
    {150, {100, 110, 120, 130, 140, 150}, 10},
    {90, {100, 110, 120, 130, 140}, 10},
    {60, {100, 110, 120, 130, 140}, 10},
    {45, {110, 120, 130, 140}, 10},
    {30, {100, 110, 130}, 10},
    {20, {110, 130, 150}, 10},
    {10, {100, 120, 150}, 10},
    {5, {90, 120, 150}, 5},
};

// Scales a 100-percent width to the class and keeps the result a multiple of 5. At 125 percent,
// 110 would scale to 137.5 and becomes 140, while 130 would scale to 162.5 and becomes 160. At 150
// percent only 125 needs such a correction: integer arithmetic would give 187, the table uses 190.
int WidthForClass(int width100, int percent)
{
    switch (percent) {
    case 125:
        switch (width100) {
        case 90: return 110;
        case 100: return 125;
        case 110: return 140;
        case 120: return 150;
        case 125: return 155;
        case 130: return 160;
        case 140: return 175;
        case 150: return 190;
        case 160: return 200;
        case 170: return 210;
        default: return width100 * 5 / 4;
        }
    case 150:
        return width100 == 125 ? 190 : width100 * 3 / 2;
    case 200:
        return width100 * 2;
    default:
        return width100;
    }
}

bool Contains(std::initializer_list<int> list, int value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The levels at which a class's minor divisions differ from the 100-percent
// class, as (to five, to ten).
int DivisionsForClass(int level, int divisions100, int percent)
{
    // These lists hold flattened level numbers, so adding or removing a width in kGroups100 shifts
    // the meaning of every later entry. For example, level 3 is 108000 frames at base width 140:
    // it has 10 divisions at 100 percent and 5 at 125 percent.
    if (percent == 125) {
        if (Contains({3, 7, 8, 12, 13, 16, 18, 22, 37, 42, 45, 47, 49, 54, 58, 59, 63, 66, 68, 72, 74, 78, 79, 83, 87,
                      88, 94},
                     level))
            return 5;
        if (Contains({26, 28, 29, 30, 32, 34, 35, 36}, level))
            return 10;
    } else if (percent == 150) {
        if (Contains({0,  2,  4,  6,  9,  11, 14, 21, 23, 25, 38, 39, 40, 41, 43, 50, 51, 53, 55, 57,
                      60, 62, 65, 67, 69, 71, 73, 75, 77, 80, 82, 84, 86, 89, 90, 91, 92, 93, 96},
                     level))
            return 5;
        if (Contains({27, 29, 31, 33, 35, 44}, level))
            return 10;
    } else if (percent == 200) {
        if ((level >= 26 && level <= 36) || level == 44)
            return 10;
    }
    return divisions100;
}

} // namespace

CTimelineUnitController::CTimelineUnitController(int dpiPercent) : dpiPercent_(dpiPercent)
{
    // An unsupported percent is still reported by DpiPercent, but IsSet stays false and the
    // entries remain zero.
    if (dpiPercent != 100 && dpiPercent != 125 && dpiPercent != 150 && dpiPercent != 200)
        return;
    int level = 0;
    for (const LevelGroup& group : kGroups100) {
        for (int width : group.pixels) {
            // Level 44, base width 125 in the 1800-frame group, is the one level whose 100-percent
            // divisions differ from its group's: 5 instead of 10.
            const int divisions100 = level == 44 ? 5 : group.divisions;
            levels_[size_t(level)] = {level, WidthForClass(width, dpiPercent), group.frames,
                                      DivisionsForClass(level, divisions100, dpiPercent)};
            ++level;
        }
    }
    set_ = level == kLevelCount;
}

const ZoomLevelEntry& CTimelineUnitController::GetLevel(int level) const
{
    // Out-of-range requests get the nearest end: -5 yields level 0 and 250 yields level 99.
    return levels_[size_t(std::clamp(level, 0, kLevelCount - 1))];
}

} // namespace KerboTimeline
