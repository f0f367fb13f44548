/*
 * Checks the caption bar that CMoDialog draws and handles itself: button cells, hover and press
 * colours, the commands sent on release, the maximised and full-screen layouts, the caption icon,
 * and the hand-over of moves and resizes. PreviewDialog overrides the virtual hooks and records
 * what reaches them, so a test sends input, then reads the records or renders the dialog and
 * samples pixels. Commands are swallowed unless actOnCommands is set, which keeps a dialog open
 * and unchanged after a click on one of its buttons. ManagedPreviewDialog goes further and takes
 * over the window moves. Pending events are run after show() before the layout is read.
 */
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoDialog.h"
#include "uicontrols/CSkinResources.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

using platform::colorFromColorref;

namespace {

void settleCaption() { QCoreApplication::processEvents(); }

class PreviewDialog : public CMoDialog {
public:
    std::vector<unsigned> commands;
    QRect layout;
    // The rectangle last passed to DrawCaption. It is refreshed by painting, so a test has to
    // render before reading it.
    QRect captionLeft;
    bool actOnCommands = false;

    // Gives the tests a public way to SetFullScreenMode.
    void enterFullScreen(bool on) { SetFullScreenMode(on); }

protected:
    void OnLayout(const QRect& client) override { layout = client; }
    void DrawCaption(QPainter& p, const QRect& caption) override
    {
        captionLeft = caption;
        p.setFont(captionFont_);
        p.setPen(Qt::white);
        // The text starts 8 scaled pixels into the caption and is cut to the top 36 rows of the
        // dialog.
        p.drawText(caption.adjusted(CDpiHelper::ScaleXStep(8), 0, 0, 0).intersected(QRect(0, 0, width(), 36)),
                   Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Preview"));
    }
    void SysCommand(unsigned command) override
    {
        commands.push_back(command);
        // Passing the command to the base class is what really maximises or restores the dialog.
        if (actOnCommands)
            CMoDialog::SysCommand(command);
    }
};

class CaptionDialogTest : public ::testing::Test {
protected:
    SkinAtDpi skin;
};

TEST_F(CaptionDialogTest, RestoredLayoutAt96Dpi)
{
    PreviewDialog dlg;
    dlg.resize(800, 600);
    dlg.show();
    settleCaption();
    // The corners are inclusive: columns 0, 1, 798 and 799 and rows 598 and 599 are frame, and the
    // top 36 rows belong to the caption.
    EXPECT_EQ(dlg.clientRect(), QRect(QPoint(2, 36), QPoint(797, 597)));
    EXPECT_EQ(dlg.layout, dlg.clientRect());
    const auto& b = dlg.captionButtons();
    // The cells are packed from the right, just inside the two-pixel frame: 798 - 32 = 766, then
    // 734, then 702. Maximize and Restore share one cell, so only one of them may be visible.
    EXPECT_EQ(b[DialogCaptionButton::Close].cell, QRect(766, 2, 32, 32));
    EXPECT_EQ(b[DialogCaptionButton::Maximize].cell, QRect(734, 2, 32, 32));
    EXPECT_EQ(b[DialogCaptionButton::Minimize].cell, QRect(702, 2, 32, 32));
    EXPECT_EQ(b[DialogCaptionButton::Restore].cell, QRect(734, 2, 32, 32));
    EXPECT_FALSE(b[DialogCaptionButton::Restore].visible);
    // Column 740 lies in the shared cell, and the hit test must name the visible button. Column
    // 600 is left of the cells and gives -1.
    EXPECT_EQ(dlg.HitTestButton(QPoint(740, 10)), DialogCaptionButton::Maximize);
    EXPECT_EQ(dlg.HitTestButton(QPoint(600, 10)), -1);

    const QImage img = renderWidget(dlg);
    img.save(testArtifactFolder() + QStringLiteral("/caption-dialog.png"));
    // The two frame pixels have different colours, the popup border outside and the window border
    // inside it.
    EXPECT_EQ(img.pixelColor(0, 300), colorFromColorref(CColorScheme::PopupBorder()));
    EXPECT_EQ(img.pixelColor(1, 300), colorFromColorref(CColorScheme::WindowBorder()));
    EXPECT_EQ(img.pixelColor(400, 0), colorFromColorref(CColorScheme::PopupBorder()));
    EXPECT_EQ(img.pixelColor(400, 1), colorFromColorref(CColorScheme::WindowBorder()));
    EXPECT_EQ(img.pixelColor(600, 20), colorFromColorref(CColorScheme::CaptionBarBack()));
    // The close picture is centred in its cell on the bar's colour.
    const SkinPicture* close = CSkinResources::PreviewClose();
    const SkinStrip s = close->strip();
    const QPoint at(766 + (32 - s.frameWidth()) / 2, 2 + (32 - s.frameHeight()) / 2);
    EXPECT_TRUE(holdsImage(img, at,
                           frameOver(close->bitmap, s.frameRect(0), colorFromColorref(CColorScheme::CaptionBarBack())),
                           QStringLiteral("caption-close")));
}

TEST_F(CaptionDialogTest, HoverPressAndReleaseOnTheButtons)
{
    PreviewDialog dlg;
    dlg.resize(800, 600);
    dlg.show();
    settleCaption();
    // This point is two pixels inside the Close cell's corner, away from the centred picture, so
    // it shows the background colour.
    sendMove(dlg, QPoint(768, 4));
    EXPECT_EQ(renderWidget(dlg).pixelColor(768, 4), colorFromColorref(CColorScheme::CloseButtonHoverBack()));
    sendPress(dlg, QPoint(768, 4));
    EXPECT_EQ(renderWidget(dlg).pixelColor(768, 4), colorFromColorref(CColorScheme::CloseButtonPressedBack()));
    // Moving off and releasing elsewhere sends nothing.
    sendMove(dlg, QPoint(600, 10), Qt::LeftButton);
    sendRelease(dlg, QPoint(600, 10));
    EXPECT_TRUE(dlg.commands.empty());
    EXPECT_EQ(renderWidget(dlg).pixelColor(768, 4), colorFromColorref(CColorScheme::CaptionBarBack()));

    // A press and a release on the same button send one command. The dialog stays open because
    // actOnCommands is off, so the test can go on using it.
    sendPress(dlg, QPoint(768, 4));
    sendRelease(dlg, QPoint(768, 4));
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], CMoDialog::SC_CLOSE);
    sendPress(dlg, QPoint(710, 10));
    sendRelease(dlg, QPoint(710, 10));
    EXPECT_EQ(dlg.commands.back(), CMoDialog::SC_MINIMIZE);

    // A double click on a button does nothing; on the caption it toggles.
    dlg.commands.clear();
    sendDoubleClick(dlg, QPoint(740, 10));
    EXPECT_TRUE(dlg.commands.empty());
    sendDoubleClick(dlg, QPoint(300, 10));
    ASSERT_EQ(dlg.commands.size(), 1u);
    EXPECT_EQ(dlg.commands[0], CMoDialog::SC_MAXIMIZE);
    // Presses in the client area are the client's.
    sendPress(dlg, QPoint(400, 300));
    // The count is still the one from the double click on the caption.
    sendRelease(dlg, QPoint(400, 300));
    EXPECT_EQ(dlg.commands.size(), 1u);
}

TEST_F(CaptionDialogTest, MaximisingSwapsMaximizeForRestore)
{
    PreviewDialog dlg;
    dlg.actOnCommands = true;
    dlg.resize(800, 600);
    dlg.show();
    settleCaption();
    sendDoubleClick(dlg, QPoint(300, 10));
    settleCaption();
    ASSERT_TRUE(dlg.isMaximized());
    // The image is not used; the dialog is painted once at its new size before the cells are read.
    renderWidget(dlg);
    const auto& b = dlg.captionButtons();
    EXPECT_TRUE(b[DialogCaptionButton::Restore].visible);
    EXPECT_FALSE(b[DialogCaptionButton::Maximize].visible);
    EXPECT_EQ(dlg.clientRect().top(), 36);
    // The same inset as in the restored state, where the cell ends at 797 in a dialog 800 wide.
    EXPECT_EQ(b[DialogCaptionButton::Close].cell.right(), dlg.width() - 3);
    const QPoint restore = b[DialogCaptionButton::Restore].cell.center();
    sendPress(dlg, restore);
    sendRelease(dlg, restore);
    settleCaption();
    EXPECT_EQ(dlg.commands.back(), CMoDialog::SC_RESTORE);
    EXPECT_FALSE(dlg.isMaximized());
}

TEST_F(CaptionDialogTest, FullScreenHasNoFrame)
{
    PreviewDialog dlg;
    dlg.resize(640, 360);
    dlg.show();
    settleCaption();
    dlg.enterFullScreen(true);
    EXPECT_EQ(dlg.clientRect(), dlg.rect());
    EXPECT_EQ(dlg.layout, dlg.rect());
    // In the restored state a double click at this height maximises the dialog. In full screen
    // there is no caption, so no command may be sent.
    sendDoubleClick(dlg, QPoint(300, 10));
    EXPECT_TRUE(dlg.commands.empty());
}

TEST_F(CaptionDialogTest, CaptionIconMovesTheCaptionText)
{
    PreviewDialog dlg;
    dlg.resize(400, 300);
    dlg.show();
    settleCaption();
    renderWidget(dlg);
    EXPECT_EQ(dlg.captionLeft.left(), 0);
    QPixmap icon(24, 24);
    icon.fill(Qt::red);
    dlg.SetCaptionIcon(icon);
    const QImage img = renderWidget(dlg);
    // The icon starts at x 8 and is 24 wide, so the caption handed to DrawCaption begins at 8 + 24
    // = 32. The pixels at x 7 and 8 below pin down the icon's left edge.
    EXPECT_EQ(dlg.captionLeft.left(), 32);
    EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(8, 5), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(7, 5), QColor(Qt::red));
}

} // namespace

// A dialog whose window system takes every move and resize it is handed.
class ManagedPreviewDialog : public PreviewDialog {
public:
    // One hand-over. Empty edges mean a move; otherwise they name the side to be resized.
    struct Handed {
        QPointF press;
        Qt::Edges edges;
    };
    std::vector<Handed> handed;

protected:
    // The true result tells the dialog that the drag is taken care of, so it must not move itself.
    bool StartWindowMove(QPointF pressGlobal, Qt::Edges edges) override
    {
        handed.push_back({pressGlobal, edges});
        return true;
    }
};

// A click on the caption bar or a frame band hands nothing to the window
// system (a move taken after the button is up follows the pointer until
// the next click); a drag hands one move or resize, anchored at the press.
TEST_F(CaptionDialogTest, AClickOnTheCaptionHandsNoMoveOverAndADragHandsItFromThePress)
{
    ManagedPreviewDialog dlg;
    dlg.resize(800, 600);
    dlg.move(100, 100);
    dlg.show();
    settleCaption();
    struct DragCase {
        const char* what;
        QPoint press;
        Qt::Edges edges;
    };
    // The dialog is 800 x 600, so x 799 and y 599 are its outermost column and row.
    const DragCase cases[] = {
        {"caption bar", QPoint(300, 12), {}},
        {"right band", QPoint(799, 300), Qt::RightEdge},
        {"bottom band", QPoint(400, 599), Qt::BottomEdge},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.what);
        dlg.handed.clear();
        sendPress(dlg, c.press);
        sendRelease(dlg, c.press);
        EXPECT_TRUE(dlg.handed.empty()) << "a click";
        sendPress(dlg, c.press);
        // One pixel each way is still below the drag threshold.
        sendMove(dlg, c.press + QPoint(1, 1), Qt::LeftButton);
        sendRelease(dlg, c.press + QPoint(1, 1));
        EXPECT_TRUE(dlg.handed.empty()) << "a tremble of the hand is no drag";
        sendPress(dlg, c.press);
        // The first step is a single pixel and hands nothing over. The next one, 20 and 15 pixels
        // from the press, does, and the last must not do so again.
        sendMove(dlg, c.press - QPoint(0, 1), Qt::LeftButton);
        sendMove(dlg, c.press - QPoint(20, 15), Qt::LeftButton);
        sendMove(dlg, c.press - QPoint(40, 30), Qt::LeftButton);
        sendRelease(dlg, c.press - QPoint(40, 30));
        ASSERT_EQ(dlg.handed.size(), 1u) << "one hand-over a drag";
        // The dialog has not moved, so mapping the press point after the drag still gives where
        // the button went down.
        EXPECT_EQ(dlg.handed.front().press, QPointF(dlg.mapToGlobal(c.press))) << "anchored where the button went down";
        EXPECT_EQ(dlg.handed.front().edges, c.edges);
    }
    EXPECT_EQ(dlg.pos(), QPoint(100, 100)) << "the window system moves it, not the dialog";
    EXPECT_TRUE(dlg.commands.empty());
}
