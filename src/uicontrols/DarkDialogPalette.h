#pragma once

#include <QObject>
#include <QPalette>
#include <QSize>

class QFileDialog;

// Qt's own dialogs (file, folder, colour and font choosers, message boxes)
// in the program's dark colours: while installed on the application it
// gives every such dialog the dark palette as the dialog is polished,
// whichever code opened it, and sizes file dialogs to the screen's scale.
// Made once, it also gives the toolkit's tips (a menu entry's) the palette.
class DarkDialogPalette : public QObject {
    Q_OBJECT
public:
    explicit DarkDialogPalette(QObject* parent = nullptr);

    // The palette the dialogs get, from the theme's colours.
    static QPalette Palette();
    // The style sheet of the program's flat dark text push buttons: a
    // one-pixel border that lights up on focus and hover, a darker fill
    // while pressed, dimmed text when disabled.
    static QString PushButtonStyle();
    // The style sheet of the program's check boxes: white text, a small
    // dark box with a one-pixel border (both at the screen's scale), the
    // accent fill when checked.
    static QString CheckBoxStyle();
    // The style sheet of the program's popup menus: the main window's dark
    // ground, its caption's menu text and hover colours, dimmed disabled
    // entries and thin separators.
    static QString MenuStyle();

    // A file dialog's size at the screen's scale: at 100 % that of
    // kFileDialogWidth x kFileDialogHeight.
    static constexpr int kFileDialogWidth = 800;
    static constexpr int kFileDialogHeight = 500;
    static QSize FileDialogSize();
    // Sizes a file dialog, its icons and columns to the screen's scale and
    // puts its name completer in the dark colours.
    static void FitFileDialog(QFileDialog* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
