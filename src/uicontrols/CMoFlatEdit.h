#pragma once

#include "platform/Colorref.h"

#include <QLineEdit>

// The look and mouse handling that the numeric and duration fields share: a
// flat one-pixel border that lights up while the field has been clicked
// into, dark colours, select-all on the first click, and a right click that
// focuses instead of opening a context menu.
class CMoFlatEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr platform::COLORREF kBorderColor = 0x695A49;
    static constexpr platform::COLORREF kFocusBorderColor = 0xD38A36;
    static constexpr platform::COLORREF kBackColor = 0x201A14;
    static constexpr platform::COLORREF kTextColor = 0xFFFFFF;
    static constexpr platform::COLORREF kGrayTextColor = 0x6D6D6D; // disabled or read-only

    explicit CMoFlatEdit(QWidget* parent = nullptr);

    bool IsFocusedLook() const { return focused_; }
    // Enabled and writable.
    bool IsEditable() const { return isEnabled() && !isReadOnly(); }

    bool IsStored() const { return stored_; }
    void StoreText();

signals:
    // Enter was typed; delivered queued.  edit is the sender.
    void numberEditEnter(QWidget* edit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X (without Shift); true when handled.
    bool HandleClipboardShortcut(QKeyEvent* event);
    void PostEnter();
    void CaretToEnd();
    const QString& storedText() const { return storedText_; }
    void setStoredText(const QString& text) { storedText_ = text; }

private:
    void applyColors();

    bool focused_ = false;
    bool stored_ = false;
    QString storedText_;
};
