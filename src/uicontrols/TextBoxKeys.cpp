/*
 * Decides whether a key press belongs to a focused text box or to the program's shortcuts. The
 * modifiers choose the path: Alt or Meta rejects the key, Ctrl sends it to a fixed list of
 * commands, and anything else must be an editing key or type a character.
 */
#include "uicontrols/TextBoxKeys.h"

#include <QKeyEvent>

namespace {

bool isEditingKey(int key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool isCtrlCommand(int key, bool shift)
{
    switch (key) {
    case Qt::Key_A:
    case Qt::Key_B:
    case Qt::Key_I:
    case Qt::Key_U:
    case Qt::Key_C:
    case Qt::Key_X:
    case Qt::Key_V:
    case Qt::Key_E:
    case Qt::Key_L:
    case Qt::Key_R:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Comma:
    case Qt::Key_Less:
    case Qt::Key_Period:
    case Qt::Key_Greater:
        // Shift with the comma or period key may arrive as either symbol, depending on the
        // keyboard layout, so both codes are accepted.
        return shift;
    default:
        return false;
    }
}

} // namespace

bool TextBoxUsesKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // Tested before Ctrl, so Ctrl+Alt+C is refused although Ctrl+C is taken.
    if (mods & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    const int key = event.key();
    if (mods & Qt::ControlModifier)
        return isCtrlCommand(key, mods & Qt::ShiftModifier);
    if (isEditingKey(key))
        return true;
    const QString text = event.text();
    // Escape and Tab carry control characters below the space, and a bare modifier has no text, so
    // these are refused.
    return !text.isEmpty() && text.front() >= QChar(u' ') && text.front() != QChar(0x7F);
}
