/*
 * Edits the project's canvas size, ratio lock, background colour and frame rate with immediate
 * effect. Each change goes straight into the project or the shared frame rate table, and all but
 * the lock also post a message. The values found at opening are kept in opening_: Apply compares
 * with them to decide whether the project was modified, Cancel writes them back. Both set ended_
 * before closing, which stops late size changes from reaching the project.
 */
#include "dialogs/CProjectSettingsDlg.h"

#include "core/AppWindows.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CCanvasSettingOptionDlg.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/COptionPage.h"
#include "dialogs/OptionPageControls.h"
#include "document/CProject.h"
#include "platform/Colorref.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoColorPickerButton.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

QString projectSettingsText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProjectSettingsDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CProjectSettingsDlg::CProjectSettingsDlg(Services services, QWidget* parent)
    : CCustomBaseDlg(parent), services_(std::move(services))
{
    sizeLabel_ = MakeOptionLabel(this, projectSettingsText("IDS_PROJECT_CANVAS_DIMENSIONS", "Display Area Dimensions:"));
    widthLabel_ = MakeOptionLabel(this, projectSettingsText("IDS_PROJECT_DIMENSION_WIDTH", "Width:"));
    heightLabel_ = MakeOptionLabel(this, projectSettingsText("IDS_PROJECT_DIMENSION_HEIGHT", "Height:"));
    colorLabel_ = MakeOptionLabel(this, projectSettingsText("IDS_PROJECT_CANVAS_COLOR", "Color:"));
    rateLabel_ = MakeOptionLabel(this, projectSettingsText("IDS_PROJECT_FRAME_RATE", "Frame Rate:"));
    size_ = new CanvasSizeControls(this, 32780, services_.tipWindow);
    color_ = new CMoColorPickerButton(this);
    color_->setAccessibleName(QStringLiteral("Text Color"));
    apply_ = MakeOptionButton(this, projectSettingsText("IDS_PROJECT_SETTINGS_APPLY", "Apply"));
    cancel_ = MakeOptionButton(this, projectSettingsText("IDS_PROJECT_SETTINGS_CANCEL", "Cancel"));
    // The picker sits between the height edit and Apply in the tab order.
    setTabOrder(size_->heightEdit(), color_);
    setTabOrder(color_, apply_);
    setTabOrder(apply_, cancel_);

    connect(size_, &CanvasSizeControls::sizeChanged, this, &CProjectSettingsDlg::onSizeChanged);
    connect(size_, &CanvasSizeControls::lockChanged, this, [this](bool locked) {
        if (services_.project)
            services_.project->lockRatio = locked ? 1 : 0;
    });
    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex(), so
    // filling the list and selecting the opening rate do not come through here.
    connect(size_->rateCombo(), &QComboBox::activated, this, &CProjectSettingsDlg::onRateChanged);
    connect(color_, &CMoColorPickerButton::colorChanging, this,
            [this](platform::COLORREF colour, CMoColorPickerButton*) { PickColor(colour); });
    connect(apply_, &QPushButton::clicked, this, &CProjectSettingsDlg::OnApply);
    connect(cancel_, &QPushButton::clicked, this, &CProjectSettingsDlg::OnCancel);
    // The lists are filled first so that the opening values have entries to be selected from.
    size_->FillLists();
    showOpeningValues();
}

void CProjectSettingsDlg::post(unsigned id, std::intptr_t wParam)
{
    if (services_.post)
        services_.post(id, wParam);
    else
        AppWindows::PostToMainWindow(id, wParam, 0);
}

// Shows the project's values, or 1920 by 1080, unlocked, with colour 0 when there is no project.
// The rate comes from the shared table, not from the project.
void CProjectSettingsDlg::showOpeningValues()
{
    const std::shared_ptr<CProject>& p = services_.project;
    const int currentFlag = CFrameRateTable::Instance().GetCurrent().flag;
    size_->SelectRateFlag(currentFlag);
    size_->ShowSize(p ? p->canvasWidth : 1920, p ? p->canvasHeight : 1080, p && p->lockRatio != 0);
    const std::uint32_t colour = p ? p->backgroundColor : 0;
    color_->SetColor(colour);
    // Taken after the controls are set, because the size and preset are read back from the dialog.
    // This must happen before the first edit, as the project itself changes while the dialog is
    // open.
    opening_ = {dialogWidth(), dialogHeight(), selectedPresetType(), p ? p->lockRatio : 0, colour, currentFlag};
}

bool CProjectSettingsDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(projectSettingsText("IDS_PRJECT_SETTINGS_DLG_TITLE", "Project Settings"));
    resize(CDpiHelper::ScaleX(510), CDpiHelper::ScaleY(275));
    return true;
}

void CProjectSettingsDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // cancel_ is the last control the constructor creates, so once it is set the others placed
    // below exist too.
    if (!cancel_)
        return;
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(wd), CDpiHelper::ScaleY(ht));
    };
    // The layout works in unscaled units, and only the two buttons follow the right edge. At a
    // width of 510 Cancel spans 395 to 480 and Apply 295 to 380.
    const int W = CDpiHelper::UnscaleXStep(width);
    place(sizeLabel_, 25, 48, 220, 24);
    place(size_->presetCombo(), 260, 48, 200, 24);
    place(widthLabel_, 25, 82, 220, 24);
    place(size_->widthEdit(), 260, 82, 60, 24);
    place(size_->widthSpin(), 320, 82, 20, 24);
    place(heightLabel_, 25, 116, 220, 24);
    place(size_->heightEdit(), 260, 116, 60, 24);
    place(size_->heightSpin(), 320, 116, 20, 24);
    place(size_->lockButton(), 344, 102, 18, 18);
    place(colorLabel_, 25, 150, 220, 24);
    place(color_, 260, 150, 80, 24);
    place(rateLabel_, 25, 186, 220, 24);
    place(size_->rateCombo(), 260, 184, 150, 26);
    place(cancel_, W - 115, 240, 85, 22);
    place(apply_, W - 215, 240, 85, 22);
}

void CProjectSettingsDlg::paintEvent(QPaintEvent* event)
{
    CCustomBaseDlg::paintEvent(event);
    if (!size_->lockButton()->isVisible())
        return;
    // The bracket from the two spins to the lock.
    QPainter painter(this);
    // A COLORREF holds red in its lowest byte, so this is red 0x49, green 0x5A, blue 0x69.
    const QColor line = platform::colorFromColorref(0x695A49);
    auto fill = [&](int x, int y, int w, int h) {
        painter.fillRect(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(h), line);
    };
    // Uses the coordinates of OnSize: 94 and 128 are the middles of the two spins (82 + 12 and 116
    // + 12), and the uprights stop at the lock's top, 102, and bottom, 102 + 18 = 120. Moving a
    // control there means moving these too.
    fill(341, 94, 12, 1);
    fill(352, 94, 1, 8);
    fill(352, 120, 1, 8);
    fill(341, 128, 12, 1);
}

void CProjectSettingsDlg::applyCanvasSize()
{
    CProject* p = services_.project.get();
    if (!p)
        return;
    const QSize chosen = size_->chosenSize();
    p->canvasWidth = chosen.width();
    p->canvasHeight = chosen.height();
}

void CProjectSettingsDlg::onSizeChanged()
{
    // A focus change after Apply or Cancel leaves the project alone.
    if (ended_)
        return;
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
}

// Selects a rate from code. It calls onRateChanged() itself because setCurrentIndex() does not
// emit activated; a flag not in the list changes nothing.
void CProjectSettingsDlg::SelectRate(int flag)
{
    for (size_t i = 0; i < rates().size(); ++i)
        if (rates()[i].flag == flag) {
            size_->rateCombo()->setCurrentIndex(int(i));
            onRateChanged();
            return;
        }
}

void CProjectSettingsDlg::onRateChanged()
{
    const int flag = size_->selectedRateFlag();
    // 0 counts as no selection, and choosing the current rate again posts nothing.
    if (flag == 0 || flag == CFrameRateTable::Instance().GetCurrent().flag)
        return;
    CFrameRateTable::Instance().SetCurrentByFlag(flag);
    post(ProjectSettingsMessage::FrameRateChanged);
}

void CProjectSettingsDlg::PickColor(std::uint32_t colorref)
{
    // Keeps the three colour bytes and drops the top one: 0xFF112233 is stored as 0x00112233.
    if (services_.project)
        services_.project->backgroundColor = colorref & 0x00FFFFFFu;
    post(ProjectSettingsMessage::CanvasColorChanged);
}

// Writes the values once more from the controls, then settles the modified mark. The frame rate
// flag enters the project only here; until then a new rate lives in the shared table.
void CProjectSettingsDlg::OnApply()
{
    CProject* p = services_.project.get();
    ended_ = true;
    if (p) {
        applyCanvasSize();
        p->lockRatio = size_->lockChecked() ? 1 : 0;
        p->backgroundColor = color_->GetColor() & 0x00FFFFFFu;
        if (const int flag = size_->selectedRateFlag())
            p->frameRateFlag = flag;
        // Compares with opening_ because the project already holds the live edits. Going from 1920
        // by 1080 to 1280 by 720 sets modified to 1 and posts 1; with nothing changed the message
        // carries 0. A project already modified keeps its mark and no message is posted.
        if (p->modified == 0) {
            const bool changed = p->canvasWidth != opening_.width || p->canvasHeight != opening_.height
                || p->lockRatio != opening_.lockRatio || p->backgroundColor != opening_.color
                || p->frameRateFlag != opening_.frameRateFlag;
            if (changed) {
                p->modified = 1;
                p->untouched = false;
            }
            post(platform::msg::WM_PROJECT_MODIFIED, p->modified);
        }
    }
    done(QDialog::Accepted);
}

// Undoes the live edits from opening_. The project's frameRateFlag needs no restoring, since only
// OnApply writes it; the rate goes back into the shared table, also without a project.
void CProjectSettingsDlg::OnCancel()
{
    ended_ = true;
    if (CProject* p = services_.project.get()) {
        p->canvasWidth = opening_.width;
        p->canvasHeight = opening_.height;
        p->lockRatio = opening_.lockRatio;
        p->backgroundColor = opening_.color;
    }
    CFrameRateTable::Instance().SetCurrentByFlag(opening_.frameRateFlag);
    done(QDialog::Rejected);
}

void CProjectSettingsDlg::reject()
{
    // The close button and Escape end as Cancel does.
    OnCancel();
}

void CProjectSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the dialog by itself: it presses the focused button.
    if (IsEnterKey(event)) {
        if (apply_->hasFocus())
            OnApply();
        else if (cancel_->hasFocus())
            OnCancel();
        // Accepted even when neither button has the focus, so that the key does not travel on to
        // the base class.
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}
