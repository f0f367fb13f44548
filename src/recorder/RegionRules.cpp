/*
 * Plain arithmetic for the recording region, with no state kept between calls: dragged, typed and
 * stored rectangles are fitted to bounds, a minimum and, when locked, a ratio. Right and bottom
 * edges are exclusive, so a length is a plain difference. Ratios are width over height, and
 * fractions are cut when they become pixels.
 */
#include "recorder/RegionRules.h"

#include <algorithm>

namespace recorder {

// The side opposite the dragged one is the anchor. A locked edge drag also moves the right or
// bottom edge, because the other dimension has to follow the ratio.
Edges ApplySizingRule(int handle, Edges p, const Edges& b, bool locked, double r, int min)
{
    auto trunc = [](double v) { return int(v); };
    // Written as a negation so that NaN, like zero or a negative ratio, drops the lock before
    // anything divides by r.
    if (!(r > 0))
        locked = false;
    switch (handle) {
    case TopLeft:
    case TopRight:
    case BottomLeft:
    case BottomRight: {
        const bool leftSide = handle == TopLeft || handle == BottomLeft;
        const bool topSide = handle == TopLeft || handle == TopRight;
        if (leftSide)
            p.left = std::max(p.left, b.left);
        else
            p.right = std::min(p.right, b.right);
        // Moves the free horizontal edge so the width is w.
        auto setWidth = [&](double w) {
            // The cut falls on the coordinate, not on the width: with right at 500 and w 150.5,
            // left becomes 349 and the width 151.
            if (leftSide)
                p.left = trunc(p.right - w);
            else
                p.right = trunc(p.left + w);
        };
        auto setHeight = [&](int h) {
            if (topSide)
                p.top = p.bottom - h;
            else
                p.bottom = p.top + h;
        };
        if (locked) {
            // Width leads and height follows until the height meets a bound; then the height is
            // pinned and sets the width. At ratio 2 a width of 300 wants 150 rows, but with 100
            // free it ends as 200 x 100.
            int e = trunc(p.width() / r);
            setHeight(e);
            if (topSide && p.top < b.top) {
                p.top = b.top;
                e = p.bottom - b.top;
                setWidth(e * r);
            } else if (!topSide && p.bottom > b.bottom) {
                p.bottom = b.bottom;
                e = b.bottom - p.top;
                setWidth(e * r);
            }
            // Testing the ratio's shorter side is enough, as the other is then at least as long:
            // ratio 2 gives 80 x 40, ratio 0.5 gives 40 x 80.
            if (r >= 1 && e < min) {
                setHeight(min);
                setWidth(min * r);
            } else if (r < 1 && p.width() < min) {
                setWidth(min);
                setHeight(trunc(min / r));
            }
        }
        if (p.width() < min)
            setWidth(min);
        if (p.height() < min)
            setHeight(min);
        break;
    }
    case TopEdge:
    case BottomEdge: {
        const bool top = handle == TopEdge;
        if (p.height() < min) {
            if (top)
                p.top = p.bottom - min;
            else
                p.bottom = p.top + min;
        }
        if (top)
            p.top = std::max(p.top, b.top);
        else
            p.bottom = std::min(p.bottom, b.bottom);
        if (locked) {
            auto setHeight = [&](double h) {
                if (top)
                    p.top = trunc(p.bottom - h);
                else
                    p.bottom = trunc(h + p.top);
            };
            int w = trunc(p.height() * r);
            p.right = p.left + w;
            if (p.right > b.right) {
                p.right = b.right;
                w = b.right - p.left;
                setHeight(w / r);
            }
            // A tall ratio can pass the height test and still be too thin: at 0.5, 40 rows give 20
            // columns, so the result becomes 40 x 80.
            if (w < min) {
                p.right = p.left + min;
                setHeight(min / r);
            }
        }
        break;
    }
    case LeftEdge:
    case RightEdge: {
        const bool left = handle == LeftEdge;
        if (p.width() < min) {
            if (left)
                p.left = p.right - min;
            else
                p.right = p.left + min;
        }
        if (left)
            p.left = std::max(p.left, b.left);
        else
            p.right = std::min(p.right, b.right);
        if (locked) {
            auto setWidth = [&](double w) {
                if (left)
                    p.left = trunc(p.right - w);
                else
                    p.right = trunc(w + p.left);
            };
            int e = trunc(p.width() / r);
            p.bottom = p.top + e;
            if (p.bottom > b.bottom) {
                p.bottom = b.bottom;
                e = b.bottom - p.top;
                setWidth(e * r);
            }
            if (e < min) {
                p.bottom = p.top + min;
                setWidth(min * r);
            }
        }
        break;
    }
    default: break;
    }
    return p;
}

QPoint ClampIntoBounds(QPoint wished, QSize size, const Edges& b)
{
    int x = std::max(wished.x(), b.left);
    int y = std::max(wished.y(), b.top);
    if (x + size.width() > b.right)
        x = b.right - size.width();
    if (y + size.height() > b.bottom)
        y = b.bottom - size.height();
    return {x, y};
}

} // namespace recorder

namespace recorder {

QSize PresetSize(int kind)
{
    switch (kind) {
    case Size1440x900: return {1440, 900};
    case Size1280x720: return {1280, 720};
    case Size854x480: return {854, 480};
    case Size1024x768: return {1024, 768};
    case Size640x480: return {640, 480};
    // A default QSize has sides of -1, so an unknown kind never matches a real size.
    default: return {};
    }
}

int FindSizeKind(QSize size, QSize monitor)
{
    // Tested before the presets, so 1280 x 720 on a monitor of that size counts as full screen.
    if (size == monitor)
        return FullScreenSize;
    // The loop relies on the preset enumerators being consecutive, from Size1440x900 to
    // Size640x480.
    for (int kind = Size1440x900; kind <= Size640x480; ++kind)
        if (PresetSize(kind) == size)
            return kind;
    return CustomSize;
}

std::vector<int> SizeListKinds(QSize screen)
{
    std::vector<int> kinds{FullScreenSize, CustomSize};
    for (int kind = Size1440x900; kind <= Size640x480; ++kind)
        if (screen.width() >= PresetSize(kind).width() && screen.height() >= PresetSize(kind).height())
            kinds.push_back(kind);
    return kinds;
}

QSize ApplyEditedSize(const EditedSize& e)
{
    const int min = e.minimum;
    const double r = e.ratio;
    if (!e.locked || !(r > 0)) {
        return {std::max(std::min(e.width, e.boundsWidth), min), std::max(std::min(e.height, e.boundsHeight), min)};
    }
    if (!e.hadRecordWidth)
        return {e.width, e.height};
    int w = 0, h = 0;
    if (e.widthEditedLast) {
        w = std::min(e.boundsWidth, e.width);
        h = int(w / r);
        // Both sides fall back together, so no half-applied edit remains: at ratio 1 within 1920 x
        // 1080, a typed width of 1500 wants 1500 rows and restores the previous size.
        if (h > e.boundsHeight) {
            w = e.previousWidth;
            h = e.previousHeight;
        }
        if (r <= 1 && w < min) {
            w = min;
            h = int(min / r);
        } else if (r > 1 && h < min) {
            w = int(min * r);
            h = min;
        }
    } else {
        h = std::min(e.boundsHeight, e.height);
        w = int(h * r);
        if (w > e.boundsWidth) {
            w = e.previousWidth;
            h = e.previousHeight;
        }
        if (r <= 1 && w < min) {
            h = int(min / r);
            w = min;
        } else if (r > 1 && h < min) {
            h = min;
            w = int(min * r);
        }
    }
    return {w, h};
}

QRect PlacePresetSize(const QRect& region, QSize size, const Edges& b)
{
    int left = region.left(), top = region.top();
    if (left + size.width() > b.right)
        left = b.right - size.width();
    if (top + size.height() > b.bottom)
        top = b.bottom - size.height();
    return {left, top, size.width(), size.height()};
}

// Unlike a preset, which slides back just far enough, an edited size jumps to the bound: 1440 wide
// at left 1000 within 0 to 1920 starts at 0, where a preset starts at 480.
QRect PlaceEditedSize(const QRect& region, QSize size, const Edges& b)
{
    int left = region.left(), top = region.top();
    if (left + size.width() > b.right)
        left = b.left;
    if (top + size.height() > b.bottom)
        top = b.top;
    return {left, top, size.width(), size.height()};
}

} // namespace recorder

namespace recorder {

RestoredRegion RestoreRegion(bool fullScreen, const QRect& stored, QSize primary, const std::vector<QRect>& monitors)
{
    const QRect whole(QPoint(0, 0), primary);
    if (fullScreen)
        return {whole, true};
    // Only the top-left corner decides whether the region is still on a monitor; the rest of it
    // may hang over the edge at this point.
    const bool onMonitor = std::any_of(monitors.begin(), monitors.end(),
                                       [&](const QRect& m) { return m.contains(stored.topLeft()); });
    if (!onMonitor)
        return {whole, false};
    // Measured from (0, 0) of the primary monitor, whichever monitor holds the corner: on 1920 x
    // 1080, x 1000 with width 1000 reaches 2000 and gives full screen.
    if (primary.width() < stored.width() + stored.x() || primary.height() < stored.height() + stored.y())
        return {whole, true};
    if (stored.width() < 1 || stored.height() < 1)
        return {QRect(stored.topLeft(), PresetSize(Size1280x720)), false};
    return {stored, false};
}

} // namespace recorder
