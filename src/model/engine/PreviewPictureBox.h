#pragma once

#include <QSize>

class CTElement;
struct ProjectCanvasValues;

// The largest size the canvas and the preview draw an image or video
// element's picture at on the project's frame, over its placement and
// every animation state: its still, or each of its frames, needs decoding
// no larger (a 4K video in an HD project is decoded at HD).  Empty (no bound)
// when the picture may be drawn at its proxy size or beyond, or when its
// pixels matter beyond their drawn size: a filter works on them, and a
// behaviour or a turn out of the plane may enlarge part of the picture.
QSize PreviewPictureBox(const CTElement& element, const ProjectCanvasValues& canvas);
