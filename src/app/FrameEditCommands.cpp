// The Edit menu's commands.
#include "app/FrameCommandRows.h"

#include "commands/CCommandHistory.h"
#include "commands/CommandRunHelpers.h"
#include "commands/EditOperations.h"
#include "commands/PastePropertyCommands.h"
#include "commands/PropertyClipboards.h"
#include "commands/SelectionRangeOperations.h"
#include "commands/TimelineMenus.h"
#include "core/CMultiLanguage.h"
#include "media/CMediaBinManager.h"
#include "uicontrols/CCustomMsgBox.h"

#include <algorithm>

namespace {

// Builds the rows of the Edit menu, each pairing a command id and its keys with a handler and the
// rule that says when the handler may run. The rows are made in five groups, which editMenu()
// joins into one list. Handlers and rules are stored as plain function pointers, so they capture
// nothing and take what they need from the frame and the id passed in. They share the frame's
// document, its clipboards and the media bin. Handlers leave the editing itself to the operation
// and command helpers, after testing for the pointers they are about to use.
std::shared_ptr<CMediaBinManager> mediaBinOf(const CMontaroFrame& f)
{
    // Borrowed for this call only; the frame's pointer keeps the document alive.
    const CTDocument* doc = f.Document().get();
    // The document hands out its manager under a more general type, hence the cast. The result is
    // null without a document or with another kind of manager, so callers test it before use.
    return doc ? std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager()) : nullptr;
}

} // namespace

// Undo and redo, and what moves elements through the clipboard or out of the
// timeline.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::editClipboardRows()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    // A range copies the elements in it, else the selection does.
    static constexpr Rule copyable = [](const F& f, int) {
        const CTDocument* doc = f.document_.get();
        if (!doc)
            return false;
        // A range wins even when nothing lies in it. With two elements selected and a range over a
        // gap, rangeElementCount() gives 0 and Copy is disabled, although the selection alone
        // would have allowed it.
        return hasRange(*doc) ? rangeElementCount(*doc) > 0 : selectedCount(*doc) > 0;
    };
    // Either clipboard being filled is enough here; the Paste handler then decides which of the
    // two is used.
    static constexpr Rule pastable = [](const F& f, int) {
        const TimelineClipboards* clips = clipboardsOf(f);
        return clips && (!clips->animations.empty() || !clips->elements.IsEmpty());
    };
    // The families whose ids differ only in a direction.
    const Handler undoRedo = [](F& f, int id) {
        // The preview is stopped first, so that it is not playing while the history step changes
        // the document.
        f.stopPreview();
        // Two rows share this handler, and every id other than ID_UNDO redoes. A further row given
        // this handler would therefore redo unless it gets its own branch.
        if (id == ID_UNDO)
            CCommandHistory::GetInstance().Undo();
        else
            CCommandHistory::GetInstance().Redo();
    };
    const Handler copyOrCut = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        // Null until the frame has its panes, because the clipboards belong to them.
        TimelineClipboards* clips = clipboardsOf(f);
        if (!doc || !clips)
            return;
        // Selected animation bars go before the elements that hold them.
        if (!hasRange(*doc) && DocumentQueries::HasSelectedAnimation(*doc)) {
            // Reached only without a range. A range together with a selected animation bar falls
            // through to the branches below, which act on the range instead.
            if (id == ID_CUT)
                EditOperations::CutSelectedAnimations(*doc, *clips, f.playheadWarning());
            else
                EditOperations::CopySelectedAnimations(*doc, *clips, f.playheadWarning());
        } else if (id == ID_CUT) {
            SelectionRangeOperations::CutSelection(*doc, *clips);
        } else {
            SelectionRangeOperations::CopyToClipboard(*doc, *clips);
        }
        // The Paste rules read the clipboards that were just filled, so the enabled states are
        // worked out again after the copy and not before it.
        f.UpdateCommandStates();
    };
    // The order here is the order in the menu. The rows use designated initializers, which must
    // follow the order in which CommandSpec declares its fields; a field left out keeps its
    // default, such as no submenu or no keys.
    return {
        {.id = ID_UNDO, .menu = EditMenu, .label = "Undo", .keys = {key(Qt::CTRL | Qt::Key_Z)}, .run = undoRedo,
         .enabled = [](const F&, int) { return CCommandHistory::GetInstance().CanUndo(); }},
        {.id = ID_REDO, .menu = EditMenu, .label = "Redo", .keys = {key(Qt::CTRL | Qt::Key_Y)}, .run = undoRedo,
         .enabled = [](const F&, int) { return CCommandHistory::GetInstance().CanRedo(); }},
        separator(EditMenu),
        {.id = ID_CUT, .menu = EditMenu, .label = "Cut", .keys = {key(Qt::CTRL | Qt::Key_X)}, .run = copyOrCut,
         .enabled = selectionOrRange},
        {.id = ID_COPY, .menu = EditMenu, .label = "Copy", .keys = {key(Qt::CTRL | Qt::Key_C)}, .run = copyOrCut,
         .enabled = copyable},
        {.id = ID_PASTE,
         .menu = EditMenu,
         .label = "Paste",
         .keys = {key(Qt::CTRL | Qt::Key_V)},
         .run =
             [](F& f, int) {
                 CTDocument* doc = f.document_.get();
                 TimelineClipboards* clips = clipboardsOf(f);
                 if (!doc || !clips)
                     return;
                 // Animations come first when both clipboards hold something, so elements are
                 // pasted only while the animation clipboard is empty.
                 if (!clips->animations.empty())
                     EditOperations::PasteAnimation(*doc, *clips, f.playheadWarning());
                 else
                     SelectionRangeOperations::PasteAtPlayhead(*doc, *clips, false, nullptr, 0);
             },
         .enabled = pastable},
        {.id = ID_SPLIT,
         .menu = EditMenu,
         .label = "Split",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         .run =
             [](F& f, int) {
                 // The enable rule already refuses a missing document; the test keeps the handler
                 // harmless if it is called without the rule.
                 if (f.document_)
                     SelectionRangeOperations::SplitAtPlayhead(*f.document_);
             },
         .enabled = selectionOrRange},
        {.id = ID_DELETE,
         .menu = EditMenu,
         .label = "Delete",
         .keys = {key(Qt::Key_Delete)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::DeleteSelection(*f.document_);
             },
         .enabled = selectionOrRange},
        {.id = ID_RIPPLE_DELETE,
         .menu = EditMenu,
         .label = "Ripple Delete",
         .keys = {key(Qt::CTRL | Qt::Key_Delete)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::RippleDelete(*f.document_);
             },
         .enabled = selectionOrRange},
    };
}

// What the selection takes in and lets go of.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::editSelectionRows()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    // Rows carrying this value sit in the Select popup. Deselect All leaves the field at 0 and so
    // stands directly in the Edit menu.
    constexpr int Select = kSubmenuSelect;
    // A selected element of some track has a neighbour before the first
    // selected one (preceding) or after the last (succeeding).
    static constexpr Rule neighboursToSelect = [](const F& f, int id) {
        const CTDocument* doc = f.document_.get();
        if (!doc)
            return false;
        // One track that qualifies is enough, so the search returns at the first. The rule goes by
        // position among the children, while selectNeighbours compares begin times; the two agree
        // as long as a track's children stand in time order.
        for (int i = 0; i < doc->GetChildCount(); ++i) {
            auto track = std::dynamic_pointer_cast<CTContainer>(doc->GetChild(i));
            if (!track)
                continue;
            const int n = track->GetChildCount();
            // Looks for the first selected child. A track without one runs to the end of this loop
            // and adds nothing to the answer.
            for (int k = 0; k < n; ++k) {
                if (!track->GetChild(k)->IsSelected())
                    continue;
                if (id == ID_PRECEDING_MEDIA) {
                    // Everything before k is unselected, or the loop would have stopped earlier,
                    // so k > 0 alone proves there is something to add.
                    if (k > 0)
                        return true;
                    break; // the first selected one has no previous sibling
                }
                // Finds the last selected child, passing over gaps. With children 1 and 3 of five
                // selected, last becomes 3 and child 4 still follows, so the rule allows the
                // command. With four children nothing follows, and the next track is tried. Child
                // 2, between the two, does not count.
                int last = k;
                for (int j = k; j < n; ++j)
                    if (track->GetChild(j)->IsSelected())
                        last = j;
                if (last + 1 < n)
                    return true;
                // The inner scan has already covered the rest of this track, so going on from k
                // would only repeat it.
                break;
            }
        }
        return false;
    };
    const Handler selectAllOrNone = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        if (!doc)
            return;
        // One call serves both commands: 1 selects and 0 clears. Any id but ID_SELECT_ALL clears.
        doc->Select(id == ID_SELECT_ALL ? 1 : 0);
        // Sent after the selection has changed, so that whoever answers it reads the new state;
        // the viewer is then repainted to match.
        doc->NotifySelectedPropertiesChanged(0);
        updateViewer(f);
    };
    const Handler selectNeighbours = [](F& f, int id) {
        CTDocument* doc = f.document_.get();
        if (!doc)
            return;
        // Each track is measured against its own selection. A track with nothing selected is
        // skipped and gains nothing, even if other tracks have selected elements.
        for (int i = 0; i < doc->GetChildCount(); ++i) {
            auto track = std::dynamic_pointer_cast<CTContainer>(doc->GetChild(i));
            if (!track)
                continue;
            ElementList selected;
            track->CollectSelected(selected);
            if (selected.empty())
                continue;
            // Both bounds start from one real element, which is possible because the empty case
            // has been skipped. The minimum and maximum make no assumption about the order of the
            // collected list.
            double first = selected.front()->GetBeginTime(), last = first;
            for (const ElementPtr& e : selected) {
                first = std::min(first, e->GetBeginTime());
                last = std::max(last, e->GetBeginTime());
            }
            // The bounds are fixed before this loop, so elements selected here do not move them.
            // Selection is only added: what was selected before stays selected.
            for (int k = 0; k < track->GetChildCount(); ++k) {
                const ElementPtr e = track->GetChild(k);
                const double b = e->GetBeginTime();
                // Only begin times count. With begins at 0, 4, 9 and 12 and those at 4 and 9
                // selected, preceding adds the one at 0 and succeeding the one at 12. The
                // tolerance keeps rounding noise out: a begin of 3.9999999 counts as equal to 4
                // and is not added.
                if ((id == ID_PRECEDING_MEDIA && b < first - kEpsilon) ||
                    (id == ID_SUCCEEDING_MEDIA && b > last + kEpsilon))
                    e->Select(1);
            }
        }
        // One notification after all tracks are done, instead of one for each element.
        doc->NotifySelectedPropertiesChanged(0);
        updateViewer(f);
    };
    return {
        {.id = ID_SELECT_ALL, .menu = EditMenu, .label = "Select All", .keys = {key(Qt::CTRL | Qt::Key_A)},
         .submenu = Select, .run = selectAllOrNone,
         .enabled = [](const F& f, int) {
             // Enabled while something is still unselected: 3 of 5 allows it, 5 of 5 does not, and
             // an empty timeline compares 0 with 0 and disables it.
             return f.document_ && DocumentQueries::GetElementCount(*f.document_) > selectedCount(*f.document_);
         }},
        {.id = ID_PRECEDING_MEDIA, .menu = EditMenu, .label = "Preceding Media",
         .keys = {key(Qt::ALT | Qt::Key_Left)}, .submenu = Select, .run = selectNeighbours,
         .enabled = neighboursToSelect},
        {.id = ID_SUCCEEDING_MEDIA, .menu = EditMenu, .label = "Succeeding Media",
         .keys = {key(Qt::ALT | Qt::Key_Right)}, .submenu = Select, .run = selectNeighbours,
         .enabled = neighboursToSelect},
        {.id = ID_DESELECT_ALL, .menu = EditMenu, .label = "Deselect All", .keys = {key(Qt::CTRL | Qt::Key_D)},
         .run = selectAllOrNone,
         .enabled = [](const F& f, int) { return f.document_ && selectedCount(*f.document_) > 0; }},
    };
}

// The placement and filters carried from one element to others.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::editPropertyRows()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    // Properties and filters have separate clipboards, so copying one kind does not replace the
    // other.
    return {
        {.id = ID_COPY_PROPERTIES,
         .menu = EditMenu,
         .label = "Copy Properties",
         .keys = {key(Qt::CTRL | Qt::ALT | Qt::Key_C)},
         .run =
             [](F& f, int) {
                 if (TimelineClipboards* clips = clipboardsOf(f); clips && f.document_)
                     clips->imageProperties.CopyFromSelection(*f.document_);
             },
         .enabled = [](const F& f, int) {
             // This rule looks at the document alone, so the handler has to test for the
             // clipboards itself.
             return f.document_ && TimelineMenuRules::OnUpdateCopyProperties(*f.document_);
         }},
        {.id = ID_PASTE_PROPERTIES,
         .menu = EditMenu,
         .label = "Paste Properties",
         .keys = {key(Qt::CTRL | Qt::ALT | Qt::Key_P)},
         .run =
             [](F& f, int) {
                 TimelineClipboards* clips = clipboardsOf(f);
                 if (!clips || !f.document_)
                     return;
                 const CTDocument& doc = *f.document_;
                 // Targets, values and playhead time are all read now and handed to the command,
                 // so it works with the state at the moment of pasting.
                 RunNewCommand<CCommandPasteProperties>(f.document_, clips->imageProperties.PasteTargets(doc),
                                                        clips->imageProperties.GetProperty(),
                                                        clips->imageProperties.GetBlendMode(), playheadTime(doc));
             },
         .enabled = [](const F& f, int) {
             const TimelineClipboards* clips = clipboardsOf(f);
             return f.document_ && clips && clips->imageProperties.CanPaste(*f.document_);
         }},
        {.id = ID_COPY_FILTERS,
         .menu = EditMenu,
         .label = "Copy Filters",
         .run =
             [](F& f, int) {
                 if (TimelineClipboards* clips = clipboardsOf(f); clips && f.document_)
                     PropertyClipboards::CopyFilters(*f.document_, clips->filters);
             },
         .enabled = [](const F& f, int) {
             const TimelineClipboards* clips = clipboardsOf(f);
             return f.document_ && clips && clips->filters.CanCopy(*f.document_);
         }},
        {.id = ID_PASTE_FILTERS,
         .menu = EditMenu,
         .label = "Paste Filters",
         .run =
             [](F& f, int) {
                 TimelineClipboards* clips = clipboardsOf(f);
                 if (!clips || !f.document_)
                     return;
                 const CTDocument& doc = *f.document_;
                 // Kept in a local so that begin() and end() below come from one and the same
                 // container; two separate calls could yield iterators of different ones.
                 const auto rows = clips->filters.CopyRows();
                 // The rows are copied into a vector of LayerPtr, the form in which they are
                 // handed to the runner.
                 RunPasteFilterPropertiesCommand(f.document_, clips->filters.PasteTargets(doc),
                                                 std::vector<LayerPtr>(rows.begin(), rows.end()), playheadTime(doc));
             },
         .enabled = [](const F& f, int) {
             const TimelineClipboards* clips = clipboardsOf(f);
             return f.document_ && clips && clips->filters.CanPaste(*f.document_);
         }},
    };
}

// Turning the selection and adding a caption.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::editPlacementRows()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    const Handler rotate = [](F& f, int id) {
        // The flag is true for a right turn; any other id given to this handler turns left.
        if (f.document_)
            EditOperations::RotateSelection(*f.document_, id == ID_ROTATE_RIGHT);
    };

    return {
        {.id = ID_ROTATE_LEFT, .menu = EditMenu, .label = "Rotate Left",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}, .run = rotate,
         .enabled = [](const F& f, int) { return f.document_ && TimelineMenuRules::OnUpdateRotate(*f.document_); }},
        {.id = ID_ROTATE_RIGHT, .menu = EditMenu, .label = "Rotate Right",
         .keys = {key(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}, .run = rotate,
         .enabled = [](const F& f, int) { return f.document_ && TimelineMenuRules::OnUpdateRotate(*f.document_); }},
        separator(EditMenu),
        {.id = ID_ADD_CAPTION,
         .menu = EditMenu,
         .label = "Add Caption",
         .keys = {key(Qt::SHIFT | Qt::Key_C)},
         .run =
             [](F& f, int) {
                 // The row is enabled at all times, so this test is what makes the command do
                 // nothing while the frame has no panes.
                 if (f.panes_)
                     AddCaptionThroughLibrary(f.panes_->library);
             },
         .enabled = always},
    };
}

// What empties the timeline, the bin or the captions at once.
std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::editRemoveRows()
{
    using namespace FrameCommandRows;
    using F = CMontaroFrame;
    // Looks at the whole timeline, not just the selection, since the command removes captions
    // whether selected or not.
    static constexpr Rule anyCaption = [](const F& f, int) {
        if (!f.document_)
            return false;
        // The full element list is built each time the rule is asked, so its cost grows with the
        // timeline. An empty list gives false.
        const ElementList all = allElements(*f.document_);
        return std::any_of(all.begin(), all.end(),
                           [](const ElementPtr& e) { return e->GetTypeCode() == ElementTypeCode::Caption; });
    };
    return {
        {.id = ID_REMOVE_ALL_FROM_TIMELINE,
         .menu = EditMenu,
         .label = "Remove All from Timeline",
         .keys = {key(Qt::CTRL | Qt::ALT | Qt::Key_T)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::RemoveAllTimelineElements(*f.document_);
             },
         .enabled = withElements},
        {.id = ID_REMOVE_ALL_FROM_MY_MEDIA,
         .menu = EditMenu,
         .label = "Remove All from My Media",
         .keys = {key(Qt::CTRL | Qt::ALT | Qt::Key_R)},
         .run =
             [](F& f, int) {
                 // The shared pointer keeps the bin alive until the handler ends, including while
                 // the message is shown.
                 const auto bin = mediaBinOf(f);
                 if (!bin)
                     return;
                 // Starts as false and is set by RemoveMedia when some media had to stay because
                 // the timeline uses it; only then is the user told.
                 bool kept = false;
                 bin->RemoveMedia(false, &kept);
                 if (kept)
                     f.Dialogs().ShowMessage(
                         &f, {LoadLangString(QStringLiteral("LibrarayMedia"),
                                             QStringLiteral("IDS_LIBRARY_MEDIA_MEDIA_REMOVE_ERROR_MSG"),
                                             QStringLiteral("Media files cannot be deleted while in use on the "
                                                            "Timeline. Remove the files from the Timeline, then "
                                                            "try again.")),
                              0, MessagePicture::Warning});
             },
         .enabled =
             [](const F& f, int) {
                 // Only the number of items counts here, not whether the timeline uses them, so
                 // the command can be enabled and still end in the message.
                 const auto bin = mediaBinOf(f);
                 return bin && bin->Count() > 0;
             }},
        {.id = ID_REMOVE_ALL_CAPTIONS,
         .menu = EditMenu,
         .label = "Remove All Captions",
         .keys = {key(Qt::CTRL | Qt::ALT | Qt::Key_S)},
         .run =
             [](F& f, int) {
                 if (f.document_)
                     SelectionRangeOperations::RemoveAllCaptions(*f.document_, false);
             },
         .enabled = anyCaption},
    };
}

std::vector<CMontaroFrame::CommandSpec> CMontaroFrame::CommandSpec::editMenu()
{
    std::vector<CommandSpec> rows;
    // The order of this list is the order of the groups in the menu. A new group has to be added
    // here to appear at all.
    for (auto group : {editClipboardRows, editSelectionRows, editPropertyRows, editPlacementRows, editRemoveRows}) {
        // The list is empty only before the first group, so five groups get four separators
        // between them and none at the top. Separators inside a group come from the group itself.
        if (!rows.empty())
            rows.push_back(separator(EditMenu));
        // The vector returned by group() lives until this loop ends, and nobody else uses it, so
        // its rows can be moved out instead of copied.
        for (CommandSpec& row : group())
            rows.push_back(std::move(row));
    }
    return rows;
}
