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

bool inSizeRange(int value)
{
    return value >= CProjectSettingsDlg::kSizeMin && value <= CProjectSettingsDlg::kSizeMax;
}

int clampSize(int value)
{
    return std::clamp(value, CProjectSettingsDlg::kSizeMin, CProjectSettingsDlg::kSizeMax);
}

double ratioOf(int width, int height)
{
    return height > 0 ? double(width) / double(height) : 1.0;
}

void setUpCombo(CMoGroupComboBox* combo)
{
    combo->SetSorted(false);
    combo->SetEditReadOnly();
    combo->SetArrowImage(CSkinResources::ComboBoxArrow());
}

bool isEnterKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

int toInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

} // namespace

CProjectSettingsDlg::CProjectSettingsDlg(Services services, QWidget* parent)
    : CCustomBaseDlg(parent), services_(std::move(services))
{
    sizeLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_CANVAS_DIMENSIONS", "Display Area Dimensions:"));
    presetCombo_ = new CMoGroupComboBox(this);
    setUpCombo(presetCombo_);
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
    setUpCombo(rateCombo_);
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
    width_ = lastWidth_ = p ? p->canvasWidth : 1920;
    height_ = lastHeight_ = p ? p->canvasHeight : 1080;
    int preset = kCustomPreset - 1;
    for (size_t i = 0; i + 1 < presets_.size(); ++i)
        if (presets_[i].width == width_ && presets_[i].height == height_) {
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
        ratio_ = ratioOf(width_, height_);
    opening_ = {width_, height_, selectedPresetType(), p ? p->lockRatio : 0, colour, currentFlag};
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
    widthEdit_->SetText(QString::number(width_));
    heightEdit_->SetText(QString::number(height_));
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
        p->canvasWidth = width_;
        p->canvasHeight = height_;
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
        ratio_ = ratioOf(width_, height_);
    } else {
        const Preset& preset = presets_[size_t(presetCombo_->currentIndex())];
        width_ = lastWidth_ = preset.width;
        height_ = lastHeight_ = preset.height;
        showSizes();
        setCustomControls(false);
        ratio_ = 1.0;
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
    ratio_ = lock_->IsChecked() ? ratioOf(width_, height_) : 1.0;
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
    CTipWindow* tip = services_.tipWindow;
    if (!tip)
        return;
    if (!outOfRange) {
        HideTooltipWindow(tip);
        return;
    }
    const QString tipText = RangeTipText(kSizeMin, kSizeMax);
    if (tip->isPending()) {
        tip->SetTipText(QString(), tipText);
        tip->update();
        return;
    }
    ShowTooltipWindow(tip, edit->mapToGlobal(QPoint(edit->width(), 0)), tipText, QString(), 0, 0);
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
    width_ = ReadDecimal(widthEdit_->text());
    height_ = ReadDecimal(heightEdit_->text());
    int& value = widthEdit ? width_ : height_;
    int& partner = widthEdit ? height_ : width_;
    int& last = widthEdit ? lastWidth_ : lastHeight_;
    int& partnerLast = widthEdit ? lastHeight_ : lastWidth_;
    updateRangeTip(edit, !inSizeRange(value));
    value = clampSize(value); // the edit keeps the typed text
    if (lockApplies()) {
        partner = toInt(std::round(widthEdit ? value / ratio_ : value * ratio_));
        if (!inSizeRange(partner)) {
            partner = partnerLast;
            value = last;
        }
        editReaction_ = false;
        (widthEdit ? heightEdit_ : widthEdit_)->SetText(QString::number(partner));
        editReaction_ = true;
        partnerLast = partner;
    }
    last = value;
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
}

void CProjectSettingsDlg::onSizeLeft(bool widthEdit)
{
    if (ended_)
        return;
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    const int value = clampSize(ReadDecimal(edit->text()));
    if (widthEdit)
        width_ = lastWidth_ = value;
    else
        height_ = lastHeight_ = value;
    showSizes();
    updateRangeTip(edit, false);
    applyCanvasSize();
    post(ProjectSettingsMessage::CanvasSizeChanged);
}

void CProjectSettingsDlg::stepSize(bool width, int delta)
{
    if (!(width ? widthSpin_ : heightSpin_)->isEnabled())
        return;
    int& value = width ? width_ : height_;
    int& partner = width ? height_ : width_;
    int& last = width ? lastWidth_ : lastHeight_;
    int& partnerLast = width ? lastHeight_ : lastWidth_;
    if ((delta > 0 && value > kSizeMax - 1) || (delta < 0 && value < kSizeMin + 1))
        return;
    value = clampSize(value + delta);
    if (lockApplies()) {
        partner = toInt(width ? value / ratio_ : value * ratio_);
        if (!inSizeRange(partner)) {
            // Out of range for the partner: nothing changes.
            partner = partnerLast;
            value = last;
            return;
        }
        partnerLast = partner;
    }
    last = value;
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
        if (event->type() == QEvent::FocusOut) {
            onSizeLeft(widthEdit);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isEnterKey(key)) {
                onSizeLeft(widthEdit);
                return true;
            }
            const QString typed = key->text();
            if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
                const QChar c = typed.at(0);
                if (c < u'0' || c > u'9')
                    return true;
            }
        }
    }
    return CCustomBaseDlg::eventFilter(watched, event);
}

void CProjectSettingsDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the dialog by itself: it presses the focused button.
    if (isEnterKey(event)) {
        if (apply_->hasFocus())
            OnApply();
        else if (cancel_->hasFocus())
            OnCancel();
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}
