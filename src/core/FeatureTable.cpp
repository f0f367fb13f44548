/*
 * Answers availability lookups from a table that starts with every feature on and then clears the
 * exceptions.
 */
#include "core/FeatureTable.h"

namespace {

std::array<std::uint8_t, kFeatureCount> buildTable()
{
    // Uninitialised until the fill, which must therefore come before the single entries are
    // cleared.
    std::array<std::uint8_t, kFeatureCount> table;
    table.fill(1);
    for (int off : {51, 55, 56, 91, 122})
        table[std::size_t(off)] = 0;
    // The disc-burning component is not part of this platform.
    table[kFeatureDiscBurning] = 0;
    return table;
}

} // namespace

const std::array<std::uint8_t, kFeatureCount>& FeatureAvailabilityTable()
{
    // A local static is built once, even when several threads ask first at the same time.
    static const std::array<std::uint8_t, kFeatureCount> table = buildTable();
    return table;
}

int IsFeatureAvailable(int index)
{
    if (index < 0 || index >= kFeatureCount)
        return 0;
    return FeatureAvailabilityTable()[std::size_t(index)];
}
