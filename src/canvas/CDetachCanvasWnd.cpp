/*
 * Hosts the canvas pane and the player strip in a window of their own, detached or full screen. An
 * event filter on the application sees keys and pointer moves before the window's child widgets
 * do; keys run through FilterKey and HandleKey to the strip or the main window. Full-screen
 * changes start at the strip, whose signals call the virtual EnterFullScreen and LeaveFullScreen,
 * so its buttons and the window change together. In full screen a single-shot timer and the
 * pointer's last resting place decide when the strip slides. A layout has no effect until the pane
 * is adopted.
 */
#include "canvas/CDetachCanvasWnd.h"

#include "canvas/CCanvasWnd.h"
#include "canvas/CDetachToolbarWnd.h"
#include "composition/CPlayerToolBarWnd.h"
#include "core/CDpiHelper.h"
#include "document/DocumentNotifications.h"
#include "model/CTDocument.h"
#include "uicontrols/CColorScheme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace {

QScreen* screenNearest(const QWidget* w)
{
    // A window spread over two screens counts as on the one that holds its centre. A centre
    // outside every screen gives null here, and the widget's own screen or the primary one stands
    // in.
    if (QScreen* s = QGuiApplication::screenAt(w->geometry().center()))
        return s;
    return w->screen() ? w->screen() : QGuiApplication::primaryScreen();
}

} // namespace

CDetachCanvasWnd::CDetachCanvasWnd(CCanvasWnd* pane, DetachCanvasServices services, QWidget* parent)
    : CMoDialog(parent), services_(std::move(services)), pane_(pane)
{
    setObjectName(QStringLiteral("DetachCanvasWnd"));
    CDetachToolbarWnd::Services strip;
    strip.post = services_.post;
    strip.tip = services_.tip;
    toolbar_ = new CDetachToolbarWnd(std::move(strip), this);
    toolbar_->setObjectName(QStringLiteral("DetachToolbar"));
    // The lambdas call virtual methods, so in the full-screen window both signals reach its
    // overrides.
    connect(toolbar_, &CDetachToolbarWnd::fullScreenRequested, this, [this] { EnterFullScreen(); });
    connect(toolbar_, &CDetachToolbarWnd::exitFullScreenRequested, this, [this] { LeaveFullScreen(); });
    setMinimumSize(CDpiHelper::ScaleXStep(370), CDpiHelper::ScaleYStep(330));
    // Integer arithmetic: 867 * 3 / 2 is 2601 / 2, which gives 1300, so the window opens at 1300
    // by 924 before scaling.
    resize(CDpiHelper::ScaleXStep(867 * 3 / 2), CDpiHelper::ScaleYStep(462 * 2));
    autoHide_.setSingleShot(true);
    connect(&autoHide_, &QTimer::timeout, this, &CDetachCanvasWnd::OnAutoHideTimer);
    // The pane's children take the pointer and the keys: they are looked at
    // here first, as a message filter would.
    qApp->installEventFilter(this);
}

CDetachCanvasWnd::~CDetachCanvasWnd()
{
    qApp->removeEventFilter(this);
}

void CDetachCanvasWnd::adoptPane()
{
    if (pane_) {
        pane_->setParent(this);
        pane_->show();
    }
    // OnLayout returns at once until this is set, so resizes that come before the pane place
    // nothing.
    initialised_ = true;
}

void CDetachCanvasWnd::Adopt()
{
    setWindowIcon(QApplication::windowIcon());
    adoptPane();
    OnLayout(clientRect());
    title_ = services_.title ? services_.title() : QString();
    setWindowTitle(title_);
    if (QScreen* s = screenNearest(this)) {
        QRect r = geometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void CDetachCanvasWnd::OnLayout(const QRect& client)
{
    if (client.isEmpty() || !initialised_)
        return;
    const int h = CDetachToolbarWnd::StripHeight();
    // QRect::bottom() is the last row inside, hence the + 1. With a client of 600 rows from 0 and
    // a strip of 50, bottom() is 599, the strip takes rows 550 to 599 and, outside full screen,
    // the pane gets 550 rows.
    const QRect strip(client.left(), client.bottom() + 1 - h, client.width(), h);
    toolbar_->setGeometry(strip);
    if (IsFullScreen())
        toolbar_->raise();
    if (pane_) {
        if (IsFullScreen())
            pane_->setGeometry(client);
        else
            pane_->setGeometry(client.left(), client.top(), client.width(), strip.top() - client.top());
    }
    // Strip and pane are siblings that overlap in full screen; the strip has to be the upper one
    // to be seen and clicked.
    if (IsFullScreen())
        toolbar_->raise();
    toolbar_->update();
    update();
}

void CDetachCanvasWnd::DrawCaption(QPainter& painter, const QRect& caption)
{
    if (caption.isEmpty())
        return;
    // Asked again at each paint, so a changed main window title shows here; the copy taken in
    // Adopt is the fallback.
    const QString title = services_.title ? services_.title() : title_;
    const int left = caption.left() + CDpiHelper::ScaleXStep(17);
    const int right = caption.right() - CDpiHelper::ScaleXStep(98);
    if (right <= left)
        return;
    QRect band(left, caption.top(), right - left, CDpiHelper::ScaleYStep(34));
    if (isMaximized())
        band = QRect(left, caption.top(), right - left, caption.height());
    painter.setFont(captionFont_);
    painter.setPen(themeColor(CColorScheme::TitleText()));
    const QString shown = painter.fontMetrics().elidedText(title, Qt::ElideRight, band.width());
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CDetachCanvasWnd::EnterFullScreen()
{
    // Read before the geometry changes, because LeaveFullScreen returns to this rectangle. Enter
    // from the normal state, or the full-screen rectangle is what gets saved.
    savedRect_ = geometry();
    QScreen* s = screenNearest(this);
    SetFullScreenMode(true);
    toolbar_->SetFullScreenLook(true);
    if (s)
        setGeometry(s->geometry());
    raise();
    show();
    // The keys come here at once (Escape leaves): a window manager need not
    // give a tool window the focus it opens with.
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    OnLayout(clientRect());
    autoHide_.start(kAutoHideMs);
}

void CDetachCanvasWnd::LeaveFullScreen()
{
    if (!IsFullScreen())
        return;
    SetFullScreenMode(false);
    toolbar_->SetFullScreenLook(false);
    setGeometry(savedRect_);
    show();
    unsetCursor();
    autoHide_.stop();
    toolbarShown_ = true;
    // Back at full height under the picture.
    OnLayout(clientRect());
    repaint();
}

void CDetachCanvasWnd::showToolbar(bool shown)
{
    toolbarShown_ = shown;
    toolbar_->SlideTo(shown);
}

void CDetachCanvasWnd::OnAutoHideTimer()
{
    autoHide_.stop();
    if (!IsFullScreen())
        return;
    const QPoint p = mapFromGlobal(QCursor::pos());
    const QRect client = clientRect();
    const QRect band = client.adjusted(0, 0, 0, -CDetachToolbarWnd::StripHeight());
    if (band.contains(p)) {
        // onMouseMove measures from this resting place. It is set here and not at each move, so
        // slow movement adds up until it counts.
        lastPointer_ = p;
        if (toolbarShown_)
            showToolbar(false);
    } else if (!client.contains(p)) {
        if (toolbarShown_)
            showToolbar(false);
    }
    // On the strip itself the toolbar stays.
}

// Takes a pointer move in full screen; true keeps it from the widget under the pointer. The hidden
// strip returns once the pointer is more than kStillPixels from its resting place on either axis:
// from (400, 300), a move to (403, 300) is ignored and (404, 300) brings it back.
bool CDetachCanvasWnd::onMouseMove(QPoint local)
{
    const QRect client = clientRect();
    const QRect strip(client.left(), client.bottom() + 1 - CDetachToolbarWnd::StripHeight(), client.width(),
                      CDetachToolbarWnd::StripHeight());
    // Moves over the visible strip go on to its buttons and slider and leave the timer alone. If
    // it runs out there the strip stays, and the next move over the picture starts it again.
    if (toolbarShown_ && strip.contains(local))
        return false;
    const QPoint moved = local - lastPointer_;
    if ((std::abs(moved.x()) > kStillPixels || std::abs(moved.y()) > kStillPixels) && !toolbarShown_)
        showToolbar(true);
    autoHide_.start(kAutoHideMs);
    return true;
}

void CDetachCanvasWnd::Notify(CObservable* subject, CObserverNotificationData* data)
{
    if (!toolbar_ || !subject || !data)
        return;
    if (const auto* state = dynamic_cast<const PlayerToolbarState*>(data))
        toolbar_->ApplyState(*state);
}

bool CDetachCanvasWnd::HandleKey(QKeyEvent* key)
{
    // Qt marks keypad keys with a modifier of their own; without the mask they would not count as
    // unmodified.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->type() == QEvent::KeyPress && mods == Qt::NoModifier) {
        if (key->key() == Qt::Key_Escape) {
            if (IsFullScreen())
                toolbar_->RunExitFullScreen();
            // Escape is used up outside full screen too, so it neither closes the dialog nor
            // reaches the main window.
            return true;
        }
        if (key->key() == Qt::Key_F) {
            if (IsFullScreen())
                toolbar_->RunExitFullScreen();
            else
                toolbar_->RunFullScreen();
            return true;
        }
    }
    // Of the key releases, only that of Space is forwarded.
    if (key->type() == QEvent::KeyPress || key->key() == Qt::Key_Space)
        return services_.forwardKey ? services_.forwardKey(key) : false;
    return false;
}

bool CDetachCanvasWnd::FilterKey(QKeyEvent* key)
{
    return HandleKey(key);
}

bool CDetachCanvasWnd::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees the whole application's events; those of other windows and of objects that
    // are not widgets are not handled here.
    if (!widget || widget->window() != this)
        return CMoDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Every key comes to the filter below; none is a shortcut here.
        event->accept();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return FilterKey(static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // While the left button is down, moves pass through untouched, so a drag on the slider or
        // in the pane keeps working.
        if (IsFullScreen() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            buttonHeld_ = event->type() == QEvent::MouseButtonPress;
        return false;
    case QEvent::MouseMove:
        if (!IsFullScreen() || buttonHeld_)
            return false;
        return onMouseMove(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
    default:
        return CMoDialog::eventFilter(watched, event);
    }
}

void CDetachCanvasWnd::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the window; the filter has had every key.
    event->accept();
}

void CDetachCanvasWnd::closeEvent(QCloseEvent* event)
{
    // The main window takes the display area back and hides this window.
    event->ignore();
    if (services_.reattach)
        services_.reattach();
}

CFullScreenDetachCanvasWnd::CFullScreenDetachCanvasWnd(CCanvasWnd* pane, DetachCanvasServices services,
                                                       QWidget* parent)
    : CDetachCanvasWnd(pane, std::move(services), parent)
{
    setObjectName(QStringLiteral("FullScreenCanvasWnd"));
    // No taskbar entry.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
}

void CFullScreenDetachCanvasWnd::Adopt()
{
    setWindowIcon(QApplication::windowIcon());
    // The pane comes first: RunFullScreen leads straight into EnterFullScreen, whose layout needs
    // it.
    adoptPane();
    toolbar_->RunFullScreen();
}

void CFullScreenDetachCanvasWnd::EnterFullScreen()
{
    // Each selected element's value is kept by its id and then cleared; observers are told once,
    // after the loop, when the whole selection is empty.
    saved_.clear();
    if (const auto doc = services_.document ? services_.document() : nullptr) {
        ElementList elements;
        doc->CollectElements(elements);
        for (const ElementPtr& e : elements)
            if (e->IsSelected()) {
                saved_[e->GetId()] = e->IsSelected();
                e->Select(0);
            }
        NotifySelectionChanged(*doc, 0);
    }
    CDetachCanvasWnd::EnterFullScreen();
}

// Does not run the base version: the selection is put back first, then the main window ends the
// full-screen state.
void CFullScreenDetachCanvasWnd::LeaveFullScreen()
{
    if (const auto doc = services_.document ? services_.document() : nullptr)
        DocumentQueries::RestoreSavedSelection(*doc, saved_);
    saved_.clear();
    // The main window takes the pane back and hides this window.
    if (services_.leaveFullScreen)
        services_.leaveFullScreen();
}

void CFullScreenDetachCanvasWnd::closeEvent(QCloseEvent* event)
{
    // Skips the base version, which would refuse to close and call reattach.
    QWidget::closeEvent(event);
}

// True means the key goes no further. Space passes to HandleKey with any modifiers, pressed or
// released, so it is tested before the Alt rule.
bool CFullScreenDetachCanvasWnd::FilterKey(QKeyEvent* key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (k == Qt::Key_Space)
        return HandleKey(key);
    if (mods & Qt::AltModifier) {
        // Only the mute key of the system keys.
        if (k == Qt::Key_M && mods == Qt::AltModifier)
            return HandleKey(key);
        return true;
    }
    if (key->type() != QEvent::KeyPress)
        return false;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool plain = mods == Qt::NoModifier;
    const bool passes = (ctrlShift && (k == Qt::Key_Left || k == Qt::Key_Right)) ||
                        (plain && (k == Qt::Key_Left || k == Qt::Key_Up || k == Qt::Key_Right || k == Qt::Key_Down ||
                                   k == Qt::Key_Escape || k == Qt::Key_PageUp || k == Qt::Key_PageDown ||
                                   k == Qt::Key_F));
    // A press outside the list is swallowed: Ctrl+Shift+Left reaches HandleKey, while Ctrl+Z or
    // Shift+Left ends here.
    return passes ? HandleKey(key) : true;
}
