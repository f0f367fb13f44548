/*
 * Sends key and focus events straight to a widget through sendEvent, so its handlers have finished
 * when each helper returns, and saves widget pictures.
 */
#include "OptionPageTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // An ASCII letter gets its upper-case code as key, so 'a' goes out as key 0x41 with the
        // text "a"; other characters get key 0 and only their text.
        const int key = c.unicode() < 128 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

void selectAllAndType(QWidget* edit, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    // In a QLineEdit this deletes the selection, so an empty text just clears the field.
    pressKey(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

void leaveWidget(QWidget* widget)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &out);
}

void saveArtifact(QWidget& widget, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/dialogs");
    QDir().mkpath(folder);
    renderWidget(widget).save(folder + u'/' + name + QStringLiteral(".png"));
}
