/*
 * Computes the rectangles of the main window's panes and remembers their sizes between layouts and
 * sessions. Load turns the stored values into device pixels and clears the sizes kept for each
 * window state, which Layout then fills from the common ones. Layout and the Move methods all
 * finish through PlaceDisplayColumn, so the Move methods need rectangles that a Layout has already
 * filled.
 */
#include "app/CMontaroFrameLayout.h"

#include "core/CDpiHelper.h"
#include "core/DualRegistryKey.h"
#include "core/COptions.h"

#include <algorithm>

namespace {
const QString kEditHeight = QStringLiteral("EditWndHeight");
const QString kTabTitleWidth = QStringLiteral("TabPageTitleWidth");
} // namespace

CWndLayoutManager& CWndLayoutManager::Instance()
{
    // Built on first use; its sizes stay 0 until Load has run.
    static CWndLayoutManager manager;
    return manager;
}

void CWndLayoutManager::Load()
{
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    Load(key);
    key.Close();
}

void CWndLayoutManager::Save() const
{
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, kProductSubKey);
    Save(key);
    key.Close();
}

void CWndLayoutManager::Load(const DualRegistryKey& key)
{
    editHeight = CDpiHelper::ScaleYStep(int(key.QueryDword(kEditHeight, kDefaultEditHeight)));
    tabTitleWidth = CDpiHelper::ScaleXStep(int(key.QueryDword(kTabTitleWidth, kDefaultTabTitleWidth)));
    // The library width is not stored but derived: with the defaults at 96 DPI it is 296 + 160 =
    // 456.
    libraryWidth = CDpiHelper::ScaleXStep(kLibraryContentWidth) + tabTitleWidth;
    // Each window state takes these on its first layout.
    restoredLibraryWidth = restoredEditHeight = maximisedLibraryWidth = maximisedEditHeight = 0;
}

void CWndLayoutManager::Save(DualRegistryKey& key) const
{
    // Stored without the DPI scale, so that a session at another scale gets a matching size. The
    // lower limit of 0 keeps a negative size from wrapping to a huge unsigned value.
    key.SetDword(kEditHeight, std::uint32_t(std::max(0, CDpiHelper::UnscaleYStep(editHeight))));
    key.SetDword(kTabTitleWidth, std::uint32_t(std::max(0, CDpiHelper::UnscaleXStep(tabTitleWidth))));
}

int CWndLayoutManager::GetMaxEditHeight(const QRect& client)
{
    // A client area 1000 pixels high allows 572 at 96 DPI. The result goes negative in a very low
    // window, so callers raise it to MinEditHeight().
    return client.height() - CDpiHelper::ScaleYStep(174) - CDpiHelper::ScaleYStep(254);
}

namespace {

int montaroFrameLayoutSx(int v) { return CDpiHelper::ScaleXStep(v); }
int montaroFrameLayoutSy(int v) { return CDpiHelper::ScaleYStep(v); }
// QRect's own right() and bottom() lie one pixel inside these edges; with x + width, neighbouring
// panes can share one coordinate.
int rightOf(const QRect& r) { return r.x() + r.width(); }
int bottomOf(const QRect& r) { return r.y() + r.height(); }
// From edge to edge; an inverted span is empty at its start.
QRect edges(int left, int top, int right, int bottom)
{
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

} // namespace

int CWndLayoutManager::PropertiesWidth() { return CDpiHelper::ScaleX(320); }

int CWndLayoutManager::MinLibraryWidth() const { return tabTitleWidth + montaroFrameLayoutSx(100); }

int CWndLayoutManager::MaxLibraryWidth(const QRect& client) { return client.width() - montaroFrameLayoutSx(420); }

int CWndLayoutManager::MinEditHeight() { return montaroFrameLayoutSx(263); }

PaneRects CWndLayoutManager::Layout(bool maximised, const QRect& C, const PaneChoices& choices)
{
    const int cl = C.x(), ct = C.y(), cr = rightOf(C), cb = bottomOf(C);
    // References, so that a clamped size written at the end changes this window state's memory
    // alone.
    int& keptHeight = maximised ? maximisedEditHeight : restoredEditHeight;
    int& keptWidth = maximised ? maximisedLibraryWidth : restoredLibraryWidth;

    if (keptHeight == 0)
        keptHeight = editHeight;
    int h = keptHeight;
    // A size at the limit counts as clamped too: the next layout at the
    // same size must not hand it to the other window state.
    bool heightClamped = false;
    // At 96 DPI a client 800 pixels high allows 372, so a kept 400 becomes 372; at 600 pixels the
    // limit is 172 and the least height of 263 wins.
    if (h >= GetMaxEditHeight(C)) {
        // Never below the edit area's own least height, so that a tiny
        // window cannot leave a height of nothing remembered.
        h = std::max(GetMaxEditHeight(C), MinEditHeight());
        heightClamped = true;
    }

    if (keptWidth == 0)
        keptWidth = libraryWidth;
    int w = keptWidth;
    bool widthClamped = false;
    if (w >= MaxLibraryWidth(C)) {
        w = std::max(MaxLibraryWidth(C), MinLibraryWidth());
        widthClamped = true;
    }
    // A folded library is just its tab strip. This width is not remembered below, so the full one
    // returns on unfolding.
    if (!choices.contentShown && cl == 0)
        w = tabTitleWidth;

    PaneRects r;
    // The scroll bar takes the lowest 17 pixels: with a bottom of 1000 and a height of 343 the
    // edit area runs from 640 to 983.
    const int editTop = cb - h - montaroFrameLayoutSy(17);
    r.editArea = edges(cl, editTop, cr, cb - montaroFrameLayoutSy(17));
    r.library = edges(cl, ct + montaroFrameLayoutSy(1), cl + w, editTop);
    const int displayRight = choices.propertiesShown ? cr - PropertiesWidth() : cr;
    r.display = edges(cl + w, ct + montaroFrameLayoutSy(1), displayRight, editTop);
    r.properties = edges(displayRight, ct + montaroFrameLayoutSy(1), cr, editTop);
    // Both heights have to be set before PlaceDisplayColumn reads them.
    captionHeight = montaroFrameLayoutSy(kCaptionPaneHeight);
    textHeight = montaroFrameLayoutSy(kTextPaneHeight);
    PlaceDisplayColumn(r, choices);
    r.scrollBar = QRect(cl + montaroFrameLayoutSx(105), cb - montaroFrameLayoutSy(17), std::max(0, (cr - cl) - montaroFrameLayoutSx(105)), montaroFrameLayoutSy(17));

    editHeight = h;
    if (!heightClamped)
        restoredEditHeight = maximisedEditHeight = h;
    else
        keptHeight = h;
    if (choices.contentShown) {
        libraryWidth = w;
        if (!widthClamped)
            restoredLibraryWidth = maximisedLibraryWidth = w;
        else
            keptWidth = w;
    }
    return r;
}

// Takes the library's right edge, the display's right edge and the edit area's top as given, so
// callers move those first. With that top at 640 and a caption pane of 193, the pane runs from 446
// to 639 and the display ends at 445. The caption pane wins if both are marked as shown.
void CWndLayoutManager::PlaceDisplayColumn(PaneRects& r, const PaneChoices& choices) const
{
    const int left = rightOf(r.library), right = rightOf(r.display), editTop = r.editArea.y();
    const int paneBottom = editTop - montaroFrameLayoutSy(1);
    r.caption = edges(left, paneBottom - captionHeight, right, paneBottom);
    r.text = edges(left, paneBottom - textHeight, right, paneBottom);
    // The display area gives an open editor pane its height.
    int displayBottom = editTop;
    if (choices.captionShown)
        displayBottom = r.caption.y() - montaroFrameLayoutSy(1);
    else if (choices.textShown)
        displayBottom = r.text.y() - montaroFrameLayoutSy(1);
    r.display = edges(left, r.display.y(), right, displayBottom);
    r.library = edges(r.library.x(), r.library.y(), left, editTop);
    r.properties = edges(r.properties.x(), r.properties.y(), rightOf(r.properties), editTop);
}

void CWndLayoutManager::MoveEditAreaTop(PaneRects& r, int dy, const QRect& client, const PaneChoices& choices)
{
    const int bottom = bottomOf(r.editArea);
    // The bottom edge stays put, so a positive dy shrinks the area: bottom 983, top 640 and dy 50
    // give 293. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp requires.
    const int h = std::clamp(bottom - (r.editArea.y() + dy), MinEditHeight(),
                             std::max(MinEditHeight(), GetMaxEditHeight(client)));
    r.editArea = edges(r.editArea.x(), bottom - h, rightOf(r.editArea), bottom);
    PlaceDisplayColumn(r, choices);
    editHeight = restoredEditHeight = maximisedEditHeight = h;
    if (choices.contentShown)
        libraryWidth = restoredLibraryWidth = maximisedLibraryWidth = r.library.width();
}

void CWndLayoutManager::MoveLibraryRight(PaneRects& r, int dx, const QRect& client, const PaneChoices& choices)
{
    int w = 0;
    if (choices.contentShown) {
        // From the width shown: a remembered width of the other window
        // state would make the library jump.
        w = std::clamp(r.library.width() + dx, MinLibraryWidth(),
                       std::max(MinLibraryWidth(), MaxLibraryWidth(client)));
        libraryWidth = restoredLibraryWidth = maximisedLibraryWidth = w;
    } else {
        // Folded, only the strip widened: the content keeps its width for
        // when it comes back.
        w = tabTitleWidth;
        libraryWidth = restoredLibraryWidth = maximisedLibraryWidth = std::max(libraryWidth + dx, MinLibraryWidth());
    }
    r.library = edges(r.library.x(), r.library.y(), r.library.x() + w, bottomOf(r.library));
    // The right edge is pushed along if the library grows past it, so the display is left empty
    // rather than inverted.
    r.display = edges(rightOf(r.library), r.display.y(), std::max(rightOf(r.display), rightOf(r.library)),
                      bottomOf(r.display));
    PlaceDisplayColumn(r, choices);
    editHeight = restoredEditHeight = maximisedEditHeight = r.editArea.height();
}

void CWndLayoutManager::MoveEditorPaneTop(PaneRects& r, int dy, bool caption, const PaneChoices& choices)
{
    const QRect& pane = caption ? r.caption : r.text;
    const int bottom = bottomOf(pane);
    // The height is worked out from the old rectangle first; PlaceDisplayColumn then moves the
    // pane and the display above it. Save does not store this height.
    const int top = std::clamp(pane.y() + dy, r.display.y() + montaroFrameLayoutSy(1), bottom - 1);
    (caption ? captionHeight : textHeight) = bottom - top;
    PlaceDisplayColumn(r, choices);
}
