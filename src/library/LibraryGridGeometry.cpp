/*
 * Computes where the cells, thumbnails and captions of a library grid lie and how scroll requests
 * move it, without touching a widget. A caller takes the scaled metrics, lays the grid out with
 * the wanted scroll position and gets back the position that was really possible.
 * ScrollRequestOfBarCode and WheelLines translate input into requests or line counts, and
 * ScrolledPosition turns a request into a new position.
 */
#include "library/LibraryGridGeometry.h"

#include "core/CDpiHelper.h"

#include <algorithm>
#include <iterator>

LibraryGridMetrics LibraryGridMetrics::Scaled()
{
    LibraryGridMetrics m;
    m.cellWidth = CDpiHelper::ScaleXStep(120);
    m.cellHeight = CDpiHelper::ScaleYStep(90);
    m.thumbHeight = CDpiHelper::ScaleYStep(70);
    m.rowGap = CDpiHelper::ScaleYStep(10);
    m.margin = CDpiHelper::ScaleYStep(10);
    m.scrollWidth = CDpiHelper::ScaleXStep(17);
    m.lineStep = CDpiHelper::ScaleY(20);
    return m;
}

LibraryGridLayout LayoutLibraryGrid(QSize client, int count, int scrollPos, const LibraryGridMetrics& m)
{
    LibraryGridLayout g;
    const int w = client.width(), h = client.height();
    count = std::max(0, count);
    // The bar's width is set aside even when no bar is shown, so its coming or going does not
    // change the number of columns. A width of 377 with a bar of 17 and cells of 120 gives 3
    // columns.
    g.columns = std::max(1, (w - m.scrollWidth) / std::max(1, m.cellWidth));
    // Rounds up: 7 items in 3 columns take 3 rows. With the unscaled metrics their content is 2 *
    // 10 + 3 * 90 + 2 * 10 = 310 high.
    g.rows = count / g.columns + (count % g.columns ? 1 : 0);
    g.contentHeight = g.rows > 0 ? (g.rows - 1) * m.rowGap + g.rows * m.cellHeight + 2 * m.margin : 2 * m.margin;
    // A grid without room for a bar (the audio effects) never scrolls.
    if (h < g.contentHeight && m.scrollWidth > 0) {
        g.scrollShown = true;
        // The old position may lie past the end after items were removed or the client grew. The
        // branch condition makes the upper bound positive, as std::clamp needs a range that is not
        // reversed.
        g.scrollPos = std::clamp(scrollPos, 0, g.contentHeight - h);
    } else {
        g.scrollShown = false;
        g.scrollPos = 0;
        // Without scrolling the content is as high as the client, which leaves no range to scroll
        // over.
        g.contentHeight = h;
    }
    const int layoutWidth = g.scrollShown ? w - m.scrollWidth : w;
    g.gap = std::max(0, (layoutWidth - g.columns * m.cellWidth) / 3);
    const int left = g.gap, top = m.margin;
    g.items.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int r = i / g.columns, c = i % g.columns;
        const QRect item(left + c * (g.gap + m.cellWidth), top + r * (m.cellHeight + m.rowGap) - g.scrollPos,
                         m.cellWidth, m.cellHeight);
        g.items.push_back(item);
        const QRect thumb(item.topLeft(), QSize(item.width(), m.thumbHeight));
        g.thumbs.push_back(thumb);
        const int captionTop = thumb.top() + thumb.height() + CDpiHelper::ScaleYStep(2);
        // The caption fills the rest of the cell: with 90 high cells, 70 high thumbnails and the 2
        // pixel gap it is 18 high.
        g.captions.push_back(QRect(item.left(), captionTop, item.width(), item.top() + item.height() - captionTop));
    }
    return g;
}

int ScrollRequestOfBarCode(int code)
{
    // The bar's codes follow the system's order: line, page, thumb, ends.
    static const int kRequests[] = {GridScroll::LineUp, GridScroll::LineDown, GridScroll::PageUp,
                                    GridScroll::PageDown, GridScroll::Track, GridScroll::Track,
                                    GridScroll::Top, GridScroll::Bottom};
    // The codes index the table directly, so its order matters; both thumb codes, 4 and 5, lead to
    // Track. A code outside 0 to 7 gives -1, which ScrolledPosition treats as no movement.
    return code >= 0 && code < int(std::size(kRequests)) ? kRequests[code] : -1;
}

int ScrolledPosition(int request, int position, int trackPos, int maximum, int page, int line)
{
    int p = position;
    switch (request) {
    case GridScroll::LineUp: p -= line; break;
    case GridScroll::LineDown: p += line; break;
    case GridScroll::PageUp: p -= page; break;
    case GridScroll::PageDown: p += page; break;
    case GridScroll::Track: p = trackPos; break;
    case GridScroll::Top: p = 0; break;
    case GridScroll::Bottom: p = maximum - page; break;
    default: break;
    }
    // The lower bound is applied last, so content shorter than a page gives 0 and not a negative
    // position. With maximum 310 and page 200, a page down from 100 reaches 300 and is cut to 110.
    return std::max(0, std::min(p, maximum - page));
}

int WheelLines(int delta)
{
    // Whole notches only; the integer division rounds towards zero.
    return -(delta / 120);
}
