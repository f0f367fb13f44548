#include "dialogs/CCanvasSettingOptionDlg.h"

#include "core/CCanvasOptions.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/OptionPageControls.h"
#include "document/CProject.h"
#include "platform/Colorref.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

QString text(const char* key, const char* english)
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

QString CCanvasSettingOptionDlg::RateText(double fps)
{
    if (fps == std::floor(fps))
        return QStringLiteral("%1 fps").arg(int(fps));
    return QStringLiteral("%1 fps").arg(QString::number(fps, 'f', 2));
}

void CCanvasSettingOptionDlg::InitControls()
{
    group_ = MakeOptionGroup(this, text("IDS_PROJECT_SETTINGS_DEFAULT", "Default Project Settings"));
    sizeLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_CANVAS_DIMENSIONS", "Display Area Dimensions:"));
    presetCombo_ = new CMoGroupComboBox(this);
    SetUpPageCombo(presetCombo_);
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
    lock_ = new CCheckButton(this, 32791);
    if (SkinPicture* picture = CSkinResources::CanvasOptionLock())
        lock_->SetSkin(picture->strip(), CColorScheme::ButtonHoverBack(), QString(), 0);
    lock_->SetColors(0x3D362C, CColorScheme::EditToolbarBack(), CColorScheme::ButtonHoverBack(),
                     CColorScheme::ButtonHoverBack(), 0x1C1912);
    lock_->hide();
    rateLabel_ = MakeOptionLabel(this, text("IDS_PROJECT_FRAME_RATE", "Frame Rate:"));
    rateCombo_ = new CMoGroupComboBox(this);
    SetUpPageCombo(rateCombo_);
    showMatch_ = MakeOptionCheck(this, text("IDS_PROJECT_SHOW_MATCH_MSGBOX",
                                            "Prompt if imported media dimensions or frame rate do not match project settings."));
    // The key is spelled so in the language files.
    alwaysMatch_ = MakeOptionCheck(this, text("IDS_PROJECT_MATCH_DIMENSION_AND_FRRMERATE",
                                              "Always match project settings to imported media dimensions and frame rate."));

    connect(presetCombo_, &QComboBox::activated, this, &CCanvasSettingOptionDlg::OnPresetChanged);
    connect(lock_, &CCheckButton::clicked, this, &CCanvasSettingOptionDlg::ClickLock);
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(true); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { OnSizeTyped(false); });
    connect(widthSpin_, &CMoSpinButton::deltaPos, this, &CCanvasSettingOptionDlg::StepWidth);
    connect(heightSpin_, &CMoSpinButton::deltaPos, this, &CCanvasSettingOptionDlg::StepHeight);
    resize(CDpiHelper::ScaleX(420), CDpiHelper::ScaleY(290));
}

void CCanvasSettingOptionDlg::Layout()
{
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
    };
    const int L = 1;
    const int R = CDpiHelper::UnscaleXStep(width());
    place(group_, L, 13, R - 2 - L, 180);
    place(sizeLabel_, 18, 43, 175, 24);
    place(presetCombo_, 203, 41, 120, 26);
    place(widthLabel_, 18, 79, 175, 26);
    place(widthEdit_, 203, 79, 70, 26);
    place(widthSpin_, 273, 79, 20, 26);
    place(heightLabel_, 18, 117, 175, 24);
    place(heightEdit_, 203, 117, 70, 24);
    place(heightSpin_, 273, 117, 20, 24);
    place(lock_, 297, 102, 18, 18);
    place(rateLabel_, 18, 155, 175, 24);
    place(rateCombo_, 203, 153, 90, 26);
    place(showMatch_, L, 213, R - L, 28);
    place(alwaysMatch_, L, 247, R - L, 28);
    // The preset names ("1080p HD (1920x1080)") are wider than the box.
    WidenToContent(presetCombo_, CDpiHelper::ScaleX(R - 10));
}

void CCanvasSettingOptionDlg::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CCanvasSettingOptionDlg::paintEvent(QPaintEvent* event)
{
    COptionPage::paintEvent(event);
    if (!lock_->isVisible())
        return;
    // The bracket from the two up-downs towards the lock.
    QPainter painter(this);
    const QColor line = platform::colorFromColorref(0x695A49);
    auto fill = [&](int x, int y, int w, int h) {
        painter.fillRect(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(w), CDpiHelper::ScaleY(h), line);
    };
    fill(298, 85, 8, 1);
    fill(305, 86, 1, 48);
    fill(298, 134, 8, 1);
}

void CCanvasSettingOptionDlg::LoadFromOptions()
{
    ShowValues(true);
}

void CCanvasSettingOptionDlg::ReloadFromOptions()
{
    size_.LockRatio(false);
    const int keepWidth = size_.lastWidth;
    const int keepHeight = size_.lastHeight;
    ShowValues(false);
    size_.lastWidth = keepWidth;
    size_.lastHeight = keepHeight;
    update();
}

void CCanvasSettingOptionDlg::ShowValues(bool rebuildLists)
{
    COptionsGroupLock<CCanvasOptions> group(services_.options ? services_.options->GetCanvasOptions() : nullptr);
    CCanvasOptions* c = group.Get();
    if (!c)
        return;
    if (rebuildLists) {
        rates_.clear();
        rateCombo_->ResetContent();
        for (const FrameRateEntry& entry : CFrameRateTable::Instance().GetEnabled()) {
            rates_.push_back({entry.flag, entry.fps});
            rateCombo_->AddItem(0, RateText(entry.fps));
        }
        presets_.clear();
        presetCombo_->ResetContent();
        for (int id = 1; id <= kCustomPreset; ++id) {
            DimensionPreset preset = FindDimensionPreset(id);
            if (id == kCustomPreset)
                preset.text = text("IDS_PROJECT_DIMENSION_CUSTOM", "Custom");
            presets_.push_back({id, preset.text, preset.width, preset.height});
            presetCombo_->AddItem(0, preset.text);
        }
        // The box follows its longest name.
        Layout();
    }
    int rate = 0;
    for (size_t i = 0; i < rates_.size(); ++i)
        if (rates_[i].flag == c->frameRate) {
            rate = int(i);
            break;
        }
    rateCombo_->setCurrentIndex(rates_.empty() ? -1 : rate);

    size_.width = c->width;
    size_.height = c->height;
    int preset = kCustomPreset - 1;
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].width == size_.width && presets_[i].height == size_.height) {
            preset = int(i);
            break;
        }
    presetCombo_->setCurrentIndex(preset);
    size_.lastWidth = size_.width;
    size_.lastHeight = size_.height;

    showMatch_->setChecked(c->showMatchMsgBox != 0);
    alwaysMatch_->setChecked(c->alwaysMatchMedia != 0);
    ShowSizes();
    lock_->SetChecked(c->lockRatio != 0);
    const bool custom = selectedPresetId() == kCustomPreset;
    SetCustomControls(custom);
    if (custom && c->lockRatio)
        size_.LockRatio(true);
}

int CCanvasSettingOptionDlg::selectedPresetId() const
{
    const int index = presetCombo_->currentIndex();
    return index >= 0 && index < int(presets_.size()) ? presets_[size_t(index)].id : kCustomPreset;
}

void CCanvasSettingOptionDlg::SetCustomControls(bool custom)
{
    widthEdit_->setEnabled(custom);
    heightEdit_->setEnabled(custom);
    widthSpin_->setEnabled(custom);
    heightSpin_->setEnabled(custom);
    lock_->setVisible(custom);
    update();
}

void CCanvasSettingOptionDlg::ShowSizes()
{
    editReaction_ = false;
    widthEdit_->SetText(QString::number(size_.width));
    heightEdit_->SetText(QString::number(size_.height));
    editReaction_ = true;
}

void CCanvasSettingOptionDlg::SelectPreset(int id)
{
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].id == id) {
            presetCombo_->setCurrentIndex(int(i));
            OnPresetChanged();
            return;
        }
}

void CCanvasSettingOptionDlg::OnPresetChanged()
{
    const int id = selectedPresetId();
    if (id == kCustomPreset) {
        SetCustomControls(true);
        size_.LockRatio(true);
        return;
    }
    // The page takes the preset's size, so that Custom starts from it.
    const Preset& preset = presets_[size_t(presetCombo_->currentIndex())];
    size_.Set(preset.width, preset.height);
    ShowSizes();
    SetCustomControls(false);
    size_.LockRatio(false);
}

void CCanvasSettingOptionDlg::ClickLock()
{
    if (!lock_->isVisible())
        return;
    size_.LockRatio(lock_->IsChecked());
}

bool CCanvasSettingOptionDlg::lockApplies() const
{
    return lock_->IsChecked() && selectedPresetId() == kCustomPreset;
}

void CCanvasSettingOptionDlg::OnSizeTyped(bool widthEdit)
{
    if (!editReaction_)
        return;
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    if (edit->text().isEmpty()) {
        outOfRange_ = true;
        UpdateRangeTip(edit, true, kSizeMin, kSizeMax);
        return;
    }
    bool partnerMoved = false;
    outOfRange_ = size_.Typed(widthEdit, ReadDecimal(widthEdit_->text()), ReadDecimal(heightEdit_->text()),
                              lockApplies(), &partnerMoved);
    UpdateRangeTip(edit, outOfRange_, kSizeMin, kSizeMax);
    if (partnerMoved) {
        editReaction_ = false;
        (widthEdit ? heightEdit_ : widthEdit_)->SetText(QString::number(widthEdit ? size_.height : size_.width));
        editReaction_ = true;
    }
}

void CCanvasSettingOptionDlg::OnSizeLeft(bool widthEdit)
{
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    size_.Left(widthEdit, ReadDecimal(edit->text()));
    ShowSizes();
    outOfRange_ = false;
    UpdateRangeTip(edit, false, kSizeMin, kSizeMax);
}

void CCanvasSettingOptionDlg::StepSize(bool width, int delta)
{
    if (!(width ? widthSpin_ : heightSpin_)->isEnabled())
        return;
    if (size_.Step(width, delta, lockApplies()))
        ShowSizes();
}

void CCanvasSettingOptionDlg::ApplyToOptions()
{
    COptionsGroupLock<CCanvasOptions> group(services_.options ? services_.options->GetCanvasOptions() : nullptr);
    CCanvasOptions* c = group.Get();
    if (!c)
        return;
    const int rate = rateCombo_->currentIndex();
    if (rate >= 0 && rate < int(rates_.size()))
        c->frameRate = rates_[size_t(rate)].flag;
    if (selectedPresetId() == kCustomPreset) {
        c->width = size_.width;
        c->height = size_.height;
    } else {
        const Preset& preset = presets_[size_t(presetCombo_->currentIndex())];
        c->width = preset.width;
        c->height = preset.height;
    }
    c->lockRatio = lock_->IsChecked() ? 1 : 0;
    c->showMatchMsgBox = showMatch_->isChecked() ? 1 : 0;
    c->alwaysMatchMedia = alwaysMatch_->isChecked() ? 1 : 0;
}

bool CCanvasSettingOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widthEdit_ || watched == heightEdit_) {
        const bool widthEdit = watched == widthEdit_;
        if (FilterNumberEditEvent(event, [&] { OnSizeLeft(widthEdit); }))
            return true;
    }
    return COptionPage::eventFilter(watched, event);
}

void CCanvasSettingOptionDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter inside the page never closes the dialog.
    if (IsEnterKey(event)) {
        event->accept();
        return;
    }
    COptionPage::keyPressEvent(event);
}
