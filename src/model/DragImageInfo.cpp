/*
 * Holds the one shared drag state, created on first call.
 */
#include "model/DragImageInfo.h"

DragImageInfo& GetDragImageInfo()
{
    static DragImageInfo info;
    return info;
}
