#pragma once

#include <array>

namespace KerboTimeline {

// One zoom level of the timeline ruler: a major tick every so many frames,
// that many pixels wide, split into minor divisions.
struct ZoomLevelEntry {
    int level = 0;
    int pixels = 0;
    int frames = 0;
    int divisions = 0;

    double PixelsPerFrame() const { return frames > 0 ? double(pixels) / frames : 0.0; }
};

// The hundred zoom levels of one DPI class, coarsest first.
class CTimelineUnitController {
public:
    static constexpr int kLevelCount = 100;

    // 100, 125, 150 or 200; any other percent leaves the table unset (all zero).
    explicit CTimelineUnitController(int dpiPercent);
    virtual ~CTimelineUnitController() = default;

    bool IsSet() const { return set_; }
    int DpiPercent() const { return dpiPercent_; }
    // The level clamped to 0..99.
    const ZoomLevelEntry& GetLevel(int level) const;
    const std::array<ZoomLevelEntry, kLevelCount>& Levels() const { return levels_; }

private:
    int dpiPercent_ = 0;
    bool set_ = false;
    std::array<ZoomLevelEntry, kLevelCount> levels_{};
};

} // namespace KerboTimeline
