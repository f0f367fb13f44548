/*
 * Serves constant lookup tables and starts and stops the image core's two process-wide objects.
 * Each table is a function-local static, which C++ initialises once even when several threads ask
 * first, so reading needs no lock or start-up call.
 */
#include "pimage/ImageCoreTables.h"

#include "core/FilterKinds.h"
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

// Both name arrays have 27 fixed elements, so a change in the number of kinds stops the build here
// until they are resized.
static_assert(std::size(filterkinds::kAll) == 27, "one element name per filter kind");

const std::array<AdjustmentLayerElementName, 27>& AdjustmentLayerElementNames()
{
    static const std::array<AdjustmentLayerElementName, 27> names = [] {
        std::array<AdjustmentLayerElementName, 27> n{};
        for (std::size_t i = 0; i < n.size(); ++i)
            n[i] = {filterkinds::kAll[i]->layerKind, filterkinds::kAll[i]->elementName};
        return n;
    }();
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
    // The primes must stay in ascending order for the first match to be the smallest one.
    for (std::uint32_t p : QuarantineBucketPrimes())
        if (p >= 2729)
            return p;
    return QuarantineBucketPrimes().back();
}

bool StartImageCore()
{
    // Both are attempted before the results are combined, so a failed factory does not keep the
    // manager from being created.
    const bool dibs = CreateDIBFactory();
    const bool contexts = CreateDirect2DManager();
    return dibs && contexts;
}

void StopImageCore()
{
    // Released in the reverse order of creation.
    DestroyDirect2DManager();
    DestroyDIBFactory();
}

} // namespace pimage
