#pragma once

#include "model/CTimeStampProperty.h"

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
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    void Layout(const TRect& row) override;
    bool Draw(QPainter& dc, QPoint origin) override;
    void DragEdge(int) override {}
    void DragMove(int) override {}
    bool HitTestBar(QPoint point) override { return bar_.Contains(point); }

    double offset = 0; // begin less the element's begin
};
using FreezeFramePtr = std::shared_ptr<CFreezeFrameProperty>;

// The freeze frames of a video element, sorted by begin.
class CFreezeFramePropertyController {
public:
    explicit CFreezeFramePropertyController(CPropertyController* owner) : owner_(owner) {}

    const std::vector<FreezeFramePtr>& GetFreezeFrames() const { return frames_; }
    void Add(const FreezeFramePtr& frame);
    void Remove(const FreezeFramePtr& frame);
    // The freeze frame whose range holds t, or null.
    FreezeFramePtr FreezeFrameAt(double t) const;
    void SnapToFrames(double fps, bool fromBackup);
    void BackupTimes();
    void CopyFrom(const CFreezeFramePropertyController& other);
    // The engine's list of {begin, length}, one per freeze frame in order.
    void FillEngineCell(KerboVE::KerboVECell* cell) const;

private:
    struct Backup {
        double begin, end;
    };
    CPropertyController* owner_;
    std::vector<FreezeFramePtr> frames_;
    std::vector<Backup> backups_;
};
