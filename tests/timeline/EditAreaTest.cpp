/*
 * Runs the whole edit area, with its toolbar, track viewer, track headers and accessory box,
 * against a real document and checks zooming, scrolling, button states, drop targets, layout and
 * track heights. EditArea sets up the skin, the options, the document and the window in that
 * order, and stands in for the main window with callbacks that record what they are asked and, for
 * two of them, scroll the document. Tests act on the window or its parts and then read the
 * document, the options, the history or those records. Skin, options, application document and
 * history are global, so they are set up for each EditArea and cleared after it.
 */
#include "TrackViewerFixture.h"

#include "commands/CCommandHistory.h"
#include "core/CGenericOptions.h"
#include "timeline/CEditToolbarWnd.h"
#include "timeline/CEditWnd.h"
#include "timeline/CTrackViewerAccessory.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CSkinResources.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A clip that takes transitions and reports the width it is told.
class NarrowClip : public PlainClip {
public:
    using PlainClip::PlainClip;
    bool CanAcceptTransition() const override { return true; }
    // A negative reportedWidth means the real width, so the clip is laid out normally until a test
    // sets a value.
    int GetWidth() const override { return reportedWidth >= 0 ? reportedWidth : PlainClip::GetWidth(); }
    int reportedWidth = -1;
};

// The skin of the build, the options and a document shown in an edit
// area whose main window is a few recorders.
struct EditArea {
    explicit EditArea(int zoomFactor = 60)
    {
        // Fixes the scale at 96 dpi, because the tests compare with literal pixel positions and
        // sizes.
        CDpiHelper::SetDpiForTesting(96, 96);
        // Clears what an earlier test loaded; the theme folder has to be known before Initialize.
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
        CSkinResources::SetThemeFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        COptions::SetInstance(&options);
        {
            // The inner block ends the lock before the window is built, as the window works with
            // the same options.
            COptionsGroupLock<CGenericOptions> g(options.GetGenericOptions());
            g->timelineZoomFactor = zoomFactor;
        }
        doc = CTDocument::Create(nullptr);
        doc->InitNew();
        for (int i = 0; i < 6; ++i)
            doc->AddChild(CTDocument::CreateTrack(doc, false));
        CTDocument::SetAppDocument(doc);
        // Adding the tracks above must not count as user steps; tests expect an empty undo list at
        // the start.
        CCommandHistory::Release();

        EditAreaServices s;
        s.options = &options;
        // The callbacks hold this object's address, so an EditArea must stay where it was built
        // while the window lives.
        s.horizontalScroll = [this](int code) { horizontal.push_back(code); };
        s.setTimelineScroll = [this](int position, int width) {
            scrolls.push_back(position);
            // std::clamp needs a lower bound no greater than the upper one; the inner max
            // guarantees that when width is negative.
            doc->SetScroll(std::clamp(position, 0, std::max(0, width)), doc->GetScrollY());
        };
        s.toolbar.scrollTo = [this](int position) {
            // Records the position as requested and limits only the scroll: a request for -10 is
            // stored as -10 and scrolls to 0.
            seeks.push_back(position);
            doc->SetScroll(std::max(0, position), doc->GetScrollY()); // the main frame clamps
        };
        // Asked anew on each call, so a test can change clipboardFull and then refresh the
        // buttons.
        s.toolbar.clipboardHasElements = [this] { return clipboardFull; };
        edit = std::make_unique<CEditWnd>(doc, s);
        edit->resize(1000, 400);
        edit->show();
        // Lets the pending show and resize events arrive before a test reads any geometry.
        QApplication::processEvents();
    }
    ~EditArea()
    {
        // The window goes first, while the document, the options and the vectors its callbacks
        // write to still exist. The global pointers are cleared next, before the members they
        // point to are destroyed.
        edit.reset();
        CTDocument::SetAppDocument(nullptr);
        COptions::SetInstance(nullptr);
        CCommandHistory::Release();
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
    template <class Clip = PlainClip>
    std::shared_ptr<Clip> AddClip(int track, double begin, double end)
    {
        TrackPtr t = doc->GetTrack(track);
        // Clip can be any type that is built from a track and a document, such as NarrowClip with
        // its inherited constructors.
        auto clip = std::make_shared<Clip>(t, doc);
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        t->AddChild(clip);
        doc->MoveTo(0);
        // The clip needs a layout before its rectangle can be read, so tests can use GetRect as
        // soon as this returns.
        edit->Viewer()->Layout();
        doc->UpdateMarkerPositions();
        return clip;
    }
    // Reads the options and not the slider, so tests can check the stored and the shown zoom
    // separately.
    int StoredZoom()
    {
        COptionsGroupLock<CGenericOptions> g(options.GetGenericOptions());
        return g->timelineZoomFactor;
    }
    CEditToolbarWnd* Toolbar() const { return edit->Toolbar(); }
    bool Active(int id) const { return Toolbar()->Button(id)->IsEnabledState(); }

    // Members are built in this order and destroyed in reverse, so home exists before the options
    // and outlasts them.
    TempHome home;
    COptions options;
    DocumentPtr doc;
    std::unique_ptr<CEditWnd> edit;
    std::vector<int> horizontal, scrolls, seeks;
    bool clipboardFull = false;
};

QString artifacts()
{
    const QString dir = QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/../test-artifacts/timeline");
    // Creates missing parent folders too, and also succeeds when the folder is already there.
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

} // namespace

TEST(EditToolbar, AStoredZoomOutsideTheSliderIsRewrittenTo99)
{
    struct Case {
        int stored, shown;
    };
    // Values outside the range go to 99 from either side, so -1 does not become 0. Both ends, 0
    // and 99, are valid and kept.
    for (const Case c : {Case{150, 99}, Case{-1, 99}, Case{42, 42}, Case{99, 99}, Case{0, 0}}) {
        EditArea a(c.stored);
        EXPECT_EQ(a.Toolbar()->ZoomSlider()->value(), c.shown) << c.stored;
        EXPECT_EQ(a.StoredZoom(), c.shown) << c.stored;
    }
}

TEST(EditToolbar, ZoomStepsStopAtTheSliderEnds)
{
    EditArea a;
    std::vector<int> sent;
    QObject::connect(a.Toolbar(), &CEditToolbarWnd::zoomLevelRequested, [&](int level) { sent.push_back(level); });
    a.Toolbar()->SetZoomPosition(99);
    a.Toolbar()->ZoomIn();
    EXPECT_EQ(a.Toolbar()->ZoomSlider()->value(), 99);
    a.Toolbar()->SetZoomPosition(0);
    a.Toolbar()->ZoomOut();
    EXPECT_EQ(a.Toolbar()->ZoomSlider()->value(), 0);
    // Neither setting the position nor stepping past an end asks for a zoom level.
    EXPECT_TRUE(sent.empty());
    a.Toolbar()->ZoomIn();
    a.Toolbar()->OnSliderScroll(0);
    a.Toolbar()->OnSliderScroll(1);
    // From 0, ZoomIn gives 1, scroll code 0 steps up to 2 and code 1 steps back down to 1.
    EXPECT_EQ(sent, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(a.StoredZoom(), 1); // the edit area stored each applied level
}

TEST(EditArea, ControlWheelZoomKeepsThePlayheadInPlaceAndFitScrollsHome)
{
    EditArea a(85);
    a.AddClip(1, 0, 600);
    a.doc->SetPlayheadTime(300);
    // Scrolled so that the playhead is on screen.
    CTrackViewer* viewer = a.edit->Viewer();
    // Measured along the document, without the scroll position; subtracting the scroll gives the
    // place on screen.
    const int before = viewer->TimeToPixels(300, true, 1);
    // Puts the playhead 400 pixels from the left edge of the view, or less if it lies nearer than
    // that to the start.
    a.doc->SetScroll(std::max(0, before - 400), 0);
    const int screenBefore = before - a.doc->GetScrollX();

    a.edit->OnTimelineWheel(0, Qt::ControlModifier);
    EXPECT_EQ(a.Toolbar()->ZoomSlider()->value(), 86);
    EXPECT_EQ(a.StoredZoom(), 86);
    const int after = viewer->TimeToPixels(300, true, 1);
    EXPECT_NE(after, before);
    // The playhead's place in the document has changed, so the scroll must have moved by the same
    // amount; one pixel is allowed for rounding.
    EXPECT_NEAR(after - a.doc->GetScrollX(), screenBefore, 1);
    EXPECT_TRUE(a.horizontal.empty());

    a.edit->OnZoomToFit();
    // Reading the last element of an empty vector is undefined, so the test must stop here if no
    // scroll was requested.
    ASSERT_FALSE(a.scrolls.empty());
    EXPECT_EQ(a.scrolls.back(), 0);
    EXPECT_EQ(a.doc->GetScrollX(), 0);
    EXPECT_EQ(a.Toolbar()->ZoomSlider()->value(), a.StoredZoom());
}

TEST(EditArea, WheelKeysChooseBetweenScrollingAndZooming)
{
    // The last three fields are the effects expected from one wheel step. They are independent:
    // Shift with Control both scrolls sideways and zooms, a held left button changes nothing, and
    // a held middle button suppresses all three.
    struct Case {
        Qt::KeyboardModifiers keys;
        Qt::MouseButtons buttons;
        bool horizontal, zoom, vertical;
    };
    const Case cases[] = {
        {Qt::ShiftModifier, Qt::NoButton, true, false, false},
        {Qt::ControlModifier, Qt::NoButton, false, true, false},
        {Qt::NoModifier, Qt::NoButton, false, false, true},
        {Qt::NoModifier, Qt::LeftButton, false, false, true},
        {Qt::ShiftModifier | Qt::ControlModifier, Qt::NoButton, true, true, false},
        {Qt::NoModifier, Qt::MiddleButton, false, false, false},
    };
    for (const Case& c : cases) {
        EditArea a;
        // Makes the document taller than the view, as vertical scrolling would otherwise have
        // nowhere to go.
        for (int i = 0; i < 20; ++i)
            a.doc->AddChild(CTDocument::CreateTrack(a.doc, false));
        a.edit->Viewer()->resize(a.edit->Viewer()->width(), a.edit->Viewer()->height() - 1); // lays the tall document out
        const int zoom = a.Toolbar()->ZoomSlider()->value();
        const int y = a.doc->GetScrollY();
        a.edit->OnTimelineWheel(1, c.keys, c.buttons);
        EXPECT_EQ(!a.horizontal.empty(), c.horizontal) << int(c.keys);
        EXPECT_EQ(a.Toolbar()->ZoomSlider()->value() != zoom, c.zoom) << int(c.keys);
        EXPECT_EQ(a.doc->GetScrollY() != y, c.vertical) << int(c.keys) << " " << int(c.buttons);
    }
}

TEST(EditToolbar, CutAndCopyFollowTheRangeAndTheSelection)
{
    EditArea a;
    auto clip = a.AddClip(1, 2, 4);
    auto* left = a.doc->GetLeftMarker();
    auto* right = a.doc->GetRightMarker();
    struct Case {
        double from, to;
        bool selected;
        bool cut, copy;
    };
    // Cut needs a range or a selected clip, while Copy needs a clip in the range or selected. The
    // clip lies at 2 to 4 s, so 5 to 8 misses it and 3 to 8 overlaps its second half.
    const Case cases[] = {
        {0, 0, false, false, false},   // empty range, nothing selected
        {0, 0, true, true, true},      // empty range, a selected clip
        {5, 8, false, true, false},    // a range with no clip in it
        {3, 8, false, true, true},     // a range over the clip
    };
    for (const Case& c : cases) {
        left->time = c.from;
        right->time = c.to;
        clip->Select(c.selected ? 1 : 0);
        // The marker times are written directly into the items, so the buttons have to be
        // refreshed by hand.
        a.Toolbar()->UpdateButtons();
        EXPECT_EQ(a.Active(CEditToolbarWnd::IdCut), c.cut) << c.from << "-" << c.to << " " << c.selected;
        EXPECT_EQ(a.Active(CEditToolbarWnd::IdCopy), c.copy) << c.from << "-" << c.to << " " << c.selected;
    }
    EXPECT_FALSE(a.Active(CEditToolbarWnd::IdPaste));
    EXPECT_FALSE(a.Active(CEditToolbarWnd::IdUndo));
    a.clipboardFull = true;
    a.Toolbar()->UpdateButtons();
    EXPECT_TRUE(a.Active(CEditToolbarWnd::IdPaste));
    // Pictures of one state image stay active.
    EXPECT_TRUE(a.Active(CEditToolbarWnd::IdZoomIn));
    EXPECT_TRUE(a.Active(CEditToolbarWnd::IdHome));
}

TEST(EditToolbar, SeekButtonsScrollOnlyToItemsOffScreen)
{
    EditArea a;
    a.AddClip(1, 0, 600);
    auto* left = a.doc->GetLeftMarker();
    // Marker positions are set by hand in document pixels; a new layout or marker update could
    // overwrite them.
    left->x = 10;
    a.doc->SetScroll(500, 0);
    a.Toolbar()->SeekSelectionStart();
    // The start marker is brought in with 20 pixels of room to its left, which here gives -10.
    ASSERT_EQ(a.seeks, (std::vector<int>{10 - 20}));
    EXPECT_EQ(a.doc->GetScrollX(), 0); // clamped by the main frame

    // On screen: nothing.
    a.seeks.clear();
    // The view now starts at 0 and the marker at 10 is visible, so no scroll may be requested.
    a.Toolbar()->SeekSelectionStart();
    EXPECT_TRUE(a.seeks.empty());

    const int w = a.edit->Viewer()->GetViewRect().Width();
    a.doc->GetPlayheadItem()->x = 5000;
    a.Toolbar()->SeekPlayhead();
    // The playhead is centred, unlike the two selection markers, which are placed near an edge.
    ASSERT_EQ(a.seeks, (std::vector<int>{5000 - w / 2}));
    a.doc->GetRightMarker()->x = 9000;
    a.Toolbar()->SeekSelectionEnd();
    // Puts the end marker 20 pixels inside the right edge of the view.
    EXPECT_EQ(a.seeks.back(), 9000 + 20 - w);

    a.Toolbar()->MovePlayheadEnd();
    // The end is that of the only clip, at 600 s.
    EXPECT_DOUBLE_EQ(a.doc->GetPlayheadItem()->time, 600);
    a.Toolbar()->MovePlayheadHome();
    EXPECT_DOUBLE_EQ(a.doc->GetPlayheadItem()->time, 0);
}

TEST(EditArea, ATransitionNeedsAnElementWiderThanThreePixels)
{
    EditArea a;
    auto clip = a.AddClip<NarrowClip>(1, 0, 5);
    // Taken while the clip still reports its real width; the widths set below are meant to affect
    // only the drop test.
    const TRect r = clip->GetRect();
    CTrackViewer* viewer = a.edit->Viewer();
    // Turns the clip's centre from document to viewer coordinates: the scroll is taken off, and
    // the ruler's height is added because the rows start below it.
    const QPoint client((r.left + r.right) / 2 - a.doc->GetScrollX(),
                        (r.top + r.bottom) / 2 - a.doc->GetScrollY() + CDpiHelper::ScaleYStep(CTrackViewer::kRulerHeight));
    const QPoint screen = viewer->mapToGlobal(client);
    clip->reportedWidth = 3;
    EXPECT_FALSE(a.edit->CanDropAt(screen, 0, 3));
    // Three pixels is still refused and four is the first width accepted, at the very same point.
    clip->reportedWidth = 4;
    EXPECT_TRUE(a.edit->CanDropAt(screen, 0, 3));
    EXPECT_FALSE(a.edit->CanDropAt(screen, 0, 4)) << "the clip takes no filter";
    EXPECT_TRUE(a.edit->CanDropAt(screen, 0, 1)) << "media onto an editable clip";
    // Above the view (on the ruler) nothing is found.
    EXPECT_FALSE(a.edit->CanDropAt(viewer->mapToGlobal(QPoint(client.x(), 5)), 0, 3));
    // Media over the track headers is allowed even without an element.
    EXPECT_TRUE(a.edit->CanDropAt(a.edit->Headers()->mapToGlobal(QPoint(10, 10)), 0, 2));
}

TEST(EditArea, ChildrenAreLaidOutAroundTheViewerAndScreenshot)
{
    EditArea a;
    a.AddClip(1, 0, 8);
    a.AddClip(2, 3, 12);
    a.edit->LayoutChildren();
    // The heights stack up as 4 pixels of margin, 46 for the player toolbar and 38 for the
    // timeline toolbar, so the viewer starts at 88. To its left is a column 105 wide, where the
    // headers begin below the 46-pixel accessory box, at 134.
    EXPECT_EQ(a.edit->Viewer()->geometry(), QRect(105, 88, 1000 - 105, 400 - 88));
    EXPECT_EQ(a.edit->Headers()->geometry(), QRect(0, 88 + 46, 105, 400 - 88 - 46));
    EXPECT_EQ(a.edit->PlayerToolbar()->geometry(), QRect(0, 4, 1000, 46));
    EXPECT_EQ(a.edit->Toolbar()->geometry(), QRect(0, 50, 1000, 38));
    EXPECT_EQ(a.edit->Accessory()->geometry(), QRect(0, 88, 105, 46));
    a.doc->NotifyTimelineChanged();
    a.Toolbar()->UpdateButtons();
    QApplication::processEvents();
    const QImage shot = a.edit->grab().toImage();
    // The pixel checks below use the image in memory; the file is for looking at.
    ASSERT_TRUE(shot.save(artifacts() + QStringLiteral("/edit_area.png")));
    // The timeline toolbar's back and the top separator line.
    EXPECT_EQ(shot.pixelColor(3, 50 + 19), platform::colorFromColorref(CColorScheme::EditToolbarBack()));
    // Row 0 lies in the 4 pixels above the player toolbar, so no child window covers it.
    EXPECT_EQ(shot.pixelColor(500, 0), platform::colorFromColorref(CColorScheme::PaneSeparator()));
}

TEST(TrackAccessory, TheSliderSetsEveryTrackHeightOutsideTheHistory)
{
    EditArea a;
    auto* box = qobject_cast<CTrackViewerAccessory*>(a.edit->Accessory());
    // The cast gives null for any other widget type, and the lines below would then read through
    // it.
    ASSERT_TRUE(box);
    // 20 x 42, centred in the 46-pixel box.
    EXPECT_EQ(box->Slider()->geometry(), QRect(12, 2, 20, 42));
    // QRect::right() is the last column inside the rectangle, so adding 1 gives the first one
    // after it; the button follows 12 pixels on.
    EXPECT_EQ(box->AddButton()->x(), box->FlagRect().right() + 1 + 12);
    struct Case {
        int index, height;
    };
    // The height is 205 minus 5 for each index step, so a higher index means lower tracks: index
    // 12 gives 205 - 60 = 145, and index 30 gives 55.
    for (const Case c : {Case{0, 205}, Case{30, 55}, Case{29, 60}, Case{12, 145}}) {
        int relayouts = 0;
        auto connection = QObject::connect(box, &CTrackViewerAccessory::trackHeightsChanged, [&] { ++relayouts; });
        // Sends the signal without moving the slider, which is why its value is still 30 after the
        // loop.
        emit box->Slider()->sliderPosChanged(c.index);
        QApplication::processEvents();
        // The counter belongs to this round of the loop, so the connection must not last into the
        // next one.
        QObject::disconnect(connection);
        // Starts at 1 because index 0 is left out of the check.
        for (int t = 1; t < a.doc->GetChildCount(); ++t)
            EXPECT_EQ(a.doc->GetTrack(t)->GetHeight(), c.height) << c.index;
        EXPECT_EQ(a.doc->GetTrackHeightFactor(), c.index);
        EXPECT_EQ(relayouts, 1);
    }
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), 0) << "no step to undo";
    EXPECT_EQ(box->Slider()->value(), 30) << "a dragged slider is not set again";
    // The second argument asks for the slider to be moved as well.
    box->OnTrackHeightIndex(7, true);
    EXPECT_EQ(box->Slider()->value(), 7) << "the keyboard commands move it";
}

TEST(TrackAccessory, TheHeightKeysStepByFourAndStopAtTheEnds)
{
    struct Case {
        int index, increased, decreased;
    };
    // Taller means a smaller index. A step of 4 is cut short at 0 or 30, so 3 goes to 0 and 28 to
    // 30, and -1 says that the index is already at that end.
    for (const Case c : {Case{3, 0, 7}, Case{0, -1, 4}, Case{28, 24, 30}, Case{30, 26, -1}}) {
        EXPECT_EQ(CTrackViewerAccessory::IncreasedIndex(c.index), c.increased) << c.index;
        EXPECT_EQ(CTrackViewerAccessory::DecreasedIndex(c.index), c.decreased) << c.index;
    }
}

TEST(TrackAccessory, AddTrackIsOneUndoableStepAndTheBoxIsPainted)
{
    EditArea a;
    auto* box = qobject_cast<CTrackViewerAccessory*>(a.edit->Accessory());
    ASSERT_TRUE(box);
    const int before = a.doc->GetChildCount();
    QTest::mouseClick(box->AddButton(), Qt::LeftButton, {}, box->AddButton()->rect().center());
    QApplication::processEvents(); // the click is posted
    EXPECT_EQ(a.doc->GetChildCount(), before + 1);
    // A single undo must remove the track again, so the click may record no more than one step for
    // it.
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(a.doc->GetChildCount(), before);

    const QImage shot = box->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), platform::colorFromColorref(CColorScheme::TrackAccessoryBack()));
    // The separator runs along the bottom row and the right-hand column of the box, so one pixel
    // of each is read.
    EXPECT_EQ(shot.pixelColor(50, shot.height() - 1), platform::colorFromColorref(CColorScheme::PaneSeparator()));
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, 20), platform::colorFromColorref(CColorScheme::PaneSeparator()));
    shot.save(artifacts() + QStringLiteral("/track-accessory.png"));
}
