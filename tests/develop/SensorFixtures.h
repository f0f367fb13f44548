#pragma once

#include "develop/dng/RawRecords.h"
#include "develop/filters/CDemosaik.h"
#include "develop/filters/CDemosaikXTrans.h"

// The raw description of a 14-bit RGGB sensor or one of the default 6 x 6
// layout, and the channel a site of its mosaic keeps (stored rows).
inline develop::RawSensorInfo TestSensor(bool sixBySix)
{
    develop::RawSensorInfo info;
    info.WhiteLevel = 16383;
    if (sixBySix) {
        info.CfaLayout = develop::CDemosaik::kPattern6x6;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                info.Cfa6x6[r][c] = std::uint8_t(develop::CPattern6x6Demosaic::PatternColour(r, c));
    } else {
        info.CfaLayout = 0x94949494u; // RGGB
    }
    return info;
}

inline int SiteChannel(const develop::RawSensorInfo& info, int row, int column)
{
    const int c = info.CfaLayout == develop::CDemosaik::kPattern6x6 ? info.Cfa6x6[row % 6][column % 6]
                                                                     : develop::CDemosaik::ColorAt(info.CfaLayout, row, column);
    return info.Pattern == 3 && c == 3 ? 1 : c;
}
