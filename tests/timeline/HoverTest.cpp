/*
 * Checks the tips of the track viewer by calling its hover and tip methods directly, or by sending
 * it key and leave events, and then reading the tip windows back. HoverFixture owns the tip
 * windows and gives the viewer raw pointers to them through TrackViewerServices, so a test reads
 * the same objects the viewer writes to. The hover tests look at two separate results: the pending
 * tip, and the hover mark on the clip, which IsDragging reports.
 */
#include "TrackViewerFixture.h"

#include "commands/CCommandHistory.h"
#include "uicontrols/CTipWindow.h"
#include "uicontrols/CToolTipDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A clip with a tooltip, and a transition-like part over its right half.
class HoverClip : public PlainClip {
public:
    using PlainClip::PlainClip;
    QString GetTooltipText() const override { return QStringLiteral("Clip tip"); }
    void GetCursorHit(QPoint point, CursorHitInfo& hit) override
    {
        PlainClip::GetCursorHit(point, hit);
        const TRect r = GetRect();
        // The base class answers first and its hit wins: the transition is reported only where
        // cursorKind is still 0. At(0.8) falls in this right half, At(0.2) and At(0.25) do not.
        if (point.x() > (r.left + r.right) / 2 && hit.cursorKind == 0) {
            hit.transition = transition;
            hit.tooltip = QStringLiteral("Transition tip");
        }
    }
    // Only the identity of this pointer counts. It is an int behind a CPropertyBase pointer, so no
    // member may be used through it, and the deleter casts back to delete what was allocated.
    std::shared_ptr<CPropertyBase> transition = std::shared_ptr<CPropertyBase>(
        reinterpret_cast<CPropertyBase*>(new int(0)), [](CPropertyBase* p) { delete reinterpret_cast<int*>(p); });
};

struct HoverFixture : TrackViewerFixture {
    HoverFixture() : TrackViewerFixture(0, QSize(800, 300)), rate(64)
    {
        tip = std::make_unique<CTipWindow>();
        shared = std::make_unique<CToolTipDlg>();
        tipWindow = tip.get();
        sharedTip = shared.get();
        Rebuild();
    }
    void Rebuild()
    {
        window.reset();
        TrackViewerServices s;
        s.options = &options;
        s.tipWindow = tipWindow;
        s.sharedTip = sharedTip;
        window = std::make_unique<CTrackViewer>(doc, s);
        window->resize(800, 300);
        window->show();
        window->GetTimeline()->SetZoomLevel(nullptr, 88, 0.0);
        TrackPtr track = doc->GetTrack(1);
        clip = std::make_shared<HoverClip>(track, doc);
        clip->SetBeginTime(1.0);
        clip->SetEndTime(3.0);
        track->AddChild(clip);
        window->Layout();
    }
    // A point at mid-height of the clip, at a fraction of its width from the left edge. It reads
    // the clip's view rectangle, so the window must have been laid out, which Rebuild does last.
    QPoint At(double fraction) const
    {
        const TRect r = clip->GetViewRect();
        return QPoint(r.left + int(r.Width() * fraction), (r.top + r.bottom) / 2);
    }
    ScopedFrameRate rate;
    std::unique_ptr<CTipWindow> tip;
    std::unique_ptr<CToolTipDlg> shared;
    CTipWindow* tipWindow = nullptr;
    CToolTipDlg* sharedTip = nullptr;
    std::shared_ptr<HoverClip> clip;
};

TEST(Hover, TooltipOncePerPlaceAndAgainOnTheTransition)
{
    HoverFixture f;
    f.window->UpdateHover(f.At(0.2));
    EXPECT_TRUE(f.tip->isPending());
    EXPECT_EQ(f.tip->text(), "Clip tip");
    EXPECT_TRUE(f.clip->IsDragging());
    // Hidden by hand, so that a tip pending after the next call could only have been started by
    // that call.
    f.tip->HideTipWindow();
    f.window->UpdateHover(f.At(0.25)); // the same place of the same clip
    EXPECT_FALSE(f.tip->isPending());
    f.window->UpdateHover(f.At(0.8)); // onto its transition
    EXPECT_TRUE(f.tip->isPending());
    EXPECT_EQ(f.tip->text(), "Transition tip");
    // The ruler clears the marks and hides the tip.
    f.window->UpdateHover(QPoint(100, 10));
    EXPECT_FALSE(f.tip->isPending());
    EXPECT_FALSE(f.clip->IsDragging());
}

TEST(Hover, AltFThatCannotFreezeSaysWhyBesideThePlayhead)
{
    HoverFixture f;
    f.doc->GetPlayheadItem()->time = 2.0;
    f.doc->UpdateMarkerPositions();
    f.clip->Select(1); // a clip that holds no video frames to freeze
    ASSERT_FALSE(f.sharedTip->isVisible());
    QTest::keyClick(f.window.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(f.sharedTip->isVisible());
    EXPECT_EQ(f.sharedTip->tipText(), "Select a video clip to freeze one of its frames.");
    // The playhead's x counts from the start of the document. Taking off the scroll gives window
    // pixels, and mapToGlobal gives the screen pixels in which the tip's geometry is measured.
    const int playheadX = f.window->mapToGlobal(QPoint(f.doc->GetPlayheadItem()->x - f.doc->GetScrollX(), 0)).x();
    EXPECT_NEAR(f.sharedTip->geometry().left(), playheadX, 40);
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), 0);
}

TEST(Hover, NoTooltipWhileAMenuIsOpen)
{
    HoverFixture f;
    f.window->SetMenuOpen(true);
    f.window->UpdateHover(f.At(0.2));
    EXPECT_FALSE(f.tip->isPending());
    // The open menu holds back only the tip; the clip is still marked as hovered.
    EXPECT_TRUE(f.clip->IsDragging());
}

TEST(Hover, LeavingOntoTheTooltipKeepsTheMarks)
{
    HoverFixture f;
    f.window->UpdateHover(f.At(0.2));
    ASSERT_TRUE(f.tip->isPending());
    QEvent leave(QEvent::Leave);
    // A leave event carries no position. The same event is sent twice with opposite results, so
    // the cursor has to be moved before each send.
    QCursor::setPos(f.window->mapToGlobal(f.At(0.3)));
    QCoreApplication::sendEvent(f.window.get(), &leave);
    EXPECT_TRUE(f.clip->IsDragging());
    QCursor::setPos(f.window->mapToGlobal(QPoint(2000, 2000)));
    QCoreApplication::sendEvent(f.window.get(), &leave);
    EXPECT_FALSE(f.clip->IsDragging());
    EXPECT_FALSE(f.tip->isPending());
}

TEST(Hover, DragTipGoesAboveTheAnchorNearTheMonitorBottom)
{
    HoverFixture f;
    const QRect monitor = CToolTipDlg::MonitorRectAt(f.window->mapToGlobal(QPoint(0, 0)));
    const QPoint origin = f.window->mapToGlobal(QPoint(0, 0));
    const TRect anchor(100, 150, 200, 170);
    // Well inside: shown at the point.
    f.window->ShowTipAt(QStringLiteral("Duration: 0:00:01;00"), QPoint(120, 60), &anchor, false);
    EXPECT_TRUE(f.shared->isVisible());
    EXPECT_EQ(f.shared->geometry().top(), origin.y() + 60);
    // Near the bottom: above the anchor instead.
    const int nearBottom = monitor.bottom() - origin.y() - 4;
    f.window->ShowTipAt(QStringLiteral("Duration: 0:00:01;00"), QPoint(120, nearBottom), &anchor, false);
    const int h = f.shared->tipSize().height();
    // For a tip 20 pixels high at a scale of 1, the top lies 150 - 20 - 8 = 122 pixels below the
    // window's top.
    EXPECT_EQ(f.shared->geometry().top(), origin.y() + anchor.top - h - CDpiHelper::ScaleX(8));
}

TEST(Hover, SelectionTipFollowsTheActiveHandleOnly)
{
    HoverFixture f;
    f.doc->GetLeftMarker()->time = 1.0;
    f.doc->GetRightMarker()->time = 2.5;
    f.doc->UpdateMarkerPositions();
    f.doc->GetLeftMarker()->pressed = 1;
    f.window->ShowSelectionTip(false);
    EXPECT_TRUE(f.shared->isVisible());
    // From 1.0 to 2.5 s is 1.5 s, and the half second is 15 frames at 30 a second.
    EXPECT_EQ(f.shared->tipText().toStdString(), "Selection start:  0:00:01;00\nDuration:  0:00:01;15");
    f.shared->hide();
    // The left marker is still pressed here, so the playhead's press takes precedence over it.
    f.doc->GetPlayheadItem()->pressed = 1; // the playhead's own drag shows none
    f.window->ShowSelectionTip(false);
    EXPECT_FALSE(f.shared->isVisible());
}

} // namespace

#include "model/properties/CAudioProperty.h"

namespace {

TEST(Hover, VolumeTipsNearThePointsAndJustLeftOfTheWindow)
{
    HoverFixture f;
    CToolTipDlg a, b;
    f.window.reset();
    TrackViewerServices s;
    s.options = &f.options;
    s.volumeTipA = &a;
    s.volumeTipB = &b;
    f.window = std::make_unique<CTrackViewer>(f.doc, s);
    f.window->setGeometry(200, 100, 800, 300); // room on the screen left of it
    f.window->show();
    f.window->Layout();
    f.clip->SetSourceBegin(0);
    f.clip->SetSourceEnd(2.0);
    CAudioControlPoint point(nullptr);
    point.timestamp = 0.5;
    point.percent = 80;
    point.position = QPoint(40, 10);
    f.window->ShowVolumeTips(f.clip, &point, nullptr, nullptr);
    EXPECT_TRUE(a.isVisible());
    EXPECT_EQ(a.tipText(), "80%");
    // Far left of the visible area: just left of the window.
    point.position = QPoint(-5000, 10);
    f.window->ShowVolumeTips(f.clip, &point, nullptr, nullptr);
    // The tip's right edge meets the window's left edge: with the window at x = 200, a tip 40
    // pixels wide starts at 160.
    EXPECT_EQ(a.geometry().left(), f.window->mapToGlobal(QPoint(0, 0)).x() - a.tipSize().width());
    // Outside the source range: none.
    a.hide();
    // The clip's source runs from 0 to 2 s, so 5.0 lies past its end. The tip is already hidden,
    // so the check is that the call does not show it again.
    point.timestamp = 5.0;
    f.window->ShowVolumeTips(f.clip, &point, nullptr, nullptr);
    EXPECT_FALSE(a.isVisible());
    // A segment shows both ends; nothing hides both.
    CAudioControlPoint left(nullptr), right(nullptr);
    left.timestamp = 0.2;
    right.timestamp = 1.0;
    right.percent = 35;
    // The first tip takes the left end and the second the right one, so the 35 percent is read
    // from b.
    f.window->ShowVolumeTips(f.clip, nullptr, &left, &right);
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.tipText(), "35%");
    f.window->ShowVolumeTips(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
}

} // namespace
