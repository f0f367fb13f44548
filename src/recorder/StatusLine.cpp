#include "recorder/StatusLine.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace recorder {

namespace {
constexpr int kLinkGap = 6;
const QColor kStatusLineLinkColour(0x4A, 0x9B, 0xE8);
} // namespace

StatusLine::StatusLine(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

bool StatusLine::IsCut() const
{
    const QString all = text();
    return all.contains(u'\n') || QFontMetrics(font()).horizontalAdvance(all) > contentsRect().width();
}

QRect StatusLine::linkRect() const
{
    const QRect r = contentsRect();
    const int w = QFontMetrics(font()).horizontalAdvance(DetailsLinkText());
    return QRect(r.right() - w + 1, r.top(), w, r.height());
}

namespace {

// The message with its path's folders left out ("…/Capture-2.mp4"): a
// path starts at a slash that begins a word and ends before the sentence
// does (". ", a quote) or with the text.
QString withoutFolders(const QString& line)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i < line.size(); ++i)
        if (line[i] == u'/' && (i == 0 || line[i - 1].isSpace())) {
            start = i;
            break;
        }
    if (start < 0)
        return line;
    qsizetype end = line.size();
    for (const QString& stop : {QStringLiteral(". "), QStringLiteral("\"")}) {
        const qsizetype at = line.indexOf(stop, start);
        if (at >= 0)
            end = std::min(end, at);
    }
    const qsizetype lastSlash = line.lastIndexOf(u'/', end - 1);
    if (lastSlash <= start)
        return line;
    return line.left(start) + QChar(0x2026) + line.mid(lastSlash);
}

} // namespace

QString StatusLine::ShownText() const
{
    const QString first = text().section(u'\n', 0, 0);
    if (!IsCut())
        return first;
    // What the line says comes first and keeps its start: a saved path
    // gives up its folders, then the end goes. The whole is a click or a
    // tooltip away.
    const int room = std::max(0, linkRect().left() - kLinkGap - contentsRect().left());
    const QFontMetrics metrics(font());
    const QString shorter = withoutFolders(first);
    if (metrics.horizontalAdvance(shorter) <= room)
        return shorter;
    return metrics.elidedText(shorter, Qt::ElideRight, room);
}

void StatusLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());
    const bool cut = IsCut();
    drawnCut_ = cut ? text() : QString();
    if (!cut)
        return;
    QFont link = font();
    link.setUnderline(true);
    p.setFont(link);
    p.setPen(kStatusLineLinkColour);
    p.drawText(linkRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, DetailsLinkText());
}

void StatusLine::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && (IsCut() || !drawnCut_.isEmpty())) {
        event->accept();
        emit detailsRequested(drawnCut_.isEmpty() ? text() : drawnCut_);
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

bool StatusLine::event(QEvent* event)
{
    // The whole text as the tooltip, only when the line cuts it.
    if (event->type() == QEvent::ToolTip) {
        if (IsCut())
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
        update();
    return QLabel::event(event);
}

} // namespace recorder
