/*
 * Keeps the items twice, in groups_ and as flat rows of the combo box, and converts between the
 * two by adding up group sizes. The map's ascending keys give the group order, so a row is the
 * size of all earlier groups plus the position in its own. Items must therefore be added and
 * cleared through AddItem and ResetContent, which update both copies and the separator rows
 * together.
 */
#include "uicontrols/CMoGroupComboBox.h"

#include "core/CDpiHelper.h"

#include <QPainter>

#include <algorithm>

CMoSeparatorListBox::CMoSeparatorListBox(QAbstractItemDelegate* rows, QObject* parent)
    : QStyledItemDelegate(parent), rows_(rows)
{
}

void CMoSeparatorListBox::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row is painted first, so its background can't cover the line.
    if (rows_ != nullptr)
        rows_->paint(painter, option, index);
    if (std::find(separators_.begin(), separators_.end(), index.row()) == separators_.end())
        return;
    const int inset = CDpiHelper::ScaleX(3);
    painter->save();
    painter->setPen(QPen(platform::colorFromColorref(kLineColor), CDpiHelper::ScaleY(1)));
    const QRect r = option.rect;
    painter->drawLine(r.left() + inset, r.top(), r.left() + r.width() - inset, r.top());
    painter->restore();
}

QSize CMoSeparatorListBox::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize base = rows_ != nullptr ? rows_->sizeHint(option, index) : QSize(option.rect.width(), 0);
    return {base.width(), CDpiHelper::ScaleY(18)};
}

CMoGroupComboBox::CMoGroupComboBox(QWidget* parent) : CMoComboBox(parent), itemHeightPx_(CDpiHelper::ScaleY(18))
{
    // The current delegate has to be fetched before it is replaced, since the new one passes the
    // row painting on to it. The view doesn't delete a replaced delegate.
    QAbstractItemDelegate* rows = listBox()->itemDelegate();
    separatorList_ = new CMoSeparatorListBox(rows, listBox());
    listBox()->setItemDelegate(separatorList_);
}

bool CMoGroupComboBox::AddItem(int group, const QString& text)
{
    // Returns before groups_[group], which would create an entry for the refused number.
    if (group < 0)
        return false;
    std::vector<QString>& items = groups_[group];
    size_t at = items.size();
    if (sorted_) {
        // Ordinal order of the UTF-16 units; equal texts go after.
        const auto greater = std::find_if(items.begin(), items.end(),
                                          [&](const QString& t) { return QString::compare(t, text, Qt::CaseSensitive) > 0; });
        at = size_t(greater - items.begin());
    }
    items.insert(items.begin() + std::ptrdiff_t(at), text);
    // With two items in group 0 and one in group 2, a text that goes last in group 2 has at = 1
    // and lands in row 2 + 1 = 3.
    int index = int(at);
    for (const auto& [number, list] : groups_) {
        if (number >= group)
            break;
        index += int(list.size());
    }
    insertItem(index, text);
    setItemData(index, QSize(0, itemHeightPx_), Qt::SizeHintRole);
    UpdateSeparators();
    return true;
}

void CMoGroupComboBox::UpdateSeparators()
{
    std::vector<int> rows;
    int index = 0;
    bool first = true;
    // Groups of 2, 3 and 1 items give separators at rows 2 and 5; the first group gets none.
    for (const auto& [number, list] : groups_) {
        if (!first && !list.empty())
            rows.push_back(index);
        first = false;
        index += int(list.size());
    }
    separatorList_->SetSeparators(std::move(rows));
}

int CMoGroupComboBox::FindItem(const QString& text) const
{
    int index = 0;
    for (const auto& [number, list] : groups_)
        for (const QString& t : list) {
            // The match is case-sensitive, and a text held by several groups yields its first row.
            if (t == text)
                return index;
            ++index;
        }
    return -1;
}

QString CMoGroupComboBox::GetSelectedText() const
{
    int want = currentIndex();
    if (want < 0)
        return {};
    // Takes off whole groups until the row falls inside one: row 3 with groups of 2 and 3 items
    // becomes position 1 of the second.
    for (const auto& [number, list] : groups_) {
        if (want < int(list.size()))
            return list[size_t(want)];
        want -= int(list.size());
    }
    return {};
}

void CMoGroupComboBox::ResetContent()
{
    clear();
    // Has to go together with clear(), or leftover group sizes would shift the rows of items added
    // later.
    groups_.clear();
    separatorList_->SetSeparators({});
}
