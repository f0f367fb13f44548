#include "app/CMontaroFrame.h"
#include "app/CMontaroFramePanes.h"

#include "canvas/CDetachCanvasWnd.h"
#include "composition/CPlayerToolBarWnd.h"
#include "core/AppWindows.h"
#include "core/COptions.h"
#include "core/DualRegistryKey.h"
#include "document/CProject.h"
#include "timeline/CEditWnd.h"
#include "uicontrols/CReattachWnd.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

namespace {

const QString kDetachedPlacementValue = QStringLiteral("DetachedWndPos");

QScreen* screenOf(const QWidget* w)
{
    if (QScreen* s = QGuiApplication::screenAt(w->geometry().center()))
        return s;
    return w->screen() ? w->screen() : QGuiApplication::primaryScreen();
}

} // namespace

CPlayerToolBarWnd* CMontaroFrame::playerToolbar() const
{
    return panes_ && panes_->edit ? panes_->edit->PlayerToolbar() : nullptr;
}

DetachCanvasServices CMontaroFrame::displayServices()
{
    QPointer<CMontaroFrame> self(this);
    DetachCanvasServices s;
    s.title = [self] { return self ? self->windowTitle() : QString(); };
    s.forwardKey = [self](QKeyEvent* key) { return self && self->ForwardDisplayKey(key); };
    s.reattach = [self] {
        if (self)
            self->RunCommand(ID_REATTACH_DISPLAY);
    };
    s.leaveFullScreen = [self] {
        if (self)
            self->LeaveFullScreen();
    };
    s.post = [](unsigned message, std::intptr_t wParam) { AppWindows::PostToMainWindow(message, wParam, 0); };
    s.document = [self] { return self ? self->document_ : DocumentPtr(); };
    return s;
}

bool CMontaroFrame::ForwardDisplayKey(QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (key->type() == QEvent::KeyRelease)
        return !(mods & Qt::ShiftModifier) && HandleKeyUp(key->key(), mods, key->isAutoRepeat());
    if (key->type() != QEvent::KeyPress)
        return false;
    if (!(mods & Qt::ShiftModifier) && HandleKeyDown(key->key(), mods, key->isAutoRepeat()))
        return true;
    // The window's shortcuts, as if the key had been typed here.
    UpdateCommandStates();
    const QKeySequence typed(key->keyCombination());
    for (const auto& command : commands_) {
        if (!command->action || !command->action->isEnabled())
            continue;
        for (const QKeySequence& shortcut : command->action->shortcuts())
            if (shortcut == typed)
                return RunCommand(command->id);
    }
    return false;
}

void CMontaroFrame::returnPane()
{
    FramePanes& p = *panes_;
    p.canvasWnd->setParent(p.client);
    p.canvasWnd->show();
}

void CMontaroFrame::DetachCanvas()
{
    if (!panes_ || !panes_->canvasWnd || detached_ || fullScreen_)
        return;
    FramePanes& p = *panes_;
    delete detachWnd_.data();
    detachWnd_ = new CDetachCanvasWnd(p.canvasWnd, displayServices(), nullptr);
    detachWnd_->setAttribute(Qt::WA_DeleteOnClose, false);
    detachWnd_->Adopt();
    DualRegistryKey key;
    QByteArray stored;
    const bool found = key.OpenReadOnly(HKEY_CURRENT_USER, kProductSubKey) == 0 &&
                       key.QueryValue(kDetachedPlacementValue, &stored) == 0 && !stored.isEmpty();
    key.Close();
    if (found && detachWnd_->restoreGeometry(stored))
        detachWnd_->setWindowState(detachWnd_->windowState() & ~Qt::WindowMinimized);
    detachWnd_->show();
    detached_ = true;
    // The placeholder takes the display area's place.
    LayoutPanes();
    placePanes();
    LocalizeMenus();
    if (CPlayerToolBarWnd* player = playerToolbar()) {
        player->Attach(detachWnd_);
        player->NotifyState(true);
        player->SetDetached(true);
    }
    UpdateCommandStates();
}

void CMontaroFrame::AttachCanvas()
{
    if (!panes_ || !detached_)
        return;
    FramePanes& p = *panes_;
    detached_ = false;
    LocalizeMenus();
    if (p.placeholder)
        p.placeholder->hide();
    if (p.canvasWnd) {
        returnPane();
        LayoutPanes();
        placePanes();
        p.canvasWnd->setFocus();
    }
    if (detachWnd_) {
        // A minimised window is stored as it would be shown.
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        key.SetBinary(kDetachedPlacementValue, detachWnd_->saveGeometry());
        key.Close();
        detachWnd_->hide();
    }
    if (CPlayerToolBarWnd* player = playerToolbar()) {
        if (detachWnd_)
            player->Detach(detachWnd_);
        player->SetDetached(false);
    }
    UpdateCommandStates();
}

void CMontaroFrame::EnterFullScreen()
{
    if (!panes_ || !panes_->canvasWnd || detached_ || fullScreen_)
        return;
    FramePanes& p = *panes_;
    delete fullScreenWnd_.data();
    if (const auto project = this->project()) {
        savedFit_ = project->fitFlag;
        savedScale_ = project->scaleChoice;
        const QRect monitor = screenOf(this) ? screenOf(this)->geometry() : QRect(0, 0, 1920, 1080);
        const float factor = std::min(float(monitor.width()) / float(std::max(1, project->canvasWidth)),
                                      float(monitor.height()) / float(std::max(1, project->canvasHeight)));
        project->fitFlag = 0;
        project->SetScaleChoice({0, 0, QStringLiteral("Invalid Scale Value"), factor});
        p.canvasWnd->ApplyZoom(1);
    }
    fullScreenWnd_ = new CFullScreenDetachCanvasWnd(p.canvasWnd, displayServices(), this);
    fullScreenWnd_->Adopt();
    p.canvasWnd->SetShownFullScreen(true);
    if (CPlayerToolBarWnd* player = playerToolbar()) {
        player->Attach(fullScreenWnd_);
        player->NotifyState(true);
    }
    fullScreen_ = true;
    UpdateCommandStates();
}

void CMontaroFrame::LeaveFullScreen()
{
    if (!panes_ || !fullScreen_)
        return;
    FramePanes& p = *panes_;
    if (p.canvasWnd) {
        returnPane();
        p.canvasWnd->SetShownFullScreen(false);
    }
    fullScreen_ = false;
    LayoutPanes();
    placePanes();
    if (fullScreenWnd_) {
        if (CPlayerToolBarWnd* player = playerToolbar())
            player->Detach(fullScreenWnd_);
        fullScreenWnd_->hide();
    }
    if (const auto project = this->project()) {
        if (savedFit_) {
            project->fitFlag = 1;
        } else {
            project->fitFlag = 0;
            project->SetScaleChoice(savedScale_);
        }
    }
    if (p.canvasWnd)
        p.canvasWnd->ApplyZoom(1);
    fullScreen_ = false;
    UpdateCommandStates();
}

void CMontaroFrame::closeDisplayWindows()
{
    // The pane must be back among the frame's panes before they go.
    if (fullScreen_ && fullScreenWnd_)
        fullScreenWnd_->LeaveFullScreen();
    LeaveFullScreen();
    AttachCanvas();
    delete fullScreenWnd_.data();
    delete detachWnd_.data();
}
