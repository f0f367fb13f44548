/*
 * Runs a modal message box: callers set public fields first, then read the result code and
 * dontShowAgain. The constructor makes a hidden push button for each possible answer; on first
 * show OnInitDialog copies the fields into the widgets, shows the chosen set and fits the window
 * to the text, width before height. OnSize lays out the picture, text, buttons and check box, and
 * paintEvent draws the picture where OnSize put it. The members width and height hide QWidget's
 * functions of the same names, so calls for the window's real size are qualified.
 */
#include "uicontrols/CCustomMsgBox.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoScrollingStatic.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

using namespace dialogresult;
using platform::colorFromColorref;

namespace {

struct ButtonInfo {
    int result;
    const char* key;
    const char* label;
};

// In the order the buttons are kept: OK, Cancel, Yes, No, Retry, Abort, Ignore.
const ButtonInfo kButtons[7] = {
    {IDOK, "IDS_APP_OK", "OK"},       {IDCANCEL, "IDS_APP_CANCEL", "Cancel"}, {IDYES, "IDS_YES", "Yes"},
    {IDNO, "IDS_NO", "No"},           {IDRETRY, "IDS_RETRY", "Retry"},        {IDABORT, "IDS_ABORT", "Abort"},
    {IDIGNORE, "IDS_IGNORE", "Ignore"},
};

// The outer index of kSets is the ButtonSet value, so a new enum value needs its row at the same
// position and wider range checks where kSets is indexed.
struct SetEntry {
    int result;
    int slot;
};

// Which buttons each set shows and the slot each takes (2 is the rightmost).
const std::vector<SetEntry> kSets[6] = {
    {{IDOK, 2}},
    {{IDOK, 1}, {IDCANCEL, 2}},
    {{IDYES, 1}, {IDNO, 2}},
    {{IDYES, 0}, {IDNO, 1}, {IDCANCEL, 2}},
    {{IDABORT, 0}, {IDRETRY, 1}, {IDIGNORE, 2}},
    {{IDRETRY, 1}, {IDCANCEL, 2}},
};

// The index also selects the widget, because buttons_ is filled in the order of kButtons. A code
// that no button carries gives -1, which button() turns into a null pointer.
int indexOfResult(int result)
{
    for (int i = 0; i < 7; ++i)
        if (kButtons[i].result == result)
            return i;
    return -1;
}

QString buttonStyle()
{
    return DarkDialogPalette::PushButtonStyle() + DarkDialogPalette::CheckBoxStyle();
}

} // namespace

CCustomMsgBox::CCustomMsgBox(QWidget* parent)
    : CCustomBaseDlg(parent), width(CDpiHelper::ScaleX(450)), height(CDpiHelper::ScaleY(180))
{
    area_ = new CMoScrollingStatic(this);
    message_ = area_->label();
    setStyleSheet(buttonStyle());
    for (int i = 0; i < 7; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(kButtons[i].label), this);
        // With auto-default off, a button does not become the default by taking the focus, so OK
        // keeps that role; Enter on a focused button is handled in eventFilter instead.
        b->setAutoDefault(false);
        b->setDefault(kButtons[i].result == IDOK);
        b->hide();
        b->installEventFilter(this);
        const int result = kButtons[i].result;
        connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons_[size_t(i)] = b;
    }
}

CCustomMsgBox::~CCustomMsgBox() = default;

QPushButton* CCustomMsgBox::button(int result) const
{
    const int i = indexOfResult(result);
    return i < 0 ? nullptr : buttons_[size_t(i)];
}

// Option 3 returns the height member as it stands, since that is in device pixels already; the
// other heights are scaled here, and any unlisted option gets 180.
int CCustomMsgBox::windowHeight() const
{
    switch (sizeOption) {
    case 1: return CDpiHelper::ScaleY(230);
    case 2: return CDpiHelper::ScaleY(270);
    case 3: return height;
    default: return CDpiHelper::ScaleY(180);
    }
}

// Unscaled, a 450 by 180 window gives x = 20 + 64 + 20 = 104, y = (45 + 64) / 2 = 54, a width of
// 450 - 20 - 104 = 326 and a height of 180 - 15 - 15 - 54 - 23 = 73. The last 23 is the button
// row. Sizes too small for the text end at 0 rather than negative.
QRect CCustomMsgBox::messageRect(int cx, int cy) const
{
    const int left = CDpiHelper::ScaleX(20);
    const int top = CDpiHelper::ScaleYStep(30) + CDpiHelper::ScaleY(15);
    const int iconRight = left + CDpiHelper::ScaleXStep(64);
    const int iconBottom = top + CDpiHelper::ScaleYStep(64);
    const int x = iconRight + CDpiHelper::ScaleX(20);
    const int y = iconBottom / 2;
    const int w = cx - CDpiHelper::ScaleX(20) - x;
    const int h = cy - CDpiHelper::ScaleY(15) - CDpiHelper::ScaleY(15) - y - CDpiHelper::ScaleY(23);
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

QScreen* CCustomMsgBox::shownScreen() const
{
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    return owner != nullptr ? owner->screen() : QApplication::primaryScreen();
}

int CCustomMsgBox::fittedWidth() const
{
    // A line (a file's path in a list) broken in the middle reads as two
    // names: the box widens for its longest line first.
    const QRect room = messageRect(width, windowHeight());
    const QFontMetrics metrics(CSkinResources::FontArial15());
    int longest = 0;
    for (const QString& line : text.split(u'\n'))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    // Whatever the message area does not cover is fixed surround: 450 - 326 = 124 unscaled, so a
    // longest line of 400 pixels needs 124 + 400 + 4 = 528.
    const int needed = width - room.width() + longest + CDpiHelper::ScaleX(4);
    if (needed <= width)
        return width;
    QScreen* screen = shownScreen();
    const int limit = screen != nullptr ? screen->availableGeometry().width() * 2 / 3 : width;
    // The outer max keeps the requested width even where two thirds of the screen is less than
    // that.
    return std::max(width, std::min(needed, limit));
}

// Measures the wrapped text at the current width member, so fittedWidth() must have been stored
// there first. Unscaled, text 120 high in a room of 73 turns a base of 180 into 180 + 120 - 73 =
// 227.
int CCustomMsgBox::fittedHeight() const
{
    const int base = windowHeight();
    const QRect room = messageRect(width, base);
    const int needed = area_->TextHeightFor(room.width());
    if (needed <= room.height())
        return base;
    // The screen the box opens on bounds it; a text taller than that
    // scrolls inside it.
    QScreen* screen = shownScreen();
    const int limit = screen != nullptr ? screen->availableGeometry().height() * 4 / 5 : CDpiHelper::ScaleY(600);
    return std::max(base, std::min(base + needed - room.height(), limit));
}

bool CCustomMsgBox::OnInitDialog()
{
    // The base creates the close button and then calls the virtual OnSize, which lands in this
    // class before the text and check box are set up.
    CCustomBaseDlg::OnInitDialog();
    activateWindow();
    setWindowTitle(caption);

    message_->SetText(text);
    message_->SetBackColor(CColorScheme::DialogBack());
    message_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    message_->SetFont(&CSkinResources::FontArial15());

    for (QPushButton* b : buttons_)
        b->hide();
    if (buttonSet >= 0 && buttonSet <= 5) {
        for (const SetEntry& e : kSets[buttonSet])
            button(e.result)->show();
    } else {
        button(IDOK)->show();
    }

    if (showAgainCheck && checkBox_ == nullptr) {
        checkBox_ = new QCheckBox(this);
        checkBox_->setObjectName(QStringLiteral("ShowAgain"));
        checkBox_->setText(QLatin1Char(' ') + (!checkText.isEmpty()
                                                   ? checkText
                                                   : LoadLangString(QStringLiteral("CommonDialog"),
                                                                    QStringLiteral("IDS_COMMON_DLG_DONOT_SHOW_AGAIN"),
                                                                    QStringLiteral("Do not show again."))));
        checkBox_->setChecked(dontShowAgain != 0);
        checkBox_->setFont(CSkinResources::FontArial15());
        checkBox_->installEventFilter(this);
        // clicked comes from the user and not from setChecked, so the caller's starting value
        // stays untouched until the box is really clicked.
        connect(checkBox_, &QCheckBox::clicked, this, [this] { dontShowAgain = checkBox_->isChecked() ? 1 : 0; });
        checkBox_->show();
    }

    for (int i = 0; i < 7; ++i) {
        buttons_[size_t(i)]->setText(LoadLangString(QStringLiteral("Common"), QString::fromLatin1(kButtons[i].key),
                                                     QString::fromLatin1(kButtons[i].label)));
        buttons_[size_t(i)]->setFont(CSkinResources::FontArial15());
    }

    // Storing the width before asking for the height matters: a wider box wraps into fewer lines
    // and may not need to grow.
    width = fittedWidth();
    const int h = fittedHeight();
    resize(width, h);
    // Centre over the owner, or the screen without one; kept on the screen.
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QScreen* screen = owner != nullptr ? owner->screen() : QApplication::primaryScreen();
    QRect area;
    if (owner != nullptr)
        area = owner->frameGeometry();
    else if (screen != nullptr)
        area = screen->availableGeometry();
    if (area.isValid()) {
        QPoint at = area.center() - QPoint(width / 2, h / 2);
        if (screen != nullptr) {
            const QRect s = screen->availableGeometry();
            // The inner max keeps the upper bound from falling below the lower one, which
            // std::clamp requires, when the box is taller than the screen. For a screen of rows 0
            // to 1079 and h = 227 the top may be at most 853.
            at.setY(std::clamp(at.y(), s.top(), std::max(s.top(), s.bottom() + 1 - h)));
        }
        // Moving sets WA_Moved, which the base's showEvent tests after this method returns; it
        // therefore leaves this position alone.
        move(at);
    }
    // resize() brings no resize event when the size is already right, so the layout is run once
    // more with the text and check box in place.
    OnSize(this->QWidget::width(), this->QWidget::height());
    return true;
}

void CCustomMsgBox::OnSize(int cx, int cy)
{
    CCustomBaseDlg::OnSize(cx, cy);
    // Until OnInitDialog has made a requested check box, the layout waits; the call at its end
    // does the work.
    if (message_ == nullptr || (showAgainCheck && checkBox_ == nullptr))
        return;
    const int left = CDpiHelper::ScaleX(20);
    const int top = CDpiHelper::ScaleYStep(30) + CDpiHelper::ScaleY(15);
    iconRect_ = QRect(QPoint(left, top), QSize(CDpiHelper::ScaleXStep(64), CDpiHelper::ScaleYStep(64)));
    area_->setGeometry(messageRect(cx, cy));
    area_->Relayout();

    PlaceButtons();

    if (showAgainCheck && checkBox_ != nullptr)
        checkBox_->setGeometry(iconRect_.left(), cy - CDpiHelper::ScaleY(15) - CDpiHelper::ScaleY(23),
                               CDpiHelper::ScaleX(150), CDpiHelper::ScaleY(23));
}

void CCustomMsgBox::PlaceButtons()
{
    // Slots are cut from the right edge inwards. Unscaled, a 450 wide window puts slot 2 at 354 to
    // 430, slot 1 at 258 to 334 and slot 0 at 162 to 238, right edges exclusive.
    const int clientRight = QWidget::width();
    const int clientBottom = QWidget::height();
    int right = clientRight;
    for (int slot = 2; slot >= 0; --slot) {
        right -= CDpiHelper::ScaleX(20);
        const int top = clientBottom - CDpiHelper::ScaleY(15) - CDpiHelper::ScaleY(23);
        const int left = right - CDpiHelper::ScaleX(76);
        slots_[size_t(slot)] = QRect(QPoint(left, top), QSize(right - left, CDpiHelper::ScaleY(23)));
        right = left;
    }
    if (buttonSet < 0 || buttonSet > 5)
        return;
    for (const SetEntry& e : kSets[buttonSet])
        button(e.result)->setGeometry(slots_[size_t(e.slot)]);
}

void CCustomMsgBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p);
    // The source rectangle has the size of the target, so the picture is cropped and not
    // stretched; it has to come in the scaled size already.
    if (icon != nullptr && !icon->isNull())
        p.drawImage(iconRect_.topLeft(), *icon, QRect(QPoint(0, 0), iconRect_.size()));
}

bool CCustomMsgBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter answers with the focused button, whichever is the default.
            for (int i = 0; i < 7; ++i)
                if (watched == buttons_[size_t(i)] && buttons_[size_t(i)]->hasFocus()) {
                    // Returning true swallows the key, so it cannot reach the dialog's default
                    // button as well. The check box shares this filter but matches no entry, so
                    // its Enter passes on to the base.
                    done(kButtons[i].result);
                    return true;
                }
        }
    }
    return CCustomBaseDlg::eventFilter(watched, event);
}

// An empty isShown counts as yes, and an empty storeShown drops the answer. A skipped box returns
// IDOK whatever its button set, so callers with Yes and No must handle that code too.
int RunSilenceableMessage(CCustomMsgBox& box, const std::function<bool()>& isShown,
                          const std::function<void(bool shown)>& storeShown)
{
    if (isShown && !isShown())
        return IDOK;
    box.showAgainCheck = 1;
    const int result = box.DoModal();
    // Runs for every result, Cancel included: a ticked box stores false even when the user
    // dismissed the message.
    if (storeShown)
        storeShown(box.dontShowAgain == 0);
    return result;
}
