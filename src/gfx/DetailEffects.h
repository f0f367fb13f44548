#pragma once

#include "gfx/ColorTemperature.h"
#include "gfx/CustomEffect.h"

namespace gfx {

// Sharpening against a blurred copy of the input: the kernel sees "Source"
// and "Blurred", the second made by a Gaussian blur the effect builds once
// for itself from input 0.  Properties: 0 Strength (-1..1), 1 Radius
// (0..1000; the blur's deviation is half the value passed), 2 Threshold
// (0..1), 3 Detail (0..100).
class CD2DEffectUnsharpMask : public CustomEffect {
public:
    static constexpr const char* kClassId = "UnsharpMask";
    CD2DEffectUnsharpMask();
    static HRESULT Register(Factory& factory) { return RegisterCustomEffect<CD2DEffectUnsharpMask>(factory); }
    float GetBlurDeviation() const;
    const std::vector<std::string>& GetKernelInputNames() const { return kernelInputs_; }

protected:
    Surface Render(const std::vector<Surface>& in) override;

private:
    EffectPtr blur_;
    std::vector<std::string> kernelInputs_{"Source", "Blurred"};
};

// The colour cast correction: properties 0 TemperatureOffset and 1
// TintOffset (-1..1 each); the constants are the red, green and blue gains
// (12 bytes) computed from them before each render.
class CD2DEffectWhiteBalance : public CustomEffect {
public:
    static constexpr const char* kClassId = "WhiteBalance";
    CD2DEffectWhiteBalance();
    static HRESULT Register(Factory& factory) { return RegisterCustomEffect<CD2DEffectWhiteBalance>(factory); }
    float GetTemperatureOffset() const { return temperature_; }
    float GetTintOffset() const { return tint_; }
    // The gains the next render uses (and the constants after a render).
    void ComputeGains(float gains[3]) const;

protected:
    Surface Render(const std::vector<Surface>& in) override;

private:
    float temperature_ = 0;
    float tint_ = 0;
};

// The tint colour of an offset (-1..1) as three channels.
void WhiteBalanceTintColor(float tintOffset, int rgb[3]);
// The 8-bit colour of a black body at the temperature as the white balance
// sees it, brightest channel 255.
void BlackBodyColor(int kelvin, int rgb[3]);

} // namespace gfx
