#include "ControlInput.h"
#include "SkinTestSupport.h"

#include "uicontrols/CMoCustomListBox.h"
#include "uicontrols/CMoGroupBox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ci = controlinput;
using platform::colorFromColorref;

namespace {

void moveOver(CMoCustomListBox& list, QPoint at)
{
    QWidget* vp = list.viewport();
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(vp->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
}

} // namespace

TEST(CustomListBox, HoverRepaintsTheChangedRowsAndLeavingClearsIt)
{
    SkinAtDpi skin;
    CMoCustomListBox list;
    list.SetFixedItemHeight(20);
    for (int i = 0; i < 5; ++i)
        list.addItem(QStringLiteral("Pack %1").arg(i));
    list.resize(200, 120);
    list.show();
    ci::settle();
    moveOver(list, QPoint(10, 25));
    EXPECT_EQ(list.hoverIndex(), 1);
    list.takeRepaintedRows();
    moveOver(list, QPoint(10, 65));
    EXPECT_EQ(list.hoverIndex(), 3);
    std::vector<int> rows = list.takeRepaintedRows();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    EXPECT_TRUE(std::count(rows.begin(), rows.end(), 1) && std::count(rows.begin(), rows.end(), 3));
    EXPECT_FALSE(std::count(rows.begin(), rows.end(), 0) || std::count(rows.begin(), rows.end(), 4))
        << "rows away from the pointer are not repainted";
    QImage img = list.viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(2, 65), colorFromColorref(0x434343));
    EXPECT_EQ(img.pixelColor(2, 25), colorFromColorref(0x3A3A3A));

    list.setCurrentRow(3);
    img = list.viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(2, 65), colorFromColorref(0x585858)) << "selected keeps its colours under the pointer";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(list.hoverIndex(), -1);
}

TEST(CustomListBox, MeasuredHeightWithoutAFixedOne)
{
    SkinAtDpi skin;
    CMoCustomListBox list;
    EXPECT_EQ(list.ItemHeight(0), QFontMetrics(list.drawFont()).height() + 4);
    list.SetFixedItemHeight(30);
    EXPECT_EQ(list.ItemHeight(0), 30);
}

TEST(GroupBox, TitleBreaksTheTopLineWhereItsAlignmentSays)
{
    SkinAtDpi skin;
    CMoGroupBox box;
    box.resize(300, 100);
    box.SetTitle(QStringLiteral("Audio"), 0x695A49, 0xFFFFFF);
    const auto [x, x2] = box.TitleSpan();
    EXPECT_EQ(x, 8);
    box.SetTitleAlignment(Qt::AlignRight);
    EXPECT_EQ(box.TitleSpan().second, 300 - 8);
    const QImage img = renderWidget(box);
    img.save(testArtifactFolder() + QStringLiteral("/group-box.png"));
    const int y = box.LineY();
    const QColor line = colorFromColorref(0x695A49);
    EXPECT_EQ(img.pixelColor(3, y), line);
    EXPECT_NE(img.pixelColor((box.TitleSpan().first + box.TitleSpan().second) / 2, y), line);
    EXPECT_EQ(img.pixelColor(1, 60), line);
    EXPECT_EQ(img.pixelColor(150, 99), line);

    CMoGroupBox empty;
    empty.resize(300, 100);
    empty.SetTitle(QString(), 0x695A49, 0xFFFFFF);
    const QImage plain = renderWidget(empty);
    for (int px = 1; px < 299; ++px)
        ASSERT_EQ(plain.pixelColor(px, empty.LineY()), line) << "unbroken top line at " << px;
}

TEST(GroupBox, DisabledTitleIsDrawnInTheDisabledStyle)
{
    SkinAtDpi skin;
    CMoGroupBox box;
    box.resize(300, 100);
    box.SetTitle(QStringLiteral("Video"), 0x695A49, 0x00FF00);
    auto hasColour = [](const QImage& img, QColor c) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (channelDistance(img.pixel(x, y), c.rgba()) < 30)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasColour(renderWidget(box), QColor(0, 255, 0)));
    box.setEnabled(false);
    EXPECT_FALSE(hasColour(renderWidget(box), QColor(0, 255, 0)));
}
