#pragma once

#include "core/CCanvasOptions.h"

// The width and height of a canvas as its two edits and spin buttons set
// them, with the optional locked ratio. The pages show the values and say
// what changed; this keeps the rules in one place.
class CanvasSizeEdits {
public:
    static constexpr int kSizeMin = CCanvasOptions::kSizeMin;
    static constexpr int kSizeMax = CCanvasOptions::kSizeMax;
    static bool InRange(int value) { return value >= kSizeMin && value <= kSizeMax; }
    static int Clamp(int value);
    // Width over height, 1.0 for a height that gives no ratio.
    static double RatioOf(int width, int height) { return height > 0 ? double(width) / double(height) : 1.0; }

    int width = 1920, height = 1080;
    int lastWidth = 1920, lastHeight = 1080;
    double ratio = 1.0;

    void Set(int w, int h)
    {
        width = lastWidth = w;
        height = lastHeight = h;
    }
    void LockRatio(bool on) { ratio = on ? RatioOf(width, height) : 1.0; }
    // A keystroke in one edit, with the numbers both edits now hold. The
    // value is kept in range while its edit keeps the typed text; with the
    // lock on, the partner follows (*partnerMoved: show it), or both stay
    // when the partner would leave the range. True when the typed value is
    // out of range.
    bool Typed(bool widthEdit, int typedWidth, int typedHeight, bool locked, bool* partnerMoved);
    // The edit was left or Enter pressed: its number, in range, is the value.
    void Left(bool widthEdit, int typed);
    // A spin button's step; false when nothing changed (an end of the range,
    // or a partner the lock would push out of it).
    bool Step(bool widthEdit, int delta, bool locked);
};
