/*
 * Draws a list whose rows take their colours from fields of the list and which highlights the row
 * under the pointer. The mouse handlers pass the row to setHover, which repaints the row left and
 * the row entered. The delegate then asks the list for hover row, colours, font and height, so it
 * holds no state of its own beyond the list pointer.
 */
#include "uicontrols/CMoCustomListBox.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

using platform::colorFromColorref;

namespace {

class CustomListDelegate : public QStyledItemDelegate {
public:
    explicit CustomListDelegate(CMoCustomListBox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid())
            return;
        const int row = index.row();
        list_->noteRepaint(row);
        const bool selected = option.state & QStyle::State_Selected;
        platform::COLORREF backColour = selected ? list_->selectedBack : list_->back;
        const platform::COLORREF textColour = selected ? list_->selectedText : list_->text;
        // Selection wins: a selected row keeps its colour under the pointer.
        if (!selected && row == list_->hoverIndex())
            backColour = list_->hoverBack;
        const QRect r = option.rect;
        p->fillRect(r, colorFromColorref(backColour));
        p->setFont(list_->drawFont());
        p->setPen(colorFromColorref(textColour));
        // Insets the text by 4 on each side, hence 8 off the width: with scaling at 1, a row 200
        // wide leaves 192.
        const QRect box(r.left() + CDpiHelper::ScaleXStep(4), r.top() + CDpiHelper::ScaleYStep(1),
                        r.width() - CDpiHelper::ScaleXStep(8), r.height() - CDpiHelper::ScaleYStep(2));
        namespace dt = uicontrols::dt;
        uicontrols::drawTextWithFormat(*p, box, index.data().toString(), dt::LEFT | dt::VCENTER | dt::SINGLELINE | dt::NOPREFIX);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {option.rect.width(), list_->ItemHeight(index.row())};
    }

private:
    CMoCustomListBox* list_;
};

} // namespace

CMoCustomListBox::CMoCustomListBox(QWidget* parent)
    : QListWidget(parent), ownFont_(CSkinResources::MakeFont(CSkinResources::ArialFace(), CDpiHelper::ScaleYStep(18)))
{
    setItemDelegate(new CustomListDelegate(this));
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
}

// Stores the colours; rows take them up when they are next painted.
void CMoCustomListBox::SetColors(COLORREF sb, COLORREF st, COLORREF b, COLORREF t, COLORREF hb)
{
    selectedBack = sb;
    selectedText = st;
    back = b;
    text = t;
    hoverBack = hb;
}

void CMoCustomListBox::SetNoSelection(bool on)
{
    noSelection_ = on;
    setSelectionMode(on ? QAbstractItemView::NoSelection : QAbstractItemView::SingleSelection);
}

// A fixed height of 1 or more wins. Otherwise a font 20 high gives 24 with scaling at 1.
int CMoCustomListBox::ItemHeight(int) const
{
    if (fixedHeight_ >= 1)
        return fixedHeight_;
    return QFontMetrics(drawFont()).height() + CDpiHelper::ScaleYStep(4);
}

std::vector<int> CMoCustomListBox::takeRepaintedRows()
{
    std::vector<int> rows;
    // The swap empties the record, so the next call starts afresh.
    rows.swap(repainted_);
    return rows;
}

void CMoCustomListBox::paintEvent(QPaintEvent* e)
{
    {
        // This painter must close before the base class opens its own on the same viewport; the
        // fill comes first so that the rows land on top.
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), colorFromColorref(back));
    }
    QListWidget::paintEvent(e);
}

void CMoCustomListBox::setHover(int row)
{
    if (row == hover_)
        return;
    const int old = hover_;
    // Set before repainting, because repaint draws at once and the delegate reads the new hover
    // row.
    hover_ = row;
    for (int r : {old, row})
        if (r >= 0 && r < count())
            viewport()->repaint(visualItemRect(item(r)));
}

void CMoCustomListBox::mouseMoveEvent(QMouseEvent* e)
{
    QListWidget::mouseMoveEvent(e);
    if (noSelection_)
        return;
    QListWidgetItem* it = itemAt(e->position().toPoint());
    setHover(it != nullptr ? row(it) : -1);
}

void CMoCustomListBox::leaveEvent(QEvent* e)
{
    QListWidget::leaveEvent(e);
    setHover(-1);
}
