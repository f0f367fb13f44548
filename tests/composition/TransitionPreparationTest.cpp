/*
 * Checks the record that PrepareTransition fills for one drawn clip at one time: effect chains,
 * matrices, opacities, stacking flags, and the neighbour's key and picture. The tests build a
 * small scene, call the renderer directly with a layer key and a transition, and compare the
 * fields of TransitionRenderInfo. Connected pairs mostly go through PairScene, which picks the
 * drawn clip by the time; the other scenes place their transitions by hand before Build(). In
 * these tests true comes back when there is a neighbour to draw, by picture or live.
 */
#include "TransitionFixtures.h"

#include "composition/CD2DTransition.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Property 0 of the chain's kernel: the progress its image was given.
float progressOf(const std::shared_ptr<pimage::CAdjustmentLayerEffectChain>& chain)
{
    // NAN stands for "no chain". It compares equal to nothing, so an absent chain fails a progress
    // check instead of passing for 0.
    if (!chain || chain->entries.empty())
        return NAN;
    // If GetValue writes nothing, v stays NAN and the check fails too.
    float v = NAN;
    chain->entries[0]->effect->GetValue(0u, &v, 4);
    return v;
}

// Two clips A [0, 2) and B [2, 4) on one track with a connected pair of
// 1-s transitions of the kind over the cut.
struct PairScene : TransitionScene {
    explicit PairScene(int kind, QSize size = QSize(64, 36)) : TransitionScene(1, size)
    {
        a = Clip(1, 0, 2);
        b = Clip(1, 2, 4);
        // The first transition sits at the end of a, the second at the start of b. With 1 s on
        // either side of the cut the pair runs from 1 to 3 s.
        std::tie(out, in) = Pair(*a, *b, 1.0, kind);
        pictures[a.get()] = SolidPicture(project.width(), project.height(), Qt::red);
        pictures[b.get()] = SolidPicture(project.width(), project.height(), Qt::green);
        Build();
        // The flag is the atEnd value of the clip being drawn while this one is its neighbour: b
        // is looked up while a ends (1), a while b begins (0).
        CacheBoundary(*b, 1, pictures[b.get()]);
        CacheBoundary(*a, 0, pictures[a.get()]);
    }
    // The record of the drawn clip's transition at the time.
    bool Prepare(double t, TransitionRenderInfo& info, float scale = 1.0f)
    {
        // The cut belongs to b: a covers [0, 2), so t = 2.0 already takes b and its incoming
        // transition.
        const bool drawnIsA = t < 2.0;
        return renderer->PrepareTransition(wrapper, KeyOf(drawnIsA ? *a : *b), drawnIsA ? out : in, scale, project, t,
                                           info);
    }
    ClipPtr a, b;
    TransitionPtr out, in;
};

// The trace sink is a plain function without state of its own, so the lines gather here. A test
// clears the vector before it installs the sink.
std::vector<QString> keptTrace;
void keepTrace(const QString& line)
{
    keptTrace.push_back(line);
}

} // namespace

TEST(TransitionPreparation, AConnectedPairRunsOnceAcrossTheCut)
{
    // The cube gives both images the progress p itself.
    PairScene s(TransitionKind::Cube);
    // Progress is (t - 1) / 2 over the joint run, so 1.5 gives 0.5 / 2 = 0.25. It goes on rising
    // through the cut, where atEnd changes to 0 because the other clip is now the drawn one.
    const struct {
        double time;
        float progress;
        int atEnd;
    } cases[] = {{1.0, 0.0f, 1}, {1.5, 0.25f, 1}, {2.0, 0.5f, 0}, {2.5, 0.75f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        TransitionRenderInfo info;
        EXPECT_TRUE(s.Prepare(c.time, info));
        EXPECT_FLOAT_EQ(progressOf(info.currentChain), c.progress);
        EXPECT_FLOAT_EQ(progressOf(info.neighbourChain), c.progress);
        EXPECT_EQ(info.atEnd, c.atEnd);
        // The neighbour is the other clip's layer, with its boundary frame.
        EXPECT_EQ(info.neighbourKey, s.KeyOf(c.atEnd ? *s.b : *s.a));
        EXPECT_EQ(info.neighbourPicture, s.pictures[c.atEnd ? s.b.get() : s.a.get()]);
    }
}

// At the cut of a pair fading through black or white the outgoing clip has
// ended: the incoming one is drawn there, wholly faded, or the frame would
// show what lies beneath.
TEST(TransitionPreparation, AFadeThroughAColourShowsTheColourAtTheCut)
{
    for (int kind : {TransitionKind::FadeThroughBlack, TransitionKind::FadeThroughWhite}) {
        SCOPED_TRACE(kind);
        PairScene s(kind);
        TransitionRenderInfo info;
        ASSERT_TRUE(s.Prepare(2.0, info));
        // The chain does the fading; the opacity stays at 100, so the clip hides what lies beneath
        // it even when wholly faded.
        EXPECT_EQ(info.currentOpacity, 100);
        EXPECT_FLOAT_EQ(progressOf(info.currentChain), 1.0f);
        // Half way back out of the colour the clip is half faded.
        ASSERT_TRUE(s.Prepare(2.5, info));
        EXPECT_EQ(info.currentOpacity, 100);
        // On the incoming half the value counts down: 1 - (2.5 - 2.0) / 1.0 = 0.5.
        EXPECT_FLOAT_EQ(progressOf(info.currentChain), 0.5f);
    }
}

TEST(TransitionPreparation, AnUnconnectedTransitionRunsOverItsOwnLengthWithoutANeighbour)
{
    TransitionScene s;
    auto last = s.Clip(1, 0, 4);
    // The second argument is the side of the clip, 1 for its end. The run is therefore 3 to 4 s
    // and progress is t - 3, with no second half to share it with.
    const TransitionPtr end = TransitionScene::Place(*last, 1, 1.0, TransitionKind::Barn);
    s.Build();
    for (const auto& [t, p] : {std::pair{3.0, 0.0f}, {3.5, 0.5f}, {3.75, 0.75f}}) {
        SCOPED_TRACE(t);
        TransitionRenderInfo info;
        // False reports that there is no neighbour, not that the record is empty: the drawn clip's
        // chain is filled all the same.
        EXPECT_FALSE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*last), end, 1.0f, s.project, t, info));
        EXPECT_FLOAT_EQ(progressOf(info.currentChain), p);
        EXPECT_EQ(info.neighbourKey, kNoLayerKey);
        EXPECT_TRUE(info.neighbourPicture.IsEmpty());
        EXPECT_EQ(info.outgoingOnTop, 1);
        // With no neighbour the record asks for the backdrop to stand in for the other image.
        EXPECT_EQ(info.useBackdrop, 1);
    }
}

TEST(TransitionPreparation, FadeFadesOnlyTheOutgoingClipOfAPair)
{
    // Before the cut the drawn clip goes out; after it the drawn clip comes
    // in.  Either way the incoming side is laid whole, unfaded.
    PairScene s(TransitionKind::Fade);
    TransitionRenderInfo before;
    ASSERT_TRUE(s.Prepare(1.5, before));
    EXPECT_EQ(before.atEnd, 1);
    EXPECT_FLOAT_EQ(progressOf(before.currentChain), 0.25f);
    // A null chain means the image is laid without an effect.
    EXPECT_FALSE(before.neighbourChain);
    TransitionRenderInfo after;
    ASSERT_TRUE(s.Prepare(2.5, after));
    EXPECT_EQ(after.atEnd, 0);
    EXPECT_FALSE(after.currentChain);
    // After the cut the outgoing clip is the neighbour, so the chain moves to that side, with p =
    // (2.5 - 1) / 2 = 0.75.
    EXPECT_FLOAT_EQ(progressOf(after.neighbourChain), 0.75f);
}

TEST(TransitionPreparation, PixelateSharesTheOpacitiesByProgress)
{
    PairScene s(TransitionKind::Pixelate);
    // The two times mirror each other. At 1.5 p is 0.25 and the drawn clip is outgoing, with 1 - p
    // = 75 %; at 2.5 p is 0.75 and it is incoming, with p = 75 %. Both give the same record.
    for (double t : {1.5, 2.5}) {
        SCOPED_TRACE(t);
        TransitionRenderInfo info;
        ASSERT_TRUE(s.Prepare(t, info));
        EXPECT_EQ(info.currentOpacity, 75);
        EXPECT_EQ(info.neighbourOpacity, 25);
        EXPECT_EQ(info.outgoingOnTop, 0);
    }
}

TEST(TransitionPreparation, SlidesTravelTheScaledFrame)
{
    PairScene s(TransitionKind::SlideLeft, QSize(1920, 1080));
    TransitionRenderInfo info;
    ASSERT_TRUE(s.Prepare(1.5, info, 0.5f));
    // 960 pixels at a quarter of the run; the incoming side stays put.
    EXPECT_EQ(info.currentMatrix, gfx::Matrix3x2F::Translation(-240, 0));
    EXPECT_TRUE(info.neighbourMatrix.IsIdentity());
    EXPECT_FALSE(info.neighbourChain);
}

TEST(TransitionPreparation, AStillNeighbourShowsItsOwnPictureBeforeTheCache)
{
    TransitionScene s;
    auto still = s.Clip(1, 0, 2, ElementTypeCode::Image);
    auto clip = s.Clip(1, 2, 4);
    auto [out, in] = TransitionScene::Pair(*still, *clip, 1.0, TransitionKind::Fade);
    // Two colours tell the sources apart: blue is the layer's own picture, yellow the cached one.
    const pimage::CDIBRef own = SolidPicture(64, 36, Qt::blue), cached = SolidPicture(64, 36, Qt::yellow);
    s.pictures[still.get()] = own;
    s.Build();
    // A still is cached under time 0 whatever its source range.
    EXPECT_EQ(TransitionBoundaryFrameKey(*still, 0, 30), MakeMediaFrameKey(still->GetMediaId(), 0.0));
    s.frames->Put(MakeMediaFrameKey(still->GetMediaId(), 0.0), cached);

    TransitionRenderInfo info;
    ASSERT_TRUE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*clip), in, 1.0f, s.project, 2.5, info));
    EXPECT_EQ(info.neighbourPicture, own);

    // Emptying the layer's picture leaves the cache as the next source; the layer itself stays,
    // and so does its key.
    s.manager->GetLayer(s.KeyOf(*still))->SetDIB(pimage::CDIBRef(), 0, 0);
    TransitionRenderInfo fromCache;
    ASSERT_TRUE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*clip), in, 1.0f, s.project, 2.5, fromCache));
    EXPECT_EQ(fromCache.neighbourPicture, cached);

    // A still missing from the cache is not decoded on the spot.
    s.frames->Clear();
    int lookups = 0;
    // The comma expression counts the call and then refuses it, so a count of 0 proves that no
    // media was asked for.
    s.frames->SetMediaLookup([&](std::int32_t, MediaFrameSource*) { return ++lookups, false; });
    keptTrace.clear();
    platform::setTraceSink(&keepTrace);
    TransitionRenderInfo missing;
    EXPECT_FALSE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*clip), in, 1.0f, s.project, 2.5, missing));
    // The sink is global and is taken out at once, so later code does not write into keptTrace.
    platform::setTraceSink(nullptr);
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(std::find(keptTrace.begin(), keptTrace.end(), QStringLiteral("Get Frame From Cache failed"))
                != keptTrace.end());
}

TEST(TransitionPreparation, ATextNeighbourIsDrawnLiveWithoutAPicture)
{
    TransitionScene s;
    auto text = s.Text(1, 0, 2);
    auto clip = s.Clip(1, 2, 4);
    auto [out, in] = TransitionScene::Pair(*text, *clip, 1.0, TransitionKind::Fade);
    s.Build();
    TransitionRenderInfo info;
    // True with an empty picture is a valid result: the neighbour is then to be drawn from its
    // layer by neighbourKey. For a still, an empty picture with nothing cached gives false.
    EXPECT_TRUE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*clip), in, 1.0f, s.project, 2.5, info));
    EXPECT_TRUE(info.neighbourPicture.IsEmpty());
    EXPECT_EQ(info.neighbourKey, s.KeyOf(*text));
}

TEST(TransitionPreparation, TheFirstClipOfATrackHasNoNeighbour)
{
    TransitionScene s;
    auto first = s.Clip(1, 0, 3);
    const TransitionPtr start = TransitionScene::Place(*first, 0, 1.0, TransitionKind::Barn);
    s.Build();
    TransitionRenderInfo info;
    EXPECT_FALSE(s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*first), start, 1.0f, s.project, 0.5, info));
    EXPECT_EQ(info.neighbourKey, kNoLayerKey);
    EXPECT_EQ(info.atEnd, 0);
    // The outgoing side is the substitute's: its builder is the neighbour's.
    EXPECT_FLOAT_EQ(progressOf(info.neighbourChain), 0.5f);
    EXPECT_FALSE(info.currentChain);
}

TEST(TransitionPreparation, WithoutAStackOrAContextTheRecordIsLeftAlone)
{
    PairScene s(TransitionKind::Fade);
    TransitionRenderInfo info;
    EXPECT_FALSE(s.renderer->PrepareTransition(nullptr, s.KeyOf(*s.a), s.out, 1.0f, s.project, 1.5, info));
    // A renderer on which nothing has been set up, so it has no context to build effects with.
    CMoLayerRenderer empty;
    EXPECT_FALSE(empty.PrepareTransition(s.wrapper, s.KeyOf(*s.a), s.out, 1.0f, s.project, 1.5, info));
    // The same record went through both refused calls, so these are the values
    // TransitionRenderInfo starts with.
    EXPECT_FALSE(info.currentChain);
    EXPECT_EQ(info.atEnd, 1);
    EXPECT_EQ(info.outgoingOnTop, 1);
    EXPECT_EQ(info.neighbourKey, kNoLayerKey);
}

TEST(TransitionPreparation, AZeroLengthTransitionHasAFiniteProgress)
{
    TransitionScene s(1, QSize(1920, 1080));
    auto clip = s.Clip(1, 0, 3);
    const TransitionPtr end = TransitionScene::Place(*clip, 1, 1.0, TransitionKind::SlideLeft);
    // Moving both times to 3.0 after placing leaves a run of length 0. A bare division would give
    // 0 / 0 at 3.0 and minus infinity at 2.5, and the NAN time would pass straight through.
    end->SetTimes(3.0, 3.0);
    s.Build();
    for (double t : {3.0, 2.5, double(NAN)}) {
        SCOPED_TRACE(t);
        TransitionRenderInfo info;
        s.renderer->PrepareTransition(s.wrapper, s.KeyOf(*clip), end, 1.0f, s.project, t, info);
        // _31 and _32 hold the translation. A slide multiplies the frame's width by the progress,
        // so a progress that is not finite would show up here.
        EXPECT_TRUE(std::isfinite(info.currentMatrix._31));
        EXPECT_TRUE(std::isfinite(info.currentMatrix._32));
    }
}

TEST(TransitionPreparation, AKindOutsideTheTableKeepsBothImagesOutgoingOnTop)
{
    // The kind has no entry in the table, but the clips are still a connected pair. The neighbour
    // is found, the call returns true, and the image fields keep neutral values.
    PairScene s(99);
    TransitionRenderInfo info;
    EXPECT_TRUE(s.Prepare(1.5, info));
    EXPECT_FALSE(info.currentChain);
    EXPECT_FALSE(info.neighbourChain);
    EXPECT_EQ(info.outgoingOnTop, 1);
    EXPECT_EQ(info.useBackdrop, 0);
    EXPECT_EQ(info.currentOpacity, 100);
    EXPECT_EQ(info.neighbourOpacity, 100);
}
