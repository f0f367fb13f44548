/*
 * Draws a flat edit field and tracks whether it has been clicked into. The flag focused_ is set by
 * a left or right press and cleared on focus loss, so focus gained by keyboard alone does not
 * light the border. Derived fields build their key handling on the protected helpers here and use
 * the stored text as the value to fall back to.
 */
#include "uicontrols/CMoFlatEdit.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

using platform::colorFromColorref;

CMoFlatEdit::CMoFlatEdit(QWidget* parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(1, 0, 1, 0);
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
    setCursor(Qt::IBeamCursor);
    applyColors();
}

void CMoFlatEdit::applyColors()
{
    QPalette p = palette();
    const QColor back = colorFromColorref(kBackColor);
    const QColor text = colorFromColorref(IsEditable() ? kTextColor : kGrayTextColor);
    // All three groups get the same colours, so the field looks alike in active and inactive
    // windows; the grey text comes from IsEditable() and not from the Disabled group.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, back);
        p.setColor(g, QPalette::Window, back);
        p.setColor(g, QPalette::Text, text);
    }
    setPalette(p);
    // A style sheet of a window above (the recorder's dark look) would
    // otherwise have the field drawn in the style's white with this white
    // text: the field's own sheet keeps its colours.
    setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; }")
                      .arg(back.name(), text.name()));
}

void CMoFlatEdit::StoreText()
{
    stored_ = true;
    storedText_ = text();
}

void CMoFlatEdit::paintEvent(QPaintEvent* event)
{
    {
        // This painter lives in its own block because it must be finished before QLineEdit opens
        // another one on the same widget. The border is drawn last so that the base painting can't
        // cover it.
        QPainter painter(this);
        painter.fillRect(rect(), colorFromColorref(kBackColor));
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(colorFromColorref(focused_ && IsEditable() ? kFocusBorderColor : kBorderColor));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so a 100 by 20
    // field needs 99 by 19 to keep its right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CMoFlatEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Focuses and selects like a first click; no context menu.
        if (!focused_ && IsEditable())
            selectAll();
        else
            CaretToEnd();
        setFocus(Qt::MouseFocusReason);
        focused_ = true;
        update();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // focused_ still holds the state before this press: the first click selects everything,
        // and later ones go to QLineEdit to place the caret. Both then store the text, so the
        // stored copy dates from the latest left press.
        if (focused_ || !isEnabled()) {
            QLineEdit::mousePressEvent(event);
        } else {
            setFocus(Qt::MouseFocusReason);
            selectAll();
            event->accept();
        }
        focused_ = true;
        update();
        StoreText();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CMoFlatEdit::focusOutEvent(QFocusEvent* event)
{
    focused_ = false;
    update();
    QLineEdit::focusOutEvent(event);
}

void CMoFlatEdit::changeEvent(QEvent* event)
{
    // Only these two changes decide the text colour. applyColors itself raises palette and style
    // changes, which don't match here and so can't call it again.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ReadOnlyChange) {
        applyColors();
        update();
    }
    QLineEdit::changeEvent(event);
}

void CMoFlatEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

bool CMoFlatEdit::HandleClipboardShortcut(QKeyEvent* event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    if (!(m & Qt::ControlModifier) || (m & Qt::ShiftModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_A:
        selectAll();
        return true;
    case Qt::Key_C:
        copy();
        return true;
    case Qt::Key_V:
        paste();
        return true;
    case Qt::Key_X:
        cut();
        return true;
    default:
        return false;
    }
}

void CMoFlatEdit::PostEnter()
{
    // Queued delivery lets the key event finish before any receiver runs, and having this as
    // context drops the call if the field is destroyed first.
    QMetaObject::invokeMethod(this, [this] { emit numberEditEnter(this); }, Qt::QueuedConnection);
}

void CMoFlatEdit::CaretToEnd()
{
    setCursorPosition(int(text().size()));
}
