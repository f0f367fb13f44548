/*
 * Makes adding and removing media items undoable by sharing one insert and one erase between two
 * mirrored commands. The commands own the items, so a removed item lives on for an undo, but hold
 * the bin weakly.
 */
#include "media/CCommandMediaInfo.h"

#include "media/CMediaBinManager.h"

CCommandAddMediaInfo::CCommandAddMediaInfo(std::weak_ptr<CMediaBinManager> manager, std::vector<MediaItemPtr> items)
    : manager_(std::move(manager)), items_(std::move(items))
{
}

void CCommandAddMediaInfo::insert()
{
    // Items come back unselected. The entries must not be null here, though InsertItems itself
    // would skip a null.
    for (const MediaItemPtr& item : items_)
        item->selected = false;
    if (auto manager = manager_.lock())
        manager->InsertItems(items_);
    MarkProjectModified();
}

void CCommandAddMediaInfo::erase()
{
    for (const MediaItemPtr& item : items_)
        item->selected = false;
    if (auto manager = manager_.lock())
        manager->EraseItems(items_);
    MarkProjectModified();
}

bool CCommandAddMediaInfo::Execute()
{
    // Refused before anything is touched, so false means that neither the bin nor the project has
    // changed.
    if (manager_.expired() || items_.empty())
        return false;
    insert();
    return true;
}

void CCommandAddMediaInfo::Undo()
{
    erase();
}

void CCommandAddMediaInfo::Redo()
{
    insert();
}

bool CCommandRemoveMediaInfo::Execute()
{
    if (manager_.expired() || items_.empty())
        return false;
    erase();
    return true;
}

void CCommandRemoveMediaInfo::Undo()
{
    insert();
}

void CCommandRemoveMediaInfo::Redo()
{
    erase();
}
