#pragma once

#include <functional>

// The timeline scroll bar's position rule: never negative, on a frame's
// pixel where the ruler snaps to frames, and never past the last page.
int ClampTimelineScrollPos(int position, int range, int page, const std::function<int(int)>& snapToFrame = {});
