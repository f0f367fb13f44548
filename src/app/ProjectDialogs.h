#pragma once

#include <QString>

class QWidget;

// The picture beside a message.
// Information: a plain report of what was done, without a picture.
enum class MessagePicture { Error, Warning, Help, Information };

// The question before a chosen file that exists is replaced.
QString ReplaceFileQuestion(const QString& path);

// One message of the project flows, shown in the program's message box with
// the product name as its caption.
struct ProjectMessage {
    QString text;
    int buttonSet = 0; // CCustomMsgBox::ButtonSet
    MessagePicture picture = MessagePicture::Error;
    int sizeOption = 0; // the box's size class (CCustomMsgBox::sizeOption)
    // When set, the box offers "Do not show again." and writes its state here.
    bool* silenced = nullptr;
};

// The windows through which the project flows ask the user.  The frame uses
// the real ones unless a test puts its own in place.
class IProjectDialogs {
public:
    virtual ~IProjectDialogs() = default;
    // The chosen project file; false when the user cancelled.
    virtual bool ShowOpenProjectDialog(QString* path) = 0;
    // Opens in the folder and proposes the file name of *path with ".vmpx";
    // the chosen path replaces it.  False when the user cancelled.
    virtual bool ShowSaveProjectDialog(const QString& folder, QString* path) = 0;
    // The result of the pressed button (dialogresult::IDOK ... IDNO).
    virtual int ShowMessage(QWidget* owner, const ProjectMessage& message) = 0;
    // The zipped-project dialogs, which have checked their answers: the
    // export's zip path (ending in ".zip"); the import's zip and the folder
    // it goes into.  False when the user cancelled.
    virtual bool ShowExportZipDialog(QWidget* owner, const QString& documentName, QString* zipPath)
    {
        (void)owner, (void)documentName, (void)zipPath;
        return false;
    }
    virtual bool ShowImportZipDialog(QWidget* owner, QString* zipPath, QString* folder)
    {
        (void)owner, (void)zipPath, (void)folder;
        return false;
    }
    // The content-pack files chosen; false when the user cancelled.
    virtual bool ShowOpenContentPackDialog(QWidget* owner, QStringList* files)
    {
        (void)owner, (void)files;
        return false;
    }
};

// The desktop's file dialogs (no owner, as the flows ask) and the
// program's message box.
class ProjectDialogs : public IProjectDialogs {
public:
    bool ShowOpenProjectDialog(QString* path) override;
    bool ShowSaveProjectDialog(const QString& folder, QString* path) override;
    int ShowMessage(QWidget* owner, const ProjectMessage& message) override;
    bool ShowExportZipDialog(QWidget* owner, const QString& documentName, QString* zipPath) override;
    bool ShowImportZipDialog(QWidget* owner, QString* zipPath, QString* folder) override;
    bool ShowOpenContentPackDialog(QWidget* owner, QStringList* files) override;
};

// The file-type filters of the two dialogs.
QString ProjectOpenFilter();
QString ProjectSaveFilter();
// The name the save dialog proposes for a project path: its file name with
// the extension replaced by ".vmpx".
QString ProposedSaveName(const QString& path);
