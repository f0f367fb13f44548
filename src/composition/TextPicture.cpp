#include "composition/TextPicture.h"

#include "model/properties/CTextProperty.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

QColor fromColorref(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

QList<QTextLayout::FormatRange> TextColourFormats(const CTextStyleData& style, int length)
{
    QList<QTextLayout::FormatRange> colours;
    for (const FontColorRun& run : style.textFontColor)
        for (const TextRange& r : run.index) {
            const int first = std::max(r.startIndex, 0), last = std::min(r.endIndex, length - 1);
            if (first > last)
                continue;
            QTextLayout::FormatRange f;
            f.start = first;
            f.length = last - first + 1;
            f.format.setForeground(fromColorref(run.color));
            colours.append(f);
        }
    return colours;
}

QRectF TextLinesBox(const QTextLayout& layout)
{
    QRectF box;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        box |= QRectF(line.x(), line.y(), line.horizontalAdvance(), line.height());
        box |= line.naturalTextRect();
    }
    return box;
}

QImage RenderTextPicture(const CTextProperty& property, QSize fit)
{
    if (!property.GetStyle())
        return QImage();
    const std::unique_ptr<QTextLayout> layout = property.CreateTextLayout();
    if (!layout || layout->lineCount() == 0)
        return QImage();
    const QRectF box = TextLinesBox(*layout);
    if (box.isEmpty())
        return QImage();
    const qreal scale = fit.isEmpty() ? 1.0 : std::min(fit.width() / box.width(), fit.height() / box.height());
    const int w = std::clamp(int(std::ceil(box.width() * scale)), 1, kMaxTextFrameSide);
    const int h = std::clamp(int(std::ceil(box.height() * scale)), 1, kMaxTextFrameSide);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setPen(fromColorref(property.GetStyle()->defaultColor));
    layout->draw(&painter, -box.topLeft(), TextColourFormats(*property.GetStyle(), int(layout->text().size())));
    return image;
}
