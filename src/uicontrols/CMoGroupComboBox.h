#pragma once

#include "uicontrols/CMoComboBox.h"

#include <QStyledItemDelegate>

#include <map>
#include <vector>

// The drop-down list's rows as the combo box draws them, plus a thin line
// at the top of each row that starts a new group.
class CMoSeparatorListBox : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr platform::COLORREF kLineColor = 0x7A7A7A;

    CMoSeparatorListBox(QAbstractItemDelegate* rows, QObject* parent);

    void SetSeparators(std::vector<int> rows) { separators_ = std::move(rows); }
    const std::vector<int>& separators() const { return separators_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QAbstractItemDelegate* rows_;
    std::vector<int> separators_;
};

// A combo box whose items are kept in numbered groups: groups in ascending
// number, items in ascending text order inside a group, a line between
// groups in the drop-down list.
class CMoGroupComboBox : public CMoComboBox {
    Q_OBJECT
public:
    explicit CMoGroupComboBox(QWidget* parent = nullptr);

    bool AddItem(int group, const QString& text);
    int FindItem(const QString& text) const;
    QString GetSelectedText() const;
    void ResetContent();
    void SetSorted(bool on) { sorted_ = on; }
    const std::vector<int>& separators() const { return separatorList_->separators(); }
    CMoSeparatorListBox* separatorList() const { return separatorList_; }

private:
    void UpdateSeparators();

    bool sorted_ = true;
    std::map<int, std::vector<QString>> groups_;
    int itemHeightPx_;
    CMoSeparatorListBox* separatorList_ = nullptr;
};
