/*
 * Checks the window helpers for centring, for changing window flags and for their results on a
 * null window or a missing file.
 */
#include "uicontrols/WindowHelpers.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(WindowHelpers, CentresOverTheParentAndKeepsFlags)
{
    QWidget parent;
    parent.setGeometry(100, 100, 800, 600);
    parent.show();
    QWidget child(&parent, Qt::Dialog);
    child.resize(200, 100);
    CenterWindowOver(&child, &parent);
    const QPoint parentCentre = parent.frameGeometry().center();
    // QRect::center rounds to whole pixels, hence the tolerance of 1.
    EXPECT_LE(std::abs(child.frameGeometry().center().x() - parentCentre.x()), 1);
    EXPECT_LE(std::abs(child.frameGeometry().center().y() - parentCentre.y()), 1);

    QWidget tool;
    // The second argument clears and the third sets; the frameless bit is in both and ends up set.
    EXPECT_TRUE(SetWindowStyleBits(&tool, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint, Qt::FramelessWindowHint));
    EXPECT_TRUE(tool.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(tool.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(SetWindowStyleBits(nullptr, {}, {}));
    EXPECT_TRUE(ExtractFileIcon("/definitely/not/here").isNull());
}
