/*
 * Drives the select tree with direct calls and mouse events, then compares its rows, signals and
 * painted pixels. The fixture gives each state its own flat colour, so one pixel tells which
 * picture a row was drawn with. Signals are counted after ci::settle(), and sample points follow
 * from the row layout: a border of 1 and rows 21 high.
 */
#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CMoSelectTreeWnd.h"

#include <gtest/gtest.h>

namespace ci = controlinput;
using platform::colorFromColorref;

namespace {

// Members are destroyed in reverse order, so the tree goes first, while the pictures whose
// addresses it was given and the skin are still there.
struct TreeFixture : ::testing::Test {
    void SetUp() override
    {
        const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < 4; ++i) {
            pictures[i] = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
            pictures[i].fill(colours[i]);
        }
        tree.AddNode(1, QStringLiteral("Inner glow"));
        tree.AddNode(2, QStringLiteral("Outline"));
        // The repeated id is not refused: it becomes a third row, which the tests reach as
        // nodes()[2].
        tree.AddNode(2, QStringLiteral("Duplicate id"));
        tree.SetNodeImages(&pictures[0], &pictures[1], &pictures[2], &pictures[3]);
        tree.SetNodeImageSize(QSize(16, 16));
        // The colours come in the same state order as the pictures: the pixel test finds 0x433C33
        // on the selected row and 0x2B251E on the hovered one.
        tree.SetNodeColors(0x433C33, 0x201A14, 0x2B251E, 0);
        tree.SetNodeTextColors(0xFFFFFF, 0xADADAD, 0, 0);
        tree.SetBorderColor(0x695A49);
        tree.resize(200, 100);
        tree.show();
    }
    SkinAtDpi skin;
    QImage pictures[4];   // selected, normal, hover, checked
    CMoSelectTreeWnd tree;
};

} // namespace

TEST_F(TreeFixture, RowsStackWithPictureAndTextRectangles)
{
    const auto& n = tree.nodes();
    EXPECT_EQ(n[0]->m_rcItem, QRect(1, 1, 198, 21));
    EXPECT_EQ(n[1]->m_rcItem, QRect(1, 22, 198, 21));
    EXPECT_EQ(n[0]->m_rcImage, QRect(10, 1 + (21 - 16) / 2, 16, 16));
    EXPECT_EQ(n[0]->m_rcText.left(), 10 + 16 + 10);
    // QRect::right() is the last pixel inside: the row ends before 199, the margin of 9 takes that
    // to 190, so the text's last column is 189.
    EXPECT_EQ(n[0]->m_rcText.right(), 1 + 198 - 9 - 1);
}

TEST_F(TreeFixture, PictureChecksAndTextSelects)
{
    SignalRecorder checks(&tree, &CMoSelectTreeWnd::nodeChecked);
    SignalRecorder selects(&tree, &CMoSelectTreeWnd::nodeSelected);
    // The first picture covers x 10 to 25 and y 3 to 18, so this point hits it; x 100 further down
    // is in the text.
    ci::mouse(&tree, QEvent::MouseButtonPress, QPoint(15, 10));
    ci::settle();
    ASSERT_EQ(checks.count(), 1);
    EXPECT_EQ(checks.calls[0], std::make_tuple(1, true));
    EXPECT_TRUE(tree.GetNodeState(1));
    EXPECT_FALSE(tree.nodes()[0]->m_bSelected) << "checking leaves the selection";
    EXPECT_TRUE(tree.isButtonDown());
    ci::mouse(&tree, QEvent::MouseButtonRelease, QPoint(15, 10));
    EXPECT_FALSE(tree.isButtonDown());

    ci::mouse(&tree, QEvent::MouseButtonPress, QPoint(100, 30));
    ci::mouse(&tree, QEvent::MouseButtonPress, QPoint(100, 30));
    ci::settle();
    EXPECT_EQ(selects.count(), 2) << "selecting again posts again";
    EXPECT_TRUE(tree.nodes()[1]->m_bSelected);

    // Three rows of 21 below the border end at y 63, so this press lands on no row and must change
    // neither count.
    ci::mouse(&tree, QEvent::MouseButtonPress, QPoint(100, 90));
    ci::settle();
    EXPECT_EQ(selects.count(), 2);
    EXPECT_EQ(checks.count(), 1);
}

TEST_F(TreeFixture, OperationsByIdActOnTheFirstRow)
{
    // Id 2 belongs to the second and third rows; only the first match is changed or read. An
    // unknown id such as 99 reads as unchecked.
    tree.SetNodeCheck(2, true);
    EXPECT_TRUE(tree.nodes()[1]->m_bChecked);
    EXPECT_FALSE(tree.nodes()[2]->m_bChecked);
    EXPECT_TRUE(tree.GetNodeState(2));
    EXPECT_FALSE(tree.GetNodeState(99));
    tree.UncheckAll();
    EXPECT_FALSE(tree.GetNodeState(2));
}

TEST_F(TreeFixture, RowLookFollowsSelectedHoverAndChecked)
{
    tree.SetNodeSelected(1, true);
    tree.SetNodeCheck(2, true);
    tree.OnMouseHover(QPoint(100, 50));   // the third row
    // The sample heights are 10, 31 and 52, one row of 21 apart. At x 15 lies the picture, at x 5
    // the row's background and at x 0 the border.
    const QImage img = renderWidget(tree);
    EXPECT_EQ(img.pixelColor(15, 10), QColor(Qt::red)) << "selected picture";
    EXPECT_EQ(img.pixelColor(5, 10), colorFromColorref(0x433C33));
    EXPECT_EQ(img.pixelColor(15, 31), QColor(Qt::yellow)) << "checked picture";
    EXPECT_EQ(img.pixelColor(15, 52), QColor(Qt::blue)) << "hovered picture";
    EXPECT_EQ(img.pixelColor(5, 52), colorFromColorref(0x2B251E));
    EXPECT_EQ(img.pixelColor(0, 50), colorFromColorref(0x695A49));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tree, &leave);
    EXPECT_FALSE(tree.nodes()[2]->m_bHover);
}
