/*
 * Shows a small text window at a screen point, after an optional delay and for an optional time.
 * ShowTipWindow stores the request, appear() measures, places and shows it, and HideTipWindow
 * stops both timers and hides it. The free functions at the end choose position and timing for
 * fields and buttons, and hide the previous tip before setting new text.
 */
#include "uicontrols/CTipWindow.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CToolTipDlg.h"
#include "uicontrols/ScreenPlacement.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QFont tipTextFont(bool bold)
{
    // A copy, so making it bold leaves the shared skin font alone.
    QFont f = CSkinResources::FontTahoma14();
    f.setBold(bold);
    return f;
}

int tipMargin() { return CDpiHelper::ScaleXStep(5); }

} // namespace

CTipWindow::CTipWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    delay_.setSingleShot(true);
    duration_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, &CTipWindow::appear);
    connect(&duration_, &QTimer::timeout, this, &CTipWindow::HideTipWindow);
}

void CTipWindow::SetTipText(const QString& title, const QString& text)
{
    title_ = title;
    text_ = text;
}

// Must match the layout in paintEvent. With a margin of 5, a line height of 17, a title and two
// lines, the height is 17 + 2 + 34 + 10 = 63.
QSize CTipWindow::sizeForText() const
{
    const QFontMetrics body(tipTextFont(false)), head(tipTextFont(true));
    int w = 0, h = 0;
    if (!title_.isEmpty()) {
        w = head.horizontalAdvance(title_);
        h = head.height() + tipMargin() / 2;
    }
    const QStringList lines = text_.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        w = std::max(w, body.horizontalAdvance(line));
    // An empty text still splits into one empty line, so it takes one line of height.
    h += body.height() * int(lines.size());
    return {w + 2 * tipMargin(), h + 2 * tipMargin()};
}

void CTipWindow::ShowTipWindow(QPoint screenPoint, int style, int delayMs, int durationMs)
{
    style_ = style;
    at_ = screenPoint;
    durationMs_ = std::max(0, durationMs);
    pending_ = true;
    if (delayMs <= 0)
        appear();
    else
        delay_.start(delayMs);
}

void CTipWindow::appear()
{
    const QSize size = sizeForText();
    setGeometry(QRect(CToolTipDlg::FitToRect(at_, size, CToolTipDlg::MonitorRectAt(at_)), size));
    show();
    raise();
    update();
    // A duration of 0 leaves the tip up until it is hidden.
    if (durationMs_ > 0)
        duration_.start(durationMs_);
}

void CTipWindow::HideTipWindow()
{
    delay_.stop();
    duration_.stop();
    pending_ = false;
    hide();
}

void CTipWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, style_ == 1);
    const QColor back = themeColor(CColorScheme::ToolTipBack());
    const QColor border = themeColor(CColorScheme::ToolTipBorder());
    if (style_ == 1) {
        // Fills the corners that the rounded rectangle leaves uncovered.
        p.fillRect(rect(), back.darker(150));
        p.setPen(border);
        p.setBrush(back);
        // The half-pixel inset puts the one-pixel border on pixel centres, so antialiasing does
        // not smear its straight edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    } else {
        p.fillRect(rect(), back);
        p.setPen(border);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the
        // -1.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    p.setPen(themeColor(CColorScheme::ToolTipText()));
    const int m = tipMargin();
    int top = m;
    if (!title_.isEmpty()) {
        const QFont head = tipTextFont(true);
        p.setFont(head);
        const QFontMetrics fm(head);
        p.drawText(QRect(m, top, width() - 2 * m, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, title_);
        top += fm.height() + m / 2;
    }
    const QFont body = tipTextFont(false);
    p.setFont(body);
    const QFontMetrics fm(body);
    for (const QString& line : text_.split(QLatin1Char('\n'))) {
        p.drawText(QRect(m, top, width() - 2 * m, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        top += fm.height();
    }
}

void ShowTooltipWindow(CTipWindow* tip, QPoint screenPoint, const QString& text, const QString& title, int delayMs,
                       int durationMs, int style)
{
    if (tip == nullptr)
        return;
    // Stops the old timers as well, or a running duration could hide the new tip early.
    HideTooltipWindow(tip);
    QString lines = text;
    // Turns a backslash followed by an n, as two characters, into a real line break for the
    // splitting by line.
    lines.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    tip->SetTipText(title, lines);
    tip->ShowTipWindow(screenPoint, style, delayMs, durationMs);
}

void ShowTooltipBesideField(CTipWindow* tip, const QWidget* field, const QString& text)
{
    if (field == nullptr)
        return;
    // At the field's top right corner, at once and with no time limit, so the caller has to hide
    // it.
    ShowTooltipWindow(tip, uicontrols::ScreenPositionOf(field, QPoint(field->width(), 0)), text, QString(), 0, 0);
}

void HideTooltipWindow(CTipWindow* tip)
{
    if (tip != nullptr)
        tip->HideTipWindow();
}

void OnShowButtonTooltip(CTipWindow* tip, QWidget* button, const QString& text)
{
    if (button == nullptr)
        return;
    const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
    // Starts at the button's bottom right corner after half a second and stays for five seconds.
    ShowTooltipWindow(tip, QPoint(r.left() + r.width(), r.top() + r.height()), text, QString(), 500, 5000);
}

void OnHideButtonTooltip(CTipWindow* tip)
{
    HideTooltipWindow(tip);
}
