// Dragging the playhead and the selection markers: frame times, scrolling
// at the edges, widening past the end and the markers that move together.
#include "ModelFixtures.h"

#include "model/MarkerDrags.h"

#include <gtest/gtest.h>

using namespace MarkerDrags;

namespace {

struct MarkerDragFixture : ::testing::Test {
    DocumentFixture f;
    DocumentPtr& doc = f.doc;
    std::vector<int> sent; // what reached the main window

    void SetUp() override
    {
        doc->SetWidth(5000);
        doc->UpdateMarkerPositions();
        doc->UpdateMarkerMode();
    }
    Drag At(int x, int grab = 0)
    {
        Drag d;
        d.mouse = QPoint(x, 10);
        d.grabOffset = grab;
        return d;
    }
    Drag Recorded(int x)
    {
        Drag d = At(x);
        d.sendScroll = [this](int scroll) {
            sent.push_back(scroll);
            doc->SetScroll(scroll, 0);
            doc->UpdateMarkerPositions();
        };
        return d;
    }
    void Place(double playhead, double left, double right)
    {
        doc->GetPlayheadItem()->time = playhead;
        doc->GetLeftMarker()->time = left;
        doc->GetRightMarker()->time = right;
        doc->UpdateMarkerPositions();
        doc->UpdateMarkerMode();
    }
    double Playhead() const { return doc->GetPlayheadItem()->time; }
};

} // namespace

TEST_F(MarkerDragFixture, LeftOfTheViewWhileScrolledFullyLeftNothingMoves)
{
    // A view whose client area starts right of the document's x 0.
    f.viewer.client.left = 20;
    Place(2, 1, 3);
    TRect out;
    EXPECT_TRUE(DragPlayheadTo(*doc, Recorded(10), &out));
    EXPECT_DOUBLE_EQ(Playhead(), 2);
    EXPECT_FALSE(DragSelectionStartTo(*doc, Recorded(10), &out));
    EXPECT_DOUBLE_EQ(doc->GetLeftMarker()->time, 1);
    EXPECT_TRUE(sent.empty());

    // Where the view starts at x 0 a mouse left of it means x 0: time 0.
    f.viewer.client.left = 0;
    EXPECT_TRUE(DragPlayheadTo(*doc, Recorded(-30), &out));
    EXPECT_DOUBLE_EQ(Playhead(), 0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(MarkerDragFixture, LeftOfTheViewScrollsBackByTheDistance)
{
    doc->SetScroll(400, 0);
    Place(6, 6, 6);
    TRect out;
    DragPlayheadTo(*doc, Recorded(-30), &out);
    // The timeline is wider than it needs to be, so it shrinks by 30 and
    // the scroll stays.
    EXPECT_EQ(doc->GetWidth(), 4970);
    ASSERT_EQ(sent, std::vector<int>{400});
    EXPECT_EQ(doc->GetPlayheadItem()->viewX, 0);
    EXPECT_DOUBLE_EQ(Playhead(), 4.0);
    EXPECT_EQ(out.top, 0) << "a scroll repaints everything";
}

TEST_F(MarkerDragFixture, TheRightMarginScrollsAndThePastTheEndWidens)
{
    Place(1, 1, 1);
    TRect out;
    // 25 pixels into the 45-pixel margin of a 1000-pixel view.
    DragPlayheadTo(*doc, Recorded(980), &out);
    ASSERT_EQ(sent, std::vector<int>{25});
    EXPECT_DOUBLE_EQ(Playhead(), 9.8);
    EXPECT_EQ(doc->GetPlayheadItem()->viewX, 955);

    // A narrow timeline: moving inside the view past its end widens it to
    // the target plus 90 pixels, without scrolling.
    sent.clear();
    doc->SetScroll(0, 0);
    doc->SetWidth(1000);
    Place(1, 1, 1);
    DragPlayheadTo(*doc, Recorded(950), &out);
    EXPECT_EQ(doc->GetWidth(), 1040);
    EXPECT_EQ(sent, std::vector<int>{0});
    EXPECT_DOUBLE_EQ(Playhead(), 9.5);
    // And in the margin: widened, scrolled by the growth.
    sent.clear();
    DragPlayheadTo(*doc, Recorded(990), &out);
    EXPECT_EQ(doc->GetWidth(), 1080);
    EXPECT_EQ(sent, std::vector<int>{40});
}

TEST_F(MarkerDragFixture, MarkersOnTheSameSpotMoveTogether)
{
    Place(2, 2, 2);
    ASSERT_EQ(doc->GetMarkerMode(), 7);
    TRect out;
    EXPECT_TRUE(DragPlayheadTo(*doc, At(300), &out));
    EXPECT_DOUBLE_EQ(doc->GetLeftMarker()->time, 3);
    EXPECT_DOUBLE_EQ(doc->GetRightMarker()->time, 3);
    EXPECT_TRUE(DragSelectionStartTo(*doc, At(100), &out)) << "the playhead goes along";
    EXPECT_DOUBLE_EQ(Playhead(), 1);
    EXPECT_GT(out.Width(), 0);

    // Playhead on the start marker only: the end marker moves alone.
    Place(1, 1, 4);
    ASSERT_EQ(doc->GetMarkerMode(), 5);
    EXPECT_FALSE(DragSelectionEndTo(*doc, At(600), &out));
    EXPECT_DOUBLE_EQ(doc->GetRightMarker()->time, 6);
    EXPECT_DOUBLE_EQ(Playhead(), 1);
    // Nothing keeps the end after the start during a drag.
    EXPECT_FALSE(DragSelectionEndTo(*doc, At(50), &out));
    EXPECT_DOUBLE_EQ(doc->GetRightMarker()->time, 0.5);
}

TEST_F(MarkerDragFixture, GrabOffsetsKeepTheHandleUnderTheMouse)
{
    Place(0, 0, 5);
    TRect out;
    // The start marker's handle lies left of its x, the end marker's right.
    DragSelectionStartTo(*doc, At(190, 10), &out);
    EXPECT_DOUBLE_EQ(doc->GetLeftMarker()->time, 2);
    DragSelectionEndTo(*doc, At(710, 10), &out);
    EXPECT_DOUBLE_EQ(doc->GetRightMarker()->time, 7);
    DragPlayheadTo(*doc, At(410, 10), &out);
    EXPECT_DOUBLE_EQ(Playhead(), 4);
}
