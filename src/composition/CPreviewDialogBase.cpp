#include "composition/CPreviewDialogBase.h"

#include "composition/CPreviewToolbar.h"
#include "composition/PreviewDialogLayout.h"
#include "core/CMultiLanguage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

CPreviewDialogBase::CPreviewDialogBase(const QString& path, QSize minimum, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(LoadLangString(QStringLiteral("PreviewDlg"), QStringLiteral("IDS_PREVIEW_TITLE"),
                                  QStringLiteral("Preview")) +
                   QStringLiteral(" - ") + QFileInfo(path).fileName());
    setMinimumSize(minimum);
}

void CPreviewDialogBase::PlaceWindow(QSize media, bool video, const QRect& target, bool remembered, QPoint position)
{
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back(s->geometry());
    // The work area of the monitor of a remembered position, else the target.
    QScreen* nearest = remembered ? QGuiApplication::screenAt(position) : nullptr;
    const QRect available = nearest ? nearest->availableGeometry() : target;
    const QSize window = PreviewDialogWindowSize(media, available.size(), video);
    resize(window.isEmpty() ? minimumSize() : window);
    move(PreviewDialogPosition(size(), remembered, position, target, screens));
}

void CPreviewDialogBase::ConnectToolbar(CPreviewToolbar* toolbar)
{
    toolbar_ = toolbar;
    connect(toolbar_, &CPreviewToolbar::fullScreenRequested, this, [this] { EnterFullScreen(); });
    connect(toolbar_, &CPreviewToolbar::exitFullScreenRequested, this, [this] { LeaveFullScreen(); });
}

void CPreviewDialogBase::EnterFullScreen()
{
    if (fullScreen_)
        return;
    fullScreen_ = true;
    savedGeometry_ = geometry();
    if (toolbar_)
        toolbar_->SetFullScreenLook(true);
    showFullScreen();
    LayoutContent();
}

void CPreviewDialogBase::LeaveFullScreen()
{
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    if (toolbar_)
        toolbar_->SetFullScreenLook(false);
    showNormal();
    setGeometry(savedGeometry_);
    LayoutContent();
}
