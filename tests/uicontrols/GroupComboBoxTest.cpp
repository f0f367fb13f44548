/*
 * Checks a combo box whose items belong to numbered groups: the order AddItem gives the rows, the
 * rows where a separator marks a new group, lookup by text, and emptying. The tests fill the box
 * through AddItem and read back its rows and separators. The last one paints single rows into an
 * image and looks for the line by its colour.
 */
#include "SkinTestSupport.h"

#include "uicontrols/CMoGroupComboBox.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

QStringList itemsOf(const QComboBox& c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

} // namespace

TEST(GroupComboBox, GroupsInOrderSortedInsideWithSeparators)
{
    SkinAtDpi skin;
    CMoGroupComboBox combo;
    for (const char* t : {"B", "A", "C"})
        EXPECT_TRUE(combo.AddItem(1, QString::fromLatin1(t)));
    EXPECT_TRUE(combo.separators().empty()) << "one group draws no line";
    EXPECT_TRUE(combo.AddItem(0, QStringLiteral("Z")));
    EXPECT_EQ(itemsOf(combo), (QStringList{"Z", "A", "B", "C"}));
    // A separator is the row index at which a later group begins: Z takes row 0, so group 1 now
    // starts at row 1.
    EXPECT_EQ(combo.separators(), std::vector<int>{1});

    EXPECT_TRUE(combo.AddItem(3, QStringLiteral("Q")));
    // Group 2 arrives after group 3 and still goes before it: M takes row 4 and pushes Q, with its
    // separator, to row 5.
    EXPECT_TRUE(combo.AddItem(2, QStringLiteral("M")));
    EXPECT_EQ(itemsOf(combo), (QStringList{"Z", "A", "B", "C", "M", "Q"}));
    EXPECT_EQ(combo.separators(), (std::vector<int>{1, 4, 5}));

    EXPECT_FALSE(combo.AddItem(-1, QStringLiteral("X")));
    EXPECT_EQ(combo.count(), 6);

    // Row 2 holds the first B whether or not a second copy goes in behind it, so FindItem has to
    // give the first match.
    combo.AddItem(1, QStringLiteral("B"));
    EXPECT_EQ(combo.FindItem(QStringLiteral("B")), 2);
    EXPECT_EQ(combo.FindItem(QStringLiteral("b")), -1) << "case-sensitive";
    EXPECT_EQ(combo.FindItem(QStringLiteral("none")), -1);
}

TEST(GroupComboBox, SelectedTextAndReset)
{
    SkinAtDpi skin;
    CMoGroupComboBox combo;
    combo.AddItem(0, QStringLiteral("All (12)"));
    combo.AddItem(1, QStringLiteral("Blur (3)"));
    combo.setCurrentIndex(-1);
    EXPECT_TRUE(combo.GetSelectedText().isEmpty());
    combo.setCurrentIndex(1);
    EXPECT_EQ(combo.GetSelectedText(), QStringLiteral("Blur (3)"));
    combo.ResetContent();
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(combo.separators().empty());
    EXPECT_EQ(combo.FindItem(QStringLiteral("All (12)")), -1);
}

TEST(GroupComboBox, SeparatorLineIsDrawnAboveTheGroupsFirstRow)
{
    SkinAtDpi skin;
    CMoGroupComboBox combo;
    combo.AddItem(0, QStringLiteral("All"));
    combo.AddItem(1, QStringLiteral("Blur"));
    QImage img(120, 18, QImage::Format_ARGB32);
    auto paintRow = [&](int row) {
        // Cleared for each row, so that a line left by the previous row is not taken for this
        // one's.
        img.fill(Qt::black);
        QPainter p(&img);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 120, 18);
        combo.separatorList()->paint(&p, option, combo.model()->index(row, 0));
    };
    const QColor line = platform::colorFromColorref(CMoSeparatorListBox::kLineColor);
    paintRow(1);
    EXPECT_EQ(img.pixelColor(60, 0), line);
    EXPECT_NE(img.pixelColor(1, 0), line) << "inset from the row's sides";
    paintRow(0);
    EXPECT_NE(img.pixelColor(60, 0), line);
}
