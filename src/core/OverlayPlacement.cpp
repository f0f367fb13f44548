#include "core/OverlayPlacement.h"

#include <algorithm>

namespace {
constexpr int kMargin = 5;
}

QPoint OverlayTopLeft(int code, int w, int h, int fw, int fh)
{
    if (code < 1 || code > 9)
        return {0, 0};
    const int column = (code - 1) % 3;
    const int row = (code - 1) / 3;
    const int x = column == 0 ? kMargin : column == 1 ? fw / 2 - w / 2 : fw - w - kMargin;
    const int y = row == 0 ? kMargin : row == 1 ? fh / 2 - h / 2 : fh - h - kMargin;
    return {x, y};
}

std::vector<QPoint> StackedOverlayOrigins(const std::vector<OverlayBox>& boxes, int fw, int fh)
{
    std::vector<QPoint> origins(boxes.size());
    std::vector<bool> placed(boxes.size(), false);
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (placed[i])
            continue;
        // The overlays at this code that take room, in drawing order.
        std::vector<size_t> stack;
        for (size_t j = i; j < boxes.size(); ++j)
            if (!placed[j] && boxes[j].positionCode == boxes[i].positionCode) {
                placed[j] = true;
                // One taller than the frame is placed as one alone, cut at
                // the edges its code faces, and leaves the others their room.
                if (boxes[j].w > 0 && boxes[j].h > 0 && boxes[j].h <= fh)
                    stack.push_back(j);
                else
                    origins[j] = OverlayTopLeft(boxes[j].positionCode, boxes[j].w, boxes[j].h, fw, fh);
            }
        if (stack.empty())
            continue;
        int total = -kMargin;
        for (size_t j : stack)
            total += boxes[j].h + kMargin;
        int y = OverlayTopLeft(boxes[i].positionCode, 0, total, fw, fh).y();
        // A stack the frame cannot hold where its code puts it gives up its
        // margins first, then its bottom: its first overlays stay whole, and
        // none is pushed above the top edge.
        if (stack.size() > 1 && (y < 0 || y + total > fh))
            y = std::clamp(fh - total, 0, kMargin);
        for (size_t j : stack) {
            const OverlayBox& b = boxes[j];
            const QPoint alone = OverlayTopLeft(b.positionCode, b.w, b.h, fw, fh);
            // A code outside 1 to 9 puts everything at (0, 0), as one alone.
            origins[j] = b.positionCode < 1 || b.positionCode > 9 ? alone : QPoint(alone.x(), y);
            y += b.h + kMargin;
        }
    }
    return origins;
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
