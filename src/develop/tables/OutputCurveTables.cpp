/*
 * Turns tone curves given as nodes into the three 16-bit channel tables. Each node list becomes an
 * integer table, then a level runs through its channel table, the master table and a gamma power
 * in turn. OutputCurveTableBuilder wraps this in the callback form that BuildCameraCurveLut takes.
 */
#include "develop/tables/OutputCurveTables.h"

#include "develop/tables/SmallCurveTables.h"

#include "develop/tables/TransferTable.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace develop {

namespace {

// Fills the table with the identity when asked to, and also when BuildCurveFromNodes refuses the
// nodes, so the caller can index every level.
void curveTable(const DevelopCurveChannel& c, int size, bool identity, std::vector<int>* table)
{
    table->resize(std::size_t(size));
    if (identity || !BuildCurveFromNodes(c.nodeCount, c.x, c.y, table->data(), size))
        for (int i = 0; i < size; ++i)
            (*table)[std::size_t(i)] = i;
}

// The gamma becomes a divisor, so zero, negative, non-finite and extreme values count as 1.
double usableGamma(double g)
{
    return std::isfinite(g) && g > 1e-3 && g < 1e3 ? g : 1.0;
}

} // namespace

bool BuildOutputCurveTables(std::uint16_t* out, const DevelopCurveChannel& master,
                            const DevelopCurveChannel* const channels[3], int size, bool masterOnly)
{
    if (!out || size < 2 || size > DevelopToneTables::kLevels)
        return false;
    if (master.nodeCount > DevelopCurveChannel::kMaxNodes)
        return false;
    // The channel pointers are read only without masterOnly, so they may be null with it.
    for (int k = 0; k < 3 && !masterOnly; ++k)
        if (!channels[k] || channels[k]->nodeCount > DevelopCurveChannel::kMaxNodes)
            return false;
    std::vector<int> t0, t[3];
    curveTable(master, size, false, &t0);
    double exponent[3];
    for (int k = 0; k < 3; ++k) {
        curveTable(masterOnly ? master : *channels[k], size, masterOnly, &t[k]);
        exponent[k] = 1.0 / (usableGamma(master.gamma) * (masterOnly ? 1.0 : usableGamma(channels[k]->gamma)));
    }
    const int top = size - 1;
    // Blocks of levels on the row workers (see FillTransferTable).
    pimage::ForEachRowBlock(0, (size + kTableBlock - 1) / kTableBlock, [&](int b, int) {
        // The block count is rounded up, and min shortens the last block. Blocks share no level,
        // so no two write the same entry.
        for (int i = b * kTableBlock, end = std::min(size, (b + 1) * kTableBlock); i < end; ++i)
            for (int k = 0; k < 3; ++k) {
                // A node table can hold values outside 0 .. top, so both the index and the result
                // are clamped.
                const int v = std::clamp(t0[std::size_t(std::clamp(t[k][std::size_t(i)], 0, top))], 0, top);
                // For size 256, v = 64 and exponent 0.5: sqrt(64 / 255) × 255 + 0.5 = 128.2,
                // stored as 128.
                const double e = std::trunc(std::pow(double(v) / top, exponent[k]) * top + 0.5);
                out[std::size_t(k) * std::size_t(size) + std::size_t(i)] =
                    std::uint16_t(std::clamp(e, 0.0, double(top)));
            }
        return true;
    }, 2);
    return true;
}

// The master pointer, curves[0], must not be null; a null channel curve gives identity tables.
CurveTableBuilder OutputCurveTableBuilder()
{
    return [](const DevelopCurveChannel* const curves[4], int levels, std::uint16_t* red, std::uint16_t* green,
              std::uint16_t* blue) {
        std::vector<std::uint16_t> planes(std::size_t(3) * std::size_t(levels));
        const DevelopCurveChannel* const channels[3] = {curves[1], curves[2], curves[3]};
        if (!BuildOutputCurveTables(planes.data(), *curves[0], channels, levels, false)) {
            // A curve that cannot be built leaves the values as they are.
            for (int i = 0; i < levels; ++i)
                red[i] = green[i] = blue[i] = std::uint16_t(std::min(i, 65535));
            return;
        }
        std::copy_n(planes.begin(), levels, red);
        std::copy_n(planes.begin() + levels, levels, green);
        std::copy_n(planes.begin() + 2 * levels, levels, blue);
    };
}

} // namespace develop
