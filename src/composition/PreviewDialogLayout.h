#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The window size of a picture or video preview for an available area:
// as large as the content caps and the area allow without enlarging the
// media, at least the dialog's minimum, keeping the media's shape.
QSize PreviewDialogWindowSize(QSize media, QSize available, bool video);

// A picture fitted into an area without enlarging it, centred.
QRect FitPictureWithoutEnlarging(const QRect& area, QSize picture);

// Whether one of the window's four corners lies on one of the screens.
bool IsWindowOnSomeScreen(const QRect& window, const QList<QRect>& screens);

// The top-left corner of a preview window: the remembered position while a
// corner of the window there is on a screen, else the window centred on
// the target area.
QPoint PreviewDialogPosition(QSize window, bool remembered, QPoint position, const QRect& target,
                             const QList<QRect>& screens);
