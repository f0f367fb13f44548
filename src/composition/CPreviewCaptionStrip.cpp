/*
 * Draws a window's title and caption buttons, and turns mouse events into button actions or a move
 * of the window. The flags in buttons_ are what the handlers share: the mouse handlers set and
 * clear them, and painting shows them. Hit tests use the cells as last placed, so the buttons are
 * placed again on each resize and paint.
 */
#include "composition/CPreviewCaptionStrip.h"

#include "core/CDpiHelper.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SystemMoveResize.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

using platform::colorFromColorref;

CPreviewCaptionStrip::CPreviewCaptionStrip(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("PreviewCaptionStrip"));
    // Promises Qt that the whole strip is painted, which the first fill in paintEvent keeps;
    // without that fill old pixels could remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    font_ = CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleYStep(18));
    buttons_ = MakeDialogCaptionButtons();
    // The buttons are indexed by their id, so this one is hidden and not removed.
    buttons_[DialogCaptionButton::Maximize].visible = false;
    placeButtons();
}

int CPreviewCaptionStrip::HitTestButton(QPoint local) const
{
    return HitTestDialogCaptionButtons(buttons_, local);
}

void CPreviewCaptionStrip::placeButtons()
{
    const bool maximised = window()->isMaximized();
    buttons_[DialogCaptionButton::Restore].visible = maximised;
    // Right to left: close, restore while maximised, minimise.
    int x = width() - CDpiHelper::ScaleXStep(2);
    for (int id : {int(DialogCaptionButton::Close), int(DialogCaptionButton::Restore),
                   int(DialogCaptionButton::Minimize)}) {
        DialogCaptionButton& b = buttons_[size_t(id)];
        // A hidden button takes no room. In a strip 400 wide at scale 1 with cells 30 wide, close
        // stands at 368 and minimise at 338, or at 308 while restore is between them.
        if (!b.visible)
            continue;
        x -= b.cell.width();
        b.MoveTo({x, (height() - b.cell.height()) / 2});
    }
}

void CPreviewCaptionStrip::resetButtons()
{
    for (DialogCaptionButton& b : buttons_)
        b.active = b.hovered = b.isPressed = false;
}

QRect CPreviewCaptionStrip::TitleRect(int textWidth) const
{
    const int left = CDpiHelper::ScaleXStep(17);
    // Keeps the last 98 steps free for the buttons. At scale 1, a title 250 wide in a strip of 300
    // runs from 17 to min(267, 202), which is 185 wide; a strip too narrow gives width 0, not a
    // negative one.
    const int right = std::min(left + textWidth, width() - CDpiHelper::ScaleXStep(98));
    return QRect(left, 0, std::max(0, right - left), height());
}

void CPreviewCaptionStrip::paintEvent(QPaintEvent*)
{
    placeButtons();
    QPainter p(this);
    p.fillRect(rect(), colorFromColorref(CColorScheme::CaptionBarBack()));
    DrawDialogCaptionButtons(p, buttons_);
    const QString title = window()->windowTitle();
    if (title.isEmpty())
        return;
    p.setFont(font_);
    const QFontMetrics metrics(font_);
    const QRect box = TitleRect(metrics.horizontalAdvance(title));
    p.setPen(colorFromColorref(0xFFFFFF));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(title, Qt::ElideRight, box.width()));
}

void CPreviewCaptionStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void CPreviewCaptionStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (moving_) {
        window()->move(event->globalPosition().toPoint() - moveOffset_);
        return;
    }
    if (event->buttons() & Qt::LeftButton)
        return; // a pressed button keeps its look while held
    const int hit = HitTestButton(event->position().toPoint());
    // Still on the button already lit, so there is nothing to repaint.
    if (hit >= 0 && buttons_[size_t(hit)].hovered)
        return;
    resetButtons();
    if (hit >= 0)
        buttons_[size_t(hit)].active = buttons_[size_t(hit)].hovered = true;
    update();
}

void CPreviewCaptionStrip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    resetButtons();
    const int hit = HitTestButton(event->position().toPoint());
    if (hit >= 0) {
        buttons_[size_t(hit)].active = buttons_[size_t(hit)].isPressed = true;
        update();
        return;
    }
    QWindow* handle = window()->windowHandle();
    if (!uicontrols::startSystemMoveResize(handle, event->globalPosition())) {
        // The system did not take the move, so mouseMoveEvent does it by hand. A press at x 500
        // with the window at 400 keeps an offset of 100, and a move to 520 puts the window at 420.
        moving_ = true;
        moveOffset_ = event->globalPosition().toPoint() - window()->pos();
    }
}

void CPreviewCaptionStrip::mouseReleaseEvent(QMouseEvent* event)
{
    if (moving_) {
        moving_ = false;
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const int hit = HitTestButton(event->position().toPoint());
    // Read before resetButtons clears isPressed.
    const bool onPressed = hit >= 0 && buttons_[size_t(hit)].isPressed;
    resetButtons();
    update();
    if (!onPressed)
        return;
    QWidget* w = window();
    switch (hit) {
    case DialogCaptionButton::Close: w->close(); break;
    case DialogCaptionButton::Restore: w->showNormal(); break;
    case DialogCaptionButton::Minimize: w->showMinimized(); break;
    default: break;
    }
}

void CPreviewCaptionStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The window neither maximises nor restores from its caption.
    event->accept();
}

void CPreviewCaptionStrip::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // No more moves arrive once the pointer is outside, so a lit button would stay lit.
    resetButtons();
    update();
}
