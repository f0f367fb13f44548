#pragma once

#include "gfx/Types.h"

#include <vector>

// Anything the alignment guides of the canvas tools can line up with.
class CMoImageAlignee {
public:
    virtual ~CMoImageAlignee() = default;
    virtual int GetAlignId() const { return -1; }
    virtual std::vector<gfx::PointF> GetAlignPoints() const { return {}; }
};
