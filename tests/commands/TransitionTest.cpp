#include "CommandFixture.h"

#include <json/value.h>

namespace {

TransitionPtr place(const std::shared_ptr<TransitionClip>& clip, int which, double length, int kind = 3)
{
    auto t = std::make_shared<CTransitionProperty>(clip->GetController(), kind);
    clip->transitions->SetTransition(which, t);
    t->SetDuration(length);
    return t;
}

} // namespace

TEST_F(CommandFixture, TransitionTimesAreRelativeToTheElement)
{
    auto clip = AddTransitionClip(doc, f.track, 10, 16);
    place(clip, 0, 2);
    place(clip, 1, 1.5);
    Json::Value object;
    clip->transitions->WriteJson(object);
    const Json::Value& first = object["attributesTransitions"][0];
    EXPECT_DOUBLE_EQ(first["begintimestamp"].asDouble(), 0.0);
    EXPECT_DOUBLE_EQ(first["endtimestamp"].asDouble(), 2.0);
    const Json::Value& second = object["attributesTransitions"][1];
    EXPECT_DOUBLE_EQ(second["begintimestamp"].asDouble(), 4.5);
    EXPECT_DOUBLE_EQ(second["endtimestamp"].asDouble(), 6.0);

    auto later = AddTransitionClip(doc, f.track, 20, 26);
    later->transitions->ReadJson(object);
    TransitionPtr read = later->transitions->GetTransition(0);
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(read->GetBeginTime(), 20.0);
    EXPECT_DOUBLE_EQ(read->GetEndTime(), 22.0);
    EXPECT_FALSE(read->IsPreview());
    ASSERT_TRUE(later->transitions->GetTransition(1));
    EXPECT_DOUBLE_EQ(later->transitions->GetTransition(1)->GetBeginTime(), 24.5);

    // Format 4: whole frames at 30 per second; any connection key connects.
    Json::Value old;
    old["attributesTransitions"][0]["direction"] = 1;
    old["attributesTransitions"][0]["begintimestamp"] = 0;
    old["attributesTransitions"][0]["endtimestamp"] = 60;
    old["attributesTransitions"][0]["connectionkey"] = "x";
    later->transitions->ReadJsonV4(old);
    TransitionPtr end = later->transitions->GetTransition(1);
    ASSERT_TRUE(end);
    EXPECT_DOUBLE_EQ(end->GetLength(), 2.0);
    EXPECT_DOUBLE_EQ(end->GetEndTime(), 26.0); // against the element's end, where it was stored at its begin
    EXPECT_TRUE(end->IsConnected());

    // Wrong types read nothing rather than failing.
    Json::Value wrong;
    wrong["attributesTransitions"] = "not an array";
    auto third = AddTransitionClip(doc, f.track, 40, 41);
    third->transitions->ReadJson(wrong);
    EXPECT_FALSE(third->transitions->GetTransition(0));
}

TEST_F(CommandFixture, DamagedTransitionRangesArePlacedAgainstTheirEnd)
{
    // Ranges relative to a 6 s clip at 20 s: {direction, begin, end} as
    // stored, then where each transition stands after the read.
    struct Stored {
        int direction;
        double begin, end;
    };
    struct Case {
        std::vector<Stored> stored;
        double startBegin, startEnd, endBegin, endEnd; // -1: no such transition
    };
    const Case cases[] = {
        {{{0, 2, 4}}, 20, 22, -1, -1},                 // a start away from the begin
        {{{1, 0, 2}}, -1, -1, 24, 26},                 // an end away from the end
        {{{0, 0, 9}}, 20, 26, -1, -1},                 // longer than the clip
        {{{0, 3, 1}}, 20, 20, -1, -1},                 // ends before it begins
        {{{0, 0, 1e300}, {1, -1e300, 6}}, 20, 26, 26, 26}, // huge lengths, then no room left
        {{{0, 0, 4}, {1, 3, 6}}, 20, 24, 24, 26},      // overlapping: the end gives way
        {{{0, 0, 1}, {1, 4, 6}}, 20, 21, 24, 26},      // sound ranges stay as read
    };
    for (const Case& c : cases) {
        auto clip = AddTransitionClip(doc, AddTrack(), 20, 26);
        Json::Value object;
        for (const Stored& s : c.stored) {
            Json::Value item;
            item["direction"] = s.direction;
            item["begintimestamp"] = s.begin;
            item["endtimestamp"] = s.end;
            object["attributesTransitions"].append(item);
        }
        clip->transitions->ReadJson(object);
        const std::string what = Json::Value(object).toStyledString();
        TransitionPtr start = clip->transitions->GetTransition(0), end = clip->transitions->GetTransition(1);
        ASSERT_EQ(bool(start), c.startBegin >= 0) << what;
        ASSERT_EQ(bool(end), c.endBegin >= 0) << what;
        if (start) {
            EXPECT_NEAR(start->GetBeginTime(), c.startBegin, 1e-9) << what;
            EXPECT_NEAR(start->GetEndTime(), c.startEnd, 1e-9) << what;
        }
        if (end) {
            EXPECT_NEAR(end->GetBeginTime(), c.endBegin, 1e-9) << what;
            EXPECT_NEAR(end->GetEndTime(), c.endEnd, 1e-9) << what;
        }
        ExpectConsistent(QString::fromStdString(what));
    }
}

TEST_F(CommandFixture, ConnectionHoldsOnlyWhileThePairAgrees)
{
    auto a = AddTransitionClip(doc, f.track, 0, 4);
    auto b = AddTransitionClip(doc, f.track, 4, 8);
    TransitionPtr end = place(a, 1, 1.0);
    TransitionPtr start = place(b, 0, 1.0 + 0.5 / 30); // the same whole frame count
    start->UpdateConnection({});
    EXPECT_TRUE(start->IsConnected());
    EXPECT_TRUE(end->IsConnected());
    // The partner search needs equal lengths within 1e-6: both flags drop.
    EXPECT_FALSE(start->GetConnectedPartner());
    EXPECT_FALSE(end->IsConnected());

    start->SetDuration(1.0);
    start->SetConnected(1);
    end->SetConnected(1);
    EXPECT_EQ(start->GetConnectedPartner(), end);
    EXPECT_EQ(start->GetConnectedElement(), a.get());

    // A trim that leaves b shorter than its transition: the transition and
    // its partner follow.
    b->SetEndTime(4.5);
    b->transitions->FitToElement(1);
    EXPECT_DOUBLE_EQ(start->GetLength(), 0.5);
    EXPECT_DOUBLE_EQ(end->GetLength(), 0.5);
    EXPECT_DOUBLE_EQ(end->GetBeginTime(), 3.5);
}

TEST_F(CommandFixture, SpeedChangeMeetsInTheMiddleAndSpeedIsCapped)
{
    auto clip = AddTransitionClip(doc, f.track, 0, 4);
    TransitionPtr s = place(clip, 0, 2), e = place(clip, 1, 1);
    s->SetDragAnchor(false);
    e->SetDragAnchor(false);
    clip->SetEndTime(2);
    clip->transitions->OnSpeedChanged(0, 2, 1);
    EXPECT_DOUBLE_EQ(s->GetEndTime(), 1.5);
    EXPECT_DOUBLE_EQ(e->GetBeginTime(), 1.5);
    EXPECT_DOUBLE_EQ(e->GetEndTime(), 2);

    // One transition at 30 fps: 4 s of media cannot play faster than 4x.
    auto single = AddTransitionClip(doc, f.track, 10, 14);
    place(single, 0, 1);
    EXPECT_DOUBLE_EQ(single->transitions->LimitClipSpeed(2), 2);
    EXPECT_DOUBLE_EQ(single->transitions->LimitClipSpeed(8), 4);
}

namespace {

// The row of a clip's bar in the test viewer's pixels (100 per second).
TRect rowOf(const CTElement& clip)
{
    return TRect(int(clip.GetBeginTime() * 100), 100, int(clip.GetEndTime() * 100), 150);
}

// Grabs the grip in its middle and drags it to x.
void dragGrip(CTransitionProperty& t, const CTElement& clip, int x)
{
    t.Layout(rowOf(clip));
    const TRect grip = t.GetGripRect();
    ASSERT_TRUE(t.HitTestBar(QPoint((grip.left + grip.right) / 2, grip.top + 5)));
    t.DragEdge(x);
}

} // namespace

TEST_F(CommandFixture, GripDragsKeepOneFrameAndTheRoomOfTheOtherTransitions)
{
    const double frame = 1.0 / 30;
    auto clip = AddTransitionClip(doc, f.track, 10, 14);
    TransitionPtr start = place(clip, 0, 1);
    TransitionPtr end = place(clip, 1, 1);
    dragGrip(*start, *clip, 5000);
    EXPECT_DOUBLE_EQ(start->GetEndTime(), end->GetBeginTime());
    dragGrip(*start, *clip, 0);
    EXPECT_NEAR(start->GetLength(), frame, 1e-9);
    EXPECT_DOUBLE_EQ(start->GetBeginTime(), 10);
    dragGrip(*end, *clip, 0);
    EXPECT_DOUBLE_EQ(end->GetBeginTime(), start->GetEndTime());
    dragGrip(*end, *clip, 5000);
    EXPECT_NEAR(end->GetLength(), frame, 1e-9);
    EXPECT_DOUBLE_EQ(end->GetEndTime(), 14);

    // Connected, the start transition grows no longer than the previous
    // clip minus its own start transition, and the partner follows at once.
    auto before = AddTransitionClip(doc, f.track, 8, 10);
    TransitionPtr out = place(before, 1, 1);
    TransitionPtr beforeStart = place(before, 0, 0.5);
    start->SetDuration(1);
    end->SetDuration(0.5);
    out->SetConnected(1);
    start->SetConnected(1);
    dragGrip(*start, *clip, 5000);
    EXPECT_DOUBLE_EQ(start->GetLength(), 1.5);
    EXPECT_DOUBLE_EQ(out->GetLength(), 1.5);
    EXPECT_DOUBLE_EQ(out->GetEndTime(), 10);
    EXPECT_TRUE(start->IsConnected());
    before->transitions->RemoveTransition(0);
    dragGrip(*start, *clip, 5000);
    EXPECT_DOUBLE_EQ(start->GetLength(), 2); // the previous clip's length
    EXPECT_DOUBLE_EQ(out->GetLength(), 2);

    // The end transition of the previous clip, dragged to the left, stops
    // where the following clip's end transition leaves room.
    dragGrip(*out, *before, -5000);
    EXPECT_DOUBLE_EQ(out->GetLength(), 2);
    EXPECT_DOUBLE_EQ(start->GetLength(), 2);
    end->SetDuration(2.5);
    out->SetDuration(1);
    start->SetDuration(1);
    dragGrip(*out, *before, -5000);
    EXPECT_DOUBLE_EQ(out->GetLength(), 1.5); // 4 s clip minus its 2.5 s end
    EXPECT_DOUBLE_EQ(start->GetLength(), 1.5);
}

TEST_F(CommandFixture, TransitionBarGripColoursAndTooltip)
{
    auto clip = AddTransitionClip(doc, f.track, 0, 4);
    TransitionPtr start = place(clip, 0, 1);
    start->Layout(rowOf(*clip));
    EXPECT_EQ(start->GetBarRect(), TRect(0, 101, 100, 150));
    EXPECT_EQ(start->GetGripRect(), TRect(90, 101, 100, 150));
    TransitionPtr end = place(clip, 1, 2);
    end->Layout(rowOf(*clip));
    EXPECT_EQ(end->GetBarRect(), TRect(200, 101, 400, 150));
    EXPECT_EQ(end->GetGripRect(), TRect(200, 101, 210, 150));

    // One frame on a zoomed-out timeline: three pixels, all grip.
    f.viewer.pixelsPerSecond = 10;
    start->SetDuration(1.0 / 30);
    start->Layout(rowOf(*clip));
    EXPECT_EQ(start->GetBarRect().Width(), 3);
    EXPECT_EQ(start->GetGripRect(), start->GetBarRect());
    f.viewer.pixelsPerSecond = 100;

    // A preview over a placed transition shows that it replaces it.
    auto colourAt = [&](CTransitionProperty& t) {
        QImage image(500, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter dc(&image);
        t.Layout(rowOf(*clip));
        const bool lines = t.Draw(dc, QPoint(0, 0));
        dc.end();
        const TRect view = clip->ToViewRect(t.GetBarRect());
        return std::make_pair(image.pixelColor(view.left + 20, view.top + 3), lines);
    };
    auto preview = std::make_shared<CTransitionProperty>(clip->GetController(), 4);
    preview->SetDirection(1);
    preview->SetDuration(1);
    auto [replacing, lines] = colourAt(*preview);
    EXPECT_EQ(replacing, QColor(205, 112, 129, 255));
    EXPECT_TRUE(lines);
    clip->transitions->RemoveTransition(1);
    const QColor plain = colourAt(*preview).first;
    EXPECT_EQ(plain.alpha(), 190);
    // Premultiplied pixels come back within a step of the colour.
    EXPECT_NEAR(plain.red(), 98, 2);
    EXPECT_NEAR(plain.green(), 226, 2);
    EXPECT_NEAR(plain.blue(), 233, 2);
    end->Select(1);
    EXPECT_EQ(colourAt(*end).first, QColor(255, 200, 46, 255));

    start->SetTimes(0, 1.5);
    EXPECT_EQ(start->GetTooltipText(),
              QStringLiteral("Name:\t\t\nStart time:\t0:00:00;00\nDuration:\t0:00:01;15\nMedia type:\tTransition"));
    // Once the library has named the kind, the name line carries it.
    SetTransitionKindName(3, QStringLiteral("Cross Fade"));
    EXPECT_EQ(start->GetTooltipText(),
              QStringLiteral("Name:\t\tCross Fade\nStart time:\t0:00:00;00\nDuration:\t0:00:01;15\nMedia type:\tTransition"));
}
