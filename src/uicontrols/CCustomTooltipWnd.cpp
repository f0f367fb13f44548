/*
 * Shows a tooltip window with a picture, title and text, optionally cut to a speech-bubble shape
 * with an arrow on one side. Popup places it, computes the layout, shows it, installs the mouse
 * hook and starts the auto-hide timer. Relayout turns the public shape and icon fields into an
 * outline and rectangles, which paintEvent only draws. The timer and the popup click message both
 * end in Hide, which undoes the hook and timer.
 */
#include "uicontrols/CCustomTooltipWnd.h"

#include "core/CDpiHelper.h"
#include "platform/MessageEvent.h"
#include "platform/WindowMessages.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/PopupMouseHook.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

using platform::colorFromColorref;

namespace {
int CustomTooltipX(int n) { return CDpiHelper::ScaleXStep(n); }
int CustomTooltipY(int n) { return CDpiHelper::ScaleYStep(n); }
} // namespace

CCustomTooltipWnd::CCustomTooltipWnd(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      backColor(CColorScheme::CustomTooltipBack()), borderColor(CColorScheme::CustomTooltipBorder()),
      titleColor(CColorScheme::CustomTooltipTitleText()), textColor(CColorScheme::CustomTooltipText()),
      titleFont_(CSkinResources::MakeFont(CSkinResources::ArialFace(), CustomTooltipY(20))),
      textFont_(CSkinResources::MakeFont(CSkinResources::ArialFace(), CustomTooltipY(14)))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (isVisible())
            Hide();
    });
}

void CCustomTooltipWnd::Hide()
{
    // The timer, a click and a caller may each ask to hide; only the first request on a visible
    // window removes the hook.
    if (!isVisible())
        return;
    RemovePopupMouseHook();
    hideTimer_.stop();
    hide();
}

// The result tells whether the mouse hook is in place, newly or from before. On false the window
// is still shown, and the timer still closes it.
bool CCustomTooltipWnd::Popup(const QRect& screenRect)
{
    setGeometry(screenRect);
    // A hidden widget gets its resize event only when shown, and an unchanged size brings none, so
    // changed arrow or icon fields need this direct call.
    Relayout();
    show();
    raise();
    popupHookState().target = this;
    const bool hooked = InstallPopupMouseHook() || popupHookState().installed;
    hideTimer_.start(autoHideMs);
    return hooked;
}

void CCustomTooltipWnd::resizeEvent(QResizeEvent*)
{
    Relayout();
}

// R and B are exclusive edges, while QRect keeps inclusive ones, hence the - 1 terms. arrowOffset
// runs along the side that carries the arrow. For a 200 by 100 window with a bottom arrow, offset
// 20 and size 16 by 8, the tip is (28, 100), its base runs from (20, 92) to (36, 92), and the body
// covers rows 0 to 91.
void CCustomTooltipWnd::Relayout()
{
    const int L = 0, T = 0, R = width(), B = height();
    bodyRect_ = QRect(QPoint(L, T), QPoint(R - 1, B - 1));
    outline_.clear();
    if (shaped) {
        const int ox = arrowOffset, sx = arrowSizeX, sy = arrowSizeY;
        if (arrowVertical && !arrowAtTop) {
            outline_ << QPoint(L, B - sy) << QPoint(L + ox, B - sy) << QPoint(L + ox + sx / 2, B)
                     << QPoint(L + ox + sx, B - sy) << QPoint(R, B - sy) << QPoint(R, T) << QPoint(L, T);
            bodyRect_.setBottom(B - sy - 1);
        } else if (arrowVertical) {
            outline_ << QPoint(L, T + sy) << QPoint(L + ox, T + sy) << QPoint(L + ox + sx / 2, T)
                     << QPoint(L + ox + sx, T + sy) << QPoint(R, T + sy) << QPoint(R, B) << QPoint(L, B);
            bodyRect_.setTop(T + sy);
        } else if (arrowAtRight) {
            outline_ << QPoint(L, T) << QPoint(R - sx, T) << QPoint(R - sx, T + ox) << QPoint(R, T + ox + sy / 2)
                     << QPoint(R - sx, T + ox + sy) << QPoint(R - sx, B) << QPoint(L, B);
            bodyRect_.setRight(R - sx - 1);
        } else {
            outline_ << QPoint(L + sx, T) << QPoint(L + sx, T + ox) << QPoint(L, T + ox + sy / 2)
                     << QPoint(L + sx, T + ox + sy) << QPoint(L + sx, B) << QPoint(R, B) << QPoint(R, T);
            bodyRect_.setLeft(L + sx);
        }
        setMask(QRegion(outline_, Qt::WindingFill));
    } else {
        // Without this, a window that was shaped before would keep its old cut-out.
        clearMask();
    }
    const QRect r = bodyRect_.adjusted(CustomTooltipX(1), CustomTooltipY(1), -CustomTooltipX(1), -CustomTooltipY(1));
    const int w = std::min(iconWidth, CustomTooltipX(32)), h = std::min(iconHeight, CustomTooltipY(32));
    // Doubling the half gap pushes the icon to the right of its 42 wide column: unscaled, a 32
    // wide icon starts at 2 * 5 = 10 and ends where the column does.
    iconRect_ = QRect(r.left() + 2 * ((CustomTooltipX(42) - w) / 2), r.top() + (r.height() - h) / 2, w, h);
    // textRight is exclusive, so the text rectangle below takes textRight - 1 as its last column.
    // Unscaled, the text starts 42 + 12 = 54 to the right of the inset body.
    const int textLeft = r.left() + CustomTooltipX(42) + 4 * CustomTooltipX(3), textRight = r.right() + 1 - CustomTooltipX(3);
    titleRect_ = QRect(textLeft, r.top() + 4 * CustomTooltipX(3), textRight - textLeft, CustomTooltipY(20));
    textRect_ = QRect(QPoint(textLeft, titleRect_.bottom() + 1 + CustomTooltipX(3)), QPoint(textRight - 1, r.bottom() - CustomTooltipX(3)));
    update();
}

void CCustomTooltipWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    namespace dt = uicontrols::dt;
    // WA_OpaquePaintEvent stops Qt from clearing the background, so the whole window is filled
    // here; the mask trims what lies outside the bubble.
    p.fillRect(rect(), colorFromColorref(backColor));
    if (icon != nullptr && !icon->isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source is the icon's full size, so one larger than the 32 unit limit is shrunk into
        // iconRect_, width and height each limited separately.
        p.drawImage(iconRect_, *icon, QRect(0, 0, iconWidth, iconHeight));
    }
    p.setFont(titleFont_);
    p.setPen(colorFromColorref(titleColor));
    uicontrols::drawTextWithFormat(p, titleRect_, title, dt::VCENTER | dt::WORDBREAK | dt::SINGLELINE | dt::PATH_ELLIPSIS);
    p.setFont(textFont_);
    p.setPen(colorFromColorref(textColor));
    uicontrols::drawTextWithFormat(p, textRect_, text, dt::VCENTER | dt::WORDBREAK | dt::EDITCONTROL | dt::PATH_ELLIPSIS);
    p.setPen(colorFromColorref(borderColor));
    p.setBrush(Qt::NoBrush);
    if (outline_.isEmpty())
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    else {
        // The region's right and bottom edges fall one pixel outside.
        QPolygon frame = outline_;
        for (QPoint& pt : frame)
            pt = QPoint(std::min(pt.x(), width() - 1), std::min(pt.y(), height() - 1));
        p.drawPolygon(frame);
    }
}

bool CCustomTooltipWnd::event(QEvent* event)
{
    if (event->type() == platform::MessageEvent::eventType()) {
        auto* m = static_cast<platform::MessageEvent*>(event);
        if (m->id() == platform::msg::WM_POPUP_MOUSE_CLICK) {
            Hide();
            // The result of 1 goes back to the sender as handled, even if the window was already
            // hidden and Hide did nothing.
            m->setResult(1);
            return true;
        }
    }
    return QWidget::event(event);
}
