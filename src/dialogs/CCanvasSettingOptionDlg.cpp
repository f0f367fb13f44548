/*
 * Shows the default settings for new projects and writes them back to CCanvasOptions. The size,
 * ratio lock and frame rate belong to the CanvasSizeControls object in size_; this page places its
 * widgets and draws the bracket beside the lock, and keeps only the two media-match check boxes
 * itself. Loading and reloading both go through ShowValues, and ApplyToOptions reads the same
 * controls back.
 */
#include "dialogs/CCanvasSettingOptionDlg.h"

#include "core/CCanvasOptions.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/OptionPageControls.h"
#include "platform/Colorref.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>

namespace {

QString canvasSettingOptionText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProjectSettingsDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CCanvasSettingOptionDlg::CCanvasSettingOptionDlg(const OptionPageServices& services, QWidget* parent)
    : COptionPage(services, parent)
{
    InitControls();
    LoadFromOptions();
}

void CCanvasSettingOptionDlg::InitControls()
{
    group_ = MakeOptionGroup(this, canvasSettingOptionText("IDS_PROJECT_SETTINGS_DEFAULT", "Default Project Settings"));
    sizeLabel_ = MakeOptionLabel(this, canvasSettingOptionText("IDS_PROJECT_CANVAS_DIMENSIONS", "Display Area Dimensions:"));
    widthLabel_ = MakeOptionLabel(this, canvasSettingOptionText("IDS_PROJECT_DIMENSION_WIDTH", "Width:"));
    heightLabel_ = MakeOptionLabel(this, canvasSettingOptionText("IDS_PROJECT_DIMENSION_HEIGHT", "Height:"));
    rateLabel_ = MakeOptionLabel(this, canvasSettingOptionText("IDS_PROJECT_FRAME_RATE", "Frame Rate:"));
    // Layout, painting and loading all reach the size widgets through size_, so it has to exist
    // before any of them runs.
    size_ = new CanvasSizeControls(this, 32791, services_.tipWindow);
    showMatch_ = MakeOptionCheck(this, canvasSettingOptionText("IDS_PROJECT_SHOW_MATCH_MSGBOX",
                                            "Prompt if imported media dimensions or frame rate do not match project settings."));
    // The key is spelled so in the language files.
    alwaysMatch_ = MakeOptionCheck(this, canvasSettingOptionText("IDS_PROJECT_MATCH_DIMENSION_AND_FRRMERATE",
                                              "Always match project settings to imported media dimensions and frame rate."));
    resize(CDpiHelper::ScaleX(420), CDpiHelper::ScaleY(290));
}

// Coordinates are unscaled units, which place converts to pixels. The lock spans y 102 to 120,
// between the width row starting at 79 and the height row starting at 117. paintEvent draws to the
// same fixed coordinates, so moving these rows means moving its lines too.
void CCanvasSettingOptionDlg::Layout()
{
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
    };
    const int L = 1;
    const int R = CDpiHelper::UnscaleXStep(width());
    place(group_, L, 13, R - 2 - L, 180);
    place(sizeLabel_, 18, 43, 175, 24);
    place(size_->presetCombo(), 203, 41, 120, 26);
    place(widthLabel_, 18, 79, 175, 26);
    place(size_->widthEdit(), 203, 79, 70, 26);
    place(size_->widthSpin(), 273, 79, 20, 26);
    place(heightLabel_, 18, 117, 175, 24);
    place(size_->heightEdit(), 203, 117, 70, 24);
    place(size_->heightSpin(), 273, 117, 20, 24);
    place(size_->lockButton(), 297, 102, 18, 18);
    place(rateLabel_, 18, 155, 175, 24);
    place(size_->rateCombo(), 203, 153, 90, 26);
    place(showMatch_, L, 213, R - L, 28);
    place(alwaysMatch_, L, 247, R - L, 28);
    // The preset names ("1080p HD (1920x1080)") are wider than the box.
    WidenToContent(size_->presetCombo(), CDpiHelper::ScaleX(R - 10));
}

void CCanvasSettingOptionDlg::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CCanvasSettingOptionDlg::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the bracket ends up on top of its drawing.
    COptionPage::paintEvent(event);
    // The bracket belongs to the lock and is left out while that button is hidden.
    if (!size_->lockButton()->isVisible())
        return;
    // The bracket from the two up-downs towards the lock.
    QPainter painter(this);
    // A COLORREF keeps red in its lowest byte, so this is red 0x49, green 0x5A and blue 0x69.
    const QColor line = platform::colorFromColorref(0x695A49);
    auto fill = [&](int x, int y, int w, int h) {
        painter.fillRect(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(h), line);
    };
    fill(298, 85, 8, 1);
    // The upright runs from y 86 to 134 at x 305, joining the two short arms. It passes behind the
    // lock button, since child widgets are painted over their parent.
    fill(305, 86, 1, 48);
    fill(298, 134, 8, 1);
}

void CCanvasSettingOptionDlg::LoadFromOptions()
{
    ShowValues(true);
}

// Shows the stored values again without refilling the lists. The ratio is unlocked before the new
// size goes in, and lastWidth and lastHeight are carried across, so they end up as they were
// before the reload.
void CCanvasSettingOptionDlg::ReloadFromOptions()
{
    size_->size().LockRatio(false);
    const int keepWidth = size_->size().lastWidth;
    const int keepHeight = size_->size().lastHeight;
    ShowValues(false);
    size_->size().lastWidth = keepWidth;
    size_->size().lastHeight = keepHeight;
    // The bracket is painted by the page itself and not by a child widget, so the page asks for
    // its own repaint.
    update();
}

// Without an option group the controls and lists are left untouched.
void CCanvasSettingOptionDlg::ShowValues(bool rebuildLists)
{
    COptionsGroupLock<CCanvasOptions> group(services_.options ? services_.options->GetCanvasOptions() : nullptr);
    CCanvasOptions* c = group.Get();
    if (!c)
        return;
    // The lists have to be filled before a rate or size can be selected in them, and the layout is
    // run again because the preset box's width depends on its entries.
    if (rebuildLists) {
        size_->FillLists();
        // The box follows its longest name.
        Layout();
    }
    size_->SelectRateFlag(c->frameRate);
    showMatch_->setChecked(c->showMatchMsgBox != 0);
    alwaysMatch_->setChecked(c->alwaysMatchMedia != 0);
    // The page never shows, nor writes back, a size outside the limits.
    size_->ShowSize(CanvasSizeEdits::Clamp(c->width), CanvasSizeEdits::Clamp(c->height), c->lockRatio != 0);
}

// Writes the controls into the option group, or does nothing if there is none.
void CCanvasSettingOptionDlg::ApplyToOptions()
{
    COptionsGroupLock<CCanvasOptions> group(services_.options ? services_.options->GetCanvasOptions() : nullptr);
    CCanvasOptions* c = group.Get();
    if (!c)
        return;
    // A flag of 0 is not stored; the group then keeps its earlier frame rate.
    if (const int rate = size_->selectedRateFlag())
        c->frameRate = rate;
    const QSize chosen = size_->chosenSize();
    c->width = chosen.width();
    c->height = chosen.height();
    c->lockRatio = size_->lockChecked() ? 1 : 0;
    c->showMatchMsgBox = showMatch_->isChecked() ? 1 : 0;
    c->alwaysMatchMedia = alwaysMatch_->isChecked() ? 1 : 0;
}

void CCanvasSettingOptionDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter inside the page never closes the dialog.
    if (IsEnterKey(event)) {
        // Accepting the event keeps it from travelling on to the parent widget. Unlike on the
        // Advanced page, Enter does not toggle a check box here.
        event->accept();
        return;
    }
    COptionPage::keyPressEvent(event);
}
