/*
 * Lets the user enter the paths for exporting or importing a zipped project, and checks them at
 * OK. The export dialog starts with a path made from the options and the document's name, the
 * import dialog with empty edits. The browse buttons put the chooser's answer into the edits as
 * plain text, so typed and chosen paths go through the same checks in OnOK. A refusal goes to
 * warnWith and leaves the dialog open; an accepted entry ends it with IDOK, and then the public
 * path members hold the answer. Options, chooser and warning handler may be absent, and each use
 * tests for that.
 */
#include "dialogs/CZipProjectDlgs.h"

#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace {

// The texts pass through fromLatin1, so an English text given here may hold Latin-1 characters
// only.
QString zipProjectLang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString zipFilter()
{
    // The pattern stays outside the translated words, so a translation can't alter it.
    return zipProjectLang("CommonDialog", "IDS_COMMON_DLG_EXPORT_FILTER", "Zip Files") + QStringLiteral(" (*.zip)");
}

// The extension as the last dot of the last path element gives it, with the dot.
QString extensionOf(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    const int dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: in "/a.b/name" the dot is at 2 and the
    // slash at 4, so there is no extension. With neither, both are -1 and the result is empty too.
    return dot > slash ? path.mid(dot) : QString();
}

// Only '/' parts the folder from the name. A bare name has no folder and "/a.zip" leaves an empty
// one, so both are refused.
bool folderPartExists(const QString& path)
{
    const int slash = path.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : path.left(slash);
    return folder.size() > 1 && QFileInfo(folder).isDir();
}

void warnWith(const ZipDialogServices& services, QWidget* owner, const QString& text)
{
    // A handler given by the caller gets the text instead of the box.
    if (services.warn) {
        services.warn(text);
        return;
    }
    CCustomMsgBox box(owner);
    box.text = text;
    box.caption = QStringLiteral("Pixalto Velmora");
    box.buttonSet = CCustomMsgBox::MsgBoxOk;
    // The box gets a pointer to the skin's bitmap, so the picture has to last until DoModal
    // returns.
    if (SkinPicture* picture = CSkinResources::MsgWarning())
        box.icon = &picture->bitmap;
    box.DoModal();
}

void place(QWidget* w, int x, int y, int width, int height)
{
    // Callers give unscaled units. Each y moves by the difference between the two scalings of 30,
    // which is nothing where they agree.
    w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y) + CDpiHelper::ScaleYStep(30) - CDpiHelper::ScaleY(30),
                   CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
}

} // namespace

// Whether the zip itself exists already is not looked at. *result is written only on success, and
// a null result asks for the answer alone.
bool ValidateExportZipPath(const QString& typed, QString* result)
{
    const QString extension = extensionOf(typed);
    QString path;
    // The case counts here, so "/out/a.ZIP" goes to the last branch and comes out as "/out/a.zip".
    if (extension == QLatin1String(".zip")) {
        path = typed;
    } else if (extension.isEmpty()) {
        if (typed.isEmpty() || typed.endsWith(u'/'))
            return false;
        path = typed + QStringLiteral(".zip");
    } else {
        // Only the last extension is exchanged: "/out/trip.v2" becomes "/out/trip.zip", and
        // "/out/trip.v2.mov" becomes "/out/trip.v2.zip".
        path = typed.left(typed.size() - extension.size()) + QStringLiteral(".zip");
    }
    // A name of its own is needed: "/out/.zip" names no project.
    if (QFileInfo(path).completeBaseName().isEmpty() || !folderPartExists(path))
        return false;
    if (result)
        *result = path;
    return true;
}

bool ValidateImportZipPath(const QString& typed)
{
    const int dot = typed.lastIndexOf(u'.');
    // No look for a slash is needed: in "/a.zip/name" the text after the last dot is "zip/name",
    // which is refused.
    if (dot < 0 || typed.mid(dot + 1).toLower() != QLatin1String("zip"))
        return false;
    return QFileInfo::exists(typed);
}

CExportToZipDlg::CExportToZipDlg(const ZipDialogServices& services, const QString& documentName, QWidget* owner)
    : CCustomBaseDlg(owner), services_(services)
{
    label_ = MakeOptionLabel(this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_EXPORT_ZIP_PATH", "Enter a file path for your zipped project:"));
    pathEdit_ = new CMoNumberEdit(this);
    pathEdit_->SetMode(CMoNumberEdit::FreeText);
    browse_ = MakeOptionButton(this, QStringLiteral("..."));
    includeAll_ = MakeOptionCheck(this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_EXPORT_INCLUDE_ALL_IN_ZIP",
                                             "Include all files from My Media in zip."));
    ok_ = MakeOptionButton(this, zipProjectLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeOptionButton(this, zipProjectLang("Common", "IDS_APP_CANCEL", "Cancel"));
    connect(ok_, &QPushButton::clicked, this, &CExportToZipDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CExportToZipDlg::reject);
    connect(browse_, &QPushButton::clicked, this, &CExportToZipDlg::Browse);

    COptions* options = services_.options.options;
    QString folder;
    if (options) {
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        if (CGenericOptions* g = generic.Get())
            includeAll_->setChecked(g->exportIncludeMediaBin != 0);
        COptionsGroupLock<CAdvancedOptions> advanced(options->GetAdvancedOptions());
        if (CAdvancedOptions* a = advanced.Get())
            folder = a->exportFolder;
    }
    const QString extension = extensionOf(documentName);
    const QString name = documentName.left(documentName.size() - extension.size()) + QStringLiteral(".zip");
    // The folder "/out" and the document "trip.abc" give "/out/trip.zip". Without options the
    // folder is empty and the edit shows "/trip.zip", which OnOK refuses until a folder is
    // entered.
    pathEdit_->SetText(folder + u'/' + name);
    resize(CDpiHelper::ScaleX(490), CDpiHelper::ScaleY(180));
}

bool CExportToZipDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(zipProjectLang("CommonDialog", "IDS_COMMON_DLG_EXPORT_ZIP_TITLE", "Export Project as Zip"));
    ok_->setFocus();
    return true;
}

void CExportToZipDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // ok_ is null until the constructor has made the controls before it, so a size that comes
    // earlier places nothing.
    if (!ok_)
        return;
    // Back to unscaled units, since place() scales again. At W = 490 the edit runs from 20 to 438,
    // the browse button from 444 to 470, OK from 308 to 383 and Cancel from 395 to 470.
    const int W = CDpiHelper::UnscaleXStep(width);
    place(label_, 20, 45, W - 40, 22);
    place(pathEdit_, 20, 72, W - 72, 24);
    place(browse_, W - 46, 72, 26, 24);
    place(includeAll_, 20, 106, W - 40, 22);
    place(ok_, W - 20 - 75 - 12 - 75, 142, 75, 23);
    place(cancel_, W - 20 - 75, 142, 75, 23);
}

void CExportToZipDlg::OnOK()
{
    // The media-bin answer is kept even when the path is refused.
    if (COptions* options = services_.options.options) {
        // This holder of the group ends with the block, before a warning box can open below.
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        if (CGenericOptions* g = generic.Get())
            g->exportIncludeMediaBin = includeAll_->isChecked() ? 1 : 0;
    }
    QString path;
    // The checked path goes into a local, so a refusal leaves zipPath and the typed text as they
    // were.
    if (!ValidateExportZipPath(pathEdit_->text(), &path)) {
        warnWith(services_, this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_INVALID_ZIP_FILEPATH", "Invalid file path or zip file name."));
        return;
    }
    zipPath = path;
    done(dialogresult::IDOK);
}

void CExportToZipDlg::Browse()
{
    if (!services_.options.chooser)
        return;
    const QString typed = pathEdit_->text();
    QString start;
    if (COptions* options = services_.options.options) {
        COptionsGroupLock<CAdvancedOptions> advanced(options->GetAdvancedOptions());
        if (CAdvancedOptions* a = advanced.Get())
            start = a->exportFolder;
    }
    // A typed folder that exists wins over exportFolder. Text without a slash, or with its only
    // slash at the front, keeps the folder from the options.
    const int slash = typed.lastIndexOf(u'/');
    if (slash > 0 && QFileInfo(typed.left(slash + 1)).isDir())
        start = typed.left(slash + 1);
    QString proposed = QFileInfo(typed).fileName();
    // The ending is added here, not exchanged: "clip.mov" is proposed as "clip.mov.zip", while
    // OnOK would make it "clip.zip". An empty name stays empty, so ".zip" alone is not proposed.
    if (!proposed.isEmpty() && extensionOf(proposed).toLower() != QLatin1String(".zip"))
        proposed += QStringLiteral(".zip");
    QString chosen = services_.options.chooser->ChooseSaveFile(
        this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_EXPORT_ZIP_TITLE", "Export Project as Zip"), start, proposed, zipFilter());
    if (chosen.isEmpty())
        return;
    // Another extension stays in the edit for now; ValidateExportZipPath exchanges it at OK.
    if (extensionOf(chosen).isEmpty())
        chosen += QStringLiteral(".zip");
    pathEdit_->SetText(chosen);
}

CImportFromZippedDlg::CImportFromZippedDlg(const ZipDialogServices& services, QWidget* owner)
    : CCustomBaseDlg(owner), services_(services)
{
    zipLabel_ = MakeOptionLabel(this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_IMPORT_ZIPPED_FILE_PATH", "Zipped project file to import:"));
    zipEdit_ = new CMoNumberEdit(this);
    zipEdit_->SetMode(CMoNumberEdit::FreeText);
    zipBrowse_ = MakeOptionButton(this, QStringLiteral("..."));
    folderLabel_ = MakeOptionLabel(this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_IMPORT_ZIPPED_FILE_TO", "Import into project directory:"));
    folderEdit_ = new CMoNumberEdit(this);
    folderEdit_->SetMode(CMoNumberEdit::FreeText);
    folderBrowse_ = MakeOptionButton(this, QStringLiteral("..."));
    openAfter_ = MakeOptionCheck(this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_IMPORT_OPEN_PROJECT_AFTER_IMPORT", "Open project after import."));
    // The tick starts on at each opening: openProjectAfterImport is written by OnOK but not read
    // here.
    openAfter_->setChecked(true);
    ok_ = MakeOptionButton(this, zipProjectLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeOptionButton(this, zipProjectLang("Common", "IDS_APP_CANCEL", "Cancel"));
    connect(ok_, &QPushButton::clicked, this, &CImportFromZippedDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CImportFromZippedDlg::reject);
    connect(zipBrowse_, &QPushButton::clicked, this, &CImportFromZippedDlg::BrowseZip);
    connect(folderBrowse_, &QPushButton::clicked, this, &CImportFromZippedDlg::BrowseFolder);
    resize(CDpiHelper::ScaleX(490), CDpiHelper::ScaleY(240));
}

bool CImportFromZippedDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(zipProjectLang("CommonDialog", "IDS_COMMON_DLG_IMPORT_ZIPPED_TITLE", "Import Zipped Project File"));
    zipEdit_->setFocus();
    return true;
}

void CImportFromZippedDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    if (!ok_)
        return;
    const int W = CDpiHelper::UnscaleXStep(width);
    place(zipLabel_, 20, 45, W - 40, 22);
    place(zipEdit_, 20, 72, W - 72, 24);
    place(zipBrowse_, W - 46, 72, 26, 24);
    // The folder rows repeat the zip rows 61 units lower (45 and 72 become 106 and 133), so a
    // change to one pair shifts what is below it.
    place(folderLabel_, 20, 106, W - 40, 22);
    place(folderEdit_, 20, 133, W - 72, 24);
    place(folderBrowse_, W - 46, 133, 26, 24);
    place(openAfter_, 20, 167, W - 40, 22);
    place(ok_, W - 20 - 75 - 12 - 75, 202, 75, 23);
    place(cancel_, W - 20 - 75, 202, 75, 23);
}

void CImportFromZippedDlg::OnOK()
{
    // Unlike on export, both members are set before the checks. After a refusal they hold the
    // refused text, so they count only once the dialog ended with IDOK.
    zipPath = zipEdit_->text();
    targetFolder = folderEdit_->text();
    // Each refusal names what it refused.
    auto naming = [](QString text, const QString& path) {
        // An empty entry gets the bare message, without blank lines after it.
        if (!path.isEmpty())
            text += QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
        return text;
    };
    if (!ValidateImportZipPath(zipPath)) {
        warnWith(services_, this,
                 naming(zipProjectLang("CommonDialog", "IDS_COMMON_DLG_INVALID_ZIP_FILEPATH", "Invalid Zip file path."),
                        zipPath));
        return;
    }
    // Asked before the folder test, which an empty text would fail too, with a message about a
    // missing directory.
    if (targetFolder.isEmpty()) {
        warnWith(services_, this,
                 zipProjectLang("CommonDialog", "IDS_COMMON_DLG_NO_ZIPPED_DIRECTORY",
                                "Choose the folder to unpack the project into."));
        return;
    }
    // A file is no place to unpack into.
    if (!QFileInfo(targetFolder).isDir()) {
        warnWith(services_, this,
                 naming(zipProjectLang("CommonDialog", "IDS_COMMON_DLG_INVALID_ZIPPED_DIRECTORY", "Directory does not exist."),
                        targetFolder));
        return;
    }
    // Reached only when both entries passed, so a refused import does not store the tick.
    if (COptions* options = services_.options.options) {
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        if (CGenericOptions* g = generic.Get())
            g->openProjectAfterImport = openAfter_->isChecked() ? 1 : 0;
    }
    done(dialogresult::IDOK);
}

void CImportFromZippedDlg::BrowseZip()
{
    if (!services_.options.chooser)
        return;
    QString start;
    // The chooser starts in openFolder whatever the edit holds; the export dialog's Browse prefers
    // the typed folder.
    if (COptions* options = services_.options.options) {
        COptionsGroupLock<CAdvancedOptions> advanced(options->GetAdvancedOptions());
        if (CAdvancedOptions* a = advanced.Get())
            start = a->openFolder;
    }
    const QString chosen = services_.options.chooser->ChooseOpenFile(
        this, zipProjectLang("CommonDialog", "IDS_COMMON_DLG_IMPORT_ZIPPED_TITLE", "Import Zipped Project File"), start, zipFilter());
    if (!chosen.isEmpty())
        zipEdit_->SetText(chosen);
}

void CImportFromZippedDlg::BrowseFolder()
{
    if (!services_.options.chooser)
        return;
    QString start;
    if (COptions* options = services_.options.options) {
        COptionsGroupLock<CAdvancedOptions> advanced(options->GetAdvancedOptions());
        if (CAdvancedOptions* a = advanced.Get())
            start = a->openFolder;
    }
    const QString chosen = services_.options.chooser->ChooseFolder(
        this, LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_BROWSE_FOLDER"), QStringLiteral("Browse For Folder")), start);
    // An empty answer keeps the typed folder. A chosen one is checked by OnOK like typed text.
    if (!chosen.isEmpty())
        folderEdit_->SetText(chosen);
}
