/*
 * Builds the Advanced options page, fills it from the CAdvancedOptions group and writes it back.
 * The controls are created first, since loading writes straight into them. Until ApplyToOptions
 * runs, edits live in the widgets and in interval_, and the handlers only keep those consistent
 * with each other. devices_ and qualities_ run parallel to the entries of their combo boxes, so a
 * combo index is turned back into a device kind or a quality id through them.
 */
#include "dialogs/CAdvancedOptionDlg.h"

#include "core/CAdvancedOptions.h"
#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/OptionPageControls.h"
#include "document/CProject.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoGroupComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// Both strings are read as Latin-1, so keys and English texts must stay within that character set.
QString advancedOptionText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("OptionAdvance"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CAdvancedOptionDlg::CAdvancedOptionDlg(const OptionPageServices& services, QWidget* parent)
    : COptionPage(services, parent)
{
    InitControls();
    LoadFromOptions();
}

void CAdvancedOptionDlg::InitControls()
{
    folderGroup_ = MakeOptionGroup(this, advancedOptionText("IDS_ADVANCE_OPTION_TEMPORARY", "Temporary Storage Folder"));
    folderEdit_ = new CMoNumberEdit(this);
    folderEdit_->SetMode(CMoNumberEdit::FreeText);
    browse_ = MakeOptionButton(this, QStringLiteral("..."));
    hardwareGroup_ = MakeOptionGroup(this, advancedOptionText("IDS_ADVANCE_OPTION_HARDWARE_ACCELERATION", "Hardware Acceleration"));
    hardwareCheck_ = MakeOptionCheck(this, advancedOptionText("IDS_ADVANCE_OPTION_ENABLE_HARDWARE", "Enable Hardware Acceleration"));
    deviceCombo_ = new CMoGroupComboBox(this);
    SetUpPageCombo(deviceCombo_);
    autoSaveGroup_ = MakeOptionGroup(this, advancedOptionText("IDS_ADVANCE_OPTION_AUTOSAVE", "AutoSave"));
    autoSaveCheck_ = MakeOptionCheck(this, advancedOptionText("IDS_ADVANCE_OPTION_ENABLE_AUTOSAVE", "Enable AutoSave"));
    intervalLabel_ = MakeOptionLabel(this, advancedOptionText("IDS_ADVANCE_OPTION_AUTOSAVE_INTERVAL", "Interval:"));
    intervalEdit_ = new CMoNumberEdit(this);
    intervalEdit_->SetMode(CMoNumberEdit::WholeNumbers);
    intervalEdit_->SetIntRange(kIntervalMin, kIntervalMax, true, true);
    intervalSpin_ = new CMoSpinButton(this);
    minuteLabel_ = MakeOptionLabel(this, advancedOptionText("IDS_ADVANCE_OPTION_AUTOSAVE_MINUTE", "minute(s)"));
    zoomCheck_ = MakeOptionCheck(this, advancedOptionText("IDS_ADVANCE_OPTION_PROJECT_ZOOM_TO_FIT", "Load project to fit Timeline."));
    qualityLabel_ = MakeOptionLabel(this, advancedOptionText("IDS_ADVANCE_OPTION_PLAYBACK_QUALITY", "Default playback quality:"));
    qualityCombo_ = new CMoGroupComboBox(this);
    SetUpPageCombo(qualityCombo_);

    // Without this the edit's events never pass through eventFilter, and OnIntervalLeft would not
    // run.
    intervalEdit_->installEventFilter(this);
    connect(browse_, &QPushButton::clicked, this, &CAdvancedOptionDlg::Browse);
    // clicked comes from the user and not from setChecked, so code that sets a box itself has to
    // call the matching switch handler as well.
    connect(hardwareCheck_, &QCheckBox::clicked, this, &CAdvancedOptionDlg::OnHardwareSwitch);
    connect(autoSaveCheck_, &QCheckBox::clicked, this, &CAdvancedOptionDlg::OnAutoSaveSwitch);
    // textEdited reports typing only, so text set by the program does not come back through
    // OnIntervalTyped.
    connect(intervalEdit_, &QLineEdit::textEdited, this, &CAdvancedOptionDlg::OnIntervalTyped);
    connect(intervalSpin_, &CMoSpinButton::deltaPos, this, &CAdvancedOptionDlg::StepInterval);
    resize(CDpiHelper::ScaleX(420), CDpiHelper::ScaleY(360));
}

// Positions are written in unscaled units and scaled by place. With a client width of 420 the
// folder edit runs from 16 to 380 and the browse button from 384 to 404, the same right edge as
// the device combo's.
void CAdvancedOptionDlg::Layout()
{
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
    };
    const int clientWidth = CDpiHelper::UnscaleXStep(width());
    const int L = 1;
    const int W = clientWidth - 2;
    const int R = clientWidth;
    place(folderGroup_, L, 12, W, 58);
    place(folderEdit_, L + 15, 37, W - 54, 22);
    place(browse_, R - 36, 37, 20, 22);
    place(hardwareGroup_, L, 85, W, 85);
    place(hardwareCheck_, L + 15, 105, 190, 22);
    place(deviceCombo_, L + 15, 130, W - 30, 22);
    place(autoSaveGroup_, L, 185, W, 80);
    place(autoSaveCheck_, L + 15, 205, 130, 22);
    place(intervalLabel_, L + 15, 230, 55, 24);
    place(intervalEdit_, L + 70, 230, 25, 24);
    place(intervalSpin_, L + 96, 230, 16, 24);
    place(minuteLabel_, L + 123, 230, 55, 24);
    place(qualityLabel_, L + 2, 285, 140, 25);
    place(qualityCombo_, L + 144, 285, 60, 22);
    place(zoomCheck_, L + 1, 325, 225, 22);
    // This limit is in device pixels like the widgets' geometry, 15 units short of the page's
    // right edge.
    const int inside = CDpiHelper::ScaleX(R - 15);
    for (QWidget* w : {static_cast<QWidget*>(hardwareCheck_), static_cast<QWidget*>(autoSaveCheck_)})
        WidenToContent(w, inside);
    WidenToContent(zoomCheck_, width());
    // A label that needs more room than its place pushes its box along.
    WidenToContent(qualityLabel_, inside);
    // right() is the last pixel inside the label, so 1 steps past it and 4 scaled units make the
    // gap. The combo is only ever moved to the right of the place given above, never to the left.
    const int comboLeft = qualityLabel_->geometry().right() + 1 + CDpiHelper::ScaleX(4);
    if (comboLeft > qualityCombo_->x())
        qualityCombo_->move(comboLeft, qualityCombo_->y());
    // The combo is widened after the move, once its left edge is final.
    WidenToContent(qualityCombo_, inside);
}

// Qt also delivers a pending resize event before a hidden widget is first shown, so the size set
// in InitControls is enough to get the first layout done.
void CAdvancedOptionDlg::resizeEvent(QResizeEvent*)
{
    Layout();
}

// Also serves as the reload, so it must be repeatable: each list is emptied together with its
// combo box before it is filled again. Without an option group the controls stay as they are.
void CAdvancedOptionDlg::LoadFromOptions()
{
    COptionsGroupLock<CAdvancedOptions> group(services_.options ? services_.options->GetAdvancedOptions() : nullptr);
    CAdvancedOptions* a = group.Get();
    if (!a)
        return;
    folderEdit_->SetText(a->tempFolder);
    zoomCheck_->setChecked(a->openWithZoomToFit != 0);
    autoSaveCheck_->setChecked(a->autoSaveEnable != 0);
    // setChecked does not emit clicked, so the interval controls are enabled or disabled by hand
    // here.
    OnAutoSaveSwitch();
    interval_ = a->autoSaveInterval;
    intervalEdit_->SetText(QString::number(interval_));
    outOfRange_ = false;

    deviceCombo_->ResetContent();
    // Cleared along with the combo box. If only one were emptied, an index in the combo would
    // point at the wrong device.
    devices_.clear();
    if (a->hardwareAvailable) {
        hardwareCheck_->setEnabled(true);
        hardwareCheck_->setChecked(a->useGpu != 0);
        for (const GpuDeviceItem& item : a->gpuDevices) {
            devices_.push_back({item.kind, item.name});
            deviceCombo_->AddItem(0, item.name);
        }
        if (!devices_.empty()) {
            // A stored kind that is not in the list leaves the first device selected. With kinds
            // 1, 2, 2 and a stored 2, index 2 is chosen.
            int selected = 0;
            for (size_t i = 0; i < devices_.size(); ++i)
                if (devices_[i].kind == a->gpuType)
                    selected = int(i); // of several with the kind, the last
            deviceCombo_->setCurrentIndex(selected);
        }
        deviceCombo_->setEnabled(hardwareCheck_->isChecked());
    } else {
        // The placeholder text goes into the combo only and devices_ stays empty. The disabled
        // check box is what later tells ApplyToOptions to leave the stored hardware settings
        // alone.
        hardwareCheck_->setEnabled(false);
        deviceCombo_->AddItem(0, advancedOptionText("IDS_ADVANCE_OPTION_NO_HARDWARE", "No Hardware Device Detected."));
        deviceCombo_->setCurrentIndex(0);
        deviceCombo_->setEnabled(false);
    }

    qualityCombo_->ResetContent();
    qualities_.clear();
    for (int id = 1; id <= 5; ++id) {
        const ProxyChoice choice = FindProxyChoice(id);
        qualities_.push_back({choice.id, choice.text, choice.factor});
        qualityCombo_->AddItem(0, choice.text);
    }
    // FindProxyChoice answers an unknown id with the full factor; the page
    // shows such a stored value as "1/2", as a value outside 1 to 5.
    const ProxyChoice stored = FindProxyChoice(a->playbackQuality);
    // Index 1 is the second entry and stands for an unknown stored value. The id test has to come
    // before the factor comparison, because an unknown id carries the full factor and would
    // otherwise match that entry. Among equal factors the first one wins, unlike the device search
    // above.
    int selected = 1;
    if (stored.id != 0)
        for (size_t i = 0; i < qualities_.size(); ++i)
            if (qualities_[i].factor == stored.factor) {
                selected = int(i);
                break;
            }
    qualityCombo_->setCurrentIndex(selected);
    qualityCombo_->update();
}

// Copies the controls into the option group. Without a group nothing is written.
void CAdvancedOptionDlg::ApplyToOptions()
{
    COptionsGroupLock<CAdvancedOptions> group(services_.options ? services_.options->GetAdvancedOptions() : nullptr);
    CAdvancedOptions* a = group.Get();
    if (!a)
        return;
    a->tempFolder = folderEdit_->text();
    a->autoSaveEnable = autoSaveCheck_->isChecked() ? 1 : 0;
    // interval_ holds the number as typed, which may be out of range while the edit is still being
    // used: 75 is stored as 60.
    a->autoSaveInterval = std::clamp(interval_, kIntervalMin, kIntervalMax);
    a->openWithZoomToFit = zoomCheck_->isChecked() ? 1 : 0;
    // With the check box disabled, the stored useGpu and gpuType are kept.
    if (hardwareCheck_->isEnabled()) {
        a->useGpu = hardwareCheck_->isChecked() ? 1 : 0;
        if (!devices_.empty()) {
            const int index = deviceCombo_->currentIndex();
            // currentIndex is -1 when nothing is selected; that or an index past the end falls
            // back to the first device.
            const int kind = devices_[index >= 0 && index < int(devices_.size()) ? size_t(index) : 0].kind;
            // The hardware is queried again rather than trusting the list made at load time. The
            // kind is stored only if a present device still has it; if the query fails or the kind
            // is gone, the earlier gpuType remains.
            QList<HardwareDeviceInfo> now;
            if (CAdvancedOptions::QueryHardware(&now))
                for (const HardwareDeviceInfo& device : now)
                    if (device.kind == kind) {
                        a->gpuType = kind;
                        break;
                    }
        }
    }
    const int quality = qualityCombo_->currentIndex();
    a->playbackQuality = qualities_[quality >= 0 && quality < int(qualities_.size()) ? size_t(quality) : 0].id;
}

// Changes the text of the edit only. Without a chooser, or when it returns an empty path, the text
// stays as it was.
void CAdvancedOptionDlg::Browse()
{
    if (!services_.chooser)
        return;
    const QString start = NearestExistingFolder(folderEdit_->text());
    const QString title = LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_BROWSE_FOLDER"), QStringLiteral("Browse For Folder"));
    const QString chosen = services_.chooser->ChooseFolder(this, title, start);
    if (!chosen.isEmpty())
        folderEdit_->SetText(chosen);
}

void CAdvancedOptionDlg::OnHardwareSwitch()
{
    deviceCombo_->setEnabled(hardwareCheck_->isChecked());
}

// The interval can be edited only while auto-save is on. Its value is kept when the box is cleared
// and is still stored by ApplyToOptions.
void CAdvancedOptionDlg::OnAutoSaveSwitch()
{
    const bool on = autoSaveCheck_->isChecked();
    intervalEdit_->setEnabled(on);
    intervalSpin_->setEnabled(on);
}

// Takes the number without clamping it or rewriting the text, so the user can go on typing; the
// tip shows whether it is in range. An empty edit keeps the last number and its range state.
void CAdvancedOptionDlg::OnIntervalTyped()
{
    const QString typed = intervalEdit_->text();
    if (!typed.isEmpty()) {
        interval_ = ReadDecimal(typed);
        outOfRange_ = interval_ < kIntervalMin || interval_ > kIntervalMax;
    }
    UpdateRangeTip(intervalEdit_, outOfRange_, kIntervalMin, kIntervalMax);
}

// Ends an edit: the number is clamped and written back, so a typed 75 becomes 60, and the tip's
// range state is cleared.
void CAdvancedOptionDlg::OnIntervalLeft()
{
    interval_ = std::clamp(ReadDecimal(intervalEdit_->text()), kIntervalMin, kIntervalMax);
    intervalEdit_->SetText(QString::number(interval_));
    outOfRange_ = false;
    UpdateRangeTip(intervalEdit_, false, kIntervalMin, kIntervalMax);
}

void CAdvancedOptionDlg::StepInterval(int delta)
{
    if (!intervalEdit_->isEnabled())
        return;
    // Starts from the text on display. With 75 typed, a step either way ends at 60: up is not
    // taken above the maximum, down gives 74, and the clamp below does the rest.
    interval_ = ReadDecimal(intervalEdit_->text());
    // One step whatever the notification's size.
    if (delta > 0 && interval_ < kIntervalMax)
        ++interval_;
    else if (delta < 0 && interval_ > kIntervalMin)
        --interval_;
    interval_ = std::clamp(interval_, kIntervalMin, kIntervalMax);
    intervalEdit_->SetText(QString::number(interval_));
}

bool CAdvancedOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A true result stops the event before it reaches the edit. Whatever the shared filter does
    // not consume goes on to the base class.
    if (watched == intervalEdit_ && FilterNumberEditEvent(event, [this] { OnIntervalLeft(); }))
        return true;
    return COptionPage::eventFilter(watched, event);
}

void CAdvancedOptionDlg::keyPressEvent(QKeyEvent* event)
{
    if (!IsEnterKey(event)) {
        COptionPage::keyPressEvent(event);
        return;
    }
    // Enter never reaches the dialog from here: on a check box it toggles.
    QWidget* focus = focusWidget();
    if (focus == hardwareCheck_ || focus == autoSaveCheck_ || focus == zoomCheck_) {
        auto* box = static_cast<QCheckBox*>(focus);
        // setChecked emits no clicked signal, so the two boxes that control other widgets need
        // their handlers called explicitly. The zoom box has no dependents.
        box->setChecked(!box->isChecked());
        if (box == hardwareCheck_)
            OnHardwareSwitch();
        else if (box == autoSaveCheck_)
            OnAutoSaveSwitch();
    } else if (focus == browse_) {
        Browse();
    }
    // Accepted even when the focus is on some other control, because an ignored key event would
    // travel on to the parent widget.
    event->accept();
}
