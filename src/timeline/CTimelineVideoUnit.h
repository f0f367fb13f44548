/*
 * Declares the two units that convert between times and ruler pixels: one with a real frame scale
 * and one that stays at zero. A caller first sets the scale through one of the two Init calls,
 * either from a zoom entry alone or from a zoom entry with a frame count and a width. The
 * conversions, labels and tick drawing are const, so painting and hit testing can share one unit
 * without changing it.
 */
#pragma once

#include "timeline/ITimelineUnit.h"

#include <vector>

namespace KerboTimeline {

// The ruler unit in frames: a major tick every F frames, P pixels wide.
class CTimelineVideoUnit final : public ITimelineUnit {
public:
    void InitFitted(const ZoomLevelEntry& entry, int frames, int width) override;
    void InitLevel(const ZoomLevelEntry& entry) override;
    uint64_t TimeToPixel(double time, bool nearest) const override;
    double PixelToTime(uint64_t x, bool nearest) const override;
    double PixelToTimeRaw(uint64_t x) const override;
    double GetFramesPerPixel() const override;
    bool IsFrameLevel() const override;
    uint64_t SnapPixelToFrame(uint64_t x) const override;
    QString FormatLabel(int64_t tick) const override;
    TRect GetTickRect(int64_t tick) const override;
    void DrawTick(QPainter* painter, const TRect& update, const TRect& ruler, int scroll,
                  int64_t tick) const override;

    unsigned PixelsPerTick() const { return pixels_; }
    unsigned FramesPerTick() const { return frames_; }
    int Divisions() const { return divisions_; }
    int PixelsPerDivision() const { return pixelsPerDivision_; }
    bool IsUneven() const { return uneven_; }
    int Remainder() const { return remainder_; }
    const std::vector<int>& TickLengths() const { return tickLengths_; }

private:
    double SecondsPerTick() const;
    void BuildTickLengths();

    // Both counts start at zero, so a new unit has no usable scale until InitFitted or InitLevel
    // has run.
    unsigned pixels_ = 0;
    unsigned frames_ = 0;
    int divisions_ = 0;
    int pixelsPerDivision_ = 0;
    bool uneven_ = false;
    int remainder_ = 0;
    std::vector<int> tickLengths_;
};

// The unit of the audio kind.  Nothing sets its scale, so it converts with a
// zero scale to 0 and draws nothing; the editor keeps the video kind.
class CTimelineAudioUnit final : public ITimelineUnit {
public:
    void InitFitted(const ZoomLevelEntry&, int, int) override {}
    void InitLevel(const ZoomLevelEntry&) override {}
    uint64_t TimeToPixel(double time, bool nearest) const override;
    double PixelToTime(uint64_t, bool) const override { return 0.0; }
    double PixelToTimeRaw(uint64_t) const override { return 0.0; }
    // Zero is an ordinary answer here, so a caller that divides by the scale has to test for it
    // first.
    double GetFramesPerPixel() const override { return 0.0; }
    bool IsFrameLevel() const override { return false; }
    uint64_t SnapPixelToFrame(uint64_t) const override { return 0; }
    QString FormatLabel(int64_t) const override { return QStringLiteral("0:00:00;00"); }
    TRect GetTickRect(int64_t tick) const override;
    void DrawTick(QPainter*, const TRect&, const TRect&, int, int64_t) const override {}

private:
    // Both fields keep their zeros for the life of the unit: the Init overrides are empty and
    // every other method is const.
    double secondsPerTick_ = 0.0;
    int pixelsPerTick_ = 0;
};

} // namespace KerboTimeline
