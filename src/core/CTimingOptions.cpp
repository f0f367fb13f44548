/*
 * Keeps the default durations in seconds in memory and as whole microseconds in the registry, and
 * fits them to the frame grid. One field table drives loading, saving and resetting, so the three
 * cover the same set of values. The snapping functions work on a plain number;
 * SnappedTimingDuration applies them to the option field itself while holding the group's lock.
 */
#include "core/CTimingOptions.h"

#include "core/CFrameRateTable.h"

#include <cmath>
#include <limits>

namespace {

// Ties a registry value name to its member and default. A new duration needs a row here, or it is
// neither loaded, saved nor reset.
struct DurationField {
    const char* name;
    double CTimingOptions::*field;
    double defaultSeconds;
};

const DurationField kTimingOptionsFields[] = {
    {"TransitionDuration", &CTimingOptions::transitionDuration, 2},
    {"ImageDuration", &CTimingOptions::imageDuration, 5},
    {"CaptionDuration", &CTimingOptions::captionDuration, 4},
    {"AnimationDuration", &CTimingOptions::animationDuration, 1},
    {"FreezeFrameDuration", &CTimingOptions::freezeFrameDuration, 1},
    {"AnnotationDuration", &CTimingOptions::annotationDuration, 5},
    {"TextDuration", &CTimingOptions::textDuration, 5},
};

double readDuration(const DualRegistryKey& key, const QString& name, double defaultSeconds)
{
    // Only a missing value yields the default; a stored 0 is returned as 0 seconds.
    const auto stored = key.QueryDword(name);
    return stored ? double(*stored) / 1000000.0 : defaultSeconds;
}

} // namespace

std::uint32_t DurationToStored(double seconds)
{
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(seconds > 0))
        return 0;
    const double micros = std::trunc(seconds * 1000000.0);
    // The largest storable duration is about 4294.97 seconds; anything above it, infinity
    // included, is stored as that maximum.
    if (micros >= double(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return std::uint32_t(micros);
}

double CTimingOptions::ReadDuration(const QString& name, double defaultSeconds) const
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    return readDuration(key, name, defaultSeconds);
}

void CTimingOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    for (const DurationField& f : kTimingOptionsFields)
        this->*f.field = readDuration(key, QString::fromLatin1(f.name), f.defaultSeconds);
    key.Close();
}

bool CTimingOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = 0;
    // Failures are collected with a bitwise or, so one failed write does not stop the remaining
    // fields from being written.
    for (const DurationField& f : kTimingOptionsFields)
        failed |= key.SetDword(QString::fromLatin1(f.name), DurationToStored(this->*f.field));
    failed |= key.Close();
    return failed == 0;
}

void CTimingOptions::SetDefaults()
{
    for (const DurationField& f : kTimingOptionsFields)
        this->*f.field = f.defaultSeconds;
}

void SnapTimeToFrame(double& t, double fps)
{
    if (!(fps > 0) || !std::isfinite(t))
        return;
    // The 0.01 of a frame absorbs rounding error, so a time a hair below a frame boundary still
    // counts as that frame. At 29.97 fps, 5 seconds is 149.85 frames: n is 149, the upper
    // neighbour is nearer, and the result is 150 frames, about 5.005 seconds. A tie also goes to
    // the upper one.
    const long long n = (long long)(t * fps + 0.01);
    if (n <= 0) {
        t = 1.0 / fps;
        return;
    }
    const double lower = double(n) / fps;
    const double upper = 1.0 / fps + lower;
    t = (upper - t > t - lower) ? lower : upper;
}

void SnapTimeToFrame(double& t)
{
    SnapTimeToFrame(t, CFrameRateTable::Instance().GetCurrent().fps);
}

double TimingDuration(double CTimingOptions::*field, double fallback)
{
    auto lock = LockOptions<CTimingOptions>();
    CTimingOptions* timing = lock.Get();
    return timing ? timing->*field : fallback;
}

double SnappedTimingDuration(double CTimingOptions::*field, double fallback, double fps)
{
    auto lock = LockOptions<CTimingOptions>();
    // The reference names either the live option field or the local fallback, so snapping changes
    // the stored option in the first case. The lock must therefore last until the value has been
    // copied out.
    double& d = lock.Get() ? lock.Get()->*field : fallback;
    SnapTimeToFrame(d, fps);
    return d;
}

double DefaultElementLength(double CTimingOptions::*field, double fallback, double fps)
{
    const double d = SnappedTimingDuration(field, fallback, fps);
    if (!(fps > 0))
        return d;
    // With a usable frame rate d is normally on a frame already, and the added 0.01 keeps
    // truncation from dropping it to the frame before.
    const double c = std::trunc(d * fps + 0.01) / fps;
    const double later = c + 1 / fps;
    return later - d <= d - c ? later : c;
}
