/*
 * Builds the timeline's menus as plain lists of entries, pours such a list into a QMenu, and
 * carries out the menu commands that take several steps. The rule functions answer from the
 * document as it stands at the call; MenuBuilder joins their answers to a text and a closure, and
 * FillTimelineMenu turns the result into actions. Enabled states are fixed when the list is built,
 * so a list has to be made anew whenever the document or selection has changed. The closures keep
 * their own copy of the context, because they run long after the builder is gone, and look up the
 * selection again when they run.
 */
#include "commands/TimelineMenus.h"

#include "commands/AudioSeparationCommands.h"
#include "commands/BehaviorCommands.h"
#include "commands/CCommandHistory.h"
#include "commands/ClipSpeedCommands.h"
#include "commands/CommandRunHelpers.h"
#include "commands/DocumentOperations.h"
#include "core/AppWindows.h"
#include "core/CMultiLanguage.h"
#include "core/CDpiHelper.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "document/EditModeQueries.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudioStream.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTTrack.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CFreezeFrameProperty.h"
#include "model/properties/CTransitionProperty.h"
#include "model/IViewer.h"
#include "model/properties/CPropertyLayer.h"
#include "model/TimeCompare.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <map>
#include <set>

namespace TimelineMenuRules {

namespace {

ElementList timelineMenusSelectedOf(const CTDocument& doc)
{
    ElementList list;
    doc.CollectSelected(list);
    return list;
}

// Stops at the first element that satisfies the predicate, and is false when nothing is selected.
// A predicate that returns false throughout turns this into a loop over the whole selection, which
// FreezeFrameUnavailableReason uses.
template <class Pred>
bool anySelected(const CTDocument& doc, Pred pred)
{
    const ElementList list = timelineMenusSelectedOf(doc);
    return std::any_of(list.begin(), list.end(), [&](const ElementPtr& e) { return pred(*e); });
}

// A document without a playhead item counts as standing at time 0, so callers need no test of
// their own.
double timelineMenusPlayheadTime(const CTDocument& doc)
{
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

// A layer counts only when it holds at least one property; empty or null layers do not. With
// skipClipSpeed an element whose sole filled layer is the clip speed one answers false, so "All
// Layers" is offered for it but "All Filters" is not.
bool anyLayerProperty(const CTElement& e, bool skipClipSpeed)
{
    const CPropertyController* c = e.GetController();
    if (!c)
        return false;
    for (const LayerPtr& layer : c->GetLayers())
        if (layer && !(skipClipSpeed && layer->GetLayerType() == PropertyTypeId::ClipSpeed)
            && !layer->GetProperties().empty())
            return true;
    return false;
}

} // namespace

// Collects with the same argument, 0, as the Remove All Transitions entry does when it runs, so
// rule and action look at the same transitions.
bool OnUpdateRemoveAllTransitions(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) {
        std::vector<std::shared_ptr<CPropertyBase>> list;
        e.CollectTransitions(list, 0);
        return !list.empty();
    });
}

bool OnUpdateRemoveAllFilters(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) { return anyLayerProperty(e, true); });
}

bool OnUpdateRemoveAllLayers(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) { return anyLayerProperty(e, false); });
}

// Each link of the chain may be null: an element without a controller, or a controller without a
// behavior controller, simply does not count.
bool OnUpdateRemoveAllBehaviors(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) {
        const CPropertyController* c = e.GetController();
        return c && c->GetBehaviorController() && c->GetBehaviorController()->GetBehavior();
    });
}

bool OnUpdateRemoveAllAnimations(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) {
        const CPropertyController* c = e.GetController();
        return c && c->GetAnimationController() && !c->GetAnimationController()->GetAnimations().empty();
    });
}

bool OnUpdateRemoveAllFreezeFrames(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) {
        const CPropertyController* c = e.GetController();
        return c && c->GetFreezeFrameController() && !c->GetFreezeFrameController()->GetFreezeFrames().empty();
    });
}

// Needs exactly one selected element: with none, or with two, the answer is false wherever the
// playhead stands. The image property is then looked up at the playhead's time.
bool OnUpdateCopyProperties(const CTDocument& doc)
{
    const ElementList list = timelineMenusSelectedOf(doc);
    if (list.size() != 1)
        return false;
    const CPropertyController* c = list.front()->GetController();
    return c && c->GetImagePropertyAt(timelineMenusPlayheadTime(doc)) != nullptr;
}

// With two children or fewer nothing may be removed, the same floor that Remove Track keeps in the
// track menu. Virtual tracks are passed over, so an empty one alone does not enable the entry.
bool OnUpdateRemoveEmptyTracks(const CTDocument& doc)
{
    if (doc.GetChildCount() <= 2)
        return false;
    for (int i = 0; i < doc.GetChildCount(); ++i) {
        TrackPtr track = doc.GetTrack(i);
        if (track && !track->isVirtual && track->GetChildCount() == 0)
            return true;
    }
    return false;
}

bool OnUpdateFreezeFrame(const CTDocument& doc)
{
    const double t = timelineMenusPlayheadTime(doc);
    return anySelected(doc, [t](CTElement& e) { return e.CanAddFreezeFrameAt(t); });
}

// Empty when the entry is enabled. Otherwise the flags gather how far any selected element got: a
// clip that can be frozen, then the playhead inside it, then what stands in the way. The tests
// after the loop follow that order, so the user is told the first condition still to be met.
QString FreezeFrameUnavailableReason(const CTDocument& doc)
{
    if (OnUpdateFreezeFrame(doc))
        return {};
    const double t = timelineMenusPlayheadTime(doc);
    bool clip = false, inside = false, frozen = false, blocked = false;
    // The result is ignored; every path of the lambda returns false so that all selected elements
    // are visited and can set their flags.
    anySelected(doc, [&](CTElement& e) {
        if (!e.IsEditable() || !e.CanFreezeFrame())
            return false;
        clip = true;
        // The clip's range is half open. For a clip from 2 to 5 a playhead at 2 is inside and one
        // at 5 is outside, since 5 is no longer before the end.
        if (IsStrictlyBefore(t, e.GetBeginTime()) || !IsStrictlyBefore(t, e.GetEndTime()))
            return false;
        inside = true;
        const CPropertyController* c = e.GetController();
        const CFreezeFramePropertyController* frames = c ? c->GetFreezeFrameController() : nullptr;
        const ElementPtr next = e.GetNextSibling();
        // An existing frame is looked for first, so one clip never sets both flags. Blocked means
        // that the next sibling begins no later than this clip ends, which leaves no gap to grow
        // into: a clip ending at 5 with its neighbour at 5 is blocked, with its neighbour at 6 it
        // is not.
        if (frames && frames->FindFreezeFrameAt(t))
            frozen = true;
        else if (next && !IsStrictlyAfter(next->GetBeginTime(), e.GetEndTime()))
            blocked = true;
        return false;
    });
    const auto say = [](const char* key, const char* english) {
        return LoadLangString(QStringLiteral("TrackElementMenu"), QString::fromLatin1(key), QString::fromLatin1(english));
    };
    if (!clip)
        return say("IDS_FREEZE_FRAME_NEEDS_VIDEO", "Select a video clip to freeze one of its frames.");
    if (!inside)
        return say("IDS_FREEZE_FRAME_NEEDS_PLAYHEAD", "Move the playhead into the clip, onto the frame to freeze.");
    // With several clips selected both flags can be set. The lack of room is reported only when no
    // clip had a frame at the playhead.
    if (frozen || !blocked)
        return say("IDS_FREEZE_FRAME_EXISTS", "There is already a freeze frame at the playhead.");
    return say("IDS_FREEZE_FRAME_NEEDS_ROOM",
               "The next clip starts where this one ends: move it away to make room for the freeze frame.");
}

// Looks outward from the selection on each track: before its first element or after its last. One
// track with a neighbour on that side is enough. Both ends are read without a test, so
// SelectedPerTrack must not hand over an empty list.
bool OnUpdateSelectAdjacentMedia(const CTDocument& doc, bool preceding)
{
    for (const ElementList& list : EditOperations::SelectedPerTrack(doc))
        if (preceding ? list.front()->GetPreviousSibling() != nullptr : list.back()->GetNextSibling() != nullptr)
            return true;
    return false;
}

// Serves two entries, Edit Audio and Separate Audio and Video. A selected audio clip does not
// count: it takes an editable video whose audio property exists and is switched on.
bool OnUpdateEditAudio(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) {
        const CPropertyController* c = e.GetController();
        return e.IsEditable() && e.IsOfType(ElementTypeCode::Video) && c && c->GetAudioProperty()
               && c->GetAudioProperty()->enabled;
    });
}

// Also true with nothing selected; the element menu therefore asks for a clicked element as well.
bool OnUpdateEditText(const CTDocument& doc)
{
    return DocumentQueries::GetSelectedElementCount(doc) <= 1;
}

// The size is tested first, which also keeps out the empty selection, for which all_of would be
// true.
bool OnUpdateBatchEditText(const CTDocument& doc)
{
    const ElementList list = timelineMenusSelectedOf(doc);
    return list.size() >= 2 && std::all_of(list.begin(), list.end(), [](const ElementPtr& e) {
               return e->IsOfType(ElementTypeCode::Text);
           });
}

// True when an enabled track has something between the two markers. A missing marker counts as
// time 0, so with only the right one at 8 the range is 0 to 8. Disabled tracks are skipped even if
// they have clips there.
bool OnUpdateProduceSelection(const CTDocument& doc)
{
    const double l = doc.GetLeftMarker() ? doc.GetLeftMarker()->time : 0.0;
    const double r = doc.GetRightMarker() ? doc.GetRightMarker()->time : 0.0;
    for (int i = 0; i < doc.GetChildCount(); ++i) {
        TrackPtr track = doc.GetTrack(i);
        if (!track || !track->IsEnabled())
            continue;
        for (const ElementPtr& e : track->Children())
            if (e->IntersectsTimeRange(l, r, false))
                return true;
    }
    return false;
}

// One element that can take a clip speed is enough; AddClipSpeeds passes over the selected ones
// that cannot.
bool OnUpdateAddClipSpeed(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) { return e.CanAcceptClipSpeed(); });
}

bool OnUpdateRotate(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) { return e.HasImageProperty(); });
}

} // namespace TimelineMenuRules

namespace {

using namespace TimelineMenuRules;
namespace Id = TimelineMenuId;

// The word from the language file and, when the entry has a shortcut, a
// tab and the shortcut text (its own key, the word's key + "_SHORTCUT"
// unless named), each falling back to its default on its own.
QString menuText(const char* section, const char* key, const char* fallback, const char* shortcut = nullptr,
                 const char* shortcutKey = nullptr)
{
    // Section, keys and defaults are read as Latin-1, so a default given in code must not hold
    // characters outside it.
    const QString s = QString::fromLatin1(section);
    QString text = LoadLangString(s, QString::fromLatin1(key), QString::fromLatin1(fallback));
    if (shortcut) {
        // For the key IDS_POPMENU_ELEMENT_CUT this looks up IDS_POPMENU_ELEMENT_CUT_SHORTCUT. A
        // named key lets two texts share one shortcut, as Hide and Show Properties do.
        const QString k = shortcutKey ? QString::fromLatin1(shortcutKey)
                                      : QString::fromLatin1(key) + QStringLiteral("_SHORTCUT");
        // QMenu draws what follows a tab in its shortcut column. It is text only: no key is bound
        // here.
        text += QLatin1Char('\t') + LoadLangString(s, k, QString::fromLatin1(shortcut));
    }
    return text;
}

// Asks the main window by message to bring its toolbar up to date. Actions that change a clipboard
// or the selection, such as Copy or Select Preceding Media, call it as their last or nearly last
// step.
void refreshEditToolbar()
{
    AppWindows::PostToMainWindow(kRefreshEditToolbarMessage);
}

// The menus' building blocks over one context.
class MenuBuilder {
public:
    // Keeps references to the context and its document, so both must outlive the builder and the
    // document pointer must not be null. BuildTimelineMenuEntries sees to both.
    explicit MenuBuilder(const TimelineMenuContext& c) : c_(c), doc_(*c.document) {}

    std::vector<TimelineMenuEntry> Build(TimelineMenuKind kind)
    {
        switch (kind) {
        case TimelineMenuKind::Edit: editMenu(); break;
        case TimelineMenuKind::Element: elementMenu(); break;
        case TimelineMenuKind::Track: trackMenu(); break;
        case TimelineMenuKind::SelectionRange: rangeMenu(); break;
        case TimelineMenuKind::FilterBar: filterBarMenu(); break;
        case TimelineMenuKind::Transition: transitionMenu(); break;
        case TimelineMenuKind::AudioPoint: audioPointMenu(); break;
        case TimelineMenuKind::Animation: animationMenu(); break;
        }
        // A member is not moved by a plain return, so without std::move the whole list, closures
        // included, would be copied. The builder has given its entries away after this and serves
        // for one Build only.
        return std::move(entries_);
    }

private:
    // FillTimelineMenu reads an entry with id 0 as a separator, and draws none at the ends or in a
    // row. Menus can therefore put one after every group, even where trimElementMenu may empty the
    // group.
    void separator(QString submenu = QString())
    {
        TimelineMenuEntry e;
        e.submenu = std::move(submenu);
        entries_.push_back(std::move(e));
    }
    const CPropertyController* clickedController() const
    {
        return c_.clickedElement ? c_.clickedElement->GetController() : nullptr;
    }
    // Null if any link is missing, from the clicked element down, so callers test one pointer
    // only.
    CAudioProperty* clickedAudioOn() const
    {
        const CPropertyController* c = clickedController();
        return c ? c->GetEnabledAudioProperty() : nullptr;
    }
    // clickedEditable has to come first: it tests the pointer that IsSelected is then called on.
    bool clickedSelectedEditable() const { return clickedEditable() && c_.clickedElement->IsSelected(); }
    // Hide or Show, by whether the property pane is shown.
    QString propertiesText() const
    {
        const char* s = "TrackElementMenu";
        // Both texts take their shortcut from the Show key, because one shortcut switches the pane
        // either way and the language file needs to name it just once.
        return c_.propertyPaneShown
                   ? menuText(s, "IDS_POPMENU_HIDE_PROPERTY", "Hide Properties", "Ctrl+2",
                              "IDS_POPMENU_SHOW_PROPERTY_SHORTCUT")
                   : menuText(s, "IDS_POPMENU_SHOW_PROPERTY", "Show Properties", "Ctrl+2",
                              "IDS_POPMENU_SHOW_PROPERTY_SHORTCUT");
    }
    void addDeleteBar(int id)
    {
        add(id, menuText("TrackElementMenu", "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"), true,
            [c = c_] { TimelineMenuCommands::DeleteSelectionOrBar(*c.document, c.handlers); });
    }
    // Every real entry goes through here and lands at the end of the list, so a caller can set
    // further fields on entries_.back() directly after the call.
    void add(int id, QString text, bool enabled, std::function<void()> run, QString submenu = QString())
    {
        TimelineMenuEntry e;
        e.id = id;
        e.text = std::move(text);
        e.submenu = std::move(submenu);
        // This must come before run is moved from. An entry without work is greyed out whatever
        // its rule said, since calling an empty std::function throws.
        e.enabled = enabled && run != nullptr;
        e.run = std::move(run);
        entries_.push_back(std::move(e));
    }
    // An entry whose work is the window's: enabled only when it takes it.
    void addExternal(int id, QString text, bool enabled, QString submenu = QString())
    {
        const TimelineMenuHandlers& h = c_.handlers;
        std::function<void()> run;
        // The window is asked once, while the menu is being built. If it does not take the id, or
        // no handlers are set, run stays empty and add greys the entry out. The closure holds its
        // own copy of the handler.
        if (h.handles && h.run && h.handles(id))
            run = [run = h.run, id] { run(id); };
        add(id, std::move(text), enabled, std::move(run), std::move(submenu));
    }

    bool rangeEmpty() const { return DocumentQueries::HasSelectionRange(doc_) == 0; }
    bool anySelected() const { return DocumentQueries::GetSelectedElementCount(doc_) > 0; }
    bool clickedEditable() const { return c_.clickedElement && c_.clickedElement->IsEditable(); }
    // A selected range wins over selected animation bars: while there is a range, Cut and Copy of
    // the Edit menu act on the range.
    bool barsMode() const { return rangeEmpty() && DocumentQueries::HasSelectedAnimation(doc_); }
    // Either clipboard will do. The test for a clipboard object comes first, and the closure of
    // addPaste relies on it.
    bool canPaste() const
    {
        return c_.clipboards
               && (!c_.clipboards->animations.empty() || !c_.clipboards->elements.IsEmpty());
    }
    // Cut of the Edit menu and the timeline's Cut: the selected animation
    // bars first (the Edit menu only), else the range or the elements.
    void addCut(int id, QString text, bool considerBars)
    {
        // A range is enough to enable Cut, even when no element is selected. Without one at least
        // one element must be selected.
        const bool enabled = rangeEmpty() ? anySelected() : true;
        if (considerBars && barsMode()) {
            // c_ is a reference, but the capture c = c_ copies the context itself. The closure
            // needs that: by the time it runs the builder is gone, and the caller's context may be
            // too.
            add(id, std::move(text), enabled && c_.clipboards, [c = c_] {
                EditOperations::CutSelectedAnimations(*c.document, *c.clipboards, c.handlers.warn);
                refreshEditToolbar();
            });
            return;
        }
        add(id, std::move(text), enabled && c_.clipboards, [c = c_] {
            SelectionRangeOperations::CutSelection(*c.document, *c.clipboards);
        });
    }
    void addCopy(int id, QString text, bool considerBars)
    {
        // With a range, the elements inside it decide and the selection no longer matters: a clip
        // selected outside the range leaves Copy grey, an unselected one within it enables it.
        bool enabled = anySelected();
        if (!rangeEmpty()) {
            ElementList list;
            DocumentQueries::CollectElementsInRange(doc_, list);
            enabled = !list.empty();
        }
        if (considerBars && barsMode()) {
            add(id, std::move(text), enabled && c_.clipboards, [c = c_] {
                EditOperations::CopySelectedAnimations(*c.document, *c.clipboards, c.handlers.warn);
                refreshEditToolbar();
            });
            return;
        }
        add(id, std::move(text), enabled && c_.clipboards, [c = c_] {
            SelectionRangeOperations::CopyToClipboard(*c.document, *c.clipboards);
            refreshEditToolbar();
        });
    }
    void addPaste(int id, QString text, bool fromPoint)
    {
        // What to paste is decided on the click, not when the menu is built. Copied animations go
        // before copied elements. Otherwise fromPoint makes the difference between pasting at the
        // playhead and handing on the clicked track and the menu's x position.
        add(id, std::move(text), canPaste(), [c = c_, fromPoint] {
            if (!c.clipboards->animations.empty())
                EditOperations::PasteAnimation(*c.document, *c.clipboards, c.handlers.warn);
            else if (!fromPoint)
                SelectionRangeOperations::PasteAtPlayhead(*c.document, *c.clipboards, false, nullptr, 0);
            else if (c.openedOnObject)
                SelectionRangeOperations::PasteAtPlayhead(*c.document, *c.clipboards, true, c.clickedTrack, c.menuX);
        });
    }
    void addDelete(int id, QString text, bool needsClicked)
    {
        // A menu opened on an element passes needsClicked, so an element that cannot be edited
        // greys Delete out even when others in the selection could go. The Edit menu and the range
        // menu have no such element and pass false.
        const bool enabled = (!needsClicked || clickedEditable()) && DocumentQueries::CanDeleteElements(doc_);
        // With bars selected Delete takes those bars (the selection's own rule).
        add(id, std::move(text), enabled, [c = c_] { SelectionRangeOperations::DeleteSelection(*c.document); });
    }
    void addRippleDelete(int id, QString text, bool needsClicked)
    {
        add(id, std::move(text), (!needsClicked || clickedEditable()) && DocumentQueries::CanRippleDeleteElements(doc_),
            [c = c_] { SelectionRangeOperations::RippleDelete(*c.document); });
    }
    void addSelectAdjacent(int id, QString text, bool preceding)
    {
        add(id, std::move(text), OnUpdateSelectAdjacentMedia(doc_, preceding), [c = c_, preceding] {
            EditOperations::SelectAdjacentMedia(*c.document, preceding);
            refreshEditToolbar();
            // A document without a viewer still gets its new selection; there is just nothing to
            // redraw.
            if (IViewer* viewer = c.document->GetViewer())
                viewer->Invalidate(TRect(), false);
        });
    }
    // The Edit menu and the element menu share texts and work and differ in the two ids only. The
    // flag of RotateSelection is false for left and true for right.
    void addRotate(int leftId, int rightId)
    {
        const bool enabled = OnUpdateRotate(doc_);
        add(leftId, menuText("Menu", "IDS_EDIT_MENU_ROTATE_LEFT", "Rotate Left", "Ctrl+Shift+L"), enabled,
            [c = c_] { EditOperations::RotateSelection(*c.document, false); });
        add(rightId, menuText("Menu", "IDS_EDIT_MENU_ROTATE_RIGHT", "Rotate Right", "Ctrl+Shift+R"), enabled,
            [c = c_] { EditOperations::RotateSelection(*c.document, true); });
    }
    void addPropertyEntries(QString copyText, QString pasteText, bool needsClicked)
    {
        // The Edit menu passes false for needsClicked, as it opens on no element; its entries then
        // depend on the selection and the clipboard alone.
        const bool clicked = !needsClicked || clickedEditable();
        add(Id::CopyProperties, std::move(copyText), clicked && OnUpdateCopyProperties(doc_) && c_.clipboards,
            [c = c_] {
                c.clipboards->imageProperties.CopyFromSelection(*c.document);
                refreshEditToolbar();
            });
        // The clipboard pointer is tested before imageProperties is reached through it; keep this
        // order when adding a condition.
        add(Id::PasteProperties, std::move(pasteText),
            clicked && c_.clipboards && c_.clipboards->imageProperties.CanPaste(doc_), [c = c_] {
                c.clipboards->imageProperties.PasteToSelection(*c.document);
                refreshEditToolbar();
            });
    }
    // Used by the Edit menu and the element menu under the same ids. Neither entry looks at the
    // clicked element: the clipboard judges by the document, and without clipboards both are grey.
    void addFilterEntries()
    {
        const char* s = "TrackElementMenu";
        add(Id::CopyFilters, menuText(s, "IDS_POPMENU_COPY_FILTERS", "Copy Filters"),
            c_.clipboards && c_.clipboards->filters.CanCopy(doc_), [c = c_] {
                PropertyClipboards::CopyFilters(*c.document, c.clipboards->filters);
                refreshEditToolbar();
            });
        add(Id::PasteFilters, menuText(s, "IDS_POPMENU_PASTE_FILTERS", "Paste Filters"),
            c_.clipboards && c_.clipboards->filters.CanPaste(doc_), [c = c_] {
                c.clipboards->filters.PasteToSelection(*c.document);
                refreshEditToolbar();
            });
    }
    void addFreezeFrame()
    {
        add(Id::FreezeFrame, menuText("TrackElementMenu", "IDS_POPMENU_ELEMENT_FREEZE_FRAME", "Freeze Frame...", "Alt+F"),
            OnUpdateFreezeFrame(doc_), [c = c_] {
                // AddFreezeFrame reports the frames it made, so that the duration dialog can open
                // on just those. If it made none, or the window has no such dialog, the action
                // ends here.
                std::vector<FreezeFramePtr> added;
                EditOperations::AddFreezeFrame(*c.document, &added);
                if (!added.empty() && c.handlers.editFreezeFrameDuration)
                    c.handlers.editFreezeFrameDuration(added);
            });
        // Must directly follow the add above, because it writes to the last entry. The reason is
        // empty when the entry is enabled, and FillTimelineMenu shows it only on a disabled one.
        entries_.back().whyDisabled = FreezeFrameUnavailableReason(doc_);
        // Goes by the menu's x position, not by the playhead: the entry belongs to the frozen
        // frame under the click.
        const bool under = clickedEditable() && c_.clickedElement->HasFreezeFrameAt(c_.menuX);
        add(Id::FreezeFrameDuration,
            menuText("TrackElementMenu", "IDS_POPMENU_ELEMENT_ADJUST_FREEZE_FRAME_DURATION", "Duration..."),
            under && c_.handlers.editFreezeFrameDuration, [c = c_] {
                // The frame is looked up again by the same position, as it may have gone since the
                // menu was built.
                FreezeFramePtr frame = c.clickedElement->GetFreezeFrameAtX(c.menuX);
                if (!frame)
                    return;
                // The clip's volume envelope is hidden before its frame's duration is edited.
                // Controller and audio property may both be missing, which leaves nothing to hide.
                if (CPropertyController* pc = c.clickedElement->GetController())
                    if (pc->GetAudioProperty())
                        pc->GetAudioProperty()->envelopeShown = 0;
                c.handlers.editFreezeFrameDuration({frame});
            });
    }

    void editMenu()
    {
        addCut(Id::Cut, menuText("Menu", "IDS_EDITMENU_CUT", "Cut", "Ctrl+X"), true);
        addCopy(Id::Copy, menuText("Menu", "IDS_EDITMENU_COPY", "Copy", "Ctrl+C"), true);
        addPaste(Id::Paste, menuText("Menu", "IDS_EDITMENU_PASTE", "Paste", "Ctrl+V"), false);
        add(Id::Split, menuText("Menu", "IDS_EDITMENU_SPLIT", "Split", "Ctrl+Shift+S"),
            DocumentQueries::CanSplitAtPlayhead(doc_),
            [c = c_] { SelectionRangeOperations::SplitAtPlayhead(*c.document); });
        addDelete(Id::Delete, menuText("Menu", "IDS_EDITMENU_DELETE", "Delete", "Del"), false);
        addRippleDelete(Id::RippleDelete, menuText("Menu", "IDS_EDITMENU_RIPPLE_DELETE", "Ripple Delete", "Ctrl+Del"),
                        false);
        // Select All is grey when there is nothing to select or everything is selected already:
        // with 5 elements it is on at 3 selected and off at 5.
        const int count = DocumentQueries::GetElementCount(doc_);
        addExternal(Id::SelectAll, menuText("Menu", "IDS_EDIT_MENU_SELECT_SELECTALL", "Select All", "Ctrl+A"),
                    count != 0 && count != DocumentQueries::GetSelectedElementCount(doc_));
        addSelectAdjacent(Id::SelectPreceding,
                          menuText("Menu", "IDS_EDIT_MENU_SELECT_PRECEDINGMEDIA", "Preceding Media", "Alt+Left"), true);
        addSelectAdjacent(Id::SelectSucceeding,
                          menuText("Menu", "IDS_EDIT_MENU_SELECT_SUCCEEDINGMEDIA", "Succeeding Media", "Alt+Right"),
                          false);
        addExternal(Id::DeselectAll, menuText("Menu", "IDS_EDITMENU_DESELECT_ALL", "Deselect All", "Ctrl+D"),
                    anySelected());
        addPropertyEntries(menuText("Menu", "IDS_EDITMENU_COPY_PROPERTIES", "Copy Properties", "Ctrl+Alt+C"),
                           menuText("Menu", "IDS_EDITMENU_PASTE_PROPERTIES", "Paste Properties", "Ctrl+Alt+P"), false);
        addFilterEntries();
        addRotate(Id::RotateLeft, Id::RotateRight);
        add(Id::RemoveAllTimeline,
            menuText("Menu", "IDS_EDITMENU_REMOVE_ALL_TIMELINE", "Remove All from Timeline", "Ctrl+Alt+T"), count != 0,
            [c = c_] { SelectionRangeOperations::RemoveAllTimelineElements(*c.document); });
        // Gathered only to decide the enabled state; the action is given the document and not this
        // list.
        ElementList captions;
        doc_.CollectByType(captions, ElementTypeCode::Caption, false);
        add(Id::RemoveAllCaptions,
            menuText("Menu", "IDS_EDITMENU_REMOVE_ALL_CAPTIONS", "Remove All Captions", "Ctrl+Alt+S"),
            !captions.empty(), [c = c_] { SelectionRangeOperations::RemoveAllCaptions(*c.document, false); });
    }

    // Lists the entries for all kinds of element, and trimElementMenu then takes out those that do
    // not suit the clicked one. A new entry here will show for every kind until its id is added to
    // the lists there.
    void elementMenu()
    {
        const char* s = "TrackElementMenu";
        addCut(Id::ElementCut, menuText(s, "IDS_POPMENU_ELEMENT_CUT", "Cut", "Ctrl+X"), false);
        addCopy(Id::ElementCopy, menuText(s, "IDS_POPMENU_ELEMENT_COPY", "Copy", "Ctrl+C"), false);
        addPaste(Id::TrackPaste, menuText(s, "IDS_POPMENU_TRACK_PASTE", "Paste", "Ctrl+V"), true);
        separator();
        addDelete(Id::ElementDelete, menuText(s, "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"), true);
        addRippleDelete(Id::ElementRippleDelete,
                        menuText(s, "IDS_POPMENU_ELEMENT_RIPPLE_DELETE", "Ripple Delete", "Ctrl+Del"), true);
        separator();
        addPropertyEntries(menuText(s, "IDS_POPMENU_COPY_PROPERTYS", "Copy Properties", "Ctrl+Alt+C"),
                           menuText(s, "IDS_POPMENU_PASTE_PROPERTYS", "Paste Properties", "Ctrl+Alt+P"), true);
        addFilterEntries();
        separator();
        addRotate(Id::ElementRotateLeft, Id::ElementRotateRight);
        separator();
        addExternal(Id::ToggleProperties, propertiesText(), true);
        separator();
        add(Id::EditAudio, menuText(s, "IDS_POPMENU_ELEMENT_EDIT_AUDIO", "Edit Audio", "Alt+A"), OnUpdateEditAudio(doc_),
            [c = c_] { TimelineMenuCommands::EditSelectedAudio(*c.document); });
        // Used for the enabled states only. The closures do not capture this raw pointer, since
        // the property could be replaced before they run.
        CAudioProperty* audio = clickedAudioOn();
        // Asks for the envelope to be shown, so that a point is added to a line the user can see.
        // Edit Audio is what shows it.
        add(Id::AddAudioPoint, menuText(s, "IDS_POPMENU_ELEMENT_ADD_AUDIO_POINT", "Add Audio Point"),
            clickedSelectedEditable() && audio && audio->envelopeShown, [c = c_] {
                // The control point is made by the audio side of the element. If the element has
                // none, or no point comes of the click, no command is run.
                auto* stream = dynamic_cast<CTAudioStream*>(c.clickedElement.get());
                if (!stream)
                    return;
                if (ControlPointPtr point = stream->MakeControlPointAtClick())
                    RunAudioAddControlPointCommand(c.document, c.clickedElement, point);
            });
        add(Id::SeparateAudioVideo,
            menuText(s, "IDS_POPMENU_ELEMENT_SEPERATE_AV", "Separate Audio and Video", "Alt+S"),
            OnUpdateEditAudio(doc_), [c = c_] { SeparateAudioFromVideo(*c.document); });
        add(Id::RemoveAudioFromVideo, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_AUDIO", "Remove Audio from Video"),
            clickedSelectedEditable() && audio, [c = c_] { RemoveAudioFromVideo(*c.document); });
        separator();
        add(Id::ElementDuration, menuText(s, "IDS_POPMENU_ELEMENT_EDIT_DURATION", "Duration..."),
            clickedSelectedEditable() && c_.handlers.editElementDuration,
            [c = c_] { c.handlers.editElementDuration(c.clickedElement); });
        separator();
        const CPropertyController* pc = clickedController();
        const bool rowsOpen = pc && pc->rowsShown;
        // The same test as in ToggleFilterRows, a layer with at least one property, so the entry
        // is enabled only where the command finds rows to open or close.
        const bool hasLayers = pc && std::any_of(pc->GetLayers().begin(), pc->GetLayers().end(), [](const LayerPtr& l) {
            return l && !l->GetProperties().empty();
        });
        // The text follows the state of the rows, while both forms take the shortcut of the
        // Collapse key: one shortcut does both.
        add(Id::ToggleFilterRows,
            rowsOpen ? menuText(s, "IDS_POPMENU_ELEMENT_COLLAPSE_EFFECT", "Collapse Filter", "Ctrl+Alt+E",
                                "IDS_POPMENU_ELEMENT_COLLAPSE_EFFECT_SHORTCUT")
                     : menuText(s, "IDS_POPMENU_ELEMENT_EXPAND_EFFECT", "Expand Filter", "Ctrl+Alt+E",
                                "IDS_POPMENU_ELEMENT_COLLAPSE_EFFECT_SHORTCUT"),
            clickedSelectedEditable() && hasLayers,
            [c = c_] { TimelineMenuCommands::ToggleFilterRows(*c.document); });
        add(Id::AddClipSpeed, menuText(s, "IDS_POPMENU_ELEMENT_ADD_CLIPSPEED", "Add Clip Speed", "Alt+C"),
            OnUpdateAddClipSpeed(doc_), [c = c_] {
                // The window hears of new clip speeds only when the command succeeded, and gets
                // just the elements that received one.
                ElementList added;
                if (TimelineMenuCommands::AddClipSpeeds(*c.document, &added) && c.handlers.effectsAdded)
                    c.handlers.effectsAdded(added);
            });
        // Refusing a clip speed is taken as a sign of having one, but there can be other grounds
        // for it. For video and audio trimElementMenu settles this by dropping the entry when the
        // controller has no clip speed property.
        add(Id::RemoveClipSpeed, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_CLIPSPEED", "Remove Clip Speed"),
            clickedEditable() && !c_.clickedElement->CanAcceptClipSpeed(),
            [c = c_] { EditOperations::RemoveClipSpeeds(*c.document); });
        separator();
        addFreezeFrame();
        separator();
        add(Id::EditCaptionText, menuText(s, "IDS_POPMENU_ELEMENT_EDIT_CAPTION_TEXT", "Edit Caption Text"),
            clickedSelectedEditable() && c_.clickedElement->GetTypeCode() == ElementTypeCode::Caption,
            [c = c_] { TimelineMenuCommands::EditCaptionText(*c.document, c.clickedElement); });
        add(Id::ClearCaptionText, menuText(s, "IDS_POPMENU_ELEMENT_CLEAR_CAPTION_TEXT", "Clear Caption Text"),
            clickedSelectedEditable() && c_.clickedElement->GetTypeCode() == ElementTypeCode::Caption,
            [c = c_] { TimelineMenuCommands::ClearCaptionText(c.document, c.clickedElement); });
        separator();
        // OnUpdateEditText is also true for an empty selection, so the clicked element is tested
        // too; the command itself then checks that it is a text.
        add(Id::EditText, menuText(s, "IDS_POPMENU_ELEMENT_EDIT_TEXT", "Edit Text"),
            c_.clickedElement && OnUpdateEditText(doc_),
            [c = c_] { TimelineMenuCommands::EditText(*c.document, c.clickedElement); });
        addExternal(Id::BatchEditText,
                    menuText(s, "IDS_POPMENU_ELEMENT_MULTIPLE_TEXT_ELEMENTS_EFFECT", "Batch Edit Text..."),
                    OnUpdateBatchEditText(doc_));
        separator();

        // This text is the submenu's title and also its identity: FillTimelineMenu groups entries
        // by it and trimElementMenu compares against it. All entries of the submenu must pass this
        // same string.
        const QString remove = menuText(s, "IDS_POPMENU_REMOVE", "Remove");
        add(Id::RemoveAllTransitions, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_TRANSITIONS", "All Transitions"),
            clickedEditable() && OnUpdateRemoveAllTransitions(doc_), [c = c_] {
                // The selection is read afresh on the click. All transitions of all selected
                // elements go into one list and one RemoveTransition call, instead of one call per
                // element.
                ElementList selected;
                c.document->CollectSelected(selected);
                std::vector<TransitionPtr> all;
                for (const ElementPtr& e : selected) {
                    std::vector<std::shared_ptr<CPropertyBase>> list;
                    e->CollectTransitions(list, 0);
                    for (const auto& p : list)
                        if (auto t = std::dynamic_pointer_cast<CTransitionProperty>(p))
                            all.push_back(t);
                }
                EditOperations::RemoveTransition(*c.document, all);
            }, remove);
        add(Id::RemoveAllFilters, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_FILTERS", "All Filters"),
            clickedEditable() && OnUpdateRemoveAllFilters(doc_),
            [c = c_] { EditOperations::RemoveAllFilters(*c.document); }, remove);
        add(Id::RemoveAllLayers, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_LAYERS", "All Layers"),
            clickedEditable() && OnUpdateRemoveAllLayers(doc_),
            [c = c_] { EditOperations::RemoveAllLayers(*c.document); }, remove);
        add(Id::RemoveAllBehaviors, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_BEHAVIORS", "All Behaviors"),
            clickedEditable() && OnUpdateRemoveAllBehaviors(doc_),
            [c = c_] { BehaviorEdits::RemoveBehavior(*c.document); }, remove);
        add(Id::RemoveAllAnimations, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_ANIMATIONS", "All Animations"),
            clickedEditable() && OnUpdateRemoveAllAnimations(doc_),
            [c = c_] { EditOperations::RemoveAllAnimations(*c.document); }, remove);
        // The submenu is greyed out as a whole on an element that cannot be edited.
        add(Id::RemoveAllFreezeFrames,
            menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_FREEZED_FRAMES", "All Freezed Frames"),
            (!c_.clickedElement || clickedEditable()) && OnUpdateRemoveAllFreezeFrames(doc_),
            [c = c_] { EditOperations::RemoveAllFreezeFrames(*c.document); }, remove);
        if (c_.clickedElement)
            trimElementMenu(remove);
    }

    // Takes out what the clicked element's kind has no use for.
    void trimElementMenu(const QString& remove)
    {
        // The caller has made sure that there is a clicked element; it is used here without a
        // test.
        const ElementPtr& e = c_.clickedElement;
        // Ids that make no sense for the kind are removed outright. Entries that do suit it but
        // cannot run just now stay in the list, greyed out by their own rule.
        std::set<int> out;
        bool wholeSubmenu = false;
        auto drop = [&](std::initializer_list<int> ids) { out.insert(ids); };
        const CPropertyController* pc = clickedController();
        const bool hasClipSpeed = pc && pc->GetClipSpeedProperty();
        switch (e->GetTypeCode()) {
        case ElementTypeCode::Image:
            drop({Id::RemoveAllFreezeFrames, Id::EditAudio, Id::AddAudioPoint, Id::SeparateAudioVideo,
                  Id::RemoveAudioFromVideo, Id::EditCaptionText, Id::ClearCaptionText, Id::AddClipSpeed,
                  Id::RemoveClipSpeed, Id::FreezeFrame, Id::RemoveFreezeFrame, Id::FreezeFrameDuration, Id::EditText,
                  Id::BatchEditText});
            break;
        case ElementTypeCode::Video: {
            drop({Id::EditCaptionText, Id::ClearCaptionText, Id::ElementDuration, Id::EditText, Id::BatchEditText});
            // At most one of the two audio entries remains. Without enabled audio both go; with
            // the envelope shown only Add Audio Point is left; with it hidden only Edit Audio,
            // which shows it.
            const CAudioProperty* audio = clickedAudioOn();
            if (!audio)
                drop({Id::EditAudio, Id::AddAudioPoint});
            else if (audio->envelopeShown)
                drop({Id::EditAudio});
            else
                drop({Id::AddAudioPoint});
            // Exactly one of Add and Remove Clip Speed is dropped, so the menu offers the one that
            // fits.
            drop({hasClipSpeed ? Id::AddClipSpeed : Id::RemoveClipSpeed});
            break;
        }
        case ElementTypeCode::Audio:
            // The whole Remove submenu goes, so its ids need not be listed. Add Audio Point is
            // missing from the list on purpose of the kind: an audio clip has an envelope to put
            // it on.
            wholeSubmenu = true;
            drop({Id::EditAudio, Id::SeparateAudioVideo, Id::RemoveAudioFromVideo, Id::CopyProperties,
                  Id::PasteProperties, Id::CopyFilters, Id::PasteFilters, Id::ToggleProperties, Id::EditCaptionText,
                  Id::ClearCaptionText, Id::ToggleFilterRows, Id::ElementDuration, Id::FreezeFrame,
                  Id::RemoveFreezeFrame, Id::FreezeFrameDuration, Id::EditText, Id::BatchEditText,
                  Id::ElementRotateLeft, Id::ElementRotateRight});
            drop({hasClipSpeed ? Id::AddClipSpeed : Id::RemoveClipSpeed});
            break;
        case ElementTypeCode::Caption:
            wholeSubmenu = true;
            // The two caption entries and Duration are not in this list and so stay available.
            drop({Id::CopyProperties, Id::PasteProperties, Id::CopyFilters, Id::PasteFilters, Id::ToggleProperties,
                  Id::EditAudio, Id::AddAudioPoint, Id::SeparateAudioVideo, Id::RemoveAudioFromVideo,
                  Id::ToggleFilterRows, Id::AddClipSpeed, Id::RemoveClipSpeed, Id::FreezeFrame, Id::RemoveFreezeFrame,
                  Id::FreezeFrameDuration, Id::EditText, Id::BatchEditText, Id::ElementRotateLeft,
                  Id::ElementRotateRight});
            break;
        case ElementTypeCode::Overlay:
        case ElementTypeCode::Annotation:
            wholeSubmenu = true;
            drop({Id::CopyProperties, Id::PasteProperties, Id::CopyFilters, Id::PasteFilters, Id::EditAudio,
                  Id::AddAudioPoint, Id::SeparateAudioVideo, Id::RemoveAudioFromVideo, Id::EditCaptionText,
                  Id::ClearCaptionText, Id::ToggleFilterRows, Id::AddClipSpeed, Id::RemoveClipSpeed, Id::FreezeFrame,
                  Id::RemoveFreezeFrame, Id::FreezeFrameDuration, Id::EditText, Id::BatchEditText,
                  Id::ElementRotateLeft, Id::ElementRotateRight});
            // Overlays and annotations are trimmed alike except that an annotation keeps the entry
            // for the property pane.
            if (e->GetTypeCode() == ElementTypeCode::Overlay)
                drop({Id::ToggleProperties});
            break;
        case ElementTypeCode::Text:
            // Edit Text and Batch Edit Text stay, and the Remove submenu loses only its freeze
            // frames entry.
            drop({Id::RemoveAllFreezeFrames, Id::EditAudio, Id::AddAudioPoint, Id::SeparateAudioVideo,
                  Id::RemoveAudioFromVideo, Id::AddClipSpeed, Id::RemoveClipSpeed, Id::FreezeFrame,
                  Id::RemoveFreezeFrame, Id::FreezeFrameDuration, Id::EditCaptionText, Id::ClearCaptionText});
            break;
        default: break;
        }
        // Separators have id 0 and are never taken out by id. The order of the rest is kept, and
        // FillTimelineMenu later closes up separators that no longer have anything between them.
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const TimelineMenuEntry& entry) {
                                          if (wholeSubmenu && entry.submenu == remove)
                                              return true;
                                          return entry.id != 0 && out.count(entry.id) != 0;
                                      }),
                       entries_.end());
    }

    void trackMenu()
    {
        const char* s = "TrackMenu";
        const TrackPtr& t = c_.clickedTrack;
        // The virtual track is recognised by identity with the document's own. It can have tracks
        // inserted next to it, but removing, renaming, locking, disabling and resizing are for
        // real tracks only.
        const bool isVirtual = t && t == doc_.GetVirtualTrack();
        const bool real = t && !isVirtual;
        if (c_.fromTimeline)
            addPaste(Id::TrackPaste, menuText(s, "IDS_POPMENU_TRACK_PASTE", "Paste", "Ctrl+V"), true);
        separator();
        // Taken when the menu is built and captured by the closures, so it holds only as long as
        // the tracks do not change while the menu is open. It is -1 without a track, where the
        // entries that use it are greyed out.
        const int index = t ? doc_.IndexOfChild(t.get()) : -1;
        // More than two children must exist for one to be removed, and a locked track stays
        // whatever the count.
        add(Id::RemoveTrack, menuText(s, "IDS_POPMENU_TRACK_REMOVE", "Remove Track"),
            real && doc_.GetChildCount() > 2 && !t->IsLocked(),
            [c = c_, index] { RunTrackRemoveCommand(c.document, c.clickedTrack, index); });
        add(Id::RemoveAllEmptyTracks,
            menuText(s, "IDS_POPMENU_TRACK_REMOVE_ALL_EMPTY", "Remove All Empty Tracks"),
            t && OnUpdateRemoveEmptyTracks(doc_), [c = c_] { DocumentOperations::RemoveEmptyTracks(*c.document); });
        // Inserting above a track at index 3 uses 3 and pushes that track on; inserting below it
        // uses 4. For a virtual track at index 0 both entries come to 1.
        const QString insert = menuText(s, "IDS_POPMENU_TRACK_INSERT", "Insert Track");
        // Above the virtual track means just below it: nothing goes before it.
        add(Id::InsertTrackAbove, menuText(s, "IDS_POPMENU_TRACK_INSERT_ABOVE", "Above"), t != nullptr,
            [c = c_, index, isVirtual] { DocumentOperations::InsertTrack(*c.document, index + (isVirtual ? 1 : 0), 1); },
            insert);
        add(Id::InsertTrackBelow, menuText(s, "IDS_POPMENU_TRACK_INSERT_BELOW", "Below"), t != nullptr,
            [c = c_, index] { DocumentOperations::InsertTrack(*c.document, index + 1, 0); }, insert);
        separator();
        addExternal(Id::RenameTrack, menuText(s, "IDS_POPMENU_TRACK_RENAME", "Rename Track..."), real);
        add(Id::SelectAllOnTrack, menuText(s, "IDS_POPMENU_TRACK_SELECT_ALL_MEDIA", "Select All Media on Track"),
            real && !t->IsLocked() && t->IsEnabled() && t->GetChildCount() > 0,
            [c = c_] { TimelineMenuCommands::SelectAllOnTrack(*c.document, c.clickedTrack); });
        separator();
        // Only the entry that changes the present state is listed. Without a clicked track Enable
        // and Lock appear, greyed out because there is no real track.
        if (t && t->IsEnabled())
            add(Id::DisableTrack, menuText(s, "IDS_POPMENU_TRACK_TURN_OFF", "Disable Track"), real,
                [c = c_] { DocumentOperations::SetTrackEnabled(c.clickedTrack, 0); });
        else
            add(Id::EnableTrack, menuText(s, "IDS_POPMENU_TRACK_TURN_ON", "Enable Track"), real,
                [c = c_] { DocumentOperations::SetTrackEnabled(c.clickedTrack, 1); });
        if (t && t->IsLocked())
            add(Id::UnlockTrack, menuText(s, "IDS_POPMENU_TRACK_UNLOCK", "Unlock Track"), real,
                [c = c_] { DocumentOperations::SetTrackLocked(c.clickedTrack, 0); });
        else
            add(Id::LockTrack, menuText(s, "IDS_POPMENU_TRACK_LOCK", "Lock Track"), real,
                [c = c_] { DocumentOperations::SetTrackLocked(c.clickedTrack, 1); });
        separator();
        // The two heights follow the display scale. If the scaling leaves its arguments as they
        // are, the smallest is 55 and the largest 55 + 30 * 5 = 205.
        const int smallest = CDpiHelper::ScaleXStep(55);
        const int largest = smallest + 30 * CDpiHelper::ScaleYStep(5);
        // Height is compared exactly: the entry goes only when the track already has this very
        // height. A track between the two limits is offered both entries.
        if (!t || t->GetHeight() != smallest)
            add(Id::MinimizeTrack, menuText(s, "IDS_POPMENU_TRACK_MINIMIZE", "Minimize Track"), real,
                [c = c_, smallest] { DocumentOperations::SetTrackHeight(c.clickedTrack, smallest); });
        if (!t || t->GetHeight() != largest)
            add(Id::MaximizeTrack, menuText(s, "IDS_POPMENU_TRACK_MAXIMIZE", "Maximize Track"), real,
                [c = c_, largest] { DocumentOperations::SetTrackHeight(c.clickedTrack, largest); });
    }

    void rangeMenu()
    {
        const char* s = "TrackElementMenu";
        // Nothing here depends on a clicked element, hence false throughout: these entries act on
        // the range between the markers.
        addCut(Id::ElementCut, menuText(s, "IDS_POPMENU_ELEMENT_CUT", "Cut", "Ctrl+X"), false);
        addCopy(Id::ElementCopy, menuText(s, "IDS_POPMENU_ELEMENT_COPY", "Copy", "Ctrl+C"), false);
        addDelete(Id::ElementDelete, menuText(s, "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"), false);
        addRippleDelete(Id::ElementRippleDelete,
                        menuText(s, "IDS_POPMENU_ELEMENT_RIPPLE_DELETE", "Ripple Delete", "Ctrl+Del"), false);
        const QString shortcut =
            LoadLangString(QString::fromLatin1(s), QStringLiteral("IDS_POPMENU_TRACK_PASTE_SHORTCUT"),
                           QStringLiteral("Ctrl+V"));
        addPaste(Id::RangePaste, menuText(s, "IDS_POPMENU_TRACK_PASTE", "Paste") + QLatin1Char('\t') + shortcut,
                 false);
        add(Id::InsertTime, menuText(s, "IDS_POPMENU_INSERT_TIME", "Insert Time"), true,
            [c = c_] { SelectionRangeOperations::InsertTime(*c.document); });
        add(Id::DeselectRange, menuText(s, "IDS_POPMENU_DESELECT", "Deselect"), true, [c = c_] {
            DocumentQueries::ClearSelectionRange(*c.document);
            refreshEditToolbar();
        });
        addExternal(Id::ProduceSelection,
                    menuText(s, "IDS_POPMENU_PRODUCE_SELECTION_AS", "Produce Timeline Selection as..."),
                    OnUpdateProduceSelection(doc_));
    }

    void filterBarMenu()
    {
        // No clicked bar gives type 0, which falls outside the test below, so the copy entry is
        // then absent and not merely grey.
        const int type = c_.clickedBar ? c_.clickedBar->GetPropertyType() : 0;
        if (type >= 4 && type <= 32)
            add(Id::CopySelectedFilter, QStringLiteral("Copy Selected Filter"), c_.clipboards != nullptr, [c = c_] {
                PropertyClipboards::CopyFilters(*c.document, c.clipboards->filters);
            });
        // Filter bars can be seen only on the element whose rows are open, so the search is
        // limited to it. The clicked bar is not asked: a selected bar on an unlocked, enabled
        // element is what enables Delete.
        const ElementPtr rows = doc_.GetElementWithPropertyRows();
        bool barSelected = false;
        if (rows && !rows->IsLocked() && rows->IsEnabled())
            if (const CPropertyController* pc = rows->GetController())
                for (const LayerPtr& layer : pc->GetLayers())
                    for (const LayerPropertyPtr& p : layer ? layer->GetProperties() : std::vector<LayerPropertyPtr>{})
                        barSelected = barSelected || (p && p->IsSelected());
        add(Id::FilterDelete, menuText("TrackElementMenu", "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"), barSelected,
            [c = c_] { TimelineMenuCommands::DeleteSelectionOrBar(*c.document, c.handlers); });
        separator();
        addExternal(Id::ToggleProperties, propertiesText(), true);
    }

    void transitionMenu()
    {
        std::vector<std::shared_ptr<CPropertyBase>> selected;
        // The cast is needed because the builder sees the document as const. The context's pointer
        // leads to a document that can be changed, so no truly const object is touched.
        const_cast<CTDocument&>(doc_).CollectTransitions(selected, 1);
        add(Id::TransitionDelete, menuText("TrackElementMenu", "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"),
            !selected.empty(), [c = c_] { TimelineMenuCommands::DeleteSelectionOrBar(*c.document, c.handlers); });
    }

    void audioPointMenu()
    {
        const char* s = "TrackElementMenu";
        add(Id::AudioPointDelete, menuText(s, "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"),
            c_.clickedElement != nullptr,
            [c = c_] { EditOperations::RemoveAudioControlPoint(*c.document, c.clickedElement); });
        separator();
        add(Id::RemoveAllControlPoints,
            menuText(s, "IDS_POPMENU_AUDIO_CONTROL_POINT_REMOVE_ALL", "Remove All Control Points"),
            c_.clickedElement && c_.clickedElement->HasVolumeEnvelope(),
            [c = c_] { EditOperations::RemoveAllAudioControlPoints(*c.document, c.clickedElement); });
    }

    void animationMenu()
    {
        const char* s = "TrackElementMenu";
        // Cut, Copy, Delete and the easings need the clicked bar to be selected, because their
        // actions work on the selected bars and not on the clicked one.
        const bool on = c_.clickedAnimation && c_.clickedAnimation->IsSelected();
        // The animation entries have words of their own but read the shortcut keys of the element
        // entries, so a shortcut is translated once for both menus.
        add(Id::AnimationCut, menuText(s, "IDS_POPMENU_ANIMATION_CUT", "Cut", "Ctrl+X", "IDS_POPMENU_ELEMENT_CUT_SHORTCUT"),
            on && c_.clipboards, [c = c_] {
                EditOperations::CutSelectedAnimations(*c.document, *c.clipboards, c.handlers.warn);
                refreshEditToolbar();
            });
        add(Id::AnimationCopy,
            menuText(s, "IDS_POPMENU_ANIMATION_COPY", "Copy", "Ctrl+C", "IDS_POPMENU_ELEMENT_COPY_SHORTCUT"),
            on && c_.clipboards, [c = c_] {
                EditOperations::CopySelectedAnimations(*c.document, *c.clipboards, c.handlers.warn);
                refreshEditToolbar();
            });
        add(Id::AnimationDelete,
            menuText(s, "IDS_POPMENU_ANIMATION_DELETE", "Delete", "Del", "IDS_POPMENU_ELEMENT_DELETE_SHORTCUT"), on,
            [c = c_] { TimelineMenuCommands::DeleteSelectionOrBar(*c.document, c.handlers); });
        separator();
        const QString movement = menuText(s, "IDS_POPMENU_ANIMATION_ENABLE_EASING", "Animation Movement");
        // One row of the easing submenu: the menu id, the language key, its default text and the
        // number that the animation stores.
        struct Easing {
            int id;
            const char* key;
            const char* text;
            int easing;
        };
        // Shown in this order, which is not the order of the numbers. Each number is both passed
        // to ChangeAnimationEasing and compared with GetEasingId, so it must be the one the
        // animations use.
        static const Easing easings[] = {
            {Id::EasingAuto, "IDS_POPMENU_ANIMATION_EASING_AUTO", "Auto", 0},
            {Id::EasingExponential, "IDS_POPMENU_ANIMATION_EASING_EXPONENTIAL", "Exponential In/Out", 19},
            {Id::EasingLinear, "IDS_POPMENU_ANIMATION_EASING_LINEAR", "Linear", 1},
            {Id::EasingSpring, "IDS_POPMENU_ANIMATION_EASING_SPRING", "Spring", 27},
            {Id::EasingBounce, "IDS_POPMENU_ANIMATION_BOUNCE", "Bounce", 30},
        };
        // Without a clicked animation 0 is assumed, which puts the check mark on Auto. An easing
        // that is not in the table leaves all rows unmarked.
        const int current = c_.clickedAnimation ? c_.clickedAnimation->GetEasingId() : 0;
        for (const Easing& e : easings) {
            // The closure copies the number out of the row and holds no reference to the loop
            // variable.
            add(e.id, menuText(s, e.key, e.text), on,
                [c = c_, easing = e.easing] { DocumentOperations::ChangeAnimationEasing(*c.document, easing); },
                movement);
            entries_.back().checked = current == e.easing;
        }
        separator();
        addExternal(Id::ToggleProperties, propertiesText(), true);
    }

    const TimelineMenuContext& c_;
    const CTDocument& doc_;
    std::vector<TimelineMenuEntry> entries_;
};

} // namespace

// The builder dereferences the document in its constructor, so a context without one has to be
// turned away here. It yields an empty list and thereby an empty menu.
std::vector<TimelineMenuEntry> BuildTimelineMenuEntries(TimelineMenuKind kind, const TimelineMenuContext& context)
{
    if (!context.document)
        return {};
    return MenuBuilder(context).Build(kind);
}

// Separators are not drawn when met but noted as due, per menu, and drawn before the next entry.
// That way one at the end, or before entries that were trimmed away, leaves no trace.
void FillTimelineMenu(QMenu& menu, TimelineMenuKind kind, const TimelineMenuContext& context)
{
    std::map<QString, QMenu*> submenus;
    std::map<QMenu*, bool> separatorDue;
    for (TimelineMenuEntry& entry : BuildTimelineMenuEntries(kind, context)) {
        QMenu* target = &menu;
        if (!entry.submenu.isEmpty()) {
            // A reference into the map, so that the menu created below is remembered for later
            // entries with the same title. The submenu takes its place where its first entry
            // stands.
            QMenu*& sub = submenus[entry.submenu];
            if (!sub) {
                // The submenu is itself an entry of the parent menu, so a separator due there is
                // drawn before it and then settled.
                if (separatorDue[&menu])
                    menu.addSeparator();
                separatorDue[&menu] = false;
                sub = menu.addMenu(entry.submenu);
            }
            target = sub;
        }
        // From A, separator, separator, B one line results: the second separator only sets the
        // same flag again. Before A the menu is still empty, so nothing falls due.
        if (entry.id == 0) {
            // Only between two entries: never first, last or doubled.
            separatorDue[target] = !target->isEmpty();
            continue;
        }
        if (separatorDue[target])
            target->addSeparator();
        separatorDue[target] = false;
        QAction* action = target->addAction(entry.text);
        // Lets code that holds only the QMenu find an action by its id.
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
        if (!entry.enabled && !entry.whyDisabled.isEmpty()) {
            action->setToolTip(entry.whyDisabled);
            // QMenu does not show the tool tips of its actions by default, so the reason would
            // stay hidden without this.
            target->setToolTipsVisible(true);
        }
        if (entry.checked) {
            // Only the checked entry is made checkable; the others remain plain actions with no
            // mark.
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Only an enabled entry is sure to have work to call. The closure is moved out of the
        // entry, which is why the loop takes entries by non-const reference, and the connection
        // ends with the action.
        if (entry.enabled)
            QObject::connect(action, &QAction::triggered, action, [run = std::move(entry.run)] { run(); });
    }
}

namespace TimelineMenuCommands {

// Deletes one kind of thing per call, the first that is found: elements, then a bar in the open
// filter rows, then animation bars, then transitions. With an element and a transition both
// selected, only the elements go in this call and the transition needs a second one. False means
// that nothing was deleted or the user declined.
bool DeleteSelectionOrBar(CTDocument& doc, const TimelineMenuHandlers& handlers)
{
    // Elements in the range, or without a range selected ones.
    if (DocumentQueries::CanDeleteElements(doc))
        return SelectionRangeOperations::DeleteSelection(doc);
    // shared_from_this throws unless a shared_ptr owns the document, so callers must not pass one
    // that lives on the stack.
    DocumentPtr shared = std::dynamic_pointer_cast<CTDocument>(doc.shared_from_this());
    if (const ElementPtr rows = doc.GetElementWithPropertyRows()) {
        // Only the first selected bar is taken, in the order of the layers; any other selected
        // bars stay.
        LayerPropertyPtr first;
        if (const CPropertyController* pc = rows->GetController())
            for (const LayerPtr& layer : pc->GetLayers()) {
                // The conditional yields a temporary list, empty for a null layer, and the
                // range-for keeps it alive until the loop ends.
                for (const LayerPropertyPtr& p : layer ? layer->GetProperties() : std::vector<LayerPropertyPtr>{})
                    if (p && p->IsSelected()) {
                        first = p;
                        break;
                    }
                if (first)
                    break;
            }
        // Casting a null pointer gives null, so this also covers the case that no bar was
        // selected.
        if (auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(first)) {
            // The length the clip has once the speed is gone. At speed 2 a bar from 3 to 8 gives 2
            // * (8 - 3) = 10 seconds of normal playback.
            const double duration = speed->GetSpeed() * (speed->GetEndTime() - speed->GetBeginTime());
            if (speed->FitsBeforeNextElement(duration))
                return EditOperations::RemoveClipSpeed(doc, rows, speed, 0, 1);
            // The restored clip would run into its neighbour, so the window has to choose how to
            // resolve it; the handler writes its answer into choice. If there is no handler or the
            // user cancels, nothing has been changed yet.
            int choice = 1;
            if (!handlers.chooseClipSpeedConflict || !handlers.chooseClipSpeedConflict(choice))
                return false;
            return EditOperations::RemoveClipSpeed(doc, rows, speed, 1, choice);
        }
        if (first)
            return RunRemoveFilterPropertyCommand(shared, rows, first);
    }
    std::vector<std::shared_ptr<CPropertyBase>> bars;
    doc.CollectAnimations(bars, 1);
    // Once a selected bar is found the call ends in this branch, and transitions are not looked
    // at.
    if (!bars.empty()) {
        std::vector<AnimationPtr> animations;
        for (const auto& b : bars)
            if (auto a = std::dynamic_pointer_cast<CAnimationProperty>(b))
                animations.push_back(a);
        return EditOperations::RemoveSelectedAnimations(doc, std::move(animations));
    }
    std::vector<std::shared_ptr<CPropertyBase>> list;
    doc.CollectTransitions(list, 1);
    std::vector<TransitionPtr> transitions;
    for (const auto& p : list)
        if (auto t = std::dynamic_pointer_cast<CTransitionProperty>(p))
            transitions.push_back(t);
    // The emptiness test comes first, so RemoveTransition is not called with nothing to remove.
    return !transitions.empty() && EditOperations::RemoveTransition(doc, transitions);
}

// Opens rows only when exactly one selected element has filled layers. With several, whatever is
// open gets closed and nothing opens. Selected elements without layers do not disturb: a clip with
// filters and a plain one still count as one.
bool ToggleFilterRows(CTDocument& doc)
{
    ElementList selected, withLayers;
    doc.CollectSelected(selected);
    for (const ElementPtr& e : selected)
        if (const CPropertyController* pc = e->GetController())
            if (std::any_of(pc->GetLayers().begin(), pc->GetLayers().end(),
                            [](const LayerPtr& l) { return l && !l->GetProperties().empty(); }))
                withLayers.push_back(e);
    if (withLayers.empty())
        return false;
    const CPropertyController* only = withLayers.size() == 1 ? withLayers.front()->GetController() : nullptr;
    // Must be read before the rows are closed below, since closing them may change this very flag.
    // Without it a second call would open the rows again instead of leaving them closed.
    const bool wasOpen = only && only->rowsShown;
    doc.ShowPropertyRows(0);
    if (only && !wasOpen)
        withLayers.front()->ShowPropertyRows(1);
    if (IViewer* viewer = doc.GetViewer())
        viewer->Invalidate(TRect(), false);
    return true;
}

void SelectAllOnTrack(CTDocument& doc, const TrackPtr& track)
{
    if (!track)
        return;
    // The old selection is cleared first, so that elements on other tracks do not stay selected
    // along with these.
    doc.Select(0);
    for (const ElementPtr& e : track->Children())
        e->Select(1);
    if (IViewer* viewer = doc.GetViewer())
        viewer->Invalidate(TRect(), false);
}

// Switches the volume envelope on for every selected element with enabled audio, audio clips
// included, although the menu entry itself asks for a video. It never switches one off. False
// means that none qualified, and then nothing is redrawn.
bool EditSelectedAudio(CTDocument& doc)
{
    ElementList selected;
    doc.CollectSelected(selected);
    bool any = false;
    for (const ElementPtr& e : selected)
        if (CPropertyController* c = e->GetController())
            if (CAudioProperty* audio = c->GetEnabledAudioProperty()) {
                audio->envelopeShown = 1;
                any = true;
            }
    if (any)
        if (IViewer* viewer = doc.GetViewer())
            viewer->Invalidate(TRect(), false);
    return any;
}

// Makes one property for each selected element that can take it and runs a single command for them
// all. The caller's list is written only on success, so after false it still holds what it held
// before.
bool AddClipSpeeds(CTDocument& doc, ElementList* added)
{
    ElementList selected;
    doc.CollectSelected(selected);
    std::vector<LayerPropertyPtr> speeds;
    ElementList taken;
    for (const ElementPtr& e : selected) {
        // CreateProperty is handed the controller below, so elements without one are left out
        // along with those that refuse a speed.
        if (!e->CanAcceptClipSpeed() || !e->GetController())
            continue;
        auto speed = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ClipSpeed));
        if (!speed)
            continue;
        // The new speed covers the whole element, from its begin to its end.
        speed->SetTimes(e->GetBeginTime(), e->GetEndTime());
        speeds.push_back(speed);
        // Filled in step with speeds. A separate list is needed because speeds is moved into the
        // command.
        taken.push_back(e);
    }
    if (speeds.empty())
        return false;
    DocumentPtr shared = std::dynamic_pointer_cast<CTDocument>(doc.shared_from_this());
    if (!RunNewCommand<CCommandAddClipSpeedLayerProperty>(shared, std::move(speeds)))
        return false;
    if (added)
        *added = std::move(taken);
    return true;
}

// Puts the playhead at the element's begin so that the text is at the current time when the editor
// is called up. The change of time is announced before the request to edit, and the request comes
// last, when edit mode, time and alignments are all set.
bool EditText(CTDocument& doc, const ElementPtr& element)
{
    if (!element || element->GetTypeCode() != ElementTypeCode::Text)
        return false;
    element->SetEditMode(1);
    doc.SetPlayheadTime(element->GetBeginTime());
    doc.RebuildAlignments();
    NotifyCurrentTimeChanged(doc);
    NotifyTextEditRequested(doc);
    return true;
}

// Refuses anything but a caption before touching the document. The notification comes last, after
// the edit state and the playhead have been set.
bool EditCaptionText(CTDocument& doc, const ElementPtr& caption)
{
    if (!caption || caption->GetTypeCode() != ElementTypeCode::Caption)
        return false;
    // The caption's editing may have ended long ago (another caption was
    // added, the project was reopened): it is taken up again here.
    EditModeQueries::StartCaptionEdit(doc, caption);
    doc.SetPlayheadTime(caption->GetBeginTime());
    doc.RebuildAlignments();
    NotifyCaptionEditStarted(doc, caption);
    return true;
}

bool ClearCaptionText(const DocumentPtr& doc, const ElementPtr& element)
{
    const auto caption = std::dynamic_pointer_cast<CTCaption>(element);
    if (!doc || !caption || !caption->GetContent())
        return false;
    CCaptionInfo& content = *caption->GetContent();
    // A copy is needed because the deletion below works on the live content; afterwards the old
    // text could no longer be handed to the command.
    CCaptionInfo before;
    before.CopyFrom(content);
    // Clearing is done as select all and delete. If nothing is selected even then, the caption was
    // empty and the call ends without a command, so no step without effect is recorded.
    content.SetSelected(1);
    if (!content.HasSelection())
        return false;
    content.DeleteSelection();
    CCaptionInfo after;
    after.CopyFrom(content);
    return RunEditCaptionInfoCommand(doc, caption, before, after, 1);
}

// Gathers what the duration dialog needs to know about the selection. The list kept stays empty
// when there is nothing to edit: no clicked element, an audio clip clicked, a frame rate of zero
// or less, or no selected element besides audio. Callers must look at it before using the other
// values.
ElementDurationChoice GetElementDurationChoice(const CTDocument& doc, const ElementPtr& clicked, double fps)
{
    ElementDurationChoice out;
    auto onCanvas = [](const CTElement& e) { return e.GetTypeCode() != ElementTypeCode::Audio; };
    if (!clicked || !onCanvas(*clicked) || fps <= 0)
        return out;
    ElementList selected;
    doc.CollectSelected(selected);
    for (const ElementPtr& e : selected)
        if (onCanvas(*e))
            out.kept.push_back(e);
    if (out.kept.empty())
        return out;
    constexpr double kLongest = 21600.0; // six hours
    // The dialog starts from the clicked element's length, even if others are selected with it.
    out.initial = clicked->GetEndTime() - clicked->GetBeginTime();
    // One frame is the shortest length: at 25 frames per second that is 0.04 seconds. The test at
    // the top keeps a zero rate out of this division.
    out.minimum = 1.0 / fps;
    for (const ElementPtr& e : out.kept) {
        const ElementPtr next = e->GetNextSibling();
        // An element can grow until the next one on its track begins. From 10 with the next at 22
        // it has 12 seconds; the last on its track gets the six hours.
        const double room = next ? next->GetBeginTime() - e->GetBeginTime() : kLongest;
        // Keeps the greatest room, not the smallest: rooms of 12 and 4 raise the maximum to 12. It
        // is therefore not a length that every kept element can reach without meeting its
        // neighbour.
        if (room - out.maximum >= 1e-6)
            out.maximum = room;
        // Lengths are differences of doubles, so those within a millionth of a second count as
        // equal. One element that differs from the clicked one by more is enough to call the
        // lengths mixed.
        if (std::abs(e->GetEndTime() - e->GetBeginTime() - out.initial) >= 1e-6)
            out.mixed = true;
    }
    return out;
}

} // namespace TimelineMenuCommands
