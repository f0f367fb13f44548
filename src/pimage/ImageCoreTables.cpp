#include "pimage/ImageCoreTables.h"

#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"

namespace pimage {

std::uint8_t IsImageFeatureEnabled(int number)
{
    static const std::array<std::uint8_t, kImageFeatureSwitchCount> switches = [] {
        std::array<std::uint8_t, kImageFeatureSwitchCount> s{};
        s[kAlphaChannelSwitch] = 1;
        return s;
    }();
    return number >= 0 && number < kImageFeatureSwitchCount ? switches[std::size_t(number)] : 0;
}

const std::array<AdjustmentLayerElementName, 27>& AdjustmentLayerElementNames()
{
    static const std::array<AdjustmentLayerElementName, 27> names = {{
        {12, "AdjustmentLayerRGB"},           {9, "AdjustmentLayerBlackAndWhite"},  {1, "AdjustmentLayerExposure"},
        {23, "AdjustmentLayerPhotoEffect"},   {20, "AdjustmentLayerLCE"},           {18, "AdjustmentLayerVibrance"},
        {24, "AdjustmentLayerWhiteBalance"},  {34, "AdjustmentLayerHueShift"},      {45, "AdjustmentLayerColorPass"},
        {41, "AdjustmentLayerRemoveColor"},   {2, "AdjustmentLayerBlur"},           {44, "AdjustmentLayerBlurr"},
        {16, "AdjustmentLayerSharpen"},       {15, "AdjustmentLayerVignette"},      {29, "AdjustmentLayerReflection"},
        {30, "AdjustmentLayerTVWall"},        {31, "AdjustmentLayerVerticalDivide"}, {32, "AdjustmentLayerPartialMosaic"},
        {39, "AdjustmentLayerPortionMosaic"}, {33, "AdjustmentLayerEmboss"},        {35, "AdjustmentLayerMorphology"},
        {36, "AdjustmentLayerMirror"},        {37, "AdjustmentLayerColorFence"},    {38, "AdjustmentLayerSeason"},
        {42, "AdjustmentLayerShake"},         {43, "AdjustmentLayerPane"},          {40, "AdjustmentLayerColorLUT"},
    }};
    return names;
}

const std::array<std::uint32_t, 23>& QuarantineBucketPrimes()
{
    static const std::array<std::uint32_t, 23> primes = {3,      7,      17,      37,      79,      163,     331,     673,
                                                         1361,   2729,   5471,    10949,   21911,   43853,   87719,   175447,
                                                         350899, 701819, 1403641, 2807303, 5614657, 11229331, 22458671};
    return primes;
}

std::uint32_t QuarantineInitialBuckets()
{
    for (std::uint32_t p : QuarantineBucketPrimes())
        if (p >= 2729)
            return p;
    return QuarantineBucketPrimes().back();
}

bool StartImageCore()
{
    const bool dibs = CreateDIBFactory();
    const bool contexts = CreateDirect2DManager();
    return dibs && contexts;
}

void StopImageCore()
{
    DestroyDirect2DManager();
    DestroyDIBFactory();
}

} // namespace pimage
