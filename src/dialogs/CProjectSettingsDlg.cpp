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

QString text(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProjectSettingsDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CProjectSettingsDlg::CProjectSettingsDlg(Services services, QWidget* parent)
    : CCustomBaseDlg(parent), services_(std::move(services))
{
    sizeLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_CANVAS_DIMENSIONS", "Display Area Dimensions:"));
    presetCombo_ = new CMoGroupComboBox(this);
    COptionPage::SetUpPageCombo(presetCombo_);
    widthLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_DIMENSION_WIDTH", "Width:"));
    heightLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_DIMENSION_HEIGHT", "Height:"));
    for (CMoNumberEdit** edit : {&widthEdit_, &heightEdit_}) {
        *edit = new CMoNumberEdit(this);
        (*edit)->SetMode(CMoNumberEdit::WholeNumbers);
        (*edit)->SetIntRange(kSizeMin, kSizeMax, true, true);
        (*edit)->installEventFilter(this);
    }
    widthSpin_ = new CMoSpinButton(this);
    heightSpin_ = new CMoSpinButton(this);
    lock_ = new CCheckButton(this, 32780);
    if (SkinPicture* picture = CSkinResources::CanvasOptionLock())
        lock_->SetSkin(picture->strip(), CColorScheme::ButtonHoverBack(), QString(), 0);
    lock_->SetColors(0x3D362C, CColorScheme::EditToolbarBack(), CColorScheme::ButtonHoverBack(),
                     CColorScheme::ButtonHoverBack(), 0x1C1912);
    lock_->hide();
    colorLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_CANVAS_COLOR", "Color:"));
    color_ = new CMoColorPickerButton(this);
    color_->setAccessibleName(QStringLiteral("Text Color"));
    rateLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_FRAME_RATE", "Frame Rate:"));
    rateCombo_ = new CMoGroupComboBox(this);
    COptionPage::SetUpPageCombo(rateCombo_);
    apply_ = MakeOptionButton(this, text("IDS_PROJECT_SETTINGS_APPLY", "Apply"));
    cancel_ = MakeOptionButton(this, text("IDS_PROJECT_SETTINGS_CANCEL", "Cancel"));
    // The picker sits between the height edit and Apply in the tab order.
    setTabOrder(heightEdit_, color_);
    setTabOrder(color_, apply_);
    setTabOrder(apply_, cancel_);

    connect(presetCombo_, &QComboBox::activated, this, &CProjectSettingsDlg::onPresetChanged);
    connect(rateCombo_, &QComboBox::activated, this, &CProjectSettingsDlg::onRateChanged);
    connect(lock_, &CCheckButton::clicked, this, &CProjectSettingsDlg::ClickLock);
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { onSizeTyped(true); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { onSizeTyped(false); });
    connect(widthSpin_, &CMoSpinButton::deltaPos, this, &CProjectSettingsDlg::StepWidth);
    connect(heightSpin_, &CMoSpinButton::deltaPos, this, &CProjectSettingsDlg::StepHeight);
    connect(color_, &CMoColorPickerButton::colorChanging, this,
            [this](platform::COLORREF colour, CMoColorPickerButton*) { PickColor(colour); });
    connect(apply_, &QPushButton::clicked, this, &CProjectSettingsDlg::OnApply);
    connect(cancel_, &QPushButton::clicked, this, &CProjectSettingsDlg::OnCancel);
    fillLists();
    showOpeningValues();
}

void CProjectSettingsDlg::post(unsigned id, std::intptr_t wParam)
{
    if (services_.post)
        services_.post(id, wParam);
    else
        AppWindows::PostToMainWindow(id, wParam, 0);
}

void CProjectSettingsDlg::fillLists()
{
    rates_.clear();
    rateCombo_->ResetContent();
    for (const FrameRateEntry& entry : CFrameRateTable::Instance().GetEnabled()) {
        rates_.push_back({entry.flag, entry.fps});
        rateCombo_->AddItem(0, CCanvasSettingOptionDlg::RateText(entry.fps));
    }
    presets_.clear();
    presetCombo_->ResetContent();
    for (int type = 1; type <= kCustomPreset; ++type) {
        DimensionPreset preset = FindDimensionPreset(type);
        if (type == kCustomPreset) {
            preset.text = text("IDS_PROJECT_DIMENSION_CUSTOM", "Custom");
            preset.width = preset.height = 0;
        }
        presets_.push_back({type, preset.text, preset.width, preset.height});
        presetCombo_->AddItem(0, preset.text);
    }
}

void CProjectSettingsDlg::showOpeningValues()
{
    const std::shared_ptr<CProject>& p = services_.project;
    const int currentFlag = CFrameRateTable::Instance().GetCurrent().flag;
    for (size_t i = 0; i < rates_.size(); ++i)
        if (rates_[i].flag == currentFlag)
            rateCombo_->setCurrentIndex(int(i));
    size_.width = size_.lastWidth = p ? p->canvasWidth : 1920;
    size_.height = size_.lastHeight = p ? p->canvasHeight : 1080;
    int preset = kCustomPreset - 1;
    for (size_t i = 0; i + 1 < presets_.size(); ++i)
        if (presets_[i].width == size_.width && presets_[i].height == size_.height) {
            preset = int(i);
            break;
        }
    presetCombo_->setCurrentIndex(preset);
    showSizes();
    const std::uint32_t colour = p ? p->backgroundColor : 0;
    color_->SetColor(colour);
    lock_->SetChecked(p && p->lockRatio != 0);
    const bool custom = selectedPresetType() == kCustomPreset;
    setCustomControls(custom);
    if (custom && p && p->lockRatio)
        size_.LockRatio(true);
    opening_ = {size_.width, size_.height, selectedPresetType(), p ? p->lockRatio : 0, colour, currentFlag};
}

bool CProjectSettingsDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(text("IDS_PRJECT_SETTINGS_DLG_TITLE", "Project Settings"));
    resize(CDpiHelper::ScaleX(510), CDpiHelper::ScaleY(275));
    return true;
}

void CProjectSettingsDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    if (!cancel_)
        return;
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(wd), CDpiHelper::ScaleY(ht));
    };
    const int W = CDpiHelper::UnscaleXStep(width);
    place(sizeLabel_, 25, 48, 220, 24);
    place(presetCombo_, 260, 48, 200, 24);
    place(widthLabel_, 25, 82, 220, 24);
    place(widthEdit_, 260, 82, 60, 24);
    place(widthSpin_, 320, 82, 20, 24);
    place(heightLabel_, 25, 116, 220, 24);
    place(heightEdit_, 260, 116, 60, 24);
    place(heightSpin_, 320, 116, 20, 24);
    place(lock_, 344, 102, 18, 18);
    place(colorLabel_, 25, 150, 220, 24);
    place(color_, 260, 150, 80, 24);
    place(rateLabel_, 25, 186, 220, 24);
    place(rateCombo_, 260, 184, 150, 26);
    place(cancel_, W - 115, 240, 85, 22);
    place(apply_, W - 215, 240, 85, 22);
}

void CProjectSettingsDlg::paintEvent(QPaintEvent* event)
{
    CCustomBaseDlg::paintEvent(event);
    if (!lock_->isVisible())
        return;
    // The bracket from the two spins to the lock.
    QPainter painter(this);
    const QColor line = platform::colorFromColorref(0x695A49);
    auto fill = [&](int x, int y, int w, int h) {
        painter.fillRect(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(h), line);
    };
    fill(341, 94, 12, 1);
    fill(352, 94, 1, 8);
    fill(352, 120, 1, 8);
    fill(341, 128, 12, 1);
}

int CProjectSettingsDlg::selectedPresetType() const
{
    const int index = presetCombo_->currentIndex();
    return index >= 0 && index < int(presets_.size()) ? presets_[size_t(index)].type : kCustomPreset;
}

void CProjectSettingsDlg::setCustomControls(bool custom)
{
    widthEdit_->setEnabled(custom);
    heightEdit_->setEnabled(custom);
    widthSpin_->setEnabled(custom);
    heightSpin_->setEnabled(custom);
    lock_->setVisible(custom);
    update();
}

void CProjectSettingsDlg::showSizes()
{
    editReaction_ = false;
    widthEdit_->SetText(QString::number(size_.width));
    heightEdit_->SetText(QString::number(size_.height));
    editReaction_ = true;
}

bool CProjectSettingsDlg::lockApplies() const
{
    return services_.project && services_.project->lockRatio && selectedPresetType() == kCustomPreset;
}

void CProjectSettingsDlg::applyCanvasSize()
{
    CProject* p = services_.project.get();
    if (!p)
        return;
    const int index = presetCombo_->currentIndex();
    if (selectedPresetType() == kCustomPreset || index < 0) {
        p->canvasWidth = size_.width;
        p->canvasHeight = size_.height;
    } else {
        p->canvasWidth = presets_[size_t(index)].width;
        p->canvasHeight = presets_[size_t(index)].height;
    }
}

void CProjectSettingsDlg::SelectPreset(int type)
{
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].type == type) {
            presetCombo_->setCurrentIndex(int(i));
            onPresetChanged();
            return;
        }
}

void CProjectSettingsDlg::onPresetChanged()
{
    if (selectedPresetType() == kCustomPreset) {
        setCustomControls(true);
        size_.LockRatio(true);
    } else {
        const Preset& preset = presets_[size_t(presetCombo_->currentIndex())];
        size_.Set(preset.width, preset.height);
        showSizes();
        setCustomControls(false);
        size_.LockRatio(false);
    }
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
    update();
}

void CProjectSettingsDlg::SelectRate(int flag)
{
    for (size_t i = 0; i < rates_.size(); ++i)
        if (rates_[i].flag == flag) {
            rateCombo_->setCurrentIndex(int(i));
            onRateChanged();
            return;
        }
}

void CProjectSettingsDlg::onRateChanged()
{
    const int index = rateCombo_->currentIndex();
    if (index < 0 || index >= int(rates_.size()))
        return;
    const int flag = rates_[size_t(index)].flag;
    if (flag == CFrameRateTable::Instance().GetCurrent().flag)
        return;
    CFrameRateTable::Instance().SetCurrentByFlag(flag);
    post(ProjectSettingsMessage::FrameRateChanged);
}

void CProjectSettingsDlg::ClickLock()
{
    if (!lock_->isVisible() || !services_.project)
        return;
    size_.LockRatio(lock_->IsChecked());
    services_.project->lockRatio = lock_->IsChecked() ? 1 : 0;
}

void CProjectSettingsDlg::PickColor(std::uint32_t colorref)
{
    if (services_.project)
        services_.project->backgroundColor = colorref & 0x00FFFFFFu;
    post(ProjectSettingsMessage::CanvasColorChanged);
}

void CProjectSettingsDlg::updateRangeTip(QWidget* edit, bool outOfRange)
{
    ShowRangeTip(services_.tipWindow, edit, outOfRange, kSizeMin, kSizeMax);
}

void CProjectSettingsDlg::onSizeTyped(bool widthEdit)
{
    if (!editReaction_)
        return;
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    if (edit->text().isEmpty()) {
        updateRangeTip(edit, true);
        return;
    }
    bool partnerMoved = false;
    updateRangeTip(edit, size_.Typed(widthEdit, ReadDecimal(widthEdit_->text()), ReadDecimal(heightEdit_->text()),
                                     lockApplies(), &partnerMoved));
    if (partnerMoved) {
        editReaction_ = false;
        (widthEdit ? heightEdit_ : widthEdit_)->SetText(QString::number(widthEdit ? size_.height : size_.width));
        editReaction_ = true;
    }
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
}

void CProjectSettingsDlg::onSizeLeft(bool widthEdit)
{
    if (ended_)
        return;
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    size_.Left(widthEdit, ReadDecimal(edit->text()));
    showSizes();
    updateRangeTip(edit, false);
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
}

void CProjectSettingsDlg::stepSize(bool width, int delta)
{
    if (!(width ? widthSpin_ : heightSpin_)->isEnabled())
        return;
    if (!size_.Step(width, delta, lockApplies()))
        return;
    showSizes();
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
}

void CProjectSettingsDlg::OnApply()
{
    CProject* p = services_.project.get();
    ended_ = true;
    if (p) {
        applyCanvasSize();
        p->lockRatio = lock_->IsChecked() ? 1 : 0;
        p->backgroundColor = color_->GetColor() & 0x00FFFFFFu;
        const int index = rateCombo_->currentIndex();
        if (index >= 0 && index < int(rates_.size()))
            p->frameRateFlag = rates_[size_t(index)].flag;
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

bool CProjectSettingsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widthEdit_ || watched == heightEdit_) {
        const bool widthEdit = watched == widthEdit_;
        if (FilterNumberEditEvent(event, [&] { onSizeLeft(widthEdit); }))
            return true;
    }
    return CCustomBaseDlg::eventFilter(watched, event);
}

void CProjectSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the dialog by itself: it presses the focused button.
    if (IsEnterKey(event)) {
        if (apply_->hasFocus())
            OnApply();
        else if (cancel_->hasFocus())
            OnCancel();
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}
