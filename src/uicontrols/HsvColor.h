#pragma once

#include "platform/Colorref.h"

#include <QWidget>

#include <functional>

// The colour picker's colour: hue in degrees (0 to 360, both red),
// saturation and value 0..1.  Equal only when all three are exactly equal.
struct HsvColor {
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;

    bool operator==(const HsvColor& o) const
    {
        return hue == o.hue && saturation == o.saturation && value == o.value;
    }
    bool operator!=(const HsvColor& o) const { return !(*this == o); }
};

// A red whose green equals its blue gets hue 360 rather than 0 (the top of the hue bar).
HsvColor RgbToHsv(platform::COLORREF colour);
platform::COLORREF HsvToRgb(const HsvColor& colour);

// What the parts of one colour picker call on their owning button.
struct ColorPickerCallbacks {
    std::function<void(QWidget* source, const HsvColor& colour)> colorChanged;
    std::function<void()> eyedropperDone;
    std::function<void(bool commit)> close;
};
