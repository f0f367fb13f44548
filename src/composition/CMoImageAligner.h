#pragma once

#include "composition/CMoImageAlignee.h"

#include <QPointF>

#include <memory>
#include <mutex>
#include <vector>

// The alignment targets of a canvas tool.
class CMoImageAligner {
public:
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
