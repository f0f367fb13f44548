/*
 * Draws and runs the player strip of the display windows. Clicks and slider moves become messages
 * sent through the post service, and the player's answer comes back through ApplyState, which sets
 * the buttons, range and position. The two full-screen commands instead emit signals that the
 * owning window handles. In full screen the strip turns see-through, and SlideTo animates an
 * offset that applyOffset turns into a geometry with a fixed bottom edge. StripHeight is the one
 * measure that the layout, the slide and the owning window share.
 */
#include "canvas/CDetachToolbarWnd.h"

#include "composition/CPlayerToolBarWnd.h"
#include "composition/CPlayerVolumeControlButton.h"
#include "composition/CPreviewProgress.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CVolumeManager.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

QString stripText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("DetachToolBar"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// A missing skin picture gives an empty strip, so the buttons can be made without it.
SkinStrip stripOf(const SkinPicture* picture)
{
    return picture ? picture->strip() : SkinStrip{};
}

} // namespace

int CDetachToolbarWnd::StripHeight()
{
    return CDpiHelper::ScaleYStep(50);
}

CDetachToolbarWnd::CDetachToolbarWnd(Services services, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("DetachToolbar"));
    play_ = makeButton(IdPlay, CSkinResources::PlayerPlay(), "IDS_DETACH_BTN_PLAY", "Play", " (Spacebar)");
    pause_ = makeButton(IdPause, CSkinResources::PlayerPause(), "IDS_DETACH_BTN_PAUSE", "Pause", " (Spacebar)");
    // Play and pause share one place in the row, and so do the two full-screen buttons; one of
    // each pair is hidden at a time.
    pause_->hide();
    previousFrame_ = makeButton(IdPreviousFrame, CSkinResources::PlayerPreviousFrame(), "IDS_PLAYER_BTN_PREVIOUS_FRAME",
                                "Previous Frame", " (Left)");
    nextFrame_ = makeButton(IdNextFrame, CSkinResources::PlayerNextFrame(), "IDS_PLAYER_BTN_NEXT_FRAME", "Next Frame",
                            " (Right)");
    previousMedia_ = makeButton(IdPreviousMedia, CSkinResources::PlayerPreviousMedia(), "IDS_PLAYER_BTN_PREVIOUS_MEDIA",
                                "Previous Media", " (Ctrl+Shift+Left)");
    nextMedia_ = makeButton(IdNextMedia, CSkinResources::PlayerNextMedia(), "IDS_PLAYER_BTN_NEXT_MEDIA", "Next Media",
                            " (Ctrl+Shift+Right)");
    fullScreenButton_ = makeButton(IdFullScreen, CSkinResources::PreviewFullScreen(), "IDS_DETACH_BTN_FULLSCREEN",
                                   "Full Screen", " (F)");
    exitFullScreenButton_ = makeButton(IdExitFullScreen, CSkinResources::PreviewExitFullScreen(),
                                       "IDS_DETACH_BTN_EXIT_FULLSCREEN", "Exit Full Screen", " (F)");
    exitFullScreenButton_->hide();

    volume_ = new CPlayerVolumeControlButton(this);
    volume_->SetBackColor(CColorScheme::ButtonBack());
    volume_->SetPictures(stripOf(CSkinResources::PlayerVolume()), stripOf(CSkinResources::PlayerMute()));
    volume_->SetTooltips(stripText("IDS_PLAYER_BTN_MUTE", "Mute (Alt+M)"),
                         stripText("IDS_PLAYER_BTN_UNMUTE", "Unmute (Alt+M)"));
    connect(volume_, &CPlayerVolumeControlButton::volumeHover, this, [this](CPlayerVolumeControlButton* b) {
        if (services_.tip)
            OnShowButtonTooltip(services_.tip, b, b->CurrentTooltip());
    });
    connect(volume_, &CPlayerVolumeControlButton::volumeLeave, this, [this] {
        if (services_.tip)
            OnHideButtonTooltip(services_.tip);
    });

    progress_ = new CPreviewProgress(this);
    progress_->setObjectName(QStringLiteral("detachProgress"));
    {
        const SkinPicture* head = CSkinResources::PlayerSliderHead();
        const SkinPicture* left = CSkinResources::PlayerSliderLeft();
        const SkinPicture* right = CSkinResources::PlayerSliderRight();
        auto picture = [](const SkinPicture* p) { return p ? p->bitmap : QImage(); };
        progress_->SetSkin(CColorScheme::Entry(54), picture(left), picture(right), picture(head),
                           head ? head->GetSize() : QSize(), left ? left->GetSize() : QSize(), true);
    }
    progress_->resize(CDpiHelper::ScaleXStep(330), CDpiHelper::ScaleYStep(30));
    progress_->setRange(0, CPlayerToolBarWnd::kEmptyRange);
    progress_->SetPos(0);
    // Dragging and its end both seek the main window's player.
    connect(progress_, &CMoProgress::progressPosChanged, this, [this](int position) { post(MsgSeek, position); });

    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(1.0);
    // Off until full screen, so the strip is otherwise painted directly and not through the
    // effect.
    opacity_->setEnabled(false);
    setGraphicsEffect(opacity_);

    slide_ = new QVariantAnimation(this);
    slide_->setDuration(kSlideMs);
    // Accelerating all the way, no deceleration.
    slide_->setEasingCurve(QEasingCurve::InQuad);
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyOffset(v.toInt()); });
}

CDetachToolbarWnd::~CDetachToolbarWnd() = default;

// Makes one button as a child of the strip, which deletes it. The suffix with the shortcut key is
// added after the text lookup, so it stays the same in each language. The tip window is tested at
// each hover because the service may be null.
CRoundButton* CDetachToolbarWnd::makeButton(int id, const SkinPicture* picture, const char* key, const char* english,
                                            const char* suffix)
{
    auto* b = new CRoundButton(this, id);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setWindowTitle(QString::fromLatin1(english));
    b->SetSkin(false, stripOf(picture), CColorScheme::ButtonBack(), stripText(key, english) + QLatin1String(suffix),
               -1);
    connect(b, &CRoundButton::clicked, this, [this](int control) { onCommand(control); });
    connect(b, &CRoundButton::roundButtonHover, this, [this](CRoundButton* button) {
        if (services_.tip)
            OnShowButtonTooltip(services_.tip, button, button->text());
    });
    connect(b, &CRoundButton::roundButtonLeave, this, [this] {
        if (services_.tip)
            OnHideButtonTooltip(services_.tip);
    });
    return b;
}

// Finds a button by its id, or gives null when none has it; the volume button is not among those
// searched.
CRoundButton* CDetachToolbarWnd::Button(int id) const
{
    for (CRoundButton* b : {play_, pause_, previousMedia_, nextMedia_, previousFrame_, nextFrame_, fullScreenButton_,
                            exitFullScreenButton_})
        if (b->controlId() == id)
            return b;
    return nullptr;
}

void CDetachToolbarWnd::post(unsigned message, std::intptr_t wParam)
{
    if (services_.post)
        services_.post(message, wParam);
}

void CDetachToolbarWnd::onCommand(int id)
{
    switch (id) {
    case IdPlay: post(MsgPlay); break;
    case IdPause: post(MsgPause); break;
    case IdPreviousFrame: post(MsgPreviousFrame); break;
    case IdNextFrame: post(MsgNextFrame); break;
    case IdPreviousMedia: post(MsgPreviousMedia); break;
    case IdNextMedia: post(MsgNextMedia); break;
    case IdFullScreen: RunFullScreen(); break;
    case IdExitFullScreen: RunExitFullScreen(); break;
    default: break;
    }
}

void CDetachToolbarWnd::RunFullScreen()
{
    // The buttons are swapped before the signal, so the strip already looks right when the window
    // lays itself out. A directly connected handler runs inside the emit, and fullScreen_ changes
    // once it has returned.
    fullScreenButton_->hide();
    exitFullScreenButton_->show();
    emit fullScreenRequested();
    fullScreen_ = true;
}

void CDetachToolbarWnd::RunExitFullScreen()
{
    fullScreenButton_->show();
    exitFullScreenButton_->hide();
    // The strip is still used after this emit, so a handler must not delete it or its window on
    // the spot; deleteLater would be fine.
    emit exitFullScreenRequested();
    fullScreen_ = false;
}

void CDetachToolbarWnd::ApplyState(const PlayerToolbarState& s)
{
    // No flags at all means the data carries no state, and the strip keeps its look.
    if (s.flags == 0)
        return;
    using F = PlayerToolbarState;
    // The range goes in before the position further down, so that the new position is set against
    // the new range. Without RangeValid the old range stays.
    if (s.flags & F::RangeValid)
        progress_->setRange(s.rangeMinimum, s.rangeMaximum);
    const std::pair<CRoundButton*, int> looks[] = {{previousFrame_, F::PreviousFrame}, {nextFrame_, F::NextFrame},
                                                   {play_, F::Play},
                                                   {pause_, F::Pause},
                                                   {previousMedia_, F::PreviousMedia},
                                                   {nextMedia_, F::NextMedia}};
    // Here a missing bit means disabled, not unchanged. Buttons already in the right state are
    // left alone.
    for (const auto& [button, bit] : looks) {
        const bool on = (s.flags & bit) != 0;
        if (button->IsEnabledState() != on)
            button->SetEnabledState(on);
    }
    progress_->setEnabled((s.flags & F::Slider) != 0);
    // One bit drives both buttons, so exactly one of play and pause is set visible.
    const bool playShown = (s.flags & F::PlayVisible) != 0;
    play_->setVisible(playShown);
    pause_->setVisible(!playShown);
    progress_->SetPos(s.position);
}

void CDetachToolbarWnd::SetFullScreenLook(bool fullScreen)
{
    if (!fullScreen) {
        for (CRoundButton* b : {play_, pause_, fullScreenButton_, exitFullScreenButton_}) {
            b->SetBackColor(CColorScheme::CaptionBarBack());
            b->update();
        }
        progress_->update();
    }
    // The whole strip, buttons included, is see-through over the picture.
    opacity_->setOpacity(fullScreen ? kFullScreenAlpha / 255.0 : 1.0);
    opacity_->setEnabled(fullScreen);
}

// The animated value is the number of rows slid away: 0 is fully shown, the strip height fully
// hidden. A running slide is stopped first, and the new one starts from its own end value,
// wherever the old one had got to.
void CDetachToolbarWnd::SlideTo(bool shown)
{
    const int h = StripHeight();
    slide_->stop();
    slide_->setStartValue(shown ? h : 0);
    slide_->setEndValue(shown ? 0 : h);
    slide_->start();
}

bool CDetachToolbarWnd::IsSliding() const
{
    return slide_->state() == QAbstractAnimation::Running;
}

// Moves the top edge down and shrinks the height by the same amount, so the bottom edge never
// shifts and no earlier position need be remembered. With a full height of 50 and the bottom at
// 600, offset 20 gives y 570 and height 30; offset 50 gives y 600 and height 0, from which a slide
// back still finds the bottom at 600.
void CDetachToolbarWnd::applyOffset(int offset)
{
    const int h = StripHeight();
    offset_ = std::clamp(offset, 0, h);
    const QRect r = geometry();
    const int bottom = r.y() + r.height();
    setGeometry(r.x(), bottom + offset_ - h, r.width(), h - offset_);
    repaint();
}

// Places the row from left to right, with x holding the right edge of what is placed so far, then
// the full-screen pair from the right; the slider gets what is left between. With a gap of 10 and
// all frames 30 wide, the buttons start at 10, 50, 90, 130 and 170 and the volume at 210. In a
// strip 1000 wide the full-screen button is at 960 and the slider runs from 260 for 680.
void CDetachToolbarWnd::layoutButtons()
{
    // The full strip height, not height(): each step of a slide resizes the strip and comes here,
    // and the buttons must keep their distance from its top so that they sink with it and are cut
    // off at the bottom.
    const int h = StripHeight();
    const int gap = CDpiHelper::ScaleXStep(10);
    auto place = [h](QWidget* w, int x, QSize size) {
        w->setGeometry(x, (h - size.height()) / 2, size.width(), size.height());
    };
    auto frame = [](const CRoundButton* b) { return QSize(b->GetFrameWidth(), b->GetFrameHeight()); };
    int x = gap;
    place(previousFrame_, x, frame(previousFrame_));
    x += previousFrame_->GetFrameWidth();
    place(nextFrame_, x + gap, frame(nextFrame_));
    x += gap + nextFrame_->GetFrameWidth();
    x += gap;
    place(play_, x, frame(play_));
    place(pause_, x, frame(pause_));
    // The wider of the two sets the space, so the row does not shift when play and pause change
    // places.
    x += std::max(play_->GetFrameWidth(), pause_->GetFrameWidth());
    for (CRoundButton* b : {previousMedia_, nextMedia_}) {
        place(b, x + gap, frame(b));
        x += gap + b->GetFrameWidth();
    }
    // The volume picture while there is sound, else the mute picture.
    const SkinPicture* shown = CVolumeManager::GetInstance().GetStoredVolume() > 0 ? CSkinResources::PlayerVolume() : CSkinResources::PlayerMute();
    const QSize volume = shown ? shown->strip().frameSize() : QSize();
    place(volume_, x + gap, volume);
    x += gap + volume.width();
    const int right = width() - fullScreenButton_->GetFrameWidth() - gap;
    place(fullScreenButton_, right, frame(fullScreenButton_));
    place(exitFullScreenButton_, right, frame(exitFullScreenButton_));
    const int left = x + 2 * gap;
    // In a narrow window the remaining width would be negative; the slider then gets width 0.
    progress_->setGeometry(left, (h - progress_->height()) / 2, std::max(0, right - 2 * gap - left), progress_->height());
}

void CDetachToolbarWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::MainWindowBack()));
}

void CDetachToolbarWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
    update();
}

void CDetachToolbarWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}
