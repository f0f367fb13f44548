/*
 * Searches the stored docking points for one that meets either end of an element.
 */
#include "model/controllers/CAlignmentManager.h"

#include "model/elements/CTElement.h"
#include "model/TimeCompare.h"

int CAlignmentManager::FindAlignmentAt(const CTElement& element)
{
    current_ = -1;
    for (size_t i = 0; i < points_.size(); ++i) {
        const CAlignment& a = points_[i];
        // An expired owner locks to null, which never equals the element, so its point still
        // counts.
        const auto owner = a.element.lock();
        if (owner.get() == &element)
            continue;
        if (TimesEqual(a.time, element.GetBeginTime()) || TimesEqual(a.time, element.GetEndTime())) {
            current_ = int(i);
            break;
        }
    }
    return current_;
}
