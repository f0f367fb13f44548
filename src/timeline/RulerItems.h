#pragma once

#include "model/TRect.h"

#include <QColor>
#include <QSize>
#include <QString>

class CTDocument;
class CTimelineMarkerItem;
class QPainter;
struct SkinPicture;

// The playhead and the selection handles as the timeline window shows
// them: heads hung from the ruler's top, lines down through the tracks.
// The model keeps their times and x; this is their look and feel.
namespace RulerItems {

enum class Kind { SelectionStart, SelectionEnd, Playhead };

// The head's picture size; a stand-in size when the skin has none.
QSize PictureSize(const SkinPicture* picture);
const SkinPicture* PictureOf(Kind kind);
QColor LineColor(Kind kind);

// Start hangs left of its line, end right of it, the playhead centred.
TRect HeadRect(Kind kind, int x, QSize picture);
TRect PlayheadTextRect(const TRect& head);

// Moves the item to a client x: absolute x never below 0, time on the
// nearest frame of that pixel.
void SetPosition(CTDocument& document, CTimelineMarkerItem& item, int x);

// A press in the head; the grab offset keeps the line from jumping to the
// pointer (never negative for the handles).
bool HitTest(Kind kind, const CTimelineMarkerItem& item, QSize picture, QPoint point, int* grabOffset);

// In client coordinates; the painter clips to paint.
void Draw(QPainter& painter, Kind kind, const CTimelineMarkerItem& item, const TRect& paint, const TRect& viewRect);
void DrawTimeText(QPainter& painter, const CTimelineMarkerItem& playhead, const TRect& paint);

// Empty for the playhead.
QString TooltipText(Kind kind, double time, double duration);

} // namespace RulerItems
