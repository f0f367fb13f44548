#pragma once

#include <QImage>
#include <QString>

// Paints one of the screen recorder's own window pictures for a DPI class
// (scale 1, 1.25, 1.5 or 2).  Sizes follow the recorder's stepped scaling
// (the 96-DPI size times the scale, truncated), so every picture matches
// the control it is drawn in.  A null picture for a file it does not paint.
QImage PaintRecorderPicture(const QString& file, int frames, bool horizontal, double scale);
