/*
 * Draws a bordered text button with an arrow and opens a menu below it. resizeEvent computes the
 * rectangles that paintEvent uses. A press picks the popup, connects to it and shows it; a
 * triggered action passes its id to OnCommand, which checks the range and posts the signal.
 * menuOpen_ links these steps, so a press that finds it set clears it instead of opening the menu
 * again.
 */
#include "uicontrols/CSubMenuButton.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

using platform::colorFromColorref;

CSubMenuButton::CSubMenuButton(QWidget* parent)
    : QWidget(parent), font_(CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleX(14)))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSubMenuButton::SetText(const QString& text)
{
    text_ = text;
    repaint();
}

QMenu* CSubMenuButton::popupMenu() const
{
    if (menu_ == nullptr)
        return nullptr;
    for (QAction* a : menu_->actions())
        if (a->menu() != nullptr)
            return a->menu();
    return menu_;
}

void CSubMenuButton::resizeEvent(QResizeEvent*)
{
    const QRect c = rect();
    if (c.isEmpty())
        return;
    buttonRect_ = c;
    const SkinPicture* arrow = CSkinResources::IsInitialized() ? CSkinResources::ComboBoxArrow() : nullptr;
    const SkinStrip strip = arrow != nullptr ? arrow->strip() : SkinStrip{};
    const int fw = strip.isNull() ? 0 : strip.frameWidth(), fh = strip.isNull() ? 0 : strip.frameHeight();
    const int right = c.width(), mid = c.height() / 2;
    // For a 100 by 24 button and a 16 by 16 arrow this spans x 84 to 99 and y 4 to 19, and the
    // text ends at 83. Without a skin the arrow has no width and the text reaches the right edge.
    arrowRect_ = QRect(QPoint(right - fw, mid - fh / 2), QPoint(right - 1, mid + fh / 2 - 1));
    textRect_ = QRect(QPoint(CDpiHelper::ScaleX(4), 0), QPoint(arrowRect_.left() - 1, c.height() - 1));
}

void CSubMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Before a usable layout exists, the background is still filled, as the opaque attribute
    // requires.
    if (buttonRect_.isEmpty() || textRect_.isEmpty()) {
        p.fillRect(rect(), colorFromColorref(0x201A14));
        return;
    }
    p.fillRect(buttonRect_, colorFromColorref(0x201A14));
    const QColor border = colorFromColorref(hover_ ? 0xD38A36 : 0x695A49);
    const int t = CDpiHelper::ScaleY(1), W = width(), H = height();
    p.fillRect(QRect(0, 0, W, t), border);
    p.fillRect(QRect(0, H - t, W, t), border);
    p.fillRect(QRect(0, 0, t, H), border);
    p.fillRect(QRect(W - t, 0, t, H), border);
    const SkinPicture* arrow = CSkinResources::IsInitialized() ? CSkinResources::ComboBoxArrow() : nullptr;
    if (arrow != nullptr && !arrow->bitmap.isNull())
        arrow->strip().drawFrame(p, arrowRect_.topLeft(), hover_ ? 1 : 2);
    p.setFont(font_);
    p.setPen(colorFromColorref(CColorScheme::CaptionButtonText()));
    namespace dt = uicontrols::dt;
    uicontrols::drawTextWithFormat(p, textRect_, text_, dt::LEFT | dt::VCENTER | dt::SINGLELINE | dt::NOPREFIX);
}

void CSubMenuButton::enterEvent(QEnterEvent*)
{
    hover_ = true;
    repaint();
}

void CSubMenuButton::leaveEvent(QEvent*)
{
    hover_ = false;
    repaint();
}

bool CSubMenuButton::OnCommand(int commandId)
{
    // The initial range, 0 to -1, holds no id, so nothing is forwarded until SetCommandRange is
    // called.
    if (commandId < first_ || commandId > last_)
        return false;
    menuOpen_ = false;
    uicontrols::postNotification(this, [this, commandId] { emit submenuCommand(commandId); });
    return true;
}

void CSubMenuButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    if (menuOpen_) {
        menuOpen_ = false;
        return;
    }
    QMenu* popup = popupMenu();
    if (popup == nullptr)
        return;
    menuOpen_ = true;
    // Connected once per popup; connecting on each press would send a command several times. A
    // different popup first loses the old connections.
    if (connectedMenu_ != popup) {
        if (connectedMenu_ != nullptr)
            disconnect(connectedMenu_, nullptr, this, nullptr);
        connectedMenu_ = popup;
        connect(popup, &QMenu::triggered, this, [this](QAction* a) {
            bool ok = false;
            const int id = a->data().toInt(&ok);
            // Actions whose data is not a number are ignored.
            if (ok)
                OnCommand(id);
        });
        // A menu closed without a command must not leave the button thinking
        // it is still open (the next press would only close nothing).  Queued:
        // a press on the button that closed the menu still sees it open.
        connect(popup, &QMenu::aboutToHide, this, [this] {
            QMetaObject::invokeMethod(this, [this] { menuOpen_ = false; }, Qt::QueuedConnection);
        });
    }
    // popup() returns at once, so the flag above is set beforehand and cleared later by the
    // handlers.
    popup->popup(mapToGlobal(QPoint(0, height())));
}

void CSubMenuButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt reports the second press of a quick pair as a double click; passing it on keeps fast
    // clicking working.
    mousePressEvent(e);
}
