/*
 * Paints a frame whose top line is interrupted by the title. TitleSpan gives the horizontal gap
 * and LineY the height of the line, and paintEvent uses both for the lines and the text, so they
 * stay aligned. The gap is measured with titleFont_, whereas the line's height comes from the
 * widget's own font.
 */
#include "uicontrols/CMoGroupBox.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"

#include <QFontMetrics>
#include <QPainter>

using platform::colorFromColorref;

CMoGroupBox::CMoGroupBox(QWidget* parent)
    : QGroupBox(parent), lineWidth_(CDpiHelper::ScaleX(1)),
      titleFont_(CSkinResources::MakeFont(CSkinResources::ArialFace(), CDpiHelper::ScaleX(15), false, 700))
{
}

void CMoGroupBox::SetTitle(const QString& title, COLORREF lineColour, COLORREF titleColour)
{
    title_ = title;
    lineColour_ = lineColour;
    titleColour_ = titleColour;
    // The base gets the title too, but paintEvent never calls the base painting, so it isn't drawn
    // twice.
    setTitle(title);
    update();
}

std::pair<int, int> CMoGroupBox::TitleSpan() const
{
    // The two spaces on each side keep the lines clear of the letters; paintEvent must draw this
    // same padded string. With a width of 200, an inset of 8 and a 60-pixel text, the span is 8 to
    // 68 on the left, 70 to 130 centred and 132 to 192 on the right.
    const QString text = QStringLiteral("  %1  ").arg(title_);
    const int tw = QFontMetrics(titleFont_).horizontalAdvance(text);
    int x = 0, x2 = 0;
    if (alignment_ & Qt::AlignRight) {
        x2 = width() - inset_;
        x = x2 - tw;
    } else if (alignment_ & Qt::AlignHCenter) {
        x = (width() - tw) / 2;
        x2 = x + tw;
    } else {
        x = inset_;
        x2 = x + tw;
    }
    return {x, x2};
}

int CMoGroupBox::LineY() const
{
    return QFontMetrics(font()).height() / 2 - CDpiHelper::ScaleY(1);
}

void CMoGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    const int y = LineY();
    const auto [x, x2] = TitleSpan();
    QPen pen(colorFromColorref(lineColour_), lineWidth_, Qt::SolidLine, Qt::SquareCap);
    p.setPen(pen);
    const int right = W - lineWidth_, bottom = H - 1, left = 1;
    if (!title_.isEmpty()) {
        p.drawLine(x, y, left, y);
        p.drawLine(right, y, x2, y);
    } else {
        p.drawLine(left, y, right, y);
    }
    p.drawLine(left, y, left, bottom);
    p.drawLine(right, y, right, bottom);
    p.drawLine(left, bottom, right, bottom);
    // A hidden title still leaves its gap, since the top line is split whenever title_ isn't
    // empty.
    if (titleHidden_ || title_.isEmpty())
        return;
    const QString text = QStringLiteral("  %1  ").arg(title_);
    p.setFont(titleFont_);
    // The box has almost no height: vertical centring puts the text on the line, and TextDontClip
    // lets it extend above and below.
    const QRect box(QPoint(x, y), QPoint(x2, y));
    if (isEnabled()) {
        p.setPen(colorFromColorref(titleColour_));
        p.drawText(box, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
    } else {
        // Embossed as the system draws disabled text: a light copy under the grey.
        const int h = QFontMetrics(titleFont_).height();
        const QRect r(x, y - h / 2, x2 - x, h);
        p.setPen(palette().color(QPalette::Disabled, QPalette::Light));
        p.drawText(r.translated(1, 1), Qt::AlignVCenter | Qt::TextSingleLine, text);
        p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        p.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
}
