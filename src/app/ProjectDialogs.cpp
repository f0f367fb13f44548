/*
 * Runs the modal choosers and message boxes for opening, saving, importing and exporting projects.
 * The choosers return false on cancel and write their output parameters just when the user
 * accepts, so a caller's old values survive a cancel. Saving also goes through ShowMessage, to ask
 * before a file is replaced.
 */
#include "app/ProjectDialogs.h"

#include "app/ProjectPaths.h"
#include "core/CAdvancedOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "dialogs/CZipProjectDlgs.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString filterLabel()
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_PROJECT_SAVE_FILTER"),
                          QStringLiteral("All Projects"));
}

// Information has no picture, and any value other than Warning and Help gets the error picture.
// The result points into the skin's own picture, so the caller must not delete it; it is null when
// the skin lacks the picture.
const QImage* projectDialogsPictureOf(MessagePicture picture)
{
    if (picture == MessagePicture::Information)
        return nullptr;
    const SkinPicture* p = picture == MessagePicture::Warning ? CSkinResources::MsgWarning()
                         : picture == MessagePicture::Help    ? CSkinResources::MsgHelp()
                                                              : CSkinResources::MsgError();
    return p != nullptr ? &p->bitmap : nullptr;
}

bool runFileDialog(QFileDialog& dialog, QString* path)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *path = dialog.selectedFiles().front();
    return true;
}
} // namespace

QString ProjectOpenFilter()
{
    return filterLabel() + QStringLiteral(" (*.vmpx *.mtrpx *.mtrp)");
}

QString ProjectSaveFilter()
{
    return filterLabel() + QStringLiteral(" (*.vmpx)");
}

// Cuts at the last dot only: a file name "Demo.v2.mtrp" becomes "Demo.v2" plus the project
// extension. This way a project opened in an older format is proposed under the current one.
QString ProposedSaveName(const QString& path)
{
    QString name = ProjectPaths::FileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name + QLatin1String(ProjectPaths::kProjectExtension);
}

bool ProjectDialogs::ShowOpenContentPackDialog(QWidget* owner, QStringList* files)
{
    QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        desktop = QDir::homePath();
    QFileDialog dialog(owner,
                       LoadLangString(QStringLiteral("MontaroDlg"), QStringLiteral("IDS_IMPORT_CONTENT_PACK_TITLE"),
                                      QStringLiteral("Add Content Packs")),
                       desktop,
                       LoadLangString(QStringLiteral("CommonDialog"),
                                      QStringLiteral("IDS_COMMON_DLG_IMPORT_CONTENT_PACK_FILTER"),
                                      QStringLiteral("Content Pack Files")) +
                           QStringLiteral(" (*.vmcp)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *files = dialog.selectedFiles();
    return true;
}

bool ProjectDialogs::ShowOpenProjectDialog(QString* path)
{
    QString folder;
    {
        // The inner block releases the options before the modal dialog opens; otherwise they would
        // stay locked for as long as the user browses. If there are no options, folder stays empty
        // and the toolkit picks the starting folder.
        auto advanced = LockOptions<CAdvancedOptions>();
        if (CAdvancedOptions* a = advanced.Get())
            folder = a->openFolder;
    }
    QFileDialog dialog(nullptr,
                       LoadLangString(QStringLiteral("CommonDialog"), QStringLiteral("IDS_COMMON_DLG_OPEN_TITLE"),
                                      QStringLiteral("Open")),
                       folder, ProjectOpenFilter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog, path);
}

// path is read as well as written: its name, with the project extension, is the first proposal, so
// it must not be null.
bool ProjectDialogs::ShowSaveProjectDialog(const QString& folder, QString* path)
{
    QFileDialog dialog(nullptr,
                       LoadLangString(QStringLiteral("CommonDialog"), QStringLiteral("IDS_COMMON_DLG_SAVE_AS_TITLE"),
                                      QStringLiteral("Save As")),
                       folder, ProjectSaveFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Added to a name typed without a suffix, so the check for an existing file below tests the
    // name that will be returned.
    dialog.setDefaultSuffix(QStringLiteral("vmpx"));
    // The question about a file that is there already is the program's own
    // box, not the toolkit's light one; No goes back to the chooser.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(ProposedSaveName(*path));
    // Ends when the user cancels, picks a name not in use or agrees to replace the file. Any other
    // answer reopens the same dialog with the refused name selected.
    for (;;) {
        QString chosen;
        if (!runFileDialog(dialog, &chosen))
            return false;
        if (!QFileInfo::exists(chosen)) {
            *path = chosen;
            return true;
        }
        ProjectMessage question;
        question.text = ReplaceFileQuestion(chosen);
        question.buttonSet = CCustomMsgBox::MsgBoxYesNo;
        question.picture = MessagePicture::Warning;
        if (ShowMessage(nullptr, question) == dialogresult::IDYES) {
            *path = chosen;
            return true;
        }
        dialog.selectFile(chosen);
    }
}

// A translation has to keep the %1, which is where the path goes.
QString ReplaceFileQuestion(const QString& path)
{
    const QString text = LoadLangString(QStringLiteral("CommonDialog"), QStringLiteral("IDS_COMMON_DLG_REPLACE_FILE"),
                                        QStringLiteral("%1 already exists.\nDo you want to replace it?"));
    return text.arg(QDir::toNativeSeparators(path));
}

// A non-null silenced adds the "don't show again" check box and receives its state whichever
// button closed the box. A choice stored earlier isn't consulted here; that is up to the caller.
int ProjectDialogs::ShowMessage(QWidget* owner, const ProjectMessage& message)
{
    CCustomMsgBox box(owner);
    box.caption = QStringLiteral("Velmora");
    box.text = message.text;
    box.buttonSet = message.buttonSet;
    box.icon = projectDialogsPictureOf(message.picture);
    box.sizeOption = message.sizeOption;
    box.showAgainCheck = message.silenced ? 1 : 0;
    const int result = box.DoModal();
    if (message.silenced)
        *message.silenced = box.dontShowAgain != 0;
    return result;
}

bool ProjectDialogs::ShowExportZipDialog(QWidget* owner, const QString& documentName, QString* zipPath)
{
    // The services hold the chooser's address, so it is declared before the dialog and outlives
    // it.
    QtPathChooser chooser;
    ZipDialogServices services;
    services.options.options = COptions::Instance();
    services.options.chooser = &chooser;
    CExportToZipDlg dialog(services, documentName, owner);
    if (dialog.DoModal() != dialogresult::IDOK)
        return false;
    *zipPath = dialog.zipPath;
    return true;
}

bool ProjectDialogs::ShowImportZipDialog(QWidget* owner, QString* zipPath, QString* folder)
{
    QtPathChooser chooser;
    ZipDialogServices services;
    services.options.options = COptions::Instance();
    services.options.chooser = &chooser;
    CImportFromZippedDlg dialog(services, owner);
    if (dialog.DoModal() != dialogresult::IDOK)
        return false;
    *zipPath = dialog.zipPath;
    *folder = dialog.targetFolder;
    return true;
}
