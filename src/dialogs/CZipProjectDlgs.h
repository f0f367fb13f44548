#pragma once

#include "dialogs/COptionPage.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <functional>

class CMoNumberEdit;
class CMoStatic;
class QCheckBox;
class QPushButton;

// The path a zipped project is written to, from what the user typed: a
// name without extension gets ".zip", any other extension (".ZIP" too)
// becomes ".zip", and the folder must exist.  False for a path ending in
// '/' or naming a missing folder.
bool ValidateExportZipPath(const QString& typed, QString* result);
// A zipped project to read: an existing file whose text after the last dot
// is "zip" in any case.
bool ValidateImportZipPath(const QString& typed);

// What both zip dialogs need besides the pages' services: the message shown
// for a refused entry (the program's message box unless replaced).
struct ZipDialogServices {
    OptionPageServices options;
    std::function<void(const QString& text)> warn;
};

// Asks where the zipped project goes and whether the whole media bin goes
// with it.  It only checks the answer; the caller writes the zip.
class CExportToZipDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    CExportToZipDlg(const ZipDialogServices& services, const QString& documentName, QWidget* owner = nullptr);

    // The checked path, ending in ".zip", once the dialog ended with IDOK.
    QString zipPath;

    CMoNumberEdit* pathEdit() const { return pathEdit_; }
    QCheckBox* includeAllCheck() const { return includeAll_; }
    QPushButton* okButton() const { return ok_; }

    void OnOK();
    void Browse();

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    ZipDialogServices services_;
    CMoStatic* label_ = nullptr;
    CMoNumberEdit* pathEdit_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* includeAll_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Asks for a zipped project, the folder to unpack it into and whether to
// open it afterwards.  It only checks the answers; the caller unpacks.
class CImportFromZippedDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CImportFromZippedDlg(const ZipDialogServices& services, QWidget* owner = nullptr);

    QString zipPath;
    QString targetFolder;

    CMoNumberEdit* zipEdit() const { return zipEdit_; }
    CMoNumberEdit* folderEdit() const { return folderEdit_; }
    QCheckBox* openAfterCheck() const { return openAfter_; }

    void OnOK();
    void BrowseZip();
    void BrowseFolder();

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    ZipDialogServices services_;
    CMoStatic* zipLabel_ = nullptr;
    CMoNumberEdit* zipEdit_ = nullptr;
    QPushButton* zipBrowse_ = nullptr;
    CMoStatic* folderLabel_ = nullptr;
    CMoNumberEdit* folderEdit_ = nullptr;
    QPushButton* folderBrowse_ = nullptr;
    QCheckBox* openAfter_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
