#pragma once

#include "model/properties/CPropertyBase.h"
#include "model/TRect.h"

#include <QPoint>

class QPainter;
class IViewer;

// Base of the time-ranged properties: a range of the owner's timeline with
// a bar under the element.
class CTimeStampProperty : public CPropertyBase {
public:
    explicit CTimeStampProperty(CPropertyController* owner) : CPropertyBase(owner) {}

    int GetPropertyType() const override { return 0; }
    QString GetDisplayName() const override { return QString(); }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void CopyFrom(const CPropertyBase& other) override;

    virtual void Layout(const TRect& row) = 0;
    // True when the property has anything to show in the element's range.
    virtual bool Draw(QPainter& dc, QPoint origin) = 0;
    virtual void DragEdge(int x) = 0;
    virtual void DragMove(int x) = 0;
    virtual bool HitTestBar(QPoint point) = 0;
    virtual void FollowElementRange(double /*newBegin*/, double /*newEnd*/) {}
    virtual void RescaleTimes(double /*oldBegin*/, double /*oldEnd*/, double /*newBegin*/, double /*newEnd*/,
                              double /*oldFactor*/, double /*newFactor*/)
    {
    }
    virtual QString GetTooltipText() const { return QString(); }
    virtual double ShiftBy(double delta);
    virtual void SetDragAnchor(bool begin);
    virtual double GetMinimumDuration() const { return 1.0; }
    virtual double GetSpeedScale(double proposedSpeed) const;

    double GetBeginTime() const { return begin_; }
    double GetEndTime() const { return end_; }
    void SetBeginTime(double t) { begin_ = t; }
    void SetEndTime(double t) { end_ = t; }
    void SetTimes(double b, double e)
    {
        begin_ = b;
        end_ = e;
    }
    double GetDragAnchor() const { return dragAnchor_; }
    const TRect& GetBarRect() const { return bar_; }
    int GetDragMode() const { return dragMode_; }
    void SetDragMode(int mode) { dragMode_ = mode; }
    int GetGrabOffset() const { return grabOffset_; }
    QPoint GetLastMouse() const { return lastMouse_; }
    void SetLastMouse(QPoint p) { lastMouse_ = p; }
    const TRect& GetLeftHandle() const { return leftHandle_; }
    const TRect& GetRightHandle() const { return rightHandle_; }
    // The bar in the timeline window's client pixels.
    TRect GetViewRect() const;

protected:
    IViewer* Viewer() const;
    double FrameRate() const;

    double begin_ = 0;
    double end_ = 0;
    double dragAnchor_ = 0;
    TRect bar_;
    QPoint lastMouse_;
    int dragMode_ = 0; // 0 none, 1 left edge, 2 right edge
    TRect leftHandle_;
    TRect rightHandle_;
    int grabOffset_ = 0;
};

// The order of a row's properties and of freeze frames: a begins earlier
// than b by at least the time tolerance.
bool CompareBeginTime(const CTimeStampProperty& a, const CTimeStampProperty& b);
