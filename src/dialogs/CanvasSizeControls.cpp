/*
 * Keeps the preset list, the two size edits, their spin buttons and the ratio lock in step with
 * one size, held in size_. Typing, leaving an edit, stepping and choosing a preset change size_
 * first; the edits are then written from it and sizeChanged tells the window. FillLists has to run
 * before an entry can be selected, because a list index is also the index into presets_ or rates_.
 * editReaction_ is off while the code itself writes an edit, so that such a write is not taken for
 * typing.
 */
#include "dialogs/CanvasSizeControls.h"

#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/COptionPage.h"
#include "dialogs/OptionPageControls.h"
#include "document/CProject.h"
#include "uicontrols/CCheckButton.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CSkinResources.h"

#include <QWidget>

#include <cmath>

// The window is the parent, so Qt deletes this object with it. It must not be null, as
// setCustomControls updates it.
CanvasSizeControls::CanvasSizeControls(QWidget* window, int lockId, CTipWindow* tip)
    : QObject(window), window_(window), tip_(tip)
{
    presetCombo_ = new CMoGroupComboBox(window);
    COptionPage::SetUpPageCombo(presetCombo_);
    for (CMoNumberEdit** edit : {&widthEdit_, &heightEdit_}) {
        *edit = new CMoNumberEdit(window);
        (*edit)->SetMode(CMoNumberEdit::WholeNumbers);
        (*edit)->SetIntRange(kSizeMin, kSizeMax, true, true);
        (*edit)->installEventFilter(this);
    }
    widthSpin_ = new CMoSpinButton(window);
    heightSpin_ = new CMoSpinButton(window);
    lock_ = new CCheckButton(window, lockId);
    if (SkinPicture* picture = CSkinResources::CanvasOptionLock())
        lock_->SetSkin(picture->strip(), CColorScheme::ButtonHoverBack(), QString(), 0);
    lock_->SetColors(0x3D362C, CColorScheme::EditToolbarBack(), CColorScheme::ButtonHoverBack(),
                     CColorScheme::ButtonHoverBack(), 0x1C1912);
    // Hidden until setCustomControls shows it for Custom.
    lock_->hide();
    // No signal here reports a change of rate; the window has to ask selectedRateFlag or listen to
    // the combo.
    rateCombo_ = new CMoGroupComboBox(window);
    COptionPage::SetUpPageCombo(rateCombo_);

    // activated comes only from the user's choice, so ShowSize can set the index without a
    // sizeChanged.
    connect(presetCombo_, &QComboBox::activated, this, &CanvasSizeControls::onPresetChanged);
    connect(lock_, &CCheckButton::clicked, this, &CanvasSizeControls::ClickLock);
    connect(widthEdit_, &QLineEdit::textEdited, this, [this] { onTyped(true); });
    connect(heightEdit_, &QLineEdit::textEdited, this, [this] { onTyped(false); });
    connect(widthSpin_, &CMoSpinButton::deltaPos, this, &CanvasSizeControls::StepWidth);
    connect(heightSpin_, &CMoSpinButton::deltaPos, this, &CanvasSizeControls::StepHeight);
}

QString CanvasSizeControls::RateText(double fps)
{
    // 30.0 gives "30 fps"; 23.976 is not whole and gives "23.98 fps".
    if (fps == std::floor(fps))
        return QStringLiteral("%1 fps").arg(int(fps));
    return QStringLiteral("%1 fps").arg(QString::number(fps, 'f', 2));
}

void CanvasSizeControls::FillLists()
{
    rates_.clear();
    rateCombo_->ResetContent();
    for (const FrameRateEntry& entry : CFrameRateTable::Instance().GetEnabled()) {
        rates_.push_back({entry.flag, entry.fps});
        rateCombo_->AddItem(0, RateText(entry.fps));
    }
    presets_.clear();
    presetCombo_->ResetContent();
    // Custom has the highest id and so comes last, at index 7. ShowSize relies on that place.
    for (int id = 1; id <= kCustomPreset; ++id) {
        DimensionPreset preset = FindDimensionPreset(id);
        if (id == kCustomPreset) {
            preset.text = LoadLangString(QStringLiteral("ProjectSettingsDlg"), QStringLiteral("IDS_PROJECT_DIMENSION_CUSTOM"),
                                         QStringLiteral("Custom"));
            preset.width = preset.height = 0;
        }
        presets_.push_back({id, preset.text, preset.width, preset.height});
        presetCombo_->AddItem(0, preset.text);
    }
}

void CanvasSizeControls::SelectRateFlag(int flag)
{
    int index = 0;
    for (size_t i = 0; i < rates_.size(); ++i)
        if (rates_[i].flag == flag) {
            index = int(i);
            break;
        }
    rateCombo_->setCurrentIndex(rates_.empty() ? -1 : index);
}

int CanvasSizeControls::selectedRateFlag() const
{
    const int index = rateCombo_->currentIndex();
    return index >= 0 && index < int(rates_.size()) ? rates_[size_t(index)].flag : 0;
}

void CanvasSizeControls::ShowSize(int width, int height, bool lockRatio)
{
    size_.Set(width, height);
    int preset = kCustomPreset - 1;
    // The bound leaves out the last entry, Custom: with eight presets i runs from 0 to 6. Written
    // as i + 1, it also holds for an empty list, where size() - 1 would wrap.
    for (size_t i = 0; i + 1 < presets_.size(); ++i)
        if (presets_[i].width == width && presets_[i].height == height) {
            preset = int(i);
            break;
        }
    presetCombo_->setCurrentIndex(presets_.empty() ? -1 : preset);
    showSizes();
    lock_->SetChecked(lockRatio);
    const bool custom = selectedPresetId() == kCustomPreset;
    setCustomControls(custom);
    // After size_.Set, so that the ratio is that of the size now shown.
    if (custom && lockRatio)
        size_.LockRatio(true);
}

int CanvasSizeControls::selectedPresetId() const
{
    const int index = presetCombo_->currentIndex();
    // No selection counts as Custom, so chosenSize then gives the size in size_.
    return index >= 0 && index < int(presets_.size()) ? presets_[size_t(index)].id : kCustomPreset;
}

QSize CanvasSizeControls::chosenSize() const
{
    const int index = presetCombo_->currentIndex();
    if (selectedPresetId() == kCustomPreset || index < 0)
        return QSize(size_.width, size_.height);
    return QSize(presets_[size_t(index)].width, presets_[size_t(index)].height);
}

bool CanvasSizeControls::lockChecked() const
{
    return lock_->IsChecked();
}

bool CanvasSizeControls::lockApplies() const
{
    // The lock keeps its check while a preset hides it, so the check alone is not enough.
    return lock_->IsChecked() && selectedPresetId() == kCustomPreset;
}

void CanvasSizeControls::setCustomControls(bool custom)
{
    widthEdit_->setEnabled(custom);
    heightEdit_->setEnabled(custom);
    widthSpin_->setEnabled(custom);
    heightSpin_->setEnabled(custom);
    lock_->setVisible(custom);
    // The window draws the bracket to the lock, or takes it away.
    window_->update();
}

void CanvasSizeControls::showSizes()
{
    editReaction_ = false;
    widthEdit_->SetText(QString::number(size_.width));
    heightEdit_->SetText(QString::number(size_.height));
    editReaction_ = true;
}

void CanvasSizeControls::SelectPreset(int id)
{
    for (size_t i = 0; i < presets_.size(); ++i)
        if (presets_[i].id == id) {
            presetCombo_->setCurrentIndex(int(i));
            // setCurrentIndex does not emit activated, so the reaction is called by hand.
            onPresetChanged();
            return;
        }
}

void CanvasSizeControls::onPresetChanged()
{
    if (selectedPresetId() == kCustomPreset) {
        setCustomControls(true);
        // Called whatever the lock button shows; typing and stepping pass lockApplies() on their
        // own.
        size_.LockRatio(true);
    } else {
        // The preset's size is taken, so that Custom starts from it.
        const Preset& preset = presets_[size_t(presetCombo_->currentIndex())];
        size_.Set(preset.width, preset.height);
        showSizes();
        setCustomControls(false);
        size_.LockRatio(false);
    }
    emit sizeChanged();
}

void CanvasSizeControls::ClickLock()
{
    // A child is not visible while its window is hidden, so a call before the window shows does
    // nothing either.
    if (!lock_->isVisible())
        return;
    size_.LockRatio(lock_->IsChecked());
    emit lockChanged(lock_->IsChecked());
}

void CanvasSizeControls::onTyped(bool widthEdit)
{
    if (!editReaction_)
        return;
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    // An empty edit raises the tip but leaves size_ alone and sends no sizeChanged.
    if (edit->text().isEmpty()) {
        outOfRange_ = true;
        ShowRangeTip(tip_, edit, true, kSizeMin, kSizeMax);
        return;
    }
    bool partnerMoved = false;
    outOfRange_ = size_.Typed(widthEdit, ReadDecimal(widthEdit_->text()), ReadDecimal(heightEdit_->text()),
                              lockApplies(), &partnerMoved);
    ShowRangeTip(tip_, edit, outOfRange_, kSizeMin, kSizeMax);
    // Only the other edit is rewritten; setting the text of the one being typed in would move its
    // cursor.
    if (partnerMoved) {
        editReaction_ = false;
        (widthEdit ? heightEdit_ : widthEdit_)->SetText(QString::number(widthEdit ? size_.height : size_.width));
        editReaction_ = true;
    }
    // Sent for a number outside the limits too, so a listener should look at outOfRange().
    emit sizeChanged();
}

void CanvasSizeControls::onLeft(bool widthEdit)
{
    CMoNumberEdit* edit = widthEdit ? widthEdit_ : heightEdit_;
    size_.Left(widthEdit, ReadDecimal(edit->text()));
    // Both edits are written from size_, which replaces an empty or refused entry and lets the tip
    // go.
    showSizes();
    outOfRange_ = false;
    ShowRangeTip(tip_, edit, false, kSizeMin, kSizeMax);
    emit sizeChanged();
}

void CanvasSizeControls::step(bool width, int delta)
{
    // Under a preset the spin buttons are disabled, and direct calls of StepWidth and StepHeight
    // stop here too.
    if (!(width ? widthSpin_ : heightSpin_)->isEnabled())
        return;
    if (!size_.Step(width, delta, lockApplies()))
        return;
    showSizes();
    emit sizeChanged();
}

bool CanvasSizeControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widthEdit_ || watched == heightEdit_) {
        const bool widthEdit = watched == widthEdit_;
        // The lambda holds a local by reference, so it must run before this call returns.
        if (FilterNumberEditEvent(event, [&] { onLeft(widthEdit); }))
            return true;
    }
    return QObject::eventFilter(watched, event);
}
