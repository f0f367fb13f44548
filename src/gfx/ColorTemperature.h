#pragma once

#include <cstdint>
#include <string>

namespace gfx {

// The colour of light by temperature: a black body's spectrum (Planck's law)
// weighed by the CIE 1931 2-degree observer and taken into one of a few RGB
// colour systems.  A plain value; one per caller.
class CColorTemperature {
public:
    struct ColorSystem {
        std::u16string name;
        double xRed, yRed, xGreen, yGreen, xBlue, yBlue;
        double xWhite, yWhite;
        double transfer; // 1.0 the Rec. 709 curve, 0.00304 the sRGB encoding, -0.00304 its decoding, else a power
    };
    static constexpr int MaxTemperature = 50000;
    static constexpr int MinTemperature = 1920;
    static constexpr int MaxTint = 150;
    static constexpr int MinTint = -150;
    // x, y and z bar from 380 to 780 nm in 5 nm steps.
    static const double ColorMatching[81][3];

    CColorTemperature();
    // A system by index (outside 0..8: "CIE REC 709"), then a white point
    // by kind 0..6 and a transfer by kind (1 Rec. 709, 2 sRGB); other kinds
    // keep what the system has.
    void SelectColorSystem(int system, int whitePoint, int transfer);
    const ColorSystem& System() const { return system_; }
    // Packed red in bits 0..7, green 8..15, blue 16..23; the brightest
    // channel 255.
    std::uint32_t TemperatureToRGB(int kelvin) const;
    double ApplyTransfer(double v) const;

private:
    ColorSystem system_;
};

// The tint colour: magenta below 0, green above, white at 0 (bytes wrap
// beyond 255 as they always have).
std::uint32_t TintToColor(int tint);
// The gains of the white balance from a temperature offset and a tint
// offset (each -1..1); exactly 1 when both are 0.
void ComputeWhiteBalanceGains(float temperatureOffset, float tintOffset, float* red, float* green, float* blue);
// The kelvin of a temperature offset: 1920 at -1, 4990 at 0, 50000 at 1.
int WhiteBalanceTemperature(float temperatureOffset);

} // namespace gfx
