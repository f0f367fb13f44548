#pragma once

#include <QPoint>
#include <QRect>
#include <algorithm>

// A rectangle as the timeline keeps it: left and top inside, right and
// bottom one past the last pixel.  Empty when it has no area.
struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(QPoint p) const
    {
        return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom;
    }
    constexpr bool Intersects(const TRect& o) const { return !Intersected(o).IsEmpty(); }
    constexpr TRect Intersected(const TRect& o) const
    {
        TRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom));
        return r.IsEmpty() ? TRect() : r;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr TRect United(const TRect& o) const
    {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return TRect(std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                     std::max(bottom, o.bottom));
    }
    constexpr TRect Offset(int dx, int dy) const { return TRect(left + dx, top + dy, right + dx, bottom + dy); }
    constexpr TRect Inflated(int dx, int dy) const { return TRect(left - dx, top - dy, right + dx, bottom + dy); }
    constexpr bool operator==(const TRect&) const = default;

    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    static TRect FromQRect(const QRect& r) { return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
};
