#include "dialogs/CInstalledPacksDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"

#include <QListWidget>
#include <QPushButton>

CInstalledPacksDlg::CInstalledPacksDlg(QWidget* owner, QStringList packNames) : CCustomBaseDlg(owner)
{
    list_ = new QListWidget(this);
    list_->addItems(packNames);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: white; border: 1px solid #495a69; }")
                             .arg(platform::colorFromColorref(CColorScheme::DialogFrameBack()).name()));
    ok_ = MakeOptionButton(this, LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_OK"), QStringLiteral("OK")));
    connect(ok_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    resize(CDpiHelper::ScaleX(420), CDpiHelper::ScaleY(320));
}

bool CInstalledPacksDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(LoadLangString(QStringLiteral("AboutDlg"), QStringLiteral("IDS_ABOUT_INSTALLED_PACKS"),
                                  QStringLiteral("Imported Content Packs")));
    return true;
}

void CInstalledPacksDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    if (!ok_)
        return;
    const int margin = CDpiHelper::ScaleX(15);
    const int buttonH = CDpiHelper::ScaleY(23);
    ok_->setGeometry(width - margin - CDpiHelper::ScaleX(75), height - margin - buttonH, CDpiHelper::ScaleX(75), buttonH);
    list_->setGeometry(margin, CDpiHelper::ScaleYStep(30) + margin, width - 2 * margin,
                       ok_->y() - margin - CDpiHelper::ScaleYStep(30) - margin);
}
