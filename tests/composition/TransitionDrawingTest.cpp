#include "TransitionFixtures.h"
#include "ComposedPictures.h"

#include "composition/CD2DTransition.h"
#include "model/elements/CTText.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

namespace {

const QColor kTransitionBackground(10, 20, 30);

gfx::ColorF colourF(QColor c)
{
    return gfx::ColorF{float(c.redF()), float(c.greenF()), float(c.blueF()), 1.0f};
}

// a over b at a's coverage, per channel.
QColor mix(QColor a, double coverage, QColor b)
{
    auto m = [&](int x, int y) { return int(std::lround(x * coverage + y * (1 - coverage))); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()));
}

// A clip A [0, 2) then B [2, 4) on track 1, each of one colour, their
// boundary frames in the cache in colours of their own.
struct CutScene : TransitionScene {
    explicit CutScene(int tracks = 1) : TransitionScene(tracks)
    {
        background = colourF(kTransitionBackground);
        a = Clip(1, 0, 2);
        b = Clip(1, 2, 4);
    }
    void Pictures(QColor aColour, QColor bColour, QColor aLastFrame, QColor bFirstFrame)
    {
        pictures[a.get()] = SolidPicture(64, 36, aColour);
        pictures[b.get()] = SolidPicture(64, 36, bColour);
        Build();
        CacheBoundary(*a, 0, SolidPicture(64, 36, aLastFrame));
        CacheBoundary(*b, 1, SolidPicture(64, 36, bFirstFrame));
    }
    // The clip's picture of the frame, as the preview sets it.
    void Show(const CTElement& clip, QColor colour)
    {
        manager->GetLayer(KeyOf(clip))->SetDIB(SolidPicture(64, 36, colour), 0, 0);
    }
    ClipPtr a, b;
};

} // namespace

TEST(TransitionDrawing, ACrossFadeMixesEachClipWithTheOtherOnesBoundaryFrame)
{
    const QColor red(250, 0, 0), green(0, 250, 0), last(200, 200, 0), first(0, 100, 250);
    CutScene s;
    TransitionScene::Pair(*s.a, *s.b, 1.0, TransitionKind::Fade);
    s.Pictures(red, green, last, first);

    // Before the cut A goes out at p = 0.25 over B's first frame, which
    // lies whole under it: a mix of the two, never darkened by what lies
    // beneath.
    const QImage before = Shown(s.Frame(1.5));
    KeepArtifact(QStringLiteral("transition_fade_before_cut"), before);
    ExpectPixel(before, 32, 18, mix(red, 0.75, first), 3);

    // After the cut B comes in at p = 0.75, A's last frame going out over
    // it.  B took its first frame as its picture; the preview hands it its
    // own frame of the time, as here.
    s.Show(*s.b, green);
    const QImage after = Shown(s.Frame(2.5));
    KeepArtifact(QStringLiteral("transition_fade_after_cut"), after);
    ExpectPixel(after, 32, 18, mix(last, 0.25, green), 3);

    // Outside the pair each clip is itself.
    s.Show(*s.a, red);
    ExpectPixel(Shown(s.Frame(0.5)), 32, 18, red, 3);
    ExpectPixel(Shown(s.Frame(3.5)), 32, 18, green, 3);
}

// Frame after frame a dissolve draws its neighbour's same boundary frame,
// whose upload its layer keeps and the side then reads as it is; a frame
// that changes (another picture under the key, another picture of the
// clip's own) is drawn, never the one kept.
TEST(TransitionDrawing, AKeptNeighbourPictureGivesWayWhenTheFrameChanges)
{
    const QColor red(250, 0, 0), green(0, 250, 0), last(200, 200, 0), first(0, 100, 250);
    const QColor purple(120, 0, 200), grey(90, 90, 90), white(250, 250, 250);
    CutScene s;
    TransitionScene::Pair(*s.a, *s.b, 1.0, TransitionKind::Fade);
    s.Pictures(red, green, last, first);

    struct Step {
        const char* what;
        std::function<void()> change;
        double t;
        QColor expected;
    };
    const Step steps[] = {
        {"after the cut", [&] { s.Show(*s.b, green); }, 2.5, mix(last, 0.25, green)},
        {"the same frames again", [] {}, 2.5, mix(last, 0.25, green)},
        {"and again, kept", [] {}, 2.5, mix(last, 0.25, green)},
        {"another last frame of A", [&] { s.CacheBoundary(*s.a, 0, SolidPicture(64, 36, purple)); }, 2.5,
         mix(purple, 0.25, green)},
        {"it again", [] {}, 2.5, mix(purple, 0.25, green)},
        {"another frame of B itself", [&] { s.Show(*s.b, grey); }, 2.5, mix(purple, 0.25, grey)},
        {"before the cut", [&] { s.Show(*s.a, red); }, 1.5, mix(red, 0.75, first)},
        {"before the cut again", [] {}, 1.5, mix(red, 0.75, first)},
        {"another first frame of B", [&] { s.CacheBoundary(*s.b, 1, SolidPicture(64, 36, white)); }, 1.5,
         mix(red, 0.75, white)},
        {"and B's own picture is B's again after the pair", [&] { s.Show(*s.b, green); }, 3.5, green},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QImage shown = Shown(s.Frame(step.t));
        ExpectPixel(shown, 32, 18, step.expected, 3);
        ExpectPixel(shown, 3, 33, step.expected, 3);
    }
}

TEST(TransitionDrawing, TheNeighbourFramesAreTheLastAndTheFirstOfTheClips)
{
    // Frames cached under any other time are not the boundary frames.
    const QColor red(250, 0, 0), green(0, 250, 0);
    CutScene s;
    s.fps = 25;
    TransitionScene::Pair(*s.a, *s.b, 1.0, TransitionKind::Fade);
    s.b->SetSourceBegin(5.0);
    s.b->SetSourceEnd(7.0);
    s.Pictures(red, green, Qt::yellow, Qt::blue);
    EXPECT_EQ(TransitionBoundaryFrameKey(*s.a, 0, 25), MakeMediaFrameKey(s.a->GetMediaId(), 2.0 - 0.04));
    EXPECT_EQ(TransitionBoundaryFrameKey(*s.b, 1, 25), MakeMediaFrameKey(s.b->GetMediaId(), 5.0));
    s.frames->Clear();
    s.frames->Put(MakeMediaFrameKey(s.a->GetMediaId(), 2.0), SolidPicture(64, 36, Qt::white));
    s.frames->Put(MakeMediaFrameKey(s.b->GetMediaId(), 0.0), SolidPicture(64, 36, Qt::white));
    // No boundary frame: A at its end draws only itself, fading over the
    // background; B at its beginning fades in from the background.
    const QImage before = Shown(s.Frame(1.5));
    ExpectPixel(before, 32, 18, mix(red, 0.75, kTransitionBackground), 3);
    const QImage after = Shown(s.Frame(2.5));
    KeepArtifact(QStringLiteral("transition_fade_no_boundary_frame"), after);
    const QColor in = mix(green, 0.75, kTransitionBackground);
    ExpectPixel(after, 32, 18, mix(kTransitionBackground, 0.25, in), 3);
}

TEST(TransitionDrawing, TheOutgoingSideLiesOnTopOrUnderAsTheKindSays)
{
    const QColor red(250, 0, 0), green(0, 250, 0), last(200, 200, 0), first(0, 100, 250);
    // A kind outside the table: both sides unchanged, the outgoing one on top.
    CutScene unknown;
    TransitionScene::Pair(*unknown.a, *unknown.b, 1.0, 99);
    unknown.Pictures(red, green, last, first);
    ExpectPixel(Shown(unknown.Frame(1.5)), 32, 18, red, 2);
    ExpectPixel(Shown(unknown.Frame(2.5)), 32, 18, last, 2);

    // Fold at 0.75: the incoming clip on top, the outgoing one left of it.
    CutScene fold;
    TransitionScene::Pair(*fold.a, *fold.b, 1.0, TransitionKind::Fold);
    fold.Pictures(red, green, last, first);
    const QImage folded = Shown(fold.Frame(2.5));
    KeepArtifact(QStringLiteral("transition_fold_incoming_on_top"), folded);
    // Half width 32, cos(pi / 4) x 32 = 22.6: the joint at x = 9.
    ExpectPixel(folded, 4, 18, last, 2);
    // The folding side is shaded by 30 % at this point of the run.
    ExpectPixel(folded, 40, 18, QColor(0, 175, 0), 3);
}

TEST(TransitionDrawing, ATrackBeginningTransitionsFromWhatLiesBeneathOrFromNothing)
{
    const QColor red(250, 0, 0), blue(0, 0, 250), white(250, 250, 250);
    struct Probe {
        int x;
        QColor colour;
    };
    struct BeginningCase {
        int kind;
        const char* name;
        Probe probes[3]; // at p = 0.5
    };
    // The lower track is blue on the left, white on the right.  Barn runs
    // over a copy of it: the doors open on the clip where they stood.  A
    // slide has nothing of its own to move away: the part of the frame it
    // has not yet left shows the lower track as it lies, the rest the clip.
    const BeginningCase cases[] = {
        {TransitionKind::Barn, "barn", {{32, red}, {2, blue}, {61, white}}},
        {TransitionKind::SlideLeft, "slide", {{2, blue}, {20, blue}, {48, red}}},
    };
    for (const BeginningCase& c : cases) {
        SCOPED_TRACE(c.name);
        TransitionScene s(2);
        s.background = colourF(kTransitionBackground);
        auto first = s.Clip(1, 0, 4);
        auto below = s.Clip(2, 0, 4);
        TransitionScene::Place(*first, 0, 1.0, c.kind);
        s.pictures[first.get()] = SolidPicture(64, 36, red);
        pimage::CDIBRef halves = SolidPicture(64, 36, blue);
        for (int y = 0; y < 36; ++y)
            for (int x = 32; x < 64; ++x) {
                std::memset(halves->GetRow(y) + 4 * x, 250, 3);
                halves->GetRow(y)[4 * x + 3] = 255;
            }
        s.pictures[below.get()] = halves;
        const QImage frame = Shown(s.Frame(0.5));
        KeepArtifact(QStringLiteral("transition_track_beginning_%1").arg(QString::fromLatin1(c.name)), frame);
        for (const Probe& probe : c.probes)
            ExpectPixel(frame, probe.x, 18, probe.colour, 2);
    }
}

TEST(TransitionDrawing, AClipWaitingForItsPictureIsNotDrawnInsideATransition)
{
    CutScene s;
    TransitionScene::Pair(*s.a, *s.b, 1.0, TransitionKind::Fade);
    s.Pictures(Qt::red, Qt::green, Qt::yellow, Qt::blue);
    const pimage::CDIBRef standIn = SolidPicture(64, 36, Qt::white);
    s.manager->GetLayer(s.KeyOf(*s.a))->SetDIB(standIn, 1, 0);
    ExpectPixel(Shown(s.Frame(1.5)), 32, 18, kTransitionBackground, 1);
}

TEST(TransitionDrawing, AZeroLengthTransitionDrawsTheClipAsItIs)
{
    TransitionScene s;
    s.background = colourF(kTransitionBackground);
    auto clip = s.Clip(1, 0, 3);
    const TransitionPtr end = TransitionScene::Place(*clip, 1, 1.0, TransitionKind::Barn);
    // Shorter than the times' tolerance: a time just before it finds it.
    end->SetTimes(2.0, 2.0 + 5e-7);
    s.pictures[clip.get()] = SolidPicture(64, 36, Qt::red);
    s.Build();
    std::shared_ptr<CTransitionProperty> found;
    ASSERT_TRUE(s.manager->GetTransitionAt(s.KeyOf(*clip), 2.0 - 9.5e-7, &found));
    const QImage frame = Shown(s.Frame(2.0 - 9.5e-7));
    ASSERT_FALSE(frame.isNull());
    ExpectPixel(frame, 32, 18, Qt::red, 1);
}

// Every kind at progress 0, 0.5 and 1 over a cut between two patterned
// clips, laid out as one sheet (a row per kind).  At 0 each shows the
// outgoing clip and at 1 the incoming one.
TEST(TransitionDrawing, EveryKindRunsFromTheOutgoingToTheIncomingPicture)
{
    const QSize cell(64, 36);
    const pimage::CDIBRef outgoing = PatternPicture(64, 36, QColor(230, 40, 20), QColor(250, 220, 0));
    const pimage::CDIBRef incoming = PatternPicture(64, 36, QColor(0, 60, 240), QColor(20, 220, 120));
    auto shownPicture = [](const pimage::CDIBRef& dib) {
        QImage image(dib->GetWidth(), dib->GetHeight(), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(image.height() - 1 - y), dib->GetRow(y), std::size_t(image.width()) * 4);
        return image;
    };
    const QImage outgoingShown = shownPicture(outgoing), incomingShown = shownPicture(incoming);

    QImage sheet(cell.width() * 3 + 40, cell.height() * TransitionKind::Count, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int kind = 0; kind < TransitionKind::Count; ++kind) {
        SCOPED_TRACE(kind);
        CutScene s;
        auto [out, in] = TransitionScene::Pair(*s.a, *s.b, 1.0, kind);
        s.pictures[s.a.get()] = outgoing;
        s.pictures[s.b.get()] = incoming;
        s.Build();
        s.CacheBoundary(*s.a, 0, outgoing);
        s.CacheBoundary(*s.b, 1, incoming);
        // The drawn clip and the time of each progress; 1 is the very end
        // of the incoming clip's transition, drawn straight.
        const struct {
            const ClipPtr& clip;
            const TransitionPtr& transition;
            double time;
        } steps[] = {{s.a, out, 1.0}, {s.b, in, 2.0}, {s.b, in, 3.0}};
        for (int i = 0; i < 3; ++i) {
            gfx::BitmapPtr target = CreateSolidD2DBitmap(s.wrapper, s.project, s.background);
            s.wrapper->BeginDraw();
            s.renderer->RenderLayerInTransition(s.wrapper, s.KeyOf(*steps[i].clip), steps[i].transition, target,
                                                QRect(QPoint(), s.project), QPoint(), 1.0f, s.project, steps[i].time);
            s.wrapper->EndDraw();
            const QImage shown = Shown(target);
            ASSERT_FALSE(shown.isNull()) << "step " << i;
            painter.drawImage(40 + i * cell.width(), kind * cell.height(), shown);
            if (i == 0) {
                EXPECT_LE(MaxChannelDifference(shown, outgoingShown), 3) << "kind " << kind << " at 0";
            }
            if (i == 2) {
                EXPECT_LE(MaxChannelDifference(shown, incomingShown), 3) << "kind " << kind << " at 1";
            }
        }
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, kind * cell.height(), 40, cell.height()), Qt::AlignCenter, QString::number(kind));
    }
    painter.end();
    KeepArtifact(QStringLiteral("transition_kinds"), sheet);
}

TEST(TransitionDrawing, ATextFadesInUprightThroughItsTransition)
{
    TransitionScene s(1, QSize(160, 90));
    s.background = colourF(kTransitionBackground);
    auto style = PlainTextStyle(QStringLiteral("T"), 60, 0x000000FF); // red
    auto text = CTText::Create(s.d.Track(1), s.d.doc, style);
    text->SetBeginTime(0);
    text->SetEndTime(10);
    s.d.Track(1)->AddChild(text);
    TransitionScene::Place(*text, 0, 2.0, TransitionKind::Fade);
    s.Build();

    const QImage full = Shown(s.Frame(5.0));
    const QImage half = Shown(s.Frame(1.0));
    KeepArtifact(QStringLiteral("transition_text_fade_in"), half);
    // The reddest pixel of the letter, and where its ink lies.
    QPoint ink(-1, -1);
    int top = -1, bottom = -1, widestRow = -1, widest = 0;
    for (int y = 0; y < full.height(); ++y) {
        int count = 0;
        for (int x = 0; x < full.width(); ++x) {
            const QColor p = full.pixelColor(x, y);
            if (p.red() > 150 && p.green() < 100) {
                ++count;
                if (ink.x() < 0 || p.red() > full.pixelColor(ink).red())
                    ink = QPoint(x, y);
            }
        }
        if (count == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        if (count > widest)
            widest = count, widestRow = y;
    }
    ASSERT_GE(ink.x(), 0) << "the text is drawn";
    EXPECT_LT(widestRow - top, (bottom - top) / 3) << "right side up";
    // Halfway in, faded in by its own side and by the backdrop laid over it.
    ExpectPixel(half, ink.x(), ink.y(), mix(full.pixelColor(ink), 0.25, kTransitionBackground), 4);
    ExpectPixel(half, 2, 2, kTransitionBackground, 1);
}

// A produce may mix a dissolve of two whole-frame clips in their own
// format: it is offered the two pictures and the outgoing one's share, what
// it draws is the frame, and what lies above is drawn over it.  Any other
// transition, a side that is not the whole frame as it is, or something
// drawn beneath stays the compositor's.
TEST(TransitionDrawing, ADissolveOfWholeFrameClipsIsOfferedToTheProduce)
{
    const QColor red(250, 0, 0), green(0, 250, 0), last(200, 200, 0), first(0, 100, 250);
    const QColor drawn(40, 80, 120), above(250, 250, 250);
    struct Offer {
        QColor outgoing, incoming;
        float share = -1;
    };
    const auto colourOf = [](const pimage::CDIBRef& picture) {
        if (picture.IsEmpty())
            return QColor();
        const std::uint8_t* p = picture->GetRow(0);
        return QColor(p[2], p[1], p[0]);
    };
    // Track 2 holds A and B, track 1 (drawn later) a clip above them where
    // asked, track 3 (drawn first) one beneath.
    struct Case {
        const char* what;
        int kind;
        int opacityOfA;
        bool above, beneath;
        bool offered;
    };
    const Case cases[] = {
        {"a dissolve", TransitionKind::Fade, 100, false, false, true},
        {"a dissolve under a translucent clip", TransitionKind::Fade, 100, true, false, true},
        {"a dissolve over another clip", TransitionKind::Fade, 100, false, true, false},
        {"a translucent side", TransitionKind::Fade, 60, false, false, false},
        {"another kind", TransitionKind::Iris, 100, false, false, false},
        {"fading through black", TransitionKind::FadeThroughBlack, 100, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransitionScene s(3);
        s.background = colourF(kTransitionBackground);
        const ClipPtr a = s.Clip(2, 0, 2), b = s.Clip(2, 2, 4);
        a->GetController()->GetImageProperty()->opacity = c.opacityOfA;
        TransitionScene::Pair(*a, *b, 1.0, c.kind);
        s.pictures[a.get()] = SolidPicture(64, 36, red);
        s.pictures[b.get()] = SolidPicture(64, 36, green);
        if (c.above) {
            const ClipPtr top = s.Clip(1, 0, 4);
            top->GetController()->GetImageProperty()->opacity = 50;
            s.pictures[top.get()] = SolidPicture(64, 36, above);
        }
        if (c.beneath)
            s.pictures[s.Clip(3, 0, 4).get()] = SolidPicture(64, 36, above);
        s.Build();
        s.CacheBoundary(*a, 0, SolidPicture(64, 36, last));
        s.CacheBoundary(*b, 1, SolidPicture(64, 36, first));
        for (const auto& [t, outgoing, incoming, share] :
             {std::tuple{1.5, red, first, 0.75f}, std::tuple{2.5, last, green, 0.25f}}) {
            if (t > 2)
                s.manager->GetLayer(s.KeyOf(*b))->SetDIB(SolidPicture(64, 36, green), 0, 0);
            std::vector<Offer> offers;
            const CMoLayerRenderer::DissolveTaker taker = [&](const CMoLayerRenderer::DissolveSides& sides,
                                                              const gfx::BitmapPtr& frame) {
                offers.push_back({colourOf(sides.outgoing), colourOf(sides.incoming), sides.outgoingShare});
                for (int y = 0; y < frame->height(); ++y)
                    for (int x = 0; x < frame->width(); ++x) {
                        std::uint8_t* p = frame->row(y) + 4 * x;
                        p[0] = std::uint8_t(drawn.blue());
                        p[1] = std::uint8_t(drawn.green());
                        p[2] = std::uint8_t(drawn.red());
                        p[3] = 255;
                    }
                return true;
            };
            const gfx::BitmapPtr into = CreateSolidD2DBitmap(s.wrapper, s.project, gfx::ColorF{0, 0, 0, 0});
            ASSERT_TRUE(into);
            s.wrapper->BeginDraw();
            const gfx::BitmapPtr frame = s.renderer->RenderFrameOnPicture(
                s.wrapper, into, QRect(QPoint(0, 0), s.project), QPoint(), 1.0f, s.project, t, 0, s.background, {},
                taker);
            s.wrapper->EndDraw();
            ASSERT_TRUE(frame);
            if (!c.offered) {
                EXPECT_TRUE(offers.empty()) << t;
                continue;
            }
            ASSERT_EQ(offers.size(), 1u) << t;
            EXPECT_EQ(offers[0].outgoing, outgoing) << t;
            EXPECT_EQ(offers[0].incoming, incoming) << t;
            EXPECT_NEAR(offers[0].share, share, 1e-4) << t;
            ExpectPixel(Shown(frame), 32, 18, c.above ? mix(above, 0.5, drawn) : drawn, 3);
        }
    }
}
