#pragma once

#include <QPoint>

class CTElement;

// Trim-handle dragging of the elements with a source range (video and
// audio): the new edge comes from the whole new width, within the source.
namespace MediaTrim {
// sourceMaximum: how far the source end may go.  audioRules: the sound
// element's variant (edge moved by at least 1e-6, no frame snapping).
bool DragTrimHandle(CTElement& element, QPoint point, double sourceMaximum, bool audioRules);
}
