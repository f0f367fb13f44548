/*
 * Lays out a row of text buttons, paints them in theme colours and switches the current one on a
 * press. Adding a button or resizing the bar recomputes the rectangles, which painting and hit
 * testing both read, so what is seen is what is pressed. The current button is kept as an index
 * into the row, starting at 0, so the first button added is current without further calls.
 */
#include "uicontrols/CModeSwitchBar.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

CModeSwitchBar::CModeSwitchBar(QWidget* parent, int style) : QWidget(parent), style_(style)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CModeSwitchBar::AddButton(int id, const QString& text, std::function<void(int id)> handler)
{
    buttons_.push_back({id, text, std::move(handler), QRect()});
    layoutButtons();
}

void CModeSwitchBar::SetCurrentId(int id)
{
    // An unknown id changes nothing, and the current one causes no repaint.
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].id == id && current_ != int(i)) {
            current_ = int(i);
            update();
        }
}

int CModeSwitchBar::CurrentId() const
{
    // An empty bar has index 0 but no button, hence the range check and the -1.
    return current_ >= 0 && current_ < int(buttons_.size()) ? buttons_[size_t(current_)].id : -1;
}

void CModeSwitchBar::layoutButtons()
{
    if (buttons_.empty())
        return;
    // The width is rounded and the right edge clamped: 101 pixels for three buttons give 34, 34
    // and 33.
    const int w = int(std::floor(double(width()) / double(buttons_.size()) + 0.5));
    const int inset = CDpiHelper::ScaleY(1);
    int x = 0;
    for (ModeButton& b : buttons_) {
        const int right = std::min(x + w, width());
        b.rect = QRect(QPoint(x, inset), QPoint(right - 1, height() - 1 - inset));
        x = right;
    }
    update();
}

void CModeSwitchBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void CModeSwitchBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), themeColor(CColorScheme::PaneSeparator()));
    const QFont font = CSkinResources::MakeFont(CSkinResources::TahomaFace(), CDpiHelper::ScaleX(17));
    p.setFont(font);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const ModeButton& b = buttons_[i];
        p.fillRect(b.rect, themeColor(CColorScheme::LibraryGridBack()));
        if (int(i) == current_) {
            // The theme's accent line marks the current button, its item
            // hover colour fills it.
            if (style_ == Underline)
                p.fillRect(QRect(b.rect.left(), b.rect.bottom() + 1 - CDpiHelper::ScaleY(3), b.rect.width(),
                                 CDpiHelper::ScaleY(3)),
                           themeColor(CColorScheme::FrameAccentLine()));
            else
                p.fillRect(b.rect, themeColor(CColorScheme::LibraryItemHoverBack()));
        }
        // Drawn after the fill, so the divider stays visible beside the current button; the last
        // button has none.
        if (i + 1 < buttons_.size())
            p.fillRect(QRect(b.rect.right() + 1 - CDpiHelper::ScaleY(1), b.rect.top(), CDpiHelper::ScaleY(1),
                             b.rect.height()),
                       themeColor(CColorScheme::PaneSeparator()));
        p.setPen(themeColor(CColorScheme::ItemLabelText()));
        p.drawText(b.rect, Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(b.text, Qt::ElideRight, b.rect.width()));
    }
}

void CModeSwitchBar::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (!buttons_[i].rect.contains(at))
            continue;
        // Pressing the current button does not run its handler again.
        if (int(i) == current_)
            return;
        current_ = int(i);
        update();
        // The handler may rebuild the bar: it gets a copy.
        const std::function<void(int)> handler = buttons_[i].handler;
        const int id = buttons_[i].id;
        if (handler)
            handler(id);
        // The row may have been replaced by now, so the loop must not go on.
        return;
    }
}
