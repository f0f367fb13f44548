// The timeline window's context menus: which one a right click opens, on
// what, and the entries whose work is the window's own.
#include "timeline/CTrackViewer.h"

#include "commands/AudioSeparationCommands.h"
#include "core/AppWindows.h"
#include "core/CDpiHelper.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "model/elements/CTTrack.h"
#include "model/properties/CAnimationProperty.h"
#include "timeline/CRenameTrackDlg.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

// Builds a fresh context for each opening from what OnRButtonUp stored. The clip is held weakly,
// so if it is gone by now the context has no clicked element or track and openedOnObject is false.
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
    // The method is const but the handlers call members that are not, hence the const_cast.
    // QPointer turns null when the window is destroyed, so this handler does nothing if it
    // outlives the window.
    c.handlers.effectsAdded = [self = QPointer<CTrackViewer>(const_cast<CTrackViewer*>(this))](const ElementList& added) {
        if (self)
            self->ShowEffectAddedTips(added);
    };
    // The window's own entries come first; the rest go to the main window.
    const TimelineMenuHandlers outer = services_.menuHandlers;
    QPointer<CTrackViewer> self(const_cast<CTrackViewer*>(this));
    c.handlers.handles = [outer](int id) {
        return id == TimelineMenuId::RenameTrack || (outer.handles && outer.handles(id));
    };
    // menuTrack_ is read when the entry runs, not when the context is built, so it must stay set
    // until the menu is done. Other ids go on to the outer handler, or nowhere if there is none.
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
    menu.setStyleSheet(DarkDialogPalette::MenuStyle());
    FillTimelineMenu(menu, kind, context);
    if (menu.isEmpty())
        return;
    // Running the menu processes events, and one of them may destroy the window; the members below
    // are touched just when self is still set.
    QPointer<CTrackViewer> self(this);
    // Set after the empty-menu return so that it cannot stay on with no menu open. While it is on,
    // ShowHoverTip shows nothing; the next line takes down a tip already up.
    menuOpen_ = true;
    HideHoverTip();
    // A popupMenu callback has to return after the menu is finished and must not keep a reference:
    // the menu is a local object, and the layout below counts on the entry's work being done.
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

// With fromTimeline the point is already in document coordinates; otherwise the scroll offset is
// added and nothing is taken off for the ruler, so the caller's y has to start below it. A y of 30
// with a scroll of 50 looks up 80.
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
    // The general context finds a track through a clicked clip, so the track, the x position and
    // openedOnObject are set here for a click on the track itself.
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

namespace TimelineKeyId {
// RunAccelerator switches over these and the TimelineMenuId values together, so the numbers used
// there must differ.
enum : int { Delete = 399, SelectAll = 400, RippleDelete = 403, ToggleFilterRows = 3042 };
}

// Returns 0 for a key it does not know, so 0 cannot serve as an id. Modifiers must match exactly:
// Ctrl+Shift+A is not Ctrl+A. Masking drops the keypad flag, so Delete on the keypad matches too.
int CTrackViewer::AcceleratorFor(const QKeyEvent& key)
{
    namespace Id = TimelineMenuId;
    const Qt::KeyboardModifiers m = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    struct Accelerator {
        int key;
        Qt::KeyboardModifiers modifiers;
        int id;
    };
    static const Accelerator table[] = {
        {Qt::Key_Delete, Qt::NoModifier, TimelineKeyId::Delete},
        {Qt::Key_2, Qt::ControlModifier, Id::ToggleProperties},
        {Qt::Key_Delete, Qt::ControlModifier, TimelineKeyId::RippleDelete},
        {Qt::Key_A, Qt::ControlModifier, TimelineKeyId::SelectAll},
        {Qt::Key_A, Qt::AltModifier, Id::EditAudio},
        {Qt::Key_S, Qt::AltModifier, Id::SeparateAudioVideo},
        {Qt::Key_C, Qt::AltModifier, Id::AddClipSpeed},
        {Qt::Key_F, Qt::AltModifier, Id::FreezeFrame},
        {Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, TimelineKeyId::ToggleFilterRows},
    };
    for (const Accelerator& a : table)
        if (key.key() == a.key && m == a.modifiers)
            return a.id;
    return 0;
}

// A key reaches its command without a menu being filled, so the OnUpdate rules are asked here
// before the work they guard. Layout and repaint follow even when a rule said no.
void CTrackViewer::RunAccelerator(int id)
{
    namespace Id = TimelineMenuId;
    if (!document_)
        return;
    CTDocument& doc = *document_;
    const TimelineMenuHandlers& outer = services_.menuHandlers;
    // Of the ids in the accelerator table, just ToggleProperties comes this way.
    auto external = [&] {
        if (outer.handles && outer.run && outer.handles(id))
            outer.run(id);
    };
    switch (id) {
    case TimelineKeyId::Delete: TimelineMenuCommands::DeleteSelectionOrBar(doc, outer); break;
    case TimelineKeyId::RippleDelete: SelectionRangeOperations::RippleDelete(doc); break;
    case TimelineKeyId::SelectAll:
        doc.Select(1);
        NotifySelectionChanged(doc, 0);
        AppWindows::PostToMainWindow(kRefreshEditToolbarMessage);
        break;
    case TimelineKeyId::ToggleFilterRows: TimelineMenuCommands::ToggleFilterRows(doc); break;
    case Id::EditAudio:
        if (TimelineMenuRules::OnUpdateEditAudio(doc))
            TimelineMenuCommands::EditSelectedAudio(doc);
        break;
    case Id::AddClipSpeed:
        if (TimelineMenuRules::OnUpdateAddClipSpeed(doc)) {
            ElementList added;
            if (TimelineMenuCommands::AddClipSpeeds(doc, &added))
                ShowEffectAddedTips(added);
        }
        break;
    case Id::SeparateAudioVideo:
        if (TimelineMenuRules::OnUpdateEditAudio(doc))
            SeparateAudioFromVideo(doc);
        break;
    case Id::FreezeFrame:
        if (TimelineMenuRules::OnUpdateFreezeFrame(doc)) {
            std::vector<FreezeFramePtr> added;
            EditOperations::AddFreezeFrame(doc, &added);
            // The duration editor opens when something was in fact added and the main window
            // provides one.
            if (!added.empty() && outer.editFreezeFrameDuration)
                outer.editFreezeFrameDuration(added);
        } else if (const CTimelineMarkerItem* head = doc.GetPlayheadItem()) {
            // The key cannot do its work now; the user hears why beside the playhead.
            ShowTipAt(TimelineMenuRules::FreezeFrameUnavailableReason(doc),
                      QPoint(head->x - doc.GetScrollX(), CDpiHelper::ScaleYStep(kRulerHeight)), nullptr, false);
        }
        break;
    default: external(); break;
    }
    Layout();
    update();
}

bool CTrackViewer::event(QEvent* event)
{
    // The window's keys win over the main window's shortcuts while it has
    // the focus, as its accelerators come first.
    if (event->type() == QEvent::ShortcutOverride && AcceleratorFor(*static_cast<QKeyEvent*>(event))) {
        // Accepting makes Qt send the key on as an ordinary key press instead of a shortcut; the
        // command itself runs in keyPressEvent, not here.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void CTrackViewer::keyPressEvent(QKeyEvent* event)
{
    if (const int id = AcceleratorFor(*event)) {
        RunAccelerator(id);
        return;
    }
    QWidget::keyPressEvent(event);
}
