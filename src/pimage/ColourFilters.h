#pragma once

#include "pimage/TableFilter.h"

namespace pimage {

class CHSLParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int hueShift = 0;        // hundredths of a turn
    int saturationShift = 0; // percent
    int lightnessShift = 0;  // percent
};

class CColorizeParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int hue = 0;         // hundredths of a turn; -100: no hue
    int saturation = 50; // percent
};

class CChannelMixerParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int redPercent = 30;
    int bluePercent = 11;
    int greenPercent = 59;
    int offset = 0; // 8-bit units
};

class CSaturationParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int amount = 0; // percent; -100 grey
};

class CRGBParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int redPercent = 0;
    int greenPercent = 0;
    int bluePercent = 0;
};

class CSplitToneParams : public CFilterParams {
public:
    bool IsEqual(const CFilterParams* other) const override;
    CFilterParams* Clone() const override;
    int shadowHue = 220;     // degrees; -360: no hue
    int shadowStrength = 0;  // 0 .. 133
    int highlightHue = 40;   // degrees
    int highlightStrength = 0;
    int balance = 0;
};

// Shifts hue, saturation and lightness through the base's HSL buffer.
class CHSL : public CTableFilter {
public:
    CHSL() : CTableFilter("CHSL") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Paints the grey levels of an image with one hue (24-bit result).
class CColorize : public CTableFilter {
public:
    CColorize() : CTableFilter("CColorize") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Mixes the three channels into one grey.
class CChannelMixer : public CTableFilter {
public:
    CChannelMixer() : CTableFilter("CChannelMixer") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Scales saturation against a luminance.
class CSaturation : public CTableFilter {
public:
    CSaturation() : CTableFilter("CSaturation") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Gains per channel.
class CRGB : public CTableFilter {
public:
    CRGB() : CTableFilter("CRGB") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

// Tints shadows and highlights with two hues.
class CSplitTone : public CTableFilter {
public:
    CSplitTone() : CTableFilter("CSplitTone") {}

protected:
    CDIBRef Run(const CDIBRef& source, const CFilterParams* params) override;
};

} // namespace pimage
