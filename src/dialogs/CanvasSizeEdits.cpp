#include "dialogs/CanvasSizeEdits.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int toInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

} // namespace

int CanvasSizeEdits::Clamp(int value)
{
    return std::clamp(value, kSizeMin, kSizeMax);
}

bool CanvasSizeEdits::Typed(bool widthEdit, int typedWidth, int typedHeight, bool locked, bool* partnerMoved)
{
    if (partnerMoved)
        *partnerMoved = false;
    width = typedWidth;
    height = typedHeight;
    int& value = widthEdit ? width : height;
    int& partner = widthEdit ? height : width;
    int& last = widthEdit ? lastWidth : lastHeight;
    int& partnerLast = widthEdit ? lastHeight : lastWidth;
    const bool outOfRange = !InRange(value);
    value = Clamp(value);
    if (locked) {
        partner = toInt(std::round(widthEdit ? value / ratio : value * ratio));
        if (!InRange(partner)) {
            partner = partnerLast;
            value = last;
        }
        partnerLast = partner;
        if (partnerMoved)
            *partnerMoved = true;
    }
    last = value;
    return outOfRange;
}

void CanvasSizeEdits::Left(bool widthEdit, int typed)
{
    const int value = Clamp(typed);
    if (widthEdit)
        width = lastWidth = value;
    else
        height = lastHeight = value;
}

bool CanvasSizeEdits::Step(bool widthEdit, int delta, bool locked)
{
    int& value = widthEdit ? width : height;
    int& partner = widthEdit ? height : width;
    int& last = widthEdit ? lastWidth : lastHeight;
    int& partnerLast = widthEdit ? lastHeight : lastWidth;
    if ((delta > 0 && value > kSizeMax - 1) || (delta < 0 && value < kSizeMin + 1))
        return false;
    const int stepped = Clamp(value + delta);
    if (locked) {
        const int moved = toInt(widthEdit ? stepped / ratio : stepped * ratio);
        if (!InRange(moved))
            return false;
        partner = partnerLast = moved;
    }
    value = last = stepped;
    return true;
}
