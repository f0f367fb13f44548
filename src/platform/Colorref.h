#pragma once

#include <QColor>
#include <cstdint>

namespace platform {

// Colours in skins and project files are 0x00BBGGRR words; these are the only two
// conversions between that form and QColor.
using COLORREF = std::uint32_t;

constexpr COLORREF makeColorref(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}

inline QColor colorFromColorref(COLORREF c, int alpha = 255)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), alpha);
}

inline COLORREF colorrefFromColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return makeColorref(rgb.red(), rgb.green(), rgb.blue());
}

} // namespace platform
