#pragma once

#include <functional>

// The easing curves of animations and behaviors, by easing id (0 to 32).
// Each maps a progress x in [0, 1] to an eased progress.
namespace EasingId {
enum : int { Auto = 0, Linear = 1, ExponentialInOut = 19, Spring = 27, Bounce = 30, Last = 32 };
}

using EasingCurve = std::function<double(double)>;

// The curve of an id, or an empty function for an id outside the table.
// The table is built once, thread-safely; any thread may ask.
const EasingCurve& GetEasingCurve(int id);
// The same table under the name the properties use.
inline const EasingCurve& GetEasingFunction(int id)
{
    return GetEasingCurve(id);
}
inline bool IsKnownEasingId(int id)
{
    return id >= 0 && id <= EasingId::Last;
}
// An id read from a file: an unknown one becomes linear, so that no
// animation ever asks for a missing curve.
inline int SanitizeEasingId(int id)
{
    return IsKnownEasingId(id) ? id : EasingId::Linear;
}

// a when a equals b or p <= 0, b when p >= 1, else E(p) * (b - a) + a with
// the difference in single precision.  An id without a curve eases linearly.
float EaseLerp(float a, float b, float p, int easingId);
inline float EaseValue(float a, float b, float p, int easingId)
{
    return EaseLerp(a, b, p, easingId);
}

// Moves the time back by one frame at fps and returns it.
double StepBackOneFrame(double& time, double fps);
