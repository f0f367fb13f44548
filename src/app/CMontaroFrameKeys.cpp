#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"

#include "core/CDpiHelper.h"
#include "core/COptions.h"
#include "core/DualRegistryKey.h"
#include "document/CProject.h"
#include "document/DocumentQueries.h"
#include "model/elements/CTElement.h"
#include "model/elements/CTimelineMarkerItem.h"
#include "uicontrols/TextBoxKeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWindow>

namespace {

const QString kPlacementValue = QStringLiteral("ModeWndPos");

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

bool CMontaroFrame::TakesOwnKeys(const QWidget* focus)
{
    if (!focus)
        return false;
    if (qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
        qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
        qobject_cast<const QAbstractButton*>(focus))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(focus);
    return combo && combo->isEditable();
}

bool CMontaroFrame::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease) ||
        forwardingKey_)
        return QMainWindow::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only keys typed into this window.
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    // A key the focused box did not take (a release, say) climbs to its
    // parents: the box's own rules still hold then.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != widget && focus->window() == this &&
                                                      (TakesOwnKeys(focus) || IsTextEditor(focus)))
        widget = focus;

    if (type == QEvent::ShortcutOverride) {
        // The rules are current when a shortcut fires.
        UpdateCommandStates();
        if (IsTextEditor(widget)) {
            // The caption and text editors keep the keys they type and edit
            // with; the others (save, undo, produce...) are the frame's, also
            // where the editor would take them for itself.
            if (TextBoxUsesKey(*key)) {
                key->accept();
                return false;
            }
            return true;
        }
        if (TakesOwnKeys(widget)) {
            // The control takes the key: no accelerator fires.
            key->accept();
            return false;
        }
        // Space and Ctrl+arrows are the frame's own keys below.
        if (key->key() == Qt::Key_Space || (isArrow(key->key()) && mods == Qt::ControlModifier))
            key->accept();
        return false;
    }
    if (TakesOwnKeys(widget))
        return false;
    // The text boxes use no releases: one left to climb to the frame would
    // play on a Space typed into the box.
    if (IsTextEditor(widget))
        return type == QEvent::KeyRelease;
    if (mods & Qt::ShiftModifier)
        return false;
    const bool handled = type == QEvent::KeyPress ? HandleKeyDown(key->key(), mods, key->isAutoRepeat())
                                                  : HandleKeyUp(key->key(), mods, key->isAutoRepeat());
    return handled;
}

bool CMontaroFrame::IsTextEditor(const QWidget* focus)
{
    // The program's own text boxes (the text pane, the caption editor) are
    // plain widgets that take typed text through the input method.
    // A widget marked as one counts whatever its class.
    if (!focus)
        return false;
    if (focus->property(kTextEditorProperty).toBool())
        return true;
    return !TakesOwnKeys(focus) && focus->testAttribute(Qt::WA_InputMethodEnabled);
}

bool CMontaroFrame::timelineEmpty() const
{
    return !document_ || std::fabs(document_->GetEndTime() - document_->GetBeginTime()) < 1e-6;
}

bool CMontaroFrame::playbackStopped() const
{
    const CMoEditablePreviewController* controller = PreviewController();
    return !controller || controller->IsStopped() != 0;
}

void CMontaroFrame::stopPreview()
{
    if (PreviewController() && document_)
        document_->StopPlayback();
}

void CMontaroFrame::startPreview()
{
    if (PreviewController() && document_ && !timelineEmpty())
        document_->StartPlayback();
}

bool CMontaroFrame::CanNudgeSelection() const
{
    if (!document_ || !playbackStopped() || DocumentQueries::GetSelectedElementCount(*document_) != 1)
        return false;
    ElementList selected;
    document_->CollectSelected(selected);
    if (selected.size() != 1)
        return false;
    const int type = selected.front()->GetTypeCode();
    return type != ElementTypeCode::Caption && type != ElementTypeCode::Audio && type != ElementTypeCode::Overlay;
}

bool CMontaroFrame::HandleKeyDown(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (!ctrl && key == Qt::Key_Space) {
        if (lastKeyDown_ == Qt::Key_Space || autoRepeat)
            return false;
        lastKeyDown_ = Qt::Key_Space;
        if (!PreviewController() || timelineEmpty())
            return false;
        if (playbackStopped()) {
            spaceTimer_.start(kSpaceHoldMs);
            spaceHold_ = false;
        } else {
            stopPreview();
            spaceHold_ = true;
        }
        return true;
    }
    lastKeyDown_ = key;
    if (isArrow(key) && ctrl && CanNudgeSelection()) {
        if (panes_ && panes_->canvas) {
            // Straight to the display's own key handling.
            QKeyEvent forwarded(QEvent::KeyPress, key, modifiers);
            forwardingKey_ = true;
            QCoreApplication::sendEvent(panes_->canvas, &forwarded);
            forwardingKey_ = false;
        }
        return true;
    }
    return false;
}

bool CMontaroFrame::HandleKeyUp(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    if (autoRepeat)
        return false;
    lastKeyDown_ = -1;
    if (key == Qt::Key_Space && !(modifiers & Qt::ControlModifier)) {
        spaceTimer_.stop();
        if (!PreviewController() || timelineEmpty() || !playbackStopped() || spaceHold_)
            return false;
        startPreview();
        return true;
    }
    if (isArrow(key) && CanNudgeSelection()) {
        if (panes_ && panes_->canvas) {
            // Straight to the display's own key handling.
            QKeyEvent forwarded(QEvent::KeyRelease, key, modifiers);
            forwardingKey_ = true;
            QCoreApplication::sendEvent(panes_->canvas, &forwarded);
            forwardingKey_ = false;
        }
        return true;
    }
    return false;
}

void CMontaroFrame::OnSpaceHoldTimer()
{
    spaceTimer_.stop();
    spaceHold_ = true;
}

QSize CMontaroFrame::MinimumFrameSize()
{
    return QSize(CDpiHelper::ScaleXStep(1024), CDpiHelper::ScaleYStep(768));
}

void CMontaroFrame::ApplyMinimumSize()
{
    // The window never has to be larger than its screen's work area: at
    // 200 % the scaled minimum (2048 x 1536) is larger than a 1080p screen,
    // and a window that big has its caption and borders out of reach.
    QSize minimum = MinimumFrameSize();
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    setMinimumSize(minimum);
}

void CMontaroFrame::RestorePlacement()
{
    ApplyMinimumSize();
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    QByteArray stored;
    const bool found = key.QueryValue(kPlacementValue, &stored) == 0 && !stored.isEmpty();
    key.Close();
    // restoreGeometry keeps a maximised or full-screen state it stored;
    // the state is decided here instead.
    if (found && restoreGeometry(stored) && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        showNormal();
        return;
    }
    // Without a window manager a maximised state changes no size: the
    // frame then fills the screen's work area itself.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

void CMontaroFrame::SavePlacement()
{
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    key.SetBinary(kPlacementValue, saveGeometry());
    key.Close();
}

bool CMontaroFrame::OnQueryEndSession()
{
    // The close runs after the answer and asks to save.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    const auto p = project();
    return !(p && (p->modified || p->openedFromAutoSave));
}
