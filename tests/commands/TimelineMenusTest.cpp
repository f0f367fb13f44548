// The timeline's menus: which entries each selection situation enables,
// and each entry carried out once through its action.
#include "CommandFixture.h"

#include "commands/TimelineMenus.h"
#include "model/elements/CTCaption.h"
#include "core/CDpiHelper.h"
#include "model/CAudioInfo.h"
#include "model/elements/CTAudio.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "document/CElementFactory.h"
#include "document/DocumentQueries.h"
#include "document/EditModeQueries.h"
#include "model/NotificationCodes.h"
#include "model/controllers/CBehaviorPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTVideo.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CBehaviorProperty.h"

#include <QAction>
#include <QMenu>
#include <functional>
#include <set>

namespace Id = TimelineMenuId;

namespace {

// Builds the timeline's menus for a small document and checks which entries are present or
// enabled, then triggers them and looks at the document and the history. Context() describes a
// situation to the menu builder, Enabled() reduces the built entries to a set of ids, and
// Trigger() fills a real QMenu and fires the matching action. What belongs to the window goes
// through the handlers in the context, which merely record the call here. The clips lie at 0 to 4
// s and 6 to 10 s, and many expected numbers follow from the gap between them. Selection, playhead
// and range markers are shared by all of this, so the tests set them before they build a menu.
struct TimelineMenus : CommandFixture {
    TimelineClipboards clipboards{doc};
    ElementPtr a, b, caption;
    TrackPtr captionTrack, emptyTrack;
    // Ids handed to the window's handler, in order of arrival. It stays empty as long as the
    // document carries out the entries itself.
    std::vector<int> externalRuns;
    // One item for each time the duration dialog was asked for, holding the frames it was given.
    std::vector<std::vector<FreezeFramePtr>> durationDialogs;
    // Ids the window claims to handle. Empty at the start, so entries that depend on the window
    // are greyed until a test fills it.
    std::set<int> handled;

    void SetUp() override
    {
        CommandFixture::SetUp();
        a = Video(f.track, 0, 4);
        b = Video(f.track, 6, 10);
        captionTrack = AddTrack();
        caption = CElementFactory::CreateCaptionElement(doc, captionTrack);
        caption->SetBeginTime(0);
        caption->SetEndTime(3);
        captionTrack->AddChild(caption);
        // Leaves nothing selected, whatever creating the elements may have selected.
        doc->Select(0);
        // Added last, which makes it the track that the paste test finds its clip on.
        emptyTrack = AddTrack();
    }
    ElementPtr Video(const TrackPtr& track, double begin, double end)
    {
        return AddVideoElement(doc, track, begin, end, true);
    }
    TimelineMenuContext Context(const ElementPtr& clicked = nullptr)
    {
        TimelineMenuContext c;
        c.document = doc;
        c.clipboards = &clipboards;
        c.clickedElement = clicked;
        // Taken from the clicked element's parent; null when nothing was clicked. Tests of the
        // track menu set it themselves.
        c.clickedTrack = clicked ? std::dynamic_pointer_cast<CTTrack>(clicked->GetParent()) : nullptr;
        c.openedOnObject = clicked != nullptr;
        // Looks into the set when it is asked, so a test may change the set after SetUp. The
        // lambdas hold this fixture, and the context must not outlive it.
        c.handlers.handles = [this](int id) { return handled.count(id) > 0; };
        c.handlers.run = [this](int id) { externalRuns.push_back(id); };
        c.handlers.editFreezeFrameDuration = [this](const std::vector<FreezeFramePtr>& frames) {
            durationDialogs.push_back(frames);
        };
        return c;
    }
    std::set<int> Enabled(TimelineMenuKind kind, const ElementPtr& clicked = nullptr)
    {
        // As a set it drops the order of the entries and lets a test compare the whole menu
        // exactly, so an entry enabled by mistake fails as well.
        std::set<int> out;
        for (const TimelineMenuEntry& e : BuildTimelineMenuEntries(kind, Context(clicked)))
            if (e.enabled)
                out.insert(e.id);
        return out;
    }
    // Carries out the entry of the menu, as a click on its action does.
    bool Trigger(TimelineMenuKind kind, int id, const ElementPtr& clicked = nullptr)
    {
        QMenu menu;
        FillTimelineMenu(menu, kind, Context(clicked));
        // Collected before anything is fired. The search covers the top level and the entries one
        // submenu down, which is where the Remove entries are.
        std::vector<QAction*> actions;
        for (QAction* action : menu.actions()) {
            actions.push_back(action);
            if (action->menu())
                for (QAction* inner : action->menu()->actions())
                    actions.push_back(inner);
        }
        for (QAction* action : actions) {
            // The action's data holds the entry's id. A greyed entry counts as not found, so a
            // false result also shows that an entry is disabled.
            if (action->data().toInt() == id && action->isEnabled()) {
                action->trigger();
                return true;
            }
        }
        return false;
    }
    void SetPlayhead(double t)
    {
        // Playhead and both markers go to the same time, which leaves an empty range: entries that
        // act on a range then fall back to the selection.
        doc->GetPlayheadItem()->time = t;
        doc->GetLeftMarker()->time = t;
        doc->GetRightMarker()->time = t;
        doc->UpdateMarkerPositions();
    }
    void SetRange(double l, double r)
    {
        // Moves the markers alone; the playhead stays where it was. Callers pass the earlier time
        // first.
        doc->GetLeftMarker()->time = l;
        doc->GetRightMarker()->time = r;
    }
};

using Ids = std::set<int>;

} // namespace

TEST_F(TimelineMenus, SelectionSituationsAgainstEveryEntry)
{
    struct Case {
        const char* situation;
        std::function<void(TimelineMenus&)> arrange;
        Ids edit;
        Ids element; // the menu opened on the first clip
    };
    // Enabled in every row, because the document holds clips and a caption whatever is selected.
    const Ids always{Id::RemoveAllTimeline, Id::RemoveAllCaptions};
    // The base is taken by value, so adding ids leaves the shared list unchanged.
    auto with = [](Ids base, Ids more) {
        base.insert(more.begin(), more.end());
        return base;
    };
    // Each row gives the full set of enabled ids for the edit menu and for the menu opened on the
    // first clip. With the playhead at 2 s, Split and Freeze Frame show up for the first clip (0
    // to 4) but not for the second (6 to 10), and Select Succeeding turns into Select Preceding. A
    // range of 1e-7 s leaves the same entries as no range at all.
    const std::vector<Case> cases = {
        {"nothing selected", [](TimelineMenus&) {}, always, {}},
        {"the first clip selected, the playhead inside it",
         [](TimelineMenus& t) { t.a->Select(1); },
         with(always, {Id::Cut, Id::Copy, Id::Split, Id::Delete, Id::RippleDelete, Id::SelectSucceeding,
                       Id::RotateLeft, Id::RotateRight, Id::CopyProperties}),
         {Id::ElementCut, Id::ElementCopy, Id::ElementDelete, Id::ElementRippleDelete, Id::FreezeFrame,
          Id::ElementRotateLeft, Id::ElementRotateRight, Id::CopyProperties, Id::SeparateAudioVideo,
          Id::RemoveAudioFromVideo, Id::EditAudio, Id::AddClipSpeed}},
        {"the second clip selected, the playhead on the other",
         [](TimelineMenus& t) { t.b->Select(1); },
         with(always, {Id::Cut, Id::Copy, Id::Delete, Id::RippleDelete, Id::SelectPreceding, Id::RotateLeft,
                       Id::RotateRight, Id::CopyProperties}),
         // The clicked clip is not selected: its own sound is not offered.
         {Id::ElementCut, Id::ElementCopy, Id::ElementDelete, Id::ElementRippleDelete, Id::ElementRotateLeft,
          Id::ElementRotateRight, Id::CopyProperties, Id::SeparateAudioVideo, Id::EditAudio, Id::AddClipSpeed}},
        {"a range over the gap between the clips",
         [](TimelineMenus& t) { t.SetRange(4.5, 5.5); },
         with(always, {Id::Cut, Id::RippleDelete}),
         {Id::ElementCut, Id::ElementRippleDelete}},
        {"a range shorter than a microsecond counts as empty",
         [](TimelineMenus& t) { t.SetRange(2, 2 + 1e-7); },
         always, {}},
        {"something on the element clipboard",
         [](TimelineMenus& t) {
             // Selected just for the copy and deselected again, so that the clipboard is the only
             // difference from the first row.
             t.a->Select(1);
             ASSERT_TRUE(SelectionRangeOperations::CopyToClipboard(*t.doc, t.clipboards));
             t.doc->Select(0);
         },
         with(always, {Id::Paste}), {Id::TrackPaste}},
        {"a transition and a freeze frame on the selected clip",
         [](TimelineMenus& t) {
             t.a->Select(1);
             auto tr = std::make_shared<CTransitionProperty>(t.a->GetController(), 3);
             // Set on the controller directly, not by a command, so the Undo loop below does not
             // take it away. The row therefore has to stay the last one.
             CTransitionPropertyController::Of(t.a.get())->SetTransition(1, tr);
             tr->SetDuration(1);
             // The frame lands at the playhead, 2 s. One frame there is enough to grey Freeze
             // Frame, which is why that id is absent from the expected set.
             ASSERT_TRUE(EditOperations::AddFreezeFrame(*t.doc, nullptr));
             t.Reset();
         },
         with(always, {Id::Cut, Id::Copy, Id::Split, Id::Delete, Id::RippleDelete, Id::SelectSucceeding,
                       Id::RotateLeft, Id::RotateRight, Id::CopyProperties}),
         {Id::ElementCut, Id::ElementCopy, Id::ElementDelete, Id::ElementRippleDelete, Id::RemoveAllTransitions,
          Id::RemoveAllFreezeFrames, Id::ElementRotateLeft, Id::ElementRotateRight, Id::CopyProperties,
          Id::SeparateAudioVideo, Id::RemoveAudioFromVideo, Id::EditAudio, Id::AddClipSpeed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        doc->Select(0);
        // Also closes the range that an earlier row may have opened.
        SetPlayhead(2);
        c.arrange(*this);
        EXPECT_EQ(Enabled(TimelineMenuKind::Edit), c.edit);
        // Opened on the first clip even in the rows where that clip is not selected.
        EXPECT_EQ(Enabled(TimelineMenuKind::Element, a), c.element);
        // Takes back the steps made while arranging the row. The clipboard is no part of the
        // history and is cleared on its own.
        while (history.CanUndo())
            history.Undo();
        clipboards.elements.Reset();
    }
}

TEST_F(TimelineMenus, AGreyedFreezeFrameSaysWhatWouldMakeItAvailable)
{
    // A second track with two clips end to end: the first runs from 0 to 4 and the next starts at
    // 4, so no room is left between them.
    const TrackPtr packed = AddTrack();
    const ElementPtr first = Video(packed, 0, 4);
    Video(packed, 4, 8); // starts where the first ends
    // The hint of the entry as the menu shows it: in the action's tooltip.
    const auto hint = [this](const ElementPtr& clicked) {
        QMenu menu;
        FillTimelineMenu(menu, TimelineMenuKind::Element, Context(clicked));
        for (QAction* action : menu.actions())
            if (action->data().toInt() == Id::FreezeFrame) {
                // An enabled entry is reported as an empty string, which is what the last row
                // expects.
                if (action->isEnabled())
                    return QString();
                // QMenu does not show the tooltips of its actions unless this is turned on, so a
                // hint without it would never be seen.
                EXPECT_TRUE(menu.toolTipsVisible());
                return action->toolTip();
            }
        // A missing entry would otherwise look like an available one, since both give an empty
        // string.
        ADD_FAILURE() << "no Freeze Frame entry";
        return QString();
    };
    struct Case {
        const char* what;
        // Sets up the row and returns the element the menu is opened on, which may be null.
        std::function<ElementPtr()> arrange;
        QString expected;
    };
    // The rows share one document and nothing is undone between them. The freeze frame added to
    // the first clip stays, so the row that expects the entry to be available turns to the second
    // clip, with 7 s inside its 6 to 10.
    const Case cases[] = {
        {"no clip selected", [&] { return ElementPtr(); }, "Select a video clip to freeze one of its frames."},
        {"playhead outside", [&] { SetPlayhead(5); a->Select(1); return a; },
         "Move the playhead into the clip, onto the frame to freeze."},
        {"no room after", [&] { SetPlayhead(2); first->Select(1); return first; },
         "The next clip starts where this one ends: move it away to make room for the freeze frame."},
        {"already frozen there",
         [&] {
             SetPlayhead(2);
             a->Select(1);
             EXPECT_TRUE(EditOperations::AddFreezeFrame(*doc, nullptr));
             // Selected again so that the hint is about the frame and not about a missing
             // selection.
             a->Select(1);
             return a;
         },
         "There is already a freeze frame at the playhead."},
        {"available", [&] { SetPlayhead(7); b->Select(1); return b; }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->Select(0);
        const ElementPtr clicked = c.arrange();
        EXPECT_EQ(hint(clicked), c.expected);
    }
}

TEST_F(TimelineMenus, ClickedElementMustBeEditable)
{
    a->Select(1);
    SetPlayhead(2);
    // With the clip selected and the playhead inside it, the lock is the one thing that differs
    // from the situation in which these entries are enabled.
    f.track->SetLocked(1);
    const Ids enabled = Enabled(TimelineMenuKind::Element, a);
    EXPECT_EQ(enabled.count(Id::ElementDelete), 0u);
    EXPECT_EQ(enabled.count(Id::ElementRippleDelete), 0u);
    EXPECT_EQ(Enabled(TimelineMenuKind::Element, nullptr).count(Id::ElementDelete), 0u) << "opened on nothing";
}

TEST_F(TimelineMenus, TheWindowsEntriesNeedTheirHandler)
{
    a->Select(1);
    b->Select(1);
    SetPlayhead(2);
    // Two clips are selected, so there is something to deselect; the entry is off because nobody
    // handles it.
    EXPECT_EQ(Enabled(TimelineMenuKind::Edit).count(Id::DeselectAll), 0u);
    // The next menu built sees the new set, as the context asks for it afresh.
    handled = {Id::DeselectAll, Id::SelectAll, Id::EditAudio, Id::EditText, Id::BatchEditText};
    const Ids edit = Enabled(TimelineMenuKind::Edit);
    EXPECT_EQ(edit.count(Id::DeselectAll), 1u);
    EXPECT_EQ(edit.count(Id::SelectAll), 1u) << "two of three elements selected";
    const Ids element = Enabled(TimelineMenuKind::Element, a);
    EXPECT_EQ(element.count(Id::EditAudio), 1u) << "a video with its sound on";
    EXPECT_EQ(element.count(Id::EditText), 0u) << "two selected";
    EXPECT_EQ(element.count(Id::BatchEditText), 0u) << "not texts";
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::DeselectAll));
    // The comparison with a list of one id also shows that the handler ran once and not twice.
    EXPECT_EQ(externalRuns, std::vector<int>{Id::DeselectAll});
}

// One long run on a single document: each part starts from what the one before left, mostly by
// undoing its own step. Moving or removing a part means checking the selection, the playhead and
// the undo calls around it.
TEST_F(TimelineMenus, EachEntryCarriedOutOnce)
{
    // Split at the playhead.
    a->Select(1);
    SetPlayhead(2);
    Reset();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::Split));
    // The two halves of the first clip and the untouched second clip.
    EXPECT_EQ(f.track->GetChildCount(), 3);
    ExpectMarkedOnce();
    history.Undo();

    // Succeeding media selects the second clip.
    doc->Select(0);
    a->Select(1);
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::SelectSucceeding));
    EXPECT_TRUE(b->IsSelected());
    // The first clip stays selected, so the freeze frame below concerns that clip alone.
    b->Select(0);

    // Freeze frame: one step, then the duration dialog with the new frame.
    Reset();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::FreezeFrame, a));
    ASSERT_EQ(durationDialogs.size(), 1u);
    ASSERT_EQ(durationDialogs[0].size(), 1u);
    // The new frame begins at the playhead, still at 2 s.
    EXPECT_NEAR(durationDialogs[0][0]->GetBeginTime(), 2, 1e-9);
    ExpectMarkedOnce();
    // Duration... for the frame under the menu position (x 250 is 2.5 s).
    TimelineMenuContext under = Context(a);
    // Trigger() builds its own context without a menu position, so this entry is looked up and run
    // by hand. The frame starts at 2 s, and 2.5 s has to fall inside it for the entry to be
    // enabled.
    under.menuX = 250;
    bool ran = false;
    for (TimelineMenuEntry& e : BuildTimelineMenuEntries(TimelineMenuKind::Element, under))
        if (e.id == Id::FreezeFrameDuration && e.enabled) {
            e.run();
            ran = true;
        }
    EXPECT_TRUE(ran);
    ASSERT_EQ(durationDialogs.size(), 2u);
    // The same object as the frame just created, not another one with equal times.
    EXPECT_EQ(durationDialogs[1][0], durationDialogs[0][0]);
    // All freeze frames.
    Reset();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::RemoveAllFreezeFrames, a));
    EXPECT_TRUE(a->GetController()->GetFreezeFrameController()->GetFreezeFrames().empty());
    ExpectMarkedOnce();

    // All transitions.
    auto tr = std::make_shared<CTransitionProperty>(a->GetController(), 3);
    // Placed through the controller without a step of its own; removing it is the only thing tried
    // here.
    CTransitionPropertyController::Of(a.get())->SetTransition(1, tr);
    tr->SetDuration(1);
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::RemoveAllTransitions, a));
    std::vector<std::shared_ptr<CPropertyBase>> left;
    a->CollectTransitions(left, 0);
    EXPECT_TRUE(left.empty());

    // Copy, then paste on the range menu at the playhead.
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::ElementCopy, a));
    // Far behind both clips, so the pasted copy cannot meet an existing one. The playhead stays
    // here for the parts that follow, apart from what the commands do to it.
    SetPlayhead(20);
    ASSERT_TRUE(Trigger(TimelineMenuKind::SelectionRange, Id::RangePaste));
    EXPECT_EQ(emptyTrack->GetChildCount(), 1) << "pasted on the last track";

    // Remove the empty tracks: the caption track and the clips' stay.
    history.Undo();
    const int tracks = doc->GetChildCount();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Track, Id::RemoveAllEmptyTracks, a));
    // Exactly one track goes. The others hold clips or a caption, and the virtual track, which the
    // count includes, is kept.
    EXPECT_EQ(doc->GetChildCount(), tracks - 1);
    history.Undo();

    // Delete and ripple delete of the selected clip (the paste selected
    // what it pasted).
    doc->Select(0);
    a->Select(1);
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::Delete));
    // The second clip is the one left on the track.
    EXPECT_EQ(f.track->GetChildCount(), 1);
    history.Undo();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::RippleDelete));
    // Ripple delete closes the 4 s that the first clip took up: the second moves from 6 to 2.
    EXPECT_NEAR(b->GetBeginTime(), 2, 1e-9);
    history.Undo();

    // Rotate left, then right: back where it was, in two steps.
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::RotateLeft));
    // Left gives 90 and right leads back to 0. Each is a step of its own, hence the two Undos
    // below.
    EXPECT_FLOAT_EQ(a->GetController()->GetImagePropertyAt(20)->transform.zRotate, 90);
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::ElementRotateRight, a));
    EXPECT_FLOAT_EQ(a->GetController()->GetImagePropertyAt(20)->transform.zRotate, 0);
    history.Undo();
    history.Undo();

    // Cut.
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::Cut));
    EXPECT_EQ(f.track->GetChildCount(), 1);
    history.Undo();

    // Deselect the range: both markers onto the playhead.
    SetRange(1, 3);
    ASSERT_TRUE(Trigger(TimelineMenuKind::SelectionRange, Id::DeselectRange));
    // Compares the markers with each other, which is what makes the range empty.
    EXPECT_NEAR(doc->GetLeftMarker()->time, doc->GetRightMarker()->time, 1e-9);

    // Remove all captions, then everything.
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::RemoveAllCaptions));
    EXPECT_EQ(captionTrack->GetChildCount(), 0);
    ASSERT_TRUE(Trigger(TimelineMenuKind::Edit, Id::RemoveAllTimeline));
    EXPECT_EQ(DocumentQueries::GetElementCount(*doc), 0);
    // Trigger() finds no enabled action with that id, hence the false.
    EXPECT_FALSE(Trigger(TimelineMenuKind::Edit, Id::RemoveAllTimeline)) << "disabled on an empty timeline";
}

TEST_F(TimelineMenus, TextsComeWithTheirShortcutsAndTheRemoveSubmenu)
{
    QMenu menu;
    FillTimelineMenu(menu, TimelineMenuKind::Element, Context(a));
    QStringList top;
    QMenu* remove = nullptr;
    for (QAction* action : menu.actions()) {
        top << action->text();
        // Keeps the submenu found last; the title check below makes sure it is the Remove one.
        if (action->menu())
            remove = action->menu();
    }
    // Qt shows what follows the tab in an action's text in the menu's shortcut column, so the tab
    // is part of the expected text.
    EXPECT_TRUE(top.contains(QStringLiteral("Ripple Delete\tCtrl+Del")));
    EXPECT_TRUE(top.contains(QStringLiteral("Freeze Frame...\tAlt+F")));
    // Fatal, as the pointer is used from here on.
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->title(), QStringLiteral("Remove"));
    // First entry, last entry and number are pinned; the order of those between them is left open.
    ASSERT_EQ(remove->actions().size(), 6);
    EXPECT_EQ(remove->actions().front()->text(), QStringLiteral("All Transitions"));
    EXPECT_EQ(remove->actions().back()->data().toInt(), Id::RemoveAllFreezeFrames);
}

TEST_F(TimelineMenus, TheRemoveInsertAndPasteEntriesRunTheirSteps)
{
    // The filter, animation and behavior are put on the clip directly, so the history holds no
    // step for them and each Undo below reverses just the menu entry.
    CPropertyController* c = a->GetController();
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::FilterSelector, 1));
    filter->SetTimes(0, 4);
    c->AddLayerProperty(filter, -1);
    auto bar = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
    bar->SetTimes(1, 2);
    c->GetAnimationController()->AddAnimation(bar);
    auto behavior = std::dynamic_pointer_cast<CBehaviorProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::Behavior, -1));
    ASSERT_TRUE(behavior);
    behavior->SetTimes(0, 4);
    c->GetBehaviorController()->SetBehavior(behavior);
    a->Select(1);
    SetPlayhead(2);

    const Ids removes{Id::RemoveAllFilters, Id::RemoveAllLayers, Id::RemoveAllBehaviors, Id::RemoveAllAnimations};
    const Ids element = Enabled(TimelineMenuKind::Element, a);
    for (int id : removes)
        EXPECT_EQ(element.count(id), 1u) << id;
    struct Case {
        int id;
        std::function<bool()> removed;
    } cases[] = {
        {Id::RemoveAllFilters, [&] { return c->GetLayers().empty(); }},
        {Id::RemoveAllLayers, [&] { return c->GetLayers().empty(); }},
        {Id::RemoveAllBehaviors, [&] { return c->GetBehaviorController()->GetBehavior() == nullptr; }},
        {Id::RemoveAllAnimations, [&] { return c->GetAnimationController()->GetAnimations().empty(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        Reset();
        ASSERT_TRUE(Trigger(TimelineMenuKind::Element, k.id, a));
        EXPECT_TRUE(k.removed());
        ExpectMarkedOnce();
        // Shows that the step can be reversed and also puts the content back for the next row,
        // which needs it there.
        history.Undo();
        EXPECT_FALSE(k.removed());
    }

    // Copy and paste of properties and filters from the first clip to the second.
    doc->Select(0); // the animations' undo left the selection to their bars
    a->Select(1);
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::CopyProperties, a));
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::CopyFilters, a));
    // The copies came from the first clip. Now the second alone is selected, so the pastes go
    // there.
    doc->Select(0);
    b->Select(1);
    for (int id : {Id::PasteProperties, Id::PasteFilters}) {
        SCOPED_TRACE(id);
        // Counted relative to the steps already in the history, so that each paste has to add
        // exactly one.
        const int steps = history.UndoCount();
        ASSERT_TRUE(Trigger(TimelineMenuKind::Element, id, b));
        EXPECT_EQ(history.UndoCount(), steps + 1);
    }
    std::vector<LayerPropertyPtr> pasted;
    b->GetController()->CollectFilterProperties(pasted);
    // One filter after both pastes: the two together did not double it.
    EXPECT_EQ(pasted.size(), 1u);

    // Insert Time on the range menu moves the second clip by the range.
    doc->Select(0);
    // A range of 1 s in the gap, ahead of the second clip, which therefore moves from 6 to 7.
    SetRange(5, 6);
    Reset();
    ASSERT_TRUE(Trigger(TimelineMenuKind::SelectionRange, Id::InsertTime));
    EXPECT_NEAR(b->GetBeginTime(), 7, 1e-9);
    ExpectMarkedOnce();
    EXPECT_TRUE(externalRuns.empty()) << "none of these is the window's";
}

namespace {

// Every entry a built menu holds, enabled or not.
Ids Present(const std::vector<TimelineMenuEntry>& entries)
{
    Ids out;
    // Entries with id 0 carry no command and are left out.
    for (const TimelineMenuEntry& e : entries)
        if (e.id)
            out.insert(e.id);
    return out;
}

bool HasRemoveSubmenu(const std::vector<TimelineMenuEntry>& entries)
{
    // An entry belongs to a submenu when it names one, so a single named entry is enough.
    return std::any_of(entries.begin(), entries.end(), [](const TimelineMenuEntry& e) { return !e.submenu.isEmpty(); });
}

} // namespace

TEST_F(TimelineMenus, TheElementMenuKeepsWhatTheClickedKindUses)
{
    // An image has a media duration of 0; its length on the timeline comes from the begin and end
    // times set below.
    auto picture = CElementFactory::CreateMediaElement(
        doc, emptyTrack, MakeMedia(QStringLiteral("/media/p.png"), 0, MediaKind::Image));
    picture->SetBeginTime(0);
    picture->SetEndTime(2);
    emptyTrack->AddChild(picture);
    auto sound = std::make_shared<CAudioInfo>();
    sound->fullPath = QStringLiteral("/media/s.mp3");
    sound->state = MediaState::Decoded;
    // The sound itself lasts 30 s, while its element on the timeline ends at 5 s.
    sound->SetDuration(30);
    const TrackPtr audioTrack = AddTrack();
    auto song = CTAudio::Create(audioTrack, doc, sound);
    song->SetEndTime(5);
    audioTrack->AddChild(song);

    struct Case {
        const char* what;
        ElementPtr element;
        std::function<void()> arrange;
        Ids present, absent;
        bool removeSubmenu;
    };
    // Points at the clip's own audio property. The first two rows write through it to switch the
    // envelope, so it must stay valid until the loop is done.
    CAudioProperty* audio = a->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(audio);
    // The lists name the entries that matter for the kind and leave the rest unchecked. The two
    // video rows differ in the envelope alone: when it is shown, Add Audio Point takes the place
    // of Edit Audio. The picture row expects a Remove submenu but no entry for freeze frames in
    // it.
    const std::vector<Case> cases = {
        {"video, envelope not edited", a, [&] { audio->envelopeShown = 0; },
         {Id::EditAudio, Id::SeparateAudioVideo, Id::AddClipSpeed, Id::FreezeFrame},
         {Id::AddAudioPoint, Id::RemoveClipSpeed, Id::ElementDuration, Id::EditText, Id::EditCaptionText}, true},
        {"video, envelope edited", a, [&] { audio->envelopeShown = 1; }, {Id::AddAudioPoint}, {Id::EditAudio}, true},
        {"picture", picture, [] {}, {Id::ElementDuration, Id::ToggleFilterRows, Id::RemoveAllAnimations},
         {Id::RemoveAllFreezeFrames, Id::EditAudio, Id::AddClipSpeed, Id::RemoveClipSpeed, Id::FreezeFrame}, true},
        {"sound", song, [] {}, {Id::AddClipSpeed, Id::AddAudioPoint},
         {Id::RemoveClipSpeed, Id::ToggleProperties, Id::CopyProperties, Id::ElementRotateLeft, Id::RemoveAllFilters},
         false},
        {"caption", caption, [] {}, {Id::EditCaptionText, Id::ClearCaptionText, Id::ElementDuration},
         {Id::CopyFilters, Id::AddClipSpeed, Id::EditText, Id::ElementRotateRight}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const auto entries = BuildTimelineMenuEntries(TimelineMenuKind::Element, Context(c.element));
        // Presence, not being enabled: nothing is selected in these rows, so an entry may be there
        // and still be greyed.
        const Ids present = Present(entries);
        for (int id : c.present)
            EXPECT_EQ(present.count(id), 1u) << id;
        for (int id : c.absent)
            EXPECT_EQ(present.count(id), 0u) << id;
        EXPECT_EQ(HasRemoveSubmenu(entries), c.removeSubmenu);
        // Exactly one of the two clip-speed entries on the kinds that take one.
        if (c.element == a || c.element == song) {
            EXPECT_EQ(present.count(Id::AddClipSpeed) + present.count(Id::RemoveClipSpeed), 1u);
        }
    }
}

TEST_F(TimelineMenus, TheTrackMenuFollowsTheTrackState)
{
    // Serves both as the height set here and as the base of the expected largest height at the
    // end.
    const int smallest = CDpiHelper::ScaleXStep(55);
    // Locked, disabled and at its smallest, so the menu has to offer the opposite of each: unlock,
    // enable and maximize.
    emptyTrack->SetLocked(1);
    emptyTrack->SetEnabled(0);
    emptyTrack->SetHeight(smallest);
    auto context = [&](bool fromTimeline) {
        TimelineMenuContext c = Context();
        // Set by hand because no element was clicked, and the fixture derives the track from the
        // clicked element.
        c.clickedTrack = emptyTrack;
        c.fromTimeline = fromTimeline;
        return c;
    };
    const Ids shown = Present(BuildTimelineMenuEntries(TimelineMenuKind::Track, context(true)));
    // An exact comparison: the counterparts for locking, disabling and minimizing have to be
    // absent from the menu, not merely greyed.
    EXPECT_EQ(shown, (Ids{Id::TrackPaste, Id::RemoveTrack, Id::RemoveAllEmptyTracks, Id::InsertTrackAbove,
                          Id::InsertTrackBelow, Id::RenameTrack, Id::SelectAllOnTrack, Id::EnableTrack,
                          Id::UnlockTrack, Id::MaximizeTrack}));
    EXPECT_EQ(Present(BuildTimelineMenuEntries(TimelineMenuKind::Track, context(false))).count(Id::TrackPaste), 0u)
        << "the header's menu has no Paste";

    // Carried out: unlock, enable, then the largest height.
    for (int id : {Id::UnlockTrack, Id::EnableTrack, Id::MaximizeTrack}) {
        // Filled again for each id, since every command changes the track state that the next menu
        // is built from.
        QMenu menu;
        FillTimelineMenu(menu, TimelineMenuKind::Track, context(true));
        for (QAction* action : menu.actions())
            if (action->data().toInt() == id) {
                ASSERT_TRUE(action->isEnabled()) << id;
                action->trigger();
            }
    }
    EXPECT_FALSE(emptyTrack->IsLocked());
    EXPECT_TRUE(emptyTrack->IsEnabled());
    // Thirty steps above the smallest height. If the scaling left its arguments as they are, that
    // would be 55 + 30 * 5 = 205.
    EXPECT_EQ(emptyTrack->GetHeight(), smallest + 30 * CDpiHelper::ScaleYStep(5));
}

TEST_F(TimelineMenus, RemoveTrackNeedsMoreThanOneRealTrack)
{
    // A document of its own, since the fixture's has several tracks already.
    auto only = CTDocument::Create(nullptr);
    only->InitNew();
    // The virtual track at index 0 and one real track at index 1. The virtual one does not count
    // as a track that would remain, so removing the other is not allowed.
    ASSERT_EQ(only->GetChildCount(), 2);
    TimelineMenuContext c;
    // Clipboards and handlers keep their defaults; the entries used here are built without them.
    c.document = only;
    c.clickedTrack = only->GetTrack(1);
    for (const TimelineMenuEntry& e : BuildTimelineMenuEntries(TimelineMenuKind::Track, c))
        if (e.id == Id::RemoveTrack) {
            EXPECT_FALSE(e.enabled);
        }
    // Above the virtual track lands just below it.
    c.clickedTrack = only->GetVirtualTrack();
    for (TimelineMenuEntry& e : BuildTimelineMenuEntries(TimelineMenuKind::Track, c))
        if (e.id == Id::InsertTrackAbove && e.enabled)
            e.run();
    ASSERT_EQ(only->GetChildCount(), 3);
    // The virtual track still comes first after the insertion, so the new track went below it even
    // though the entry says above.
    EXPECT_EQ(only->GetTrack(0), only->GetVirtualTrack());
}

TEST_F(TimelineMenus, TheAnimationMenuChecksTheEasingInForce)
{
    auto bar = std::static_pointer_cast<CAnimationProperty>(
        CPropertyController::CreateProperty(a->GetController(), PropertyTypeId::ImageAnimation, 0));
    bar->SetTimes(1, 2);
    a->GetController()->GetAnimationController()->AddAnimation(bar);
    bar->Select(1);
    struct Case {
        int easing;
        int checked; // 0: none
    };
    // Each row sets an easing id and names the entry expected to carry the mark: 19 the
    // exponential one, 1 the linear one, and 5 none, as the menu has no entry for it.
    for (const Case& c : {Case{19, Id::EasingExponential}, Case{1, Id::EasingLinear}, Case{5, 0}}) {
        bar->SetEasingId(c.easing);
        TimelineMenuContext context = Context(a);
        // The mark follows the clicked bar, so the context has to name it.
        context.clickedAnimation = bar;
        int checked = 0;
        for (const TimelineMenuEntry& e : BuildTimelineMenuEntries(TimelineMenuKind::Animation, context))
            if (e.checked)
                checked = e.id;
        // An id without a curve is kept as linear by the bar itself.
        EXPECT_EQ(checked, bar->GetEasingId() == c.easing ? c.checked : Id::EasingLinear) << c.easing;
    }
}

TEST_F(TimelineMenus, ClearCaptionTextEmptiesTheClickedCaptionInOneStep)
{
    auto content = std::static_pointer_cast<CTCaption>(caption)->GetContent();
    // Two lines with their line ends, including the one after the last, so that Undo is shown to
    // bring back the text character for character.
    content->SetText(QStringLiteral("ab\r\ncd\r\n"));
    doc->Select(0);
    caption->Select(1);
    Reset();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::ClearCaptionText, caption));
    EXPECT_EQ(content->GetContentText(), QString());
    ExpectMarkedOnce();
    ASSERT_EQ(history.UndoCount(), 1);
    history.Undo();
    // The content is fetched again from the caption, so the check holds even when Undo put another
    // content object in place.
    EXPECT_EQ(std::static_pointer_cast<CTCaption>(caption)->GetContent()->GetText(), "ab\r\ncd\r\n");
    EXPECT_FALSE(std::static_pointer_cast<CTCaption>(caption)->GetContent()->HasSelection());
    EXPECT_TRUE(externalRuns.empty()) << "the command is the document's, not the window's";
}

TEST_F(TimelineMenus, EditCaptionTextTakesUpACaptionWhoseEditingEnded)
{
    // Another caption came (or the project was read again): this one left
    // edit mode. Its menu's entry puts it back into the caption pane.
    const ElementPtr later = CElementFactory::CreateCaptionElement(doc, captionTrack);
    later->SetBeginTime(5);
    later->SetEndTime(8);
    captionTrack->AddChild(later);
    caption->SetEditMode(0);
    later->SetEditMode(1);
    // Inside the other caption (5 to 8) and outside the clicked one (0 to 3), so a move of the
    // playhead can be seen.
    doc->SetPlayheadTime(6);
    doc->Select(0);
    caption->Select(1);
    Reset();
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::EditCaptionText, caption));
    EXPECT_TRUE(caption->IsInEditMode());
    EXPECT_FALSE(later->IsInEditMode()) << "one caption is edited at a time";
    // The start of the caption that is now edited.
    EXPECT_NEAR(doc->GetPlayheadItem()->time, 0.0, 1e-9);
    // What the main window asks for the caption pane when told.
    EXPECT_EQ(EditModeQueries::CaptionAtTime(*doc, doc->GetPlayheadItem()->time, true), caption);
    const CObserverNotificationData* started = recorder.Find(Notification::CaptionEditStartedSecond);
    ASSERT_NE(started, nullptr);
    // The notification names the caption by its raw address.
    EXPECT_EQ(started->extra, caption.get());
    EXPECT_EQ(history.UndoCount(), 0) << "editing starts, nothing is changed yet";
}

TEST_F(TimelineMenus, SeparatorsOnlyStandBetweenEntries)
{
    // Menus leave out entries that do not fit the clicked kind, which can bring two separators
    // together or leave one at an end. A video and a caption lose different entries, so both are
    // tried for each menu.
    for (TimelineMenuKind kind : {TimelineMenuKind::Element, TimelineMenuKind::Track, TimelineMenuKind::FilterBar,
                                  TimelineMenuKind::AudioPoint, TimelineMenuKind::Animation}) {
        for (const ElementPtr& clicked : {a, caption}) {
            QMenu menu;
            TimelineMenuContext c = Context(clicked);
            FillTimelineMenu(menu, kind, c);
            const QList<QAction*> actions = menu.actions();
            // Fatal, because front() and back() need a list that is not empty.
            ASSERT_FALSE(actions.isEmpty());
            EXPECT_FALSE(actions.front()->isSeparator());
            EXPECT_FALSE(actions.back()->isSeparator());
            // Starts at 1 to look back at the action before.
            for (int i = 1; i < actions.size(); ++i)
                EXPECT_FALSE(actions[i]->isSeparator() && actions[i - 1]->isSeparator());
        }
    }
}

TEST_F(TimelineMenus, DeleteTakesTheSelectedBarBeforeAnEmptyRange)
{
    auto speed = std::static_pointer_cast<CClipSpeedProperty>(
        CPropertyController::CreateProperty(a->GetController(), PropertyTypeId::ClipSpeed, 1));
    speed->SetTimes(0, 4);
    a->GetController()->AddLayerProperty(speed, -1);
    a->ShowPropertyRows(1);
    // The bar is selected, not the clip, and that selection is what Delete has to go by.
    speed->Select(1);
    SetRange(4.5, 5.5); // over the gap: nothing to delete there
    TimelineMenuContext c = Context(a);
    c.clickedBar = speed;
    const auto entries = BuildTimelineMenuEntries(TimelineMenuKind::FilterBar, c);
    EXPECT_EQ(Present(entries).count(Id::CopySelectedFilter), 0u) << "a clip speed is no filter";
    Reset();
    // Trigger() builds a context without the clicked bar, so the command finds the bar through its
    // selection.
    ASSERT_TRUE(Trigger(TimelineMenuKind::FilterBar, Id::FilterDelete, a));
    EXPECT_EQ(a->GetController()->GetClipSpeedProperty(), nullptr);
    // The clip itself stays in place; only the speed bar on it is gone.
    EXPECT_NEAR(a->GetBeginTime(), 0, 1e-9);
    EXPECT_EQ(history.UndoCount(), 1);
}

TEST_F(TimelineMenus, TheElementDurationDialogOpensWithTheRoomOfTheSelection)
{
    // a (0-4) then b (6-10) on one track; the caption (0-3) alone on its own.
    struct Case {
        const char* what;
        std::vector<ElementPtr> selected;
        size_t kept;
        double maximum;
        bool mixed;
    };
    // The first clip alone can grow until the second starts, 6 - 0 = 6 s. Once the last clip of
    // the track is selected too, the limit is 21600 s, which is 6 * 3600. Clips of 4 s each are
    // not mixed; 4 s and the caption's 3 s are.
    const std::vector<Case> cases = {
        {"a clip with a neighbour", {a}, 1, 6.0, false},
        {"with the last of its track: six hours", {a, b}, 2, 21600.0, false},
        {"lengths that differ", {a, caption}, 2, 21600.0, true},
        {"nothing selected", {}, 0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        doc->Select(0);
        for (const ElementPtr& e : c.selected)
            e->Select(1);
        const auto choice = TimelineMenuCommands::GetElementDurationChoice(*doc, a, 30);
        EXPECT_EQ(choice.kept.size(), c.kept);
        // With nothing kept there is no duration to offer, so the other fields are not looked at.
        if (!c.kept)
            continue;
        // The length of the clicked clip, also when the selected lengths differ.
        EXPECT_NEAR(choice.initial, 4.0, 1e-9);
        // One frame at the 30 frames per second passed in.
        EXPECT_NEAR(choice.minimum, 1.0 / 30, 1e-12);
        EXPECT_NEAR(choice.maximum, c.maximum, 1e-9);
        EXPECT_EQ(choice.mixed, c.mixed);
    }
    // The entry is the window's dialog: without it, greyed out.
    a->Select(1);
    EXPECT_EQ(Enabled(TimelineMenuKind::Element, a).count(Id::ElementDuration), 0u);
}

TEST_F(TimelineMenus, EditAudioAndAddClipSpeedWorkOnTheSelection)
{
    a->Select(1);
    b->Select(1);
    Reset();
    // Opened on the first clip, yet the second has to change too, because both are selected.
    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::EditAudio, a));
    for (const ElementPtr& e : {a, b})
        EXPECT_TRUE(e->GetController()->GetEnabledAudioProperty()->envelopeShown);
    EXPECT_EQ(history.UndoCount(), 0) << "a view of the envelope, no edit";

    ASSERT_TRUE(Trigger(TimelineMenuKind::Element, Id::AddClipSpeed, a));
    for (const ElementPtr& e : {a, b}) {
        ASSERT_TRUE(e->GetController()->GetClipSpeedProperty());
        // The speed bar reaches to the end of its clip: 4 s for the first and 10 s for the second.
        EXPECT_NEAR(e->GetController()->GetClipSpeedProperty()->GetEndTime(), e->GetEndTime(), 1e-9);
    }
    EXPECT_EQ(history.UndoCount(), 1) << "both clips in one step";
    // A single Undo has to clear both clips, since they were changed in one step.
    history.Undo();
    EXPECT_FALSE(a->GetController()->GetClipSpeedProperty());
    EXPECT_FALSE(b->GetController()->GetClipSpeedProperty());
}
