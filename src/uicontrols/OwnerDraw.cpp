#include "uicontrols/OwnerDraw.h"

#include <QFontMetrics>
#include <QPainter>

namespace uicontrols {

namespace {

// The text without mnemonic markers, as it is measured.
QString withoutPrefix(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        else if (text[i] == QLatin1Char('&'))
            continue;
        out += text[i];
    }
    return out;
}

} // namespace

QString elideForFormat(const QPainter& painter, const QString& text, int width, unsigned format)
{
    const QFontMetrics m(painter.font());
    if (m.horizontalAdvance(text) <= width)
        return text;
    if (format & dt::PATH_ELLIPSIS) {
        // Keep the last path component whole where it fits; shorten the front.
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) {
            const QString tail = text.mid(slash);
            const int room = width - m.horizontalAdvance(tail);
            if (room > m.horizontalAdvance(QStringLiteral("...")))
                return m.elidedText(text.left(slash), Qt::ElideMiddle, room) + tail;
        }
        return m.elidedText(text, Qt::ElideMiddle, width);
    }
    if (format & (dt::END_ELLIPSIS | dt::WORD_ELLIPSIS))
        return m.elidedText(text, Qt::ElideRight, width);
    return text;
}

void drawTextWithFormat(QPainter& painter, const QRect& rect, const QString& text, unsigned format)
{
    int flags = 0;
    if (format & dt::CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & dt::RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;

    QString shown = (format & dt::NOPREFIX) ? text : withoutPrefix(text);
    if (format & dt::SINGLELINE) {
        if (format & dt::VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & dt::BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
        flags |= Qt::TextSingleLine;
        shown = elideForFormat(painter, shown, rect.width(), format);
    } else {
        flags |= Qt::AlignTop;
        if (format & dt::WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    painter.drawText(rect, flags, shown);
}

} // namespace uicontrols
