#pragma once

#include "uicontrols/CCustomBaseDlg.h"

#include <QStringList>

class CMoStatic;
class QListWidget;
class QPushButton;

// The list of imported content packs, shown from the About box.  The
// library fills the names; without it the list is empty.
class CInstalledPacksDlg : public CCustomBaseDlg {
    Q_OBJECT
public:
    explicit CInstalledPacksDlg(QWidget* owner = nullptr, QStringList packNames = {});

    QListWidget* list() const { return list_; }
    CMoStatic* label() const { return label_; }
    // The words shown in place of an empty list; null when packs are listed.
    CMoStatic* emptyHint() const { return emptyHint_; }

protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

private:
    CMoStatic* label_ = nullptr;
    QListWidget* list_ = nullptr;
    CMoStatic* emptyHint_ = nullptr;
    QPushButton* ok_ = nullptr;
};
