#pragma once

#include "model/properties/CImageProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <QPoint>
#include <QSize>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class CTElement;
struct ProjectCanvasValues;
class CClipSpeedProperty;
class CFreezeFramePropertyController;
class CFreezeFrameProperty;
class CAnimationPropertyController;
class CAudioProperty;
class CAnnotationProperty;
class CTransitionPropertyController;
class CTransitionProperty;
class CTextProperty;
class CTextStyleData;
class CBehaviorPropertyController;
class CBehaviorProperty;

// The lengths of an element's start and end transitions (0 for an absent
// one) that a freeze-frame edit replaced; undo and redo swap them back.
using TransitionDurations = std::array<double, 2>;

// Everything an element carries besides its own times and name: the
// property rows, the image property, the freeze frames, and the factory of
// every property kind.  Owned by its element.
class CPropertyController {
public:
    explicit CPropertyController(CTElement* owner);
    CPropertyController(const CPropertyController&) = delete;
    CPropertyController& operator=(const CPropertyController&) = delete;
    virtual ~CPropertyController();

    // The property of a type id (arg: the filter index for 3, the kind for
    // the kinds that take one, else -1), or null for an unknown id and for
    // the filter ids themselves (filters come through 3).
    static PropertyPtr CreateProperty(CPropertyController* controller, int type, int arg = -1);

    CTElement* GetOwnerElement() const { return owner_; }
    const ControllerLinkPtr& GetLink() const { return link_; }

    // Rows
    LayerPtr MakeLayer(int layerType);
    void AppendLayer(const LayerPtr& layer);
    // A clip-speed row stays the last one.
    void InsertLayer(const LayerPtr& layer, int index);
    LayerPtr FindLayer(int layerType, int* rowIndex = nullptr) const;
    bool AddLayerProperty(const LayerPropertyPtr& property, int index = -1);
    void RemoveLayerProperty(const LayerPropertyPtr& property);
    // kind 0 every row, 3 every filter row, 33 the clip-speed row, any
    // other the first row of that type.
    void RemoveLayerProperties(int kind);
    // The rows of a kind (as above) leave the list as they are: no speed
    // change, so a command that restores the element's length itself can
    // put the same rows back later.
    void DetachLayers(int kind);
    bool HasRoomForFilter(int filterIndex) const;
    CClipSpeedProperty* GetClipSpeedProperty() const;
    double GetClipSpeed() const;
    int GetFilterRowsHeight() const;
    int GetLayerRowsHeight() const;
    const std::vector<LayerPtr>& GetLayers() const { return layers_; }

    // Collections, appended in row order.
    void CollectLayers(std::vector<LayerPtr>& out, int kind) const;
    void CollectAllLayerProperties(std::vector<LayerPropertyPtr>& out) const;
    void CollectFilterProperties(std::vector<LayerPropertyPtr>& out) const;
    void CollectPanelProperties(std::vector<PropertyPtr>& out) const;

    void SelectAllProperties(bool selected);
    void CopyFrom(const CPropertyController& other);

    // "attributesLayers"
    void WriteJson(Json::Value& object) const;
    void ReadJson(const Json::Value& object);
    void ReadJsonLegacy(const Json::Value& object);
    void ReadJsonV3(const Json::Value& object);

    // The owner's times changed: the rows take the new range and their
    // docked properties follow.
    void OnOwnerTimesChanged();
    // The owner moved as a whole: every property keeps its place in it.
    void OnOwnerMoved();
    void RescaleForSpeed(double oldBegin, double oldEnd, double newBegin, double newEnd, double oldSpeed,
                         double newSpeed, bool keepBegin);

    // Values at a time
    ImagePropertyPtr GetImagePropertyAt(double t) const;
    ImagePropertyPtr GetBaseImageProperty() const;
    PropertyPtr GetBaseProperty() const;
    PropertyPtr GetAnimatedValueAt(double t) const;
    PropertyPtr GetPlacedValueAt(double t) const;
    // The value at t from the committed animations alone (no drop preview).
    PropertyPtr GetCommittedPropertyAt(double t) const { return GetPlacedValueAt(t); }
    PropertyPtr ApplyBehaviorsAt(const PropertyPtr& property, double t) const;
    void SetBaseImageProperty(const CImageProperty* value);
    void StoreImagePropertyAt(double t, const CImageProperty* value);
    void StoreTransformAt(double t, const CImageProperty* value);
    // Records an animation split that an edit made (the removed animation
    // and its two parts) as an undo step of its own; the commands give one.
    using AnimationSplitRecorder =
        std::function<void(CPropertyController& controller, std::vector<PropertyPtr> removed,
                           std::vector<PropertyPtr> added)>;
    // Stores an edit's value at t.  When t lies strictly inside an animation
    // and the edit has not split one yet, that animation is split at t
    // instead (both parts carry the value there), splitRecorded is set and
    // the split goes to recordSplit; the document clears the flag when the
    // edit is committed.
    void SetImagePropertyAt(double t, const CImageProperty* value, const AnimationSplitRecorder& recordSplit);
    void ApplyImagePropertyAt(double t, const CImageProperty* value, std::vector<PropertyPtr>& removed,
                              std::vector<PropertyPtr>& added);
    void PasteImagePropertyAt(const CImageProperty* value, double t);
    void SetBaseTransform(const CImageProperty* value);
    void SetPreviewImageProperty(const CImageProperty* value);
    ImagePropertyPtr GetPreviewImageProperty() const { return previewImageProperty_; }

    // Fitting to the project canvas.  The default fit of an image or video
    // (the media scaled into the canvas, or at its own pixel size when
    // smaller) or of a text (its frame at scale 1); false for other kinds.
    bool ComputeDefaultFit(float* scaleX, float* scaleY, QPoint* offset, QSize* frame, QSize* canvas) const;
    // The same on a canvas of these values, not the current project's (a
    // project still being loaded).
    bool ComputeDefaultFit(const ProjectCanvasValues& values, float* scaleX, float* scaleY, QPoint* offset,
                           QSize* frame, QSize* canvas) const;
    // The internal fit recentred on the current canvas.
    void CenterOnCanvas();
    // Animated images and videos refit to a new canvas, keeping their width.
    void RefitAnimatedToCanvas();
    // Text elements: the frame takes a new size.
    void SetTextFrameSize(int w, int h);
    // Text elements: a new style whose frame may differ; the text keeps its
    // size on the canvas.
    void ApplyTextStyleKeepingSize(const CTextProperty& value);
    // Text elements: new content; the font scales stay unless the new frame
    // would break the frame limit at the current scale.
    void SetTextContentStyle(const CTextStyleData& style);

    // Text values (text elements only; other kinds ignore them).  The
    // element's text takes the value, and the animations follow.
    void SetTextProperty(const CTextProperty* value);
    void SetTextStyle(const CTextProperty* value);
    void SyncTextAnimations();
    // Before the first animation the element's own text takes the value too.
    void StoreTextPropertyAt(double t, const CTextProperty* value);
    // An image value at t; inside an animation it is split there first.
    void ApplyTextImagePropertyAt(double t, const CImageProperty* value, std::vector<PropertyPtr>& removed,
                                  std::vector<PropertyPtr>& added);
    // A font-size edit at t: inside an animation (after its first begin)
    // the first edit splits it, reported to recordSplit; true when it did.
    bool SetTextPropertyAt(double t, const CTextProperty* value, const AnimationSplitRecorder& recordSplit);
    void SetPreviewTextProperty(const CTextProperty* value);
    std::shared_ptr<CTextProperty> GetPreviewTextProperty() const { return previewTextProperty_; }

    // Rows on the timeline
    CLayerProperty* LayerPropertyAtPoint(QPoint point) const;
    int UpdateFilterDropPreview(int filterIndex, double t, int* previewCreated, int* layerCreated);
    int UpdateClipSpeedDropPreview(int* previewCreated);
    void ClearDropPreview(int dragKind);
    const LayerPropertyPtr& GetDropPreview() const { return dropPreview_; }

    CFreezeFramePropertyController* GetFreezeFrameController() const { return freezeFrameController_.get(); }
    // Image, video and text elements only.
    CTransitionPropertyController* GetTransitionController() const { return transitionController_.get(); }
    // which 0 empties the start slot, 1 the end slot.
    void RemoveTransition(int which);
    // The summed lengths of the placed transitions, 0 without any.
    double GetTransitionsLength() const;
    // The placed transition whose bar holds the point, start first.
    std::shared_ptr<CTransitionProperty> TransitionAtPoint(QPoint point) const;
    // The placed transition whose grip holds the point (the grip is recorded).
    std::shared_ptr<CTransitionProperty> TransitionHandleAtPoint(QPoint point) const;
    void LayoutTransitions();
    // The placed transitions, then the drop previews.
    void DrawTransitions(QPainter& dc, QPoint origin);
    ImagePropertyPtr GetImageProperty() const { return imageProperty_; }
    CAnimationPropertyController* GetAnimationController() const { return animationController_.get(); }
    // Image, video and text elements only.
    CBehaviorPropertyController* GetBehaviorController() const { return behaviorController_.get(); }
    // The placed behaviour and then the pending one lay out in the body.
    void LayoutBehaviors();
    // The placed behaviour when its picture holds the point (its tooltip is
    // emptied first), else empty.
    std::shared_ptr<CBehaviorProperty> BehaviorAtPoint(QPoint point) const;
    // The placed behaviour becomes the given one (or none).
    void SetBehavior(std::shared_ptr<CBehaviorProperty> behavior);
    const std::shared_ptr<CAudioProperty>& GetAudioProperty() const { return audioProperty_; }
    // The text element's text and its placement; null for other kinds.
    const std::shared_ptr<CTextProperty>& GetTextProperty() const { return textProperty_; }
    // The text value in effect at t: an animation's, else the element's own.
    std::shared_ptr<CTextProperty> GetTextPropertyAt(double t) const;
    // The annotation element's settings; null for other kinds.
    const std::shared_ptr<CAnnotationProperty>& GetAnnotationProperty() const { return annotationProperty_; }
    // The enabled audio property, or null.
    CAudioProperty* GetEnabledAudioProperty() const;
    void RemoveAudioProperty();
    void DrawAudioEnvelope(QPainter& dc, QPoint origin);

    // Freeze-frame edits of a video (the freeze frame is already in or out
    // of the freeze-frame controller).  The rows and the animations report
    // what they took out and put in; the lists are appended to.  The
    // transitions' lengths before the edit go into transitionDurations.
    void InsertFreezeFrame(CFreezeFrameProperty& frame, std::vector<LayerPropertyPtr>& removedProperties,
                           std::vector<LayerPropertyPtr>& addedProperties, std::vector<PropertyPtr>& removedAnimations,
                           std::vector<PropertyPtr>& addedAnimations, TransitionDurations& transitionDurations);
    void RemoveFreezeFrame(CFreezeFrameProperty& frame, std::vector<LayerPropertyPtr>& removedProperties,
                           std::vector<LayerPropertyPtr>& addedProperties, std::vector<PropertyPtr>& removedAnimations,
                           std::vector<PropertyPtr>& addedAnimations, TransitionDurations& transitionDurations);
    void RemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                               std::vector<LayerPropertyPtr>& removedProperties,
                               std::vector<LayerPropertyPtr>& addedProperties,
                               std::vector<PropertyPtr>& removedAnimations, std::vector<PropertyPtr>& addedAnimations,
                               TransitionDurations& transitionDurations);
    void AdjustFreezeFrameDuration(CFreezeFrameProperty& frame, double oldEnd,
                                   std::vector<LayerPropertyPtr>& removedProperties,
                                   std::vector<LayerPropertyPtr>& addedProperties,
                                   std::vector<PropertyPtr>& removedAnimations, std::vector<PropertyPtr>& addedAnimations,
                                   TransitionDurations& transitionDurations);
    // Undo (or redo) of the edits above after their first run; the
    // transitions swap lengths with the recorded pair.
    void ReapplyFreezeFrameInsert(CFreezeFrameProperty& frame, TransitionDurations& transitionDurations, bool undo);
    void ReapplyFreezeFrameRemove(CFreezeFrameProperty& frame, TransitionDurations& transitionDurations, bool undo);
    void ReapplyRemoveAllFreezeFrames(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                                      TransitionDurations& transitionDurations, bool undo);
    void ReapplyFreezeFrameAdjust(CFreezeFrameProperty& frame, double otherEnd, TransitionDurations& transitionDurations);

    int blendMode = 0;
    int rowsShown = 0;
    int rowsChanged = 0;
    int splitRecorded = 0;

private:
    // The element has an animation controller holding an animation.
    bool isAnimated() const;
    // What the element looks like at t: its animations' value, the one of an
    // animation being dragged over it, or its own.
    PropertyPtr shownValueAt(double t) const;
    // After a read: no layer property with a time that is not finite or an
    // end before its begin.
    void fitReadLayersToOwner();
    void dropLayerAt(size_t index);
    void afterLayersRemoved();
    // Lengthens the owner by d and refits the clip speed to its source range.
    void extendOwnerForFreeze(double d);
    // The rows take the owner's range; what is docked at both edges follows.
    void fitRowsToOwner();
    // The rows, animations and freeze frames follow the owner's new times.
    void followOwnerTimes();
    void fitMosaicToOwner();
    void swapTransitionDurations(TransitionDurations& durations);

    CTElement* owner_;
    ControllerLinkPtr link_;
    std::vector<LayerPtr> layers_;
    ImagePropertyPtr imageProperty_;
    std::unique_ptr<CFreezeFramePropertyController> freezeFrameController_;
    std::unique_ptr<CAnimationPropertyController> animationController_;
    std::unique_ptr<CBehaviorPropertyController> behaviorController_;
    // Declared last: destroyed first.
    std::unique_ptr<CTransitionPropertyController> transitionController_;
    std::shared_ptr<CAudioProperty> audioProperty_;
    std::shared_ptr<CAnnotationProperty> annotationProperty_;
    std::shared_ptr<CTextProperty> textProperty_;
    LayerPropertyPtr dropPreview_;
    ImagePropertyPtr previewImageProperty_;
    std::shared_ptr<CTextProperty> previewTextProperty_;
};

// One element's share of a batch image-property edit.
class CImagePropertyActionData {
public:
    explicit CImagePropertyActionData(std::shared_ptr<CTElement> element) : element(std::move(element)) {}
    virtual ~CImagePropertyActionData() = default;

    // Gives the element its old (undo) or new value at t; for an edit that
    // split an animation, the original animation (undo) or its parts (redo).
    void Apply(bool undo, double t);

    std::shared_ptr<CTElement> element;
    PropertyPtr splitOriginal;          // the split animation, or empty
    std::vector<PropertyPtr> splitParts; // the animations that replaced it
    ImagePropertyPtr newValue;
    ImagePropertyPtr oldValue;
};
