/*
 * Starts a library drag unless there is nothing to drag, preferring the hook in the services and
 * otherwise using the common start with the current document, or null when no document hook is
 * set.
 */
#include "library/LibraryServices.h"

#include "timeline/CDropSourceEx.h"

void RunLibraryDrag(const LibraryServices& services, QWidget* source, int kind, const std::vector<int>& ids,
                    const QRect& itemRect, const IDragDropRender* item)
{
    if (ids.empty())
        return;
    if (services.startDrag) {
        services.startDrag(source, kind, ids, itemRect, item);
        return;
    }
    StartLibraryDrag(source, services.document ? services.document() : nullptr, kind, ids, itemRect, item);
}
