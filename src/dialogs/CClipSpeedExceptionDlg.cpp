/*
 * Lets the user settle a clip-speed change that does not fit, through two radio buttons whose
 * state is mirrored in choice_. AskClipSpeedException is the way in: it runs the dialog modally
 * and copies choice_ out only when OK ended it. Clicks reach OnRadio, which keeps the buttons and
 * choice_ in step, and OnInitDialog puts both back to push back before the box is used.
 */
#include "dialogs/CClipSpeedExceptionDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CMoStatic.h"

#include <QPushButton>
#include <QRadioButton>

namespace {
QString clipSpeedExceptionLang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}
} // namespace

CClipSpeedExceptionDlg::CClipSpeedExceptionDlg(QWidget* owner) : CCustomBaseDlg(owner)
{
    text_ = MakeOptionLabel(this, clipSpeedExceptionLang("CommonDialog", "IDS_COMMON_DLG_CLIP_SPEED_DESCRIPTION",
                                       "There is not enough room on the Timeline. Which option do you prefer?"));
    pushBack_ = new QRadioButton(clipSpeedExceptionLang("CommonDialog", "IDS_COMMON_DLG_CLIP_SPEED_PUSH_BACK", "Push back the right side elements."), this);
    newTrack_ = new QRadioButton(clipSpeedExceptionLang("CommonDialog", "IDS_COMMON_DLG_CLIP_SPEED_ADD_NEW_TRACK", "Move the current element to a new track."), this);
    for (QRadioButton* radio : {pushBack_, newTrack_}) {
        radio->setAutoExclusive(true);
        radio->setStyleSheet(QStringLiteral("QRadioButton { color: white; background: transparent; }"
                                            "QRadioButton::indicator { width: 10px; height: 10px; border: 1px solid #495a69;"
                                            " border-radius: 6px; background: #141a20; }"
                                            "QRadioButton::indicator:checked { background: #368ad3; }"));
    }
    ok_ = MakeOptionButton(this, clipSpeedExceptionLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeOptionButton(this, clipSpeedExceptionLang("Common", "IDS_APP_CANCEL", "Cancel"));
    // clicked fires for the user's clicks but not for setChecked, so the setChecked calls inside
    // OnRadio and OnInitDialog cannot call back into OnRadio.
    connect(pushBack_, &QRadioButton::clicked, this, [this] { OnRadio(true); });
    connect(newTrack_, &QRadioButton::clicked, this, [this] { OnRadio(false); });
    connect(ok_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    connect(cancel_, &QPushButton::clicked, this, &CClipSpeedExceptionDlg::reject);
    pushBack_->setChecked(true);
}

bool CClipSpeedExceptionDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(clipSpeedExceptionLang("CommonDialog", "IDS_COMMON_DLG_CLIP_SPEED_TITLE", "Clip Speed Option"));
    // The button and choice_ are set together because setChecked does not run OnRadio; changing
    // one alone would let OK return an answer the screen does not show.
    pushBack_->setChecked(true);
    choice_ = 1;
    resize(CDpiHelper::ScaleX(500), CDpiHelper::ScaleY(170));
    ok_->setFocus();
    return true;
}

void CClipSpeedExceptionDlg::OnRadio(bool pushBack)
{
    pushBack_->setChecked(pushBack);
    newTrack_->setChecked(!pushBack);
    choice_ = pushBack ? 1 : 0;
}

void CClipSpeedExceptionDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // ok_ is null until the constructor has made it, so a size call before then places nothing.
    if (!ok_)
        return;
    // Back to unscaled units, because place scales every coordinate itself.
    const int W = CDpiHelper::UnscaleXStep(width);
    auto place = [](QWidget* w, int x, int y, int wd, int ht) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(wd), CDpiHelper::ScaleY(ht));
    };
    place(text_, 20, 42, W - 40, 22);
    place(pushBack_, 30, 70, W - 60, 22);
    place(newTrack_, 30, 96, W - 60, 22);
    // Laid out from the right edge: with W at 500, OK spans 318 to 393 and Cancel 405 to 480,
    // leaving a gap of 12 and a margin of 20.
    place(ok_, W - 20 - 75 - 12 - 75, 134, 75, 23);
    place(cancel_, W - 20 - 75, 134, 75, 23);
}

int AskClipSpeedException(QWidget* owner, int* choice)
{
    CClipSpeedExceptionDlg dialog(owner);
    const int result = dialog.DoModal();
    // A null choice is allowed; the caller then learns just the result.
    if (result == dialogresult::IDOK && choice)
        *choice = dialog.choice();
    return result;
}
