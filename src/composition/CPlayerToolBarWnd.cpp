/*
 * Builds the player's row of buttons, position slider, time fields and quality box, and keeps it
 * in step with the document's playhead and the preview controller. A user action sets the
 * document's playhead and rebuilds the alignments first; the controller is then reached by a
 * direct request or through a document notification that Notify turns into one. Controller
 * callbacks may come from other threads, pass through PlayerToolbarLink and are queued to the
 * toolbar's thread. The seeking flag and the seek count let a seek started here discard positions
 * reported for the older playhead. Times are in seconds, while the slider counts frames at the
 * project's rate.
 */
#include "composition/CPlayerToolBarWnd.h"

#include "composition/CPlayerVolumeControlButton.h"
#include "composition/PreviewSnapshots.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/CProject.h"
#include "document/DocumentNotifications.h"
#include "document/DocumentQueries.h"
#include "model/CTDocument.h"
#include "model/IViewer.h"
#include "model/NotificationCodes.h"
#include "platform/Trace.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoSlider.h"
#include "composition/CPreviewStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

// In seconds: two times closer than this count as the same moment. It is far below the length of a
// frame, 1/60 s being about 0.0167, so it absorbs rounding without hiding a step.
constexpr double kPlayerToolBarEpsilon = 1e-6;

QString toolbarText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("PlayerToolBar"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// A missing picture gives an empty strip, so a control can still be built when the skin lacks its
// image.
SkinStrip stripOf(const SkinPicture* picture)
{
    return picture ? picture->strip() : SkinStrip{};
}

// The time and duration statics: the skin's UI font on the caption back.
CPreviewStatic* makeTimeStatic(QWidget* parent, const QString& name, const QString& text, platform::COLORREF colour,
                               bool right)
{
    auto* s = new CPreviewStatic(parent);
    s->setObjectName(name);
    s->SetText(text);
    s->SetFont(&CSkinResources::FontTahoma15());
    s->SetBackColor(CColorScheme::CaptionBarBack());
    s->SetTextColor(colour);
    // The time is aligned right and the duration left, so the two texts meet at the duration's
    // slash whatever their widths.
    s->SetAlignment(false, !right, right);
    return s;
}

// The width a time static needs for a text of this shape: every digit
// counted as the font's widest, so the field keeps its size while the time
// runs, and never narrower than the row's usual 55.
int timeFieldWidth(const QString& text)
{
    // Fractional advances: the static elides a text wider than its field by
    // any fraction of a pixel.
    const QFontMetricsF metrics(CSkinResources::FontTahoma15());
    // Found by measuring, since a proportional font may give digits different advances.
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    // Only digits are replaced, so with 0 as the widest digit "12:47" is measured as "00:00" and
    // the colon keeps its own width.
    QString shape = text;
    for (QChar& c : shape)
        if (c.isDigit())
            c = widest;
    // The ink of the last glyph can reach past its advance, so the larger of the two extents
    // counts.
    const double needed = std::max(metrics.horizontalAdvance(shape), metrics.boundingRect(shape).right());
    return std::max(CDpiHelper::ScaleXStep(55), int(std::ceil(needed)));
}

int stripHeight(const SkinPicture* picture)
{
    return picture ? picture->height : 0;
}

// Scales without keeping the aspect ratio, QImage's default, so a short strip fills the whole
// channel. A missing picture or an empty size gives a null image.
QImage stretched(const SkinPicture* picture, QSize size)
{
    return picture && !picture->bitmap.isNull() && !size.isEmpty() ? picture->bitmap.scaled(size) : QImage();
}

int frameOf(double time, double fps)
{
    // The 0.01 of a frame makes up for binary rounding before the cut: 0.29 s at 100 fps
    // multiplies to 28.999999999999996, which would give frame 28 instead of 29. A time well
    // inside a frame still belongs to that frame.
    return int(time * fps + 0.01);
}

} // namespace

// The way from the controller's threads to the toolbar: cleared when the
// toolbar goes, so a late callback posts nothing.
struct PlayerToolbarLink {
    std::mutex mutex; // guards target
    CPlayerToolBarWnd* target = nullptr;

    void post(std::function<void(CPlayerToolBarWnd&)> call)
    {
        // Held until the call is queued, so the destructor cannot clear the target and go on
        // between the test and the post.
        std::lock_guard<std::mutex> lock(mutex);
        if (!target)
            return;
        CPlayerToolBarWnd* to = target;
        // The toolbar is the context object: the call runs on its thread, and Qt drops it if the
        // toolbar is destroyed first. That is why the raw pointer may be captured.
        QMetaObject::invokeMethod(to, [to, call = std::move(call)] { call(*to); }, Qt::QueuedConnection);
    }
};

// Cuts to whole seconds and adds the hour field only above 3600 s: 75.9 gives "01:15", 3725 gives
// "1:02:05", and 3600 itself still reads "60:00".
QString CPlayerToolBarWnd::FormatPlayerTime(double t)
{
    char text[32];
    if (t > 3600.0) {
        const int h = int(t / 3600);
        // Each part is taken from what the larger ones leave: for 3725, h is 1, the remaining 125
        // s give m = 2, and s is 5.
        const int m = int((t - 3600.0 * h) / 60);
        const int s = int(t - 60.0 * m - 3600.0 * h);
        std::snprintf(text, sizeof text, "%01d:%02d:%02d", h, m, s);
    } else {
        const int m = int(t / 60);
        const int s = int(t - 60.0 * m);
        std::snprintf(text, sizeof text, "%02d:%02d", m, s);
    }
    return QString::fromLatin1(text);
}

// The snapshot services are put together in the initializer list from services_, so services_ must
// stay declared before snapshots_ in the class.
CPlayerToolBarWnd::CPlayerToolBarWnd(PlayerToolbarServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), link_(std::make_shared<PlayerToolbarLink>()),
      snapshots_([this] {
          SnapshotServices s = services_.snapshot;
          // A saver supplied by the owner wins; the default is filled in only when there is none.
          if (!s.saveCurrentFrame)
              s.saveCurrentFrame = [this](const QString& path) {
                  // Looks up the controller and document when a snapshot is taken, not now, so
                  // ones set later are used. With either missing it reports 0.
                  return controller_ && document_ ? SaveCurrentFrame(*controller_, *document_, path) : 0;
              };
          return s;
      }())
{
    setObjectName(QStringLiteral("PlayerToolBar"));
    // Set before ControllerHooks can be called, so the first callback already finds its toolbar.
    link_->target = this;
    const platform::COLORREF buttonBack = CColorScheme::ButtonBack();

    slider_ = new CMoProgress(this);
    slider_->setObjectName(QStringLiteral("positionSlider"));
    {
        const SkinPicture* head = CSkinResources::PlayerSliderHead();
        const QSize thumb = head ? head->GetSize() : QSize();
        // The channel pictures are short strips stretched along the channel.
        const QSize channel(CDpiHelper::ScaleXStep(330) - thumb.width(), stripHeight(CSkinResources::PlayerSliderLeft()));
        // The channel is the slider's 330 less the thumb's width; the 330 must match the width
        // LayoutControls gives the slider.
        slider_->SetSkin(CColorScheme::Entry(54), stretched(CSkinResources::PlayerSliderLeft(), channel),
                         stretched(CSkinResources::PlayerSliderRight(), channel), head ? head->bitmap : QImage(), thumb,
                         channel, true);
    }
    // A placeholder range until a TimelineChanged notification brings the real length.
    slider_->setRange(0, kEmptyRange);
    slider_->SetPos(0);
    // Connected after the range and position are set, so setting them up cannot be taken for a
    // user's seek.
    connect(slider_, &CMoProgress::progressPosChanged, this, [this](int frame) { OnPositionSliderChanged(frame); });

    play_ = makeButton(IdPlay, CSkinResources::PlayerPlay(), toolbarText("IDS_PLAYER_BTN_PLAY", "Play (Spacebar)"));
    pause_ = makeButton(IdPause, CSkinResources::PlayerPause(), toolbarText("IDS_PLAYER_BTN_PAUSE", "Pause (Spacebar)"));
    // Play and pause share one place in the row, and one of them is hidden at a time; the started
    // and stopped callbacks swap them.
    pause_->hide();
    previousFrame_ = makeButton(IdPreviousFrame, CSkinResources::PlayerPreviousFrame(),
                                toolbarText("IDS_PLAYER_BTN_PREVIOUS_FRAME", "Previous Frame (Left)"));
    nextFrame_ = makeButton(IdNextFrame, CSkinResources::PlayerNextFrame(),
                            toolbarText("IDS_PLAYER_BTN_NEXT_FRAME", "Next Frame (Right)"));
    previousMedia_ = makeButton(IdPreviousMedia, CSkinResources::PlayerPreviousMedia(),
                                toolbarText("IDS_PLAYER_BTN_PREVIOUS_MEDIA", "Previous Media (Ctrl+Shift+Left)"));
    nextMedia_ = makeButton(IdNextMedia, CSkinResources::PlayerNextMedia(),
                            toolbarText("IDS_PLAYER_BTN_NEXT_MEDIA", "Next Media (Ctrl+Shift+Right)"));

    volume_ = new CPlayerVolumeControlButton(this);
    volume_->SetBackColor(buttonBack);
    volume_->SetPictures(stripOf(CSkinResources::PlayerVolume()), stripOf(CSkinResources::PlayerMute()));
    volume_->SetTooltips(toolbarText("IDS_PLAYER_BTN_MUTE", "Mute (Alt+M)"),
                         toolbarText("IDS_PLAYER_BTN_UNMUTE", "Unmute (Alt+M)"));
    // Queued, so the tip is handled from the event loop once the button has finished with its own
    // event. The text is asked for at that point and fits the mute state then.
    connect(volume_, &CPlayerVolumeControlButton::volumeHover, this,
            [this](CPlayerVolumeControlButton* b) { showTip(b, b->CurrentTooltip()); }, Qt::QueuedConnection);
    connect(volume_, &CPlayerVolumeControlButton::volumeLeave, this, [this] { hideTip(); }, Qt::QueuedConnection);

    time_ = makeTimeStatic(this, QStringLiteral("time"), FormatPlayerTime(0), CColorScheme::Entry(81), true);
    // The slash is part of the text; LayoutControls strips it when it measures the time field from
    // the duration.
    duration_ = makeTimeStatic(this, QStringLiteral("duration"), QStringLiteral("/") + FormatPlayerTime(0),
                               CColorScheme::Entry(82), false);

    quality_ = new CMoComboBox(this);
    quality_->setObjectName(QStringLiteral("quality"));
    quality_->SetEditReadOnly();
    quality_->SetArrowImage(CSkinResources::ComboBoxArrow());
    {
        const std::shared_ptr<CProject> project = CProject::Current();
        // Without a project the full factor 1 is looked for.
        const float current = project ? project->GetProxyChoice().factor : 1.0f;
        // Row 0 stays selected when no choice has the project's factor.
        int selected = 0;
        for (int id = 1; id <= 5; ++id) {
            const ProxyChoice choice = FindProxyChoice(id);
            // An id of 0 marks a choice that does not exist. Skipped ids get no row, so
            // qualityIds_ is needed to turn a row back into its id.
            if (choice.id == 0)
                continue;
            qualityIds_.push_back(id);
            quality_->addItem(choice.text);
            if (choice.factor == current)
                selected = quality_->count() - 1;
        }
        quality_->setCurrentIndex(quality_->count() > 0 ? selected : -1);
    }
    // QComboBox::activated comes from the user's choice and not from setCurrentIndex, so selecting
    // a row in code does not write to the project.
    connect(quality_, &QComboBox::activated, this, [this](int) { OnQualityChanged(); });
    connect(quality_, &CMoComboBox::comboHover, this,
            [this](CMoComboBox* c) { showTip(c, toolbarText("IDS_PLAYER_PROXY_TOOLTIP", "Select Playback Quality")); });
    connect(quality_, &CMoComboBox::comboLeave, this, [this] { hideTip(); });

    snapshot_ = makeButton(IdSnapshot, CSkinResources::PlayerSnapshot(),
                           toolbarText("IDS_PLAYER_BTN_SNAPSHOT", "Snapshot") + QStringLiteral(" (Shift+S)"));
    fullScreen_ = makeButton(IdFullScreen, CSkinResources::PlayerFullScreen(),
                             toolbarText("IDS_FULL_SCREEN", "Full Screen") + QStringLiteral(" (F)"));
    detach_ = makeButton(IdDetach, CSkinResources::PlayerDetach(),
                         toolbarText("IDS_PLAYER_DETACH_DISPLAY_AREA", "Detach Display Area"));
    reattach_ = makeButton(IdReattach, CSkinResources::PlayerReattach(),
                           toolbarText("IDS_PLAYER_REATTACH_DISPLAY_AREA", "Reattach Display Area"));
    reattach_->hide();

    // These depend on a document and stay off until UpdateButtons finds something to act on. Full
    // screen and detach do not, so they start enabled.
    for (CRoundButton* b : {play_, pause_, nextFrame_, previousFrame_, nextMedia_, previousMedia_, snapshot_})
        b->SetEnabledState(false);
    slider_->setEnabled(false);
}

CPlayerToolBarWnd::~CPlayerToolBarWnd()
{
    {
        // Waits for a hook that is running on another thread. Once the target is null, hooks still
        // held by the controller do nothing, so the rest can be taken down.
        std::lock_guard<std::mutex> lock(link_->mutex);
        link_->target = nullptr;
    }
    // Detaches this observer from the document, which may outlive the toolbar.
    SetDocument(nullptr);
    controller_.reset();
}

CRoundButton* CPlayerToolBarWnd::makeButton(int id, const SkinPicture* picture, const QString& tip)
{
    // The button belongs to the toolbar as its Qt parent, and its id is both the command sent to
    // OnCommand and the key Button searches by.
    auto* b = new CRoundButton(this, id);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // No caption: the text is the tooltip.
    b->SetSkin(false, stripOf(picture), CColorScheme::ButtonBack(), tip, -1);
    connect(b, &CRoundButton::clicked, this, [this](int control) { OnCommand(control); });
    // Reads the button's text on each hover, so a changed tooltip shows without connecting again.
    connect(b, &CRoundButton::roundButtonHover, this, [this](CRoundButton* button) { showTip(button, button->text()); });
    connect(b, &CRoundButton::roundButtonLeave, this, [this] { hideTip(); });
    return b;
}

void CPlayerToolBarWnd::showTip(QWidget* control, const QString& text)
{
    if (services_.tip)
        OnShowButtonTooltip(services_.tip, control, text);
}

void CPlayerToolBarWnd::hideTip()
{
    if (services_.tip)
        OnHideButtonTooltip(services_.tip);
}

// Gives null for an id without a button here, such as IdToggleProperties, which exists only as a
// command.
CRoundButton* CPlayerToolBarWnd::Button(int id) const
{
    for (CRoundButton* b : {play_, pause_, previousMedia_, nextMedia_, previousFrame_, nextFrame_, snapshot_,
                            fullScreen_, detach_, reattach_})
        if (b && b->controlId() == id)
            return b;
    return nullptr;
}

void CPlayerToolBarWnd::SetDocument(std::shared_ptr<CTDocument> document)
{
    // The same document again must not attach this observer a second time.
    if (document_ == document)
        return;
    // Detached before the pointer is replaced, since the assignment may release the last reference
    // to the old document.
    if (document_)
        document_->Detach(this);
    document_ = std::move(document);
    if (document_)
        document_->Attach(this);
}

void CPlayerToolBarWnd::SetController(std::shared_ptr<CMoEditablePreviewController> controller)
{
    controller_ = std::move(controller);
}

PreviewControllerHooks CPlayerToolBarWnd::ControllerHooks()
{
    // The hooks share ownership of the link, so it stays valid for a controller that outlives the
    // toolbar.
    std::shared_ptr<PlayerToolbarLink> link = link_;
    PreviewControllerHooks h;
    h.started = [link] { link->post([](CPlayerToolBarWnd& t) { t.OnControllerStarted(); }); };
    h.stopped = [link] { link->post([](CPlayerToolBarWnd& t) { t.OnControllerStopped(); }); };
    // The seeking flag and the seek count are read here, on the caller's
    // thread, without waiting for the toolbar.
    h.position = [link, self = this](double time, int source, int reachedEnd) {
        // Held through the whole call, which keeps the toolbar from being destroyed under it. The
        // mutex is not recursive, so OnControllerTime must not call the link's post.
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->target)
            self->OnControllerTime(time, source, reachedEnd);
    };
    return h;
}

void CPlayerToolBarWnd::OnControllerStarted()
{
    if (services_.setDisplayMode)
        services_.setDisplayMode(2);
    // Lets applyPosition through, so positions queued after this are shown.
    playing_ = true;
    play_->hide();
    pause_->show();
    play_->repaint();
    pause_->repaint();
    UpdateButtons();
}

void CPlayerToolBarWnd::OnControllerStopped()
{
    if (services_.setDisplayMode)
        services_.setDisplayMode(1);
    // From here applyPosition ignores positions. Those queued before the stop have already run,
    // because the queue keeps its order.
    playing_ = false;
    if (document_)
        document_->RebuildAlignments();
    pause_->hide();
    play_->show();
    play_->repaint();
    pause_->repaint();
    UpdateButtons();
}

void CPlayerToolBarWnd::OnControllerTime(double time, int source, int reachedEnd)
{
    // Called with the link's lock held by the hook, or on this thread.
    if (seeking_.load()) {
        platform::trace(QStringLiteral("player toolbar: a position during its own seek is dropped"));
        return;
    }
    // Taken when the position is reported, to be compared when it is applied. If this is 4 and the
    // user moves the slider before the queued call runs, the count is 5 and the position is
    // dropped.
    const unsigned generation = seekGeneration_.load();
    // Posted in every case: the queue keeps the order, so the last position
    // of a range (reachedEnd) is applied before the stopped state.
    (void)reachedEnd;
    QMetaObject::invokeMethod(
        this,
        [this, time, source, generation] {
            // Tested again on the toolbar's thread because a seek or a drag may have begun since
            // the post. Without this the slider would jump back to the old place.
            if (generation != seekGeneration_.load() || seeking_.load() || slider_->IsDragging())
                return;
            // The slider counts in the project's rate, while the service below gets the frame in
            // the viewer's rate; the two numbers differ when the rates do.
            applyPosition(frameOf(time, fps()), source);
            if (services_.playbackPosition)
                services_.playbackPosition(frameOf(time, viewerFps()));
            if (document_) {
                NotifyPlayheadMoved(*document_);
                NotifyPreviewRefresh(*document_);
            }
        },
        Qt::QueuedConnection);
}

void CPlayerToolBarWnd::applyPosition(int frame, int source)
{
    if (!playing_)
        return;
    // Source 0 refreshes the buttons but leaves the time and slider where they are.
    if (source != 0)
        SetPosition(frame);
    UpdateButtons();
}

// The fallback of 30 keeps the result above zero, so callers may divide by it.
double CPlayerToolBarWnd::fps() const
{
    const double f = GetProjectFrameRate();
    return f > 0 ? f : 30.0;
}

// The viewer's own rate when there is one, else the project's. Frame steps use it.
double CPlayerToolBarWnd::viewerFps() const
{
    if (document_ && document_->GetViewer()) {
        const double f = document_->GetViewer()->GetFrameRate();
        if (f > 0)
            return f;
    }
    return fps();
}

// No document counts as empty, and so does a range shorter than the epsilon.
bool CPlayerToolBarWnd::timelineEmpty() const
{
    return !document_ || std::abs(document_->GetEndTime() - document_->GetBeginTime()) < kPlayerToolBarEpsilon;
}

// Shows a frame counted in the project's rate, without moving the playhead or telling the
// controller: frame 45 at 30 fps reads "00:01".
void CPlayerToolBarWnd::SetPosition(int frame)
{
    time_->SetText(FormatPlayerTime(double(frame) / fps()));
    time_->repaint();
    slider_->SetPos(frame);
}

// With fromNotification the document's playhead has already moved, so only the display and the
// controller follow. Otherwise this is the origin of the move: it sets the playhead and notifies
// the others.
void CPlayerToolBarWnd::SyncToTime(double time, bool fromNotification)
{
    seeking_.store(1);
    // The flag stops positions reported during the seek; the count also voids those already
    // waiting in the queue when the flag is cleared again.
    seekGeneration_.fetch_add(1);
    if (fromNotification) {
        SetPosition(frameOf(time, fps()));
        if (!timelineEmpty() && controller_)
            controller_->SeekTo(time);
    } else if (document_) {
        document_->SetPlayheadTime(time);
        document_->RebuildAlignments();
        if (IViewer* viewer = document_->GetViewer())
            viewer->Invalidate(TRect(), true);
        if (!timelineEmpty()) {
            if (controller_)
                controller_->SeekTo(time);
            NotifyPlayheadMoved(*document_);
            NotifyPreviewRefresh(*document_);
            NotifyPlayheadTime(*document_, time);
        }
    }
    seeking_.store(0);
}

void CPlayerToolBarWnd::setState(CRoundButton* button, bool enabled)
{
    // UpdateButtons runs for every position applied during playback, so buttons whose state has
    // not changed are left alone.
    if (button->IsEnabledState() != enabled)
        button->SetEnabledState(enabled);
}

void CPlayerToolBarWnd::UpdateButtons()
{
    // Without a document all values stay 0, which turns everything off except pause.
    double t = 0, b = 0, e = 0;
    int n = 0;
    if (document_) {
        t = playhead();
        b = document_->GetBeginTime();
        e = document_->GetEndTime();
        n = DocumentQueries::GetElementCount(*document_);
    }
    // Elements are enough even when the range has no length, and a range is enough without
    // elements.
    const bool canPlay = document_ && (n > 0 || std::abs(b - e) >= kPlayerToolBarEpsilon);
    // Forward needs at least the epsilon left before the end: with the end at 10 and the playhead
    // at 9.9999999 the button is off. Backward is measured from time 0, not from the timeline's
    // beginning.
    setState(nextFrame_, document_ && e - t >= kPlayerToolBarEpsilon);
    setState(previousFrame_, document_ && t >= kPlayerToolBarEpsilon);
    setState(nextMedia_, document_ && e - t >= kPlayerToolBarEpsilon);
    setState(previousMedia_, document_ && t >= kPlayerToolBarEpsilon);
    setState(play_, canPlay);
    setState(pause_, true);
    slider_->setEnabled(canPlay);
    // Both ends of the range count as inside, with the epsilon as slack for rounding.
    setState(snapshot_, n > 0 && t >= b - kPlayerToolBarEpsilon && t <= e + kPlayerToolBarEpsilon);
    NotifyState(false);
}

// Reads the state back from the controls themselves, so it is right only after they have been
// updated. The range fields mean something only with RangeValid set.
PlayerToolbarState CPlayerToolBarWnd::CurrentState(bool withRange) const
{
    PlayerToolbarState s;
    auto flag = [&](bool on, int bit) {
        if (on)
            s.flags |= bit;
    };
    flag(previousFrame_->IsEnabledState(), PlayerToolbarState::PreviousFrame);
    flag(nextFrame_->IsEnabledState(), PlayerToolbarState::NextFrame);
    flag(play_->IsEnabledState(), PlayerToolbarState::Play);
    flag(pause_->IsEnabledState(), PlayerToolbarState::Pause);
    flag(previousMedia_->IsEnabledState(), PlayerToolbarState::PreviousMedia);
    flag(nextMedia_->IsEnabledState(), PlayerToolbarState::NextMedia);
    flag(slider_->isEnabled(), PlayerToolbarState::Slider);
    // isHidden tells which of play and pause was chosen even while the toolbar itself is not on
    // screen, when isVisible would be false for both.
    flag(!play_->isHidden(), PlayerToolbarState::PlayVisible);
    s.position = slider_->value();
    if (withRange) {
        s.flags |= PlayerToolbarState::RangeValid;
        s.rangeMinimum = slider_->minimum();
        s.rangeMaximum = slider_->maximum();
    }
    return s;
}

void CPlayerToolBarWnd::NotifyState(bool withRange)
{
    if (ObserverCount() == 0)
        return;
    PlayerToolbarState s = CurrentState(withRange);
    // Observers get the address of a local, so they must copy what they need before returning.
    CObservable::Notify(&s);
}

void CPlayerToolBarWnd::stopAndRequest(int haltPrefetch, int clearQueues, int kind, int seek)
{
    if (!controller_ || !document_)
        return;
    controller_->Stop(haltPrefetch, clearQueues);
    auto r = std::make_unique<PreviewRequest>();
    r->kind = kind;
    // Taken from the document, so whoever sends the notification must have moved the playhead
    // first, as frameStep does.
    r->time = playhead();
    r->seek = seek;
    controller_->PushRequest(std::move(r));
}

void CPlayerToolBarWnd::Notify(CObservable*, CObserverNotificationData* data)
{
    // Codes outside this block of notifications, and any that come without a document, are left
    // alone.
    if (!data || data->code < Notification::FrameForward || data->code > Notification::PlaybackQualityChanged ||
        !document_)
        return;
    const double t = playhead();
    switch (data->code) {
    case Notification::FrameForward:
        // A step forward keeps the queues and asks for no seek; the step back below clears them
        // and seeks.
        stopAndRequest(1, 0, PreviewRequestKind::ShowNextFrame, 0);
        break;
    case Notification::FrameBack:
        stopAndRequest(1, 1, PreviewRequestKind::ShowFrameAfterSeek, 1);
        break;
    case Notification::NextClipEdge:
    case Notification::PreviousClipEdge:
        stopAndRequest(1, 1, PreviewRequestKind::RenderAtTime, 1);
        break;
    case Notification::CaptionEditStarted:
    case Notification::CurrentTimeSet:
        // Passing true keeps SyncToTime from setting the playhead and sending notifications again
        // from inside one.
        SyncToTime(t, true);
        UpdateButtons();
        break;
    case Notification::TimelineChanged: {
        const double b = document_->GetBeginTime(), e = document_->GetEndTime();
        if (timelineEmpty()) {
            slider_->setRange(0, kEmptyRange);
            NotifyState(true);
            SetPosition(0);
            duration_->SetText(QStringLiteral("/") + FormatPlayerTime(0));
            time_->SetText(FormatPlayerTime(0));
        } else {
            duration_->SetText(QStringLiteral("/") + FormatPlayerTime(e - b));
            // A length of 10 s at 30 fps gives the range 0 to 300. It is set before the position,
            // so the position is placed within the new range.
            slider_->setRange(0, frameOf(e - b, fps()));
            // The range is sent here because the UpdateButtons below reports the state without it.
            NotifyState(true);
            SetPosition(frameOf(t, fps()));
        }
        // A new duration can change the width of both time fields, for instance when it passes an
        // hour, and everything to their right moves with them.
        LayoutControls();
        duration_->update();
        UpdateButtons();
        break;
    }
    case Notification::PlayheadToStart:
    case Notification::PlayheadToEnd:
        if (controller_) {
            controller_->SeekTo(t);
            SetPosition(frameOf(t, fps()));
            UpdateButtons();
        }
        break;
    case Notification::PlayheadToPlayStart:
        // Only the display follows; unlike the two cases above, no seek is sent.
        if (controller_)
            SetPosition(frameOf(t, fps()));
        break;
    case Notification::PlaybackQualityChanged:
        // A quality of 0 names no choice and leaves the box as it is.
        if (const int quality = Notification::read<Notification::Payload::PlaybackQualityChanged>(*data).quality)
            selectQualityRow(quality);
        break;
    default:
        break;
    }
}

// An id without a row changes nothing.
void CPlayerToolBarWnd::selectQualityRow(int id)
{
    for (std::size_t i = 0; i < qualityIds_.size(); ++i)
        if (qualityIds_[i] == id) {
            quality_->setCurrentIndex(int(i));
            quality_->repaint();
            return;
        }
}

double CPlayerToolBarWnd::playhead() const
{
    return document_ && document_->GetPlayheadItem() ? document_->GetPlayheadItem()->time : 0.0;
}

// Applies the same limits as UpdateButtons, so a command that does not come from a click is
// refused where the button would be off. The time is written only when there is a document.
bool CPlayerToolBarWnd::canStep(bool forward, double* t) const
{
    if (!document_)
        return false;
    *t = playhead();
    return forward ? document_->GetEndTime() - *t >= kPlayerToolBarEpsilon : *t >= kPlayerToolBarEpsilon;
}

void CPlayerToolBarWnd::frameStep(bool forward)
{
    double t = 0;
    if (!canStep(forward, &t))
        return;
    const double step = 1.0 / viewerFps();
    // A step back stops at 0: from 0.01 s at 30 fps the target would be about -0.023.
    const double target = forward ? t + step : std::max(0.0, t - step);
    // Moved before the notifications, because Notify reads the playhead for the time of its
    // request.
    document_->SetPlayheadTime(target);
    document_->RebuildAlignments();
    namespace P = Notification::Payload;
    if (forward) {
        Notification::send(*document_, P::FrameForward{});
        Notification::send(*document_, P::FrameForwardSecond{});
    } else {
        Notification::send(*document_, P::FrameBack{});
        Notification::send(*document_, P::FrameBackSecond{});
    }
    NotifyPlayheadMoved(*document_);
    SetPosition(frameOf(target, fps()));
    UpdateButtons();
}

void CPlayerToolBarWnd::OnPreviousFrame()
{
    frameStep(false);
}

void CPlayerToolBarWnd::OnNextFrame()
{
    frameStep(true);
}

// Finds the nearest point beyond the playhead in one pass, so the points need no order. With the
// playhead at 5 and points at 9, 2 and 7, forward goes to 7 and backward to 2.
void CPlayerToolBarWnd::goToPoint(bool forward, bool startsOnly)
{
    double t = 0;
    if (!canStep(forward, &t))
        return;
    bool found = false;
    double best = 0;
    for (const CAlignment& p : document_->GetAlignmentManager().Points()) {
        // Points whose element is gone are skipped; startsOnly also leaves out the ends of
        // elements.
        if (p.element.expired() || (startsOnly && !p.isBegin))
            continue;
        // A point at the playhead itself is no candidate, or repeated steps would stay in place.
        const bool candidate = forward ? p.time - t >= kPlayerToolBarEpsilon : t - p.time >= kPlayerToolBarEpsilon;
        if (!candidate)
            continue;
        // A later point replaces the best only when nearer by the epsilon,
        // so the first of equal ones stays.
        if (!found || (forward ? best - p.time >= kPlayerToolBarEpsilon : p.time - best >= kPlayerToolBarEpsilon)) {
            best = p.time;
            found = true;
        }
    }
    // With no point left in that direction the step goes to the timeline's end or to 0.
    const double target = found ? best : (forward ? document_->GetEndTime() : 0.0);
    document_->SetPlayheadTime(target);
    document_->RebuildAlignments();
    if (forward)
        NotifyPlayheadToNextClip(*document_);
    else
        NotifyPlayheadToPreviousClip(*document_);
    // Read back after the notification, so the display shows where the playhead stands even if an
    // observer moved it.
    const double now = playhead();
    SetPosition(frameOf(now, fps()));
    UpdateButtons();
}

void CPlayerToolBarWnd::GoToPreviousMedia()
{
    goToPoint(false, true);
}

void CPlayerToolBarWnd::GoToNextMedia()
{
    goToPoint(true, true);
}

// Edit points include the ends of elements, while the media steps above stop only at beginnings.
void CPlayerToolBarWnd::GoToPreviousEditPoint()
{
    goToPoint(false, false);
}

void CPlayerToolBarWnd::GoToNextEditPoint()
{
    goToPoint(true, false);
}

void CPlayerToolBarWnd::OnPositionSliderChanged(int frame)
{
    const double time = double(frame) / fps();
    // Follows the slider even without a document.
    time_->SetText(FormatPlayerTime(time));
    time_->repaint();
    // Raised before the playhead changes, so a position the controller reports meanwhile cannot
    // pull the slider back.
    seeking_.store(1);
    seekGeneration_.fetch_add(1);
    if (document_) {
        document_->SetPlayheadTime(time);
        document_->RebuildAlignments();
        if (IViewer* viewer = document_->GetViewer())
            viewer->Invalidate(TRect(), true);
        if (!timelineEmpty()) {
            if (controller_) {
                // Playback is stopped before the single frame at the new time is requested.
                controller_->Stop(1, 1);
                auto r = std::make_unique<PreviewRequest>();
                r->kind = PreviewRequestKind::RenderAtTime;
                r->time = time;
                r->seek = 1;
                controller_->PushRequest(std::move(r));
            }
            NotifyPlayheadMoved(*document_);
            NotifyPreviewRefresh(*document_);
            NotifyPlayheadTime(*document_, time);
        }
    }
    seeking_.store(0);
    NotifyState(false);
}

void CPlayerToolBarWnd::OnQualityChanged()
{
    const std::shared_ptr<CProject> project = CProject::Current();
    const int row = quality_->currentIndex();
    if (project && row >= 0 && row < int(qualityIds_.size())) {
        const ProxyChoice choice = FindProxyChoice(qualityIds_[std::size_t(row)]);
        // Choosing the current quality again must neither mark the project modified nor decode the
        // document anew.
        if (choice.id != 0 && choice.id != project->GetProxyChoice().id) {
            project->SetProxyChoice(choice);
            project->MarkModified();
            if (services_.projectModified)
                services_.projectModified();
            // Called after the project holds the new choice, so decoding can use it.
            if (services_.redecodeDocument)
                services_.redecodeDocument();
        }
    }
    // Takes the focus from the box, where the arrow keys would go on changing the quality.
    setFocus();
}

void CPlayerToolBarWnd::OnSnapshot()
{
    snapshots_.OnSnapshot(this, mapToGlobal(rect().bottomRight()));
}

void CPlayerToolBarWnd::SetDetached(bool detached)
{
    // Full screen is off while the display is detached. Detach and reattach share one place, so
    // exactly one is shown.
    fullScreen_->SetEnabledState(!detached);
    detach_->setVisible(!detached);
    reattach_->setVisible(detached);
}

void CPlayerToolBarWnd::OnCommand(int id)
{
    switch (id) {
    case IdPlay:
        // Only asks the document; the play and pause buttons swap when the controller reports that
        // it started or stopped.
        if (document_)
            document_->StartPlayback();
        break;
    case IdPause:
        if (document_)
            document_->StopPlayback();
        break;
    case IdPreviousFrame: OnPreviousFrame(); break;
    case IdNextFrame: OnNextFrame(); break;
    case IdPreviousMedia: GoToPreviousMedia(); break;
    case IdNextMedia: GoToNextMedia(); break;
    case IdSnapshot: OnSnapshot(); break;
    case IdFullScreen:
        if (services_.showFullScreen)
            services_.showFullScreen();
        break;
    case IdDetach:
        if (services_.detachDisplay)
            services_.detachDisplay();
        break;
    case IdReattach:
        if (services_.reattachDisplay)
            services_.reattachDisplay();
        break;
    case IdToggleProperties:
        // Queued with its own copy of the function, so it runs after the current handler has
        // returned.
        if (services_.toggleProperties)
            QMetaObject::invokeMethod(this, [f = services_.toggleProperties] { f(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

void CPlayerToolBarWnd::LayoutControls()
{
    const int w = width(), h = height();
    // Without a size there is nothing to place; resizeEvent lays the row out once there is one.
    if (w <= 0 || h <= 0)
        return;
    auto sx = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleYStep(v); };
    int start = 0, gap = 0;
    // From 1456 (unscaled) on, the gap before the quality box stays 202 and the spare width is
    // shared: at 1920, 864 is left and 864 * 50 / 83 puts the start at 520. The 180 covers the
    // quality box through the detach button: 80+12+24+8+24+8+24.
    if (w >= sx(180 + 674 + 202 + 250 + 150)) {
        start = (w - sx(180) - sx(674) - sx(202)) * 50 / 83;
        gap = sx(202);
    } else if (w < sx(20 + 674 + 180 + 250 + 150)) {
        start = (w - sx(20) - sx(674) - sx(180)) * 50 / 83;
        gap = sx(20);
    } else {
        start = sx(250);
        // Between the two limits the start is fixed and the gap takes up the change: 20 at a width
        // of 1274, 46 at 1300, close to 202 just below 1456. So the row does not jump at either
        // limit.
        gap = w - sx(250) - sx(674) - sx(180) - sx(150);
    }
    // Past an hour (up to the timeline's 100 hours) the times outgrow their
    // fields; the fields widen to the duration's text, taking the room from
    // the gap before the quality box while it is wider than 20.
    const QString total = duration_->GetText();
    // The time is measured by the duration without its slash, so the field already has room for
    // the longest time it will show.
    const int timeWidth = timeFieldWidth(total.mid(1));
    const int durationWidth = timeFieldWidth(total);
    // Not negative, since timeFieldWidth gives at least the scaled 55.
    const int extra = timeWidth + durationWidth - 2 * sx(55);
    // A gap of 202 with 30 extra becomes 172; one of 46 with 40 extra stops at 20 instead of 6. A
    // gap already at 20 stays.
    gap = std::max(gap - extra, std::min(gap, sx(20)));
    int x = start;
    // The space before and the width come in already scaled, the height unscaled; each call moves
    // x on, so the order of the calls is the order in the row.
    auto placeExact = [&](QWidget* c, int before, int cw, int ch) {
        x += before;
        const int height = sy(ch);
        c->setGeometry(x, (h - height) / 2, cw, height);
        x += cw;
    };
    auto place = [&](QWidget* c, int before, int cw, int ch) { placeExact(c, before, sx(cw), ch); };
    auto same = [&](QWidget* c, QWidget* like) { c->setGeometry(like->geometry()); };
    place(previousFrame_, 0, 24, 24);
    place(nextFrame_, sx(10), 24, 24);
    place(play_, sx(10), 32, 32);
    // Pause takes play's place without moving x, so swapping them shifts nothing.
    same(pause_, play_);
    place(previousMedia_, sx(10), 24, 24);
    place(nextMedia_, sx(10), 24, 24);
    place(volume_, sx(10), 24, 24);
    place(slider_, sx(22), 330, 30);
    placeExact(time_, 0, timeWidth, 11);
    placeExact(duration_, 0, durationWidth, 11);
    place(quality_, gap, 80, 24);
    place(snapshot_, sx(12), 24, 24);
    place(fullScreen_, sx(8), 24, 24);
    place(detach_, sx(8), 24, 24);
    same(reattach_, detach_);
}

void CPlayerToolBarWnd::resizeEvent(QResizeEvent*)
{
    LayoutControls();
    update();
}

void CPlayerToolBarWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), platform::colorFromColorref(CColorScheme::MainWindowBack()));
}

void CPlayerToolBarWnd::mousePressEvent(QMouseEvent*)
{
    // A click on the bare bar takes the focus, for instance away from the quality box.
    setFocus();
}
