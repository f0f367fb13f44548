// The timeline's edits of element properties started from keys, menus and
// drags: each one step through the history that Undo and Redo reverse,
// and no step when there is nothing to act on.
#include "PropertyCommandFixture.h"
#include "RealElements.h"

#include "commands/EditOperations.h"
#include "commands/SelectionRangeOperations.h"
#include "common/TempDir.h"
#include "core/CTimingOptions.h"
#include "model/properties/CAudioProperty.h"
#include "model/properties/CClipSpeedProperty.h"

#include <algorithm>

using namespace EditOperations;

namespace {

// Calls the edit functions that keys, menus and drags use, on two 10 s videos that lie on tracks
// of their own. An edit that should work goes through CycleCheck, which is given a check with a
// done flag, the edit and the name its history step must carry. An edit that should be refused has
// to return false and leave the undo count and the project's modified mark alone. A cycle ends
// with the edit in force, so tests call history.Undo before the next edit when that one needs the
// first state back.
struct PropertyEditOperations : PropertyCommandFixture {
    TempHome home;
    COptions options;
    TimelineClipboards clipboards{doc};
    std::vector<QString> warnings;
    // Collects the texts, so a test can count the warnings an edit gives.
    PlayheadWarning warn = [this](const QString& text, int, int) { warnings.push_back(text); };
    ElementPtr video, other;

    void SetUp() override
    {
        PropertyCommandFixture::SetUp();
        // The instance points at a member of the fixture, so TearDown has to clear it before the
        // fixture goes away.
        COptions::SetInstance(&options);
        video = AddVideo(track(1), 0, 10);
        other = AddVideo(track(2), 0, 10);
        doc->Select(0);
        Reset();
    }
    void TearDown() override
    {
        // The base class is torn down while the options are still set; the pointer is cleared
        // after that.
        PropertyCommandFixture::TearDown();
        COptions::SetInstance(nullptr);
    }
    static CAnimationPropertyController& bars(const ElementPtr& e)
    {
        return *e->GetController()->GetAnimationController();
    }
    // Makes a bar over [b, en] on the element. The selected flag is set on the bar first and the
    // controller is told afterwards; a test that changes the flag later has to make the same
    // UpdateSelection call.
    AnimationPtr Bar(const ElementPtr& e, double b, double en, bool selected = true)
    {
        CPropertyController* c = e->GetController();
        auto a = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(c, PropertyTypeId::ImageAnimation, 0));
        a->SetTimes(b, en);
        bars(e).AddAnimation(a);
        a->Select(selected ? 1 : 0);
        bars(e).UpdateSelection(a);
        return a;
    }
    // The filter covers the element's whole range as it is at the call, so a later change of speed
    // is not reflected in the times passed here.
    static LayerPropertyPtr Filter(const ElementPtr& e, int index)
    {
        auto f = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::FilterSelector, index));
        f->SetTimes(e->GetBeginTime(), e->GetEndTime());
        e->GetController()->AddLayerProperty(f, -1);
        return f;
    }
    // The element at speed 2, half its length.
    static std::shared_ptr<CClipSpeedProperty> SpedUp(const ElementPtr& e)
    {
        auto s = std::static_pointer_cast<CClipSpeedProperty>(
            CPropertyController::CreateProperty(e->GetController(), PropertyTypeId::ClipSpeed));
        s->SetTimes(e->GetBeginTime(), e->GetEndTime());
        e->GetController()->AddLayerProperty(s, -1);
        // The speed is set once the property is on the element, because it is the element's end
        // that has to move: a clip of 0-10 s ends at 5 s.
        s->SetSpeed(2.0, true);
        return s;
    }
    // Lists every row, the clip speed included, so a test can tell which kinds an edit has left.
    static std::vector<int> rowTypes(const ElementPtr& e)
    {
        std::vector<int> out;
        for (const LayerPtr& l : e->GetController()->GetLayers())
            out.push_back(l->GetLayerType());
        return out;
    }
    // Both markers go along with the playhead, which leaves no range between them. A test that
    // wants a range sets the markers itself.
    void SetPlayhead(double t)
    {
        doc->GetPlayheadItem()->time = t;
        doc->GetLeftMarker()->time = t;
        doc->GetRightMarker()->time = t;
    }
    // Reset comes before the edit, so a modified mark found afterwards is the edit's own. The undo
    // count is compared with the one just before, which allows earlier steps in the same test.
    void ExpectNoStep(const std::function<bool()>& edit, const char* what)
    {
        Reset();
        const int steps = history.UndoCount();
        EXPECT_FALSE(edit()) << what;
        EXPECT_EQ(history.UndoCount(), steps) << what;
        EXPECT_EQ(project->modified, 0) << what;
    }
};

} // namespace

TEST_F(PropertyEditOperations, InsertTimeSplitsWhatHoldsTheLeftMarkerAndMovesTheRestOnEveryTrack)
{
    const ElementPtr later = AddImage(track(3), 12, 14);
    track(2)->SetLocked(1); // locked tracks take the inserted time too
    // The range from 4 to 6 s gives the inserted length of 2 s.
    doc->GetLeftMarker()->time = 4;
    doc->GetRightMarker()->time = 6;
    auto times = [](const TrackPtr& t) {
        std::vector<std::pair<double, double>> out;
        for (const ElementPtr& e : t->Children())
            out.emplace_back(e->GetBeginTime(), e->GetEndTime());
        // Sorted because the order in which a track holds the two halves is not part of the test.
        std::sort(out.begin(), out.end());
        return out;
    };
    using Times = std::vector<std::pair<double, double>>;
    CycleCheck cycle{*this,
                     [&](bool done) {
                         for (int i : {1, 2})
                             EXPECT_EQ(times(track(i)), done ? (Times{{0, 4}, {6, 12}}) : (Times{{0, 10}}))
                                 << "track " << i;
                         EXPECT_NEAR(later->GetBeginTime(), done ? 14 : 12, 1e-9);
                     },
                     {}, {}};
    cycle.Run([&] { return SelectionRangeOperations::InsertTime(*doc); }, QStringLiteral("COMMAND: INSERT_TIME"));

    history.Undo();
    // With both markers at 5 s the inserted length would be zero, so no step may be made.
    SetPlayhead(5);
    ExpectNoStep([&] { return SelectionRangeOperations::InsertTime(*doc); }, "no range");
}

TEST_F(PropertyEditOperations, DeleteAndCutOfSelectedBarsTakeTheBarsAndLeaveTheClips)
{
    const AnimationPtr one = Bar(video, 1, 2), two = Bar(video, 4, 6), kept = Bar(video, 7, 8, false);
    // The clip is selected along with its bars, so the test also shows that the bars take
    // precedence over the clip when both could be deleted.
    video->Select(1);
    auto left = [&] { return bars(video).GetAnimations(); };
    const std::vector<AnimationPtr> all{one, two, kept};
    struct Case {
        const char* what;
        std::function<bool()> edit;
        bool fillsClipboard;
    } cases[] = {
        {"Delete", [&] { return SelectionRangeOperations::DeleteSelection(*doc); }, false},
        {"Cut", [&] { return CutSelectedAnimations(*doc, clipboards, warn); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Emptied for each case, so the count after the cycle is what this edit put there: 2 for
        // the cut and 0 for the delete.
        clipboards.animations.clear();
        CycleCheck cycle{*this,
                         [&](bool done) {
                             EXPECT_EQ(left(), done ? std::vector<AnimationPtr>{kept} : all);
                             EXPECT_EQ(track(1)->GetChildCount(), 1) << "the clip stays";
                         },
                         {}, {}};
        cycle.Run(k.edit, QStringLiteral("COMMAND: REMOVE_ANIMATION"));
        EXPECT_EQ(clipboards.animations.size(), k.fillsClipboard ? 2u : 0u);
        // The next case works on the same bars, so they have to be back, and still selected,
        // before it starts.
        history.Undo();
        // Undo brings the bars back selected, as they were.
        for (const AnimationPtr& a : {one, two})
            EXPECT_TRUE(a->IsSelected());
    }
}

TEST_F(PropertyEditOperations, ACutWhoseCopyIsRefusedOrFindsNothingRemovesNothing)
{
    const AnimationPtr a = Bar(video, 1, 2), b = Bar(other, 1, 2);
    video->Select(1);
    other->Select(1);
    // Filled beforehand, so that a refused cut which emptied or replaced the clipboard would show.
    clipboards.animations = {a};
    ExpectNoStep([&] { return CutSelectedAnimations(*doc, clipboards, warn); }, "bars of two clips");
    // The warning comes from the copy half of the cut. Since the copy is refused, the removal must
    // not run, or the bars would be lost without being on the clipboard.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(bars(video).GetAnimations().size(), 1u);
    EXPECT_EQ(bars(other).GetAnimations().size(), 1u);
    EXPECT_EQ(clipboards.animations, std::vector<AnimationPtr>{a}) << "the clipboard as it was";

    for (const AnimationPtr& bar : {a, b}) {
        bar->Select(0);
        // The controller is told about each bar, as in Bar, so that neither clip counts a selected
        // bar any more.
        bar->GetOwner()->GetAnimationController()->UpdateSelection(bar);
    }
    ExpectNoStep([&] { return CutSelectedAnimations(*doc, clipboards, warn); }, "no bar selected");
    ExpectNoStep([&] { return RemoveSelectedAnimations(*doc, {}); }, "an empty list");
}

TEST_F(PropertyEditOperations, RemoveAllAnimationsTakesEveryBarOfTheSelectedClipsOnly)
{
    // Of the video's bars one is selected and one is not, and both have to go. The other clip's
    // bar is selected but its clip is not, so it stays: the clip's selection decides here, not the
    // bar's.
    const AnimationPtr a = Bar(video, 1, 2, false), b = Bar(video, 4, 5), c = Bar(other, 1, 2);
    video->Select(1);
    CycleCheck cycle{*this,
                     [&](bool done) {
                         EXPECT_EQ(bars(video).GetAnimations().size(), done ? 0u : 2u);
                         EXPECT_EQ(bars(other).GetAnimations(), std::vector<AnimationPtr>{c});
                     },
                     {}, {}};
    cycle.Run([&] { return RemoveAllAnimations(*doc); }, QStringLiteral("COMMAND: REMOVE_ANIMATION"));
    doc->Select(0);
    ExpectNoStep([&] { return RemoveAllAnimations(*doc); }, "nothing selected");
}

TEST_F(PropertyEditOperations, ADragsEndRecordsTheLiveMoveOrResizeOfEverySelectedBar)
{
    const AnimationPtr a = Bar(video, 1, 2), b = Bar(other, 3, 4);
    video->Select(1);
    other->Select(1);

    // Moved 0.5 s right by the live drag: the step only records it.
    double delta = 0.5;
    MoveSelectedAnimations(*doc, delta, 1);
    // Makes sure the live move went the full 0.5 s, since the numbers below build on it.
    ASSERT_NEAR(delta, 0.5, 1e-9);
    CycleCheck move{*this,
                    [&](bool done) {
                        const double d = done ? 0.5 : 0.0;
                        EXPECT_NEAR(a->GetBeginTime(), 1 + d, 1e-9);
                        EXPECT_NEAR(b->GetEndTime(), 4 + d, 1e-9);
                    },
                    {}, {}};
    // Takes the dragged bar and its begin before the drag. The distance follows from the two, 1.5
    // - 1.0 = 0.5 s, and holds for the other selected bar as well: undo takes it from [3.5, 4.5]
    // back to [3, 4].
    move.Run([&] { return CommitAnimationMove(*doc, a, 1.0); }, QStringLiteral("COMMAND: MOVE_ANIMATION_PROPERTY"));

    // The end edges dragged 1 s later (as the live edge drag leaves them).
    for (const AnimationPtr& bar : {a, b})
        bar->SetTimes(bar->GetBeginTime(), bar->GetEndTime() + 1);
    // The bars stand at [1.5, 2.5] and [3.5, 4.5] after the move, so the longer ends are 3.5 and
    // 5.5.
    CycleCheck resize{*this,
                      [&](bool done) {
                          EXPECT_NEAR(a->GetBeginTime(), 1.5, 1e-9) << "the begin stays";
                          EXPECT_NEAR(a->GetEndTime(), done ? 3.5 : 2.5, 1e-9);
                          EXPECT_NEAR(b->GetEndTime(), done ? 5.5 : 4.5, 1e-9);
                      },
                      {}, {}};
    // The false means the end edge, and 2.5 is where that edge was before the drag. The bars
    // already have their new ends, so without the old value undo could not know how far to go
    // back.
    resize.Run([&] { return CommitAnimationResize(*doc, a, false, 2.5); },
               QStringLiteral("COMMAND: RESIZE_ANIMATION_PROPERTY"));

    // A begin edge moved left by 0.5 s.
    a->SetTimes(1.0, a->GetEndTime());
    CycleCheck begin{*this, [&](bool done) { EXPECT_NEAR(a->GetBeginTime(), done ? 1.0 : 1.5, 1e-9); }, {}, {}};
    // Here true means the begin edge, with its old time of 1.5 s.
    begin.Run([&] { return CommitAnimationResize(*doc, a, true, 1.5); },
              QStringLiteral("COMMAND: RESIZE_ANIMATION_PROPERTY"));

    const int steps = history.UndoCount();
    Reset();
    // The old time equals the present one, so the distance is zero and neither commit may add a
    // step.
    EXPECT_FALSE(CommitAnimationMove(*doc, a, a->GetBeginTime())) << "a click that moved nothing";
    EXPECT_FALSE(CommitAnimationResize(*doc, a, false, a->GetEndTime()));
    EXPECT_EQ(history.UndoCount(), steps);
    EXPECT_EQ(project->modified, 0);
}

TEST_F(PropertyEditOperations, AllFiltersKeepTheClipSpeedAndAllLayersGiveTheNormalLengthBack)
{
    Filter(video, 1);
    Filter(video, 2);
    SpedUp(video);
    ASSERT_NEAR(video->GetEndTime(), 5, 1e-9);
    // Taken after the speed change, so it holds three rows: two filters and the clip speed.
    const std::vector<LayerPtr> before = video->GetController()->GetLayers();
    video->Select(1);

    CycleCheck filters{*this,
                       [&](bool done) {
                           if (done) {
                               EXPECT_EQ(rowTypes(video), std::vector<int>{PropertyTypeId::ClipSpeed});
                           } else {
                               EXPECT_EQ(video->GetController()->GetLayers(), before);
                           }
                           // The end stays at 5 s whether the filters are there or not, because
                           // the speed row that shortens the clip is kept.
                           EXPECT_NEAR(video->GetEndTime(), 5, 1e-9);
                       },
                       {}, {}};
    filters.Run([&] { return RemoveAllFilters(*doc); }, QStringLiteral("COMMAND: REMOVE_ALL_FILTERS"));
    // Puts the two filter rows back; the next cycle counts on all three.
    history.Undo();

    CycleCheck layers{*this,
                      [&](bool done) {
                          EXPECT_EQ(video->GetController()->GetLayers().size(), done ? 0u : 3u);
                          // The clip speed row goes with the others, so the clip has to return
                          // from 5 to 10 s, and undo has to shorten it again.
                          EXPECT_NEAR(video->GetEndTime(), done ? 10 : 5, 1e-9);
                      },
                      {}, {}};
    layers.Run([&] { return RemoveAllLayers(*doc); }, QStringLiteral("COMMAND: REMOVE_ALL_LAYERS"));

    doc->Select(0);
    ExpectNoStep([&] { return RemoveAllFilters(*doc); }, "filters, nothing selected");
    ExpectNoStep([&] { return RemoveAllLayers(*doc); }, "layers, nothing selected");
}

TEST_F(PropertyEditOperations, PastesOfPropertiesAndFiltersReachEverySelectedTarget)
{
    const ElementPtr image = AddImage(track(3), 0, 6);
    // The pastes get no time of their own in these calls. Both targets span 2 s, and the rotation
    // is read back at that time.
    SetPlayhead(2);
    video->GetController()->GetImageProperty()->transform.zRotate = 45;
    video->Select(1);
    // The copy needs the video to be the one selected element; the selection moves to the two
    // targets once both clipboards are filled.
    ASSERT_TRUE(clipboards.imageProperties.CopyFromSelection(*doc));
    Filter(video, 1);
    ASSERT_TRUE(PropertyClipboards::CopyFilters(*doc, clipboards.filters));
    doc->Select(0);
    other->Select(1);
    image->Select(1);
    Reset();

    auto rotation = [](const ElementPtr& e) { return e->GetController()->GetImagePropertyAt(2)->transform.zRotate; };
    CycleCheck properties{*this,
                          [&](bool done) {
                              for (const ElementPtr& e : {other, image})
                                  EXPECT_FLOAT_EQ(rotation(e), done ? 45.f : 0.f);
                          },
                          {}, {}};
    properties.Run([&] { return clipboards.imageProperties.PasteToSelection(*doc); },
                   QStringLiteral("COMMAND: PASTE PROPERTIES."));

    // Counts the filters themselves and not the rows they are filed in.
    auto filterCount = [](const ElementPtr& e) {
        std::vector<LayerPropertyPtr> list;
        e->GetController()->CollectFilterProperties(list);
        return list.size();
    };
    CycleCheck filters{*this,
                       [&](bool done) {
                           for (const ElementPtr& e : {other, image})
                               EXPECT_EQ(filterCount(e), done ? 1u : 0u);
                       },
                       {}, {}};
    filters.Run([&] { return clipboards.filters.PasteToSelection(*doc); }, QStringLiteral("COMMAND: PASTE_FILTERS"));
    EXPECT_EQ(clipboards.filters.GetRows().size(), 1u) << "the clipboard keeps its rows for the next paste";

    // Both clipboards are still full, so the refusals come from the empty selection.
    doc->Select(0);
    const int steps = history.UndoCount();
    EXPECT_FALSE(clipboards.imageProperties.PasteToSelection(*doc));
    EXPECT_FALSE(clipboards.filters.PasteToSelection(*doc));
    EXPECT_EQ(history.UndoCount(), steps) << "no target, no step";
}

TEST_F(PropertyEditOperations, EnvelopePointRemovalKeepsTheDefaultPointAndNeedsTheEnvelopeShown)
{
    CAudioProperty* sound = video->GetController()->GetAudioProperty().get();
    ASSERT_TRUE(sound);
    // Both flags have to be on for points to be removed; the end of the test turns them off one by
    // one.
    sound->enabled = 1;
    sound->envelopeShown = 1;
    // Copied before the two points are added, so a default point found in it was there from the
    // start.
    const std::vector<ControlPointPtr> original = sound->GetControlPoints();
    const ControlPointPtr p1 = sound->MakeControlPoint(3, 50, 0, false);
    const ControlPointPtr p2 = sound->MakeControlPoint(6, 80, 0, false);
    // Making a point does not put it into the envelope; that takes this separate call.
    sound->AddControlPoint(p1);
    sound->AddControlPoint(p2);
    // One point is selected, so the first removal must take it and leave the other.
    p1->selected = 1;
    auto has = [&](const ControlPointPtr& p) {
        const auto& points = sound->GetControlPoints();
        return std::find(points.begin(), points.end(), p) != points.end();
    };

    CycleCheck selected{*this,
                        [&](bool done) {
                            EXPECT_EQ(has(p1), !done);
                            EXPECT_TRUE(has(p2));
                        },
                        {}, {}};
    selected.Run([&] { return RemoveAudioControlPoint(*doc, video); },
                 QStringLiteral("COMMAND: REMOVE_AUDIO_CONTROL_POINTS"));
    // Brings the selected point back, so that the removal of all has both added points to take.
    history.Undo();

    const auto firstDefault = std::find_if(original.begin(), original.end(),
                                           [](const ControlPointPtr& p) { return p->isDefault != 0; });
    CycleCheck all{*this,
                   [&](bool done) {
                       EXPECT_EQ(has(p1), !done);
                       EXPECT_EQ(has(p2), !done);
                       // The default point is looked for only if the sound had one at the start;
                       // otherwise there is nothing to compare.
                       if (firstDefault != original.end()) {
                           EXPECT_TRUE(has(*firstDefault)) << "the default point stays";
                       }
                   },
                   {}, {}};
    all.Run([&] { return RemoveAllAudioControlPoints(*doc, video); },
            QStringLiteral("COMMAND: REMOVE_AUDIO_CONTROL_POINTS"));
    history.Undo();

    const int steps = history.UndoCount();
    sound->envelopeShown = 0;
    EXPECT_FALSE(RemoveAllAudioControlPoints(*doc, video)) << "envelope hidden";
    // Shown again before the sound is turned off, so each refusal has a single cause.
    sound->envelopeShown = 1;
    sound->enabled = 0;
    EXPECT_FALSE(RemoveAllAudioControlPoints(*doc, video)) << "sound off";
    EXPECT_EQ(history.UndoCount(), steps);
    EXPECT_TRUE(has(p1));
}

TEST_F(PropertyEditOperations, ClipSpeedRemovalGivesTheNormalLengthBack)
{
    // This property is kept because the first case names the very range to remove, while the
    // second goes by the selection.
    const auto speed = SpedUp(video);
    SpedUp(other);
    struct Case {
        const char* what;
        std::function<bool()> edit;
        const char* name;
        bool both;
    } cases[] = {
        {"the range under the menu", [&] { return RemoveClipSpeed(*doc, video, speed, 0, 1); },
         "COMMAND: REMOVE_CLIPSPEED_PROPERTY", false},
        {"every selected clip", [&] { return RemoveClipSpeeds(*doc); }, "COMMAND: REMOVE_CLIP_SPEED_PROPERTIES", true},
    };
    // Both clips are selected for both cases. The first must still change just the clip it is
    // given, so the other stays at 5 s there.
    video->Select(1);
    other->Select(1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CycleCheck cycle{*this,
                         [&](bool done) {
                             EXPECT_NEAR(video->GetEndTime(), done ? 10 : 5, 1e-9);
                             // The other clip gets its 10 s back in the second case alone, and
                             // after an undo both clips are at 5 s again.
                             EXPECT_NEAR(other->GetEndTime(), done && k.both ? 10 : 5, 1e-9);
                         },
                         {}, {}};
        cycle.Run(k.edit, QString::fromLatin1(k.name));
        // Gives the speed back to the clips, as the second case needs something to remove.
        history.Undo();
    }
    doc->Select(0);
    const int steps = history.UndoCount();
    EXPECT_FALSE(RemoveClipSpeeds(*doc));
    EXPECT_EQ(history.UndoCount(), steps);
}
