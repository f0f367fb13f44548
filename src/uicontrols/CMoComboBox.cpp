/*
 * Paints a drop-down selector and its list by hand, while QComboBox keeps the items, the current
 * index and the popup. The combo holds the icon data and the list points to it, so one row number
 * serves both the Qt model and the icons. Pointer events set the hover flags, and painting turns
 * the hover flag into a border colour and an arrow frame. Opening the list works out its width,
 * lets Qt show it, and then moves it to its place. Text and arrow positions come from the arrow
 * picture's frame size, so the measuring and drawing methods share the same helpers.
 */
#include "uicontrols/CMoComboBox.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/ScreenPlacement.h"
#include "uicontrols/SkinPicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

using platform::colorFromColorref;

namespace {

// Rows the list shows at once before it has to scroll.
constexpr int kVisibleRows = 7;

// Paints one row of the drop-down list.
class RowDelegate : public QStyledItemDelegate {
public:
    // The list is the parent and deletes the delegate with itself. The row height is fixed for the
    // delegate's life, so a new height needs a new delegate, as SetItemHeight does.
    RowDelegate(CMoComboBox_ListBox* list, int rowHeight) : QStyledItemDelegate(list), list_(list), rowHeight_(rowHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), rowHeight_};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The row under the pointer and the selected row look alike.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        const QRect row = option.rect;
        // The row is composed off screen with its own origin at (0, 0) and then copied into place,
        // so the coordinates below are relative to the row, not to the list.
        QImage buffer(row.size(), QImage::Format_ARGB32_Premultiplied);
        buffer.fill(colorFromColorref(selected ? CMoComboBox_ListBox::kSelectedBackColor
                                               : CMoComboBox_ListBox::kBackColor));
        {
            // The braces end this painter before the finished image is drawn into the list.
            QPainter p(&buffer);
            const bool icons = list_->data()->HasIcons();
            // Starts with no size; the next two lines set the inclusive right and bottom edges. A
            // row 200 wide and 22 high gets a right edge of 191 and a bottom of 19, so the text
            // stops 8 pixels short of the side and 2 short of the bottom.
            QRect text(icons ? CDpiHelper::ScaleX(24) : CDpiHelper::ScaleX(4), 1, 0, 0);
            text.setRight(row.width() - 8 - 1);
            text.setBottom(row.height() - 2 - 1);
            if (icons) {
                if (const QIcon* icon = list_->data()->ItemIcon(index.row())) {
                    // Takes the first size the icon offers; one that lists no sizes is asked for
                    // 16 by 16.
                    const QPixmap pixmap = icon->pixmap(icon->availableSizes().value(0, QSize(16, 16)));
                    p.drawPixmap(CDpiHelper::ScaleX(4), (row.height() - pixmap.height()) / 2, pixmap);
                }
            }
            const QString name = index.data(Qt::DisplayRole).toString();
            p.setFont(list_->itemFont());
            p.setPen(colorFromColorref(selected ? CMoComboBox_ListBox::kSelectedTextColor
                                                : CMoComboBox_ListBox::kTextColor));
            if (list_->sampleMode()) {
                QRect nameBox = text;
                // UpdateDroppedWidth sets this column. At 180 the name ends at pixel 179 and the
                // sample starts at 180 plus the scaled gap of 30.
                nameBox.setRight(list_->nameColumnWidth() - 1);
                p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
                // The face's own letters; Cambria Math has a much taller cell.
                QFont sample(name);
                sample.setPixelSize(CDpiHelper::ScaleYStep(name == u"Cambria Math" ? 75 : 16));
                p.setFont(sample);
                QRect sampleBox = text;
                sampleBox.setLeft(nameBox.right() + 1 + CDpiHelper::ScaleXStep(30));
                p.drawText(sampleBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           QStringLiteral("Sample"));
            } else {
                p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
            }
        }
        painter->drawImage(row.topLeft(), buffer);
    }

private:
    // Not owned. Font, sample mode and column width are read from the list at each paint, so the
    // delegate needs no update when they change.
    CMoComboBox_ListBox* list_;
    int rowHeight_;
};

} // namespace

CMoComboBox_ListBox::CMoComboBox_ListBox(CMoComboBox* combo, CComboboxDataManager* data)
    : QListView(combo), data_(data)
{
    // Runs inside the combo's constructor, so the combo must have set its item height before it
    // creates the list.
    setItemDelegate(new RowDelegate(this, combo->itemHeight()));
    setUniformItemSizes(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setMouseTracking(true);
    QPalette p = palette();
    // Shows where no row covers the viewport, such as below the last row.
    p.setColor(QPalette::Base, colorFromColorref(kBackColor));
    setPalette(p);
    itemFont_ = CSkinResources::FontTahoma14();
}

// Right-button releases end here and are not passed to the base view. Other events go on to it.
bool CMoComboBox_ListBox::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // The event belongs to the viewport, whose coordinates are the ones indexAt expects.
            const QModelIndex index = indexAt(mouse->position().toPoint());
            emit rightClicked(index.isValid() ? index.row() : -1);
            return true;
        }
    }
    return QListView::viewportEvent(event);
}

// The base class handles the paint first and the frame goes on top of it; the other way round the
// base could paint over the frame.
bool CMoComboBox_ListBox::event(QEvent* event)
{
    const bool handled = QListView::event(event);
    if (event->type() == QEvent::Paint) {
        // The one-pixel frame in the highlight colour.
        QPainter painter(this);
        painter.setPen(colorFromColorref(kFrameColor));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return handled;
}

CMoComboBox::CMoComboBox(QWidget* parent)
    : QComboBox(parent), itemHeight_(CDpiHelper::ScaleY(22))
{
    setEditable(false);
    setMouseTracking(true);
    setMaxVisibleItems(kVisibleRows);
    // The list gets the address of the combo's own data member, so both see the same icons without
    // copying.
    list_ = new CMoComboBox_ListBox(this, &data_);
    setView(list_);
    // Queued, so a receiver runs after the list has finished with the mouse event and may close or
    // refill the list.
    connect(list_, &CMoComboBox_ListBox::rightClicked, this,
            [this](int index) { emit comboItemRClick(index); }, Qt::QueuedConnection);
    setFont(CSkinResources::FontTahoma14());
    // Without loaded resources the arrow stays empty, and the frame helpers answer with 16 pixels.
    SetArrowImage(CSkinResources::IsInitialized() ? CSkinResources::ComboBoxArrow() : nullptr);
}

CMoComboBox::~CMoComboBox() = default;

// The size is that of the whole strip, not of one frame. A frame count below 1 becomes 1 because
// the frame helpers divide by it.
void CMoComboBox::SetArrowImage(const QImage& picture, QSize size, int frameCount, bool framesHorizontal)
{
    arrow_ = picture;
    arrowSize_ = size;
    arrowFrames_ = std::max(1, frameCount);
    arrowHorizontal_ = framesHorizontal;
}

void CMoComboBox::SetArrowImage(const SkinPicture* picture)
{
    // A missing or empty picture leaves the present arrow in place.
    if (!picture || picture->bitmap.isNull())
        return;
    SetArrowImage(picture->bitmap, picture->GetSize(), picture->frameCount, picture->framesHorizontal);
}

// Leaves room for an icon on the left and the arrow on the right. With scaling at 1, no icons and
// a 16-pixel arrow, a box 120 wide gives pixels 4 to 96, a width of 93.
QRect CMoComboBox::textRect() const
{
    const int left = data_.HasIcons() ? CDpiHelper::ScaleX(24) : CDpiHelper::ScaleX(4);
    const int right = width() - arrowFrameWidth() - 2 * CDpiHelper::ScaleX(4) + CDpiHelper::ScaleX(1);
    return QRect(QPoint(left, 0), QPoint(right - 1, height() - 1));
}

QString CMoComboBox::ShownText() const
{
    const int current = currentIndex();
    const QString text = current < 0 ? placeholderText() : itemText(current);
    // A box narrower than its margins would give a negative width, so it is held at 0.
    return QFontMetrics(font()).elidedText(text, Qt::ElideRight, std::max(0, textRect().width()));
}

// Adds to the text's width whatever the box loses to its margins. With margins of 27, a text of
// 60.3 pixels is rounded up to 61 and needs a box of 88.
int CMoComboBox::WidthForText(const QString& text) const
{
    // The text area's margins do not depend on the width.
    const int margins = width() - textRect().width();
    // The eliding compares the unrounded advance, which rounding to whole
    // pixels can leave a pixel short of.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + margins;
}

int CMoComboBox::WidthForItems() const
{
    // The prompt counts too, so the box still shows it in full when nothing is selected. An empty
    // combo gets the prompt's width.
    int widest = WidthForText(placeholderText());
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, WidthForText(itemText(i)));
    return widest;
}

// One frame's share of the strip: a horizontal strip 48 wide with 3 frames gives 16. In a vertical
// strip each frame has the full width, and the height is divided instead.
int CMoComboBox::arrowFrameWidth() const
{
    if (arrow_.isNull())
        return 16;
    return arrowHorizontal_ ? arrowSize_.width() / arrowFrames_ : arrowSize_.width();
}

int CMoComboBox::arrowFrameHeight() const
{
    if (arrow_.isNull())
        return 16;
    return arrowHorizontal_ ? arrowSize_.height() : arrowSize_.height() / arrowFrames_;
}

void CMoComboBox::SetFont(const QFont& font)
{
    setFont(font);
    // The combo's font reaches its face and the measuring methods; the rows are drawn with the
    // list's own item font, so both must be set.
    list_->SetItemFont(font);
}

void CMoComboBox::SetDisabled(bool disabled)
{
    setEnabled(!disabled);
    update();
}

void CMoComboBox::SetPromptText(const QString& text)
{
    setPlaceholderText(text);
    update();
}

void CMoComboBox::SetSampleMode(bool on)
{
    // Kept on both sides: the combo uses it to size the list, the list's delegate to draw the
    // second column.
    sampleMode_ = on;
    list_->SetSampleMode(on);
}

bool CMoComboBox::ContainsPoint(QPoint globalPoint) const
{
    // The point comes from the window system (a pointer's place), so the
    // boxes are where the server has them, not where Qt last heard.
    if (QRect(uicontrols::ScreenPositionOf(this), size()).contains(globalPoint))
        return true;
    const QWidget* popup = list_->window();
    return popup != window() && popup->isVisible()
        && QRect(uicontrols::ScreenPositionOf(popup), popup->size()).contains(globalPoint);
}

// Adds edges and two average characters to the widest text, then widens to at least the combo.
// With scaling at 1, a text of 100 and an average of 7 give 118; a combo 150 wide raises that to
// 150, and sample mode makes the list 330.
int CMoComboBox::UpdateDroppedWidth()
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    if (count() > 30)
        widest += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    constexpr int kEdge = 2;      // the system's edge width
    constexpr int kSmallIcon = 16;
    int width = widest + 2 * CDpiHelper::ScaleX(kEdge) + 2 * CDpiHelper::ScaleX(metrics.averageCharWidth());
    if (data_.HasIcons())
        width += kSmallIcon;
    width = std::max(width, this->width());
    if (sampleMode_) {
        // Must be stored before the sample part is added, since the delegate starts the sample to
        // the right of this width.
        list_->SetNameColumnWidth(width);
        width += CDpiHelper::ScaleXStep(150) + CDpiHelper::ScaleXStep(30);
    }
    list_->setMinimumWidth(width);
    return width;
}

void CMoComboBox::showPopup()
{
    // The width has to be set before Qt sizes and shows the popup.
    UpdateDroppedWidth();
    QComboBox::showPopup();
    // The toolkit's styles lay the list over the combo so that the current
    // row covers it, which for a row far down puts the list far from the
    // combo; the program's lists drop below their combo, or open above it
    // where the screen ends.
    QWidget* popup = list_->window();
    // Qt opens no popup for an empty combo, so there may be nothing to move.
    if (popup == window() || !popup->isVisible())
        return;
    const QPoint top = uicontrols::ScreenPositionOf(this);
    QPoint at(top.x(), top.y() + height());
    if (const QScreen* where = screen()) {
        const QRect area = where->availableGeometry();
        // Opens above only if the list does not fit below and does fit above. With a work area
        // from 0 to 1079, a combo at 1000 that is 24 high and a list of 160, the list would end at
        // 1184, so it goes to 840. If neither side fits it stays below.
        if (at.y() + popup->height() > area.bottom() + 1 && top.y() - popup->height() >= area.top())
            at.setY(top.y() - popup->height());
        // The inner maximum keeps the upper limit from falling under the lower one, which
        // std::clamp requires. A list wider than the screen starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - popup->width())));
    }
    popup->move(at);
}

void CMoComboBox::hidePopup()
{
    QComboBox::hidePopup();
    // leaveEvent keeps the hover look while the list is open, so it is cleared here.
    hover_ = false;
    arrowHover_ = false;
    update();
}

bool CMoComboBox::IsArrowHit(QPoint point) const
{
    // Without an edit field the whole box opens the list, so the whole box counts as the arrow.
    if (!isEditable())
        return rect().contains(point);
    return point.y() >= 1 && point.y() <= height() - 1 && point.x() >= width() - arrowRect_.width() - 1
        && point.x() <= width() - 1;
}

void CMoComboBox::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    const int fw = arrowFrameWidth();
    const int left = width() - fw - 2 * CDpiHelper::ScaleX(4);
    // With scaling at 1, a box 120 wide and a 16-pixel arrow give pixels 96 to 115: the arrow plus
    // 4, ending 4 short of the right edge.
    arrowRect_ = QRect(QPoint(left, 0), QPoint(left + CDpiHelper::ScaleX(4) + fw - 1, height() - 1));
}

void CMoComboBox::paintEvent(QPaintEvent*)
{
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(colorFromColorref(kBackColor));
    {
        QPainter p(&buffer);
        const int fw = arrowFrameWidth(), fh = arrowFrameHeight();
        if (!arrow_.isNull()) {
            const int frame = !isEnabled() ? 0 : hover_ ? 1 : 2;
            // Frame 0 is disabled, 1 hovered and 2 normal. A shorter strip uses its last frame for
            // the missing ones, so with two frames the normal state draws frame 1.
            const int index = std::min(frame, arrowFrames_ - 1);
            const QRect source = arrowHorizontal_ ? QRect(index * fw, 0, fw, fh) : QRect(0, index * fh, fw, fh);
            p.drawImage(QPoint(width() - fw, (height() - fh) / 2), arrow_, source);
        }
        const bool icons = data_.HasIcons();
        const int current = currentIndex();
        if (icons && current >= 0) {
            if (const QIcon* icon = data_.ItemIcon(current)) {
                const QPixmap pixmap = icon->pixmap(icon->availableSizes().value(0, QSize(16, 16)));
                p.drawPixmap(CDpiHelper::ScaleX(4), (height() - pixmap.height()) / 2, pixmap);
            }
        }
        const bool prompt = current < 0;
        const QString text = ShownText();
        if (!text.isEmpty()) {
            p.setFont(font());
            p.setPen(colorFromColorref(!isEnabled() || prompt ? kPromptColor : kTextColor));
            p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
        p.setPen(colorFromColorref(hover_ ? kHoverBorderColor : kBorderColor));
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one pixel beyond the rectangle's size, so it is shrunk to keep the
        // right and bottom lines visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CMoComboBox::enterEvent(QEnterEvent* event)
{
    // Announces the hover once per visit; leaveEvent rearms it. The signal is queued with the
    // combo as its context, so Qt drops it if the combo is destroyed first.
    if (!tracking_) {
        tracking_ = true;
        hover_ = true;
        QMetaObject::invokeMethod(this, [this] { emit comboHover(this); }, Qt::QueuedConnection);
        update();
    }
    QComboBox::enterEvent(event);
}

void CMoComboBox::mouseMoveEvent(QMouseEvent* event)
{
    const bool onArrow = IsArrowHit(event->position().toPoint());
    if (onArrow != arrowHover_) {
        arrowHover_ = onArrow;
        repaint();
    }
    QComboBox::mouseMoveEvent(event);
}

void CMoComboBox::leaveEvent(QEvent* event)
{
    tracking_ = false;
    // With the list open the box keeps its hover look until hidePopup. Otherwise the pointer's
    // real place decides, because a leave can arrive while it is still over the box.
    if (!list_->isVisible()) {
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            hover_ = false;
        arrowHover_ = false;
        repaint();
    }
    QMetaObject::invokeMethod(this, [this] { emit comboLeave(); }, Qt::QueuedConnection);
    QComboBox::leaveEvent(event);
}

void CMoComboBox::focusInEvent(QFocusEvent* event)
{
    focused_ = true;
    update();
    QComboBox::focusInEvent(event);
}

void CMoComboBox::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    update();
    QComboBox::focusOutEvent(event);
}

// Replaces the delegate, as the old one holds the old height. The new one is installed before the
// old is deleted, so the list does not point to a deleted delegate; setItemDelegate takes no
// ownership.
void CMoComboBox::SetItemHeight(int height)
{
    itemHeight_ = std::max(1, height);
    QAbstractItemDelegate* old = list_->itemDelegate();
    list_->setItemDelegate(new RowDelegate(list_, itemHeight_));
    delete old;
}
