#pragma once

#include "model/properties/CImageProperty.h"
#include "model/properties/CTimeStampProperty.h"

#include <vector>

// The preset an animation was made from.
namespace AnimationType {
enum : int { Custom = 0, Restore = 1, NoOpacity = 2, FullOpacity = 3, TiltLeft = 4, TiltRight = 5, ScaleUp = 6,
             ScaleDown = 7, ScaleToFit = 8 };
}

// A time-ranged property that carries the element's look from a start state
// to an end state along an easing curve.  The kinds say what a state is.
class CAnimationProperty : public CTimeStampProperty {
public:
    CAnimationProperty(CPropertyController* owner, int animationType);

    QString GetDisplayName() const override;
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void ReadJsonV3(const Json::Value&) override {}
    void CopyFrom(const CPropertyBase& other) override;

    void Layout(const TRect& row) override;
    bool Draw(QPainter& dc, QPoint origin) override;
    void DragEdge(int) override {}
    void DragMove(int x) override;
    bool HitTestBar(QPoint point) override;
    void FollowElementRange(double, double) override {}
    QString GetTooltipText() const override;
    void SetDragAnchor(bool) override {}
    void RescaleTimes(double s0, double e0, double s1, double e1, double newLength, double oldLength) override;

    virtual void SetStartProperty(const PropertyPtr& state) = 0;
    virtual PropertyPtr GetStartProperty() const = 0;
    virtual void SetEndProperty(const PropertyPtr& state) = 0;
    virtual PropertyPtr GetEndProperty() const = 0;
    virtual PropertyPtr ApplyTiltPreset() = 0;
    virtual void ApplyPreset() = 0;
    // The state at t: the start state itself at or before the begin, the
    // end state itself at or after the end, else a new state.
    virtual PropertyPtr GetValueAt(double t) const = 0;
    virtual void SetStartTransform(const CImageProperty* value) = 0;
    virtual void SetEndTransform(const CImageProperty* value) = 0;
    virtual void SetStartTransformClamped(const CImageProperty* value) { SetStartTransform(value); }
    virtual void SetEndTransformClamped(const CImageProperty* value) { SetEndTransform(value); }
    virtual void FitToValueAt(double t, const CImageProperty* edited) = 0;
    virtual void SetStartState(const CImageProperty* value) { SetStartTransform(value); }
    virtual void SetEndState(const CImageProperty* value) { SetEndTransform(value); }
    virtual void SetInternalScale(float sx, float sy, int matrixWidth, int matrixHeight) = 0;
    virtual void SetInternalOffset(int x, int y, int canvasWidth, int canvasHeight) = 0;

    double UpdateOffsetsInElement();
    double TimeAtPoint(QPoint point);
    void HitTestHandle(QPoint point);
    TRect GetEndHandleRect() const;
    TRect GetStartDotRect() const;
    bool HitTestShape(QPoint point);
    QString GetTimeTooltipText() const;
    // The progress at t in single precision; 0 for a range without length.
    float ProgressAt(double t) const;

    int GetAnimationType() const { return animationType_; }
    void SetAnimationType(int t) { animationType_ = t; }
    int GetEasingId() const { return easingId_; }
    // An id without a curve is taken as linear.
    void SetEasingId(int id);
    double GetBeginOffset() const { return beginOffset_; }
    double GetEndOffset() const { return endOffset_; }
    void SetOffsets(double b, double e)
    {
        beginOffset_ = b;
        endOffset_ = e;
    }
    int previousEasingId = 0;
    int currentEnd = 0;
    // The selection at the last button-down on the bar.
    int selectedAtPress = 0;
    int startHandleHot = 0;
    int endHandleHot = 0;
    double timeAtPoint = 0, offsetAtPoint = 0, remainingAtPoint = 0;

protected:
    void readBase(const Json::Value& object, int version);

    int animationType_ = 0;
    int easingId_ = 0;
    double beginOffset_ = 0;
    double endOffset_ = 0;
};
using AnimationPtr = std::shared_ptr<CAnimationProperty>;

bool CompareAnimationsByBegin(const CAnimationProperty& a, const CAnimationProperty& b);

// An animation whose two states are image properties (type id 34).
class CImageAnimationProperty final : public CAnimationProperty {
public:
    CImageAnimationProperty(CPropertyController* owner, int animationType);

    int GetPropertyType() const override { return PropertyTypeId::ImageAnimation; }
    void WriteJson(Json::Value& object) const override;
    void ReadJson(const Json::Value& object) override;
    void ReadJsonV4(const Json::Value& object) override;
    void CopyFrom(const CPropertyBase& other) override;

    void SetStartProperty(const PropertyPtr& state) override;
    PropertyPtr GetStartProperty() const override { return start_; }
    void SetEndProperty(const PropertyPtr& state) override;
    PropertyPtr GetEndProperty() const override { return end_; }
    PropertyPtr ApplyTiltPreset() override;
    void ApplyPreset() override;
    PropertyPtr GetValueAt(double t) const override;
    void SetStartTransform(const CImageProperty* value) override;
    void SetEndTransform(const CImageProperty* value) override;
    void FitToValueAt(double t, const CImageProperty* edited) override;
    void SetInternalScale(float sx, float sy, int matrixWidth, int matrixHeight) override;
    void SetInternalOffset(int x, int y, int canvasWidth, int canvasHeight) override;

    const ImagePropertyPtr& StartState() const { return start_; }
    const ImagePropertyPtr& EndState() const { return end_; }

private:
    ImagePropertyPtr start_;
    ImagePropertyPtr end_;
};

// start or end state empty: empty; p <= 0 the start itself, p >= 1 the end
// itself, else a new property with the twelve values eased.
ImagePropertyPtr InterpolateImageProperty(const ImagePropertyPtr& start, const ImagePropertyPtr& end, float p,
                                          int easingId);
// Rescales both states so that the eased value at p becomes the edited one.
// A value whose eased value is 0 keeps its states (nothing to scale by).
void FitKeyframesToValue(CImageProperty* start, CImageProperty* end, const CImageProperty* edited, float p,
                         int easingId);

// The animations of one element, sorted by begin.
class CAnimationPropertyController {
public:
    explicit CAnimationPropertyController(CPropertyController* owner) : owner_(owner) {}

    const std::vector<AnimationPtr>& GetAnimations() const { return animations_; }
    void AddAnimation(const AnimationPtr& animation);
    void RemoveAnimation(const AnimationPtr& animation);
    void SortAnimations();
    // The animation whose range holds t (begin inclusive, end exclusive).
    AnimationPtr AnimationAt(double t) const;
    // The first animation that ends after t, else the last; null for an
    // empty list.
    AnimationPtr FindAnimationForTime(double t) const;
    // Of the animations that begin before t, the last that has ended by t.
    AnimationPtr FindPrecedingAnimation(double t) const;
    // The element's value at t from the animations with the drop preview
    // shown where it lies, or null when no animation answers.
    PropertyPtr GetValueAt(double t) const;
    // The same from the placed animations only, never the pending one.
    PropertyPtr GetPlacedValueAt(double t) const;
    bool IsBeforeFirst(double t) const;
    // Where t stands: at or before the first begin the first start state
    // takes the value, at or after the last end the last end state, in a gap
    // the states on both sides; strictly inside an animation nothing does.
    void StoreValueAt(double t, const CImageProperty* value);
    // The same placement with opacity and the transform block only.
    void PasteTransformAt(double t, const CImageProperty* value);
    // Splits the animation strictly holding t into two meeting at t.
    int SplitAt(double t, std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added,
                const CImageProperty* value);
    void CopyFrom(const CAnimationPropertyController& other);
    // Appends the selected animations, in the order they became selected.
    void GetSelectedAnimations(std::vector<AnimationPtr>& out) const;
    void CollectAnimations(std::vector<AnimationPtr>& out, bool selectedOnly) const;
    // A piece of a split element keeps what lies in its own range: the rest
    // goes, an animation across an edge is cut there with the value it had
    // at the edge, and the value at the begin becomes the piece's base.
    void KeepWithinRange(double begin, double end);

    // Timing edits.  An animation never lasts less than three frames.
    static constexpr int kMinimumFrames = 3;
    // A library animation dragged onto the element at t: false (and nothing
    // changes) when it does not fit.
    bool PreviewDrop(int presetType, double t, const TRect& bar);
    // Drops the preview and undoes what showing it changed in the chain.
    void ClearPreview();
    // Moves the new animation [t - d, t] into a free gap, shortening it to
    // fill one; false when no gap after t takes it or it would be shorter
    // than the minimum.
    bool FitNewAnimation(double& t, double& d) const;
    // The animation after x starts from x's end.
    void LinkFollowing(const AnimationPtr& x);
    // The free range around t; inside an animation, the gap before it.
    void GetGapAt(double t, double& begin, double& end) const;
    // Latest end less earliest begin; sorts the list by begin.
    static double GetSpan(std::vector<AnimationPtr>& animations);
    // New animations for copied ones, as one group ending at t where the gap
    // allows (t is moved as the gap demands and handed back).
    void PasteAnimations(std::vector<AnimationPtr> copies, double& t, std::vector<AnimationPtr>* added = nullptr);
    // How far an edge may move left (first) and right (second); edge 0 is
    // the end.  An animation not in the list leaves both as they are.
    void GetResizeLimits(const AnimationPtr& animation, double& first, double& second, int edge) const;
    // Corrects the delta of a move of the selected group (direction 0:
    // earlier) so that it stays in the element and overlaps nothing.
    bool LimitGroupMove(const std::vector<AnimationPtr>& group, double& delta, int direction) const;
    static void ShiftAnimations(const std::vector<AnimationPtr>& animations, double delta);
    // Every freeze frame (sorted by begin) went at once: the animations
    // come back to their times before them; those wholly frozen go.
    void RemoveAllTimeRanges(const std::vector<std::pair<double, double>>& frames, std::vector<PropertyPtr>& removed,
                             std::vector<PropertyPtr>& added);
    // Freeze-frame edits of the owner, as the property rows make them: an
    // animation across the frozen range's begin is split there (both parts
    // carry the value at the split), what follows moves; on removal what
    // lies in the range goes and what crosses it is shortened.  Every
    // animation whose times change is replaced by a copy, so that a command
    // undoes the edit by swapping the two lists back.
    void InsertFreezeFrame(const CTimeStampProperty& frame, std::vector<PropertyPtr>& removed,
                           std::vector<PropertyPtr>& added);
    void RemoveFreezeRange(double from, double to, std::vector<PropertyPtr>& removed, std::vector<PropertyPtr>& added);
    void AdjustFreezeFrame(const CTimeStampProperty& frame, double oldEnd, std::vector<PropertyPtr>& removed,
                           std::vector<PropertyPtr>& added);
    void WriteJson(Json::Value& object) const;
    void ReadJson(const Json::Value& object);
    void ReadJsonV4(const Json::Value& object);
    void OnOwnerTimesChanged(double b);
    void OnOwnerMoved(double b);
    void RescaleTimes(double s0, double e0, double s1, double e1, double newLength, double oldLength);
    void MarkCurrentEnd(double t);
    void SetCurrentEndFlags(int flag);
    void Layout(const TRect& row);
    void Draw(QPainter& dc, QPoint origin);
    AnimationPtr AnimationAtPoint(QPoint point) const;
    // Drops from the selected list every entry no longer selected or equal
    // to the given one, then appends the given one when it is selected.
    void UpdateSelection(const AnimationPtr& animation);
    // Deselects every animation and empties the selected list.
    void DeselectAll();

    std::vector<AnimationPtr> selected;
    // The drop preview: never a member of the list.
    AnimationPtr pending;

private:
    double frameRate() const;
    AnimationPtr makeLike(const CAnimationProperty& a) const;
    void read(const Json::Value& object, int version);
    // After a read: no animation with a time that is not finite or across
    // the one before.
    void fitReadAnimationsToOwner();
    template <class SetStart, class SetEnd>
    void placeAt(double t, SetStart setStart, SetEnd setEnd);
    // Replaces the animation by a copy with new times.
    void retime(const AnimationPtr& a, double b, double e, std::vector<PropertyPtr>& removed,
                std::vector<PropertyPtr>& added);
    void shiftFrom(double at, double d, bool stretchAcross, std::vector<PropertyPtr>& removed,
                   std::vector<PropertyPtr>& added);

    CPropertyController* owner_;
    std::vector<AnimationPtr> animations_;
};
