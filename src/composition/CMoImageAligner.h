#pragma once

#include "composition/CMoImageAlignee.h"

#include <QPointF>

#include <memory>
#include <mutex>
#include <vector>

// One guide: a point of the dragged outline and the target point it
// lines up with; horizontal when they share a y, vertical when an x.
struct AlignGuide {
    float ownX = 0, ownY = 0;
    float targetX = 0, targetY = 0;
    int horizontal = 0;
};

// The alignment targets of a canvas tool, with the guide and snap
// searches.  The list is refilled from the preview's command thread too,
// so every access, the searches included, holds the mutex.
class CMoImageAligner {
public:
    // Within half a view pixel a pair of points shows a guide; within ten
    // the dragged layer is pulled onto the target.
    static constexpr float kGuideDistance = 0.5f;
    static constexpr float kSnapDistance = 10.0f;

    // Guides between own points and the points of every target whose key
    // is not ownKey, one per line; true when any was found.
    bool FindGuides(const std::vector<gfx::PointF>& own, std::vector<AlignGuide>& guides, int ownKey) const;
    // The offset that moves the first candidate on each axis onto its
    // target (earlier targets, then earlier points win, not the nearest).
    bool FindSnap(const std::vector<gfx::PointF>& own, float* dx, float* dy, int ownKey) const;
    // Keeps the first guide of each line.
    static void RemoveDuplicateGuides(std::vector<AlignGuide>& guides);

    void ClearTargets()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        targets_.clear();
    }
    void AddTarget(std::shared_ptr<CMoImageAlignee> target)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        targets_.push_back(std::move(target));
    }
    std::vector<std::shared_ptr<CMoImageAlignee>> Targets() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return targets_;
    }
    std::mutex& Mutex() { return mutex_; }

private:
    mutable std::mutex mutex_; // guards targets_
    std::vector<std::shared_ptr<CMoImageAlignee>> targets_;
};

// What the composition code needs of a canvas tool (the tools themselves,
// with their input, live with the canvas).
class ICanvasTool {
public:
    virtual ~ICanvasTool() = default;
    virtual int GetKind() const = 0; // 0 move, 1 crop
    virtual void RefreshSelection() {}
    virtual CMoImageAligner& Aligner() = 0;
};
