// The main window and the recording region: its frame, size choices and
// size edits.
#include "recorder/CPixcapDlg.h"

#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderOptionGroups.h"
#include "uicontrols/CRoundButton.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>

namespace recorder {

// The centre decides when the frame spans two monitors: a frame at x 1800 and 400 wide has its
// centre at 1999, so it belongs to the monitor right of one 1920 wide. A centre on no screen falls
// back to the primary one, and without that to the area of all screens.
QRect CPixcapDlg::monitorOfRegion() const
{
    const QRect probe = regionWnd_ && !regionWnd_->geometry().isEmpty() ? regionWnd_->geometry() : region_;
    QScreen* screen = QGuiApplication::screenAt(probe.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : ScreensArea();
}

void CPixcapDlg::restoreRegion()
{
    // Without options the region starts as full screen.
    bool full = true;
    QRect last;
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
        COptionsGroupLock<CRecordOptions> r(holder);
        last = QRect(r->GetLastSrcX(), r->GetLastSrcY(), r->GetLastRecordWidth(), r->GetLastRecordHeight());
        full = r->GetIsFullScreen() != 0;
    }
    std::vector<QRect> monitors;
    for (QScreen* screen : QGuiApplication::screens())
        monitors.push_back(screen->geometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    const RestoredRegion restored =
        RestoreRegion(full, last, primary ? primary->geometry().size() : ScreensArea().size(), monitors);
    region_ = restored.rect;
    // Placing the frame can make it report a new size, which onRegionSized would take for the
    // user's own drag. The flag silences that; it is cleared before ChooseSize, which sets and
    // clears it itself.
    placing_ = true;
    regionWnd_->Place(PlacePresetSize(region_, region_.size(), regionWnd_->GetBounds()));
    placing_ = false;
    ChooseSize(restored.fullScreen ? int(FullScreenSize) : FindSizeKind(region_.size(), monitorOfRegion().size()));
}

void CPixcapDlg::SetRegionRect(const QRect& r)
{
    region_ = r;
    placing_ = true;
    regionWnd_->Place(r);
    placing_ = false;
    ChooseSize(CustomSize);
}

// All ways of picking a size meet here: the frame is placed, the choice is stored and the controls
// follow. A kind that is neither full screen nor a valid preset is treated as custom and keeps the
// frame's present rectangle.
void CPixcapDlg::ChooseSize(int kind)
{
    placing_ = true;
    const Edges bounds = regionWnd_->GetBounds();
    if (kind == FullScreenSize) {
        region_ = monitorOfRegion();
        regionWnd_->Place(region_);
    } else if (const QSize preset = PresetSize(kind); preset.isValid()) {
        region_ = PlacePresetSize(regionWnd_->geometry(), preset, bounds);
        regionWnd_->Place(region_);
    } else {
        kind = CustomSize;
        region_ = regionWnd_->geometry();
        regionWnd_->Place(region_);
    }
    placing_ = false;
    sizeKind_ = kind;
    // A full screen frame has nowhere to go, so its move handle is taken away.
    regionWnd_->ShowMoveHandle(kind != FullScreenSize);
    if (app_) {
        OptionsHolderRef holder = app_->GetOptions()->GetRecordOptions();
        COptionsGroupLock<CRecordOptions> r(holder);
        r->SetIsFullScreen(kind == FullScreenSize);
        r->SetDimensionSel(sizeList_->findData(kind));
    }
    syncSizeControls();
}

void CPixcapDlg::syncSizeControls()
{
    // The size now in force is the base for the next edit's ratio in onSizeEdited. The blockers
    // keep the values set here from coming back as edits by the user.
    previous_ = region_.size();
    const QSignalBlocker blockW(widthEdit_), blockH(heightEdit_), blockList(sizeList_);
    widthEdit_->setValue(region_.width());
    heightEdit_->setValue(region_.height());
    sizeList_->setCurrentIndex(sizeList_->findData(sizeKind_));
    const bool custom = sizeKind_ == CustomSize;
    widthEdit_->setEnabled(custom && state_ == Idle);
    heightEdit_->setEnabled(custom && state_ == Idle);
    lock_->setVisible(custom);
}

void CPixcapDlg::onSizeEdited(bool widthLast)
{
    EditedSize e;
    e.width = widthEdit_->value();
    e.height = heightEdit_->value();
    e.previousWidth = previous_.width();
    e.previousHeight = previous_.height();
    e.locked = lock_->IsChecked();
    // With 1280 by 720 before the edit the ratio is about 1.78. A previous height of 0 gives 0
    // instead of a division by zero.
    e.ratio = previous_.height() > 0 ? double(previous_.width()) / previous_.height() : 0;
    e.widthEditedLast = widthLast;
    const Edges b = regionWnd_->GetBounds();
    e.boundsWidth = b.width();
    e.boundsHeight = b.height();
    const QSize size = ApplyEditedSize(e);
    placing_ = true;
    region_ = PlaceEditedSize(regionWnd_->geometry(), size, b);
    regionWnd_->Place(region_);
    placing_ = false;
    // A typed size that equals a preset or the monitor switches the kind to it.
    sizeKind_ = FindSizeKind(size, monitorOfRegion().size());
    syncSizeControls();
}

void CPixcapDlg::onRegionSized()
{
    // Only a drag by the user while Idle counts; the region of a running recording must not
    // change.
    if (placing_ || state_ != Idle)
        return;
    region_ = regionWnd_->geometry();
    sizeKind_ = FindSizeKind(region_.size(), monitorOfRegion().size());
    regionWnd_->ShowMoveHandle(sizeKind_ != FullScreenSize);
    syncSizeControls();
}

} // namespace recorder
