#pragma once

#include "core/COptions.h"

// Size, ratio lock and frame rate of new projects, and the two answers
// about imported media that do not match the project.
class CCanvasOptions : public COptionsGroup<CCanvasOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Canvas;

    explicit CCanvasOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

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
