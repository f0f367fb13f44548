#pragma once

#include "core/SharedSnapshot.h"

#include "model/properties/CPropertyBase.h"
#include "model/properties/WaveformStore.h"
#include "model/TRect.h"

#include <QPoint>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;
class CAudioProperty;
class CFreezeFrameProperty;

// One point of the volume envelope: a volume in percent at a source time.
class CAudioControlPoint {
public:
    explicit CAudioControlPoint(CAudioProperty* owner) : owner(owner) {}
    virtual ~CAudioControlPoint() = default;

    CAudioProperty* owner;
    double timestamp = 0;
    QPoint position;
    std::int32_t percent = 100;
    int selected = 0;
    int isDefault = 0;
    int freezePoint = 0;
};
using ControlPointPtr = std::shared_ptr<CAudioControlPoint>;
bool CompareControlPointTime(const CAudioControlPoint& a, const CAudioControlPoint& b);

// The envelope as other threads see it: copied values, never changed once
// published.
struct EnvelopeSnapshot {
    struct Point {
        double timestamp;
        std::int32_t percent;
    };
    std::vector<Point> points;
    // The percent at a source time: 100 without points, the first point's
    // value before it, the last one's after it, straight lines between.
    std::int32_t ValueAt(double t) const;
};
using EnvelopeSnapshotPtr = std::shared_ptr<const EnvelopeSnapshot>;

// Where an engine cell's gain callback finds the envelope of its element.
// The element's audio property owns one; each cell made from it holds a
// shared reference, so the slot lives as long as the longer of the two.
class EnvelopeGainSlot {
public:
    EnvelopeGainSlot() { ++live_; }
    ~EnvelopeGainSlot() { --live_; }
    EnvelopeGainSlot(const EnvelopeGainSlot&) = delete;
    EnvelopeGainSlot& operator=(const EnvelopeGainSlot&) = delete;

    void Publish(EnvelopeSnapshotPtr snapshot) { snapshot_.store(std::move(snapshot)); }
    EnvelopeSnapshotPtr Load() const { return snapshot_.load(); }
    // The engine's gain callback: data is a slot; 1.0 without one.
    static float GainAt(double sourceTime, void* data);
    // How many slots exist in the process.
    static long LiveCount() { return live_.load(); }

private:
    static inline std::atomic<long> live_{0};
    SharedSnapshot<const EnvelopeSnapshot> snapshot_;
};

// The sound of an element: enabled or not, and the volume envelope with
// its control points in source time.
class CAudioProperty final : public CPropertyBase {
public:
    explicit CAudioProperty(CPropertyController* owner);

    int GetPropertyType() const override { return PropertyTypeId::Audio; }
    QString GetDisplayName() const override { return QString(); }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override { ReadJsonV3(object); }
    void ReadJsonV3(const Json::Value& object) override;
    void CopyFrom(const CPropertyBase& other) override;

    // Queries
    std::int32_t EnvelopeValueAt(double t) const;
    bool IsTimeFree(double t) const;
    double TimelineToSourceTime(double t) const;
    void CollectControlPoints(std::vector<ControlPointPtr>& out, bool selectedOnly, bool withoutDefault) const;
    const std::vector<ControlPointPtr>& GetControlPoints() const { return points_; }
    // The published copy of the points, for other threads.
    EnvelopeSnapshotPtr GetEnvelopeSnapshot() const { return snapshot_.load(); }
    // The slot the engine cells of the element read the envelope from.
    const std::shared_ptr<EnvelopeGainSlot>& GetGainSlot() const { return gainSlot_; }

    // Points
    ControlPointPtr MakeControlPoint(double t, std::int32_t percent, int isDefault, bool fromView);
    void AddControlPoints(const std::vector<ControlPointPtr>& list);
    void AddControlPoint(const ControlPointPtr& point);
    void RemoveControlPoint(const ControlPointPtr& point);
    void RemoveControlPoints(const std::vector<ControlPointPtr>& list);
    void RemoveControlPointsInRange(double from, double to, std::vector<ControlPointPtr>& out);
    void ShiftControlPointsAfter(double t, double delta);
    void DeselectControlPoints();
    void ClearControlPoints();
    // After a change of a point's values in place: sort, publish, lay out.
    void PointsChanged();

    // Effects and freeze frames
    void ApplyFadeIn();
    void ApplyFadeOut();
    void InsertFreezeFrame(CFreezeFrameProperty& freeze);
    void RemoveFreezeFrame(CFreezeFrameProperty& freeze);
    void ResizeFreezeFrame(CFreezeFrameProperty& freeze, double oldEnd);

    // Display and editing
    void RebuildEnvelope();
    double GetEnvelopeScale() const;
    int YToPercent(int y) const;
    static int PercentToY(const TRect& rect, int percent);
    int EnvelopeYAtX(const TRect& rect, int x) const;
    ControlPointPtr ControlPointAtPoint(QPoint point) const;
    bool HitTestEnvelopeLine(QPoint point, bool beginDrag);
    bool DragControlPoint(int keys, QPoint point);
    bool DragControlLine(int keys, QPoint point);
    bool EndEnvelopeDrag(int keys);
    void BeginPointDrag(const ControlPointPtr& point);
    void ResetDragState();
    // A line grab is recorded (by HitTestEnvelopeLine with beginDrag set).
    bool HasLineGrab() const { return lineDrag_.first != nullptr; }
    void DrawEnvelope(QPainter& dc, QPoint origin);
    void DrawWaveform(QPainter& dc, QPoint origin);

    // Waveform samples, written by the waveform worker into the store its
    // job carries.
    const std::shared_ptr<WaveformStore>& GetWaveformStore() const { return waveform_; }
    bool IsWaveformComplete() const { return waveform_->IsComplete(); }
    void AppendSamples(const std::vector<std::uint16_t>& samples);
    std::vector<std::uint16_t> CopySamples() const;
    void StoreWaveformOutline(std::vector<QPoint> outline, std::vector<QPoint> displayed);
    std::vector<QPoint> GetDisplayedOutline() const;
    // Recomputes the displayed outline's heights from the envelope.
    void ApplyEnvelopeToWaveform(double scale);

    // An edit of points at the end of a drag, handed to the document's edit
    // recorder (DocumentServices) to become an undo entry.  before and
    // after: {timestamp, percent} of each edited point.
    struct EnvelopeEdit {
        // Points: any points; Point: one dragged point (time and volume);
        // Line: the line between two points dragged (volumes only; the
        // right point may be missing on the last segment).
        enum Kind : int { Points = 0, Point = 1, Line = 2 };
        std::vector<ControlPointPtr> points;
        std::vector<std::pair<double, std::int32_t>> before, after;
        int kind = Points;
    };
    using EditRecorder = std::function<void(CAudioProperty& property, const EnvelopeEdit& edit)>;

    int enabled = 1;
    int envelopeShown = 0;
    int pressed = 0, pointDragged = 0, lineDragged = 0;

private:
    void sortAndPublish();
    const std::shared_ptr<EnvelopeGainSlot> gainSlot_ = std::make_shared<EnvelopeGainSlot>();
    CTElement* element() const;
    TRect bodyRect() const;
    int sourceBeginX() const;
    double clipSpeed() const;
    double frameRate() const;
    int magnet(int keys, int percent) const;
    double nearMiddleOfPixel(double t) const;
    void readPoints(const Json::Value& object, int version);

    std::vector<ControlPointPtr> points_;
    SharedSnapshot<const EnvelopeSnapshot> snapshot_;

    struct PointDrag {
        ControlPointPtr point;
        double timestamp = 0;
        std::int32_t percent = 0;
        int selected = 0;
    } pointDrag_;
    struct LineDrag {
        double grabTime = 0;
        ControlPointPtr first, second;
        std::int32_t firstPercent = 0, secondPercent = 0;
    } lineDrag_;

    const std::shared_ptr<WaveformStore> waveform_ = std::make_shared<WaveformStore>();
};
using AudioPropertyPtr = std::shared_ptr<CAudioProperty>;
