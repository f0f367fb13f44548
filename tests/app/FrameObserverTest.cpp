/*
 * Checks which window steps a FrameObserver takes for each notification code, and in which order.
 * The pane hooks append a word or two to a shared log, and the viewer records repaint rectangles,
 * so one notification can be compared as a list of steps plus a list of repaints. Most tests hand
 * a record straight to the observer through notify(); one attaches it and sends through the
 * document instead. A few hooks also return values the tests set beforehand, which decides the
 * branch the observer takes.
 */
#include "app/FrameObserver.h"

#include "core/CDpiHelper.h"
#include "document/DocumentNotifications.h"
#include "model/IViewer.h"
#include "model/elements/CTTrack.h"
#include "model/elements/CTimelineMarkerItem.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The timeline window: 100 pixels a second, its repaints recorded.
struct RecordingViewer : IViewer {
    // The area starts at 46, below the ruler. Tests change it to see whether a layout was done, as
    // a track's right edge follows the width only after one.
    TRect area{0, 46, 1000, 400};
    std::vector<TRect> repaints;
    TRect GetClientArea() const override { return area; }
    double GetFrameRate() const override { return 30; }
    void Invalidate(const TRect& rect, bool) override { repaints.push_back(rect); }
    double PixelsToTime(int pixels, bool) const override { return pixels / 100.0; }
    // Cuts off fractions and ignores the scroll position: 1.5 s is pixel 150.
    int TimeToPixels(double t, bool, int) const override { return int(t * 100); }
};

// An element that records its refits.
class RefitClip : public CTElement {
public:
    using CTElement::CTElement;
    bool HasFreeDuration() const override { return true; }
    void Draw(QPainter&, QPoint) override {}
    // Keeps the flag of each call, so the vector shows both how often a clip was refitted and with
    // what.
    void AfterResize(int flag) override { refits.push_back(flag); }
    std::vector<int> refits;
};

class FrameObserverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDpiHelper::SetDpiForTesting(96, 96);
        doc = CTDocument::Create(nullptr);
        doc->InitNew();
        // The viewer is set before the layout, and the layout gives the tracks the rectangles that
        // the tests read.
        doc->SetViewer(&viewer);
        doc->Layout(viewer.area);
        using V = FramePaneHooks::VScroll;
        hooks.stopPreview = [this](bool full) { log << (full ? "stop all" : "stop"); };
        hooks.renderPreview = [this] { log << "render"; };
        hooks.refreshToolbar = [this] { log << "toolbar"; };
        hooks.repaintHeaders = [this](const TRect& r) { log << (r.IsEmpty() ? "header" : "header rect"); };
        hooks.updateCaptionEditor = [this](int f) { log << QStringLiteral("caption pane %1").arg(f); };
        hooks.updateTextEditor = [this] { log << "text pane"; };
        hooks.updateCaptionElements = [this] { log << "captions"; };
        hooks.endCaptionEdit = [this] {
            log << "end caption edit";
            return captionArea;
        };
        hooks.syncAnimationSelection = [this] { log << "animations"; };
        hooks.reloadLibrary = [this](int tab) { log << QStringLiteral("library %1").arg(tab); };
        hooks.verticalOffset = [this] { return verticalOffset; };
        hooks.scrollVertically = [this](V step, int a, int b) {
            // Indexed by the numeric value of the step, so the names must stay in the order of the
            // VScroll enumerators.
            static const char* const names[] = {"keep", "by", "clamp", "set", "show added", "adjust"};
            log << QStringLiteral("vscroll %1 %2 %3").arg(QLatin1String(names[int(step)])).arg(a).arg(b);
        };
        hooks.updateTimelineScroll = [this](int offset, int) {
            log << QStringLiteral("hscroll %1").arg(offset);
            // Moves the document as a real scroll bar would, so the playhead tests can check where
            // the playhead ends up. The return value says whether the bar changed, and the
            // observer chooses by it whether to refit.
            doc->SetScroll(offset, doc->GetScrollY());
            return scrollChanges;
        };
        hooks.timelinePage = [] { return 800; };
        hooks.setSaveButtonState = [this](bool saved) { log << (saved ? "saved look" : "modified look"); };
        observer = std::make_unique<FrameObserver>([this] { return doc; }, hooks);
    }
    void TearDown() override
    {
        // The observer goes while the document its getter returns still exists; then the document
        // lets go of the viewer.
        observer.reset();
        doc->SetViewer(nullptr);
    }

    // Sends one notification; the steps it caused, repaints marked.
    QStringList notify(CObserverNotificationData& data)
    {
        // Both records are emptied first, so leftovers from a layout or an earlier call do not
        // count. The observer is called directly and need not be attached.
        log.clear();
        viewer.repaints.clear();
        observer->Notify(doc.get(), &data);
        return log;
    }
    std::shared_ptr<RefitClip> addClip(double begin, double end)
    {
        TrackPtr track = doc->GetTrack(1);
        auto clip = std::make_shared<RefitClip>(track, doc);
        clip->AssignNewId();
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        track->AddChild(clip);
        // Laid out again so that the new clip has a rectangle before a test asks for it.
        doc->Layout(viewer.area);
        return clip;
    }

    RecordingViewer viewer;
    DocumentPtr doc;
    FramePaneHooks hooks;
    std::unique_ptr<FrameObserver> observer;
    QStringList log;
    TRect captionArea;
    int verticalOffset = 0;
    bool scrollChanges = false;
};

TEST_F(FrameObserverTest, RepaintRectanglesOfCaptionTextAndTrackSwitches)
{
    struct Case {
        int code;
        QRect rect;
        TRect expected;
    };
    // QRect corners are inclusive and TRect's right and bottom are not, so a corner at (99, 49)
    // becomes 100 and 50. A top of -20 becomes 0.
    const Case cases[] = {
        {1, QRect(QPoint(10, -20), QPoint(99, 49)), TRect(10, 0, 100, 50)}, // top raised to the window's
        {1, QRect(), TRect()},                                             // the whole window
        {6, QRect(QPoint(5, 5), QPoint(14, 14)), TRect(5, 5, 15, 15)},
    };
    for (const Case& c : cases) {
        CObserverNotificationData data(c.code);
        data.rect = c.rect;
        EXPECT_TRUE(notify(data).isEmpty()) << c.code;
        ASSERT_EQ(viewer.repaints.size(), 1u) << c.code;
        EXPECT_EQ(viewer.repaints[0], c.expected) << c.code;
    }

    // 44 with an empty rectangle lays the timeline out anew and repaints its
    // area below the ruler with the caption area.
    captionArea = TRect(0, 300, 50, 500);
    viewer.area = TRect(0, 46, 1200, 400);
    CObserverNotificationData all(44);
    EXPECT_EQ(notify(all), QStringList({"captions", "end caption edit", "header", "toolbar"}));
    ASSERT_EQ(viewer.repaints.size(), 1u);
    // The union of the timeline area (0, 46, 1200, 400) and the caption area (0, 300, 50, 500):
    // the width comes from the first, the bottom from the second.
    EXPECT_EQ(viewer.repaints[0], TRect(0, 46, 1200, 500));
    EXPECT_EQ(doc->GetTrack(1)->GetRect().right, 1200);

    // With a rectangle, no layout.
    viewer.area = TRect(0, 46, 900, 400);
    captionArea = TRect();
    CObserverNotificationData part(44);
    part.rect = QRect(QPoint(0, -5), QPoint(99, 99));
    notify(part);
    ASSERT_EQ(viewer.repaints.size(), 1u);
    EXPECT_EQ(viewer.repaints[0], TRect(0, 0, 100, 100));
    // The area is now 900 wide, yet the track still ends at 1200, which shows that no layout took
    // place.
    EXPECT_EQ(doc->GetTrack(1)->GetRect().right, 1200);
}

TEST_F(FrameObserverTest, StepsOfCodesInTheirOrder)
{
    struct Case {
        int code;
        int value1, value2;
        QStringList steps;
        size_t repaints;
    };
    // Code 39 takes value2 off this offset and stops at 0: 30 - 50 gives 0 and 30 - 12 gives 18.
    // The hook only logs, so both rows start from 30.
    verticalOffset = 30;
    const Case cases[] = {
        {2, 0, 0, {}, 0},
        {4, 0, 0, {}, 0},
        {13, 0, 0, {"stop", "toolbar"}, 0},
        {3, 0, 0, {"stop", "render"}, 1},
        {39, 0, 50, {"captions", "end caption edit", "caption pane 0", "text pane", "animations", "vscroll set 0 0",
                     "header", "toolbar"}, 1},
        {39, 0, 12, {"captions", "end caption edit", "caption pane 0", "text pane", "animations", "vscroll set 18 0",
                     "header", "toolbar"}, 1},
        {57, 0, 7, {"vscroll adjust 0 7", "toolbar"}, 1},
        {57, 2, 7, {"vscroll adjust 2 7", "header", "toolbar"}, 1},
        {82, 0, 0, {"library 2"}, 0},
        {85, 0, 0, {}, 0},
    };
    // For code 57 a value1 other than 0 adds the header repaint; value2 is only passed on to the
    // scroll step.
    for (const Case& c : cases) {
        CObserverNotificationData data(c.code);
        data.value1 = c.value1;
        data.value2 = c.value2;
        EXPECT_EQ(notify(data), c.steps) << c.code;
        EXPECT_EQ(viewer.repaints.size(), c.repaints) << c.code;
    }
}

TEST_F(FrameObserverTest, ARemovedClipSpeedRefitsTheListedElementsOnlyWhenTheScrollBarStays)
{
    auto a = addClip(0, 2);
    auto b = addClip(2, 4);
    auto untouched = addClip(4, 6);
    CObserverNotificationData data(64);
    data.elements = {a, b};

    scrollChanges = false;
    EXPECT_EQ(notify(data), QStringList({"stop", "vscroll adjust 0 0", "hscroll 0", "toolbar"}));
    // One call each, with flag 1; the clip that is not listed in the record stays as it was.
    EXPECT_EQ(a->refits, std::vector<int>{1});
    EXPECT_EQ(b->refits, std::vector<int>{1});
    EXPECT_TRUE(untouched->refits.empty());

    // A scroll bar that changed has refitted the whole document itself.
    scrollChanges = true;
    notify(data);
    // Still one refit from the first call: this hook only reports a change and refits nothing
    // itself, so a second entry could only come from the observer.
    EXPECT_EQ(a->refits.size(), 1u);
    EXPECT_EQ(b->refits.size(), 1u);
}

TEST_F(FrameObserverTest, PlaybackPagesThePlayheadBackIntoViewAndStepsFollowIt)
{
    const int scaled160 = CDpiHelper::ScaleX(160), scaled60 = CDpiHelper::ScaleX(60);
    ASSERT_TRUE(doc->GetPlayheadItem());
    // At 100 pixels a second 15 s lies near pixel 1500, past the right edge at 1000. The overshoot
    // is measured from the playhead's rectangle, so its width is included.
    doc->SetPlayheadTime(15.0);
    const TRect beyond = doc->GetPlayheadItem()->rect;
    ASSERT_GT(beyond.right, viewer.area.right);
    const int overshoot = beyond.right - viewer.area.right;

    CObserverNotificationData played(53);
    // Playback scrolls a page of 800 plus the overshoot, less 160 scaled pixels, which leaves the
    // playhead well inside the view with room to run on.
    EXPECT_EQ(notify(played), QStringList({QStringLiteral("hscroll %1").arg(800 + overshoot - scaled160), "toolbar"}));
    EXPECT_EQ(viewer.repaints.size(), 1u);

    doc->SetScroll(0, 0);
    // The time has not changed since the scroll was put back, so the playhead's rectangle is
    // brought up to date explicitly for the next measurement.
    doc->UpdateMarkerPositions();
    CObserverNotificationData stepped(47);
    // A step scrolls just far enough to leave the playhead 60 scaled pixels inside the right edge,
    // without adding a page.
    EXPECT_EQ(notify(stepped), QStringList({"end caption edit", "caption pane 0", "animations",
                                            QStringLiteral("hscroll %1").arg(overshoot + scaled60), "toolbar"}));
    EXPECT_LT(doc->GetPlayheadItem()->rect.right, viewer.area.right);

    // Left of the view: back to 60 pixels inside its left edge.
    doc->SetScroll(1400, 0);
    doc->SetPlayheadTime(10.0);
    const TRect before = doc->GetPlayheadItem()->rect;
    ASSERT_LT(before.left, viewer.area.left);
    notify(stepped);
    EXPECT_EQ(doc->GetPlayheadItem()->rect.left, viewer.area.left + scaled60);

    // In view: nothing scrolls.
    notify(stepped);
    EXPECT_FALSE(log.join(' ').contains("hscroll"));
}

// What the document's notify operations put in a record is what the
// window's handlers read from it: sent through the document, several
// fields of a code each reach the step that uses them.
TEST_F(FrameObserverTest, SentNotificationsReachTheirHandlersWithTheirFields)
{
    auto a = addClip(0, 2);
    auto b = addClip(2, 4);
    auto untouched = addClip(4, 6);
    // From here on the document itself delivers the notifications; without this the Notify
    // functions below would not reach the observer.
    observer->AttachTo(doc);

    log.clear();
    NotifyClipSpeedRemoved(*doc, {a, b}, -17);
    // The call passes only -17; the 4 is filled in by NotifyClipSpeedRemoved. As it is not 0, the
    // header is repainted too.
    EXPECT_EQ(log, QStringList({"stop", "vscroll adjust 4 -17", "hscroll 0", "header", "toolbar"}));
    EXPECT_EQ(a->refits, std::vector<int>{1});
    EXPECT_EQ(b->refits, std::vector<int>{1});
    EXPECT_TRUE(untouched->refits.empty());

    log.clear();
    // The 1 says that a clip speed was among the layers and brings the refit; the 4 and -34 arrive
    // unchanged in the scroll step.
    NotifyAllLayersRemoved(*doc, {untouched}, 1, 4, -34);
    EXPECT_EQ(log, QStringList({"stop", "vscroll adjust 4 -34", "hscroll 0", "header", "toolbar"}));
    EXPECT_EQ(untouched->refits, std::vector<int>{1});
    // Without a clip speed among the layers nothing is refitted.
    log.clear();
    NotifyAllLayersRemoved(*doc, {untouched}, 0, 0, 0);
    EXPECT_EQ(log, QStringList({"stop", "vscroll adjust 0 0", "hscroll 0", "toolbar"}));
    EXPECT_EQ(untouched->refits.size(), 1u);

    log.clear();
    NotifyTrackInserted(*doc, 0, 45);
    // Only the scroll by the new track's 45 pixels is checked here, whatever other steps the
    // insertion causes.
    EXPECT_TRUE(log.contains("vscroll by 45 0")) << log.join(", ").toStdString();

    // The text is found again in the document and its hit rectangle is
    // repainted, its top raised to the window's.
    viewer.repaints.clear();
    int editor = 0;
    NotifyTextContentChanged(*doc, b, 1, 3, &editor);
    TRect expected = TRect::FromQRect(b->GetHitRect().ToQRect());
    expected.top = std::max(expected.top, 0);
    // An empty rectangle would make the comparison below say nothing about the clip's place.
    ASSERT_FALSE(expected.IsEmpty());
    ASSERT_EQ(viewer.repaints.size(), 1u);
    EXPECT_EQ(viewer.repaints[0], expected);
    observer->DetachFromDocument();
}

TEST_F(FrameObserverTest, ThumbnailsRepaintTheirPartOfTheWindowAndTheSaveLookFollowsModified)
{
    auto clip = addClip(1, 2);
    // Only the visible part is expected: the clip's rectangle in window coordinates, cut to the
    // timeline area.
    const TRect shown = clip->ToViewRect(clip->GetRect()).Intersected(viewer.area);
    ASSERT_FALSE(shown.IsEmpty());
    viewer.repaints.clear();
    observer->OnThumbnailReady(clip->GetId());
    ASSERT_EQ(viewer.repaints.size(), 1u);
    EXPECT_EQ(viewer.repaints[0], shown);

    // Deleted, or scrolled out of the window: nothing.
    viewer.repaints.clear();
    // This id belongs to no element, as after a deletion. The scroll of 5000 then puts the clip,
    // near pixels 100 to 200, wholly left of the window.
    observer->OnThumbnailReady(clip->GetId() + 1000);
    doc->SetScroll(5000, 0);
    observer->OnThumbnailReady(clip->GetId());
    EXPECT_TRUE(viewer.repaints.empty());

    log.clear();
    observer->OnProjectModified(true);
    observer->OnProjectModified(false);
    // The hook is given the saved state, the opposite of the modified flag passed in, and the
    // toolbar is refreshed before it each time.
    EXPECT_EQ(log, QStringList({"toolbar", "modified look", "toolbar", "saved look"}));
}

} // namespace
