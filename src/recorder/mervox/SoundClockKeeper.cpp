#include "recorder/mervox/SoundClockKeeper.h"

#include <algorithm>
#include <cmath>

namespace mervox {

SoundClockKeeper::SoundClockKeeper(int rate, const Limits& limits) : rate_(std::max(1, rate)), limits_(limits) {}

double SoundClockKeeper::framesIn(Duration d) const
{
    return std::chrono::duration<double>(d).count() * rate_;
}

SoundClockKeeper::Correction SoundClockKeeper::take(Duration elapsed, std::int64_t written, std::int64_t frames)
{
    Correction c;
    frames = std::max<std::int64_t>(0, frames);
    const double offset = double(written + frames) - framesIn(elapsed);
    recent_.push_back({elapsed, offset});
    // One reading at or before the window's start stays, so the window
    // always spans its seconds: after a stall, the first reads (perhaps
    // only the start of a burst) are not judged alone.
    while (recent_.size() > 1 && recent_[1].at <= elapsed - limits_.window)
        recent_.pop_front();
    if (elapsed < limits_.settle) {
        reference_ = haveReference_ ? std::max(reference_, offset) : offset;
        haveReference_ = true;
        return c;
    }
    if (!haveReference_) {
        // The input delivered nothing in the first seconds:
        // the clock is kept from the first sound there is.
        reference_ = offset;
        haveReference_ = true;
        return c;
    }
    double highest = recent_.front().offset;
    for (const Reading& r : recent_)
        highest = std::max(highest, r.offset);
    double shift = 0;
    // Once past the margin, the sound is cut back to where it began, not
    // just to the margin, so it does not ride on the margin's edge.
    cutting_ = highest > reference_ + (cutting_ ? 0.0 : framesIn(limits_.ahead));
    if (cutting_) {
        const auto step = std::int64_t(std::llround(framesIn(limits_.dropStep)));
        c.drop = std::min({frames, std::max<std::int64_t>(1, step), std::int64_t(std::ceil(highest - reference_))});
        shift = -double(c.drop);
        dropped_ += c.drop;
    } else if (highest < reference_ - framesIn(limits_.behind)) {
        c.silence = std::int64_t(std::floor(reference_ - highest));
        shift = double(c.silence);
        padded_ += c.silence;
    }
    if (shift != 0)
        for (Reading& r : recent_)
            r.offset += shift;
    return c;
}

} // namespace mervox
