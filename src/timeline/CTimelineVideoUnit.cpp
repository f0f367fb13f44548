/*
 * Converts between seconds and ruler pixels, formats time labels and draws the ruler's ticks. A
 * tick is a fixed number of frames shown over a fixed number of pixels; InitLevel takes both from
 * a zoom entry, InitFitted recomputes the pixels to fill a width, and the other video methods only
 * read the result. The frame rate is not stored but fetched on each call, so a changed rate alters
 * the conversions without a new init. The audio unit's conversion works in seconds per tick and
 * ignores frames.
 */
#include "timeline/CTimelineVideoUnit.h"

#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QFont>
#include <QPainter>
#include <cmath>

namespace KerboTimeline {

double CurrentTimelineFps()
{
    const double fps = CFrameRateTable::Instance().GetCurrent().fps;
    // The fallback keeps the rate above zero, which the divisions by fps in this code depend on.
    return fps > 0.0 ? fps : 30.0;
}

namespace {

// A pixel position as the ruler keeps it: truncated, and wrapped like an
// unsigned conversion where the value is out of the signed range.
uint64_t ToPixel(double v)
{
    if (!std::isfinite(v))
        return 0;
    // The literal rounds to 2^64 as a double, so any smaller value fits the casts below. Each
    // range is tested before its cast because converting an out-of-range double is undefined.
    if (v >= 18446744073709551615.0)
        return UINT64_MAX;
    if (v >= 9223372036854775808.0)
        return uint64_t(v);
    if (v <= -9223372036854775808.0)
        return 0;
    // A negative value wraps, and casting the result back to int64_t, as CTimeline::SetZoomLevel
    // does, recovers it.
    return uint64_t(int64_t(v));
}

double FrameStart(double t, double fps)
{
    // Adds a hundredth of a frame so that a time just short of a boundary counts as on it: at 30
    // fps, 0.0999999 s is frame 2.999997 and still gives frame 3.
    return std::floor(t * fps + 0.01) / fps;
}

} // namespace

double CTimelineVideoUnit::SecondsPerTick() const
{
    return frames_ / CurrentTimelineFps();
}

void CTimelineVideoUnit::InitLevel(const ZoomLevelEntry& entry)
{
    pixels_ = unsigned(std::max(entry.pixels, 0));
    frames_ = unsigned(std::max(entry.frames, 0));
    divisions_ = entry.divisions;
    pixelsPerDivision_ = divisions_ > 0 ? int(pixels_) / divisions_ : 0;
    uneven_ = false;
    remainder_ = 0;
    BuildTickLengths();
}

void CTimelineVideoUnit::InitFitted(const ZoomLevelEntry& entry, int frames, int width)
{
    if (frames <= 0 || width <= 0 || entry.divisions <= 0) {
        InitLevel(entry);
        return;
    }
    frames_ = unsigned(std::max(entry.frames, 0));
    divisions_ = entry.divisions;
    uneven_ = false;
    remainder_ = 0;
    // Scales one tick to the wanted zoom and rounds to whole pixels: 300 frames in 1000 pixels
    // with 10 frames per tick gives 33.
    pixels_ = unsigned(int(double(width) / frames * frames_ + 0.5));
    if (pixels_ % unsigned(divisions_) == 0) {
        pixelsPerDivision_ = int(pixels_) / divisions_;
    } else {
        bool found = false;
        // Looks for another division count that splits the tick evenly: 36 pixels do not divide by
        // 10, but 6 divisions of 6 pixels fit.
        for (int d : {5, 10, 6, 8}) {
            if (pixels_ % unsigned(d) == 0) {
                divisions_ = d;
                pixelsPerDivision_ = int(pixels_) / d;
                found = true;
                break;
            }
        }
        if (!found) {
            // With 33 pixels and 10 divisions the base width is 3 and the remainder 3, so DrawTick
            // makes the first three divisions 4 pixels wide: 3 * 4 + 7 * 3 = 33.
            uneven_ = true;
            remainder_ = int(pixels_ % unsigned(divisions_));
            pixelsPerDivision_ = int(pixels_) / divisions_;
        }
    }
    // Must come last, as the division count may have changed above.
    BuildTickLengths();
}

void CTimelineVideoUnit::BuildTickLengths()
{
    std::vector<int> lengths;
    switch (divisions_) {
    case 5: lengths = {15, 7, 7, 7, 7}; break;
    case 6: lengths = {15, 7, 7, 11, 7, 7}; break;
    case 8: lengths = {15, 7, 7, 7, 11, 7, 7, 7}; break;
    case 10: lengths = {15, 7, 7, 7, 7, 11, 7, 7, 7, 7}; break;
    case 15: lengths = {15, 7, 7, 7, 7, 11, 7, 7, 7, 7, 11, 7, 7, 7, 7}; break;
    case 20: lengths = {15, 7, 7, 7, 7, 11, 7, 7, 7, 7, 11, 7, 7, 7, 7, 11, 7, 7, 7, 7}; break;
    // Any other count leaves the list empty, and DrawTick then draws the label without marks.
    default: break;
    }
    for (int& l : lengths)
        l = CDpiHelper::ScaleYStep(l);
    tickLengths_ = std::move(lengths);
}

uint64_t CTimelineVideoUnit::TimeToPixel(double t, bool nearest) const
{
    const double fps = CurrentTimelineFps();
    // Only where a frame is wider than a pixel is the time first moved to a frame boundary;
    // elsewhere nearest has no effect. At 30 fps with 10 pixels per frame, 0.06 s is frame 1.8 and
    // gives pixel 20 with nearest, 10 without.
    if (IsFrameLevel()) {
        const double f = FrameStart(t, fps);
        if (nearest) {
            const double n = f + 1.0 / fps;
            t = (n - t > t - f) ? f : n;
        } else {
            t = f;
        }
    }
    const double s = SecondsPerTick();
    if (s <= 0.0)
        return 0;
    return ToPixel(t / s * pixels_ + 0.5);
}

double CTimelineVideoUnit::PixelToTimeRaw(uint64_t x) const
{
    if (pixels_ == 0)
        return 0.0;
    return double(x) / pixels_ * SecondsPerTick();
}

// Returns a frame boundary at every zoom, unlike TimeToPixel, which snaps only at frame levels.
double CTimelineVideoUnit::PixelToTime(uint64_t x, bool nearest) const
{
    const double fps = CurrentTimelineFps();
    const double t = PixelToTimeRaw(x);
    const double f = FrameStart(t, fps);
    if (!nearest)
        return f;
    const double n = f + 1.0 / fps;
    return (n - t > t - f) ? f : n;
}

double CTimelineVideoUnit::GetFramesPerPixel() const
{
    return pixels_ ? double(frames_) / pixels_ : 0.0;
}

bool CTimelineVideoUnit::IsFrameLevel() const
{
    return frames_ < pixels_;
}

uint64_t CTimelineVideoUnit::SnapPixelToFrame(uint64_t x) const
{
    if (!IsFrameLevel())
        return x;
    const double fps = CurrentTimelineFps();
    const double t = FrameStart(PixelToTimeRaw(x), fps);
    const uint64_t d = TimeToPixel(t, false);
    const uint64_t e = TimeToPixel(t + 1.0 / fps, false);
    // From the middle of the frame on, the next boundary wins: between 10 and 20, pixel 14 goes to
    // 10 and pixel 15 to 20.
    return x >= e - (e - d) / 2 ? e : d;
}

QString CTimelineVideoUnit::FormatLabel(int64_t tick) const
{
    const double fps = CurrentTimelineFps();
    // The small additions here and below stop rounding errors from showing one second or frame too
    // few. Tick 190 of 10 frames at 30 fps is 63.33 s and reads 0:01:03;10.
    const double s = double(tick) * frames_ / fps + 1e-7;
    const int64_t whole = int64_t(s);
    const int frames = int((s - double(whole)) * fps + 0.01);
    return QString::asprintf("%.1d:%.2d:%.2d;%.2d", int(whole / 3600), int(whole % 3600 / 60), int(whole % 60),
                             frames);
}

// Positions ignore scrolling; DrawTick and CTimeline::DrawRuler subtract it themselves.
TRect CTimelineVideoUnit::GetTickRect(int64_t tick) const
{
    const int left = int(tick * int64_t(pixels_));
    return TRect(left, 0, left + int(pixels_), CDpiHelper::ScaleYStep(16));
}

void CTimelineVideoUnit::DrawTick(QPainter* painter, const TRect& update, const TRect& ruler, int scroll,
                                  int64_t tick) const
{
    if (!painter)
        return;
    TRect r = GetTickRect(tick);
    r.left -= scroll;
    r.right -= scroll;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(themeColor(CColorScheme::RulerTick()), 1));
    // Horizontal positions count from the update rectangle's left edge, so the painter's origin
    // must lie there; vertical ones use the ruler's own coordinates.
    int x = r.left - update.left;
    const int y = ruler.top + 1;
    for (size_t i = 0; i < tickLengths_.size(); ++i) {
        // The line includes both end points, hence the minus one.
        painter->drawLine(x, y, x, y + tickLengths_[i] - 1);
        x += pixelsPerDivision_ + ((uneven_ && int(i) < remainder_) ? 1 : 0);
    }
    QFont font = CSkinResources::FontTahoma13();
    font.setPixelSize(CDpiHelper::ScaleXStep(13));
    painter->setFont(font);
    painter->setPen(themeColor(CColorScheme::RulerText()));
    const QRect label(QPoint(r.left - update.left, ruler.top + CDpiHelper::ScaleYStep(16)),
                      QPoint(r.right - update.left - 1, ruler.bottom - 1));
    painter->drawText(label, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FormatLabel(tick));
    painter->restore();
}

uint64_t CTimelineAudioUnit::TimeToPixel(double time, bool) const
{
    if (secondsPerTick_ <= 0.0)
        return 0;
    // Cuts the fraction instead of rounding, and does not snap to frames.
    return ToPixel(time / secondsPerTick_ * pixelsPerTick_);
}

TRect CTimelineAudioUnit::GetTickRect(int64_t tick) const
{
    const int left = int(tick * pixelsPerTick_);
    return TRect(left, 0, left + pixelsPerTick_, CDpiHelper::ScaleYStep(16));
}

} // namespace KerboTimeline
