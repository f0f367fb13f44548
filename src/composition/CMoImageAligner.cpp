/*
 * Compares the dragged outline's points with those of each target, axis by axis, to give either
 * guide lines or a snap offset. Both searches hold the mutex while they call into the targets, so
 * a target's GetAlignId or GetAlignPoints must not call back into the same aligner's locking
 * methods. Null targets and those whose id equals ownKey are passed over.
 */
#include "composition/CMoImageAligner.h"

#include <cmath>

bool CMoImageAligner::FindGuides(const std::vector<gfx::PointF>& own, std::vector<AlignGuide>& guides,
                                 int ownKey) const
{
    guides.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& target : targets_) {
        if (!target || target->GetAlignId() == ownKey)
            continue;
        for (const gfx::PointF& t : target->GetAlignPoints())
            for (const gfx::PointF& o : own) {
                // The axes are tested separately, so a pair that meets on both adds two guides.
                if (std::fabs(o.y - t.y) <= kGuideDistance)
                    guides.push_back({o.x, o.y, t.x, t.y, 1});
                if (std::fabs(o.x - t.x) <= kGuideDistance)
                    guides.push_back({o.x, o.y, t.x, t.y, 0});
            }
    }
    if (guides.size() < 2)
        return !guides.empty();
    RemoveDuplicateGuides(guides);
    return !guides.empty();
}

void CMoImageAligner::RemoveDuplicateGuides(std::vector<AlignGuide>& guides)
{
    std::vector<AlignGuide> kept;
    for (const AlignGuide& g : guides) {
        bool seen = false;
        // Only the own coordinate is compared, and exactly: horizontal guides from ownY 50 to
        // targetY 50.25 and 49.75 become one, the first.
        for (const AlignGuide& k : kept)
            if (k.horizontal == g.horizontal && (g.horizontal ? k.ownY == g.ownY : k.ownX == g.ownX)) {
                seen = true;
                break;
            }
        if (!seen)
            kept.push_back(g);
    }
    guides = std::move(kept);
}

bool CMoImageAligner::FindSnap(const std::vector<gfx::PointF>& own, float* dx, float* dy, int ownKey) const
{
    float x = 0, y = 0;
    bool foundX = false, foundY = false;
    // Stops as soon as both axes have their offset.
    const auto scan = [&](const gfx::PointF& t) {
        for (const gfx::PointF& o : own) {
            if (!foundY && std::fabs(o.y - t.y) <= kSnapDistance) {
                // Target minus own, to be added to the layer's position: own y 100 and target y
                // 107 give 7.
                y = t.y - o.y;
                foundY = true;
            }
            if (!foundX && std::fabs(o.x - t.x) <= kSnapDistance) {
                x = t.x - o.x;
                foundX = true;
            }
            if (foundX && foundY)
                return true;
        }
        return false;
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bool done = false;
        for (const auto& target : targets_) {
            if (done || !target || target->GetAlignId() == ownKey)
                continue;
            for (const gfx::PointF& t : target->GetAlignPoints())
                if ((done = scan(t)))
                    break;
        }
    }
    // An axis without a match yields 0, and the two offsets may come from different targets.
    if (dx)
        *dx = x;
    if (dy)
        *dy = y;
    return foundX || foundY;
}
