#pragma once

#include <memory>
#include <vector>

class CTElement;

// One docking point: an element edge (or marker) at a time and x.
struct CAlignment {
    std::weak_ptr<CTElement> element;
    double time = 0;
    int x = 0;
    int isBegin = 0; // 1 begin edge, 0 end edge
    int value1 = 0;
    int value2 = 0;
};

// The document's docking points.  The snapping rules belong to the edit
// commands; the model only fills the list.
class CAlignmentManager {
public:
    std::vector<CAlignment>& Points() { return points_; }
    const std::vector<CAlignment>& Points() const { return points_; }
    void Clear()
    {
        points_.clear();
        current_ = -1;
    }
    // Keeps as the current one the first point at the element's begin or
    // end time (within 1e-6) that belongs to another element; -1 for none.
    int FindAlignmentAt(const CTElement& element);
    int GetCurrent() const { return current_; }

private:
    std::vector<CAlignment> points_;
    int current_ = -1;
};
