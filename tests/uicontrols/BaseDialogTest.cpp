/*
 * Shows dialogs built on CCustomBaseDlg, feeds them synthetic mouse and key input, and compares
 * geometry, rendered pixels, position and result. A SkinAtDpi object is declared ahead of the
 * dialog in each test, so the dialog is destroyed while that object still exists. After show() the
 * pending events are run through settleDialog() before geometry or input is tested. Two small
 * subclasses vary one point apiece: one takes over window moves and records them, the other
 * switches the close button off.
 */
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "uicontrols/CMoButton.h"

#include <QCoreApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using platform::colorFromColorref;

namespace {

void settleDialog() { QCoreApplication::processEvents(); }

// Expected frame at one dpi for a dialog 400 pixels wide. The strip and the close button grow with
// the dpi while the border stays one pixel: at 144 dpi the 30 x 26 button becomes 45 x 39 and its
// left edge is 400 - 1 - 45 = 354.
struct FrameCase {
    int dpi;
    int strip;
    QRect close;
};

TEST(CustomBaseDlg, StripBorderAndCloseButtonScaleWithTheDpi)
{
    const FrameCase cases[] = {{96, 30, QRect(369, 2, 30, 26)}, {144, 45, QRect(400 - 1 - 45, 3, 45, 39)}};
    for (const FrameCase& c : cases) {
        SkinAtDpi skin(c.dpi);
        CCustomBaseDlg dlg;
        dlg.setWindowTitle(QStringLiteral("Project settings"));
        dlg.resize(400, 300);
        dlg.show();
        settleDialog();
        ASSERT_NE(dlg.closeButton(), nullptr);
        EXPECT_EQ(dlg.closeButton()->geometry(), c.close) << c.dpi;
        const QImage img = renderWidget(dlg);
        const QColor strip = colorFromColorref(CColorScheme::DialogFrameBack());
        const QColor back = colorFromColorref(CColorScheme::DialogBack());
        const QColor border = colorFromColorref(CColorScheme::DialogBorder());
        // The strip's height includes the border row, so at 96 dpi row 29 is still strip and row
        // 30 is the first row of dialog back.
        EXPECT_EQ(img.pixelColor(300, c.strip - 1), strip) << c.dpi;
        EXPECT_EQ(img.pixelColor(300, c.strip), back) << c.dpi;
        EXPECT_TRUE(regionIs(img, QRect(0, 0, 400, 1), border, 0));
        EXPECT_TRUE(regionIs(img, QRect(0, 0, 1, 300), border, 0));
        EXPECT_TRUE(regionIs(img, QRect(399, 0, 1, 300), border, 0));
        EXPECT_TRUE(regionIs(img, QRect(0, 299, 400, 1), border, 0));
        EXPECT_EQ(img.pixelColor(1, 150), back);
        // The title is drawn in white in the strip from 8 (scaled) pixels.
        bool white = false;
        for (int x = CDpiHelper::ScaleXStep(8); x < 150 && !white; ++x)
            for (int y = 1; y < c.strip && !white; ++y)
                white = qGray(img.pixel(x, y)) > 200;
        EXPECT_TRUE(white) << c.dpi;
        // The scan starts inside the border and leaves out the column just before the title's
        // start.
        for (int y = 1; y < c.strip; ++y)
            for (int x = 1; x < CDpiHelper::ScaleXStep(8) - 1; ++x)
                ASSERT_EQ(img.pixelColor(x, y), strip) << "nothing left of the title margin";
    }
}

TEST(CustomBaseDlg, TheStripDragsTheDialogAndTheCloseButtonCancels)
{
    SkinAtDpi skin;
    CCustomBaseDlg dlg;
    QPushButton* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setGeometry(10, 100, 80, 24);
    dlg.resize(400, 300);
    dlg.move(100, 100);
    dlg.show();
    settleDialog();
    EXPECT_TRUE(dlg.IsCaptionPoint(QPoint(150, 29)));
    EXPECT_FALSE(dlg.IsCaptionPoint(QPoint(150, 30)));

    const QPoint start = dlg.pos();
    sendPress(dlg, QPoint(150, 10));
    // The points are in dialog coordinates: (150, 10) to (170, 25) is an offset of (20, 15), which
    // the dialog must add to its own position.
    sendMove(dlg, QPoint(170, 25), Qt::LeftButton);
    sendRelease(dlg, QPoint(170, 25));
    // Offscreen there is no window-system move, so the dialog follows itself.
    EXPECT_EQ(dlg.pos(), start + QPoint(20, 15));
    sendPress(dlg, QPoint(150, 200));
    sendMove(dlg, QPoint(190, 240), Qt::LeftButton);
    sendRelease(dlg, QPoint(190, 240));
    EXPECT_EQ(dlg.pos(), start + QPoint(20, 15)) << "below the strip nothing moves";

    // These points are relative to the close button, not to the dialog.
    sendPress(*dlg.closeButton(), QPoint(4, 4));
    sendRelease(*dlg.closeButton(), QPoint(4, 4));
    settleDialog();
    EXPECT_EQ(dlg.result(), dialogresult::IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
}

// A dialog whose window system takes every move it is handed.
class ManagedMoveDialog : public CCustomBaseDlg {
public:
    std::vector<QPointF> moves;

protected:
    // Returning true reports the move as taken, and the dialog must then leave its own position
    // alone.
    bool StartWindowMove(QPointF pressGlobal) override
    {
        moves.push_back(pressGlobal);
        return true;
    }
};

TEST(CustomBaseDlg, AClickOnTheStripHandsNoMoveOverAndADragHandsItFromThePress)
{
    SkinAtDpi skin;
    ManagedMoveDialog dlg;
    dlg.resize(400, 300);
    dlg.move(100, 100);
    dlg.show();
    settleDialog();
    const QPoint start = dlg.pos();

    // A click, as on the strip to bring the dialog forward: a move begun
    // here would be taken by the window manager with the button already up
    // and end only at the next click, wherever that lands.
    sendPress(dlg, QPoint(150, 10));
    sendRelease(dlg, QPoint(150, 10));
    EXPECT_TRUE(dlg.moves.empty());
    sendPress(dlg, QPoint(150, 10));
    // Two pixels across and one down stay below the drag threshold.
    sendMove(dlg, QPoint(152, 11), Qt::LeftButton);
    sendRelease(dlg, QPoint(152, 11));
    EXPECT_TRUE(dlg.moves.empty()) << "a tremble of the hand is no drag";
    sendPress(dlg, QPoint(150, 10));
    // The first step of two pixels is still no drag; the second passes the threshold and hands the
    // move over, and the third must not hand over another.
    sendMove(dlg, QPoint(150, 12), Qt::LeftButton);
    sendMove(dlg, QPoint(170, 25), Qt::LeftButton);
    sendMove(dlg, QPoint(190, 40), Qt::LeftButton);
    sendRelease(dlg, QPoint(190, 40));
    ASSERT_EQ(dlg.moves.size(), 1u) << "one move a drag";
    // mapToGlobal runs after the drag, so it gives the press point only because the dialog has
    // stayed where it was.
    EXPECT_EQ(dlg.moves.front(), QPointF(dlg.mapToGlobal(QPoint(150, 10)))) << "anchored where the button went down";
    EXPECT_EQ(dlg.pos(), start) << "the window system moves it, not the dialog";
    sendPress(dlg, QPoint(150, 10));
    sendRelease(dlg, QPoint(150, 10));
    EXPECT_EQ(dlg.moves.size(), 1u);
}

class NoCloseDialog : public CCustomBaseDlg {
public:
    // The flag is cleared in the constructor, so it is already off when the dialog is shown.
    NoCloseDialog() { closeButtonFlag_ = false; }
};

TEST(CustomBaseDlg, ADialogMayGoWithoutCloseButton)
{
    SkinAtDpi skin;
    NoCloseDialog dlg;
    dlg.resize(300, 200);
    dlg.show();
    settleDialog();
    EXPECT_EQ(dlg.closeButton(), nullptr);
    // Without the button, Escape still ends the dialog with the cancel result.
    sendKey(dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), dialogresult::IDCANCEL);
}

} // namespace
