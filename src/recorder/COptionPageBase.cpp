/*
 * Gives the option pages their common base: translated texts, controls in the page's font,
 * placement, background and key handling, and adds the grid of nine position buttons. A page reads
 * ClientWidth96, works out its layout in 96-DPI pixels and passes the result to Place, which does
 * the scaling. In the grid a click selects the button and then emits positionClicked, while
 * SelectPosition called from code emits nothing, so a page can show a stored position without
 * storing it again.
 */
#include "recorder/COptionPageBase.h"

#include "platform/Colorref.h"
#include "recorder/CCustomBaseDlg.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderControls.h"
#include "recorder/RecorderTexts.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CRoundButton.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace recorder {

using platform::colorFromColorref;

COptionPageBase::COptionPageBase(RecorderPageContext context, QWidget* parent) : QWidget(parent), context_(context)
{
    // Qt then does not erase the page before painting, so paintEvent has to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (context_.app)
        labelFont_ = context_.app->GetSmallUiFont();
}

QString COptionPageBase::Text(const char* section, const char* key, const char* english) const
{
    return LoadLanguageString(QLatin1String(section), QLatin1String(key), QString::fromUtf8(english),
                              context_.app ? context_.app->GetLanguageFile() : QString());
}

CMoGroupBox* COptionPageBase::Group(const QString& title)
{
    auto* group = new CMoGroupBox(this);
    group->SetTitle(title, theme::kGroupTitleDark, theme::kGroupTitleLight);
    return group;
}

CMoStatic* COptionPageBase::Label(const QString& text)
{
    return MakeRecorderLabel(this, text, &labelFont_);
}

CThemedButton* COptionPageBase::Button(const QString& text)
{
    return MakeRecorderButton(this, text, context_.app);
}

CThemedCheckBox* COptionPageBase::Check(const QString& text)
{
    return MakeRecorderCheck(this, text, context_.app);
}

CMoNumberEdit* COptionPageBase::TextEdit()
{
    return MakeRecorderTextEdit(this, context_.app);
}

CMoComboBox* COptionPageBase::DropList()
{
    return MakeRecorderCombo(this, context_.app);
}

// The inverse of the scaling in Place, rounded down: 541 pixels at 144 DPI give 360. The lower
// bound of 1 avoids a division by zero.
int COptionPageBase::ClientWidth96() const
{
    return width() * 96 / std::max(1, CDpiHelper::GetDpiX());
}

void COptionPageBase::Place(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
}

void COptionPageBase::PlaceGrid(QWidget* grid, int x, int y)
{
    // Moves without sizing, since PositionGrid fixes its own size when made.
    grid->move(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y));
}

void COptionPageBase::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), colorFromColorref(theme::kPageBackground));
}

void COptionPageBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

const SkinPicture& PositionSkin(const CPixaltoCaptureApp* app)
{
    // Static because a reference is returned: it must stay valid after the call.
    static const SkinPicture none;
    return app ? app->GetFourStateButtonSkin() : none;
}

PositionGrid::PositionGrid(const SkinPicture& skin, QWidget* parent) : QWidget(parent)
{
    // ScaleX serves both directions, which keeps the buttons square even if the two DPI values
    // differ. At 96 DPI the grid measures 2 * 27 + 24 = 78 pixels each way.
    const int side = CDpiHelper::ScaleX(24);
    const int pitch = CDpiHelper::ScaleX(27);
    setFixedSize(2 * pitch + side, 2 * pitch + side);
    for (int code = 1; code <= 9; ++code) {
        auto* b = new CRoundButton(this, code);
        b->SetSkin(false, skin.strip(), theme::kPageBackground, QString(), 0);
        // Codes run row by row from the top left: code 6 gives column 5 % 3 = 2 and row 5 / 3 = 1,
        // the right end of the middle row.
        b->setGeometry(pitch * ((code - 1) % 3), pitch * ((code - 1) / 3), side, side);
        connect(b, &CRoundButton::clicked, this, [this](int clicked) {
            // Selected before the signal goes out, so a slot that asks selected() gets the new
            // code.
            SelectPosition(clicked);
            emit positionClicked(clicked);
        });
        buttons_.push_back(b);
    }
    SelectPosition(5);
}

void PositionGrid::SelectPosition(int code)
{
    selected_ = code >= 1 && code <= 9 ? code : 5;
    for (int c = 1; c <= 9; ++c)
        buttons_[size_t(c - 1)]->SetChecked(c == selected_);
}

CRoundButton* PositionGrid::button(int code) const
{
    return code >= 1 && code <= 9 ? buttons_[size_t(code - 1)] : nullptr;
}

} // namespace recorder
