/*
 * Turns a slider position into one height for all the document's tracks, and a button click into
 * an added track. The constructor builds both child widgets, starts the slider at the document's
 * stored height factor and ends with Layout, which needs them to exist. Slider moves and the
 * keyboard commands meet in OnTrackHeightIndex, which stores the index, changes the tracks and
 * then emits trackHeightsChanged so that listeners can lay out again. Without a document the
 * widgets still show, but neither control changes a track.
 */
#include "timeline/CTrackViewerAccessory.h"

#include "commands/CommandRunHelpers.h"
#include "commands/CommandSupport.h"
#include "commands/TrackCommands.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "model/CTDocument.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoSlider.h"
#include "uicontrols/CRoundButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QPainter>
#include <algorithm>

namespace {

QColor colour(platform::COLORREF c)
{
    return platform::colorFromColorref(c);
}

} // namespace

CTrackViewerAccessory::CTrackViewerAccessory(std::shared_ptr<CTDocument> document, CTipWindow* tip, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), tip_(tip)
{
    // Qt does not erase the background with this attribute set, so paintEvent has to cover the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    slider_ = new CMoSlider(this);
    const SkinPicture* thumb = CSkinResources::TrackSliderButtonSmall();
    const SkinPicture* bottom = CSkinResources::TrackSliderChannelBottom();
    slider_->SetSkin(CColorScheme::TrackAccessoryBack(), CSkinResources::TrackSliderChannelTop(), bottom, thumb,
                     thumb ? thumb->GetSize() : QSize(), bottom ? bottom->GetSize() : QSize(), false);
    slider_->resize(CDpiHelper::ScaleXStep(20), CDpiHelper::ScaleXStep(42));
    slider_->setRange(0, kMaximumIndex);
    if (document_)
        heightIndex_ = std::clamp(document_->GetTrackHeightFactor(), 0, kMaximumIndex);
    slider_->SetPos(heightIndex_);
    connect(slider_, &CMoSlider::sliderPosChanged, this, [this](int position) { OnTrackHeightIndex(position, false); });

    flagPicture_ = CSkinResources::SliderFlag();
    // A picture without a bitmap counts as none, so Layout and paintEvent need to test only the
    // pointer.
    if (flagPicture_ && flagPicture_->bitmap.isNull())
        flagPicture_ = nullptr;

    add_ = new CRoundButton(this, kAddTrackId);
    const QString tipText = LoadLangString(QStringLiteral("TrackViewer"), QStringLiteral("IDS_TRACK_VIEWER_ADD_TRACK"),
                                           QStringLiteral("Add a track"));
    const SkinPicture* addPicture = CSkinResources::TrackAdd();
    add_->SetSkin(false, addPicture ? addPicture->strip() : SkinStrip{}, CColorScheme::TrackAccessoryBack(), tipText,
                  -1);
    add_->setAccessibleName(QStringLiteral("Add Track"));
    connect(add_, &CRoundButton::clicked, this, [this] { OnAddTrack(); });
    // tipText is captured by value because the lambda outlives the constructor; a null tip_ means
    // no tooltip.
    connect(add_, &CRoundButton::roundButtonHover, this, [this, tipText](CRoundButton* button) {
        if (tip_)
            OnShowButtonTooltip(tip_, button, tipText);
    });
    connect(add_, &CRoundButton::roundButtonLeave, this, [this] {
        if (tip_)
            OnHideButtonTooltip(tip_);
    });
    Layout();
}

// Taller means a lower index, four steps at a time and stopped at 0: 10 gives 6, 2 gives 0, and 0
// gives -1.
int CTrackViewerAccessory::IncreasedIndex(int index)
{
    return index >= 1 ? std::max(index - 4, 0) : -1;
}

// The mirror of IncreasedIndex, stopped at kMaximumIndex: 28 gives 30, not 32, and 30 gives -1.
int CTrackViewerAccessory::DecreasedIndex(int index)
{
    return index < kMaximumIndex ? std::min(index + 4, kMaximumIndex) : -1;
}

void CTrackViewerAccessory::OnTrackHeightIndex(int index, bool moveSlider)
{
    index = std::clamp(index, 0, kMaximumIndex);
    if (document_) {
        document_->SetTrackHeightFactor(index);
        // Every track at once, outside the history: it cannot be undone.
        CCommandAdjustAllTrackHeights(document_, CommandSupport::TrackHeightAtStep(index)).Execute();
        emit trackHeightsChanged();
    }
    // A slider drag arrives here with false, so the slider is not repositioned from within its own
    // signal.
    if (moveSlider) {
        heightIndex_ = index;
        slider_->SetPos(index);
    }
}

void CTrackViewerAccessory::OnAddTrack()
{
    if (!document_)
        return;
    RunTrackAddCommand(document_, CTDocument::CreateTrack(document_, false));
}

// Places slider, flag and button from left to right, each centred vertically: in a height of 60, a
// slider 42 high lands at y = 9.
void CTrackViewerAccessory::Layout()
{
    const int h = height();
    int x = CDpiHelper::ScaleXStep(12);
    slider_->move(x, (h - slider_->height()) / 2);
    x += slider_->width() + CDpiHelper::ScaleXStep(4);
    if (flagPicture_)
        flag_ = QRect(x, (h - flagPicture_->height) / 2, flagPicture_->width, flagPicture_->height);
    const int right = flag_.isNull() ? 0 : flag_.x() + flag_.width();
    add_->setGeometry(right + CDpiHelper::ScaleXStep(12), (h - add_->GetFrameHeight()) / 2, add_->GetFrameWidth(),
                      add_->GetFrameHeight());
}

void CTrackViewerAccessory::resizeEvent(QResizeEvent*)
{
    Layout();
    update();
}

void CTrackViewerAccessory::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colour(CColorScheme::TrackAccessoryBack()));
    const QColor line = colour(CColorScheme::PaneSeparator());
    p.fillRect(0, height() - 1, width(), 1, line);
    p.fillRect(width() - 1, 0, 1, height(), line);
    if (flagPicture_)
        p.drawImage(flag_.topLeft(), flagPicture_->bitmap);
}
