#include "uicontrols/CCustomBaseDlg.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/SystemMoveResize.h"
#include "uicontrols/WindowHelpers.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

using platform::colorFromColorref;

CCustomBaseDlg::CCustomBaseDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), titleFont_(&CSkinResources::FontTahoma16())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CCustomBaseDlg::~CCustomBaseDlg() = default;

bool CCustomBaseDlg::OnInitDialog()
{
    if (closeButton_ == nullptr && closeButtonFlag_) {
        closeButton_ = new CMoButton(this, kCloseButtonId);
        const SkinPicture* picture = CSkinResources::DialogClose();
        closeButton_->SetSkin(picture->strip(), CColorScheme::DialogFrameBack(), CColorScheme::CloseButtonHoverBack(),
                              CColorScheme::CloseButtonPressedBack(), CColorScheme::DialogFrameBack(),
                              CColorScheme::DialogFrameBack(),
                              LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_APP_CLOSE"),
                                             QStringLiteral("Close")));
        closeButton_->setGeometry(0, 0, 0, 0);
        closeButton_->show();
        // The base's own cancel, not a derived dialog's override of reject().
        connect(closeButton_, &CMoButton::clicked, this, [this] { endWithCancel(); });
    }
    OnSize(width(), height());
    return true;
}

void CCustomBaseDlg::OnSize(int, int)
{
    if (closeButton_ == nullptr)
        return;
    const int w = CDpiHelper::ScaleXStep(30);
    const int x = rect().right() + 1 - CDpiHelper::ScaleXStep(1) - w;
    const int y = rect().top() + CDpiHelper::ScaleYStep(2);
    closeButton_->setGeometry(x, y, w, CDpiHelper::ScaleYStep(26));
}

void CCustomBaseDlg::showEvent(QShowEvent* event)
{
    if (!initialised_) {
        initialised_ = true;
        OnInitDialog();
    }
    // A dialog nobody placed opens over the window it belongs to, at its
    // final size.  The toolkit's own guess takes the frames of unrelated
    // windows off its position and can push a frameless dialog to the
    // screen's corner.
    const bool placed = testAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!placed && !event->spontaneous() && owner && owner->isVisible()) {
        CenterWindowOver(this, parentWidget()->window());
        setAttribute(Qt::WA_Moved, false);
    }
}

void CCustomBaseDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize(width(), height());
}

void CCustomBaseDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawFrame(p);
}

void CCustomBaseDlg::DrawFrame(QPainter& p)
{
    const QRect client = rect();
    const int W = client.width(), H = client.height();
    const int s = CDpiHelper::ScaleXStep(1), t = CDpiHelper::ScaleYStep(30);
    p.fillRect(QRect(0, 0, W, H), colorFromColorref(CColorScheme::DialogBack()));
    p.fillRect(QRect(0, 0, W, t), colorFromColorref(CColorScheme::DialogFrameBack()));
    const QColor border = colorFromColorref(CColorScheme::DialogBorder());
    p.fillRect(QRect(0, 0, W, s), border);
    p.fillRect(QRect(0, 0, s, H), border);
    p.fillRect(QRect(0, H - s, W, s), border);
    p.fillRect(QRect(W - s, 0, s, H), border);

    const QString title = windowTitle();
    if (title.isEmpty())
        return;
    p.save();
    if (titleFont_ != nullptr)
        p.setFont(*titleFont_);
    const QFontMetrics m(p.font());
    const int cx = m.horizontalAdvance(title), cy = m.height();
    const int top = (t - cy) / 2 + client.top();
    const int left = CDpiHelper::ScaleXStep(8) + client.left();
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    using namespace uicontrols::dt;
    // As wide as the text: a long title runs under the close button.
    uicontrols::drawTextWithFormat(p, QRect(left, top, cx, cy), title,
                                   LEFT | VCENTER | SINGLELINE | NOPREFIX | WORD_ELLIPSIS);
    p.restore();
}

bool CCustomBaseDlg::IsCaptionPoint(QPoint local) const
{
    return local.y() < CDpiHelper::ScaleYStep(30);
}

void CCustomBaseDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && IsCaptionPoint(event->position().toPoint())) {
        // The move starts when the pointer travels with the button down, not
        // at the press: a move the window manager takes after a quick click
        // has found the button up already follows the pointer until the next
        // click, and that click (on a button of the dialog) then only drops
        // the window.
        pressed_ = true;
        pressGlobal_ = event->globalPosition();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CCustomBaseDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        const QPointF travel = event->globalPosition() - pressGlobal_;
        if (travel.manhattanLength() < QApplication::startDragDistance())
            return;
        pressed_ = false;
        // The window system moves the window where it can; otherwise follow
        // the pointer ourselves.
        if (!StartWindowMove(pressGlobal_)) {
            dragging_ = true;
            dragOffset_ = pressGlobal_.toPoint() - pos();
        }
    }
    if (dragging_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void CCustomBaseDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (pressed_ || dragging_)) {
        pressed_ = false;
        dragging_ = false;
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

bool CCustomBaseDlg::StartWindowMove(QPointF pressGlobal)
{
    return uicontrols::startSystemMoveResize(windowHandle(), pressGlobal);
}

void CCustomBaseDlg::reject()
{
    endWithCancel();
}

void CCustomBaseDlg::endWithCancel()
{
    done(dialogresult::IDCANCEL);
}
