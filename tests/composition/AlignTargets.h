#pragma once

#include "composition/CMoImageAlignee.h"

#include <vector>

// The key of a target that stands for no element: element ids count up
// through the whole process, so a fixed positive key is some test's
// dragged element sooner or later, and a layer never snaps to itself.
constexpr int kKeyOfNoElement = -77;

// An alignment target with a fixed key and fixed points.
class FixedAlignee : public CMoImageAlignee {
public:
    FixedAlignee(int key, std::vector<gfx::PointF> points) : key_(key), points_(std::move(points)) {}
    int GetAlignId() const override { return key_; }
    std::vector<gfx::PointF> GetAlignPoints() const override { return points_; }

private:
    int key_;
    std::vector<gfx::PointF> points_;
};
