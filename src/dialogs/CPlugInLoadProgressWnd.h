#pragma once

#include <QDialog>
#include <QString>

class PathEllipsisLabel;
class QLabel;

// The modeless window shown while the picture plug-ins are read for their
// information: which file is being loaded and from which folder.  It has
// no buttons and ignores Escape and closing; its owner ends it.
class CPlugInLoadProgressWnd : public QDialog {
    Q_OBJECT
public:
    CPlugInLoadProgressWnd(QWidget* owner, const QString& productName);

    // Shows the plug-in file about to be loaded and paints at once.
    void ShowPlugIn(const QString& path);

    QString HeadingText() const;
    QString FileNameText() const;
    QString FolderText() const;

public slots:
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* icon_;
    QLabel* heading_;
    QLabel* fileName_;
    PathEllipsisLabel* folder_;
};
