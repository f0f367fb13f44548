#include "commands/TimelineMenus.h"

#include "commands/BehaviorCommands.h"
#include "commands/DocumentOperations.h"
#include "core/AppWindows.h"
#include "core/CMultiLanguage.h"
#include "document/DocumentQueries.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CPropertyController.h"
#include "model/properties/CAudioProperty.h"
#include "model/IViewer.h"
#include "model/properties/CPropertyLayer.h"
#include "model/TimeCompare.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <map>

namespace TimelineMenuRules {

namespace {

ElementList selectedOf(const CTDocument& doc)
{
    ElementList list;
    doc.CollectSelected(list);
    return list;
}

template <class Pred>
bool anySelected(const CTDocument& doc, Pred pred)
{
    const ElementList list = selectedOf(doc);
    return std::any_of(list.begin(), list.end(), [&](const ElementPtr& e) { return pred(*e); });
}

double playheadTime(const CTDocument& doc)
{
    return doc.GetPlayheadItem() ? doc.GetPlayheadItem()->time : 0.0;
}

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

bool OnUpdateCopyProperties(const CTDocument& doc)
{
    const ElementList list = selectedOf(doc);
    if (list.size() != 1)
        return false;
    const CPropertyController* c = list.front()->GetController();
    return c && c->GetImagePropertyAt(playheadTime(doc)) != nullptr;
}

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
    const double t = playheadTime(doc);
    return anySelected(doc, [t](CTElement& e) { return e.CanAddFreezeFrameAt(t); });
}

bool OnUpdateSelectAdjacentMedia(const CTDocument& doc, bool preceding)
{
    for (const ElementList& list : EditOperations::SelectedPerTrack(doc))
        if (preceding ? list.front()->GetPreviousSibling() != nullptr : list.back()->GetNextSibling() != nullptr)
            return true;
    return false;
}

bool OnUpdateEditAudio(const CTDocument& doc)
{
    return anySelected(doc, [](CTElement& e) {
        const CPropertyController* c = e.GetController();
        return e.IsEditable() && e.IsOfType(ElementTypeCode::Video) && c && c->GetAudioProperty()
               && c->GetAudioProperty()->enabled;
    });
}

bool OnUpdateEditText(const CTDocument& doc)
{
    return DocumentQueries::GetSelectedElementCount(doc) <= 1;
}

bool OnUpdateBatchEditText(const CTDocument& doc)
{
    const ElementList list = selectedOf(doc);
    return list.size() >= 2 && std::all_of(list.begin(), list.end(), [](const ElementPtr& e) {
               return e->IsOfType(ElementTypeCode::Text);
           });
}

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

QString menuText(const char* section, const char* key, const char* fallback, const char* shortcut = nullptr)
{
    QString text =
        LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(fallback));
    if (shortcut)
        text += QLatin1Char('\t') + QString::fromLatin1(shortcut);
    return text;
}

void refreshEditToolbar()
{
    AppWindows::PostToMainWindow(kRefreshEditToolbarMessage);
}

// The menus' building blocks over one context.
class MenuBuilder {
public:
    explicit MenuBuilder(const TimelineMenuContext& c) : c_(c), doc_(*c.document) {}

    std::vector<TimelineMenuEntry> Build(TimelineMenuKind kind)
    {
        switch (kind) {
        case TimelineMenuKind::Edit: editMenu(); break;
        case TimelineMenuKind::Element: elementMenu(); break;
        case TimelineMenuKind::Track: trackMenu(); break;
        case TimelineMenuKind::SelectionRange: rangeMenu(); break;
        case TimelineMenuKind::FilterBar: filterBarMenu(); break;
        }
        return std::move(entries_);
    }

private:
    void add(int id, QString text, bool enabled, std::function<void()> run, QString submenu = QString())
    {
        TimelineMenuEntry e;
        e.id = id;
        e.text = std::move(text);
        e.submenu = std::move(submenu);
        e.enabled = enabled && run != nullptr;
        e.run = std::move(run);
        entries_.push_back(std::move(e));
    }
    // An entry whose work is the window's: enabled only when it takes it.
    void addExternal(int id, QString text, bool enabled, QString submenu = QString())
    {
        const TimelineMenuHandlers& h = c_.handlers;
        std::function<void()> run;
        if (h.handles && h.run && h.handles(id))
            run = [run = h.run, id] { run(id); };
        add(id, std::move(text), enabled, std::move(run), std::move(submenu));
    }

    bool rangeEmpty() const { return DocumentQueries::HasSelectionRange(doc_) == 0; }
    bool anySelected() const { return DocumentQueries::GetSelectedElementCount(doc_) > 0; }
    bool clickedEditable() const { return c_.clickedElement && c_.clickedElement->IsEditable(); }
    bool barsMode() const { return rangeEmpty() && DocumentQueries::HasSelectedAnimation(doc_); }
    bool canPaste() const
    {
        return c_.clipboards
               && (!c_.clipboards->animations.empty() || !c_.clipboards->elements.IsEmpty());
    }
    // Cut of the Edit menu and the timeline's Cut: the selected animation
    // bars first (the Edit menu only), else the range or the elements.
    void addCut(int id, QString text, bool considerBars)
    {
        const bool enabled = rangeEmpty() ? anySelected() : true;
        if (considerBars && barsMode()) {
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
            if (IViewer* viewer = c.document->GetViewer())
                viewer->Invalidate(TRect(), false);
        });
    }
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
        const bool clicked = !needsClicked || clickedEditable();
        add(Id::CopyProperties, std::move(copyText), clicked && OnUpdateCopyProperties(doc_) && c_.clipboards,
            [c = c_] {
                c.clipboards->imageProperties.CopyFromSelection(*c.document);
                refreshEditToolbar();
            });
        add(Id::PasteProperties, std::move(pasteText),
            clicked && c_.clipboards && c_.clipboards->imageProperties.CanPaste(doc_), [c = c_] {
                c.clipboards->imageProperties.PasteToSelection(*c.document);
                refreshEditToolbar();
            });
    }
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
                std::vector<FreezeFramePtr> added;
                EditOperations::AddFreezeFrame(*c.document, &added);
                if (!added.empty() && c.handlers.editFreezeFrameDuration)
                    c.handlers.editFreezeFrameDuration(added);
            });
        const bool under = clickedEditable() && c_.clickedElement->HasFreezeFrameAt(c_.menuX);
        add(Id::FreezeFrameDuration,
            menuText("TrackElementMenu", "IDS_POPMENU_ELEMENT_ADJUST_FREEZE_FRAME_DURATION", "Duration..."),
            under && c_.handlers.editFreezeFrameDuration, [c = c_] {
                FreezeFramePtr frame = c.clickedElement->GetFreezeFrameAtX(c.menuX);
                if (!frame)
                    return;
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
        ElementList captions;
        doc_.CollectByType(captions, ElementTypeCode::Caption, false);
        add(Id::RemoveAllCaptions,
            menuText("Menu", "IDS_EDITMENU_REMOVE_ALL_CAPTIONS", "Remove All Captions", "Ctrl+Alt+S"),
            !captions.empty(), [c = c_] { SelectionRangeOperations::RemoveAllCaptions(*c.document, false); });
    }

    void elementMenu()
    {
        const char* s = "TrackElementMenu";
        addCut(Id::ElementCut, menuText(s, "IDS_POPMENU_ELEMENT_CUT", "Cut", "Ctrl+X"), false);
        addCopy(Id::ElementCopy, menuText(s, "IDS_POPMENU_ELEMENT_COPY", "Copy", "Ctrl+C"), false);
        addPaste(Id::TrackPaste, menuText(s, "IDS_POPMENU_TRACK_PASTE", "Paste", "Ctrl+V"), true);
        addDelete(Id::ElementDelete, menuText(s, "IDS_POPMENU_ELEMENT_DELETE", "Delete", "Del"), true);
        addRippleDelete(Id::ElementRippleDelete,
                        menuText(s, "IDS_POPMENU_ELEMENT_RIPPLE_DELETE", "Ripple Delete", "Ctrl+Del"), true);
        addPropertyEntries(menuText(s, "IDS_POPMENU_COPY_PROPERTYS", "Copy Properties", "Ctrl+Alt+C"),
                           menuText(s, "IDS_POPMENU_PASTE_PROPERTYS", "Paste Properties", "Ctrl+Alt+P"), true);
        addFilterEntries();
        addRotate(Id::ElementRotateLeft, Id::ElementRotateRight);
        addExternal(Id::EditAudio, menuText(s, "IDS_POPMENU_ELEMENT_EDIT_AUDIO", "Edit Audio", "Alt+A"),
                    OnUpdateEditAudio(doc_));
        addExternal(Id::SeparateAudioVideo,
                    menuText(s, "IDS_POPMENU_ELEMENT_SEPERATE_AV", "Separate Audio and Video", "Alt+S"),
                    OnUpdateEditAudio(doc_));
        addExternal(Id::AddClipSpeed, menuText(s, "IDS_POPMENU_ELEMENT_ADD_CLIPSPEED", "Add Clip Speed", "Alt+C"),
                    OnUpdateAddClipSpeed(doc_));
        addFreezeFrame();
        addExternal(Id::EditText, menuText(s, "IDS_POPMENU_ELEMENT_EDIT_TEXT", "Edit Text"), OnUpdateEditText(doc_));
        addExternal(Id::BatchEditText,
                    menuText(s, "IDS_POPMENU_ELEMENT_MULTIPLE_TEXT_ELEMENTS_EFFECT", "Batch Edit Text..."),
                    OnUpdateBatchEditText(doc_));

        const QString remove = menuText(s, "IDS_POPMENU_REMOVE", "Remove");
        add(Id::RemoveAllTransitions, menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_TRANSITIONS", "All Transitions"),
            clickedEditable() && OnUpdateRemoveAllTransitions(doc_), [c = c_] {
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
        add(Id::RemoveAllFreezeFrames,
            menuText(s, "IDS_POPMENU_ELEMENT_REMOVE_ALL_FREEZED_FRAMES", "All Freezed Frames"),
            OnUpdateRemoveAllFreezeFrames(doc_), [c = c_] { EditOperations::RemoveAllFreezeFrames(*c.document); },
            remove);
    }

    void trackMenu()
    {
        add(Id::RemoveAllEmptyTracks,
            menuText("TrackMenu", "IDS_POPMENU_TRACK_REMOVE_ALL_EMPTY", "Remove All Empty Tracks"),
            c_.clickedTrack && OnUpdateRemoveEmptyTracks(doc_),
            [c = c_] { DocumentOperations::RemoveEmptyTracks(*c.document); });
    }

    void rangeMenu()
    {
        const char* s = "TrackElementMenu";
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
        add(Id::CopySelectedFilter, QStringLiteral("Copy Selected Filter"), c_.clipboards != nullptr, [c = c_] {
            PropertyClipboards::CopyFilters(*c.document, c.clipboards->filters);
        });
    }

    const TimelineMenuContext& c_;
    const CTDocument& doc_;
    std::vector<TimelineMenuEntry> entries_;
};

} // namespace

std::vector<TimelineMenuEntry> BuildTimelineMenuEntries(TimelineMenuKind kind, const TimelineMenuContext& context)
{
    if (!context.document)
        return {};
    return MenuBuilder(context).Build(kind);
}

void FillTimelineMenu(QMenu& menu, TimelineMenuKind kind, const TimelineMenuContext& context)
{
    std::map<QString, QMenu*> submenus;
    for (TimelineMenuEntry& entry : BuildTimelineMenuEntries(kind, context)) {
        QMenu* target = &menu;
        if (!entry.submenu.isEmpty()) {
            QMenu*& sub = submenus[entry.submenu];
            if (!sub)
                sub = menu.addMenu(entry.submenu);
            target = sub;
        }
        QAction* action = target->addAction(entry.text);
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
        if (entry.enabled)
            QObject::connect(action, &QAction::triggered, action, [run = std::move(entry.run)] { run(); });
    }
}
