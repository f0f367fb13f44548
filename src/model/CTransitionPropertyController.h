#pragma once

#include "model/CTransitionProperty.h"

class CPropertyController;
class CTElement;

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

    // The controller of an element, or null when it has none.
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
    void SwapLengths(double pair[2]);

    void ClearDropPreviews()
    {
        startPreview_.reset();
        endPreview_.reset();
    }

private:
    TransitionPtr makeTransition(int kind, int direction) const;
    void readOld(const Json::Value& object, int version);
    double frameRate() const;

    CPropertyController* owner_;
    TransitionPtr start_;
    TransitionPtr end_;
    TransitionPtr startPreview_;
    TransitionPtr endPreview_;
};
