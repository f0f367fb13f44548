#include "develop/tables/TransferTable.h"

#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>

namespace develop {

namespace {

double transfer(int kind, double x)
{
    switch (kind) {
    case kSRGBEncode:
        return x > 0.0031308 ? 1.055 * std::pow(x, 1.0 / 2.4) - 0.055 : 12.92 * x;
    case kSRGBDecode:
        return x > 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92;
    case kGamma18Encode:
        return std::pow(x, 1.0 / 1.8);
    case kGamma18Decode:
        return std::pow(x, 1.8);
    case kGamma22Encode:
        return std::pow(x, 1.0 / 2.2);
    default:
        return std::pow(x, 2.2);
    }
}

} // namespace

bool FillTransferTable(int count, int kind, std::int32_t* out)
{
    if (!out || count < 1 || kind < kSRGBEncode || kind > kGamma22Decode)
        return false;
    // Blocks of levels on the row workers: an OpenMP team's join waits for
    // its slowest member, which on a loaded machine made this short loop
    // take many times its work.
    pimage::ForEachRowBlock(0, (count + kTableBlock - 1) / kTableBlock, [&](int b, int) {
        const int end = std::min(count, (b + 1) * kTableBlock);
        for (int i = b * kTableBlock; i < end; ++i)
            out[i] = std::int32_t(std::trunc(double(count) * transfer(kind, double(i) / double(count))));
        return true;
    }, 2);
    return true;
}

} // namespace develop
