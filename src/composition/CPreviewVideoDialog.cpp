/*
 * Joins a player window and a toolbar into one preview dialog. Toolbar signals drive the player,
 * and the player's hooks move the buttons, slider and time to match what it reports. Space and F
 * go through the toolbar's OnCommand, which keeps its buttons in step with the keys. Start must be
 * called after construction to open the media and begin playing.
 */
#include "composition/CPreviewVideoDialog.h"

#include "composition/CPreviewPlayerWnd.h"
#include "composition/CPreviewToolbar.h"
#include "core/CDpiHelper.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CRoundButton.h"

#include <QKeyEvent>

CPreviewVideoDialog::CPreviewVideoDialog(QString path, double duration, QSize size, int rotation, QRect target,
                                         bool remembered, QPoint position, QWidget* parent)
    : CPreviewDialogBase(path, QSize(CDpiHelper::ScaleXStep(350), CDpiHelper::ScaleYStep(200)), parent),
      path_(std::move(path)), duration_(duration), rotation_(rotation)
{
    setObjectName(QStringLiteral("PreviewVideoDialog"));

    // The hooks read toolbar_ when they are called, not when they are made, so they can be set up
    // before the toolbar exists.
    ClipPlayerHooks hooks;
    hooks.opened = [this](int ok) {
        toolbar_->Button(CPreviewToolbar::IdPlay)->show();
        toolbar_->Button(CPreviewToolbar::IdPause)->hide();
        toolbar_->EnableAll(ok != 0);
        if (ok)
            toolbar_->Slider()->SetPos(0);
    };
    hooks.started = [this] {
        toolbar_->Button(CPreviewToolbar::IdPlay)->hide();
        toolbar_->Button(CPreviewToolbar::IdPause)->show();
    };
    hooks.paused = [this] {
        paused_ = true;
        toolbar_->Button(CPreviewToolbar::IdPause)->hide();
        toolbar_->Button(CPreviewToolbar::IdPlay)->show();
    };
    hooks.range = [this](int first, int last) { toolbar_->Slider()->setRange(first, last); };
    hooks.position = [this](int frame, int) { toolbar_->Slider()->SetPos(frame); };
    hooks.time = [this](double seconds) { toolbar_->SetTimeText(seconds); };
    host_ = new CPreviewPlayerWnd(path_, hooks, this);
    ConnectToolbar(new CPreviewToolbar(duration_, this));
    connect(toolbar_, &CPreviewToolbar::playRequested, this, [this] { OnPlay(); });
    connect(toolbar_, &CPreviewToolbar::pauseRequested, this, [this] { OnPause(); });
    connect(toolbar_, &CPreviewToolbar::seekRequested, this, [this](int frame) { host_->Player().Seek(frame); });

    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    connect(&longPress_, &QTimer::timeout, this, [this] { longPressed_ = true; });

    // Placed last, since a resize runs LayoutContent, which uses the host and the toolbar without
    // a null check.
    PlaceWindow(size, true, target, remembered, position);
}

CPreviewVideoDialog::~CPreviewVideoDialog() = default;

bool CPreviewVideoDialog::Start(KerboVE::IKerboVideoEngine* engine)
{
    if (!host_->OpenMedia(engine, 1, rotation_))
        return false;
    OnPlay();
    return true;
}

void CPreviewVideoDialog::OnPlay()
{
    paused_ = false;
    // Both must agree: after a seek back from the end the slider is no longer at its last frames,
    // and a plain Play goes on from there.
    if (host_->IsAtEnd() && toolbar_->IsAtEnd()) {
        // Played to the end: the file is loaded again and plays from the start.
        ++reloads_;
        host_->Player().SetSource(path_);
        host_->Player().Play();
        host_->SetAtEnd(false);
        return;
    }
    host_->Player().Play();
}

void CPreviewVideoDialog::OnPause()
{
    paused_ = true;
    host_->Player().Pause();
}

void CPreviewVideoDialog::LayoutContent()
{
    const int band = CDpiHelper::ScaleYStep(CPreviewToolbar::kHeight);
    // In full screen the picture also fills the toolbar's band, so the toolbar must be raised to
    // stay above it.
    host_->setGeometry(fullScreen_ ? rect() : QRect(0, 0, width(), height() - band));
    toolbar_->setGeometry(0, height() - band, width(), band);
    toolbar_->raise();
}

void CPreviewVideoDialog::resizeEvent(QResizeEvent*)
{
    LayoutContent();
}

void CPreviewVideoDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // A short press toggles; held a second while paused it starts nothing.
        if (!event->isAutoRepeat() && !spaceDown_) {
            spaceDown_ = true;
            // This is the state before the press. While playing, the press pauses at once and sets
            // longPressed_, so that its release does not start playback again. While paused, the
            // release decides, and the timer only marks a press held too long.
            if (paused_) {
                longPressed_ = false;
                longPress_.start();
            } else {
                toolbar_->OnCommand(CPreviewToolbar::IdPause);
                longPressed_ = true;
            }
        }
        event->accept();
        return;
    case Qt::Key_Escape:
        LeaveFullScreen();
        event->accept();
        return;
    case Qt::Key_F:
        toolbar_->OnCommand(fullScreen_ ? CPreviewToolbar::IdExitFullScreen : CPreviewToolbar::IdFullScreen);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CPreviewVideoDialog::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceDown_ = false;
        // Stopped first, so that the timer cannot run out and mark a press that is already over.
        longPress_.stop();
        if (paused_ && !longPressed_)
            toolbar_->OnCommand(CPreviewToolbar::IdPlay);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}
