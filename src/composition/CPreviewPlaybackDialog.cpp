/*
 * Plays a clip in a host widget under the control of a toolbar and the keyboard. Toolbar signals
 * and key presses lead to OnPlay and OnPause, which drive the player; the player answers through
 * hooks that set the buttons, slider and time. paused_ is shared by both directions and decides
 * what Space does. The sound preview adds a caption strip, a fixed size and its own placing, while
 * the video preview leaves its placing to the base.
 */
#include "composition/CPreviewPlaybackDialog.h"

#include "composition/CPreviewCaptionStrip.h"
#include "composition/CPreviewPlayerWnd.h"
#include "composition/CPreviewToolbar.h"
#include "composition/PreviewDialogLayout.h"
#include "core/CDpiHelper.h"
#include "composition/CPreviewProgress.h"
#include "uicontrols/CRoundButton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

CPreviewPlaybackDialog::CPreviewPlaybackDialog(QString path, double duration, bool audio, int rotation, QSize minimum,
                                               QWidget* parent)
    : CPreviewDialogBase(path, minimum, parent), path_(std::move(path)), duration_(duration), audio_(audio),
      rotation_(rotation)
{

    // The hooks use toolbar_ unchecked, and the host that gets them is made before the toolbar, so
    // none may fire while the host is being constructed.
    ClipPlayerHooks hooks;
    hooks.opened = [this](int ok) {
        toolbar_->Button(CPreviewToolbar::IdPlay)->show();
        toolbar_->Button(CPreviewToolbar::IdPause)->hide();
        toolbar_->EnableAll(ok != 0);
        // Comes after EnableAll, so that enabling the bar for an opened file does not bring these
        // two back.
        if (audio_) {
            // A sound has no full screen.
            toolbar_->Button(CPreviewToolbar::IdFullScreen)->SetEnabledState(false);
            toolbar_->Button(CPreviewToolbar::IdExitFullScreen)->SetEnabledState(false);
        }
        if (ok)
            toolbar_->Slider()->SetPos(0);
    };
    hooks.started = [this] {
        toolbar_->Button(CPreviewToolbar::IdPlay)->hide();
        toolbar_->Button(CPreviewToolbar::IdPause)->show();
    };
    hooks.paused = [this] {
        // Set here as well as in OnPause, so the Space key is right also when the player reports a
        // pause that OnPause did not ask for.
        paused_ = true;
        toolbar_->Button(CPreviewToolbar::IdPause)->hide();
        toolbar_->Button(CPreviewToolbar::IdPlay)->show();
    };
    hooks.range = [this](int first, int last) { toolbar_->Slider()->setRange(first, last); };
    hooks.position = [this](int frame, int) { toolbar_->Slider()->SetPos(frame); };
    hooks.time = [this](double seconds) { toolbar_->SetTimeText(seconds); };
    hooks.audioPosition = [this](unsigned seconds, int twentieths) {
        toolbar_->Slider()->SetPos(twentieths);
        toolbar_->SetTimeText(seconds);
    };
    host_ = new CPreviewPlayerWnd(path_, hooks, this);
    ConnectToolbar(new CPreviewToolbar(duration_, this));
    connect(toolbar_, &CPreviewToolbar::playRequested, this, [this] { OnPlay(); });
    connect(toolbar_, &CPreviewToolbar::pauseRequested, this, [this] { OnPause(); });
    connect(toolbar_, &CPreviewToolbar::seekRequested, this, [this](int frame) { host_->Player().Seek(frame); });

    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    // The timer only marks the press as long; the release of the key reads the mark.
    connect(&longPress_, &QTimer::timeout, this, [this] { longPressed_ = true; });

}

CPreviewPlaybackDialog::~CPreviewPlaybackDialog() = default;

bool CPreviewPlaybackDialog::Start(KerboVE::IKerboVideoEngine* engine)
{
    // On failure nothing plays and paused_ keeps its value, true for a new dialog.
    if (!host_->OpenMedia(engine, audio_ ? 0 : 1, rotation_))
        return false;
    OnPlay();
    return true;
}

void CPreviewPlaybackDialog::OnPlay()
{
    paused_ = false;
    // Both must be at the end: once the slider has been moved back, the second test fails and the
    // player goes on without loading the file again.
    if (host_->IsAtEnd() && toolbar_->IsAtEnd()) {
        // Played to the end: the file is loaded again and plays from the start.
        ++reloads_;
        host_->Player().SetSource(path_);
        host_->Player().Play();
        // Cleared once playing, or the next OnPlay could take the clip for finished and load it
        // again.
        host_->SetAtEnd(false);
        return;
    }
    host_->Player().Play();
}

void CPreviewPlaybackDialog::OnPause()
{
    paused_ = true;
    host_->Player().Pause();
}

void CPreviewPlaybackDialog::LayoutContent()
{
    const int band = CDpiHelper::ScaleYStep(CPreviewToolbar::kHeight);
    host_->setGeometry(fullScreen_ && !audio_ ? rect() : QRect(0, 0, width(), height() - band));
    toolbar_->setGeometry(0, height() - band, width(), band);
    // In full screen the host covers the whole window, the bar's band included, so the bar has to
    // be on top of it.
    toolbar_->raise();
}

void CPreviewPlaybackDialog::resizeEvent(QResizeEvent*)
{
    LayoutContent();
}

void CPreviewPlaybackDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // A short press toggles; held a second while paused it starts nothing.
        if (!event->isAutoRepeat() && !spaceDown_) {
            spaceDown_ = true;
            // Paused, the choice waits for the release: let go after 300 ms it plays, after 1200
            // ms the timer has fired at 1000 and nothing starts.
            if (paused_) {
                longPressed_ = false;
                longPress_.start();
            } else {
                toolbar_->OnCommand(CPreviewToolbar::IdPause);
                // The pause is made on the press and sets paused_, so without this mark the
                // release of the same press would start playing again.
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
        // A sound leaves F to QWidget, which passes it on as a key not handled here.
        if (audio_)
            break;
        toolbar_->OnCommand(fullScreen_ ? CPreviewToolbar::IdExitFullScreen : CPreviewToolbar::IdFullScreen);
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void CPreviewPlaybackDialog::keyReleaseEvent(QKeyEvent* event)
{
    // Repeated releases of a held key are not the real one and must not stop the timer.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceDown_ = false;
        longPress_.stop();
        if (paused_ && !longPressed_)
            toolbar_->OnCommand(CPreviewToolbar::IdPlay);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

CPreviewVideoDialog::CPreviewVideoDialog(QString path, double duration, QSize size, int rotation, QRect target,
                                         bool remembered, QPoint position, QWidget* parent)
    : CPreviewPlaybackDialog(std::move(path), duration, false, rotation,
                             QSize(CDpiHelper::ScaleXStep(350), CDpiHelper::ScaleYStep(200)), parent)
{
    setObjectName(QStringLiteral("PreviewVideoDialog"));
    // Placed here and not in the shared constructor: by now the host and toolbar exist for the
    // layout that a new size brings.
    PlaceWindow(size, true, target, remembered, position);
}

CPreviewAudioDialog::CPreviewAudioDialog(QString path, double duration, QRect target, bool remembered,
                                         QPoint position, QWidget* parent)
    : CPreviewPlaybackDialog(std::move(path), duration, true, 0,
                             QSize(CDpiHelper::ScaleXStep(600), CDpiHelper::ScaleYStep(90)), parent)
{
    setObjectName(QStringLiteral("PreviewAudioDialog"));
    setWindowFlag(Qt::FramelessWindowHint);
    caption_ = new CPreviewCaptionStrip(this);
    setFixedSize(minimumSize());
    // Qt holds back the resize event of a hidden widget until it is shown, so the parts are laid
    // out now.
    LayoutContent();
    // Covers the time until the file is opened, when the opened hook does the same.
    toolbar_->Button(CPreviewToolbar::IdFullScreen)->SetEnabledState(false);
    toolbar_->Button(CPreviewToolbar::IdExitFullScreen)->SetEnabledState(false);
    // Whole screens, not just the area free of task bars, count for the test below. Without a
    // remembered place, PreviewDialogPosition chooses the corner.
    QList<QRect> screens;
    for (QScreen* s : QGuiApplication::screens())
        screens.push_back(s->geometry());
    // A remembered place while the bar would be on a screen, else the
    // target area's top-left.
    if (remembered && IsWindowOnSomeScreen(QRect(position, size()), screens))
        move(position);
    else if (remembered)
        move(target.topLeft());
    else
        move(PreviewDialogPosition(size(), false, position, target, screens));
}

void CPreviewAudioDialog::LayoutContent()
{
    // Places the bar and gives the host all the room above it; the host is then moved below the
    // strip.
    CPreviewPlaybackDialog::LayoutContent();
    if (!caption_)
        return;
    // The caption strip on top, the player's host between it and the bar.
    const int strip = CDpiHelper::ScaleYStep(CPreviewCaptionStrip::kHeight);
    const int band = CDpiHelper::ScaleYStep(CPreviewToolbar::kHeight);
    caption_->setGeometry(0, 0, width(), strip);
    // If the strip and bar together were higher than the window the difference would be negative,
    // so the host gets height 0 instead.
    Host()->setGeometry(0, strip, width(), std::max(0, height() - band - strip));
}
