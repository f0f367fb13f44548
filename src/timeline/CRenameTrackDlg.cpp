/*
 * Edits one text, name, in a small dialog with OK and Cancel. The constructor makes the children,
 * OnInitDialog copies name into the edit box, and only OnOK copies the text back, so a cancelled
 * dialog leaves name as the caller set it. Enter is routed by hand: eventFilter takes it from the
 * buttons, keyPressEvent takes what reaches the dialog itself, and both ask HandleEnter which
 * button has the focus.
 */
#include "timeline/CRenameTrackDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "platform/Colorref.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CSkinResources.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

QString RenameTrackLang(const char* section, const char* key, const char* english)
{
    return LoadLangString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(english));
}

QString ButtonStyle()
{
    using platform::colorFromColorref;
    return QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2; padding: 0; }"
                          "QPushButton:hover, QPushButton:focus { border-color: %3; }"
                          "QPushButton:pressed { background: %4; }")
        .arg(colorFromColorref(0x3F3A33).name(), colorFromColorref(0x695A49).name(),
             colorFromColorref(0xD38A36).name(), colorFromColorref(0x201A14).name());
}

QPushButton* MakeButton(QWidget* parent, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(ButtonStyle());
    // Enter is the dialog's to handle, never the button's own.
    b->setAutoDefault(false);
    // The parent must be the dialog, whose eventFilter then sees key presses before the button
    // does.
    b->installEventFilter(parent);
    return b;
}

// The layout is written in dialog units of the 8-point dialog font.
int DluX(int x)
{
    // Multiplies before dividing, since 3 / 2 alone would be 1 in integers. The fraction is cut,
    // so the dialog width of 135 units gives 202 pixels before scaling.
    return CDpiHelper::ScaleX(x * 3 / 2);
}
int DluY(int y)
{
    // The dialog height of 75 units gives 975 / 8, cut to 121, before scaling.
    return CDpiHelper::ScaleY(y * 13 / 8);
}

} // namespace

CRenameTrackDlg::CRenameTrackDlg(QWidget* parent) : CCustomBaseDlg(parent)
{
    setObjectName(QStringLiteral("RenameTrackDlg"));
    edit_ = new CMoNumberEdit(this);
    edit_->setObjectName(QStringLiteral("RenameTrackEdit"));
    ok_ = MakeButton(this, RenameTrackLang("Common", "IDS_APP_OK", "OK"));
    cancel_ = MakeButton(this, RenameTrackLang("Common", "IDS_APP_CANCEL", "Cancel"));
    connect(ok_, &QPushButton::clicked, this, &CRenameTrackDlg::OnOK);
    connect(cancel_, &QPushButton::clicked, this, &CRenameTrackDlg::reject);
    resize(DluX(135), DluY(75));
}

bool CRenameTrackDlg::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(RenameTrackLang("CommonDialog", "IDS_COMMON_DLG_RENAME_TRACK_TITLE", "Rename Track"));
    edit_->SetMode(CMoNumberEdit::FreeText);
    edit_->setFont(CSkinResources::FontTahoma13());
    edit_->SetText(name);
    ok_->setFocus(Qt::OtherFocusReason);
    return false;
}

void CRenameTrackDlg::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // ok_ is null if a size arrives before the constructor has made the buttons. edit_ is made
    // earlier and cancel_ directly after, so this one test covers all three.
    if (!ok_)
        return;
    edit_->setGeometry(DluX(14), DluY(28), DluX(106), DluY(14));
    ok_->setGeometry(DluX(14), DluY(52), DluX(50), DluY(14));
    cancel_->setGeometry(DluX(70), DluY(52), DluX(50), DluY(14));
}

void CRenameTrackDlg::OnOK()
{
    name = edit_->text();
    done(dialogresult::IDOK);
}

// Acts for the focused button and returns true. False means neither button has the focus and
// leaves the choice to the caller: keyPressEvent then takes OK, eventFilter passes the key on.
bool CRenameTrackDlg::HandleEnter()
{
    if (focusWidget() == ok_) {
        OnOK();
        return true;
    }
    if (focusWidget() == cancel_) {
        reject();
        return true;
    }
    return false;
}

bool CRenameTrackDlg::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ok_ || watched == cancel_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && HandleEnter())
            return true;
        // The buttons do not act on Space by themselves either.
        if (key == Qt::Key_Space)
            return true;
    }
    return CCustomBaseDlg::eventFilter(watched, event);
}

void CRenameTrackDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the box goes to the default button, OK.
        if (!HandleEnter())
            OnOK();
        event->accept();
        return;
    }
    CCustomBaseDlg::keyPressEvent(event);
}
