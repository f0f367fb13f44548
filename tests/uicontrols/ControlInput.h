/*
 * Builds Qt key and mouse events and delivers them with sendEvent, so the widget's handlers have
 * run when a helper returns. Whatever those handlers queue arrives only in settle.
 */
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// Synthetic input for the control tests: events sent straight to a widget.
namespace controlinput {

inline void key(QWidget* w, int key, const QString& text = QString(),
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(w, &release);
}

// Types text character by character, as plain key presses.
inline void type(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        int k = c.unicode();
        // Qt numbers letter keys by their capitals: 'b' gives Key_A + 1, while the text keeps its
        // lower case.
        if (c >= u'a' && c <= u'z')
            k = Qt::Key_A + (c.unicode() - u'a');
        const bool shifted = c == u':';
        key(w, c == u':' ? Qt::Key_Colon : k, QString(c), shifted ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

inline void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    // Qt lists the buttons still down after the event, so a release has none. A move with the
    // default argument counts as a drag with the left button held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    mouse(w, QEvent::MouseButtonPress, at, button);
    mouse(w, QEvent::MouseButtonRelease, at, button);
}

// Lets queued signals arrive.
inline void settle()
{
    // Several passes give work queued by an earlier handler its turn.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace controlinput
