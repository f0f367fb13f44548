#pragma once

#include "core/COptions.h"

// Default durations of new timeline items, in seconds.
class CTimingOptions : public COptionsGroup<CTimingOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Timing;

    explicit CTimingOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    void SetDefaults() override;

    double ReadDuration(const QString& name, double defaultSeconds) const;

    double transitionDuration = 2;
    double imageDuration = 5;
    double captionDuration = 4;
    double animationDuration = 1;
    double freezeFrameDuration = 1;
    double annotationDuration = 5;
    double textDuration = 5;
};

// One default duration of the options in force, or the fallback when the
// options are not there (tests, tools).
double TimingDuration(double CTimingOptions::*field, double fallback);
// One default duration snapped to the frame grid at fps in the options
// themselves, so that the value kept, shown and saved is the one the
// timeline uses; the fallback snapped when the options are not there.
double SnappedTimingDuration(double CTimingOptions::*field, double fallback, double fps);
// The length a new element of a kind takes: that default duration snapped
// to the frame grid at fps, ending on the frame nearest to it (the later on
// a tie).  The duration itself when there is no frame rate.
double DefaultElementLength(double CTimingOptions::*field, double fallback, double fps);

// A duration as stored: whole microseconds in 32 bits, clamped rather than
// wrapped for durations beyond the range.
std::uint32_t DurationToStored(double seconds);

// Replaces a duration by a whole number of frames at the current project
// frame rate; never less than one frame.
void SnapTimeToFrame(double& seconds);
void SnapTimeToFrame(double& seconds, double fps);
