/*
 * Lists the names of imported content packs in a sorted list with a single OK button. The names
 * are taken once, in the constructor, which also decides whether the hint for an empty list is
 * made at all. OnSize stacks the label, list and button from the top, each from the edge of the
 * one above, and fits the hint into the list when there is one.
 */
#include "dialogs/CInstalledPacksDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QListWidget>
#include <QPushButton>

namespace {
QString installedPacksText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("InstalledPacks"), QString::fromLatin1(key), QString::fromLatin1(english));
}
} // namespace

CInstalledPacksDlg::CInstalledPacksDlg(QWidget* owner, QStringList packNames) : CCustomBaseDlg(owner)
{
    label_ = new CMoStatic(this);
    label_->SetBackColor(CColorScheme::DialogBack());
    label_->SetTextColors(CColorScheme::DialogText(), CColorScheme::DialogText());
    label_->SetFont(&CSkinResources::FontTahoma14());
    label_->SetText(installedPacksText("IDS_INSTALLED_PACKS_DETAILS", "Content Packs imported on this device:"));
    list_ = new QListWidget(this);
    // Sorted as the rows come in, whatever order the caller hands them.
    list_->setSortingEnabled(true);
    // Names are added as given, so a name that occurs twice gets two rows.
    list_->addItems(packNames);
    // The background comes from the colour scheme as a #rrggbb name, the same colour the hint uses
    // below, so the hint blends into the list.
    list_->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: white; border: 1px solid #495a69; }")
                             .arg(platform::colorFromColorref(CColorScheme::DialogFrameBack()).name()));
    // emptyHint_ stays null when there are names, and OnSize relies on that.
    if (packNames.isEmpty()) {
        // An empty list reads as a fault; say that there is nothing yet and
        // where packs come from.
        emptyHint_ = new CMoStatic(list_->viewport());
        emptyHint_->SetBackColor(CColorScheme::DialogFrameBack());
        emptyHint_->SetTextColors(CColorScheme::DialogText(), CColorScheme::DialogText());
        emptyHint_->SetFont(&CSkinResources::FontTahoma14());
        emptyHint_->SetTextFormat(uicontrols::dt::CENTER | uicontrols::dt::WORDBREAK);
        emptyHint_->SetText(installedPacksText("IDS_INSTALLED_PACKS_NONE", "No Content Packs have been imported yet.\n"
                                                             "Import one with File > Import > Content Pack..."));
    }
    ok_ = MakeOptionButton(this, installedPacksText("IDS_DLG_OK", "OK"));
    connect(ok_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    // Last, so that OnSize finds the controls ready.
    resize(CDpiHelper::ScaleXStep(425), CDpiHelper::ScaleYStep(300));
}

bool CInstalledPacksDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(installedPacksText("IDS_INSTALLED_PACKS_DLG_TITLE", "Imported Content Packs"));
    return true;
}

void CInstalledPacksDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // ok_ is made after the other controls, so once it is set they can be placed as well.
    if (!ok_)
        return;
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    label_->setGeometry(X(5), Y(30) + Y(8), width - X(10), Y(18));
    // The + 1 steps past QRect's inclusive bottom. At 100% scale the label ends at 56, the list
    // runs from 61 to 261 and OK from 271 to 293 in a box 300 high.
    list_->setGeometry(X(5), label_->geometry().bottom() + 1 + Y(5), width - X(10), Y(200));
    ok_->setGeometry(width - X(5) - X(68), list_->geometry().bottom() + 1 + Y(10), X(68), Y(22));
    // Placed after the list, because its area is taken from the list's viewport, with 4 units kept
    // free on each side.
    if (emptyHint_)
        emptyHint_->setGeometry(list_->viewport()->rect().adjusted(X(4), Y(4), -X(4), -Y(4)));
}
