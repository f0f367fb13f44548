#pragma once

#include "core/COptions.h"

// Size, ratio lock and frame rate of new projects, and the two answers
// about imported media that do not match the project.
class CCanvasOptions : public COptionsGroup<CCanvasOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Canvas;
    // The sizes a canvas may have, as the options page and new projects
    // take them.
    static constexpr int kSizeMin = 52;
    static constexpr int kSizeMax = 4096;
    static int ClampSize(int value) { return value < kSizeMin ? kSizeMin : value > kSizeMax ? kSizeMax : value; }

    explicit CCanvasOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    // A stored width or height outside the canvas sizes is refused: the
    // default takes its place.
    void Load() override;
    bool Save() override;
    void SetDefaults() override;

    int width = 1920;
    int height = 1080;
    int lockRatio = 0;
    int frameRate = 64;       // a flag of the frame-rate table
    int showMatchMsgBox = 1;
    int alwaysMatchMedia = 1;
};
