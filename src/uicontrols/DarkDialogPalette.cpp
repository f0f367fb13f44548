#include "uicontrols/DarkDialogPalette.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>

DarkDialogPalette::DarkDialogPalette(QObject* parent) : QObject(parent)
{
    // A program that loads no skin (the recorder) has no theme colours yet:
    // the dark theme's own, which a skin loaded later fills the same.
    if (CColorScheme::DialogBack() == 0 && CColorScheme::DialogText() == 0)
        CColorScheme::FillDarkTheme();
    // A desktop's own choosers (a platform theme's file dialog) neither take
    // the palette nor follow the program's scale: the toolkit's own ones,
    // which both programs can dress.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    // The toolkit's own tips (a greyed menu entry's reason) in the same
    // colours as the program's own tip windows.
    QToolTip::setPalette(Palette());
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
    // The box grows with the screen's scale as the text beside it does.
    return QStringLiteral("QCheckBox { color: white; background: transparent; }"
                          "QCheckBox:disabled { color: %4; }"
                          "QCheckBox::indicator { width: %5px; height: %6px; border: %7px solid %1; background: %3; }"
                          "QCheckBox::indicator:hover { border-color: %2; }"
                          "QCheckBox::indicator:checked { background: %2; }")
        .arg(c.border, c.accent, c.pressed, c.dim)
        .arg(CDpiHelper::ScaleX(12))
        .arg(CDpiHelper::ScaleY(12))
        .arg(CDpiHelper::ScaleX(1));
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

QSize DarkDialogPalette::FileDialogSize()
{
    return {CDpiHelper::ScaleX(kFileDialogWidth), CDpiHelper::ScaleY(kFileDialogHeight)};
}

void DarkDialogPalette::FitFileDialog(QFileDialog* dialog)
{
    // The toolkit lays the chooser out in pixels of a 96-DPI screen while
    // its text follows the screen's DPI: at 200 % the names no longer fit
    // their columns. The whole chooser grows with the text, within the
    // screen it opens on.
    QSize size = FileDialogSize().expandedTo(dialog->size());
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    const int icon = CDpiHelper::ScaleX(16);
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        view->setIconSize(QSize(icon, icon));
    for (QToolButton* button : dialog->findChildren<QToolButton*>())
        button->setIconSize(QSize(icon, icon));
    // The names take what the size, type and date columns leave, each of
    // those as wide as its widest text.
    for (QTreeView* tree : dialog->findChildren<QTreeView*>()) {
        QHeaderView* header = tree->header();
        if (header->count() < 2)
            continue;
        header->setStretchLastSection(false);
        // Sizes, types and dates are much alike: a folder of thousands of
        // files is measured by its first rows, not all of them.
        header->setResizeContentsPrecision(100);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int section = 1; section < header->count(); ++section)
            header->setSectionResizeMode(section, QHeaderView::ResizeToContents);
    }
    // The name field's completer opens a window of its own, which the
    // dialog's palette does not reach.
    for (QCompleter* completer : dialog->findChildren<QCompleter*>())
        if (completer->popup())
            completer->popup()->setPalette(Palette());
}

namespace {

bool isToolkitDialog(const QWidget* w)
{
    return qobject_cast<const QFileDialog*>(w) || qobject_cast<const QMessageBox*>(w)
        || qobject_cast<const QColorDialog*>(w) || qobject_cast<const QFontDialog*>(w)
        || qobject_cast<const QInputDialog*>(w);
}

} // namespace

bool DarkDialogPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Sized as it shows, after the toolkit's own sizing at construction and
    // before the dialog centres itself over its owner.
    if (event->type() == QEvent::Show)
        if (auto* dialog = qobject_cast<QFileDialog*>(watched))
            FitFileDialog(dialog);
    // The toolkit's own dialogs and the questions they raise (a file
    // dialog's "already exists", "not found"), which the program cannot put
    // in its own box. Each of their parts too: under an owner with a style
    // sheet (the recorder's window) the parts take the style's light
    // palette, not the dialog's.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (isToolkitDialog(widget) || (!widget->isWindow() && isToolkitDialog(widget->window())))
            widget->setPalette(Palette());
    }
    return QObject::eventFilter(watched, event);
}
