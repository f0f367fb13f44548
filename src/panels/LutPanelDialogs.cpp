/*
 * Puts the colour table panel's questions and messages on screen, using Qt's file dialog and the
 * program's own message box. Each box is filled in, shown modally and, where an answer is wanted,
 * read afterwards. The texts with a path come from free functions, which look up the translation
 * and let fillPath put the path in, so they can be had without opening a box.
 */
#include "panels/LutPanelDialogs.h"

#include "core/CMultiLanguage.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"

#include <QDir>
#include <QFileDialog>

namespace {
const QString kProduct = QStringLiteral("Velmora");

// Older language files write the path's place as "%s".
QString fillPath(QString text, const QString& path)
{
    // Shows the path as the platform writes it: on Windows C:/luts/a.cube becomes C:\luts\a.cube.
    const QString shown = QDir::toNativeSeparators(path);
    if (text.contains(QStringLiteral("%1")))
        return text.arg(shown);
    // Only the first "%s" is replaced, and its 2 characters make way for the path. A text with
    // neither mark comes back unchanged, without the path.
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, shown);
    return text;
}

const QImage* warningPicture()
{
    // Points into the skin's own picture without copying it, or is null when the skin has none,
    // which leaves the box without an icon.
    return CSkinResources::MsgWarning() ? &CSkinResources::MsgWarning()->bitmap : nullptr;
}

class LutPanelDialogs final : public ILutPanelDialogs {
public:
    QStringList ChooseLutFiles(QWidget* parent) override
    {
        // Qt preselects the first filter, so both kinds of file are listed from the start.
        return QFileDialog::getOpenFileNames(
            parent, QString(), QString(),
            QStringLiteral("LUT Files (*.cube *.3dl);;CUBE Files (*.cube);;3DL Files (*.3dl)"));
    }
    bool AskRemoveMissing(QWidget* parent, const QString& path) override
    {
        CCustomMsgBox box(parent);
        box.caption = kProduct;
        box.icon = warningPicture();
        box.text = LutMissingText(path);
        box.showAgainCheck = 1;
        // Sets the tick on beforehand and is read back after DoModal as the answer. In this box
        // the tick stands for removing the file, whatever the field is called.
        box.dontShowAgain = 1;
        box.checkText = LoadLangString(QStringLiteral("LibraryFilter"), QStringLiteral("IDS_LUT_REMOVE_FILE"),
                                       QStringLiteral("Remove LUT file from the list."));
        box.DoModal();
        return box.dontShowAgain != 0;
    }
    void TellUnreadable(QWidget* parent, const QString& path, const QString& reason) override
    {
        CCustomMsgBox box(parent);
        box.caption = kProduct;
        box.icon = warningPicture();
        box.text = LutUnreadableText(path, reason);
        box.DoModal();
    }
    void TellAdded(QWidget* parent) override
    {
        CCustomMsgBox box(parent);
        box.caption = kProduct;
        box.text = LutAddedText();
        box.DoModal();
    }
    bool ConfirmRemove(QWidget* parent) override
    {
        CCustomMsgBox box(parent);
        box.caption = kProduct;
        box.icon = warningPicture();
        // The key ends with a space, as the language files have it.
        box.text = LoadLangString(QStringLiteral("AdvancePropertyWindow"), QStringLiteral("IDS_LUT_REMOVE_WARNING "),
                                  QStringLiteral("Are you sure you want to remove this LUT file?"));
        box.buttonSet = CCustomMsgBox::MsgBoxYesNo;
        // Anything other than Yes counts as a refusal, so the file is removed only on a clear
        // answer.
        return box.DoModal() == dialogresult::IDYES;
    }
};
} // namespace

std::shared_ptr<ILutPanelDialogs> MakeLutPanelDialogs()
{
    return std::make_shared<LutPanelDialogs>();
}

QString LutMissingText(const QString& path)
{
    return fillPath(LoadLangString(QStringLiteral("LibraryFilter"), QStringLiteral("IDS_LUT_MISSING"),
                                   QStringLiteral("This LUT file is unavailable. It was originally located at %1.")),
                    path);
}

QString LutAddedText()
{
    // The language files have no entry for it.
    return QStringLiteral("The selected LUT(s) have been added to the list.");
}

QString LutUnreadableText(const QString& path, const QString& reason)
{
    const QString text = fillPath(LoadLangString(QStringLiteral("LibraryFilter"), QStringLiteral("IDS_LUT_BAD_FILE"),
                                                 QStringLiteral("This LUT file cannot be used: %1 is damaged or is "
                                                                "not a colour look-up table.")),
                                  path);
    // The reason is added after the path has been filled in, so a "%1" or "%s" inside it stays as
    // it is.
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}
