#pragma once

#include "document/CDocking.h"
#include "model/CTDocument.h"

#include <QPoint>
#include <memory>
#include <vector>

// One dragged element of a drag-move.
struct CDragMoveCell {
    ElementPtr element;
    int pressed = 0;
    int pressTrack = 0;
    int currentTrack = 0; // the pressed cell's placement so far
    int offset = 0;       // press track less the pressed element's
    double pressBegin = 0;
    double newBegin = 0;
};

// Moving the selected elements with the mouse: in time on whole frames,
// docked to edges and markers, across tracks with their distances kept,
// never onto another element; new tracks are made above the top one when
// needed.  The release records the whole move as one command.
// Points are document points.
class CDragMoveData {
public:
    static constexpr int kControl = 8; // the key flag that turns docking off

    explicit CDragMoveData(std::weak_ptr<CTDocument> document);
    virtual ~CDragMoveData() = default;

    void BeginDrag(const ElementPtr& pressed, QPoint point);
    // 1 when something moved.
    int MoveStep(int flags, QPoint point);
    // Records the move when the pointer moved at all, then ends the drag.
    void Drop();

    bool IsActive() const { return active_; }
    const std::vector<std::shared_ptr<CDragMoveCell>>& Cells() const { return cells_; }
    CDockingSnapper& Snapper() { return snapper_; }

private:
    CDragMoveCell* PressedCell() const;
    void ComputeNewTimes(QPoint p);
    bool FitsTrackRange(int t) const;
    bool CanUseTracks(int t) const;
    bool IsBlockedAt(int t);
    double FindFreeShift(int t, bool* left) const;
    int MoveHorizontally(int flags);
    void Apply(bool trackChange, int flags, double shift, bool left);
    int MakeTracksAndMove(int count, int flags);
    TRect DraggedUnion() const;
    int TrackIndexOf(const CTElement& element) const;
    int LastIndex() const;
    TrackPtr TrackAt(int index) const;
    void Reset();

    std::weak_ptr<CTDocument> document_;
    CDockingSnapper snapper_;
    ElementList dragged_;
    std::vector<std::shared_ptr<CDragMoveCell>> cells_;
    QPoint pressPoint_, lastPoint_;
    int grabOffset_ = 0;
    int rowOffset_ = 0;
    int trackSpan_ = 0;
    int maxOffset_ = 0;
    int minOffset_ = 0;
    bool active_ = false;
};

// The drag-move state of a document, made on first use and kept while the
// document lives.
CDragMoveData& DragMoveDataFor(const std::shared_ptr<CTDocument>& document);
