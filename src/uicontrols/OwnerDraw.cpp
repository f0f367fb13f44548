#include "uicontrols/OwnerDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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

// An edit control's wrapping: lines break between words, and inside a word
// only where the word alone is wider than a line, so that a long path is
// shown whole over several lines instead of running out of the label.
bool wrapsLikeEditControl(unsigned format)
{
    return (format & dt::WORDBREAK) && (format & dt::EDITCONTROL) && !(format & dt::SINGLELINE);
}

// A name's own separators: a file name or path too long for a line breaks
// after one of them, so that each piece reads as part of the name, not as
// a name of its own.
bool isNameSeparator(QChar c)
{
    static const QString kSeparators = QStringLiteral("/\\_-.,;+");
    return kSeparators.contains(c);
}

// The text with a break chance (a zero-width space) after each separator of
// every word wider than `width`; words that fit are left to break between
// words only.
QString withBreaksInLongWords(const QString& text, const QFont& font, int width)
{
    const QFontMetricsF metrics(font);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QString word = text.mid(begin, end - begin);
        if (!word.isEmpty() && metrics.horizontalAdvance(word) > width) {
            for (qsizetype i = 0; i < word.size(); ++i) {
                out += word[i];
                if (isNameSeparator(word[i]) && i + 1 < word.size() && !isNameSeparator(word[i + 1]))
                    out += QChar(0x200B);
            }
        } else {
            out += word;
        }
        while (end < text.size() && text[end].isSpace())
            out += text[end++];
        begin = end;
    }
    return out;
}

// Lays the text out in lines of `width`, spaced as QPainter::drawText
// spaces them; returns the height of all lines.
qreal layoutWrapped(QTextLayout& layout, const QFont& font, int width, unsigned format)
{
    layout.setText(withBreaksInLongWords(layout.text(), font, std::max(width, 1)));
    QTextOption option(format & dt::CENTER ? Qt::AlignHCenter : format & dt::RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFont(font);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(width, 1));
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return std::max<qreal>(height, 0);
}

QString shownText(const QString& text, unsigned format)
{
    QString shown = (format & dt::NOPREFIX) ? text : withoutPrefix(text);
    // Line ends as the layout takes them: "\r\n" and "\n" each one break.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    shown.replace(u'\n', QChar::LineSeparator);
    return shown;
}

} // namespace

int wrappedTextHeight(const QFont& font, int width, const QString& text, unsigned format)
{
    if (text.isEmpty())
        return 0;
    if (!wrapsLikeEditControl(format)) {
        const QFontMetrics m(font);
        const int flags = (format & dt::SINGLELINE) ? Qt::TextSingleLine : (format & dt::WORDBREAK) ? Qt::TextWordWrap : 0;
        return m.boundingRect(QRect(0, 0, std::max(width, 1), 1 << 20), flags,
                              (format & dt::NOPREFIX) ? text : withoutPrefix(text))
            .height();
    }
    QTextLayout layout(shownText(text, format));
    return int(std::ceil(layoutWrapped(layout, font, width, format)));
}

QStringList wrappedLines(const QFont& font, int width, const QString& text, unsigned format)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QTextLayout layout(shownText(text, format));
    layoutWrapped(layout, font, width, format);
    const QString laid = layout.text();
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        QString piece = laid.mid(line.textStart(), line.textLength());
        piece.remove(QChar(0x200B));
        piece.remove(QChar::LineSeparator);
        lines << piece;
    }
    return lines;
}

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
    } else if (wrapsLikeEditControl(format)) {
        QTextLayout layout(shownText(text, format));
        layoutWrapped(layout, painter.font(), rect.width(), format);
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        layout.draw(&painter, rect.topLeft());
        painter.restore();
        return;
    } else {
        flags |= Qt::AlignTop;
        if (format & dt::WORDBREAK)
            flags |= Qt::TextWordWrap;
    }
    painter.drawText(rect, flags, shown);
}

} // namespace uicontrols
