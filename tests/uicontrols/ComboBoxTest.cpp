/*
 * Drives a live CMoComboBox with synthetic events and judges it by painted pixels, signal counts
 * and popup geometry. ComboFixture shows a combo with a three-colour arrow and counts its signals;
 * the last test places its combo in a host window instead, because the popup's screen position
 * matters there. State flags are read straight after an event, but signals come through the event
 * queue, so settle has to run before a count is read. A grabbed image is a snapshot, so the face
 * is grabbed again after a change of state.
 */
#include "ControlInput.h"

#include "uicontrols/CMoComboBox.h"

#include <QEnterEvent>
#include <QScreen>
#include <QStyle>
#include <gtest/gtest.h>

using namespace controlinput;

namespace {

// Three 16 x 16 arrow frames side by side: red (disabled), green (hover),
// blue (normal).
QImage arrowStrip()
{
    QImage strip(48, 16, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::red);
    // The fill has already made the first frame red, so painting starts at x = 16: columns 16 to
    // 31 become green, 32 to 47 blue.
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 48; ++x)
            strip.setPixelColor(x, y, x < 32 ? QColor(Qt::green) : QColor(Qt::blue));
    return strip;
}

// The connected lambdas capture this. That stays valid because the QWidget member makes the
// fixture impossible to copy.
struct ComboFixture {
    CMoComboBox combo;
    int hovers = 0;
    int leaves = 0;
    std::vector<int> rightClicks;

    ComboFixture()
    {
        combo.SetArrowImage(arrowStrip(), {48, 16}, 3, true);
        combo.resize(160, 24);
        QObject::connect(&combo, &CMoComboBox::comboHover, &combo, [this](CMoComboBox* c) {
            EXPECT_EQ(c, &combo);
            ++hovers;
        });
        QObject::connect(&combo, &CMoComboBox::comboLeave, &combo, [this] { ++leaves; });
        QObject::connect(&combo, &CMoComboBox::comboItemRClick, &combo, [this](int i) { rightClicks.push_back(i); });
        QCursor::setPos(700, 500); // away from the combo, so showing it is no hover
        combo.move(10, 10);
        combo.show();
        settle();
    }
    // Samples 8 pixels in from the right edge at mid-height, (152, 12) on the 160 x 24 combo,
    // which falls inside a 16-pixel arrow frame. grab renders the widget anew, so the current
    // state is seen without waiting for a paint event.
    QColor arrowPixel() { return combo.grab().toImage().pixelColor(combo.width() - 8, combo.height() / 2); }
};

// Pixels of the face's text area near a colour.
int pixelsNear(const QImage& image, QRect area, QColor colour)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The margin of 8 per channel takes in nearly solid glyph pixels and leaves out
            // antialiased edges blended with the background.
            if (std::abs(c.red() - colour.red()) <= 8 && std::abs(c.green() - colour.green()) <= 8
                && std::abs(c.blue() - colour.blue()) <= 8)
                ++n;
        }
    return n;
}

} // namespace

TEST(CMoComboBox, FaceShowsPromptSelectionAndArrowState)
{
    ComboFixture f;
    f.combo.SetPromptText(QStringLiteral("Choose a size"));
    f.combo.addItems({QStringLiteral("Small"), QStringLiteral("Large")});
    // A plain QComboBox would select the first item added to an empty list. Here the index has to
    // stay -1, or the prompt would not be shown.
    EXPECT_EQ(f.combo.currentIndex(), -1);
    // Covers x 4 to 103 and y 2 to 21, clear of the border and of the arrow at the right.
    const QRect textArea(4, 2, 100, 20);
    QImage face = f.combo.grab().toImage();
    const QColor prompt = platform::colorFromColorref(CMoComboBox::kPromptColor);
    EXPECT_GT(pixelsNear(face, textArea, prompt), 5);
    EXPECT_EQ(pixelsNear(face, textArea, Qt::white), 0);
    EXPECT_EQ(f.arrowPixel(), QColor(Qt::blue));
    EXPECT_EQ(face.pixelColor(0, 0), platform::colorFromColorref(CMoComboBox::kBorderColor));

    f.combo.setCurrentIndex(1);
    face = f.combo.grab().toImage();
    EXPECT_GT(pixelsNear(face, textArea, Qt::white), 5);

    // Item 1 stays selected, but its text moves from white to the prompt colour, so the two pixel
    // counts swap.
    f.combo.SetDisabled(true);
    face = f.combo.grab().toImage();
    EXPECT_EQ(pixelsNear(face, textArea, Qt::white), 0);
    EXPECT_GT(pixelsNear(face, textArea, prompt), 5);
    EXPECT_EQ(f.arrowPixel(), QColor(Qt::red));
}

TEST(CMoComboBox, HoverAndLeaveArePosted)
{
    ComboFixture f;
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(f.combo.mapToGlobal(QPoint(10, 10))));
    QApplication::sendEvent(&f.combo, &enter);
    EXPECT_TRUE(f.combo.IsHovering());
    EXPECT_EQ(f.hovers, 0); // posted
    settle();
    EXPECT_EQ(f.hovers, 1);
    EXPECT_EQ(f.arrowPixel(), QColor(Qt::green));
    EXPECT_EQ(f.combo.grab().toImage().pixelColor(0, 0), platform::colorFromColorref(CMoComboBox::kHoverBorderColor));
    mouse(&f.combo, QEvent::MouseMove, {20, 10});
    EXPECT_TRUE(f.combo.IsArrowHovering()); // a drop-down list is all arrow

    // Sending Leave does not move the real cursor. Putting it outside the combo first keeps its
    // position in agreement with the event.
    QCursor::setPos(700, 500);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&f.combo, &leave);
    settle();
    EXPECT_FALSE(f.combo.IsHovering());
    EXPECT_FALSE(f.combo.IsArrowHovering());
    EXPECT_EQ(f.leaves, 1);
}

TEST(CMoComboBox, DroppedWidthFollowsTheWidestItem)
{
    ComboFixture f;
    for (int i = 0; i < 30; ++i)
        f.combo.addItem(QStringLiteral("A rather long entry %1 of the list").arg(i));
    const int thirty = f.combo.UpdateDroppedWidth();
    // The short item cannot widen the text column, so the growth from 30 to 31 items is exactly
    // the scroll bar: 30 rows fit without one.
    f.combo.addItem(QStringLiteral("x"));
    const int thirtyOne = f.combo.UpdateDroppedWidth();
    EXPECT_EQ(thirtyOne - thirty, f.combo.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_GT(thirty, f.combo.width());

    ComboFixture narrow;
    narrow.combo.addItem(QStringLiteral("a"));
    EXPECT_EQ(narrow.combo.UpdateDroppedWidth(), narrow.combo.width()); // never narrower than the combo
    // On the 160-pixel combo the sample mode has to give more than 310, although the only item is
    // one letter.
    narrow.combo.SetSampleMode(true);
    EXPECT_GT(narrow.combo.UpdateDroppedWidth(), narrow.combo.width() + 150);
}

TEST(CMoComboBox, ListChoiceAndRightClicks)
{
    ComboFixture f;
    f.combo.addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    // Starting from row 0 makes the later choice of row 1 a real change.
    f.combo.setCurrentIndex(0);
    f.combo.showPopup();
    settle();
    CMoComboBox_ListBox* list = f.combo.listBox();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->sizeHintForRow(0), f.combo.itemHeight());
    EXPECT_GE(list->width(), f.combo.width());
    // ContainsPoint takes global coordinates and counts the open list as part of the combo.
    EXPECT_TRUE(f.combo.ContainsPoint(list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 0)).center())));

    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    mouse(list->viewport(), QEvent::MouseButtonRelease, second, Qt::RightButton);
    // Row 2 is the last, so 5 pixels under it there is no item, and the click is reported as -1.
    const QPoint below = list->visualRect(list->model()->index(2, 0)).bottomLeft() + QPoint(2, 5);
    mouse(list->viewport(), QEvent::MouseButtonRelease, below, Qt::RightButton);
    settle();
    EXPECT_EQ(f.rightClicks, (std::vector<int>{1, -1}));

    // A left click on a row chooses it and closes the list.
    mouse(list->viewport(), QEvent::MouseMove, second, Qt::NoButton);
    mouse(list->viewport(), QEvent::MouseButtonPress, second);
    mouse(list->viewport(), QEvent::MouseButtonRelease, second);
    settle();
    EXPECT_EQ(f.combo.currentIndex(), 1);
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(f.combo.IsHovering());
}

TEST(CMoComboBox, ItemIconsAreReplacedPerIndex)
{
    ComboFixture f;
    f.combo.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    f.combo.SetItemIconsEnabled(true);
    QPixmap red(16, 16), blue(16, 16);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    f.combo.SetItemIcon(0, QIcon(red));
    f.combo.SetItemIcon(0, QIcon(blue));
    // size() counts entries that hold data, not combo items: two items, but one entry, as the
    // second icon replaced the first.
    EXPECT_EQ(f.combo.itemData().size(), 1u);
    f.combo.setCurrentIndex(0);
    const QImage face = f.combo.grab().toImage();
    // The icon starts at x = 4 and is 16 wide, so x = 12 is its middle, as y = 12 is the middle of
    // the 24-pixel face.
    EXPECT_EQ(face.pixelColor(4 + 8, 12), QColor(Qt::blue));
    // An index without an icon gives a null pointer, which callers have to check for.
    EXPECT_EQ(f.combo.itemData().ItemIcon(1), nullptr);
    f.combo.ClearItemData();
    EXPECT_EQ(f.combo.itemData().size(), 0u);
}

TEST(CMoComboBox, TheListDropsBelowItsComboWhicheverRowIsCurrent)
{
    QWidget host;
    host.setGeometry(300, 200, 400, 300);
    auto* combo = new CMoComboBox(&host);
    combo->setGeometry(50, 100, 160, 24);
    for (int i = 0; i < 12; ++i)
        combo->addItem(QStringLiteral("%1x%2").arg(1920 - 100 * i).arg(1080 - 50 * i));
    host.show();
    settle();
    const QPoint top = combo->mapToGlobal(QPoint(0, 0));
    // First, inner and last row: a popup that laid its current row over the combo would open at a
    // different height for each.
    for (int current : {0, 3, 11}) {
        SCOPED_TRACE(current);
        combo->setCurrentIndex(current);
        combo->showPopup();
        settle();
        const QWidget* popup = combo->listBox()->window();
        ASSERT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->geometry().topLeft(), QPoint(top.x(), top.y() + combo->height()));
        combo->hidePopup();
        settle();
    }

    // Where the screen ends below, the list opens above the combo.
    const QRect area = host.screen()->availableGeometry();
    // The combo's lower edge is 124 pixels below the host's top, which leaves about 6 pixels of
    // screen, too few for twelve rows.
    host.move(host.x(), area.bottom() - 130);
    settle();
    const QPoint low = combo->mapToGlobal(QPoint(0, 0));
    combo->setCurrentIndex(5);
    combo->showPopup();
    settle();
    const QWidget* popup = combo->listBox()->window();
    // QRect's bottom() is the last row inside, so one more is the first row below the popup. It
    // has to be the combo's top, with neither gap nor overlap.
    EXPECT_EQ(popup->geometry().bottom() + 1, low.y());
    EXPECT_EQ(popup->geometry().left(), low.x());
    combo->hidePopup();
}
