#pragma once

#include "dialogs/COptionPage.h"

class CMoGroupBox;
class CMoNumberEdit;
class QCheckBox;
class QPushButton;

// The "Snapshots" page: the folder snapshots are saved in and whether each
// is also added to My Media.  Values reach the snapshot group only at OK.
class CSnapshotOptionDlg : public COptionPage {
    Q_OBJECT
public:
    CSnapshotOptionDlg(const OptionPageServices& services, QWidget* parent = nullptr);

    void ApplyToOptions() override;
    void ReloadFromOptions() override;
    // The chooser starts at the nearest existing parent of the edit's text.
    void Browse();

    CMoNumberEdit* folderEdit() const { return folderEdit_; }
    QPushButton* browseButton() const { return browse_; }
    QCheckBox* addToMediaCheck() const { return addToMedia_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMoGroupBox* group_ = nullptr;
    CMoNumberEdit* folderEdit_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* addToMedia_ = nullptr;
};
