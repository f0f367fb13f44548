#pragma once

#include "pimage/CDIB.h"

#include <QSize>
#include <cstdint>

namespace KerboVE {
class KerboVEMediaSample;
class KerboVEVideoFrame;
} // namespace KerboVE

// Pictures of the media items and the frame caches.
namespace MediaPictures {

// A 32-bit copy of the engine's BGRA rows; empty for a frame that is not
// 32 bits or whose size or stride do not add up.
pimage::CDIBRef FromFrame(const std::uint8_t* rows, int width, int height, int stride, int bitsPerPixel,
                          bool bottomUp);
// A frame's rows as a picture: shown in place (the picture holding them)
// where they lie as one, else copied as by FromFrame.
pimage::CDIBRef FromVideoFrame(const KerboVE::KerboVEVideoFrame& frame);
pimage::CDIBRef FromMediaSample(const KerboVE::KerboVEMediaSample& sample);

// Shrunk to fit the box with its aspect kept (never enlarged); empty on
// failure.
pimage::CDIBRef FitIntoBox(const pimage::CDIBRef& image, QSize box);

// Turned clockwise by a right angle; other angles (after normalising into
// 0..359) leave the picture as it is.
pimage::CDIBRef RotateClockwise(const pimage::CDIBRef& image, int degrees);

// 32-bit BGRA or 64-bit RGBA, whichever is nearer, as the compositor takes.
pimage::CDIBRef ToCompositorFormat(const pimage::CDIBRef& image);

} // namespace MediaPictures
