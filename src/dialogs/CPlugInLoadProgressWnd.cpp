/*
 * Shows which plug-in is being read while the loading keeps the thread busy. The owner calls
 * ShowPlugIn before each file, which replaces name, folder and icon and paints without waiting for
 * the event loop. The user cannot dismiss the window, as both ways of closing it are blocked.
 */
#include "dialogs/CPlugInLoadProgressWnd.h"

#include "dialogs/PathEllipsisLabel.h"
#include "uicontrols/WindowHelpers.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {
constexpr int kPlugInLoadProgressIconSize = 32;
}

CPlugInLoadProgressWnd::CPlugInLoadProgressWnd(QWidget* owner, const QString& productName)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      icon_(new QLabel(this)),
      heading_(new QLabel(this)),
      fileName_(new QLabel(this)),
      folder_(new PathEllipsisLabel(this))
{
    setWindowTitle(QStringLiteral("Loading Plug-ins"));
    setModal(false);
    heading_->setText(QStringLiteral("%1 is reading its picture plug-ins. This is done once for each new or changed plug-in.")
                          .arg(productName));
    heading_->setWordWrap(true);
    icon_->setFixedSize(kPlugInLoadProgressIconSize, kPlugInLoadProgressIconSize);
    // Plain text keeps a file name with markup characters in it from being read as rich text.
    fileName_->setTextFormat(Qt::PlainText);
    QFont bold = fileName_->font();
    bold.setBold(true);
    fileName_->setFont(bold);

    auto* grid = new QGridLayout(this);
    grid->addWidget(heading_, 0, 0, 1, 2);
    grid->addWidget(icon_, 1, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(fileName_, 1, 1);
    grid->addWidget(folder_, 2, 1);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(420);
}

void CPlugInLoadProgressWnd::ShowPlugIn(const QString& path)
{
    const QFileInfo info(path);
    fileName_->setText(info.fileName());
    folder_->SetPath(info.path());
    const QIcon icon = ExtractFileIcon(path);
    // Clearing matters because the window is reused: the previous plug-in's icon would otherwise
    // stay beside the new name.
    if (icon.isNull())
        icon_->clear();
    else
        icon_->setPixmap(icon.pixmap(kPlugInLoadProgressIconSize, kPlugInLoadProgressIconSize));
    show();
    // Loading runs on this thread: paint now, not when the loop turns again.
    repaint();
}

QString CPlugInLoadProgressWnd::HeadingText() const
{
    return heading_->text();
}

QString CPlugInLoadProgressWnd::FileNameText() const
{
    return fileName_->text();
}

QString CPlugInLoadProgressWnd::FolderText() const
{
    return folder_->Path();
}

void CPlugInLoadProgressWnd::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open; hiding or deleting it still works.
    event->ignore();
}
