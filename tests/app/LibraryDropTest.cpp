/*
 * Feeds hand-built Qt drag events to the drop target of a real timeline window and checks what a
 * library item dropped there does to the project. The fixture places a four-second clip, shows the
 * window and lays out the timeline; a test then turns a fraction of the clip's width into a point,
 * wraps a kind and an id as mime data, and sends enter, move and, if wanted, drop. Results are
 * read from the clip's controllers, the document's JSON and the undo history. The history and the
 * library managers are reached through single shared instances, so tests compare undo counts with
 * a count taken beforehand and set up the lists that their positions index.
 */
#include "EditorRoadFixture.h"

#include "../media/MediaFixtures.h"
#include "canvas/CCanvasWnd.h"
#include "canvas/CMoEditablePreviewWnd.h"
#include "document/DocumentNotifications.h"
#include "model/properties/CAnimationProperty.h"

#include "commands/CCommandHistory.h"
#include "composition/CPlayerToolBarWnd.h"
#include "composition/CPreviewStatic.h"
#include "document/CProject.h"
#include "library/CTransitionLibraryWnd.h"
#include "library/LibraryDragOrigin.h"
#include "model/CBehaviorPresetManager.h"
#include "model/COverlayItemManager.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTextStylePresetManager.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CLayerProperty.h"
#include "timeline/CDropTargetEx.h"
#include "timeline/CEditWnd.h"
#include "timeline/CTrackViewer.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CTooltipManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <json/json.h>

namespace {

// Library items dragged over a clip of the real timeline window and
// dropped on it.
class LibraryDrop : public EditorRoadTest {
protected:
    void SetUp() override
    {
        // Must be set before the base set-up, so that any SDL audio opened from there on uses the
        // dummy driver and needs no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        EditorRoadTest::SetUp();
        importAndDecode({videoFile()});
        clip = addToTimeline(videoFile(), 1, 0, 4);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, which is
        // why viewer can be null there.
        ASSERT_TRUE(clip);
        frame().CreatePanes();
        frame().resize(1280, 800);
        frame().show();
        QCoreApplication::processEvents();
        auto* edit = dynamic_cast<CEditWnd*>(frame().Pane(QStringLiteral("PixaltoMoEdit")));
        ASSERT_TRUE(edit && edit->Viewer());
        viewer = edit->Viewer();
        // The clip's rectangle comes from this layout; over() reads it, so a test that adds clips
        // later has to lay out again first.
        viewer->Layout();
        CTransitionItemManager::Instance().EnsureItems();
        // Transition drags carry a position in the shown list, so each test starts from the same
        // filter to give positions 0 and 1 a fixed meaning.
        CTransitionItemManager::Instance().SetFilter(0);
    }

    void TearDown() override
    {
        // The "Effect Added" balloons go with the window that showed them.
        if (viewer)
            CTooltipManager::GetInstance().HideAll(viewer);
        // Runs last, because the balloons are looked up by the viewer and must be hidden while it
        // still exists.
        EditorRoadTest::TearDown();
    }

    // The client point at a fraction of the clip's width.
    QPoint over(double at) const
    {
        // The fraction may exceed 1 to point past the clip: with left 100 and width 400, 0.25
        // gives x 200 and 1.5 gives x 700. Since the clip starts at 0 and lasts 4 s, 1.5 stands
        // for 6 s, behind its end but on the same track.
        const TRect r = clip->GetRect();
        const QPoint documentPoint(r.left + int(r.Width() * at), (r.top + r.bottom) / 2);
        // ClientToDocument of the origin yields the offset between the two systems, and
        // subtracting it goes the other way. With an offset of (50, 0), document x 200 becomes
        // client x 150. This holds as long as the two differ only by a shift.
        return documentPoint + (QPoint(0, 0) - viewer->ClientToDocument(QPoint(0, 0)));
    }

    // Enter, move and drop at one point; whether the drop was taken.
    bool dragAndDrop(const QMimeData& data, QPoint at, bool drop = true)
    {
        // Events go straight into the filter, so no platform drag loop runs and the mime data only
        // has to live until this call returns.
        CDropTargetEx* target = viewer->DropTarget();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        target->eventFilter(viewer, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        target->eventFilter(viewer, &move);
        // Stopping here sends no leave event, so the hover state and its previews stay up for the
        // caller to inspect. A later full call enters again on top of them.
        if (!drop)
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        target->eventFilter(viewer, &dropped);
        return dropped.isAccepted();
    }

    // Looked up afresh on each call and possibly null, so the first test asserts it before use.
    CTransitionPropertyController* transitions() const { return CTransitionPropertyController::Of(clip.get()); }

    std::vector<LayerPropertyPtr> filters() const
    {
        // A clip without a controller gives an empty list. Filters marked as drop previews are
        // taken out, so a filter that is merely hovering does not count as added.
        std::vector<LayerPropertyPtr> list;
        if (CPropertyController* c = clip->GetController())
            c->CollectFilterProperties(list);
        std::erase_if(list, [](const LayerPropertyPtr& f) { return f->isDropPreview != 0; });
        return list;
    }

    std::shared_ptr<CTMedia> clip;
    // Not owned here; it belongs to the timeline pane and stays null until SetUp has found that
    // pane.
    CTrackViewer* viewer = nullptr;
};

std::string projectJson(const CTDocument& doc)
{
    // Serialises the whole document to text, so comparing two snapshots also catches leftovers of
    // a drop in places a test does not look at by name.
    Json::Value root;
    doc.WriteJson(root, false);
    return root.toStyledString();
}

int firstKnownFilter()
{
    // Tries indices 0 to 99 and gives -1 when none is known; callers assert the result is not
    // negative before dragging it.
    for (int k = 0; k < 100; ++k)
        if (IsKnownFilterIndex(k))
            return k;
    return -1;
}

TEST_F(LibraryDrop, TransitionLandsAtTheEndThePointerIsOverAsOneStep)
{
    ASSERT_TRUE(transitions());
    // The drag carries position 0, while a placed transition reports its type, so the position is
    // translated here for the comparison with GetKind below.
    const int type = *CTransitionItemManager::Instance().TypeAtShownPosition(0);
    struct Case {
        double at;
        bool start, end;
    };
    // The pointer picks the end: at 0.15 the start only, at 0.85 the end only, and in the middle
    // both at once. Index 0 is the start and index 1 the end in the checks that follow.
    for (const Case& c : {Case{0.15, true, false}, Case{0.5, true, true}, Case{0.85, false, true}}) {
        SCOPED_TRACE(c.at);
        LibraryDrag::LibraryMimeData data(LibraryDrag::Transition, {0});
        // While dragging the clip shows the previews and holds no transition.
        dragAndDrop(data, over(c.at), false);
        EXPECT_EQ(bool(transitions()->GetPreview(0)), c.start);
        EXPECT_EQ(bool(transitions()->GetPreview(1)), c.end);
        EXPECT_FALSE(transitions()->GetTransition(0) || transitions()->GetTransition(1));

        const int steps = CCommandHistory::GetInstance().UndoCount();
        dragAndDrop(data, over(c.at));
        // The middle case sets two transitions yet still has to add a single step, so that one
        // undo removes both.
        EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
        ASSERT_EQ(bool(transitions()->GetTransition(0)), c.start);
        ASSERT_EQ(bool(transitions()->GetTransition(1)), c.end);
        for (int which : {0, 1}) {
            const TransitionPtr t = transitions()->GetTransition(which);
            // Null for the end this case leaves bare; the asserts above have already settled which
            // ends hold one.
            if (t) {
                EXPECT_EQ(t->GetKind(), type);
            }
        }
        EXPECT_FALSE(transitions()->GetPreview(0) || transitions()->GetPreview(1));

        // The same clip serves all three cases, so each must hand it back without transitions.
        CCommandHistory::GetInstance().Undo();
        EXPECT_FALSE(transitions()->GetTransition(0) || transitions()->GetTransition(1));
    }
}

TEST_F(LibraryDrop, PositionsPastTheTransitionListMakeNothing)
{
    const int steps = CCommandHistory::GetInstance().UndoCount();
    // The size is the first position out of range: with 10 shown transitions the valid ones are 0
    // to 9, and 10 and 1010 are tried.
    const int past = int(CTransitionItemManager::Instance().ShownItems().size());
    for (int id : {past, past + 1000}) {
        LibraryDrag::LibraryMimeData data(LibraryDrag::Transition, {id});
        dragAndDrop(data, over(0.5));
        // Looking at the start alone is enough to catch a wrongly taken drop, because a drop at
        // the middle would fill both ends.
        EXPECT_FALSE(transitions()->GetPreview(0) || transitions()->GetTransition(0)) << id;
    }
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps);
}

TEST_F(LibraryDrop, ATransitionDropIsRefusedWhenTheShownListChangedDuringTheDrag)
{
    const int steps = CCommandHistory::GetInstance().UndoCount();
    // A pane's drag of the second transition of All; the category changes
    // before the drop, so the position now names another transition.
    const LibraryDragOrigin::Scope origin(LibraryDrag::Transition, 1);
    // The origin scope above lives until the test ends, so both drops below run under the same
    // recorded drag.
    LibraryDrag::LibraryMimeData data(LibraryDrag::Transition, {1});
    // The mime data still says position 1, but the list it indexed has been swapped. Taking the
    // drop would place a transition the user never picked.
    CTransitionItemManager::Instance().SetFilter(1);
    dragAndDrop(data, over(0.5));
    EXPECT_FALSE(transitions()->GetTransition(0) || transitions()->GetTransition(1));
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps);
    // The list as it was when the drag began: the drop lands.
    CTransitionItemManager::Instance().SetFilter(0);
    // Same data and same origin as the refused drop; only the list is back, which shows that the
    // refusal came from the changed list.
    dragAndDrop(data, over(0.5));
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
    CCommandHistory::GetInstance().Undo();
}

TEST_F(LibraryDrop, FilterDroppedOnAClipIsAddedAsOneStep)
{
    const int filter = firstKnownFilter();
    ASSERT_GE(filter, 0);
    const int steps = CCommandHistory::GetInstance().UndoCount();
    LibraryDrag::LibraryMimeData data(LibraryDrag::Filter, {filter});
    // Hovers only, to separate the preview from the added filter: the controller must hold a
    // preview while the list of real filters stays empty.
    dragAndDrop(data, over(0.3), false);
    ASSERT_TRUE(clip->GetController()->GetDropPreview());
    EXPECT_TRUE(filters().empty());

    dragAndDrop(data, over(0.3));
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
    ASSERT_EQ(filters().size(), 1u);
    // Property types of filters lie 3 above the library index, so filter 0 is stored as type 3 and
    // filter 5 as type 8.
    EXPECT_EQ(filters().front()->GetPropertyType(), filter + 3);
    EXPECT_FALSE(clip->GetController()->GetDropPreview());

    CCommandHistory::GetInstance().Undo();
    EXPECT_TRUE(filters().empty());

    // A filter index no list holds is refused at the door.
    LibraryDrag::LibraryMimeData stranger(LibraryDrag::Filter, {100000});
    dragAndDrop(stranger, over(0.3));
    EXPECT_TRUE(filters().empty());
    // Compared with the count from the start of the test: the drop added one step, the undo took
    // it back, and the refused index must add none.
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps);
}

TEST_F(LibraryDrop, ClipSpeedAndSoundFadesLandAsOneStepEachAndUndoFully)
{
    // Two of the cases are sound fades, which need a clip with sound to act on.
    ASSERT_TRUE(clip->HasAudio());
    struct Case {
        int kind, id;
    };
    for (const Case& c : {Case{LibraryDrag::ClipSpeed, 0}, Case{LibraryDrag::AudioEffect, 0},
                          Case{LibraryDrag::AudioEffect, 1}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.id);
        // Taken anew for each case, after the previous undo, so a case is measured against its own
        // starting point.
        const std::string before = projectJson(doc());
        const int steps = CCommandHistory::GetInstance().UndoCount();
        LibraryDrag::LibraryMimeData data(c.kind, {c.id});
        dragAndDrop(data, over(0.5));
        EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
        // Without this check a step that changes nothing would pass, since undoing it would
        // trivially restore the text.
        EXPECT_NE(projectJson(doc()), before);
        CCommandHistory::GetInstance().Undo();
        EXPECT_EQ(projectJson(doc()), before);
    }
    // A fade other than in and out is refused at the door.
    const int steps = CCommandHistory::GetInstance().UndoCount();
    // Ids 0 and 1 in the cases above are the two fades that exist, so 2 is the first one out of
    // range.
    LibraryDrag::LibraryMimeData stranger(LibraryDrag::AudioEffect, {2});
    dragAndDrop(stranger, over(0.5));
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps);
}

TEST_F(LibraryDrop, BehavioursAnimationsAndMosaicsLandAsOneStepEachAndStrangersAreRefused)
{
    TempHome presets;
    const QString folder = presets.file(QStringLiteral("Behavior"));
    // The id in the preset text, 4101, is what the drag carries below; behaviours are named by
    // preset id, not by list position.
    ASSERT_TRUE(writeTestFile(folder + "/bounce.json", R"({"id": 4101, "type": 0, "easingfunc": 0, "duration": 1.0,
        "speed": 0.5, "default_caption": "Bounce", "preview_video": "b.mp4", "preview_thumbnail": "b.png",
        "preview_video_duration": 30, "motionpositions": [{"keyframe": 1.0, "xpos": 0.5, "ypos": 0.5}]})"));
    CBehaviorPresetManager::Instance().LoadFolder(folder);
    ASSERT_TRUE(CBehaviorPresetManager::Instance().Exists(4101));
    struct Case {
        int kind, id;
        double at;
        bool lands;
    };
    // The mosaic cases point at 1.5, past the clip's end, because they make an element of their
    // own on the track. The last two rows pair a known kind with an id nothing answers to.
    const Case cases[] = {
        {LibraryDrag::Behavior, 4101, 0.5, true},
        {LibraryDrag::Animation, 0, 0.5, true},
        {LibraryDrag::Annotation, 6, 1.5, true},
        {LibraryDrag::Behavior, 999, 0.5, false},
        {LibraryDrag::Annotation, 99, 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.id);
        const std::string before = projectJson(doc());
        const int steps = CCommandHistory::GetInstance().UndoCount();
        // The temporary mime data lives until the end of this full expression, which covers the
        // enter, move and drop events that point to it.
        dragAndDrop(LibraryDrag::LibraryMimeData(c.kind, {c.id}), over(c.at));
        // Checked before the branch, so a refused item must not leave its drag preview in the
        // document either.
        EXPECT_TRUE(doc().DragPreviewElements().empty());
        if (!c.lands) {
            EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps);
            EXPECT_EQ(projectJson(doc()), before);
            continue;
        }
        EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
        EXPECT_NE(projectJson(doc()), before);
        CCommandHistory::GetInstance().Undo();
        EXPECT_EQ(projectJson(doc()), before);
    }
}

// The element as the project file holds it.
std::string elementJson(const CTElement& e)
{
    // One element instead of the whole project, so a test can tell which of two clips a drop has
    // changed.
    Json::Value object;
    e.WriteJson(object, false);
    return object.toStyledString();
}

// Each library item the user drags onto a clip, dropped on a selected clip
// (as every clip is right after it is placed) and on one outside the
// selection: on a selected clip it lands on every selected clip that takes
// it, on any other on that clip alone; items that make an element of their
// own land whatever is selected.
TEST_F(LibraryDrop, EveryItemLandsOnASelectedClipWithItsFellowsAndOnAnUnselectedClipAlone)
{
    // A fellow clip over the same time on another track, so that each kind
    // (the animation too, which goes only where the pointer's time is) can
    // reach it.
    const std::shared_ptr<CTMedia> fellow = addToTimeline(videoFile(), 2, 0, 4);
    ASSERT_TRUE(fellow);
    // The fellow was added after SetUp laid out the timeline, so the rectangles are computed again
    // before over() reads them.
    viewer->Layout();
    TempHome presets;
    const QString folder = presets.file(QStringLiteral("Behavior"));
    ASSERT_TRUE(writeTestFile(folder + "/bounce.json", R"({"id": 4101, "type": 0, "easingfunc": 0, "duration": 1.0,
        "speed": 0.5, "default_caption": "Bounce", "preview_video": "b.mp4", "preview_thumbnail": "b.png",
        "preview_video_duration": 30, "motionpositions": [{"keyframe": 1.0, "xpos": 0.5, "ypos": 0.5}]})"));
    CBehaviorPresetManager::Instance().LoadFolder(folder);
    COverlayItemManager& overlays = COverlayItemManager::Instance();
    overlays.SetCategory(0);
    overlays.LoadFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/DefaultContents/Overlay"));
    ASSERT_GT(overlays.GetShownCount(), 0);
    const int filter = firstKnownFilter();
    ASSERT_GE(filter, 0);
    auto& styles = CTextStylePresetManager::Instance();
    // Starts from an empty list, so the styles shown afterwards come from LoadAll, which runs once
    // the test's own style has been written.
    styles.Clear();
    ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(TextStyleKind::Custom)).filePath("Shout.JSON"),
                              R"({"textStyleName": "Shout", "textStyleContent": "Hey", "textStyleOpacity": 100.0,
                                  "textStyleEditFrameWidth": 300, "textStyleEditFrameHeight": 90})"));
    styles.LoadAll();
    ASSERT_GT(styles.GetShownCount(), 0);
    ASSERT_TRUE(bin() && bin()->FindByPath(videoFile()));
    // Media tiles are dragged by the bin item's id, so it is looked up from the path rather than
    // taken as a position.
    const int media = int(bin()->FindByPath(videoFile())->id);

    struct Case {
        const char* what;
        int kind, id;
        double at;
        bool ownElement; // makes an element of its own
    };
    // The id means something different per kind: a list position for transitions, overlays and
    // text styles, a filter index, a preset id for the behaviour, and a bin id for media. The
    // animation at 0.6 points to 2.4 s, a time the fellow clip covers too.
    const Case cases[] = {
        {"transition", LibraryDrag::Transition, 0, 0.5, false},
        {"filter", LibraryDrag::Filter, filter, 0.3, false},
        {"fade in", LibraryDrag::AudioEffect, 0, 0.5, false},
        {"clip speed", LibraryDrag::ClipSpeed, 0, 0.5, false},
        {"animation", LibraryDrag::Animation, 0, 0.6, false},
        {"behaviour", LibraryDrag::Behavior, 4101, 0.5, false},
        {"overlay", LibraryDrag::Overlay, 0, 0.5, true},
        {"mosaic", LibraryDrag::Annotation, 6, 0.5, true},
        {"text style", LibraryDrag::TextStyle, 0, 0.5, true},
        {"media", LibraryDrag::MediaTiles, media, 0.5, true},
    };
    // Counts the children of each track, so a new element is noticed whichever track it lands on.
    auto elementCount = [this] {
        int n = 0;
        for (int i = 0; i < doc().GetChildCount(); ++i)
            n += int(doc().GetTrack(i)->Children().size());
        return n;
    };
    // Ten items with two selections give twenty runs on the same two clips, so each run has to
    // undo its drop before the next begins.
    for (const Case& c : cases) {
        for (const bool pointedSelected : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (pointedSelected ? " on a selected clip" : " on an unselected clip"));
            // The fellow is selected either way; the pointed clip only in the first run.
            doc().Select(0);
            fellow->Select(1);
            clip->Select(pointedSelected ? 1 : 0);
            // Snapshots follow the selection calls, so any difference found later comes from the
            // drop and not from selecting.
            const std::string clipBefore = elementJson(*clip), fellowBefore = elementJson(*fellow);
            const int elements = elementCount();
            const int steps = CCommandHistory::GetInstance().UndoCount();

            dragAndDrop(LibraryDrag::LibraryMimeData(c.kind, {c.id}), over(c.at));
            EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1) << "one undoable step";
            if (c.ownElement) {
                EXPECT_EQ(elementCount(), elements + 1);
            } else {
                // Comparing inside EXPECT_TRUE keeps a failure from printing two long JSON texts,
                // as EXPECT_NE would.
                EXPECT_TRUE(elementJson(*clip) != clipBefore) << "the pointed clip took it";
                // Compares two truth values: with the pointed clip selected the fellow must have
                // changed, and with it unselected the fellow must be untouched even though it is
                // selected itself.
                EXPECT_EQ(elementJson(*fellow) != fellowBefore, pointedSelected)
                    << "the selected fellow takes it only with the pointed clip";
                EXPECT_FALSE(clip->GetController()->GetDropPreview() || fellow->GetController()->GetDropPreview());
            }
            EXPECT_TRUE(doc().DragPreviewElements().empty());
            // Undoing without a recorded step would take back whatever came before this case and
            // spoil the runs that follow.
            if (CCommandHistory::GetInstance().UndoCount() > steps)
                CCommandHistory::GetInstance().Undo();
            EXPECT_TRUE(elementJson(*clip) == clipBefore && elementJson(*fellow) == fellowBefore) << "undone";
            EXPECT_EQ(elementCount(), elements);
        }
    }
    overlays.LoadFolder(QString());
    // The manager outlives the test, so styles loaded here would otherwise still be listed for a
    // later test in the same process.
    styles.Clear();
}

// An animation dragged over a clip that has none yet shows on the canvas
// and on the clip before it is dropped, and goes when the drag leaves.
TEST_F(LibraryDrop, AnAnimationDraggedOverAClipWithoutAnyShowsBeforeTheDrop)
{
    auto* pane = dynamic_cast<CCanvasWnd*>(frame().Pane(QStringLiteral("PixaltoMoCanvas")));
    CMoEditablePreviewWnd* canvas = pane ? pane->GetPreviewWnd() : nullptr;
    ASSERT_TRUE(canvas);
    // The checks below read grabbed pixels, so the window has to be on screen before the first
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
    CAnimationPropertyController* animations = clip->GetController()->GetAnimationController();
    ASSERT_TRUE(animations && animations->GetAnimations().empty());
    // The playhead inside the red clip, a little before where the fade
    // dragged at a quarter of it (1 s) ends.
    const double playhead = 0.9;
    // The time is set first, then announced, and then the composition is built, so what is drawn
    // belongs to 0.9 s.
    doc().SetPlayheadTime(playhead);
    NotifyCurrentTimeChanged(doc());
    doc().BuildEngineComposition(1);
    const QPoint centre = canvas->rect().center();
    // Grabs the canvas anew on each call, which lets WaitUntil poll it until a later frame
    // arrives. Above 180 counts as shown and below 90 as faded; values between satisfy neither
    // wait.
    auto red = [&] { return canvas->grab().toImage().pixelColor(centre).red(); };
    ASSERT_TRUE(WaitUntil([&] { return red() > 180; })) << "the clip never showed: " << red();
    // Taken before the drag starts, as the reference for counting the pixels the preview changes.
    const QImage timelineBefore = viewer->grab().toImage();

    const LibraryDrag::LibraryMimeData fade(LibraryDrag::Animation, {AnimationType::NoOpacity});
    // Hovers without dropping, so the preview stays up through the checks until the leave event
    // below.
    dragAndDrop(fade, over(0.25), false);
    ASSERT_TRUE(animations->pending) << "no preview on the clip";
    EXPECT_TRUE(animations->GetAnimations().empty()) << "nothing placed before the drop";
    // What the canvas layer draws at the playhead: nearly faded out.
    const ImagePropertyPtr shown = clip->GetController()->GetImagePropertyAt(playhead);
    ASSERT_TRUE(shown);
    // The preview works through the value computed for a time, while the stored base value stays
    // at 100. Were the base changed, leaving the timeline would not be enough to restore the clip.
    EXPECT_LT(shown->opacity, 30);
    EXPECT_EQ(clip->GetController()->GetBaseImageProperty()->opacity, 100) << "the clip's own value stays";
    EXPECT_TRUE(WaitUntil([&] { return red() < 90; })) << "the canvas still shows the clip unfaded: " << red();
    // The clip on the timeline shows the animation's arrow where it will lie.
    const TRect bar = animations->pending->GetViewRect();
    ASSERT_FALSE(bar.IsEmpty());
    const QImage timelineDuring = viewer->grab().toImage();
    int changed = 0;
    for (int y = bar.top; y < bar.bottom; ++y)
        for (int x = bar.left; x < bar.right; ++x)
            if (timelineDuring.pixel(x, y) != timelineBefore.pixel(x, y))
                ++changed;
    // Asks for more than two full rows' worth of changed pixels: a bar 100 wide needs over 200, so
    // a few stray differences do not pass as an arrow.
    EXPECT_GT(changed, bar.Width() * 2) << "no arrow drawn in " << bar.left << "," << bar.top << " " << bar.Width()
                                        << "x" << bar.Height();

    // The drag leaves the timeline: the clip looks as before.
    QDragLeaveEvent leave;
    viewer->DropTarget()->eventFilter(viewer, &leave);
    EXPECT_FALSE(animations->pending);
    // Read through the same computed value that showed the fade, so 100 here means the preview no
    // longer takes part.
    EXPECT_EQ(clip->GetController()->GetImagePropertyAt(playhead)->opacity, 100);
    EXPECT_TRUE(WaitUntil([&] { return red() > 180; })) << "the canvas kept the preview: " << red();
}

} // namespace

TEST_F(LibraryDrop, ATextStyleLandsAsATextOfThatStyleOnTheTrackAsOneStep)
{
    // The user's own folder: the shipped ones may be the program's.
    auto& presets = CTextStylePresetManager::Instance();
    presets.Clear();
    ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(TextStyleKind::Custom)).filePath("Shout.JSON"),
                              R"({"textStyleName": "Shout", "textStyleContent": "Hey", "textStyleOpacity": 100.0,
                                  "textStyleEditFrameWidth": 300, "textStyleEditFrameHeight": 90})"));
    presets.LoadAll();
    // The drag needs a shown position, but LoadAll may list other styles too, so the position is
    // searched by name. It stays -1 if the style was not loaded, which the assert catches.
    int shout = -1;
    for (int i = 0; i < presets.GetShownCount(); ++i)
        if (presets.GetShown(i)->style->name == QStringLiteral("Shout"))
            shout = i;
    ASSERT_GE(shout, 0);
    auto texts = [this] {
        ElementList found;
        doc().CollectByType(found, ElementTypeCode::Text, false);
        return found;
    };
    // A position past the shown list is refused.
    EXPECT_FALSE(dragAndDrop(LibraryDrag::LibraryMimeData(LibraryDrag::TextStyle, {presets.GetShownCount()}),
                             over(1.5)));
    // Checked apart from the refused result, since an unaccepted event alone would not prove that
    // nothing was made.
    EXPECT_TRUE(texts().empty());

    EXPECT_TRUE(dragAndDrop(LibraryDrag::LibraryMimeData(LibraryDrag::TextStyle, {shout}), over(1.5)));
    const ElementList made = texts();
    // Must be fatal, because the next line reads the first entry.
    ASSERT_EQ(made.size(), 1u);
    const auto* text = dynamic_cast<const CTText*>(made[0].get());
    ASSERT_TRUE(text && text->GetTextProperty());
    EXPECT_EQ(text->GetTextProperty()->GetStyle()->name, QStringLiteral("Shout"));
    EXPECT_EQ(text->GetTextProperty()->GetStyle()->content, QStringLiteral("Hey"));
    EXPECT_TRUE(doc().DragPreviewElements().empty());
    // The playhead goes to the new text, and the player shows it there at
    // once: its time and its knob.
    const double at = text->GetBeginTime();
    ASSERT_GE(at, 1.0);
    EXPECT_DOUBLE_EQ(doc().GetPlayheadItem()->time, at);
    CPlayerToolBarWnd* player = frame().findChild<CPlayerToolBarWnd*>();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->TimeStatic()->GetText(), CPlayerToolBarWnd::FormatPlayerTime(at));
    // The knob counts frames. The 0.01 keeps a product just under a whole number from being cut
    // down: 6 s at 30 frames a second might come out as 179.9999 and still gives 180.
    EXPECT_EQ(player->CurrentState(false).position, int(at * GetProjectFrameRate() + 0.01));
    CCommandHistory::GetInstance().Undo();
    EXPECT_TRUE(texts().empty());
    presets.Clear();
}

TEST_F(LibraryDrop, AShippedOverlayLandsAsOneStepAndAPositionPastTheShownListMakesNothing)
{
    COverlayItemManager& overlays = COverlayItemManager::Instance();
    overlays.SetCategory(0);
    overlays.LoadFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/DefaultContents/Overlay"));
    ASSERT_GT(overlays.GetShownCount(), 0);
    auto count = [this] {
        ElementList found;
        doc().CollectByType(found, ElementTypeCode::Overlay, false);
        return found.size();
    };
    const int steps = CCommandHistory::GetInstance().UndoCount();
    // The count itself is the first invalid position, as positions start at 0; the second value
    // lies well beyond it.
    for (int past : {overlays.GetShownCount(), overlays.GetShownCount() + 100}) {
        EXPECT_FALSE(dragAndDrop(LibraryDrag::LibraryMimeData(LibraryDrag::Overlay, {past}), over(1.5))) << past;
        EXPECT_EQ(count(), 0u);
    }
    // Compared once after both refused drops, so neither may have recorded a step.
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps);

    // Position 0 exists because the list was asserted not to be empty. The point at 1.5 lies past
    // the clip, so the overlay is placed without a clip under the pointer.
    EXPECT_TRUE(dragAndDrop(LibraryDrag::LibraryMimeData(LibraryDrag::Overlay, {0}), over(1.5)));
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
    EXPECT_TRUE(doc().DragPreviewElements().empty());
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(count(), 0u);
    overlays.LoadFolder(QString());
}
