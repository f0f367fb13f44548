/*
 * Builds the bar's child controls, lays them out by hand and turns clicks and slider moves into
 * signals for its owner. Button clicks and outside callers share OnCommand, which swaps the
 * visible button of a pair before it signals. The slide changes the bar's own geometry, which runs
 * the layout again through resizeEvent. SetSlideOffset must come before AnimateSlideTo, while the
 * bar is at its resting place, because it records the bottom edge that the slide holds fixed.
 */
#include "composition/CPreviewToolbar.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSlider.h"
#include "composition/CPreviewProgress.h"
#include "composition/CPreviewStatic.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>

namespace {

int sx(int v)
{
    return CDpiHelper::ScaleXStep(v);
}

int sy(int v)
{
    return CDpiHelper::ScaleYStep(v);
}

} // namespace

QString CPreviewToolbar::FormatTime(double t)
{
    // Each part is cut, not rounded: 3725.9 gives 1 hour, the remaining 125.9 seconds give 2
    // minutes, and 5.9 is left as 5, shown as 1:02:05.
    const int h = int(t / 3600);
    const int m = int((t - 3600.0 * h) / 60);
    const int s = int(t - 60.0 * m - 3600.0 * h);
    char text[32];
    std::snprintf(text, sizeof text, "%01d:%02d:%02d", h, m, s);
    return QString::fromLatin1(text);
}

// The text is built from the parameter because durationText_ is declared, and so initialised,
// before duration_.
CPreviewToolbar::CPreviewToolbar(double duration, QWidget* parent)
    : QWidget(parent), durationText_(QStringLiteral("/") + FormatTime(duration)), duration_(duration)
{
    setObjectName(QStringLiteral("PreviewToolbar"));
    play_ = makeButton(IdPlay, CSkinResources::PreviewPlay(), QStringLiteral("Play"));
    pause_ = makeButton(IdPause, CSkinResources::PreviewPause(), QStringLiteral("Pause"));
    pause_->hide();
    fullScreen_ = makeButton(IdFullScreen, CSkinResources::PreviewFullScreen(), QStringLiteral("FullScreen"));
    exitFullScreen_ =
        makeButton(IdExitFullScreen, CSkinResources::PreviewExitFullScreen(), QStringLiteral("ExitFullScreen"));
    exitFullScreen_->hide();

    slider_ = new CPreviewProgress(this);
    slider_->setObjectName(QStringLiteral("seekSlider"));
    {
        const SkinPicture* head = CSkinResources::PreviewSliderHead();
        const SkinPicture* left = CSkinResources::PreviewSliderLeft();
        const SkinPicture* right = CSkinResources::PreviewSliderRight();
        // A missing skin picture becomes an empty image, and below an empty size, instead of a
        // null access.
        auto picture = [](const SkinPicture* p) { return p ? p->bitmap : QImage(); };
        // The bar stretches the pictures between their caps itself.
        slider_->SetSkin(CColorScheme::CaptionBarBack(), picture(left), picture(right), picture(head),
                         head ? head->GetSize() : QSize(), left ? left->GetSize() : QSize(), true);
    }
    slider_->setRange(0, 100);
    slider_->SetPos(0);
    connect(slider_, &CMoProgress::progressPosChanged, this, [this](int frame) { emit seekRequested(frame); });

    time_ = new CPreviewStatic(this);
    time_->setObjectName(QStringLiteral("time"));
    time_->SetText(FormatTime(0));
    time_->SetFont(&CSkinResources::FontTahoma15());
    time_->SetBackColor(CColorScheme::CaptionBarBack());
    time_->SetTextColor(CColorScheme::Entry(81));

    // The whole bar's translucency in full screen, also as a child over the video.
    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(1.0);
    // Disabled outside full screen, so that ordinary painting does not go through the effect.
    opacity_->setEnabled(false);
    setGraphicsEffect(opacity_);
}

CPreviewToolbar::~CPreviewToolbar() = default;

CRoundButton* CPreviewToolbar::makeButton(int id, const SkinPicture* picture, const QString& name)
{
    auto* b = new CRoundButton(this, id);
    b->setObjectName(name);
    b->setWindowTitle(name);
    b->SetSkin(false, picture ? picture->strip() : SkinStrip{}, CColorScheme::CaptionBarBack(), QString(), -1);
    connect(b, &CRoundButton::clicked, this, [this](int control) { OnCommand(control); });
    return b;
}

CRoundButton* CPreviewToolbar::Button(int id) const
{
    // The slider and the time field are not buttons, so their ids give null, as does an unknown
    // id.
    for (CRoundButton* b : {play_, pause_, fullScreen_, exitFullScreen_})
        if (b->controlId() == id)
            return b;
    return nullptr;
}

void CPreviewToolbar::SetTimeText(double seconds)
{
    // SetText only stores the string; Refresh is what puts it on the screen.
    time_->SetText(FormatTime(seconds));
    time_->Refresh();
}

void CPreviewToolbar::EnableAll(bool enabled)
{
    for (CRoundButton* b : {play_, pause_, fullScreen_, exitFullScreen_})
        b->SetEnabledState(enabled);
    slider_->setEnabled(enabled);
}

bool CPreviewToolbar::IsAtEnd() const
{
    // The last frame but one counts as the end too: with a range of 0 to 100, both 99 and 100
    // pass.
    return slider_->value() + 1 >= slider_->maximum();
}

void CPreviewToolbar::OnCommand(int id)
{
    switch (id) {
    case IdPlay:
        play_->hide();
        pause_->show();
        emit playRequested();
        break;
    case IdPause:
        pause_->hide();
        play_->show();
        emit pauseRequested();
        break;
    case IdFullScreen:
        fullScreenLook_ = true;
        fullScreen_->hide();
        exitFullScreen_->show();
        // Queued, so that the click or key handler can return before the owner starts to change
        // the window.
        QMetaObject::invokeMethod(this, [this] { emit fullScreenRequested(); }, Qt::QueuedConnection);
        break;
    case IdExitFullScreen:
        fullScreenLook_ = false;
        exitFullScreen_->hide();
        fullScreen_->show();
        QMetaObject::invokeMethod(this, [this] { emit exitFullScreenRequested(); }, Qt::QueuedConnection);
        break;
    default: break;
    }
}

void CPreviewToolbar::setBacks(unsigned colour)
{
    for (CRoundButton* b : {play_, pause_, fullScreen_, exitFullScreen_}) {
        b->SetBackColor(colour);
        b->update();
    }
    // This only stores the colour; SetFullScreenLook asks the time field to repaint afterwards.
    time_->SetBackColor(colour);
}

void CPreviewToolbar::SetFullScreenLook(bool on)
{
    fullScreenLook_ = on;
    setBacks(on ? 0u : CColorScheme::CaptionBarBack());
    slider_->update();
    time_->update();
    // Opaque where nothing can be blended, which is allowed.
    opacity_->setOpacity(on ? double(kFullScreenAlpha) / 255.0 : 1.0);
    // An alpha of 125 out of 255 gives about 0.49; the effect is switched off again when the look
    // ends.
    opacity_->setEnabled(on);
    if (isWindow())
        setWindowOpacity(on ? double(kFullScreenAlpha) / 255.0 : 1.0);
    update();
}

void CPreviewToolbar::SetSlideOffset(int pixels)
{
    if (slide_) {
        slide_->stop();
        // Deleting the animation clears the QPointer, so the next AnimateSlideTo makes and
        // connects a new one.
        delete slide_;
    }
    offset_ = std::clamp(pixels, 0, 1000);
    // QRect::bottom is the top plus the height minus one; the added 1 gives the edge itself.
    slideBottom_ = geometry().bottom() + 1;
}

void CPreviewToolbar::AnimateSlideTo(int pixels)
{
    if (!slide_) {
        slide_ = new QVariantAnimation(this);
        connect(slide_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { applySlide(value.toInt()); });
    }
    slide_->stop();
    slide_->setDuration(kSlideMs);
    slide_->setEasingCurve(QEasingCurve::InQuad);
    // Starting from the current offset lets an interrupted slide turn back without a jump.
    slide_->setStartValue(offset_);
    slide_->setEndValue(pixels);
    slide_->start();
}

void CPreviewToolbar::applySlide(int pixels)
{
    offset_ = pixels;
    const int full = sy(kHeight);
    // With a full height of 50 and the edge at 600, an offset of 20 gives a top of 570 and a
    // height of 30. At 50 the height is 0 and LayoutControls returns early.
    const int v = std::clamp(pixels, 0, full);
    // The bottom edge stays; the bar shrinks downwards.
    setGeometry(x(), slideBottom_ + v - full, width(), full - v);
    repaint();
}

void CPreviewToolbar::LayoutControls()
{
    const int w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    const int button = sx(60);
    play_->setGeometry(0, 0, button, h);
    pause_->setGeometry(play_->geometry());
    fullScreen_->setGeometry(w - button, 0, button, h);
    exitFullScreen_->setGeometry(fullScreen_->geometry());
    const int sliderLeft = button + sx(5) + sx(1);
    // Wider fields take their room from the slider.
    const int wider = fieldWidth() - sx(60);
    // The extra width counts twice because the time and the duration fields each grow by it. At a
    // scale of 1, with a bar 800 wide and 10 extra pixels, the time runs from 599 to 669, where
    // the duration begins.
    slider_->setGeometry(sliderLeft, 0, (w - button) - sx(1) - sx(110) - button - sx(5) - sx(1) - 2 * wider, h);
    time_->setGeometry(w - button - sx(1) - sx(120) - 2 * wider, (h - sy(10)) / 2, fieldWidth(), sy(10));
}

int CPreviewToolbar::fieldWidth() const
{
    // The time never has more digits than the duration.
    const QFontMetrics metrics(CSkinResources::FontTahoma15());
    // The slash in front of the duration is measured too, so the time, which is drawn without it,
    // has room to spare.
    return std::max(sx(60), metrics.horizontalAdvance(durationText_) + sx(2));
}

QRect CPreviewToolbar::DurationRect() const
{
    const int field = fieldWidth();
    return QRect(width() - sx(60) - field - sx(1), (height() - sy(10)) / 2, field, sy(10));
}

void CPreviewToolbar::resizeEvent(QResizeEvent*)
{
    LayoutControls();
    update();
}

void CPreviewToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    p.fillRect(rect(), fullScreenLook_ ? QColor(Qt::black) : platform::colorFromColorref(CColorScheme::CaptionBarBack()));
    const QColor separator = platform::colorFromColorref(CColorScheme::Entry(79));
    p.fillRect(sx(60), 0, sx(1), sy(50), separator);
    p.fillRect(w - sx(60) - sx(1), 0, sx(1), sy(50), separator);
    p.setFont(CSkinResources::FontTahoma15());
    p.setPen(platform::colorFromColorref(CColorScheme::Entry(82)));
    const QRect durationRect = DurationRect();
    p.drawText(durationRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(durationText_, Qt::ElideRight, durationRect.width()));
}
