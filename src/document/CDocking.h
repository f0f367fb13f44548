#pragma once

#include "model/CTDocument.h"

#include <memory>
#include <optional>
#include <vector>

// Docking of touching edges: element edges, the playhead and the selection
// markers are the points of the document's alignment list; an edge within
// 12 (scaled) pixels of one jumps onto it, and one that touches a point
// stays until the pointer has moved 12 pixels away.
//
// Points, the trim point and the move docks name their elements by weak
// pointer and id, never by a pointer into the list, and they are found
// again after every rebuild of the list.
class CDockingSnapper {
public:
    // In the alignment points: value1 the highlight, value2 the marker flag.
    static bool IsHighlighted(const CAlignment& point) { return point.value1 != 0; }
    static bool IsMarker(const CAlignment& point) { return point.value2 != 0; }

    struct MoveDock {
        CAlignment point;
        std::weak_ptr<CTElement> element;
        std::int32_t elementId = -1;
        int atBegin = 0;
    };

    explicit CDockingSnapper(std::weak_ptr<CTDocument> document) : document_(std::move(document)) {}

    // Refills the list (every element's edges, then the playhead and the
    // left and right markers) and finds the trim point and the move docks
    // again in it.
    void Rebuild();
    const std::vector<CAlignment>& Points() const;

    // Trimming: the pointer went down on the begin (beginEdge) or end handle.
    void FindAlignmentAt(const CTElement& element, bool beginEdge);
    // The element's times just before a trim step.
    void SaveTrimState(const CTElement& element);
    // After a trim step: keeps a docked edge in place, or snaps a free one.
    void SnapTrimEdge(CTElement& element);
    bool HasTrimPoint() const { return trimPoint_.has_value(); }

    // Moving
    void BuildMoveDocks(const ElementList& moved);
    bool AddMoveDock(const MoveDock& dock);
    void ClearMoveDocks();
    int MoveDockCount() const { return int(moveDocks_.size()); }
    // 0 while the elements stay docked; 1 otherwise, with the distance and
    // side (0: move later, 1: move earlier) of the nearest snap.  Flag 8:
    // highlight nothing.
    int SnapMove(const ElementList& moved, const std::vector<double>& proposedBegins, int flags, double* distance,
                 int* side);

    // Ranges: the points at the range's old begin and end, then the snap.
    void SetRangePoints(double begin, double end);
    void SnapRange(double* begin, double* end, int* stuck);

private:
    std::vector<CAlignment>* list() const;
    int pixels(double dt) const;
    int limit() const;
    bool skipped(const CAlignment& point, const CTElement* concerned) const;
    void clearHighlights();
    void highlight(const CAlignment& point);
    std::optional<CAlignment> relocate(const CAlignment& point) const;
    const CAlignment* nearest(double t, const CTElement* concerned, int* best) const;

    std::weak_ptr<CTDocument> document_;
    std::vector<MoveDock> moveDocks_;
    std::vector<std::weak_ptr<CTElement>> moved_;
    double savedBegin_ = 0, savedEnd_ = 0, savedSourceBegin_ = 0, savedSourceEnd_ = 0;
    bool trimBeginEdge_ = false;
    std::optional<CAlignment> trimPoint_;
    std::optional<CAlignment> rangeBegin_, rangeEnd_;
};
