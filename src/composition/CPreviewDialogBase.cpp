/*
 * Gives a preview window its place on the screen and a full-screen mode whose toolbar hides
 * itself. In full screen, pointer moves from the window and its children meet in
 * OnFullScreenMouseMove, which shows the bar and restarts a single-shot timer; when that runs out,
 * the bar slides away and the cursor goes blank. ConnectToolbar has to come first, as it brings in
 * the bar and its full-screen requests. Closing stores the position, which a caller can fetch and
 * pass to PlaceWindow.
 */
#include "composition/CPreviewDialogBase.h"

#include "composition/CPreviewToolbar.h"
#include "composition/PreviewDialogLayout.h"
#include "core/CMultiLanguage.h"

#include "core/AppWindows.h"
#include "core/CDpiHelper.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <optional>

namespace {

// For as long as the program runs, never stored.
std::optional<QPoint>& rememberedPosition()
{
    // One value for all preview windows: the last one closed decides.
    static std::optional<QPoint> position;
    return position;
}

} // namespace

CPreviewDialogBase::CPreviewDialogBase(const QString& path, QSize minimum, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(LoadLangString(QStringLiteral("PreviewDlg"), QStringLiteral("IDS_PREVIEW_TITLE"),
                                  QStringLiteral("Preview")) +
                   QStringLiteral(" - ") + QFileInfo(path).fileName());
    setMinimumSize(minimum);
    setMouseTracking(true);
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kToolbarHideMs);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { OnToolbarHideTimer(mapFromGlobal(QCursor::pos())); });
}

bool CPreviewDialogBase::RememberedPosition(QPoint* position)
{
    if (!rememberedPosition())
        return false;
    // A null pointer only asks whether there is a position; when there is none, the caller's point
    // stays untouched.
    if (position)
        *position = *rememberedPosition();
    return true;
}

void CPreviewDialogBase::ForgetPosition()
{
    rememberedPosition().reset();
}

void CPreviewDialogBase::closeEvent(QCloseEvent* event)
{
    // From full screen the window's own place is the one saved on entering it.
    rememberedPosition() = fullScreen_ ? savedGeometry_.topLeft() : geometry().topLeft();
    hideTimer_.stop();
    AppWindows::PostToMainWindow(kPreviewClosedMessage);
    QWidget::closeEvent(event);
}

bool CPreviewDialogBase::InContent(QPoint p) const
{
    // The lowest 50 steps belong to the toolbar: in a window 1080 high at scale 1, y 1029 is
    // content and 1030 is the bar.
    return rect().contains(p) && p.y() < height() - CDpiHelper::ScaleYStep(50);
}

void CPreviewDialogBase::OnToolbarHideTimer(QPoint at)
{
    if (!fullScreen_ || !toolbarShown_ || !toolbar_)
        return;
    // The bar stays while the pointer is on it. The timer has run out by then, and the next move
    // over the content starts it again.
    if (!InContent(at))
        return;
    hiddenAt_ = at;
    toolbar_->SetSlideOffset(0);
    toolbar_->AnimateSlideTo(CDpiHelper::ScaleYStep(50));
    setCursor(Qt::BlankCursor);
    toolbarShown_ = false;
}

bool CPreviewDialogBase::OnFullScreenMouseMove(QPoint p)
{
    if (!fullScreen_)
        return false;
    // Over the shown bar the pointer goes on to it and the bar stays.
    if (toolbarShown_ && !InContent(p))
        return false;
    // Jitter does not bring the bar back: hidden with the pointer at x 600, a move to 603 leaves
    // it hidden and 604 shows it.
    if (!toolbarShown_ && (std::abs(p.x() - hiddenAt_.x()) > 3 || std::abs(p.y() - hiddenAt_.y()) > 3)) {
        if (toolbar_) {
            toolbar_->SetSlideOffset(CDpiHelper::ScaleYStep(50));
            toolbar_->AnimateSlideTo(0);
        }
        setCursor(Qt::ArrowCursor);
        toolbarShown_ = true;
    }
    hideTimer_.start();
    return true;
}

bool CPreviewDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    // A child's move over the content ends here, while one over the shown bar passes on so its
    // controls get it. The window's own moves are never swallowed. Positions go through global
    // coordinates because each child has its own origin.
    if (event->type() == QEvent::MouseMove && fullScreen_)
        if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
            return OnFullScreenMouseMove(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()))
                   && w != this;
    return QWidget::eventFilter(watched, event);
}

void CPreviewDialogBase::mouseMoveEvent(QMouseEvent* event)
{
    OnFullScreenMouseMove(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CPreviewDialogBase::PlaceWindow(QSize media, bool video, const QRect& target, bool remembered, QPoint position)
{
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back(s->geometry());
    // The work area of the monitor of a remembered position, else the target.
    QScreen* nearest = remembered ? QGuiApplication::screenAt(position) : nullptr;
    // A position that lies on no screen, as after a monitor was removed, finds none and falls back
    // to the target.
    const QRect available = nearest ? nearest->availableGeometry() : target;
    const QSize window = PreviewDialogWindowSize(media, available.size(), video);
    resize(window.isEmpty() ? minimumSize() : window);
    // Uses size() after the resize, since the minimum size may have made the window larger than
    // asked.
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
    // Taken before showFullScreen changes it; closeEvent and LeaveFullScreen read it back.
    savedGeometry_ = geometry();
    if (toolbar_)
        toolbar_->SetFullScreenLook(true);
    showFullScreen();
    LayoutContent();
    // The children's moves reach the bar's logic too (the player covers the picture).
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Lets the bar slide away even if the pointer never moves.
    hideTimer_.start();
}

void CPreviewDialogBase::LeaveFullScreen()
{
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    hideTimer_.stop();
    for (QWidget* child : findChildren<QWidget*>())
        child->removeEventFilter(this);
    if (toolbar_)
        toolbar_->SetFullScreenLook(false);
    showNormal();
    setGeometry(savedGeometry_);
    LayoutContent();
    // Full screen may end while the bar is hidden and the cursor blank, so both states are put
    // back.
    unsetCursor();
    toolbarShown_ = true;
}
