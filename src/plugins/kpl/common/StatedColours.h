#pragma once

#include "plugins/kpl/common/KplSupport.h"

namespace kpl {

// A picture's colours as a file states them in numbers rather than in a
// profile: an HEIF's nclx box, a PNG's cHRM and gAMA chunks.
struct StatedColours {
    enum class Curve {
        Srgb,  // sRGB's own curve
        Gamma, // a plain power law of the gamma below
    };
    // CIE xy of the primaries and of the white.
    double redX = 0.64, redY = 0.33;
    double greenX = 0.30, greenY = 0.60;
    double blueX = 0.15, blueY = 0.06;
    double whiteX = 0.3127, whiteY = 0.3290;
    Curve curve = Curve::Srgb;
    double gamma = 2.2; // from stored values to light, for Curve::Gamma
};

// An ICC profile (primaries and curves) of the stated colours, which the
// host converts from as from a profile the file embeds.  None when they
// are sRGB's own within what a level shows, or when the numbers describe
// no colours (a primary or white off the chromaticity diagram, a gamma
// outside 0.2 to 5).
ColourProfileBytes ProfileOfStatedColours(const StatedColours& colours);

} // namespace kpl
