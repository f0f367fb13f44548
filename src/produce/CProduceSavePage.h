#pragma once

#include <QWidget>

class COptions;
class IProduceDialogs;
class CMoGroupBox;
class CMoStatic;
class QLineEdit;
class QPushButton;

// The wizard's page for the produced file's name and folder.  It checks the
// name and the path, creates a missing folder when asked, and asks before
// an existing file is replaced; it deletes nothing, since the file is
// replaced only once the produce has succeeded.
class CProduceSavePage : public QWidget {
    Q_OBJECT
public:
    CProduceSavePage(COptions* options, IProduceDialogs* dialogs, QWidget* parent = nullptr);
    // Keeps the folder in the options, whether the wizard ended or not.
    ~CProduceSavePage() override;

    // The extension with its dot; an empty name becomes "Untitled".
    bool SetExtension(const QString& extension);
    bool ValidateAndPrepare();
    QString GetOutputPath() const;

    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);
    QLineEdit* NameEdit() const { return name_; }
    QLineEdit* FolderEdit() const { return folderEdit_; }
    void OnBrowse();

signals:
    // Enter and Escape belong to the wizard.
    void wizardKey(int key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    COptions* options_;
    IProduceDialogs* dialogs_;
    QString folder_;
    QString extension_;
    CMoGroupBox* group_ = nullptr;
    CMoStatic* nameLabel_ = nullptr;
    QLineEdit* name_ = nullptr;
    CMoStatic* folderLabel_ = nullptr;
    QLineEdit* folderEdit_ = nullptr;
    QPushButton* browse_ = nullptr;
};

// Why a name and folder cannot make the produced file's path: an empty
// text when they can.  Components count in bytes of UTF-8.
QString ProduceNameProblem(const QString& name, const QString& fullPath);
// Why a typed folder cannot hold the produced file before it is looked at
// on disk (empty, or not a full path); an empty text when it can.
QString ProduceFolderProblem(const QString& folder);
