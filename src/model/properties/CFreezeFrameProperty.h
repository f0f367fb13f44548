#pragma once

#include "model/properties/CAudioProperty.h"
#include "model/properties/CTimeStampProperty.h"

#include <vector>

namespace KerboVE {
class KerboVECell;
}

// A range of a video element's timeline during which one frame stays on
// screen.
class CFreezeFrameProperty final : public CTimeStampProperty {
public:
    explicit CFreezeFrameProperty(CPropertyController* owner) : CTimeStampProperty(owner) {}

    int GetPropertyType() const override { return PropertyTypeId::FreezeFrame; }
    QString GetDisplayName() const override;
    void ReadJson(const Json::Value& object) override;
    // Thousandths of a frame at 30 frames per second.
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    void Layout(const TRect& row) override;
    bool Draw(QPainter& dc, QPoint origin) override;
    void DragEdge(int) override {}
    void DragMove(int) override {}
    // A freeze frame never takes a drag.
    bool HitTestBar(QPoint) override { return false; }
    void RescaleTimes(double s0, double e0, double s1, double e1, double newLength, double oldLength) override;
    void UpdateOffset();

    double offset = 0; // begin less the element's begin
    // The envelope points the audio property made for this freeze frame.
    ControlPointPtr startPoint, endPoint;
};
using FreezeFramePtr = std::shared_ptr<CFreezeFrameProperty>;

// The freeze frames of a video element, sorted by begin.
class CFreezeFramePropertyController {
public:
    explicit CFreezeFramePropertyController(CPropertyController* owner) : owner_(owner) {}

    const std::vector<FreezeFramePtr>& GetFreezeFrames() const { return frames_; }
    // False, changing nothing, when a freeze frame already begins there.
    bool AddFreezeFrame(const FreezeFramePtr& frame);
    // False when the freeze frame was not in the list.
    bool RemoveFreezeFrame(const FreezeFramePtr& frame);
    // Sets the length; returns the new end.  The list is not touched.
    static double SetFreezeFrameDuration(const FreezeFramePtr& frame, double length);
    // The freeze frame whose range, snapped to the project's frames, holds
    // t (open at its end); one shorter than a frame holds its begin only.
    FreezeFramePtr FindFreezeFrameAt(double t) const;
    // Each begin (or, from the backup, the begin a drag started from) goes
    // to the nearer frame; the lengths stay.
    void SnapToFrames(double fps, bool fromBackup);
    // A piece of a split element keeps what lies in its own range, cut to it.
    void KeepWithinRange(double begin, double end);
    void BackupTimes();
    void CopyFrom(const CFreezeFramePropertyController& other);
    // The engine's list of {begin, length}, one per freeze frame in order.
    void FillEngineCell(KerboVE::KerboVECell* cell) const;
    // "attributesFreezeFrames"
    void WriteJson(Json::Value& object) const;
    void ReadJson(const Json::Value& object);
    void ReadJsonV4(const Json::Value& object);
    void ShiftFollowingRanges(const CFreezeFrameProperty& frame, double delta);
    // The total length of the freeze frames whose offset is not after t.
    double GetFrozenTimeBefore(double t) const;
    double GetTotalDuration() const;
    void OnOwnerTimesChanged(double ownerBegin);
    void OnOwnerMoved(double ownerBegin);
    void RescaleTimes(double s0, double e0, double s1, double e1, double newLength, double oldLength);
    void Layout(const TRect& row);
    void Draw(QPainter& dc, QPoint origin);

private:
    void sort();
    void read(const Json::Value& object, int version);
    struct Backup {
        double begin, end;
    };
    CPropertyController* owner_;
    std::vector<FreezeFramePtr> frames_;
    std::vector<Backup> backups_;
};
