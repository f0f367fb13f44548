#include "ModelFixtures.h"

#include "model/properties/CAnimationProperty.h"
#include "model/CAudioInfo.h"
#include "model/properties/CAudioProperty.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTVideo.h"
#include "model/NotificationCodes.h"
#include "model/TimelineSkin.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// A timeline window that remembers what the elements asked of it.
class RecordingViewer : public FakeViewer {
public:
    void SetDragMode(int mode) override { dragMode = mode; }
    int GetDragMode() const override { return dragMode; }
    void SetPropertyUnderEdit(const LayerPropertyPtr& p) override { propertyUnderEdit = p; }
    void BeginAnimationDrag(const AnimationPtr& a, bool resize) override
    {
        animationDrag = a;
        animationResize = resize;
    }
    void BeginDragMove(const ElementPtr& e, QPoint) override { dragMoveFrom = e; }
    bool IsInDrag() const override { return inDrag; }
    QPoint GetButtonDownPoint() const override { return buttonDown; }
    void ShowTip(const QString& text, QPoint at) override
    {
        tip = text;
        tipAt = at;
    }
    void ShowSelectionContextMenu() override { menu = "selection"; }
    void ShowAnimationContextMenu() override { menu = "animation"; }
    void ShowControlPointContextMenu() override { menu = "point"; }
    void ShowPropertyContextMenu(const LayerPropertyPtr&) override { menu = "property"; }
    void ShowElementContextMenu() override { menu = "element"; }

    int dragMode = 0;
    LayerPropertyPtr propertyUnderEdit;
    AnimationPtr animationDrag;
    bool animationResize = false;
    ElementPtr dragMoveFrom;
    bool inDrag = false;
    QPoint buttonDown;
    QString tip;
    QPoint tipAt;
    std::string menu;
};

struct Notifications : CObserver {
    void Notify(CObservable*, CObserverNotificationData* d) override { codes.push_back(d->code); }
    int count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }
    std::vector<int> codes;
};

constexpr int kShift = 0x4;

struct MouseFixture {
    explicit MouseFixture(DocumentServices services = {}) : f(std::move(services))
    {
        f.doc->SetViewer(&viewer);
        f.doc->StopWaveformService();
        f.doc->Attach(&notes);
    }
    ~MouseFixture() { f.doc->Detach(&notes); }
    void layout() { f.doc->Layout(viewer.client); }
    // A client point of a document point, as the window would record it.
    QPoint toClient(QPoint p) const { return QPoint(p.x() - f.doc->GetScrollX(), p.y() - f.doc->GetScrollY() + 46); }
    QPoint centre(const TRect& r) const { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    DocumentFixture f;
    RecordingViewer viewer;
    Notifications notes;
};

std::shared_ptr<CTImage> addImage(MouseFixture& m, double b, double e)
{
    auto image = CTImage::Create(m.f.track, m.f.doc, MakeMedia("/m/a.png", 0, MediaKind::Image));
    image->SetBeginTime(b);
    image->SetEndTime(e);
    m.f.track->AddChild(image);
    return image;
}

std::shared_ptr<CTAudio> addSound(MouseFixture& m, double b, double e)
{
    auto media = std::make_shared<CAudioInfo>();
    media->fullPath = QStringLiteral("/m/song.mp3");
    media->state = MediaState::Decoded;
    media->SetDuration(30);
    auto sound = CTAudio::Create(m.f.track, m.f.doc, media);
    sound->SetBeginTime(b);
    sound->SetEndTime(e);
    sound->SetSourceEnd(e - b);
    m.f.track->AddChild(sound);
    return sound;
}

LayerPropertyPtr addFilter(CTElement& e, double b, double en)
{
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(e.GetController(), 3, 11));
    filter->SetTimes(b, en);
    e.GetController()->AddLayerProperty(filter);
    return filter;
}

// The document point of a control point.
QPoint pointOf(const CTElement& e, const CAudioControlPoint& p)
{
    const TRect body = e.GetBodyRect();
    return QPoint(p.position.x() - e.GetSourceBeginX() + body.left, p.position.y() + body.top);
}

} // namespace

TEST(ElementMouse, ImageBodyHandlesAndShiftClicks)
{
    MouseFixture m;
    auto a = addImage(m, 1, 4);
    auto b = addImage(m, 5, 8);
    m.layout();
    const TRect r = a->GetRect();
    const QPoint body = m.centre(a->GetBodyRect());

    // Cursor kinds: the body has none, the handles are resize edges.
    struct HitCase { QPoint at; int cursorKind; };
    const HitCase hits[] = {{body, 0}, {QPoint(r.left + 1, body.y()), 2}, {QPoint(r.right - 1, body.y()), 2}};
    for (const auto& c : hits) {
        CursorHitInfo hit;
        a->GetCursorHit(c.at, hit);
        EXPECT_EQ(hit.element.get(), a.get());
        EXPECT_EQ(hit.cursorKind, c.cursorKind) << c.at.x();
    }

    // A plain click on the body selects only it and starts a move.
    b->Select(1);
    EXPECT_TRUE(a->OnLButtonDown(0, body));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_EQ(m.viewer.dragMoveFrom, a);
    EXPECT_EQ(m.viewer.dragMode, 0);

    // The right handle: a resize with the time tooltip inside the edge.
    m.viewer.dragMoveFrom.reset();
    EXPECT_TRUE(a->OnLButtonDown(0, QPoint(r.right - 1, body.y())));
    EXPECT_EQ(m.viewer.dragMode, 2);
    EXPECT_TRUE(a->IsTrimming());
    EXPECT_TRUE(a->IsRightHandleGrabbed());
    EXPECT_FALSE(m.viewer.dragMoveFrom);
    EXPECT_EQ(m.viewer.tip, a->GetTimeTooltipText());
    EXPECT_EQ(m.viewer.tipAt, QPoint(r.right - 8, r.bottom + 8));

    // Shift on a selected element deselects it only at button-up.
    EXPECT_TRUE(a->OnLButtonDown(kShift, body));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(a->OnLButtonUp(kShift, body));
    EXPECT_FALSE(a->IsSelected());
    // Shift on an unselected one adds it to the selection.
    b->Select(1);
    EXPECT_TRUE(a->OnLButtonDown(kShift, body));
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    EXPECT_FALSE(a->OnLButtonUp(kShift, body));
    EXPECT_TRUE(a->IsSelected());
    // Without shift a selected element becomes the only selection at button-up,
    // but not after a drag.
    m.viewer.inDrag = true;
    EXPECT_FALSE(a->OnLButtonUp(0, body));
    EXPECT_TRUE(b->IsSelected());
    m.viewer.inDrag = false;
    EXPECT_TRUE(a->OnLButtonUp(0, body));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());

    // A locked element takes no button and names only itself.
    a->SetLocked(1);
    EXPECT_FALSE(a->OnLButtonDown(0, body));
    EXPECT_FALSE(a->OnRButtonDown(0, body));
    CursorHitInfo hit;
    a->GetCursorHit(QPoint(r.left + 1, body.y()), hit);
    EXPECT_EQ(hit.element.get(), a.get());
    EXPECT_EQ(hit.cursorKind, 0);
    // Its menu still shows.
    EXPECT_TRUE(a->OnRButtonUp(0, body));
    EXPECT_EQ(m.viewer.menu, "element");
}

TEST(ElementMouse, PropertyRowsStripAndMenus)
{
    MouseFixture m;
    auto a = addImage(m, 0, 6);
    auto filter = addFilter(*a, 1, 3);
    m.layout();
    // The toggle: a click down and up at one point opens the rows.
    const QPoint toggle = m.centre(a->GetToggleRect());
    CursorHitInfo overToggle;
    a->GetCursorHit(toggle, overToggle);
    EXPECT_EQ(overToggle.overToggle, 1);
    m.viewer.buttonDown = m.toClient(toggle);
    EXPECT_TRUE(a->OnLButtonUp(0, toggle));
    EXPECT_TRUE(a->RowsShown());
    m.layout();
    // Released elsewhere than it was pressed, nothing toggles.
    const QPoint toggle2 = m.centre(a->GetToggleRect());
    EXPECT_FALSE(a->OnLButtonUp(0, toggle2 + QPoint(3, 0)));
    EXPECT_TRUE(a->RowsShown());

    // A bar's edge in the rows: resize of the property under edit.
    const TRect bar = filter->GetBarRect();
    const QPoint edge(bar.left + 1, (bar.top + bar.bottom) / 2);
    CursorHitInfo hit;
    a->GetCursorHit(edge, hit);
    EXPECT_EQ(hit.overRows, 1);
    EXPECT_EQ(hit.cursorKind, 2);
    EXPECT_EQ(hit.property, filter);
    EXPECT_TRUE(a->OnLButtonDown(0, edge));
    EXPECT_EQ(m.viewer.propertyUnderEdit, filter);
    EXPECT_EQ(m.viewer.dragMode, 2);
    EXPECT_TRUE(filter->IsSelected());
    EXPECT_FALSE(a->OnLButtonUp(0, edge));
    // The bar's middle: a move from the remembered point.
    m.viewer.dragMode = 0;
    const QPoint middle = m.centre(bar);
    EXPECT_TRUE(a->OnLButtonDown(0, middle));
    EXPECT_EQ(m.viewer.dragMode, 0);
    EXPECT_EQ(filter->GetLastMouse(), middle);
    // An empty stretch of the row takes no click.
    const QPoint empty(bar.right + 40, middle.y());
    EXPECT_FALSE(a->OnLButtonDown(0, empty));

    // Menus of the right button.
    EXPECT_TRUE(a->OnRButtonDown(0, middle));
    EXPECT_TRUE(filter->IsSelected());
    EXPECT_TRUE(a->OnRButtonUp(0, middle));
    EXPECT_EQ(m.viewer.menu, "property");
    EXPECT_TRUE(a->OnRButtonUp(0, m.centre(a->GetBodyRect())));
    EXPECT_EQ(m.viewer.menu, "element");
    // Between the selection markers the selection menu wins.
    m.f.doc->GetLeftMarker()->x = 0;
    m.f.doc->GetRightMarker()->x = 900;
    EXPECT_TRUE(a->OnRButtonUp(0, m.centre(a->GetBodyRect())));
    EXPECT_EQ(m.viewer.menu, "selection");
}

TEST(ElementMouse, AnimationBars)
{
    MouseFixture m;
    auto a = addImage(m, 0, 8);
    auto anim = std::dynamic_pointer_cast<CImageAnimationProperty>(
        CPropertyController::CreateProperty(a->GetController(), PropertyTypeId::ImageAnimation, 0));
    anim->SetTimes(2, 5);
    anim->UpdateOffsetsInElement();
    a->GetController()->GetAnimationController()->AddAnimation(anim);
    m.layout();
    const TRect end = anim->GetEndHandleRect();
    const QPoint onEnd = m.centre(end);
    CursorHitInfo hit;
    a->GetCursorHit(onEnd, hit);
    EXPECT_EQ(hit.animation, anim);
    EXPECT_EQ(hit.cursorKind, 2);

    // Pressing the end handle selects the animation with its element and
    // starts a resize.
    EXPECT_TRUE(a->OnLButtonDown(0, onEnd));
    EXPECT_TRUE(anim->IsSelected() && a->IsSelected());
    EXPECT_EQ(m.viewer.animationDrag, anim);
    EXPECT_TRUE(m.viewer.animationResize);
    EXPECT_EQ(m.viewer.dragMode, 2);
    const auto& selected = a->GetController()->GetAnimationController()->selected;
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], anim);
    EXPECT_TRUE(a->OnLButtonUp(0, onEnd));
    EXPECT_TRUE(anim->IsSelected());
    // Shift on a selected animation deselects it, and its element with it.
    EXPECT_TRUE(a->OnLButtonDown(kShift, onEnd));
    EXPECT_TRUE(a->OnLButtonUp(kShift, onEnd));
    EXPECT_FALSE(anim->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(selected.empty());
    // Its menu.
    EXPECT_TRUE(a->OnRButtonDown(0, onEnd));
    EXPECT_TRUE(anim->IsSelected());
    EXPECT_TRUE(a->OnRButtonUp(0, onEnd));
    EXPECT_EQ(m.viewer.menu, "animation");
}

TEST(ElementMouse, EnvelopePointAndLineDragsAreRecorded)
{
    // The edits go to the document's recorder; it paints with its own skin.
    std::vector<CAudioProperty::EnvelopeEdit> edits;
    DocumentServices services;
    services.editRecorder = [&](CAudioProperty&, const CAudioProperty::EnvelopeEdit& e) { edits.push_back(e); };
    auto skin = std::make_shared<TimelineSkin>();
    skin->audioEnvelopeLine = QColor(250, 20, 120);
    services.skin = skin;
    MouseFixture m(services);
    auto s = addSound(m, 0, 8);
    CAudioProperty* audio = s->GetAudioProperty();
    audio->AddControlPoints({audio->MakeControlPoint(2.0, 100, 0, false), audio->MakeControlPoint(5.0, 100, 0, false)});
    s->Select(1);
    ASSERT_TRUE(audio->envelopeShown);
    m.layout();

    // The drawn envelope puts its line colour where the hit test finds the point.
    ControlPointPtr p = audio->GetControlPoints()[1];
    const QPoint at = pointOf(*s, *p);
    {
        QImage image(1000, 500, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter dc(&image);
        m.f.doc->Draw(dc, QPoint(0, 0));
        dc.end();
        const QPoint view = at - QPoint(m.f.doc->GetScrollX(), m.f.doc->GetScrollY()) + QPoint(0, 46);
        const QColor drawn = image.pixelColor(view);
        const QColor line = skin->audioEnvelopeLine;
        EXPECT_LE(std::abs(drawn.red() - line.red()) + std::abs(drawn.green() - line.green())
                      + std::abs(drawn.blue() - line.blue()),
                  6)
            << drawn.name().toStdString();
    }
    struct HitCase { QPoint at; int overControlPoint; int cursorKind; };
    const int lineY = at.y();
    const HitCase hits[] = {{at, 1, 0}, {QPoint(at.x() + 60, lineY), 0, 3}, {QPoint(at.x() + 60, lineY - 20), 0, 0}};
    for (const auto& c : hits) {
        CursorHitInfo hit;
        s->GetCursorHit(c.at, hit);
        EXPECT_EQ(hit.overControlPoint, c.overControlPoint) << c.at.y();
        EXPECT_EQ(hit.cursorKind, c.cursorKind) << c.at.y();
    }

    // A point drag: down on the point, a move down to half height, up.
    EXPECT_TRUE(s->OnLButtonDown(0, at));
    EXPECT_EQ(m.notes.count(Notification::AudioChanged), 1);
    EXPECT_TRUE(p->selected);
    const TRect body = s->GetBodyRect();
    const QPoint lower(at.x() + 20, body.bottom - body.Height() / 6);
    EXPECT_TRUE(s->DragEnvelope(0, lower));
    const int dragged = p->percent;
    EXPECT_LT(dragged, 80);
    EXPECT_TRUE(s->OnLButtonUp(0, lower));
    ASSERT_EQ(edits.size(), 1u);
    ASSERT_EQ(edits[0].points.size(), 1u);
    EXPECT_EQ(edits[0].kind, CAudioProperty::EnvelopeEdit::Point);
    EXPECT_EQ(edits[0].points[0], p);
    EXPECT_DOUBLE_EQ(edits[0].before[0].first, 2.0);
    EXPECT_EQ(edits[0].before[0].second, 100);
    EXPECT_EQ(edits[0].after[0].second, dragged);
    EXPECT_GT(edits[0].after[0].first, 2.0);
    // Nothing more to drag after the release.
    EXPECT_FALSE(s->DragEnvelope(0, lower));

    // A line drag between the last two points moves both ends together.
    m.layout();
    ControlPointPtr q = audio->GetControlPoints()[2];
    const QPoint a2 = pointOf(*s, *p), b2 = pointOf(*s, *q);
    const int mx = (a2.x() + b2.x()) / 2;
    const int my = (a2.y() + b2.y()) / 2;
    EXPECT_TRUE(s->OnLButtonDown(0, QPoint(mx, my)));
    EXPECT_EQ(m.notes.count(Notification::AudioChanged), 2);
    const int before1 = p->percent, before2 = q->percent;
    EXPECT_TRUE(s->DragEnvelope(kShift, QPoint(mx, my - 10)));
    const int d = p->percent - before1;
    EXPECT_GT(d, 0);
    EXPECT_EQ(q->percent - before2, d);
    EXPECT_TRUE(s->OnLButtonUp(kShift, QPoint(mx, my - 10)));
    ASSERT_EQ(edits.size(), 2u);
    ASSERT_EQ(edits[1].points.size(), 2u);
    EXPECT_EQ(edits[1].kind, CAudioProperty::EnvelopeEdit::Line);
    EXPECT_EQ(edits[1].before[0].second, before1);
    EXPECT_EQ(edits[1].after[1].second, before2 + d);
}

TEST(ElementMouse, EnvelopeRightButtonAndVideoEdges)
{
    MouseFixture m;
    auto s = addSound(m, 0, 8);
    auto other = addSound(m, 9, 12);
    CAudioProperty* audio = s->GetAudioProperty();
    audio->AddControlPoint(audio->MakeControlPoint(3.0, 100, 0, false));
    s->Select(1);
    other->Select(1);
    m.layout();
    ControlPointPtr p = audio->GetControlPoints()[1];
    const QPoint at = pointOf(*s, *p);
    // Right button on a point of a selected sound: it stays the only selection.
    EXPECT_TRUE(s->OnRButtonDown(0, at));
    EXPECT_FALSE(other->IsSelected());
    EXPECT_EQ(m.notes.count(Notification::AudioChanged), 1);
    p->selected = 1;
    EXPECT_TRUE(s->OnRButtonUp(0, at));
    EXPECT_EQ(m.viewer.menu, "point");
    // Elsewhere the element menu, with the click kept for a new point.
    const QPoint away(at.x() + 100, s->GetBodyRect().top + 2);
    EXPECT_TRUE(s->OnRButtonUp(0, away));
    EXPECT_EQ(m.viewer.menu, "element");
    EXPECT_EQ(s->clickX, away.x());

    // A video's clip-speed bar edge gives cursor kind 4 and the speed tooltip.
    auto info = std::make_shared<CVideoInfo>();
    info->fullPath = QStringLiteral("/m/clip.mp4");
    info->state = MediaState::Decoded;
    info->SetDuration(20);
    auto v = CTVideo::Create(m.f.track, m.f.doc, info);
    v->SetBeginTime(14);
    v->SetEndTime(20);
    v->SetSourceEnd(6);
    m.f.track->AddChild(v);
    auto speed = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(v->GetController(), 33));
    speed->SetTimes(14, 20);
    v->GetController()->AddLayerProperty(speed);
    v->GetController()->rowsShown = 1;
    m.layout();
    const TRect bar = speed->GetBarRect();
    const QPoint edge(bar.right - 1, (bar.top + bar.bottom) / 2);
    CursorHitInfo hit;
    v->GetCursorHit(edge, hit);
    EXPECT_EQ(hit.cursorKind, 4);
    EXPECT_TRUE(v->OnLButtonDown(0, edge));
    EXPECT_EQ(m.viewer.propertyUnderEdit, speed);
    EXPECT_EQ(m.viewer.tipAt, QPoint(bar.right - 8, bar.bottom + 8));
}
