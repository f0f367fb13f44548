#pragma once

#include <QPoint>
#include <QStringList>
#include <functional>

class CTDocument;
class QMimeData;

// Files dragged from the desktop onto the media bin, a track header or the
// timeline.  Paths stay whole (no fixed-size buffers), whatever their length.
namespace DroppedMediaFiles {

// Appends the drag's local files whose kind the media manager knows by
// extension (pictures, sound, video); true when the list holds any then.
bool CollectDroppedMediaFiles(const QMimeData* data, QStringList& list);

// Where an import goes: the media bin (type checking on, not onto the
// timeline), or the timeline at the drop point.
struct ImportTargets {
    std::function<bool(const QStringList& files)> importToBin;
    std::function<void(const QStringList& files, QPoint dropPoint)> addAtPoint;
};

// Onto the timeline every dropped file goes (also those in the bin) and the
// result is false; into the bin only the files neither the document's bin
// nor the application's media manager holds, with the bin's result (false
// when there were none).
bool ImportDroppedMediaFiles(const CTDocument* document, const QStringList& files, bool addToTimeline, QPoint dropPoint,
                             const ImportTargets& targets);

} // namespace DroppedMediaFiles
