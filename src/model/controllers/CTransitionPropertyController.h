#pragma once

#include "model/properties/CTransitionProperty.h"

#include <array>

class CPropertyController;
class CTElement;
class CFreezeFrameProperty;

// What a split keeps of a connected transition it cuts: the partner and its
// lengths before and after, for Undo and Redo.
class CCommandSyncTransition {
public:
    CCommandSyncTransition(TransitionPtr p, double before, double after)
        : partner(std::move(p)), lengthBefore(before), lengthAfter(after)
    {
    }
    virtual ~CCommandSyncTransition() = default;

    TransitionPtr partner;
    double lengthBefore = 0;
    double lengthAfter = 0;
};
using SyncTransitionPtr = std::shared_ptr<CCommandSyncTransition>;

// The transitions of one image, video or text element: one placed at each
// end and the two drop previews of a library drag.
class CTransitionPropertyController {
public:
    explicit CTransitionPropertyController(CPropertyController* owner);
    CTransitionPropertyController(const CTransitionPropertyController&) = delete;
    CTransitionPropertyController& operator=(const CTransitionPropertyController&) = delete;
    virtual ~CTransitionPropertyController();

    // The controller of an element (its property controller's), or null.
    static CTransitionPropertyController* Of(const CTElement* element);

    CTElement* GetOwnerElement() const;
    // which 0: the start transition, else the end one.
    TransitionPtr GetTransition(int which) const { return which ? end_ : start_; }
    // Puts a transition into its slot (by its direction), or empties it.
    void SetTransition(int which, TransitionPtr transition);
    void RemoveTransition(int which) { SetTransition(which, nullptr); }
    TransitionPtr GetPreview(int which) const { return which ? endPreview_ : startPreview_; }
    void CollectTransitions(std::vector<std::shared_ptr<CPropertyBase>>& list, int selectedOnly) const;

    // "attributesTransitions"
    void WriteJson(Json::Value& object) const;
    void ReadJson(const Json::Value& object);
    void ReadJsonV4(const Json::Value& object) { readOld(object, 4); }
    void ReadJsonV3(const Json::Value& object) { readOld(object, 3); }

    void CopyFrom(const CTransitionPropertyController& other);

    // After the element moved (sync 0) or had an edge set (sync 1).
    void FitToElement(int sync);
    void OnSpeedChanged(double newBegin, double newEnd, int keepBegin);
    double LimitClipSpeed(double speed) const;
    void UpdateConnections(const std::vector<std::shared_ptr<CTElement>>& elements, int start, int end);
    // The record of a connected transition a split at t cuts, or empty.
    SyncTransitionPtr MakeSplitSync(double t);
    // Applies the stored pair of lengths and keeps the ones it replaced.
    void SwapLengths(std::array<double, 2>& pair);

    // Freeze-frame edits, after the element's length changed: each stores
    // the lengths before the edit in saved, then keeps the transitions off
    // the frozen stretch.
    void OnFreezeFrameAdded(const CFreezeFrameProperty& frame, std::array<double, 2>& saved);
    void OnFreezeFrameRemoved(const CFreezeFrameProperty& frame, std::array<double, 2>& saved);
    // frames in begin order.
    void OnAllFreezeFramesRemoved(const std::vector<std::shared_ptr<CFreezeFrameProperty>>& frames,
                                  std::array<double, 2>& saved);
    // frame has its new end already.
    void OnFreezeFrameResized(const CFreezeFrameProperty& frame, double oldEnd, std::array<double, 2>& saved);

    // Drop previews of a transition dragged from the library, r the
    // requested length; the neighbour gets the other half of a cross pair.
    void PreviewAtStart(int kind, double r);
    void PreviewAtEnd(int kind, double r);
    void PreviewAtBothEnds(int kind, double r);
    // Once every target has its previews: two that overlap are made to meet.
    void ReconcileDropPreviews();
    // The previews become placed transitions for the add command: entry i
    // of added replaces entry i of replaced (possibly empty).
    void CommitDropPreviews(std::vector<TransitionPtr>& replaced, std::vector<TransitionPtr>& added);

    void ClearDropPreviews()
    {
        startPreview_.reset();
        endPreview_.reset();
    }

private:
    struct PreviewLength {
        double length = 0;
        int connected = 0;
    };
    PreviewLength computePreviewLength(int direction, double r) const;
    void applyDropPreview(const TransitionPtr& preview, int direction, double length, int connected);
    // Steps of a preview at one end: the preview and the neighbour's.
    void previewOneEnd(int direction, int kind, double r);
    // A full-length preview replacing the transition at the other end that
    // covers the whole element; false when there is none.
    bool previewOverCovering(int direction, int kind);
    CTransitionPropertyController* neighbour(int direction) const;
    TransitionPtr makeTransition(int kind, int direction) const;
    void readOld(const Json::Value& object, int version);
    void placeReadTransitions();
    double frameRate() const;
    double snapToFrame(double t) const;
    void saveLengths(std::array<double, 2>& saved) const;

    CPropertyController* owner_;
    TransitionPtr start_;
    TransitionPtr end_;
    TransitionPtr startPreview_;
    TransitionPtr endPreview_;
};
