#include "core/OverlayPlacement.h"

QPoint OverlayTopLeft(int code, int w, int h, int fw, int fh)
{
    constexpr int kMargin = 5;
    if (code < 1 || code > 9)
        return {0, 0};
    const int column = (code - 1) % 3;
    const int row = (code - 1) / 3;
    const int x = column == 0 ? kMargin : column == 1 ? fw / 2 - w / 2 : fw - w - kMargin;
    const int y = row == 0 ? kMargin : row == 1 ? fh / 2 - h / 2 : fh - h - kMargin;
    return {x, y};
}

QString FormatTimeStampText(const QDateTime& localTime)
{
    // Written by hand so no locale can change the digits or separators.
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}

QSize OverlayTextBoxSize(int textWidth, int textHeight, int letterAWidth)
{
    return {textWidth + letterAWidth, textHeight};
}
