#pragma once

#include <QDialog>
#include <QString>

class PathEllipsisLabel;
class QCheckBox;
class QLabel;
class QPushButton;

// The question after a picture plug-in failed: disable it, and keep it
// disabled in later runs with the check box, or go on using it.  Ends with
// 1 (Disable, also Enter) or 0 (Keep Using, also Escape and closing); it
// changes nothing itself, the manager acts on the answer.
class CPlugInErrorDlg : public QDialog {
    Q_OBJECT
public:
    CPlugInErrorDlg(const QString& productName, const QString& plugInPath, QWidget* owner = nullptr);

    bool KeepDisabled() const;

    QString MessageText() const;
    QString PathText() const;
    QCheckBox* keepDisabledBox() const { return keepDisabled_; }
    QPushButton* disableButton() const { return disable_; }
    QPushButton* keepUsingButton() const { return keepUsing_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* icon_;
    QLabel* message_;
    PathEllipsisLabel* path_;
    QCheckBox* keepDisabled_;
    QPushButton* disable_;
    QPushButton* keepUsing_;
    bool centred_ = false;
};
