#include "TrackViewerFixture.h"

#include "commands/CCommandHistory.h"
#include "model/CMediaInfo.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/MediaElementMouse.h"
#include "model/controllers/MediaTrim.h"
#include "model/elements/CTMedia.h"
#include "timeline/CDragMoveData.h"

#include <QTest>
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
    bool OnLButtonDown(int keys, QPoint p) override
    {
        return MediaElementMouse::OnLButtonDown(*this, MediaElementMouse::Kind{}, keys, p);
    }
    bool OnLButtonUp(int keys, QPoint p) override
    {
        return MediaElementMouse::OnLButtonUp(*this, MediaElementMouse::Kind{}, keys, p);
    }
    bool OnRButtonUp(int keys, QPoint p) override
    {
        return MediaElementMouse::OnRButtonUp(*this, MediaElementMouse::Kind{}, keys, p);
    }
    bool DragTrimHandle(QPoint p) override { return MediaTrim::DragTrimHandle(*this, p, 100, false); }
    void Draw(QPainter& dc, QPoint origin) override { DrawBody(dc, origin); }
};

std::string ProjectJson(const CTDocument& doc)
{
    Json::Value root;
    doc.WriteJson(root, false);
    return root.toStyledString();
}

// Equal projects, numbers within 1e-9: the move command's undo puts an end
// back as begin + length, which may differ from the stored end in the last bit.
bool SameValue(const Json::Value& a, const Json::Value& b)
{
    if (a.isNumeric() && b.isNumeric())
        return std::fabs(a.asDouble() - b.asDouble()) < 1e-9;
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
    return a == b;
}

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
        window->GetTimeline()->SetZoomLevel(nullptr, 88, 0.0);
        CCommandHistory::GetInstance().ClearUndoList();
        CCommandHistory::GetInstance().ClearRedoList();
        a = Add(1.0, 2.0);
        b = Add(3.0, 4.0);
        doc->ApplyDefaultDuration();
        window->Layout();
        doc->UpdateMarkerPositions();
        before = ProjectJson(*doc);
    }
    std::shared_ptr<MouseClip> Add(double begin, double end)
    {
        TrackPtr track = doc->GetTrack(1);
        auto media = std::make_shared<CMediaInfo>();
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
    void DragTo(QPoint p, Qt::KeyboardModifiers m = {})
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(window->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, m);
        QCoreApplication::sendEvent(window.get(), &e);
    }
    void CheckUndoRedo(int entries)
    {
        auto& history = CCommandHistory::GetInstance();
        ASSERT_EQ(history.UndoCount(), entries);
        if (!entries)
            return;
        const std::string after = ProjectJson(*doc);
        history.Undo();
        EXPECT_TRUE(SameProject(ProjectJson(*doc), before)) << "undo gives back the project from before";
        history.Redo();
        EXPECT_TRUE(SameProject(ProjectJson(*doc), after)) << "redo gives back the project from after";
    }

    ScopedFrameRate rate;
    std::shared_ptr<MouseClip> a, b;
    std::string before;
};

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
    for (int dx : {10, 20, 30, 40})
        f.DragTo(start + QPoint(dx, 0), Qt::ControlModifier);
    f.Release(start + QPoint(40, 0));
    EXPECT_NEAR(f.a->GetBeginTime(), 1.4, 1e-6);
    f.CheckUndoRedo(1);
}

TEST(MouseEditing, PressAndReleaseWithoutMovingRecordsNothing)
{
    MouseFixture f;
    f.Press(f.On(f.a));
    f.DragTo(f.On(f.a)); // an unchanged point does nothing
    f.Release(f.On(f.a));
    EXPECT_NEAR(f.a->GetBeginTime(), 1.0, 1e-9);
    f.CheckUndoRedo(0);
    EXPECT_TRUE(ProjectJson(*f.doc) == f.before);
}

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
    f.DragTo(f.On(f.a) + QPoint(0, 5), Qt::ControlModifier);
    EXPECT_FALSE(f.window->RubberBand().IsEmpty());
    EXPECT_TRUE(f.a->IsSelected());
    EXPECT_FALSE(f.b->IsSelected());
    f.Release(f.On(f.a), Qt::ControlModifier);
    EXPECT_TRUE(f.window->RubberBand().IsEmpty());
    f.CheckUndoRedo(0);
}

TEST(MouseEditing, RulerPressJumpsThePlayheadAndDragsIt)
{
    MouseFixture f;
    f.Press(QPoint(251, 10)); // 2.51 s: frame 75 at 2.5 s is nearer
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 2.5, 1e-6);
    f.DragTo(QPoint(349, 10));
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
    f.doc->GetPlayheadItem()->time = 5.0;
    f.doc->UpdateMarkerPositions();
    const int endX = f.doc->GetRightMarker()->viewX;
    f.Press(QPoint(endX + 2, 5));
    ASSERT_TRUE(f.doc->GetRightMarker()->pressed);
    f.DragTo(QPoint(50, 5));
    f.Release(QPoint(50, 5));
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
    for (const Case& c : {Case{200, true}, Case{50, false}, Case{400, false}}) {
        MouseFixture f;
        f.doc->GetLeftMarker()->time = 1.0;
        f.doc->GetRightMarker()->time = 3.0;
        f.doc->UpdateMarkerPositions();
        const TRect row = f.doc->GetTrack(1)->GetViewRect();
        QTest::mouseClick(f.window.get(), Qt::RightButton, {}, QPoint(c.x, (row.top + row.bottom) / 2));
        const bool kept = f.doc->GetRightMarker()->time - f.doc->GetLeftMarker()->time > 1e-6;
        EXPECT_EQ(kept, c.kept) << c.x;
    }
}

TEST(MouseEditing, DoubleClickMovesThePlayheadToTheClip)
{
    MouseFixture f;
    QTest::mouseDClick(f.window.get(), Qt::LeftButton, {}, f.On(f.b));
    EXPECT_NEAR(f.doc->GetPlayheadItem()->time, 3.0, 1e-9);
    EXPECT_NEAR(f.doc->GetLeftMarker()->time, 3.0, 1e-9);
    EXPECT_NEAR(f.doc->GetRightMarker()->time, 3.0, 1e-9);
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
    const Case cases[] = {{"docking", {}, 3.0}, {"Control", Qt::ControlModifier, 88.0 / 30}};
    for (const Case& c : cases) {
        MouseFixture f;
        const TRect r = f.a->GetViewRect();
        const QPoint handle(r.right - 2, (r.top + r.bottom) / 2);
        f.Press(handle, c.keys);
        ASSERT_TRUE(f.a->IsRightHandleGrabbed()) << c.what;
        // The end wanted about 7 pixels before the next clip's begin.
        f.DragTo(QPoint(293, handle.y()), c.keys);
        EXPECT_NEAR(f.a->GetEndTime(), c.nearEnd, 1e-6) << c.what;
        // The guide line of the point it docks to, only without Control.
        const QImage shot = f.window->grab().toImage();
        const QColor accent = themeColor(CColorScheme::TimelineAccent());
        EXPECT_EQ(shot.pixelColor(299, f.window->height() - 3) == accent, !(c.keys & Qt::ControlModifier)) << c.what;
        if (!(c.keys & Qt::ControlModifier)) {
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

TEST(MouseEditing, Screenshot)
{
    MouseFixture f;
    f.a->Select(1);
    f.doc->GetLeftMarker()->time = 0.5;
    f.doc->GetRightMarker()->time = 2.5;
    f.doc->GetPlayheadItem()->time = 3.5;
    f.doc->UpdateMarkerPositions();
    f.window->grab().save(TimelineArtifactDir() + "/timeline-window.png");
}

} // namespace
