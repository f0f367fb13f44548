#include "dialogs/CSnapshotOptionDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "core/CWatermarkOptions.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

QString snapshotOptionText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("OptionSnapshot"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CSnapshotOptionDlg::CSnapshotOptionDlg(const OptionPageServices& services, QWidget* parent) : COptionPage(services, parent)
{
    group_ = MakeOptionGroup(this, snapshotOptionText("IDS_SNAPSHOT_OPTION_TEMPORARY", "Snapshot Location"));
    folderEdit_ = new CMoNumberEdit(this);
    folderEdit_->SetMode(CMoNumberEdit::FreeText);
    browse_ = MakeOptionButton(this, QStringLiteral("..."));
    addToMedia_ = MakeOptionCheck(this, snapshotOptionText("IDS_SNAPSHOT_OPTION_ADD_TO_MEDIA_LIBRARY", "Add snapshots to My Media"));
    connect(browse_, &QPushButton::clicked, this, &CSnapshotOptionDlg::Browse);
    resize(CDpiHelper::ScaleX(420), CDpiHelper::ScaleY(130));
    ReloadFromOptions();
}

void CSnapshotOptionDlg::resizeEvent(QResizeEvent*)
{
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
    };
    const int W = CDpiHelper::UnscaleXStep(width());
    place(group_, 1, 12, W - 2, 60);
    place(folderEdit_, 16, 37, W - 56, 22);
    place(browse_, W - 36, 37, 20, 22);
    place(addToMedia_, 1, 92, W - 17, 22);
}

void CSnapshotOptionDlg::ReloadFromOptions()
{
    COptionsGroupLock<CSnapshotOptions> group(services_.options ? services_.options->GetSnapshotOptions() : nullptr);
    if (CSnapshotOptions* s = group.Get()) {
        folderEdit_->SetText(s->folder);
        addToMedia_->setChecked(s->addToMediaBin != 0);
    }
}

void CSnapshotOptionDlg::ApplyToOptions()
{
    COptionsGroupLock<CSnapshotOptions> group(services_.options ? services_.options->GetSnapshotOptions() : nullptr);
    if (CSnapshotOptions* s = group.Get()) {
        s->folder = folderEdit_->text();
        s->addToMediaBin = addToMedia_->isChecked() ? 1 : 0;
    }
}

void CSnapshotOptionDlg::Browse()
{
    if (!services_.chooser)
        return;
    const QString title = LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_BROWSE_FOLDER"), QStringLiteral("Browse For Folder"));
    const QString chosen = services_.chooser->ChooseFolder(this, title, NearestExistingFolder(folderEdit_->text()));
    if (!chosen.isEmpty())
        folderEdit_->SetText(chosen);
}
