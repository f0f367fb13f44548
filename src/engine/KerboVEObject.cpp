/*
 * Counts references; the acquire-release decrement makes other threads' earlier writes visible
 * before the last Release deletes the object.
 */
#include "engine/KerboVEObject.h"

namespace KerboVE {

long KerboVEObject::AddRef()
{
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

long KerboVEObject::Release()
{
    const long left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

} // namespace KerboVE
