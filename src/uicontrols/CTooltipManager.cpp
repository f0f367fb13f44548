/*
 * Puts up a set of arrow balloons together and takes them down together. ShowAll makes one window
 * per item, lets it work out its rectangle from the anchor and shows it; the resize event that
 * follows cuts the window to the balloon's shape, which painting then outlines. Timer, owner's
 * destruction, application end and direct request all come down to HideAll. CalcTooltipRect has to
 * run before a balloon is shown, since shape and text placement read the direction, centring and
 * body size it stores.
 */
#include "uicontrols/CTooltipManager.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/PopupMouseHook.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>

using platform::colorFromColorref;

CCustomTooltipWndEx::CCustomTooltipWndEx(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      font(&CSkinResources::FontTahoma15())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

// Besides returning the screen rectangle, this stores what resizeEvent and paintEvent need. The
// arrow's length is added to the body on the side facing the anchor. With an arrow of 10,
// direction 4, centred, anchor (500, 300) and a 200 x 60 body, the window is 200 x 70 at (400,
// 230), and its bottom middle is the anchor.
QRect CCustomTooltipWndEx::CalcTooltipRect(QPoint anchor, QSize size, const QString& t, int, int dir, bool centre)
{
    text = t;
    direction = dir;
    centred = centre;
    bodySize = size;
    const int x = anchor.x(), y = anchor.y(), cx = size.width(), cy = size.height();
    const int a = CDpiHelper::ScaleXStep(10);
    int left = x, top = y, right = x + cx, bottom = y + cy;
    switch (dir) {
    case 1:
    case 2:
        left = dir == 1 ? x : x - cx - a;
        right = dir == 1 ? x + cx + a : x;
        // Not centred, the window starts two arrow lengths before the anchor; resizeEvent puts the
        // tip at the same 2 * a, and the two must change together.
        top = centre ? y - cy / 2 : y - 2 * a;
        bottom = top + cy;
        break;
    case 3:
    case 4:
        top = dir == 3 ? y : y - cy - a;
        bottom = dir == 3 ? y + cy + a : y;
        left = centre ? x - cx / 2 : x - 2 * a;
        right = left + cx;
        break;
    default:
        break;
    }
    // Built from a corner and a size, because QRect made of two corner points counts both and
    // would be a pixel larger each way.
    return {QPoint(left, top), QSize(right - left, bottom - top)};
}

bool CCustomTooltipWndEx::ShowTooltip(QWidget*, bool show, const QRect& rect)
{
    if (show) {
        setGeometry(rect);
        QWidget::show();
        raise();
    } else {
        hide();
    }
    return isVisible();
}

void CCustomTooltipWndEx::resizeEvent(QResizeEvent*)
{
    const int L = 0, T = 0, R = width(), B = height(), a = CDpiHelper::ScaleXStep(10);
    const bool vertical = direction == 3 || direction == 4;
    // Where the arrow's tip sits along its edge: an x for directions 3 and 4, a y for 1 and 2. The
    // arrow's base reaches from c - a to c + a.
    const int c = centred ? (vertical ? (L + R) / 2 : (T + B) / 2) : (vertical ? L : T) + 2 * a;
    outline_.clear();
    switch (direction) {
    case 4:
        outline_ << QPoint(L, T) << QPoint(L, B - a) << QPoint(c - a, B - a) << QPoint(c, B) << QPoint(c + a, B - a)
                 << QPoint(R, B - a) << QPoint(R, T);
        break;
    case 3:
        outline_ << QPoint(L, T + a) << QPoint(L, B) << QPoint(R, B) << QPoint(R, T + a) << QPoint(c + a, T + a)
                 << QPoint(c, T) << QPoint(c - a, T + a);
        break;
    case 1:
        outline_ << QPoint(L + a, T) << QPoint(L + a, c - a) << QPoint(L, c) << QPoint(L + a, c + a)
                 << QPoint(L + a, B) << QPoint(R, B) << QPoint(R, T);
        break;
    case 2:
        outline_ << QPoint(L, T) << QPoint(L, B) << QPoint(R - a, B) << QPoint(R - a, c + a) << QPoint(R, c)
                 << QPoint(R - a, c - a) << QPoint(R - a, T);
        break;
    default:
        // Outside the four directions: the plain rectangle.
        outline_ << QPoint(L, T) << QPoint(L, B) << QPoint(R, B) << QPoint(R, T);
        break;
    }
    // The mask takes the strips beside the arrow out of the window, so what lies behind them shows
    // through.
    setMask(QRegion(outline_, Qt::OddEvenFill));
    update();
}

void CCustomTooltipWndEx::paintEvent(QPaintEvent*)
{
    namespace dt = uicontrols::dt;
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(backColor));
    p.setFont(font != nullptr ? *font : QWidget::font());
    const QFontMetrics fm(p.font());
    const QRect measured = fm.boundingRect(QRect(0, 0, bodySize.width(), bodySize.height()), Qt::TextWordWrap, text);
    const QRect box(QPoint((bodySize.width() - measured.width()) / 2, (bodySize.height() - measured.height()) / 2),
                    measured.size());
    p.setPen(colorFromColorref(textColor));
    uicontrols::drawTextWithFormat(p, box, text, dt::VCENTER | dt::WORDBREAK | dt::EDITCONTROL | dt::PATH_ELLIPSIS);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colorFromColorref(borderColor), CDpiHelper::ScaleXStep(1)));
    p.setBrush(Qt::NoBrush);
    // drawPolygon joins the last point to the first, so the outline names no corner twice. Drawn
    // last, the border lies over fill and text.
    p.drawPolygon(outline_);
}

CTooltipManager::CTooltipManager() = default;

namespace {

// The balloons still up when the application ends go while it still
// stands: the start of its destruction runs the post routines, before the
// windows' native parts and the platform are torn down.  Later (the
// application's destroyed signal, or this instance's static destruction)
// deleting a widget ends the process.
void dropBalloonsAtExit()
{
    CTooltipManager::GetInstance().ReleaseWindows();
}

} // namespace

CTooltipManager& CTooltipManager::GetInstance()
{
    static CTooltipManager instance;
    return instance;
}

// An empty list changes nothing. Balloons already up stay, and the restarted timer then counts for
// old and new ones alike.
void CTooltipManager::ShowAll(const std::vector<TooltipItem>& items, QWidget* owner)
{
    if (items.empty())
        return;
    for (const TooltipItem& item : items) {
        // Top-level, not children of the owner: the shared pointers own them.
        auto balloon = std::make_shared<CCustomTooltipWndEx>(nullptr);
        windows_.push_back(balloon);
        const QRect r =
            balloon->CalcTooltipRect(item.anchor, item.bodySize, item.text, item.reserved, item.direction, item.centred);
        balloon->ShowTooltip(owner, true, r);
    }
    if (useMouseHook) {
        popupHookState().target = owner;
        InstallPopupMouseHook();
    }
    owner_ = owner;
    // A balloon must not outlive the window it speaks for (it would paint
    // after the window and its resources are gone).
    QObject::disconnect(ownerGone_);
    if (owner)
        ownerGone_ = QObject::connect(owner, &QObject::destroyed, [this] { HideAll(nullptr); });
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        // Reads owner_ when the timer fires, not now, so it gets the latest owner, or null if that
        // one is gone.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { HideAll(owner_); });
        // The instance outlives the application: its windows and its timer
        // go while the application still stands.
        qAddPostRoutine(dropBalloonsAtExit);
    }
    timer_->start(2500);
    visible_ = true;
}

void CTooltipManager::ReleaseWindows()
{
    HideAll(nullptr);
    QObject::disconnect(ownerGone_);
    timer_.reset();
}

void CTooltipManager::HideAll(QWidget* owner)
{
    // The flag is read again here, so it must keep its value from ShowAll to HideAll; switched off
    // in between, the hook would not be removed.
    if (useMouseHook)
        RemovePopupMouseHook();
    if (timer_)
        timer_->stop();
    for (const auto& w : windows_)
        w->ShowTooltip(owner, false, QRect());
    // Drops the manager's references, and a balloon nobody else holds is deleted at once. HideAll
    // must therefore not run from inside a balloon's own event handler.
    windows_.clear();
    visible_ = false;
}
