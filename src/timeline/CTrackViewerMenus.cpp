// The timeline window's context menus: which one a right click opens, on
// what, and the entries whose work is the window's own.
#include "timeline/CTrackViewer.h"

#include "model/CTDocument.h"
#include "model/elements/CTTrack.h"
#include "model/properties/CAnimationProperty.h"
#include "timeline/CRenameTrackDlg.h"

#include <QCursor>
#include <QMenu>
#include <QPointer>

TimelineMenuContext CTrackViewer::MenuContext() const
{
    TimelineMenuContext c;
    c.document = document_;
    c.clipboards = services_.clipboards;
    const ElementPtr clicked = rightClicked_.lock();
    c.clickedElement = clicked;
    c.clickedTrack = clicked ? std::dynamic_pointer_cast<CTTrack>(clicked->GetParent()) : nullptr;
    c.openedOnObject = clicked != nullptr;
    c.menuX = rightClickPoint_.x();
    c.clickedAnimation = rightClickedAnimation_.lock();
    c.propertyPaneShown = services_.propertyPaneShown ? services_.propertyPaneShown() : true;
    c.handlers = services_.menuHandlers;
    // The window's own entries come first; the rest go to the main window.
    const TimelineMenuHandlers outer = services_.menuHandlers;
    QPointer<CTrackViewer> self(const_cast<CTrackViewer*>(this));
    c.handlers.handles = [outer](int id) {
        return id == TimelineMenuId::RenameTrack || (outer.handles && outer.handles(id));
    };
    c.handlers.run = [outer, self](int id) {
        if (id == TimelineMenuId::RenameTrack) {
            if (self)
                self->RenameTrack(self->menuTrack_.lock());
            return;
        }
        if (outer.run)
            outer.run(id);
    };
    return c;
}

void CTrackViewer::RunMenu(TimelineMenuKind kind, const TimelineMenuContext& context)
{
    if (!document_)
        return;
    QMenu menu(this);
    FillTimelineMenu(menu, kind, context);
    if (menu.isEmpty())
        return;
    QPointer<CTrackViewer> self(this);
    menuOpen_ = true;
    HideHoverTip();
    if (services_.popupMenu)
        services_.popupMenu(menu);
    else
        menu.exec(QCursor::pos());
    if (!self)
        return;
    menuOpen_ = false;
    // An entry may have added, removed or resized anything.
    Layout();
    update();
}

void CTrackViewer::ShowSelectionContextMenu()
{
    RunMenu(TimelineMenuKind::SelectionRange, MenuContext());
}

void CTrackViewer::ShowAnimationContextMenu()
{
    RunMenu(TimelineMenuKind::Animation, MenuContext());
}

void CTrackViewer::ShowTransitionContextMenu()
{
    RunMenu(TimelineMenuKind::Transition, MenuContext());
}

void CTrackViewer::ShowControlPointContextMenu()
{
    RunMenu(TimelineMenuKind::AudioPoint, MenuContext());
}

void CTrackViewer::ShowPropertyContextMenu(const std::shared_ptr<CLayerProperty>& property)
{
    TimelineMenuContext c = MenuContext();
    c.clickedBar = property;
    RunMenu(TimelineMenuKind::FilterBar, c);
}

void CTrackViewer::ShowElementContextMenu()
{
    RunMenu(TimelineMenuKind::Element, MenuContext());
}

void CTrackViewer::PopupTrackMenu(bool fromTimeline, QPoint point)
{
    menuTrack_.reset();
    if (!document_)
        return;
    if (!fromTimeline)
        point += QPoint(document_->GetScrollX(), document_->GetScrollY());
    const TrackPtr track = document_->TrackAtPoint(point);
    if (!track)
        return;
    menuTrack_ = track;
    TimelineMenuContext c = MenuContext();
    c.clickedTrack = track;
    c.fromTimeline = fromTimeline;
    c.menuX = point.x();
    c.openedOnObject = true;
    RunMenu(TimelineMenuKind::Track, c);
}

void CTrackViewer::RenameTrack(const std::shared_ptr<CTTrack>& track)
{
    if (!track)
        return;
    CRenameTrackDlg dialog(this);
    dialog.name = track->GetName();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept as typed, even empty; the name is no undoable edit.
    track->SetName(dialog.name);
    if (services_.headersScrolled)
        services_.headersScrolled();
    update();
}
