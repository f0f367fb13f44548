#pragma once

#include "composition/CMoImageAlignee.h"

#include <vector>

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
