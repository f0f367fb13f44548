#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>

namespace recorder {

// Where the recorder's camera pictures come from: the newest picture of an
// open camera, scaled to the size asked for.
class WebcamFrameSource {
public:
    virtual ~WebcamFrameSource() = default;
    virtual bool IsOpen() const = 0;
    // The camera's picture size; empty when none is known.
    virtual QSize GetFrameSize() const = 0;
    // Fills width x height BGRA pixels (rows of width x 4 bytes, top row
    // first) with the newest picture; false when the camera delivers none.
    virtual bool ReadFrame(std::uint8_t* pixels, int width, int height) = 0;
};

// The camera picture's place in a frame for a position code (1 to 9, the
// grid read row by row from the top left) and a size in percent of the
// frame width (kept within 1 to 100). Always inside the frame; empty when
// nothing can be drawn.
QRect WebcamOverlayRect(QSize frame, QSize camera, int position, int sizePercent);

// Draws the newest camera picture into a finished 32-bit frame in place;
// the frame stays as it was when the source is closed or delivers nothing.
void DrawWebcamOverlay(std::uint8_t* pixels, int width, int height, int bitsPerPixel, WebcamFrameSource* source,
                       int position, int sizePercent);

} // namespace recorder
