/*
 * Paints a label whose colours, font, format and background are kept as plain fields. The setters
 * store state, and some ask for a repaint; paintEvent then draws the background, the caption and,
 * for a focused link, the focus rectangle. Measuring and drawing share drawnFont and textFormat,
 * so TextHeightFor agrees with what DrawCaption puts on screen. Font and picture are held as bare
 * pointers and read again at paint time, so both must outlive the label or be replaced first.
 */
#include "uicontrols/CMoStatic.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QFont>
#include <QImage>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

using platform::colorFromColorref;

CMoStatic::CMoStatic(QWidget* parent) : QWidget(parent)
{
    // paintEvent covers the whole area itself, so Qt need not erase it first, which avoids
    // flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CMoStatic::SetText(const QString& text)
{
    text_ = text;
    // Text painted by hand is invisible to assistive tools; the accessible name gives it to them.
    setAccessibleName(text);
    update();
}

void CMoStatic::SetTextColors(COLORREF colour, COLORREF secondColour)
{
    if (colour != 0)
        textColour_ = colour;
    if (secondColour != 0)
        secondColour_ = secondColour;
    update();
}

void CMoStatic::SetTextEnabled(bool enabled)
{
    dimmed_ = !enabled;
    update();
}

void CMoStatic::SetMarked(bool redraw)
{
    // Nothing in this class clears the mark again, and painting here does not depend on it.
    marked_ = true;
    if (redraw)
        update();
}

void CMoStatic::SetTextFormat(unsigned format)
{
    // From here on textFormat returns this value and the alignment and ellipsis flags no longer
    // count. No repaint is requested.
    explicitFormat_ = true;
    format_ = format;
}

void CMoStatic::SetBackgroundPicture(const QImage* picture, const QRect& source, bool crop)
{
    picture_ = picture;
    pictureSource_ = source;
    crop_ = crop;
    update();
}

void CMoStatic::SetLink(bool link)
{
    link_ = link;
    setFocusPolicy(link ? Qt::StrongFocus : Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and the hand cursor would not
    // appear on hovering.
    setMouseTracking(link);
}

// The first match wins: an explicit format, then path before end ellipsis, then centre, left,
// right. An ellipsis flag counts only while no alignment is set; a label with neither wraps over
// several lines.
unsigned CMoStatic::textFormat() const
{
    using namespace uicontrols::dt;
    const bool aligned = alignCenter_ || alignLeft_ || alignRight_;
    if (explicitFormat_)
        return format_;
    if (pathEllipsis_ && !aligned)
        return PATH_ELLIPSIS | SINGLELINE | WORDBREAK;
    if (endEllipsis_ && !aligned)
        return END_ELLIPSIS | SINGLELINE | WORDBREAK;
    if (alignCenter_)
        return CENTER | VCENTER | SINGLELINE | WORDBREAK;
    if (alignLeft_)
        return LEFT | VCENTER | SINGLELINE | WORDBREAK;
    if (alignRight_)
        return RIGHT | VCENTER | SINGLELINE | WORDBREAK;
    return WORDBREAK | EDITCONTROL;
}

void CMoStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    if (picture_ != nullptr && !picture_->isNull()) {
        const int sw = pictureSource_.width(), sh = pictureSource_.height();
        bool stretch;
        // Cropping copies the picture unscaled while the label is no wider than the source: with a
        // source 80 wide, a label of 60 shows its left 60 pixels and one of 100 stretches it.
        // Without cropping, any difference in size stretches.
        if (crop_)
            stretch = W > sw;
        else
            stretch = !(W == sw && H == sh);
        if (stretch)
            p.drawImage(QRect(0, 0, W, H), *picture_, pictureSource_);
        else
            p.drawImage(QPoint(0, 0), *picture_, QRect(pictureSource_.topLeft(), QSize(W, H)));
    } else {
        p.fillRect(rect(), colorFromColorref(back_));
    }
    if (!text_.isEmpty())
        DrawCaption(p, text_, rect(), dimmed_);
    if (link_ && focused_) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // Both corners are inclusive: at a width of 100 the frame spans 2 to 97, two pixels in
        // from either edge.
        option.rect = QRect(QPoint(2, 2), QPoint(W - 3, H - 3));
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

QFont CMoStatic::drawnFont() const
{
    return font_ != nullptr ? *font_ : CSkinResources::MakeFont(CSkinResources::ArialFace(), CDpiHelper::ScaleX(14));
}

QSize CMoStatic::TextSize() const
{
    const QFontMetrics metrics(drawnFont());
    return QSize(metrics.horizontalAdvance(text_), metrics.height());
}

int CMoStatic::TextHeightFor(int width) const
{
    return uicontrols::wrappedTextHeight(drawnFont(), width, text_, textFormat());
}

void CMoStatic::DrawCaption(QPainter& painter, const QString& text, const QRect& rect, bool dimmed)
{
    // The saved state keeps the caption's font and pen from reaching what paintEvent draws next.
    painter.save();
    painter.setFont(drawnFont());
    painter.setPen(colorFromColorref(dimmed ? secondColour_ : textColour_));
    uicontrols::drawTextWithFormat(painter, rect, text, textFormat());
    painter.restore();
}

void CMoStatic::mouseMoveEvent(QMouseEvent* event)
{
    if (link_)
        setCursor(Qt::PointingHandCursor);
    QWidget::mouseMoveEvent(event);
}

void CMoStatic::mousePressEvent(QMouseEvent* event)
{
    if (link_)
        setCursor(Qt::PointingHandCursor);
    QWidget::mousePressEvent(event);
}

void CMoStatic::mouseReleaseEvent(QMouseEvent* event)
{
    // The arrow stays until the next move over the link brings the hand back.
    if (link_)
        setCursor(Qt::ArrowCursor);
    QWidget::mouseReleaseEvent(event);
}

void CMoStatic::leaveEvent(QEvent* event)
{
    if (link_)
        setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void CMoStatic::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!focused_) {
        focused_ = true;
        update();
    }
}

void CMoStatic::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (focused_) {
        focused_ = false;
        update();
    }
}
