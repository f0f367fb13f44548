/*
 * Shows the general recording options as a page and copies the user's choices back into the shared
 * options object. The constructor builds the controls, fills them from the options and then starts
 * watching the two folder fields, which must not hold the same folder. ApplyToOptions writes the
 * controls back under the options lock but does not call Save. The rows of the hardware list and
 * devices_ share their indexes, which is how a chosen row becomes a device kind.
 */
#include "recorder/CGeneralSettingDlg.h"

#include "recorder/RecorderTexts.h"

#include "core/CDpiHelper.h"
#include "recorder/CMyMessageBox.h"
#include "recorder/CPixaltoCaptureApp.h"

#include "recorder/RecorderControls.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <QDir>
#include <QFileInfo>
#include <QResizeEvent>

#include <algorithm>

namespace recorder {

namespace {
const char* const kGeneralSettingSection = "GeneralSettingOptionDlg";
}

CGeneralSettingDlg::CGeneralSettingDlg(RecorderPageContext context, QWidget* parent)
    : COptionPageBase(context, parent)
{
    record_ = Group(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_RECORD_GROUP", "Record"));
    screensaver_ =
        Check(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_DISABLE_SCREENSAVER", "Disable screensaver during recording"));
    saving_ = Group(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_SAVING_GROUP", "Saving"));
    outputLabel_ = Label(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_OUTPUT_DIRECTORY", "Output Directory:"));
    output_ = TextEdit();
    outputBrowse_ = Button(QStringLiteral("..."));
    prompt_ = Check(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_PROMPT_SAVING", "Prompt when saving file"));
    temporary_ = Group(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_TEMPORARY", "Temporary Storage Folder"));
    temp_ = TextEdit();
    tempBrowse_ = Button(QStringLiteral("..."));
    hardware_ = Group(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_HARDWARE", "Hardware Acceleration"));
    useGpu_ = Check(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_ENABLE_HARDWARE", "Enable hardware acceleration"));
    gpu_ = DropList();
    // The frames go to the bottom of the stacking order, so that they do not cover the controls
    // placed inside them.
    for (QWidget* group : {hardware_, temporary_, saving_, record_})
        group->lower();

    connect(outputBrowse_, &QPushButton::clicked, this, [this] { browse(output_); });
    connect(tempBrowse_, &QPushButton::clicked, this, [this] { browse(temp_); });
    connect(useGpu_, &QCheckBox::toggled, gpu_, &QComboBox::setEnabled);
    if (context_.app)
        LoadFromOptions();
    // Connected after the first fill, so loading the stored folders raises no clash message.
    // textChanged also reports setText, so a folder picked through browse is checked like a typed
    // one.
    connect(output_, &QLineEdit::textChanged, this, [this] { checkClash(output_); });
    connect(temp_, &QLineEdit::textChanged, this, [this] { checkClash(temp_); });
}

void CGeneralSettingDlg::resizeEvent(QResizeEvent* event)
{
    COptionPageBase::resizeEvent(event);
    const int L = 5, T = 5, R = ClientWidth96() - 5, W = R - L;
    // The page height in the 96 DPI units of the layout: 600 pixels at 144 DPI give 400.
    const int bottom = height() * 96 / std::max(1, CDpiHelper::GetDpiY());
    Place(record_, L, T, W, 61);
    Place(screensaver_, L + 20, T + 30, W - 25, 15);
    Place(saving_, L, T + 77, W, 106);
    Place(outputLabel_, L + 20, T + 101, R - 5 - (L + 20), 18);
    Place(output_, L + 20, T + 127, 286, 22);
    Place(outputBrowse_, L + 311, T + 127, 20, 22);
    // The prompt box ends 11 above the saving frame's bottom.
    Place(prompt_, L + 20, T + 159, R - 5 - (L + 20), (T + 77 + 106 - 11) - (T + 159));
    Place(temporary_, L, T + 199, W, 70);
    Place(temp_, L + 20, T + 228, 286, 22);
    Place(tempBrowse_, L + 311, T + 228, 20, 22);
    // The last frame takes the remaining height and ends 17 above the page's bottom: with a bottom
    // of 400 it is 400 - 17 - 290 = 93 high. A page too short for it gives 0, not a negative
    // height.
    Place(hardware_, L, T + 285, W, std::max(0, bottom - 17 - (T + 285)));
    Place(useGpu_, L + 20, T + 305, 220, 15);
    Place(gpu_, L + 20, T + 330, R - 20 - (L + 20), 22);
}

void CGeneralSettingDlg::LoadFromOptions()
{
    OptionsHolderRef holder = context_.app->GetOptions()->GetGeneralOptions();
    COptionsGroupLock<CGeneralOptions> g(holder);
    screensaver_->setChecked(g->GetScreensaver() != 0);
    // This getter is not a plain read: it makes a missing folder, or stores and returns the
    // default when that fails. The field can therefore show another path than the one last set.
    // GetTempFolder below works the same way.
    output_->setText(QDir::toNativeSeparators(g->GetOutputFolder()));
    prompt_->setChecked(g->GetPrompt() != 0);
    temp_->setText(QDir::toNativeSeparators(g->GetTempFolder()));
    // GetGpuList appends to the vector, so old entries must go first.
    devices_.clear();
    g->GetGpuList(&devices_);
    gpu_->clear();
    if (!devices_.empty()) {
        useGpu_->setChecked(g->GetUseGPU() != 0);
        // The first row stays selected when no listed device has the stored kind.
        int selected = 0;
        for (size_t i = 0; i < devices_.size(); ++i) {
            gpu_->addItem(devices_[i].name);
            if (devices_[i].kind == g->GetGPUType() && selected == 0)
                selected = int(i);
        }
        gpu_->setCurrentIndex(selected);
        // toggled is emitted on a change only, so a box that was unchecked and stays so would
        // otherwise leave the list enabled.
        gpu_->setEnabled(useGpu_->isChecked());
    } else {
        useGpu_->setEnabled(false);
        gpu_->addItem(Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_NO_HARDWARE_DETECTED", "No Hardware Device Detected."));
        gpu_->setCurrentIndex(0);
        gpu_->setEnabled(false);
    }
}

void CGeneralSettingDlg::browse(QLineEdit* edit)
{
    // The chooser starts from an absolute path without a trailing slash: "/home/u/" becomes
    // "/home/u", while "/" is kept.
    QString start = QFileInfo(edit->text()).absoluteFilePath();
    while (start.size() > 1 && start.endsWith(QLatin1Char('/')))
        start.chop(1);
    const auto chosen = context_.choosers->ChooseFolder(
        this, Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_SELECT_FOLDER", "Select Folder"), start);
    if (chosen && !chosen->isEmpty())
        edit->setText(*chosen);
}

void CGeneralSettingDlg::checkClash(QLineEdit* changed)
{
    // Case is ignored, so "/data/Rec" and "/data/rec" clash as well.
    if (restoring_ || !context_.app || output_->text().compare(temp_->text(), Qt::CaseInsensitive) != 0)
        return;
    context_.choosers->ShowMessage(
        this,
        Text(kGeneralSettingSection, "IDS_STATIC_GENERAL_OPTION_OUTPUT_FOLDER_WARNING",
             "Output directory cannot be the same as the temporary storage folder. Please select another output directory."),
        CMyMessageBox::OkCancel, CMyMessageBox::WarningIcon);
    OptionsHolderRef holder = context_.app->GetOptions()->GetGeneralOptions();
    QString stored;
    {
        // The lock is taken after the message has closed and released before the field changes, so
        // the options are not held while the user reads.
        COptionsGroupLock<CGeneralOptions> g(holder);
        stored = changed == output_ ? g->GetOutputFolder() : g->GetTempFolder();
    }
    // Putting the stored folder back is no new change to check.
    restoring_ = true;
    changed->setText(QDir::toNativeSeparators(stored));
    restoring_ = false;
}

bool CGeneralSettingDlg::ApplyToOptions()
{
    if (!context_.app)
        return true;
    const QString output = output_->text();
    if (context_.app->IsNetworkOrUsbPath(output)) {
        const QString text = OutputDriveWarning(context_.app->GetLanguageFile());
        const int answer = context_.choosers->ShowMessage(this, text, CMyMessageBox::YesNo, CMyMessageBox::WarningIcon,
                                                          QSize(CDpiHelper::ScaleXStep(450), CDpiHelper::ScaleYStep(270)));
        // Just an answer of No goes on with this folder. Yes, or any other result, returns false
        // before an option has been written.
        if (answer != dialogresult::IDNO)
            return false;
    }
    OptionsHolderRef holder = context_.app->GetOptions()->GetGeneralOptions();
    COptionsGroupLock<CGeneralOptions> g(holder);
    g->SetScreensaver(screensaver_->isChecked());
    // The text is stored as it stands. The next GetOutputFolder makes the folder or replaces it
    // with the default.
    g->SetOutputFolder(output);
    g->SetPrompt(prompt_->isChecked());
    g->SetTempFolder(temp_->text());
    g->SetUseGPU(useGpu_->isChecked());
    // The row saying that no device was found has no entry in devices_, so the size test keeps it
    // from being used as an index.
    if (useGpu_->isChecked() && gpu_->currentIndex() >= 0 && size_t(gpu_->currentIndex()) < devices_.size())
        g->SetGPUType(devices_[size_t(gpu_->currentIndex())].kind);
    return true;
}

} // namespace recorder
