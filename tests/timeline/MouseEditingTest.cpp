/*
 * Drives the track viewer with synthetic mouse and key events and checks what they do to clip
 * times, selection, scroll offsets, menus and the undo history. MouseFixture puts two clips on a
 * track and keeps the project's JSON text from before the gesture; CheckUndoRedo then counts the
 * history entries and compares the project after an undo and a redo with the saved texts.
 * BarFixture adds a video with animation or property bars on top of that. The command history is
 * one object shared by the whole process, so the fixture empties it first. A test that changes the
 * project during its setup has to take the saved text again before the gesture starts.
 */
#include "TrackViewerFixture.h"

#include "commands/CCommandHistory.h"
#include "commands/EnvelopeCommands.h"
#include "document/CElementFactory.h"
#include "model/ModelFixtures.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CClipSpeedProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/CAudioInfo.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTAudio.h"
#include "model/CMediaInfo.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/controllers/MediaTrim.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CTransitionProperty.h"
#include "timeline/CDragMoveData.h"

#include <QTest>
#include <functional>
#include <cmath>
#include <gtest/gtest.h>
#include <json/json.h>

namespace {

// A clip with the media elements' mouse protocol and no bars of its own.
class MouseClip : public CTMedia {
public:
    MouseClip(const ContainerPtr& parent, const DocumentPtr& document, MediaInfoPtr media)
        : CTMedia(parent, document, std::move(media))
    {
        SetTypeCode(ElementTypeCode::Video);
        SetController(std::make_unique<CPropertyController>(this));
    }
    bool HasFreeDuration() const override { return true; }
    bool OnLButtonDown(int keys, QPoint p) override { return MediaElementMouse::OnLButtonDown(*this, kind, keys, p); }
    bool OnLButtonUp(int keys, QPoint p) override { return MediaElementMouse::OnLButtonUp(*this, kind, keys, p); }
    bool OnRButtonUp(int keys, QPoint p) override { return MediaElementMouse::OnRButtonUp(*this, kind, keys, p); }
    bool DragTrimHandle(QPoint p) override { return MediaTrim::DragTrimHandle(*this, p, 100, false); }
    void Draw(QPainter& dc, QPoint origin) override { DrawBody(dc, origin); }

    MediaElementMouse::Kind kind;
};

// Turns the whole document into text, so that two states of the project can be kept and compared
// after the document itself has changed.
std::string MouseProjectJson(const CTDocument& doc)
{
    Json::Value root;
    doc.WriteJson(root, false);
    return root.toStyledString();
}

// Equal projects, numbers within 1e-9: the move command's undo puts an end
// back as begin + length, which may differ from the stored end in the last bit.
bool SameValue(const Json::Value& a, const Json::Value& b)
{
    // Numbers are tested before the types are, so a 1 stored as an integer equals a 1.0 stored as
    // a real.
    if (a.isNumeric() && b.isNumeric())
        return std::fabs(a.asDouble() - b.asDouble()) < 1e-9;
    // The equal size is also what lets the object loop below look in one direction only: with the
    // same number of members, and each name of a found in b, b can hold no extra one.
    if (a.type() != b.type() || a.size() != b.size())
        return false;
    if (a.isArray()) {
        for (Json::ArrayIndex i = 0; i < a.size(); ++i)
            if (!SameValue(a[i], b[i]))
                return false;
        return true;
    }
    if (a.isObject()) {
        for (const std::string& key : a.getMemberNames())
            if (!b.isMember(key) || !SameValue(a[key], b[key]))
                return false;
        return true;
    }
    // What is left here are strings, booleans and nulls, which have to match exactly.
    return a == b;
}

// Text that does not parse makes the result false, even when both strings are the same.
bool SameProject(const std::string& a, const std::string& b)
{
    Json::Value va, vb;
    Json::Reader reader;
    return reader.parse(a, va) && reader.parse(b, vb) && SameValue(va, vb);
}

// Two clips on one track at 100 pixels a second and 30 frames per second.
struct MouseFixture : TrackViewerFixture {
    MouseFixture() : TrackViewerFixture(1, QSize(1000, 400)), rate(64)
    {
        // This zoom gives the 100 pixels a second on which the pixel distances in the tests are
        // based, so a drag of 50 pixels is half a second.
        window->GetTimeline()->SetZoomLevel(nullptr, 88, 0.0);
        // The history outlives each test. Without this, entries of an earlier test would be
        // counted by CheckUndoRedo.
        CCommandHistory::GetInstance().ClearUndoList();
        CCommandHistory::GetInstance().ClearRedoList();
        // The clips cover 1 to 2 s and 3 to 4 s, which is x = 100 to 200 and 300 to 400 while the
        // view is not scrolled. The second of space between them leaves room for moves and trims.
        a = Add(1.0, 2.0);
        b = Add(3.0, 4.0);
        doc->ApplyDefaultDuration();
        window->Layout();
        doc->UpdateMarkerPositions();
        // Taken last, when durations and positions are settled. Any later change to the project
        // that is not part of the gesture would make the comparison after the undo fail.
        before = MouseProjectJson(*doc);
    }
    // Puts a clip on the first test track whose source range is as long as its place on the
    // timeline. It does not lay out the window; the constructor does that once both clips are in.
    std::shared_ptr<MouseClip> Add(double begin, double end)
    {
        TrackPtr track = doc->GetTrack(1);
        auto media = std::make_shared<CMediaInfo>();
        // The name carries the begin in whole seconds, so the two clips refer to different files:
        // clip1.mp4 and clip3.mp4.
        media->fullPath = QStringLiteral("/media/clip%1.mp4").arg(int(begin));
        media->state = MediaState::Decoded;
        media->SetDuration(100);
        auto clip = std::make_shared<MouseClip>(track, doc, media);
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        clip->SetSourceBegin(0);
        clip->SetSourceEnd(end - begin);
        track->AddChild(clip);
        return clip;
    }
    // The client point at a fraction of a clip's body, away from its trim handles.
    QPoint On(const ElementPtr& e, double at = 0.5) const
    {
        const TRect r = e->GetViewRect();
        return QPoint(r.left + int(r.Width() * at), (r.top + r.bottom) / 2);
    }
    void Press(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mousePress(window.get(), Qt::LeftButton, m, p); }
    void Release(QPoint p, Qt::KeyboardModifiers m = {}) { QTest::mouseRelease(window.get(), Qt::LeftButton, m, p); }
    // The event is built by hand because QTest::mouseMove for widgets takes neither buttons nor
    // modifiers. A drag needs the left button in the held buttons, while the button that caused
    // the event is none, as Qt has it for moves.
    void DragTo(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(window->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(window.get(), &e);
    }
    // The playhead and the range are view state that undo leaves alone;
    // without markers they are left out of the comparison.
    void CheckUndoRedo(int entries, bool markers = true)
    {
        auto& history = CCommandHistory::GetInstance();
        // An ASSERT leaves only this function, not the calling test, and keeps a wrong count from
        // leading to an undo of something else.
        ASSERT_EQ(history.UndoCount(), entries);
        if (!entries)
            return;
        auto project = [&] { return markers ? MouseProjectJson(*doc) : WithoutMarkers(MouseProjectJson(*doc)); };
        const std::string from = markers ? before : WithoutMarkers(before);
        // Read before the undo, since the redo has to bring back exactly this state.
        const std::string after = project();
        history.Undo();
        EXPECT_TRUE(SameProject(project(), from)) << "undo gives back the project from before";
        history.Redo();
        EXPECT_TRUE(SameProject(project(), after)) << "redo gives back the project from after";
    }
    // Drops the playhead and both range ends from the timeline object and writes the rest out
    // again. Both sides of a comparison have to go through it, because it also formats the text
    // anew.
    static std::string WithoutMarkers(const std::string& json)
    {
        Json::Value root;
        Json::Reader().parse(json, root);
        for (const char* key : {"playhead", "leftselection", "rightselection"})
            root["timeline"].removeMember(key);
        return root.toStyledString();
    }

    // A transition of kind 2 at one end of a clip that takes the mouse on
    // its transitions; the project from before is taken again.
    TransitionPtr Place(const std::shared_ptr<MouseClip>& e, int which, double length)
    {
        // Without this flag the clip's mouse code would not be asked to handle its transitions,
        // and a press on one would not reach it as such.
        e->kind.transitions = true;
        auto t = std::static_pointer_cast<CTransitionProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::Transition, 2));
        CTransitionPropertyController::Of(e.get())->SetTransition(which, t);
        t->SetDuration(length);
        window->Layout();
        // The transition belongs to the state that an undo must return to, so the saved text has
        // to include it. A test that changes more after this call takes the text once more.
        before = MouseProjectJson(*doc);
        return t;
    }

    ScopedFrameRate rate;
    std::shared_ptr<MouseClip> a, b;
    std::string before;
};

// A Control press on a selected clip cannot deselect it at once, because it may be the start of a
// drag. The two blocks show both outcomes: a release in place deselects, a drag keeps the
// selection and moves the clip.
TEST(MouseEditing, ControlClickDeselectsButNotAfterADrag)
{
    {
        MouseFixture f;
        f.a->Select(1);
        f.Press(f.On(f.a), Qt::ControlModifier);
        f.Release(f.On(f.a), Qt::ControlModifier);
        EXPECT_FALSE(f.a->IsSelected());
        f.CheckUndoRedo(0);
    }
    {
        MouseFixture f;
        f.a->Select(1);
        f.Press(f.On(f.a), Qt::ControlModifier);
        f.DragTo(f.On(f.a) + QPoint(50, 0), Qt::ControlModifier);
        f.Release(f.On(f.a), Qt::ControlModifier);
        EXPECT_TRUE(f.a->IsSelected());
        // 50 pixels are 0.5 s, so the begin goes from 1.0 to 1.5.
        EXPECT_NEAR(f.a->GetBeginTime(), 1.5, 1e-6);
        f.CheckUndoRedo(1);
    }
}

TEST(MouseEditing, PlainDragMovesTheClipAsOneCommand)
{
    MouseFixture f;
    const QPoint start = f.On(f.a);
    f.Press(start);
    EXPECT_TRUE(f.a->IsSelected());
    // Four moves, but the history must hold one entry for the whole gesture. The last offset
    // counts from the press, not from the move before: 40 pixels give 1.4 s, not the sum of all
    // four.
    for (int dx : {10, 20, 30, 40})
        f.DragTo(start + QPoint(dx, 0), Qt::ControlModifier);
    f.Release(start + QPoint(40, 0));
    EXPECT_NEAR(f.a->GetBeginTime(), 1.4, 1e-6);
    f.CheckUndoRedo(1);
}

// The hover mark dims a clip; one just moved is shown plainly under the
// pointer that let it go, and takes the mark again once the pointer has
// been elsewhere.
TEST(MouseEditing, AMovedClipIsNotDimmedUnderThePointerThatDroppedIt)
{
    MouseFixture f;
    // A move with no button held, which the window takes as hovering and not as dragging.
    auto hover = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(f.window->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(f.window.get(), &e);
    };
    const QPoint start = f.On(f.a);
    hover(start);
    ASSERT_TRUE(f.a->IsDragging()) << "hovered";
    f.Press(start);
    for (int dx : {10, 20, 30, 40})
        f.DragTo(start + QPoint(dx, 0));
    f.Release(start + QPoint(40, 0));
    ASSERT_NEAR(f.a->GetBeginTime(), 1.4, 1e-6);
    EXPECT_FALSE(f.a->IsDragging()) << "dropped";
    // The clip now covers x = 140 to 240, so this point at 180 is still on it, although not the
    // point of the release at 190.
    hover(f.On(f.a, 0.4));
    EXPECT_FALSE(f.a->IsDragging()) << "the pointer has not left it yet";
    // Going over to the other clip is what ends the exception for the moved one; the next hover on
    // it marks it again.
    hover(f.On(f.b));
    EXPECT_TRUE(f.b->IsDragging());
    EXPECT_FALSE(f.a->IsDragging());
    hover(f.On(f.a));
    EXPECT_TRUE(f.a->IsDragging()) << "hovered again after leaving";
}

TEST(MouseEditing, PressAndReleaseWithoutMovingRecordsNothing)
{
    MouseFixture f;
    f.Press(f.On(f.a));
    f.DragTo(f.On(f.a)); // an unchanged point does nothing
    f.Release(f.On(f.a));
    EXPECT_NEAR(f.a->GetBeginTime(), 1.0, 1e-9);
    f.CheckUndoRedo(0);
    // The texts have to be identical here. No undo has run, so the small tolerance of SameProject
    // is not needed.
    EXPECT_TRUE(MouseProjectJson(*f.doc) == f.before);
}

// Control does not add to the selection on empty space: the press clears both clips, and the drag
// then selects what the band touches.
TEST(MouseEditing, EmptyTrackSpaceClearsAndStartsABandEvenWithControl)
{
    MouseFixture f;
    f.a->Select(1);
    f.b->Select(1);
    const TRect row = f.doc->GetTrack(1)->GetViewRect();
    const QPoint empty(60, (row.top + row.bottom) / 2); // 0.6 s, left of both clips
    f.Press(empty, Qt::ControlModifier);
    EXPECT_FALSE(f.a->IsSelected());
    EXPECT_FALSE(f.b->IsSelected());
    // The band reaches from x = 60 to 150. That touches the first clip, which begins at 100, and
    // ends well before the second at 300.
    f.DragTo(f.On(f.a) + QPoint(0, 5), Qt::ControlModifier);
    EXPECT_FALSE(f.window->RubberBand().IsEmpty());
    EXPECT_TRUE(f.a->IsSelected());
    EXPECT_FALSE(f.b->IsSelected());
    f.Release(f.On(f.a), Qt::ControlModifier);
    EXPECT_TRUE(f.window->RubberBand().IsEmpty());
    f.CheckUndoRedo(0);
}

TEST(MouseEditing, ABandOrAMovedClipPastTheTrackAreaScrollsByTheOvershoot)
{
    // More tracks than the window shows, so the tracks can scroll down.
    TrackViewerFixture f(6, QSize(1000, 250));
    auto media = std::make_shared<CMediaInfo>();
    media->fullPath = QStringLiteral("/media/clip.mp4");
    media->state = MediaState::Decoded;
    media->SetDuration(100);
    auto clip = std::make_shared<MouseClip>(f.doc->GetTrack(1), f.doc, media);
    clip->SetBeginTime(1.0);
    clip->SetEndTime(2.0);
    clip->SetSourceBegin(0);
    clip->SetSourceEnd(1.0);
    f.doc->GetTrack(1)->AddChild(clip);
    f.doc->ApplyDefaultDuration();
    f.window->Layout();
    // If all tracks fitted into the window there would be nothing to scroll, and the checks below
    // would mean nothing.
    ASSERT_GT(f.doc->GetHeight(), f.window->GetViewRect().Height());
    const TRect view = f.window->GetViewRect();
    const TRect row = f.doc->GetTrack(1)->GetViewRect();
    auto drag = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(f.window->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                      {});
        QCoreApplication::sendEvent(f.window.get(), &e);
    };

    const QPoint empty(view.right - 5, (row.top + row.bottom) / 2);
    // The band starts at the far right of the first track, clear of the clip, so that the press
    // does not take hold of it.
    QTest::mousePress(f.window.get(), Qt::LeftButton, {}, empty);
    // 12 pixels below the view scroll the tracks by 12. Being 40 pixels from the right edge is
    // outside the margin of 30, so nothing moves sideways.
    drag(QPoint(view.right - 40, view.bottom + 12));
    EXPECT_EQ(f.doc->GetScrollY(), 12);
    EXPECT_EQ(f.headerRepaints, 1);
    EXPECT_EQ(f.doc->GetScrollX(), 0); // outside the right margin: no horizontal scroll
    // The pointer is still 12 below, and each move adds its overshoot once more: 12 + 12 = 24. At
    // a scale of 1 the right margin adds 30 - 10 = 20 pixels sideways.
    drag(QPoint(view.right - 10, view.bottom + 12));
    EXPECT_EQ(f.doc->GetScrollY(), 24);
    EXPECT_EQ(f.doc->GetScrollX(), CDpiHelper::ScaleX(30) - 10);
    // Past the top and the left the overshoot is taken off again: 24 - 4 = 20 down, and 20 - 7 =
    // 13 sideways at a scale of 1.
    drag(QPoint(-7, view.top - 4));
    EXPECT_EQ(f.doc->GetScrollY(), 20);
    EXPECT_EQ(f.doc->GetScrollX(), CDpiHelper::ScaleX(30) - 10 - 7);
    EXPECT_FALSE(f.window->RubberBand().IsEmpty());
    QTest::mouseRelease(f.window.get(), Qt::LeftButton, {}, QPoint(-7, view.top - 4));

    // A drag-moved clip scrolls the tracks the same way.
    f.doc->SetScroll(0, 0);
    f.window->SetVerticalScroll(0);
    f.window->Layout();
    const TRect body = clip->GetViewRect();
    const QPoint on((body.left + body.right) / 2, (body.top + body.bottom) / 2);
    QTest::mousePress(f.window.get(), Qt::LeftButton, {}, on);
    drag(QPoint(on.x() + 30, view.bottom + 9));
    EXPECT_EQ(f.doc->GetScrollY(), 9);
    QTest::mouseRelease(f.window.get(), Qt::LeftButton, {}, QPoint(on.x() + 30, view.bottom + 9));
}

TEST(MouseEditing, RulerPressJumpsThePlayheadAndDragsIt)
{
    MouseFixture f;
    f.Press(QPoint(251, 10)); // 2.51 s: frame 75 at 2.5 s is nearer
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 2.5, 1e-6);
    f.DragTo(QPoint(349, 10));
    // 3.49 s lies between frame 104 at 3.467 s and frame 105 at 3.5 s. The tolerance accepts frame
    // 104 and its neighbours, and the next check makes sure that the time is on a whole frame.
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 3.5 - 1.0 / 30, 0.034);
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time * 30, std::round(f.doc->GetPlayheadItem()->time * 30), 1e-6);
    f.DragTo(QPoint(-500, 10)); // never before time 0
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 0.0, 1e-9);
    f.Release(QPoint(-500, 10));
    EXPECT_FALSE(f.doc->GetPlayheadItem()->pressed);
}

TEST(MouseEditing, HandlesSwapWhenTheEndPassesTheStart)
{
    MouseFixture f;
    f.doc->GetLeftMarker()->time = 1.0;
    f.doc->GetRightMarker()->time = 3.0;
    // The playhead is put 200 pixels away from the end handle, so that the press below has only
    // that handle near it.
    f.doc->GetPlayheadItem()->time = 5.0;
    f.doc->UpdateMarkerPositions();
    const int endX = f.doc->GetRightMarker()->viewX;
    // Two pixels right of the handle's position, to show that it can be taken slightly beside its
    // exact place.
    f.Press(QPoint(endX + 2, 5));
    ASSERT_TRUE(f.doc->GetRightMarker()->pressed);
    f.DragTo(QPoint(50, 5));
    f.Release(QPoint(50, 5));
    // The dragged end has become the start, near 0.5 s less the small offset of the grab and the
    // rounding to frames. The former start at 1.0 s is now the end, so the left marker is still
    // the earlier of the two.
    EXPECT_NEAR(f.doc->GetLeftMarker()->time, 0.5 - 2.0 / 30, 0.05);
    EXPECT_NEAR(f.doc->GetRightMarker()->time, 1.0, 1e-6);
    EXPECT_LT(f.doc->GetLeftMarker()->time, f.doc->GetRightMarker()->time);
}

TEST(MouseEditing, RightClickKeepsTheRangeOnlyInsideIt)
{
    struct Case {
        int x;
        bool kept;
    };
    // At 100 pixels a second the clicks fall at 2.0, 0.5 and 4.0 s, against a range from 1.0 to
    // 3.0 s.
    for (const Case& c : {Case{200, true}, Case{50, false}, Case{400, false}}) {
        MouseFixture f;
        f.doc->GetLeftMarker()->time = 1.0;
        f.doc->GetRightMarker()->time = 3.0;
        f.doc->UpdateMarkerPositions();
        const TRect row = f.doc->GetTrack(1)->GetViewRect();
        QTest::mouseClick(f.window.get(), Qt::RightButton, {}, QPoint(c.x, (row.top + row.bottom) / 2));
        // A cleared range shows as both markers at the same time, not as markers that are gone.
        const bool kept = f.doc->GetRightMarker()->time - f.doc->GetLeftMarker()->time > 1e-6;
        EXPECT_EQ(kept, c.kept) << c.x;
    }
}

TEST(MouseEditing, DoubleClickMovesThePlayheadToTheClip)
{
    MouseFixture f;
    // The point clicked is in the middle of the clip, at 3.5 s, but the playhead goes to the
    // clip's begin at 3.0 s, and both range markers follow it there.
    QTest::mouseDClick(f.window.get(), Qt::LeftButton, {}, f.On(f.b));
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 3.0, 1e-9);
    EXPECT_NEAR(f.doc->GetLeftMarker()->time, 3.0, 1e-9);
    EXPECT_NEAR(f.doc->GetRightMarker()->time, 3.0, 1e-9);
}

TEST(MouseEditing, ADoubleClickedCaptionIsEditedAgainAndARulerPressEditsTheOneUnderThePlayhead)
{
    MouseFixture f;
    const TrackPtr track = f.doc->GetTrack(1);
    // Adds a caption the way the editor creates it. Both are placed after the two clips, at 5 and
    // 7 s, so that a click on one cannot hit anything else.
    auto captionAt = [&](double begin, double end) {
        const ElementPtr c = CElementFactory::CreateCaptionElement(f.doc, track);
        c->SetBeginTime(begin);
        c->SetEndTime(end);
        track->AddChild(c);
        return c;
    };
    const ElementPtr first = captionAt(5.0, 6.0);
    const ElementPtr second = captionAt(7.0, 8.0);
    f.window->Layout();
    // Both left their editing (as after a reopen).
    first->SetEditMode(0);
    second->SetEditMode(0);
    f.doc->Select(0);
    int started = 0;
    const CTObject* startedWith = nullptr;
    // Counts the notices that caption editing has started and keeps the element the last one
    // named. The count shows that one double click starts the editing once and not for each event
    // it consists of.
    struct Watch : CObserver {
        std::function<void(CObserverNotificationData*)> seen;
        void Notify(CObservable*, CObserverNotificationData* data) override { seen(data); }
    } watch;
    watch.seen = [&](CObserverNotificationData* data) {
        if (data->code == Notification::CaptionEditStartedSecond) {
            ++started;
            startedWith = static_cast<const CTObject*>(data->extra);
        }
    };
    f.doc->Attach(&watch);
    QTest::mouseDClick(f.window.get(), Qt::LeftButton, {}, f.On(first));
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 5.0, 1e-9);
    EXPECT_TRUE(first->IsInEditMode());
    EXPECT_TRUE(first->IsSelected());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(startedWith, first.get());

    // A press on the ruler over the second caption moves the editing there.
    const TRect r = second->GetViewRect();
    // The x is the middle of the second caption, about 7.5 s, while y = 5 lies on the ruler. The
    // press therefore moves the playhead and does not touch the caption itself.
    QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, 5));
    EXPECT_GT(f.doc->GetPlayheadItem()->time, 7.0);
    EXPECT_TRUE(second->IsInEditMode());
    EXPECT_FALSE(first->IsInEditMode());
    // The watcher is a local object that is destroyed before the fixture, so the document must let
    // go of it first.
    f.doc->Detach(&watch);
}

TEST(MouseEditing, DraggingPastTheRightEdgeScrollsAndTheLeftEdgeAtZeroDoesNot)
{
    MouseFixture f;
    f.b->Select(0);
    const QPoint start = f.On(f.a);
    f.Press(start);
    f.DragTo(QPoint(-20, start.y()), Qt::ControlModifier);
    EXPECT_EQ(f.doc->GetScrollX(), 0);
    f.DragTo(QPoint(f.window->width() - 10, start.y()), Qt::ControlModifier);
    // When a clip is moved the right margin is 45 pixels at a scale of 1, wider than the 30 used
    // for the rubber band. A pointer 10 pixels from the edge is 35 inside it, and the view scrolls
    // by that much.
    EXPECT_EQ(f.doc->GetScrollX(), CDpiHelper::ScaleX(45) - 10);
    f.Release(QPoint(f.window->width() - 10, start.y()));
    f.CheckUndoRedo(1);
}

TEST(MouseEditing, TrimsDockWithinTwelvePixelsUnlessControlIsHeld)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers keys;
        double nearEnd;
    };
    // The next clip begins at 3.0 s, and the pointer at x = 293 stands for 2.93 s. With docking
    // the end jumps to 3.0; with Control it goes to the nearest frame, since 2.93 times 30 is
    // 87.9, which rounds to 88.
    const Case cases[] = {{"docking", {}, 3.0}, {"Control", Qt::ControlModifier, 88.0 / 30}};
    for (const Case& c : cases) {
        MouseFixture f;
        const TRect r = f.a->GetViewRect();
        // Two pixels inside the clip's right edge, which is on its trim handle. The middle of the
        // body, as On gives it, would start a move.
        const QPoint handle(r.right - 2, (r.top + r.bottom) / 2);
        f.Press(handle, c.keys);
        ASSERT_TRUE(f.a->IsRightHandleGrabbed()) << c.what;
        // The end wanted about 7 pixels before the next clip's begin.
        f.DragTo(QPoint(293, handle.y()), c.keys);
        EXPECT_NEAR(f.a->GetEndTime(), c.nearEnd, 1e-6) << c.what;
        // The guide line of the point it docks to, only without Control.
        const QImage shot = f.window->grab().toImage();
        const QColor accent = themeColor(CColorScheme::TimelineAccent());
        // One check covers both cases: the pixel near the bottom of the window has the accent
        // colour exactly when Control is not held.
        EXPECT_EQ(shot.pixelColor(299, f.window->height() - 3) == accent, !(c.keys & Qt::ControlModifier)) << c.what;
        if (!(c.keys & Qt::ControlModifier)) {
            // 290 is 10 pixels from the docking point and inside the 12 pixel reach, while 270 is
            // 30 pixels away and lets go.
            f.DragTo(QPoint(290, handle.y()), c.keys); // still within reach: stays docked
            EXPECT_NEAR(f.a->GetEndTime(), 3.0, 1e-6) << c.what;
            f.DragTo(QPoint(270, handle.y()), c.keys); // pulled away: free again
            EXPECT_LT(f.a->GetEndTime(), 2.9) << c.what;
        }
        f.Release(QPoint(270, handle.y()), c.keys);
        EXPECT_FALSE(f.a->IsTrimming());
        f.CheckUndoRedo(1);
    }
}

TEST(MouseEditing, RulerDragsScrollNearTheEdgesAndKeepTheTimelineWiderThanTheItem)
{
    struct Case {
        const char* what;
        int startScroll;
        int x;
        int scroll;
    };
    // The scroll column follows from the pointer: at a scale of 1, x = 990 is 10 from the right
    // edge and scrolls by 45 - 10 = 35. At x = -20 the view goes back 20, from 100 to 80, but
    // never below 0.
    const Case cases[] = {
        {"within the right margin", 0, 990, CDpiHelper::ScaleX(45) - 10},
        {"left edge at scroll 0", 0, -20, 0},
        {"left edge with room to the left", 100, -20, 80},
        {"inside the view", 0, 500, 0},
    };
    for (const Case& c : cases) {
        MouseFixture f;
        f.doc->SetScroll(c.startScroll, 0);
        f.window->Layout();
        // The markers keep view positions, which have to be worked out again after the scroll was
        // changed by hand.
        f.doc->UpdateMarkerPositions();
        f.Press(QPoint(300, 10));
        f.DragTo(QPoint(c.x, 10));
        EXPECT_EQ(f.doc->GetScrollX(), c.scroll) << c.what;
        const CTimelineMarkerItem* playhead = f.doc->GetPlayheadItem();
        // The time comes from the pointer and the scroll before this move: -20 + 100 = 80 pixels
        // is 0.8 s. With no scroll the same pointer would give -20, which is held at 0.
        EXPECT_NEAR(playhead->time, std::max(0, c.x + c.startScroll) / 100.0, 1.0 / 30) << c.what;
        // The marker's view position must already count the new scroll, or it would be drawn
        // beside its time.
        EXPECT_EQ(playhead->viewX, f.window->TimeToPixels(playhead->time, true, 1) - c.scroll) << c.what;
        // The timeline keeps at least 90 scaled pixels to the right of the playhead, so dragging
        // it near the end makes the document wider.
        EXPECT_GE(f.doc->GetWidth(), f.window->TimeToPixels(playhead->time, true, 1) + CDpiHelper::ScaleX(90))
            << c.what;
        f.Release(QPoint(c.x, 10));
        // Moving the playhead is not a command, however far it scrolls the view.
        f.CheckUndoRedo(0);
    }
}

TEST(MouseEditing, TransitionGripDragsResizeItAsOneCommand)
{
    struct Case {
        const char* what;
        int dx;
        double length;
        int entries;
    };
    // The end transition's grip is its left edge: leftwards lengthens it.
    const Case cases[] = {{"longer", -20, 0.7, 1}, {"shorter", 20, 0.3, 1}, {"pressed only", 0, 0.5, 0}};
    for (const Case& c : cases) {
        MouseFixture f;
        const TransitionPtr t = f.Place(f.a, TransitionDirection::End, 0.5);
        const TRect bar = t->GetViewRect();
        const QPoint grip(bar.left + 3, (bar.top + bar.bottom) / 2);
        f.Press(grip);
        ASSERT_TRUE(t->IsSelected()) << c.what;
        // No move is sent for the press-only case, so what it checks is the press and release by
        // themselves.
        if (c.dx)
            f.DragTo(grip + QPoint(c.dx, 0));
        f.Release(grip + QPoint(c.dx, 0));
        EXPECT_NEAR(t->GetLength(), c.length, 1e-6) << c.what;
        EXPECT_NEAR(t->GetEndTime(), f.a->GetEndTime(), 1e-9) << c.what; // still against the clip's end
        EXPECT_NEAR(f.a->GetBeginTime(), 1.0, 1e-9) << c.what;
        f.CheckUndoRedo(c.entries);
    }
}

TEST(MouseEditing, TransitionBodyDragMovesItsClip)
{
    MouseFixture f;
    // The other clip is selected first, to show that a press on the transition replaces the
    // selection and does not drag both clips.
    f.b->Select(1);
    const TransitionPtr t = f.Place(f.a, TransitionDirection::End, 0.5);
    const TRect bar = t->GetViewRect();
    // The middle of the 50 pixel bar, clear of the grip at its left edge. A press there belongs to
    // the clip and not to the length of the transition.
    const QPoint body(bar.left + bar.Width() / 2, (bar.top + bar.bottom) / 2);
    f.Press(body);
    for (int dx : {10, 20, 30})
        f.DragTo(body + QPoint(dx, 0), Qt::ControlModifier);
    f.Release(body + QPoint(30, 0));
    // Only the transition's clip went along, following the pointer from the press.
    EXPECT_TRUE(f.a->IsSelected());
    EXPECT_FALSE(f.b->IsSelected());
    EXPECT_NEAR(f.a->GetBeginTime(), 1.3, 1e-6);
    EXPECT_NEAR(f.b->GetBeginTime(), 3.0, 1e-9);
    EXPECT_NEAR(t->GetLength(), 0.5, 1e-9);
    f.CheckUndoRedo(1);
}

TEST(MouseEditing, TrimmingAwayFromANeighbourBreaksTheTransitionPair)
{
    MouseFixture f;
    // Moves the second clip up to the end of the first, so that they meet at 2.0 s and the two
    // transitions can be a connected pair.
    f.b->SetBeginTime(2.0);
    f.b->SetEndTime(3.0);
    f.b->SetSourceEnd(1.0);
    const TransitionPtr out = f.Place(f.a, TransitionDirection::End, 0.5);
    const TransitionPtr in = f.Place(f.b, TransitionDirection::Start, 0.5);
    out->SetConnected(1);
    in->SetConnected(1);
    f.doc->ApplyDefaultDuration();
    // Place has taken the saved text already, but before the transitions were connected, so it is
    // taken again with the pair in place.
    f.before = MouseProjectJson(*f.doc);
    const TRect r = f.a->GetViewRect();
    const QPoint handle(r.right - 2, (r.top + r.bottom) / 2);
    f.Press(handle, Qt::ControlModifier);
    ASSERT_TRUE(f.a->IsRightHandleGrabbed());
    // The end is pulled back about 22 pixels, which opens a space between the clips. Control keeps
    // it from docking to the neighbour.
    f.DragTo(QPoint(178, handle.y()), Qt::ControlModifier);
    EXPECT_LT(f.a->GetEndTime(), 1.9);
    // Checked during the drag, not only when the command runs.
    EXPECT_FALSE(out->IsConnected());
    f.Release(QPoint(178, handle.y()), Qt::ControlModifier);
    f.CheckUndoRedo(1);
}

TEST(MouseEditing, VolumePointDragIsOneCommand)
{
    // A document whose envelope edits go through the real history.
    MouseFixture f;
    DocumentServices services;
    // The recorder is handed over when the document is created, which is why the fixture's own
    // document cannot be used and a new one takes its place.
    services.editRecorder = MakeEnvelopeEditRecorder();
    f.doc = CTDocument::Create(nullptr, services);
    f.doc->InitNew();
    f.doc->StopWaveformService();
    CTDocument::SetAppDocument(f.doc);
    // The window of the fixture showed the former document. The new window starts with its own
    // zoom, so that has to be set again before any pixel is worked out.
    f.MakeWindow(QSize(1000, 400));
    f.window->GetTimeline()->SetZoomLevel(nullptr, 88, 0.0);
    auto media = std::make_shared<CAudioInfo>();
    media->fullPath = QStringLiteral("/media/song.mp3");
    media->state = MediaState::Decoded;
    media->SetDuration(30);
    TrackPtr track = f.doc->GetTrack(1);
    auto sound = CTAudio::Create(track, f.doc, media);
    sound->SetBeginTime(1.0);
    sound->SetEndTime(6.0);
    sound->SetSourceEnd(5.0);
    track->AddChild(sound);
    CAudioProperty* audio = sound->GetAudioProperty();
    // Two points at the same height. The test drags the second one, which lies at 3.0 s and well
    // inside the sound's source of 5 s.
    audio->AddControlPoints({audio->MakeControlPoint(1.0, 100, 0, false), audio->MakeControlPoint(3.0, 100, 0, false)});
    sound->Select(1);
    ASSERT_TRUE(sound->HasVolumeEnvelope());
    f.doc->ApplyDefaultDuration();
    f.window->Layout();
    f.before = MouseProjectJson(*f.doc);

    const ControlPointPtr p = audio->GetControlPoints()[1];
    const TRect body = sound->GetBodyRect();
    // A point's x is measured along the source, so the source's begin is taken off and the body's
    // left edge is added to place it in the document.
    const QPoint docPoint(p->position.x() - sound->GetSourceBeginX() + body.left, p->position.y() + body.top);
    // From document to window coordinates: the scroll is taken off, and the ruler above the tracks
    // is added to y.
    const QPoint at = docPoint - QPoint(f.doc->GetScrollX(), f.doc->GetScrollY()) +
                      QPoint(0, CDpiHelper::ScaleYStep(CTrackViewer::kRulerHeight));
    const int percentBefore = p->percent;
    f.Press(at);
    ASSERT_TRUE(p->selected);
    // Further down in the body means a lower volume, so a third of its height is enough to change
    // the percentage clearly.
    const QPoint lower(at.x(), at.y() + body.Height() / 3);
    f.DragTo(lower);
    f.DragTo(lower + QPoint(0, 2));
    EXPECT_LT(p->percent, percentBefore);
    EXPECT_NEAR(sound->GetBeginTime(), 1.0, 1e-9); // the clip itself stays put
    f.Release(lower + QPoint(0, 2));
    // Two moves changed the point twice, yet the history must show a single step that returns to
    // the first value.
    f.CheckUndoRedo(1);
}

namespace {

// A video as the editor makes it, from 5 s to 9 s, with its bars.
struct BarFixture : MouseFixture {
    BarFixture()
    {
        TrackPtr track = doc->GetTrack(1);
        video = CElementFactory::CreateMediaElement(doc, track, MakeVideoInfo(60, false));
        video->SetBeginTime(5);
        video->SetEndTime(9);
        video->SetSourceBegin(0);
        video->SetSourceEnd(4);
        track->AddChild(video);
        doc->ApplyDefaultDuration();
    }
    // Times are seconds on the timeline, not within the video: 6 to 7 is the second quarter of a
    // clip from 5 to 9. The offsets inside the element are worked out from them before the
    // animation is added.
    AnimationPtr Animation(double b, double e)
    {
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(video->GetController(), PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, e);
        a->UpdateOffsetsInElement();
        video->GetController()->GetAnimationController()->AddAnimation(a);
        Ready();
        return a;
    }
    // A bar of the open property rows: a filter, or the clip speed.
    LayerPropertyPtr Bar(int type, double b, double e)
    {
        auto p = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(video->GetController(), type, 1));
        p->SetTimes(b, e);
        // The clip speed is added with layer index -1, every other type with layer 0.
        video->GetController()->AddLayerProperty(p, type == PropertyTypeId::ClipSpeed ? -1 : 0);
        // The property rows have to be open before Ready lays out the window, since the bars are
        // drawn and hit in those rows.
        video->ShowPropertyRows(1);
        Ready();
        return p;
    }
    void Ready()
    {
        window->Layout();
        doc->UpdateMarkerPositions();
        before = MouseProjectJson(*doc);
    }
    static QPoint Middle(const TRect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    // Goes to the target in three moves, so that a command for each move would show up as too many
    // entries. For 40 pixels they are 13, 26 and 40; the last one is always exactly dx. With dx =
    // 0 there is only a press and a release.
    void Drag(QPoint from, int dx)
    {
        Press(from);
        for (int step = 1; step <= 3; ++step)
            if (dx)
                DragTo(from + QPoint(dx * step / 3, 0));
        Release(from + QPoint(dx, 0));
    }

    ElementPtr video;
};

} // namespace

TEST(MouseEditing, AnimationBarDragsMoveOrStretchTheBarAsOneCommand)
{
    struct Case {
        const char* what;
        bool endHandle;
        int dx;
        double begin, end;
        int entries;
    };
    // At 100 pixels a second, 30 pixels move a bar by 0.3 s. The drag of -300 would put its begin
    // at 3.0 s, before the video starts at 5.0; the bar stops there and keeps its length of one
    // second. The end handle changes the end alone.
    const Case cases[] = {
        {"body right", false, 30, 6.3, 7.3, 1},
        {"body left", false, -40, 5.6, 6.6, 1},
        {"body past the clip's begin", false, -300, 5.0, 6.0, 1},
        {"end handle", true, 40, 6.0, 7.4, 1},
        {"pressed only", false, 0, 6.0, 7.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarFixture f;
        const AnimationPtr a = f.Animation(6, 7);
        // The rectangles of the bar and its handle are turned into view coordinates, because the
        // mouse events are given in those.
        const TRect bar = f.video->ToViewRect(c.endHandle ? a->GetEndHandleRect() : a->GetBarRect());
        f.Drag(BarFixture::Middle(bar), c.dx);
        EXPECT_TRUE(a->IsSelected()) << c.what;
        EXPECT_NEAR(a->GetBeginTime(), c.begin, 1.0 / 30) << c.what;
        EXPECT_NEAR(a->GetEndTime(), c.end, 1.0 / 30) << c.what;
        // The clip stays where it was: the bar took the gesture.
        EXPECT_NEAR(f.video->GetBeginTime(), 5.0, 1e-9) << c.what;
        // Neither handle may stay highlighted once the button is up.
        EXPECT_EQ(a->startHandleHot + a->endHandleHot, 0) << c.what;
        // A stretch takes the playhead along to the dragged end.
        if (c.endHandle) {
            EXPECT_NEAR(f.doc->GetPlayheadItem()->time, a->GetEndTime(), 1e-9);
        }
        // A stretch moves the playhead, which an undo does not put back, so only those cases are
        // compared without the markers.
        f.CheckUndoRedo(c.entries, !c.endHandle);
    }
}

TEST(MouseEditing, PropertyBarDragsMoveOrResizeTheBarAsOneCommand)
{
    struct Case {
        const char* what;
        int where; // 0 body, 1 left handle, 2 right handle
        int dx;
        double begin, end;
        int entries;
    };
    // The body moves both ends. A handle moves its own end and leaves the other where it was: 30
    // pixels to the left on the left handle give 5.7 to 7.0.
    const Case cases[] = {
        {"body", 0, 30, 6.3, 7.3, 1},
        {"left handle", 1, -30, 5.7, 7.0, 1},
        {"right handle", 2, 50, 6.0, 7.5, 1},
        {"pressed only", 0, 0, 6.0, 7.0, 0},
    };
    for (const Case& c : cases) {
        BarFixture f;
        const LayerPropertyPtr bar = f.Bar(PropertyTypeId::FilterSelector, 6, 7);
        const TRect r = bar->GetViewRect();
        // The handles are pressed 2 pixels inside the bar's edges, and the body in its middle.
        const QPoint at = c.where == 0   ? BarFixture::Middle(r)
                          : c.where == 1 ? QPoint(r.left + 2, (r.top + r.bottom) / 2)
                                         : QPoint(r.right - 2, (r.top + r.bottom) / 2);
        f.Drag(at, c.dx);
        EXPECT_NEAR(bar->GetBeginTime(), c.begin, 1.0 / 30) << c.what;
        EXPECT_NEAR(bar->GetEndTime(), c.end, 1.0 / 30) << c.what;
        EXPECT_NEAR(f.video->GetBeginTime(), 5.0, 1e-9) << c.what;
        f.CheckUndoRedo(c.entries);
    }
}

TEST(MouseEditing, ClipSpeedEdgeDragChangesTheSpeedAsOneCommand)
{
    BarFixture f;
    const auto speed = std::static_pointer_cast<CClipSpeedProperty>(f.Bar(PropertyTypeId::ClipSpeed, 5, 9));
    const double length = f.video->GetEndTime() - f.video->GetBeginTime();
    const TRect r = speed->GetViewRect();
    // The clip speed panel hears of every new speed while the edge moves.
    struct SpeedWatcher : CObserver {
        int changes = 0;
        void Notify(CObservable*, CObserverNotificationData* data) override
        {
            changes += data->code == Notification::ClipSpeedChanged;
        }
    } watcher;
    f.doc->Attach(&watcher);
    const QPoint from(r.right - 2, (r.top + r.bottom) / 2);
    f.Press(from);
    f.DragTo(from + QPoint(-50, 0));
    EXPECT_GE(watcher.changes, 1);
    // The edge has gone from 9 s to about 8 s. Four seconds of source in three seconds of timeline
    // is a speed of about 1.33, and the checks below ask only for the direction of the change.
    f.DragTo(from + QPoint(-100, 0));
    f.Release(from + QPoint(-100, 0));
    // The watcher lives on the stack of this test and must be off the document's list before it
    // goes.
    f.doc->Detach(&watcher);
    // A shorter bar plays the same source faster, and the clip follows.
    EXPECT_GT(speed->GetSpeed(), 1.0);
    EXPECT_LT(f.video->GetEndTime() - f.video->GetBeginTime(), length);
    f.CheckUndoRedo(1);
}

namespace {

// Looks through every layer for this very object. A bar with the same times and type would not
// count, so the answer tells whether the bar itself is still in the clip.
bool HoldsBar(const ElementPtr& e, const LayerPropertyPtr& bar)
{
    for (const LayerPtr& layer : e->GetController()->GetLayers())
        for (const LayerPropertyPtr& p : layer->GetProperties())
            if (p == bar)
                return true;
    return false;
}

bool Holds(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

// Each case prepares its own bars in where, names an entry the menu must contain, and picks one
// whose effect done then checks. The wanted entry is not the chosen one, so the test shows both
// which menu opened and that its choice is carried out.
TEST(MouseEditing, RightClicksOpenTheMenuOfWhatIsUnderThePointer)
{
    namespace Id = TimelineMenuId;
    struct Case {
        const char* what;
        std::function<QPoint(BarFixture&)> where;
        int mustHold;
        int choose;
        std::function<bool(BarFixture&)> done;
    };
    const Case cases[] = {
        // The right press selects the clip the menu then deletes.
        {"a clip body: the element menu, Delete",
         [](BarFixture& f) {
             // This case adds no bar, so it has to lay out the window and take the saved text
             // itself.
             f.Ready();
             return f.On(f.video);
         },
         Id::ElementCopy, Id::ElementDelete,
         [](BarFixture& f) { return f.doc->FindById(f.video->GetId()) == nullptr; }},
        {"empty track space: the track menu, Minimize",
         [](BarFixture& f) {
             const TRect r = f.b->GetViewRect();
             return QPoint(r.right + 150, (r.top + r.bottom) / 2);
         },
         Id::InsertTrackAbove, Id::MinimizeTrack,
         [](BarFixture& f) { return f.doc->GetTrack(1)->GetHeight() == CDpiHelper::ScaleXStep(55); }},
        {"an animation bar: its menu, Delete",
         [](BarFixture& f) {
             const AnimationPtr bar = f.Animation(6, 7);
             return BarFixture::Middle(f.video->ToViewRect(bar->GetBarRect()));
         },
         Id::EasingLinear, Id::AnimationDelete,
         [](BarFixture& f) {
             std::vector<std::shared_ptr<CPropertyBase>> left;
             f.video->CollectAnimations(left, 0);
             return left.empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarFixture f;
        const QPoint at = c.where(f);
        // The choice is set before the click, because the menu opens and is answered while the
        // mouse events are being handled.
        f.chooseMenuEntry = c.choose;
        QTest::mousePress(f.window.get(), Qt::RightButton, {}, at);
        QTest::mouseRelease(f.window.get(), Qt::RightButton, {}, at);
        // Exactly one menu: the press and the release together must not open it twice. The check
        // also guards the reads of the first entry below.
        ASSERT_EQ(f.menus.size(), 1u);
        EXPECT_TRUE(Holds(f.menus[0], c.mustHold));
        EXPECT_LT(f.menuGrounds[0].lightness(), 80) << "the menu is the program's dark one: "
                                                     << f.menuGrounds[0].name().toStdString();
        EXPECT_TRUE(c.done(f));
        if (c.choose != Id::MinimizeTrack) // a track's height is no undoable step
            f.CheckUndoRedo(1, false);
    }
}

TEST(MouseEditing, RightClickOnEmptySpaceInsideTheRangeOpensTheRangeMenu)
{
    BarFixture f;
    // The range lies in the space between the second clip, which ends at 4.0 s, and the video,
    // which begins at 5.0 s. The click at 4.5 s is inside the range and on no clip.
    f.doc->GetLeftMarker()->time = 4.2;
    f.doc->GetRightMarker()->time = 4.8;
    f.doc->UpdateMarkerPositions();
    const TRect r = f.a->GetViewRect();
    const QPoint gap(f.window->TimeToPixels(4.5, true, 1) - f.doc->GetScrollX(), (r.top + r.bottom) / 2);
    QTest::mousePress(f.window.get(), Qt::RightButton, {}, gap);
    QTest::mouseRelease(f.window.get(), Qt::RightButton, {}, gap);
    ASSERT_EQ(f.menus.size(), 1u);
    // The two entries tell the menus apart: the range menu offers to insert time, and the track
    // menu, which empty space gives otherwise, can minimize the track.
    EXPECT_TRUE(Holds(f.menus[0], TimelineMenuId::InsertTime));
    EXPECT_FALSE(Holds(f.menus[0], TimelineMenuId::MinimizeTrack));
}

TEST(MouseEditing, TheWindowsKeysComeBeforeTheMainWindowsShortcuts)
{
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(BarFixture&, const LayerPropertyPtr&)> check;
        int steps;
    };
    const Case cases[] = {
        {"Delete takes the selected bar", Qt::Key_Delete, Qt::NoModifier,
         [](BarFixture& f, const LayerPropertyPtr& bar) { EXPECT_FALSE(HoldsBar(f.video, bar)); }, 1},
        {"Ctrl+A selects every clip", Qt::Key_A, Qt::ControlModifier,
         [](BarFixture& f, const LayerPropertyPtr&) {
             EXPECT_TRUE(f.a->IsSelected() && f.b->IsSelected() && f.video->IsSelected());
         },
         0},
        {"Ctrl+Alt+E closes the open rows", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier,
         [](BarFixture& f, const LayerPropertyPtr&) { EXPECT_FALSE(f.video->GetController()->rowsShown); }, 0},
        {"a key of no accelerator does nothing", Qt::Key_Q, Qt::NoModifier,
         [](BarFixture& f, const LayerPropertyPtr& bar) {
             EXPECT_TRUE(HoldsBar(f.video, bar));
             EXPECT_TRUE(f.video->GetController()->rowsShown);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarFixture f;
        const LayerPropertyPtr bar = f.Bar(PropertyTypeId::FilterSelector, 6, 7);
        // The clip and its bar are both selected at the start, so each key finds something it
        // could act on.
        f.video->Select(1);
        bar->Select(1);
        // Qt sends this event before it looks for a shortcut. A widget that accepts it gets the
        // key as an ordinary press, and the main window's shortcut does not run. The key without
        // an accelerator must stay unaccepted, so that others can still use it.
        QKeyEvent override(QEvent::ShortcutOverride, c.key, c.modifiers);
        QCoreApplication::sendEvent(f.window.get(), &override);
        EXPECT_EQ(override.isAccepted(), c.key != Qt::Key_Q);
        if (c.key == Qt::Key_Delete) {
            f.video->Select(0); // only the bar: Delete would take a selected clip first
            bar->Select(1);
        }
        // The event above only claims the key. The action itself comes with this press.
        QTest::keyClick(f.window.get(), Qt::Key(c.key), c.modifiers);
        c.check(f, bar);
        // Of these keys only Delete changes the project; selecting clips and closing rows leave
        // the history empty.
        EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), c.steps);
    }
}

TEST(MouseEditing, Screenshot)
{
    MouseFixture f;
    f.a->Select(1);
    f.doc->GetLeftMarker()->time = 0.5;
    f.doc->GetRightMarker()->time = 2.5;
    f.doc->GetPlayheadItem()->time = 3.5;
    f.doc->UpdateMarkerPositions();
    const QImage shot = f.window->grab().toImage();
    shot.save(TimelineArtifactDir() + "/timeline-window.png");

    // What a user reads off it: both clips stand out of their track, the
    // selected one differs from the other, and the playhead stands at 3.5 s.
    const QPoint onA = f.On(f.a), onB = f.On(f.b);
    // Between the clips and past the range's right edge at 2.5 s.
    const int gapX = f.b->GetViewRect().left - (f.b->GetViewRect().left - f.a->GetViewRect().right) / 4;
    const QColor gap = shot.pixelColor(gapX, onA.y());
    EXPECT_NE(shot.pixelColor(onA), gap) << "the selected clip is drawn";
    EXPECT_NE(shot.pixelColor(onB), gap) << "the other clip is drawn";
    EXPECT_NE(shot.pixelColor(onA), shot.pixelColor(onB)) << "the selection shows";
    const TRect b = f.b->GetViewRect();
    const int playheadX = b.left + (b.right - b.left) / 2; // 3.5 s is the middle of the clip at 3..4 s
    const int y = b.top + 3;
    bool playheadSeen = false;
    // Five columns are searched, so the line may be off by up to two pixels. Each is compared with
    // a point 12 pixels to the right in the same row, which shows the clip without the line.
    for (int x = playheadX - 2; x <= playheadX + 2; ++x)
        playheadSeen |= shot.pixelColor(x, y) != shot.pixelColor(playheadX + 12, y);
    EXPECT_TRUE(playheadSeen) << "a line at the playhead crosses the clip at 3.5 s";
}

} // namespace

// The viewer gets the frame number that is playing and moves the playhead to it. Scrolling goes
// through a callback, and the test records the positions asked for; an empty list means that it
// was not called at all.
TEST(MouseEditing, PlaybackPositionsMoveThePlayheadAndKeepItInView)
{
    struct Case {
        const char* what;
        int startFrame, frame;
        bool stopped;
        bool held;
        std::vector<int> scrolls;
        double playhead;
    };
    // 100 pixels a second in a 1000-pixel window; 30 frames a second.
    const Case cases[] = {
        {"stopped: nothing", 30, 60, true, false, {}, 1.0},
        {"forward inside the view", 30, 60, false, false, {}, 2.0},
        {"past the right edge: the playhead becomes the left edge", 30, 330, false, false, {1100}, 11.0},
        {"held scroll bar: no scroll", 30, 330, false, true, {}, 11.0},
        {"looped back: to the start", 300, 30, false, false, {0}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MouseFixture f;
        std::vector<int> scrolls;
        TrackViewerServices s;
        s.options = &f.options;
        s.clipboards = f.clipboards.get();
        s.scrollTo = [&](int x) { scrolls.push_back(x); };
        s.scrollBarPressed = [&] { return c.held; };
        // The callbacks are given to the viewer when it is built, so the fixture's window is
        // replaced. Size and zoom belong to the window and have to be set again.
        f.window.reset();
        f.window = std::make_unique<CTrackViewer>(f.doc, s);
        f.window->resize(1000, 400);
        f.window->GetTimeline()->SetZoomLevel(nullptr, 88, 0.0);
        f.window->Layout();
        f.doc->SetPlayheadTime(c.startFrame / 30.0);
        f.window->OnPlaybackPosition(c.frame, c.stopped);
        // When playback has stopped the position is ignored and the playhead stays at its starting
        // frame.
        EXPECT_NEAR(f.doc->GetPlayheadItem()->time, c.stopped ? c.startFrame / 30.0 : c.playhead, 1e-9);
        EXPECT_EQ(scrolls, c.scrolls);
    }
}
