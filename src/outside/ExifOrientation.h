#pragma once

// The turns of the EXIF orientation tag, for the parts that show a photo
// upright without Qt (the .kpl plug-ins, the engine's JPEG planes).

namespace outside {

// Where stored pixel (x, y) of a w x h picture goes in the picture upright
// by the orientation (1 to 8; any other value leaves it where it is).  5 to
// 8 swap the sides.
inline void OrientedPosition(int orientation, int x, int y, int w, int h, int* ox, int* oy)
{
    *ox = x;
    *oy = y;
    switch (orientation) {
    case 2: *ox = w - 1 - x; break;
    case 3: *ox = w - 1 - x; *oy = h - 1 - y; break;
    case 4: *oy = h - 1 - y; break;
    case 5: *ox = y; *oy = x; break;
    case 6: *ox = h - 1 - y; *oy = x; break;
    case 7: *ox = h - 1 - y; *oy = w - 1 - x; break;
    case 8: *ox = y; *oy = w - 1 - x; break;
    default: break;
    }
}

} // namespace outside
