/*
 * Limits a scroll position, applying the last page after the snap: range 1000, page 300 turns 800
 * into 700.
 */
#include "app/TimelineScroll.h"

#include <algorithm>

int ClampTimelineScrollPos(int position, int range, int page, const std::function<int(int)>& snapToFrame)
{
    position = std::max(0, position);
    if (snapToFrame)
        position = snapToFrame(position);
    if (position + page > range)
        position = std::max(0, range - page);
    return position;
}
