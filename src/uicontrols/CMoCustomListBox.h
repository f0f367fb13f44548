#pragma once

#include "platform/Colorref.h"

#include <QFont>
#include <QListWidget>

// A dark list of dialogs with a hover highlight on the row under the pointer.
class CMoCustomListBox : public QListWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoCustomListBox(QWidget* parent = nullptr);

    void SetColors(COLORREF selectedBack, COLORREF selectedText, COLORREF back, COLORREF text, COLORREF hoverBack);
    // Not owned; null draws with the list's own Arial font.
    void SetItemFont(const QFont* font) { itemFont_ = font; }
    // Rows 1 pixel or more high use this height; below 1 they are measured.
    void SetFixedItemHeight(int height) { fixedHeight_ = height; }
    // No selection: hovering highlights nothing.
    void SetNoSelection(bool on);

    int hoverIndex() const { return hover_; }
    int ItemHeight(int row) const;
    const QFont& drawFont() const { return itemFont_ != nullptr ? *itemFont_ : ownFont_; }

    COLORREF selectedBack = 0x585858;
    COLORREF selectedText = 0xEEEEEE;
    COLORREF back = 0x3A3A3A;
    COLORREF text = 0xADADAD;
    COLORREF hoverBack = 0x434343;

    // Rows repainted since the last call (for checking the hover repaint).
    std::vector<int> takeRepaintedRows();
    void noteRepaint(int row) { repainted_.push_back(row); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHover(int row);

    int fixedHeight_ = 0;
    const QFont* itemFont_ = nullptr;
    QFont ownFont_;
    int hover_ = -1;
    bool noSelection_ = false;
    std::vector<int> repainted_;
};
