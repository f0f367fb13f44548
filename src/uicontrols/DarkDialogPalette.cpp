#include "uicontrols/DarkDialogPalette.h"

#include "uicontrols/CColorScheme.h"

#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

DarkDialogPalette::DarkDialogPalette(QObject* parent) : QObject(parent)
{
    // A program that loads no skin (the recorder) has no theme colours yet:
    // the dark theme's own, which a skin loaded later fills the same.
    if (CColorScheme::DialogBack() == 0 && CColorScheme::DialogText() == 0)
        CColorScheme::FillDarkTheme();
}

QPalette DarkDialogPalette::Palette()
{
    const QColor window = themeColor(CColorScheme::DialogBack());
    const QColor text = themeColor(CColorScheme::DialogText());
    const QColor button = themeColor(CColorScheme::ButtonBorder());
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ink = group == QPalette::Disabled ? text.darker(180) : text;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, window.darker(140));
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::ToolTipBase, window);
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::PlaceholderText, text.darker(160));
        p.setColor(group, QPalette::Highlight, button.lighter(160));
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Light, button.lighter(130));
        p.setColor(group, QPalette::Midlight, button.lighter(115));
        p.setColor(group, QPalette::Mid, button);
        p.setColor(group, QPalette::Dark, window.darker(160));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

namespace {

// The colours the flat controls' style sheets share, as style-sheet names.
struct FlatControlColours {
    QString back = platform::colorFromColorref(0x3F3A33).name();
    QString border = platform::colorFromColorref(0x695A49).name();
    QString accent = platform::colorFromColorref(0xD38A36).name();
    QString pressed = platform::colorFromColorref(0x201A14).name();
    QString dim = platform::colorFromColorref(0x6B645A).name();
};

} // namespace

QString DarkDialogPalette::PushButtonStyle()
{
    const FlatControlColours c;
    return QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2; padding: 0; }"
                          "QPushButton:hover, QPushButton:focus { border-color: %3; }"
                          "QPushButton:pressed { background: %4; }"
                          "QPushButton:disabled { color: %5; }")
        .arg(c.back, c.border, c.accent, c.pressed, c.dim);
}

QString DarkDialogPalette::CheckBoxStyle()
{
    const FlatControlColours c;
    return QStringLiteral("QCheckBox { color: white; background: transparent; }"
                          "QCheckBox:disabled { color: %4; }"
                          "QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid %1; background: %3; }"
                          "QCheckBox::indicator:hover { border-color: %2; }"
                          "QCheckBox::indicator:checked { background: %2; }")
        .arg(c.border, c.accent, c.pressed, c.dim);
}

QString DarkDialogPalette::MenuStyle()
{
    using platform::colorFromColorref;
    const QString back = colorFromColorref(CColorScheme::MainWindowBack()).name();
    const QString text = colorFromColorref(CColorScheme::CaptionMenuText()).name();
    const QString hover = colorFromColorref(CColorScheme::CaptionMenuHoverBack()).name();
    const QString dim = colorFromColorref(CColorScheme::ToolbarDimText()).name();
    const QString line = colorFromColorref(CColorScheme::PaneSeparator()).name();
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %5; }"
                          "QMenu::item { padding: 4px 24px 4px 20px; }"
                          "QMenu::item:selected { background: %3; }"
                          "QMenu::item:disabled { color: %4; }"
                          "QMenu::separator { height: 1px; background: %5; margin: 3px 6px; }")
        .arg(back, text, hover, dim, line);
}

bool DarkDialogPalette::eventFilter(QObject* watched, QEvent* event)
{
    // The toolkit's own dialogs and the questions they raise (a file
    // dialog's "already exists", "not found"), which the program cannot put
    // in its own box.
    if (event->type() == QEvent::Polish
        && (qobject_cast<QFileDialog*>(watched) || qobject_cast<QMessageBox*>(watched)
            || qobject_cast<QColorDialog*>(watched) || qobject_cast<QFontDialog*>(watched)
            || qobject_cast<QInputDialog*>(watched)))
        static_cast<QWidget*>(watched)->setPalette(Palette());
    return QObject::eventFilter(watched, event);
}
