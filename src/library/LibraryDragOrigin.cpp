/*
 * Remembers which item the running drag named and checks at the drop that the position still holds
 * it. Scope's constructor writes the single shared record and its destructor clears it, so a Scope
 * must live for the whole drag. Scopes do not nest: the end of an inner one also clears the record
 * of the outer one.
 */
#include "library/LibraryDragOrigin.h"

#include "library/CTransitionLibraryWnd.h"
#include "model/COverlayItemManager.h"
#include "model/properties/CTextStyleData.h"
#include "model/properties/CTextStylePresetManager.h"
#include "timeline/LibraryDragData.h"

namespace LibraryDragOrigin {

namespace {

struct Origin {
    bool active = false;
    int kind = 0;
    int position = -1;
    QString identity;
};

Origin& current()
{
    static Origin origin;
    return origin;
}

} // namespace

QString ShownItemIdentity(int kind, int position)
{
    // Each list is asked for what it shows now, so the same call made at the start and at the drop
    // can give different answers.
    switch (kind) {
    case LibraryDrag::Transition:
        if (const auto type = CTransitionItemManager::Instance().TypeAtShownPosition(position))
            return QString::number(*type);
        return {};
    case LibraryDrag::Overlay:
        if (const OverlayItemPtr item = COverlayItemManager::Instance().ItemAt(position))
            return QStringLiteral("%1/%2/%3").arg(item->id).arg(item->category).arg(item->elementVideo);
        return {};
    case LibraryDrag::TextStyle:
        if (const TextItemPtr item = CTextStylePresetManager::Instance().GetShown(position); item && item->style)
            // The record itself: a reloaded list holds new records even for
            // equal names.
            return QStringLiteral("%1/%2/%3")
                .arg(quintptr(item.get()))
                .arg(item->folderKind)
                .arg(item->style->name);
        return {};
    default: return {};
    }
}

Scope::Scope(int kind, int position)
{
    current() = Origin{true, kind, position, ShownItemIdentity(kind, position)};
}

Scope::~Scope()
{
    current() = Origin{};
}

bool StillNames(int kind, int position)
{
    const Origin& o = current();
    if (!o.active || o.kind != kind || o.position != position)
        return true;
    const QString now = ShownItemIdentity(kind, position);
    // An empty identity counts as a changed item, even when the start found none either. If
    // position 3 held type 7 at the start and holds type 12 now, "12" differs from "7" and the
    // answer is false.
    return !now.isEmpty() && now == o.identity;
}

} // namespace LibraryDragOrigin
