/*
 * Opens the dialogs through which the recorder asks for a folder, picture, font or colour, and its
 * own message box. Each chooser runs modally and turns the dialog's cancel result into an empty
 * optional, so callers can tell a cancel from a choice. ChooseFont chains two dialogs, and
 * ShowMessage dresses the box with pictures from app_ when there is one.
 */
#include "recorder/RecorderChoosers.h"

#include "core/CDpiHelper.h"
#include "outside/RecordFont.h"
#include "platform/Colorref.h"
#include "recorder/CMoTextPosWnd.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CPixaltoCaptureApp.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>

namespace recorder {

std::optional<QString> NativeRecorderChoosers::ChooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

std::optional<QString> NativeRecorderChoosers::ChoosePicture(QWidget* parent, const QString& title, const QString& start,
                                                            const QString& formatsName)
{
    // The name goes in front of the patterns to form Qt's filter text: "Images" becomes "Images
    // (*.png *.bmp *.gif)".
    const QString file =
        QFileDialog::getOpenFileName(parent, title, start, formatsName + QStringLiteral(" (*.png *.bmp *.gif)"));
    if (file.isEmpty())
        return std::nullopt;
    return file;
}

std::unique_ptr<QFontDialog> MakeFontDialog(QWidget* parent, const FontRecord& current)
{
    auto dialog = std::make_unique<QFontDialog>(QFontFromRecord(current), parent);
    // The dialog hasn't been shown yet, so it is polished and fitted to its contents first;
    // otherwise size() wouldn't give the natural size that is scaled below.
    dialog->ensurePolished();
    dialog->adjustSize();
    const QSize natural = dialog->size();
    dialog->resize(CDpiHelper::ScaleXStep(natural.width()), CDpiHelper::ScaleYStep(natural.height()));
    return dialog;
}

std::optional<FontChoice> NativeRecorderChoosers::ChooseFont(QWidget* parent, const FontChoice& current)
{
    const std::unique_ptr<QFontDialog> dialog = MakeFontDialog(parent, current.font);
    if (dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont font = dialog->selectedFont();
    // The font dialog has no colour; the colour dialog follows it.
    FontChoice choice{RecordFromFont(font, current.font), current.colour};
    // Cancelling here keeps the newly chosen font with the old colour; only cancelling the font
    // dialog drops the whole choice.
    const QColor colour = QColorDialog::getColor(platform::colorFromColorref(current.colour), parent);
    if (colour.isValid())
        choice.colour = platform::colorrefFromColor(colour);
    return choice;
}

std::optional<unsigned> NativeRecorderChoosers::ChooseColour(QWidget* parent, unsigned colour)
{
    const QColor c = QColorDialog::getColor(platform::colorFromColorref(colour), parent);
    if (!c.isValid())
        return std::nullopt;
    return platform::colorrefFromColor(c);
}

int NativeRecorderChoosers::ShowMessage(QWidget* parent, const QString& text, int buttonSet, int iconKind, QSize size)
{
    // Over the window that asks, and kept above it by the window manager.
    CMyMessageBox box(parent, app_ ? app_->GetLanguageFile() : QString());
    // Without an application the box still opens, with an empty language file name and no pictures
    // set.
    if (app_) {
        box.SetCloseButtonImage(app_->GetTwoStateButtonSkin());
        box.SetErrorIcon(app_->GetMessageBoxIcon().bitmap);
        box.SetWarningIcon(app_->GetMessageBoxImage().bitmap);
    }
    box.SetText(text);
    box.SetStyle(buttonSet, iconKind);
    // A default QSize is invalid, so callers that pass none leave the box's size alone.
    if (size.isValid())
        box.SetSize(size.width(), size.height());
    return box.DoModal();
}

} // namespace recorder
