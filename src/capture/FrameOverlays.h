#pragma once

#include "outside/FontRecord.h"
#include "outside/RecordingSettings.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>

namespace vorcap {

// A one-line text overlay: its box is the text with one "A" more, filled
// with the back colour unless transparent; the text is drawn left-aligned or
// centred and vertically centred. Straight-alpha ARGB32. Null when no font
// can be drawn in this process (no GUI application).
QImage RenderTextOverlay(const QString& text, const FontRecord& font, std::uint32_t textColorref,
                         std::uint32_t backColorref, bool transparent, bool centred);

// Blends a straight-alpha ARGB32 overlay at origin, clipped to the frame, its
// alpha scaled by opacity (percent).
void BlendOverlayIntoFrame(std::uint8_t* frame, int frameW, int frameH, const QImage& overlay, QPoint origin,
                           int opacityPercent = 100);

// A copy of a record's picture; null for none or one whose size or rows
// cannot be right.
QImage CopyRecordPicture(const RecordPicture* picture);

// The overlays of one recording: caption, watermark and picture made once,
// the time stamp remade when its text changes.
class FrameOverlays {
public:
    explicit FrameOverlays(const RecordingSettings* settings) : settings_(settings) {}
    // Draws, in order, the caption, the time stamp and the watermark, then
    // the picture overlay at the watermark's position for its own size, by
    // its alpha and not the watermark's opacity.
    void Draw(std::uint8_t* frame, int frameW, int frameH);

private:
    const RecordingSettings* settings_;
    bool captionMade_ = false;
    QImage caption_;
    QString stampText_;
    QImage stamp_;
    bool watermarkMade_ = false;
    QImage watermark_;
    bool pictureMade_ = false;
    QImage picture_;
};

} // namespace vorcap
