/*
 * Exercises the transitions at the two edges of video and image elements, reached through the
 * element's transition controller: slot 0 is the start, slot 1 the end. A placed transition
 * follows its edge, so cuts, trims, speed changes and freeze frames are checked by the ranges that
 * result. Undo data for freeze frames is a pair of lengths, one for each slot, filled by the
 * insert and remove calls and used by the reapply calls. The last tests cover mouse hits and
 * grabs, then drop previews, which are kept apart from the placed transitions until they are
 * committed or cleared.
 */
#include "ModelFixtures.h"

#include "model/CAudioInfo.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTVideo.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/DragImageInfo.h"

#include <gtest/gtest.h>
#include <json/json.h>

namespace {

std::shared_ptr<CTVideo> addVideo(DocumentFixture& f, double b, double e, double mediaLength = 20)
{
    auto v = CTVideo::Create(f.track, f.doc, MakeVideoInfo(mediaLength, false));
    v->SetBeginTime(b);
    v->SetEndTime(e);
    v->SetSourceEnd(e - b);
    f.track->AddChild(v);
    return v;
}

std::shared_ptr<CTImage> addWiredImage(DocumentFixture& f, double b, double e)
{
    auto image = CTImage::Create(f.track, f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    image->SetBeginTime(b);
    image->SetEndTime(e);
    f.track->AddChild(image);
    return image;
}

// The element must own a transition controller; an audio element's is null, and this dereferences
// it.
CTransitionPropertyController& transitionsOf(const CTElement& e)
{
    return *e.GetController()->GetTransitionController();
}

// The transition is set before its length because the length is laid out from the edge it sits on:
// 2 s at the end of 0..10 gives 8..10.
TransitionPtr place(const CTElement& e, int which, double length, int kind = 0)
{
    auto t = std::static_pointer_cast<CTransitionProperty>(
        CPropertyController::CreateProperty(e.GetController(), PropertyTypeId::Transition, kind));
    transitionsOf(e).SetTransition(which, t);
    t->SetDuration(length);
    return t;
}

// The placed transitions' ranges, absent ones as {-1, -1}.
std::pair<std::pair<double, double>, std::pair<double, double>> rangesOf(const CTElement& e)
{
    auto range = [&](int which) {
        TransitionPtr t = transitionsOf(e).GetTransition(which);
        return t ? std::make_pair(t->GetBeginTime(), t->GetEndTime()) : std::make_pair(-1.0, -1.0);
    };
    return {range(0), range(1)};
}

void expectRanges(const CTElement& e, std::pair<double, double> start, std::pair<double, double> end)
{
    const auto r = rangesOf(e);
    EXPECT_NEAR(r.first.first, start.first, 1e-6);
    EXPECT_NEAR(r.first.second, start.second, 1e-6);
    EXPECT_NEAR(r.second.first, end.first, 1e-6);
    EXPECT_NEAR(r.second.second, end.second, 1e-6);
}

constexpr std::pair<double, double> kNone{-1, -1};

// A freeze frame [b, e] added to the element as the freeze-frame command
// does; what the rows and animations report is dropped.
std::shared_ptr<CFreezeFrameProperty> insertFreeze(const CTElement& v, double b, double e,
                                                   TransitionDurations& durations)
{
    CPropertyController* c = v.GetController();
    auto freeze = std::static_pointer_cast<CFreezeFrameProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::FreezeFrame));
    freeze->SetTimes(b, e);
    // The record joins the freeze-frame controller before the element is stretched, the same order
    // that the redo below follows.
    c->GetFreezeFrameController()->AddFreezeFrame(freeze);
    std::vector<LayerPropertyPtr> removedRows, addedRows;
    std::vector<PropertyPtr> removed, added;
    c->InsertFreezeFrame(*freeze, removedRows, addedRows, removed, added, durations);
    return freeze;
}

} // namespace

TEST(ElementTransitions, OnlyPictureKindsOwnAControllerThatFollowsCopiesAndTheFile)
{
    DocumentFixture f;
    auto v = addVideo(f, 0, 10);
    auto image = addWiredImage(f, 12, 15);
    auto sound = CTAudio::Create(f.track, f.doc, std::make_shared<CAudioInfo>());
    EXPECT_NE(v->GetController()->GetTransitionController(), nullptr);
    EXPECT_NE(image->GetController()->GetTransitionController(), nullptr);
    EXPECT_EQ(sound->GetController()->GetTransitionController(), nullptr);
    EXPECT_EQ(CTransitionPropertyController::Of(v.get()), v->GetController()->GetTransitionController());
    sound->GetController()->RemoveTransition(0); // nothing to remove, no crash

    place(*v, 0, 1);
    TransitionPtr end = place(*v, 1, 2, 5);
    end->Select(1);
    std::vector<std::shared_ptr<CPropertyBase>> selected, panel;
    v->CollectTransitions(selected, 1);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], end);
    v->GetController()->CollectPanelProperties(panel);
    EXPECT_EQ(std::count(panel.begin(), panel.end(), end), 1);
    v->GetController()->SelectAllProperties(false);
    EXPECT_FALSE(end->IsSelected());

    // A clone gets transitions of its own, placed against its own edges.
    ElementPtr copy = v->Clone();
    ASSERT_NE(transitionsOf(*copy).GetTransition(1), end);
    // The copy moves from 0 to 20 and its transitions with it, while the original's stay put;
    // shared objects would move both.
    copy->MoveTo(20);
    expectRanges(*copy, {20, 21}, {28, 30});
    expectRanges(*v, {0, 1}, {8, 10});

    // Generation 5 round trip, and an older project's relative frame times.
    Json::Value object;
    v->WriteJson(object, false);
    ASSERT_EQ(object["attributesTransitions"].size(), 2u);
    auto read = CTVideo::Create(f.track, f.doc, MakeVideoInfo(20, false));
    read->ReadJson(object);
    expectRanges(*read, {0, 1}, {8, 10});
    EXPECT_EQ(transitionsOf(*read).GetTransition(1)->GetKind(), 5);
    EXPECT_FALSE(transitionsOf(*read).GetTransition(1)->IsPreview());

    Json::Value older;
    // Times are in frames at 30 per second. The element begins at 60 and lasts 90, so it covers
    // 2..5 s. The transition's 60..90 counts from the element's begin: 2 + 2 = 4 to 2 + 3 = 5.
    // Direction 1 puts it at the end, and the connection key makes it connected.
    Json::Reader().parse(R"({"begintimestamp":60,"duration":90,"attributesTransitions":[
        {"type":3,"direction":1,"begintimestamp":60,"endtimestamp":90,"connectionkey":"k"}]})",
                         older);
    auto image4 = CTImage::Create(f.track, f.doc, MakeMedia("/m/b.png", 0, MediaKind::Image));
    image4->ReadJsonV4(older);
    expectRanges(*image4, kNone, {4, 5});
    EXPECT_TRUE(transitionsOf(*image4).GetTransition(1)->IsConnected());
}

TEST(ElementTransitions, CutAndSplitEdgesLoseTheirTransitions)
{
    DocumentFixture f;
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind ? "image" : "video");
        ElementPtr e = kind ? ElementPtr(addWiredImage(f, 0, 10)) : ElementPtr(addVideo(f, 0, 10));
        place(*e, 0, 1);
        place(*e, 1, 1.5);

        ElementList split;
        // The pieces are 0..4 and 4..10. The edges made by the split get no transition, and the
        // outer edges keep theirs.
        e->SplitAt(split, 4);
        ASSERT_EQ(split.size(), 2u);
        expectRanges(*split[0], {0, 1}, kNone);
        expectRanges(*split[1], kNone, {8.5, 10});

        ElementList cut;
        // Taking out 3..5 moves the later piece from 5..10 to 3..8, so its 1.5 s end transition
        // runs from 6.5 to 8.
        e->CutRange({3, 5}, cut);
        ASSERT_EQ(cut.size(), 2u);
        expectRanges(*cut[0], {0, 1}, kNone);
        // The later piece closed the gap: its end transition went with it.
        expectRanges(*cut[1], kNone, {6.5, 8});

        ElementList head;
        // A cut from the element's begin leaves one piece, 2..10 moved to 0..8. Its start edge is
        // new, so the start transition is gone.
        e->CutRange({0, 2}, head);
        ASSERT_EQ(head.size(), 1u);
        expectRanges(*head[0], kNone, {6.5, 8});

        // Copies stay where their range lies, with no gap to close, so the copy of 4..10 still
        // ends its transition at 10. A range takes a transition along when it reaches that edge of
        // the element.
        expectRanges(*e->CopyRange({4, 6}), kNone, kNone);
        expectRanges(*e->CopyRange({0, 6}), {0, 1}, kNone);
        expectRanges(*e->CopyRange({4, 10}), kNone, {8.5, 10});
        // The element itself keeps both.
        expectRanges(*e, {0, 1}, {8.5, 10});
        // Frees 0..10 on the track for the image of the next pass.
        f.track->RemoveChild(e);
    }
}

TEST(ElementTransitions, ShorteningStopsWhereTheTransitionsMeet)
{
    struct Case {
        bool video;
        bool left;
        double begin, end; // expected after dragging far inwards
    };
    // Image: the transitions' summed length; video: one frame more.
    const Case cases[] = {{false, true, 8, 10}, {false, false, 0, 2},
                          {true, true, 8 - 1 / 30.0, 10}, {true, false, 0, 2 + 1 / 30.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.video ? "video " : "image ") << (c.left ? "left" : "right"));
        DocumentFixture f;
        ElementPtr e = c.video ? ElementPtr(addVideo(f, 0, 10)) : ElementPtr(addWiredImage(f, 0, 10));
        place(*e, 0, 1);
        place(*e, 1, 1);
        f.doc->Layout(f.viewer.client);
        const TRect r = e->GetRect();
        const int y = (r.top + r.bottom) / 2;
        // The drag gets a point but no edge, so this hit must come first to choose it. Two seconds
        // of transitions then hold the image's left edge at 8 or its right edge at 2, however far
        // the mouse goes.
        ASSERT_TRUE(e->HitTrimHandle(QPoint(c.left ? r.left + 1 : r.right - 2, y)));
        EXPECT_TRUE(e->DragTrimHandle(QPoint(c.left ? r.right - 1 : r.left + 1, y)));
        EXPECT_NEAR(e->GetBeginTime(), c.begin, 1e-6);
        EXPECT_NEAR(e->GetEndTime(), c.end, 1e-6);
        // Both transitions still fit side by side.
        const auto ranges = rangesOf(*e);
        EXPECT_LE(ranges.first.second, ranges.second.first + 1e-6);
    }

    // Without transitions an image keeps a frame.
    DocumentFixture f;
    auto image = addWiredImage(f, 0, 10);
    f.doc->Layout(f.viewer.client);
    const TRect r = image->GetRect();
    ASSERT_TRUE(image->HitTrimHandle(QPoint(r.right - 2, (r.top + r.bottom) / 2)));
    image->DragTrimHandle(QPoint(r.left - 50, (r.top + r.bottom) / 2));
    EXPECT_NEAR(image->GetEndTime(), 1 / 30.0, 1e-6);
}

TEST(ElementTransitions, ClipSpeedDragIsCappedByTheTransitions)
{
    struct Case {
        double start, end; // transition lengths, 0 for none
        // Highest speed, the 4 s divided by the shortest length allowed: 4 * 30 = 120 for one
        // frame, 4 / 1 = 4 for one second, and with transitions of 1 and 0.5 s, 4 / (0.5 + 2) =
        // 1.6.
        double maximum;
    };
    // 4 s of media at 30 fps: one frame without transitions; one second
    // with one; with two, the cap keeps |d2 - d1| + 2 seconds.
    const Case cases[] = {{0, 0, 120}, {1, 0, 4}, {0, 0.5, 4}, {1, 0.5, 4 / 2.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.end);
        DocumentFixture f;
        auto v = addVideo(f, 0, 4);
        if (c.start > 0)
            place(*v, 0, c.start);
        if (c.end > 0)
            place(*v, 1, c.end);
        auto speed = std::dynamic_pointer_cast<CClipSpeedProperty>(
            CPropertyController::CreateProperty(v->GetController(), PropertyTypeId::ClipSpeed));
        speed->SetTimes(0, 4);
        v->GetController()->AddLayerProperty(speed);
        // The row is 400 pixels for 4 s, so the drag to x = 1 asks for about 0.01 s, or speed 400.
        // That is above the highest cap, 120, so the cap decides in each case.
        speed->Layout(TRect(0, 100, 400, 117));
        // Stores each transition's length as its drag anchor, which the loop below confirms. It
        // has to come before the drag, which may change the lengths.
        speed->ResetDragAnchor();
        for (int which = 0; which < 2; ++which)
            if (TransitionPtr t = transitionsOf(*v).GetTransition(which)) {
                EXPECT_DOUBLE_EQ(t->GetDragAnchor(), t->GetLength());
            }
        speed->SetDragMode(2);
        speed->DragEdge(1);
        EXPECT_NEAR(speed->GetSpeed(), c.maximum, 0.05 * c.maximum);
        EXPECT_NEAR(v->GetEndTime(), 4 / speed->GetSpeed(), 1 / 30.0);
        // The transitions stay inside the sped-up element.
        const auto r = rangesOf(*v);
        if (c.start > 0) {
            EXPECT_LE(r.first.second, v->GetEndTime() + 1e-6);
        }
        if (c.end > 0) {
            EXPECT_GE(r.second.first, v->GetBeginTime() - 1e-6);
        }
    }
}

TEST(ElementTransitions, FreezeFramesKeepTheTransitionsOffTheStillRangeAndUndo)
{
    DocumentFixture f;
    auto v = addVideo(f, 0, 10);
    place(*v, 0, 2);
    place(*v, 1, 2);
    CPropertyController* c = v->GetController();
    // Inside the end transition, 1 s after its begin.
    TransitionDurations durations{};
    auto freeze = insertFreeze(*v, 9, 12, durations);
    // The still range 9..12 adds 3 s, so the element ends at 13. The end transition was 8..10; it
    // now starts where the still range ends, at 12, and drops from 2 s to 1. durations holds the
    // lengths from before.
    EXPECT_NEAR(v->GetEndTime(), 13, 1e-6);
    expectRanges(*v, {0, 2}, {12, 13});
    EXPECT_DOUBLE_EQ(durations[0], 2);
    EXPECT_DOUBLE_EQ(durations[1], 2);

    // Undo and redo swap the lengths with the record.
    c->GetFreezeFrameController()->RemoveFreezeFrame(freeze);
    // True undoes the insert. The old lengths go back and the shortened ones stay in durations,
    // ready for the call with false. Undo and redo therefore have to alternate on the same array,
    // and the record leaves or joins its controller first.
    c->ReapplyFreezeFrameInsert(*freeze, durations, true);
    EXPECT_NEAR(v->GetEndTime(), 10, 1e-6);
    expectRanges(*v, {0, 2}, {8, 10});
    c->GetFreezeFrameController()->AddFreezeFrame(freeze);
    c->ReapplyFreezeFrameInsert(*freeze, durations, false);
    expectRanges(*v, {0, 2}, {12, 13});

    // Removing it again: the transition began where the still range ended,
    // so it keeps its length.
    c->GetFreezeFrameController()->RemoveFreezeFrame(freeze);
    std::vector<LayerPropertyPtr> removedRows, addedRows;
    std::vector<PropertyPtr> removed, added;
    TransitionDurations removal{};
    // This is a new edit, not an undo, so it gets its own array. The 3 s go, 12..13 moves to
    // 9..10, and the 1 s length stays, although it was 2 s before the insert.
    c->RemoveFreezeFrame(*freeze, removedRows, addedRows, removed, added, removal);
    EXPECT_NEAR(v->GetEndTime(), 10, 1e-6);
    expectRanges(*v, {0, 2}, {9, 10});
    EXPECT_DOUBLE_EQ(removal[1], 1);

    // A freeze frame inside the start transition cuts it short, and one at
    // the element's very begin leaves it a frame rather than nothing.
    struct StartCase {
        double at, end;
    };
    for (const StartCase& s : {StartCase{1, 1}, StartCase{0, 1 / 30.0}}) {
        SCOPED_TRACE(s.at);
        DocumentFixture g;
        auto w = addVideo(g, 0, 10);
        place(*w, 0, 2);
        TransitionDurations d{};
        insertFreeze(*w, s.at, s.at + 1, d);
        expectRanges(*w, {0, s.end}, kNone);
    }
}

TEST(ElementTransitions, RemovingEveryFreezeFrameGivesTheTransitionsTheirStretchBack)
{
    DocumentFixture f;
    auto v = addVideo(f, 0, 10);
    CPropertyController* c = v->GetController();
    std::vector<std::shared_ptr<CFreezeFrameProperty>> frames;
    // The second time already counts the second inserted first, so the still ranges are 2..3 and
    // 6..7 on the stretched element.
    for (double at : {2.0, 6.0}) {
        TransitionDurations d{};
        frames.push_back(insertFreeze(*v, at, at + 1, d));
    }
    ASSERT_NEAR(v->GetEndTime(), 12, 1e-6);
    // An end transition placed over the second still range's end.
    place(*v, 1, 5.5);
    for (const auto& freeze : frames)
        c->GetFreezeFrameController()->RemoveFreezeFrame(freeze);
    std::vector<LayerPropertyPtr> removedRows, addedRows;
    std::vector<PropertyPtr> removed, added;
    TransitionDurations durations{};
    c->RemoveAllFreezeFrames(frames, removedRows, addedRows, removed, added, durations);
    EXPECT_NEAR(v->GetEndTime(), 10, 1e-6);
    // Its begin (6.5) lay inside the second range: 1 s of the first and
    // 0.5 s of the second are taken off.
    expectRanges(*v, kNone, {5, 10});
    EXPECT_DOUBLE_EQ(durations[1], 5.5);
    // True is undo here as well. The ranges come from frames, since the controller no longer lists
    // them, and the saved 5.5 s puts the transition back to 6.5..12.
    c->ReapplyRemoveAllFreezeFrames(frames, durations, true);
    EXPECT_NEAR(v->GetEndTime(), 12, 1e-6);
    expectRanges(*v, kNone, {6.5, 12});
}

namespace {
// Takes the place of the view and keeps what elements last asked of it, so a test can read it
// back. buttonDown works the other way: the test sets it and the code under test reads it.
class TransitionViewer : public FakeViewer {
public:
    void SetDragMode(int mode) override { dragMode = mode; }
    void SetTransitionUnderEdit(const std::shared_ptr<CTransitionProperty>& t, bool r) override
    {
        underEdit = t;
        resize = r;
    }
    QPoint GetButtonDownPoint() const override { return buttonDown; }
    void ShowTip(const QString& text, QPoint) override { tip = text; }
    void ShowTransitionContextMenu() override { menu = "transition"; }
    void ShowElementContextMenu() override { menu = "element"; }
    void ShowAnimationContextMenu() override { menu = "animation"; }

    int dragMode = 0;
    std::shared_ptr<CTransitionProperty> underEdit;
    bool resize = false;
    QPoint buttonDown;
    QString tip;
    std::string menu;
};
} // namespace

TEST(ElementTransitions, MouseFindsSelectsAndGrabsTransitions)
{
    DocumentFixture f;
    TransitionViewer viewer;
    f.doc->SetViewer(&viewer);
    f.doc->StopWaveformService();
    auto a = addWiredImage(f, 1, 4);
    auto b = addVideo(f, 4, 7);
    TransitionPtr out = place(*a, 1, 1, 2);
    TransitionPtr in = place(*b, 0, 1, 2);
    // The clips touch at 4 and the transitions meet there: out on 3..4, in on 4..5. Marked
    // connected on both sides, they form the pair for which a press also selects the neighbour.
    out->SetConnected(1);
    in->SetConnected(1);
    f.doc->Layout(viewer.client);
    const int y = (a->GetBodyRect().top + a->GetBodyRect().bottom) / 2;
    const TRect bar = out->GetBarRect();
    // One second is 100 pixels here, which the points below rely on: 40 in from the right is clear
    // of the grip, 3 in from the left is on it, and 100 from the element's left is still 100 short
    // of the bar.
    ASSERT_EQ(bar.Width(), 100);
    const QPoint onBar(bar.right - 40, y), onGrip(bar.left + 3, y), onBody(a->GetRect().left + 100, y);

    struct HitCase {
        QPoint at;
        bool transition;
        int cursorKind;
    };
    for (const HitCase& c : {HitCase{onBar, true, 0}, HitCase{onGrip, true, 2}, HitCase{onBody, false, 0}}) {
        CursorHitInfo hit;
        a->GetCursorHit(c.at, hit);
        EXPECT_EQ(hit.transition == out, c.transition) << c.at.x();
        EXPECT_EQ(hit.cursorKind, c.cursorKind) << c.at.x();
    }

    // The grip starts a resize and shows the length.
    ASSERT_TRUE(a->OnLButtonDown(0, onGrip));
    EXPECT_EQ(viewer.underEdit, out);
    EXPECT_TRUE(viewer.resize);
    EXPECT_EQ(viewer.dragMode, 2);
    EXPECT_EQ(viewer.tip, QStringLiteral("0:00:01;00"));
    EXPECT_TRUE(out->IsSelected());
    EXPECT_TRUE(b->IsSelected()); // the element the transition joins
    EXPECT_FALSE(a->IsSelected());

    // A click on the bar: under edit without resizing, selected at button-up
    // when the mouse did not move.
    f.doc->Select(0);
    out->Select(0);
    viewer.dragMode = 0;
    ASSERT_TRUE(a->OnLButtonDown(0, onBar));
    EXPECT_EQ(viewer.underEdit, out);
    EXPECT_FALSE(viewer.resize);
    EXPECT_EQ(viewer.dragMode, 0);
    EXPECT_FALSE(out->IsSelected());
    // The same spot as onBar in the viewer's coordinates: the scroll offset is taken out and the
    // fixed 46 added. A different point would count as a moved mouse, and the button-up would not
    // select.
    viewer.buttonDown = QPoint(onBar.x() - f.doc->GetScrollX(), onBar.y() - f.doc->GetScrollY() + 46);
    EXPECT_TRUE(a->OnLButtonUp(0, onBar));
    EXPECT_TRUE(out->IsSelected());

    // The right button selects it and shows its menu; the video's start
    // transition behaves the same.
    f.doc->Select(0);
    a->GetController()->SelectAllProperties(false);
    EXPECT_TRUE(b->OnRButtonDown(0, QPoint(in->GetBarRect().left + 40, y)));
    EXPECT_TRUE(in->IsSelected());
    EXPECT_TRUE(a->IsSelected());
    b->OnRButtonUp(0, QPoint(in->GetBarRect().left + 40, y));
    EXPECT_EQ(viewer.menu, "transition");
    a->OnRButtonUp(0, onBody);
    EXPECT_EQ(viewer.menu, "element");

    // A trim handle wins over the transition under it.
    CursorHitInfo edge;
    const TRect r = a->GetRect();
    // This point lies on the trim handle and on the bar, which ends at the same edge. Cursor kind
    // 2 is also the grip's answer, so the empty transition is what tells the two apart.
    a->GetCursorHit(QPoint(r.right - 1, y), edge);
    EXPECT_EQ(edge.cursorKind, 2);
    EXPECT_EQ(edge.transition, nullptr);
}

TEST(ElementTransitions, DropPreviewsProposeCrossPairsWithinTheRoomLeft)
{
    DocumentFixture f;
    auto a = addVideo(f, 0, 3);
    auto b = addWiredImage(f, 3, 5);
    auto c = addVideo(f, 5, 8);
    auto previewRange = [](const CTElement& e, int which) {
        TransitionPtr t = transitionsOf(e).GetPreview(which);
        return t ? std::make_pair(t->GetBeginTime(), t->GetEndTime()) : kNone;
    };

    // Half the requested length on each side of the cut, connected.
    transitionsOf(*b).PreviewAtStart(4, 2);
    EXPECT_EQ(previewRange(*b, 0), std::make_pair(3.0, 4.0));
    EXPECT_EQ(previewRange(*a, 1), std::make_pair(2.0, 3.0));
    EXPECT_TRUE(transitionsOf(*a).GetPreview(1)->IsConnected());
    EXPECT_TRUE(transitionsOf(*b).GetPreview(0)->IsPreview());
    // The proposal left a half on both elements, so both have to be cleared before the next one.
    a->ClearDropPreview(LibraryDragKind::Transition, 0, nullptr);
    b->ClearDropPreview(LibraryDragKind::Transition, 0, nullptr);
    EXPECT_FALSE(transitionsOf(*b).GetPreview(0));

    // A neighbour with its own end transition gets no half: the preview
    // keeps to its element, less the element's other transition.
    place(*a, 1, 0.5);
    place(*b, 1, 0.5);
    // The end of a is taken, so b gets the whole 2 s rather than half: 3..5, cut back to 4.5 where
    // b's own end transition begins.
    transitionsOf(*b).PreviewAtStart(4, 2);
    EXPECT_EQ(previewRange(*b, 0), std::make_pair(3.0, 4.5));
    EXPECT_FALSE(transitionsOf(*b).GetPreview(0)->IsConnected());
    b->ClearDropPreview(LibraryDragKind::Transition, 0, nullptr);

    // An end transition covering the element is only replaced.
    place(*b, 1, 2);
    // The 2 s end transition fills 3..5 and leaves no room at the start. The preview therefore
    // goes to the end slot with the same range.
    transitionsOf(*b).PreviewAtStart(4, 2);
    EXPECT_EQ(previewRange(*b, 0), kNone);
    EXPECT_EQ(previewRange(*b, 1), std::make_pair(3.0, 5.0));

    // Committing hands over the previews with what they replace.
    std::vector<TransitionPtr> replaced, added;
    TransitionPtr covering = transitionsOf(*b).GetTransition(1);
    transitionsOf(*b).CommitDropPreviews(replaced, added);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(replaced[0], covering);
    EXPECT_FALSE(added[0]->IsPreview());
    EXPECT_FALSE(transitionsOf(*b).GetPreview(1));
}

TEST(ElementTransitions, OverlappingPreviewsOfAShortClipAreMadeToMeet)
{
    DocumentFixture f;
    auto a = addVideo(f, 0, 3);
    auto b = addWiredImage(f, 3, 5);
    auto c = addVideo(f, 5, 8);
    // Half of 3 s on each side of a cut is 1.5, so the previews on 3..5 are 3..4.5 and 3.5..5.
    // They share one second until they are reconciled.
    transitionsOf(*b).PreviewAtBothEnds(1, 3);
    ASSERT_TRUE(transitionsOf(*b).GetPreview(0) && transitionsOf(*b).GetPreview(1));
    EXPECT_NEAR(transitionsOf(*b).GetPreview(0)->GetEndTime(), 4.5, 1e-9);
    EXPECT_NEAR(transitionsOf(*b).GetPreview(1)->GetBeginTime(), 3.5, 1e-9);
    // The start keeps its 1.5 s and the end gives way to 4.5..5. Its connected half on the next
    // clip is cut to the same 0.5 s, while the half on the clip before keeps its length.
    transitionsOf(*b).ReconcileDropPreviews();
    TransitionPtr end = transitionsOf(*b).GetPreview(1);
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->GetBeginTime(), 4.5, 1e-9);
    EXPECT_TRUE(end->IsConnected());
    // The next clip's half follows.
    TransitionPtr next = transitionsOf(*c).GetPreview(0);
    ASSERT_TRUE(next);
    EXPECT_NEAR(next->GetLength(), 0.5, 1e-9);
    EXPECT_NEAR(transitionsOf(*a).GetPreview(1)->GetLength(), 1.5, 1e-9);
}
