#pragma once

#include "pimage/CDIB.h"
#include "pimage/CFilterParams.h"
#include "gfx/CachedBlockAllocator.h"

#include <vector>

namespace develop {

// Tuning of the local level passes.  Built-in defaults; the file named by
// kLCETuningVariable (the light-curve tuning file) may override them, each
// value taken only when it keeps radius lists finite and weights non-zero.
struct LocalLevelsTuning {
    int IterDivFac = 5;   // [LocalLevels], at least 2
    int IterMinRad = 1;   // at least 1, at least 2 when IterDivFac is 2
    int MFac = 2;         // at least 1
    int DFac = 2;         // at least 1
    int Sigma = 30;       // [Sigma]
    int SigmaCenterWeight10 = 10;
    int GiwoDivFac = 120; // [GIWO]
    int GiwoExp100000 = 600000;
    int GiwoPow100000 = 100000;
    int GiwoCenterWeight10 = 10;
    int SmcmE100000 = 271828; // [SMCM]
    int SmcmT = 35;
    int SmcmCenterWeight10 = 10;
    // [LocalLevels] Debug: 1 or 2 make the contrast filter return its black
    // or white level image instead of the picture, 3 nothing.
    int Debug = 0;
    // [LocalLevels] BlackClippingType, WhiteClippingType: what the
    // diagnostic level histograms count (-1: the level mode's default).
    int BlackClippingType = -1;
    int WhiteClippingType = -1;
};
LocalLevelsTuning LoadLocalLevelsTuning();

// Radii of a pass chain, the requested one first, each next (r + 1) / q
// while it stays at least the minimum; never more than 32.
std::vector<int> LocalLevelsRadii(int radius, int kind, const LocalLevelsTuning& tuning);

// The bytes of a plane; every plane is written whole before it is read,
// so new bytes are left unset.  A chain makes and drops several planes of
// the picture's size: they come from the block cache, not fresh pages.
using LevelPixels = std::vector<std::uint8_t, gfx::CachedBlockAllocator<std::uint8_t>>;

// One 8-bit plane: width x height bytes, rows in stored order.
struct LevelPlane {
    int width = 0;
    int height = 0;
    LevelPixels pixels;
    std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Progress of one pass, (done, total); false asks the pass to stop.
using LevelPassProgress = bool (*)(void* context, int done, int total);

// The edge-preserving passes from one plane into another of its size; false
// when stopped.
bool MedianHybridPass(const LevelPlane& in, LevelPlane& out, int radius, LevelPassProgress progress, void* context);
bool WeightedAveragePass(const LevelPlane& in, LevelPlane& out, int radius, int kind,
                         const LocalLevelsTuning& tuning, LevelPassProgress progress, void* context);

// How many of threads the first of two level chains of passesA and passesB
// passes runs on while both run (the second takes the rest; a chain left
// alone takes all): the split that ends both soonest.  At least 1 for 2 or
// more threads.
int ChainThreadShare(int passesA, int passesB, int threads);

// The local black and white levels of an image (8, 16 grey, 24, 32 or 64
// bits) into two 8-bit images of its size.  Mode 1: channel minimum and
// maximum (colour only; the two chains then run on two threads that share
// the caller's OpenMP thread count, unless chainThreads is false or that
// count is 1), 0 luminance, others channel maximum.  Kind 0 the
// hybrid median, 1 to 3 the weighted averages.  False on bad input or a
// stop, the levels then meaningless.
bool ComputeLocalMinMax(const pimage::CDIBRef& source, const pimage::CDIBRef& black, const pimage::CDIBRef& white,
                        int blackRadius, int whiteRadius, int mode, int kind,
                        pimage::FilterProgressCallback callback, void* context, double start, double end,
                        bool chainThreads = true);

} // namespace develop
