/*
 * Lays out, places and paints a tooltip with a label column and a value column. SetTipText stores
 * the text and RecalcLayout turns it into rows, row heights and a window size; placing and
 * painting only read those results, so the text has to be set before the tip is shown. ShowAt and
 * MoveTo pass the wanted corner through one fitting rule, against the monitor found for that
 * corner. Layout and painting measure with the same font, which keeps the columns and the window
 * size in agreement.
 */
#include "uicontrols/CToolTipDlg.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace {

// Splits at "\n": a text without one is one line (also when empty); a
// trailing empty part after the last "\n" is no line.
QStringList splitTipLines(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')))
        return {text};
    QStringList parts = text.split(QLatin1Char('\n'));
    // Just one empty part goes: "a\n" is one line, while "a\n\n" stays two, the second one blank.
    if (parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

} // namespace

CToolTipDlg::CToolTipDlg(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      padY_(CDpiHelper::ScaleYStep(5)), padX_(CDpiHelper::ScaleXStep(5)), tipFont_(&CSkinResources::FontTahoma14())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole window
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

const QFont& CToolTipDlg::tipFont() const
{
    return tipFont_ != nullptr ? *tipFont_ : font();
}

void CToolTipDlg::SetTipText(const QString& text)
{
    tipText_ = text;
    RecalcLayout();
    // A visible window is repainted at its present size; a new tipSize() reaches it with the next
    // ShowAt.
    if (isVisible())
        repaint();
}

void CToolTipDlg::RecalcLayout()
{
    tipRows_.clear();
    rowHeights_.clear();
    labelColumnWidth_ = 0;
    int widestValue = 0, contentHeight = 0;
    const QFontMetrics fm(tipFont());
    for (const QString& line : splitTipLines(tipText_)) {
        TipRow row;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // Later colons belong to the value: "Time: 10:30" gives "Time:" and " 10:30". The space
        // kept in front of the value is the gap between the columns. A line without a colon is all
        // label and still widens the label column.
        if (colon < 0) {
            row.label = line;
        } else {
            row.label = line.left(colon + 1);
            row.value = line.mid(colon + 1);
        }
        labelColumnWidth_ = std::max(labelColumnWidth_, fm.horizontalAdvance(row.label));
        widestValue = std::max(widestValue, fm.horizontalAdvance(row.value));
        // Both extents have the font's height, empty texts too.
        rowHeights_.push_back(fm.height());
        contentHeight += fm.height();
        tipRows_.push_back(std::move(row));
    }
    // The widest label and the widest value may come from different rows: labels of 40 and 60 with
    // values of 30 and 20 and a padding of 5 need 60 + 30 + 10 = 100.
    tipWidth_ = labelColumnWidth_ + widestValue + 2 * padX_;
    tipHeight_ = contentHeight + 2 * padY_;
}

QRect CToolTipDlg::MonitorRectAt(QPoint point)
{
    // Null when the point lies on no monitor, such as in a gap between two of different heights.
    QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr) {
        // Nearest monitor: the one whose rectangle is closest to the point.
        long best = -1;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            // Zero on an axis where the point is within the monitor's span, so the distance runs
            // to the nearest edge or corner. For x = 2000 and a monitor ending at 1919, dx is 81.
            // Squares are enough for comparing.
            const int dx = point.x() < g.left() ? g.left() - point.x() : std::max(0, point.x() - g.right());
            const int dy = point.y() < g.top() ? g.top() - point.y() : std::max(0, point.y() - g.bottom());
            const long d = long(dx) * dx + long(dy) * dy;
            if (best < 0 || d < best) {
                best = d;
                screen = s;
            }
        }
    }
    if (screen != nullptr)
        return screen->geometry();
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->availableGeometry() : QRect(0, 0, 1920, 1080);
}

QPoint CToolTipDlg::FitToRect(QPoint point, QSize size, const QRect& monitor)
{
    // Edges are left + width and top + height, since QRect::right() and bottom() lie one pixel
    // further in. On a 1920 x 1080 monitor at 0,0 a 200 x 50 tip wanted at (1800, 1060) moves to
    // (1720, 1030).
    const int left = monitor.left(), right = monitor.left() + monitor.width();
    const int bottom = monitor.top() + monitor.height();
    int px = point.x(), py = point.y();
    if (px < left)
        px = left;
    else if (px >= right || px + size.width() > right)
        px = right - size.width();
    // Above the top edge stays where it is.
    if (py + size.height() > bottom)
        py = bottom - size.height();
    return {px, py};
}

void CToolTipDlg::FitToMonitor(QPoint& point) const
{
    point = FitToRect(point, tipSize(), MonitorRectAt(point));
}

void CToolTipDlg::showFitted(QPoint topLeft, QSize size)
{
    const QPoint at = FitToRect(topLeft, size, MonitorRectAt(topLeft));
    // Geometry comes before show(), so the window appears at its fitted place and not first at an
    // old one.
    setGeometry(QRect(at, size));
    show();
    raise();
}

void CToolTipDlg::ShowAt(QPoint topLeft)
{
    showFitted(topLeft, tipSize());
}

void CToolTipDlg::MoveTo(QPoint topLeft)
{
    if (!isVisible())
        return;
    FitToMonitor(topLeft);
    move(topLeft);
}

void CToolTipDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    const int x1 = CDpiHelper::ScaleX(1), y1 = CDpiHelper::ScaleY(1);
    p.fillRect(rect(), themeColor(CColorScheme::ToolTipBack()));
    const QColor border = themeColor(CColorScheme::ToolTipBorder());
    // The side strips stop above the bottom strip, which runs the full width and closes both lower
    // corners.
    p.fillRect(QRect(0, 0, x1, H - y1), border);
    p.fillRect(QRect(x1, 0, W - CDpiHelper::ScaleX(2), y1), border);
    p.fillRect(QRect(W - x1, 0, x1, H - y1), border);
    p.fillRect(QRect(0, H - y1, W, y1), border);

    p.setFont(tipFont());
    p.setPen(themeColor(CColorScheme::ToolTipText()));
    const QFontMetrics fm(tipFont());
    const unsigned format = uicontrols::dt::CENTER | uicontrols::dt::VCENTER | uicontrols::dt::SINGLELINE |
                            uicontrols::dt::NOPREFIX | uicontrols::dt::END_ELLIPSIS;
    int top = padY_;
    for (size_t i = 0; i < tipRows_.size(); ++i) {
        const TipRow& row = tipRows_[i];
        // The box is as wide as the text itself, so the CENTER flag does not shift it: labels
        // start at the left padding, values at the common column.
        if (!row.label.isEmpty())
            uicontrols::drawTextWithFormat(p, QRect(padX_, top, fm.horizontalAdvance(row.label), fm.height()),
                                           row.label, format);
        if (!row.value.isEmpty())
            uicontrols::drawTextWithFormat(
                p, QRect(padX_ + labelColumnWidth_, top, fm.horizontalAdvance(row.value), fm.height()), row.value,
                format);
        // Rows with an empty label or value still take their height, in step with the sum
        // RecalcLayout made.
        top += rowHeights_[i];
    }
}
