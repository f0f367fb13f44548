/*
 * Computes where the main window and its controls go. Control rectangles come from a table in
 * 96-DPI pixels and pass through PlaceDesignRect for the current DPI, while MainClientSize scales
 * the client area with the same step functions. RestorePlacement and StartPlacement work
 * separately from the table, on monitor, region and window rectangles given by the caller, and
 * return nothing when no place fits. Nothing here keeps state, and both tables are indexed
 * directly by their enum's value.
 */
#include "recorder/MainWindowLayout.h"

#include "core/CDpiHelper.h"

#include <iterator>

namespace recorder {

namespace {

struct Place {
    int x1, y1, x2, y2;
};

// In the order of MainControl.
constexpr Place kPlaces[] = {
    {11, 32, 85, 62},    // size label
    {87, 32, 260, 62},   // size list
    {289, 22, 307, 46},  // width label
    {309, 22, 379, 46},  // width edit and spin
    {289, 50, 307, 74},  // height label
    {309, 50, 379, 74},  // height edit and spin
    {381, 24, 403, 72},  // lock ratio
    {419, 33, 521, 65},  // elapsed time
    {545, 16, 569, 40},  // stop and save
    {544, 55, 570, 79},  // delete
    {621, 23, 671, 73},  // record
    {621, 23, 671, 73},  // resume
    {621, 23, 671, 73},  // pause
    {645, 100, 671, 121}, // expand, at the strip's end under the record button
    {645, 100, 671, 121}, // collapse
    // The status line takes the rest of the strip, so a reason with a long
    // device name in it shows whole.
    {11, 100, 637, 121},
    {11, 134, 365, 398}, // webcam position and preview
    {445, 142, 625, 164}, // webcam label
    {633, 142, 671, 164}, // webcam switch
    {445, 172, 670, 197}, // webcam list
    {445, 228, 625, 250}, // microphone label
    {633, 228, 671, 250}, // microphone switch
    {445, 257, 670, 285}, // level meter
    {445, 289, 670, 314}, // microphone list
    {445, 346, 625, 368}, // system audio label
    {633, 346, 671, 368}, // system audio switch
};
// This catches a missing or surplus row but not two swapped ones, so a new control needs its row
// at the same position as in the enum.
static_assert(sizeof(kPlaces) / sizeof(kPlaces[0]) == size_t(MainControl::Count));

// The compact height has two uses: the size of the collapsed window and the limit InDetailsPart
// compares with. Moving it also changes which controls count as details.
constexpr int kClientWidth = 691, kFullHeight = 410, kCompactHeight = 125;

} // namespace

QRect MainControlDesign(MainControl control)
{
    const Place& p = kPlaces[size_t(control)];
    return QRect(p.x1, p.y1, p.x2 - p.x1, p.y2 - p.y1);
}

QRect PlaceDesignRect(const QRect& d)
{
    // Edges are scaled, not sizes, so two rectangles sharing a design edge still meet after
    // rounding. The far edge is left plus width because QRect::right() is one less: the size
    // label's 11 + 74 gives 85.
    const int left = CDpiHelper::ScaleXStep(d.left()), top = CDpiHelper::ScaleYStep(d.top());
    return QRect(left, top, CDpiHelper::ScaleXStep(d.left() + d.width()) - left,
                 CDpiHelper::ScaleYStep(d.top() + d.height()) - top);
}

QRect MainControlRect(MainControl control) { return PlaceDesignRect(MainControlDesign(control)); }

QSize MainClientSize(bool expanded)
{
    return {CDpiHelper::ScaleXStep(kClientWidth), CDpiHelper::ScaleYStep(expanded ? kFullHeight : kCompactHeight)};
}

const MainPictureFile& MainPictureFileOf(MainPicture picture)
{
    static constexpr MainPictureFile kFiles[] = {
        {"Screen Capture/Screen_Capture_Background.png", 1},
        {"Screen Capture/Screen_Capture_Lock.png", 4},
        {"Screen Capture/Screen_Capture_Save.png", 4},
        {"Screen Capture/Screen_Capture_Discard.png", 4},
        {"Screen Capture/Screen_Capture_Record.png", 4},
        {"Screen Capture/Screen_Capture_Start.png", 4},
        {"Screen Capture/Screen_Capture_Pause.png", 4},
        {"Screen Capture/Screen_Capture_Extend.png", 4},
        {"Screen Capture/Screen_Capture_Shrink.png", 4},
        {"Screen Capture/Screen_Capture_Volume_Left.png", 1},
        {"Screen Capture/Screen_Capture_Volume_Right.png", 1},
        {"Screen Capture/Screen_Capture_SwitchButton.png", 2},
        {"Screen Capture/Screen_Capture_SwitchButton_Background.png", 1},
        {"Screen Capture/Screen_Capture_SwitchButton_Slider.png", 2},
        {"Menu_Checked.png", 1},
        {"Screen Capture/Screen_Capture_Icon.png", 1},
        {"Screen Capture/Screen_Capture_Region_Move.png", 1},
        {"Screen Capture/Screen_Capture_Region_Size.png", 1},
        {"Screen Capture/Screen_Capture_Time_Count.png", 1},
    };
    // Only the number of rows is checked; their order must follow MainPicture by hand.
    static_assert(sizeof(kFiles) / sizeof(kFiles[0]) == size_t(MainPicture::Count));
    return kFiles[size_t(picture)];
}

// The top edge alone decides: the status line at 100 stays in the compact window, the webcam
// preview at 134 doesn't.
bool InDetailsPart(MainControl control) { return MainControlDesign(control).top() >= kCompactHeight; }

std::optional<QRect> RestorePlacement(const std::vector<QRect>& monitors, const QRect& region, QSize window,
                                      int gap)
{
    const int w = window.width(), d = window.height();
    // Edges as exclusive right and bottom.
    const int rLeft = region.left(), rTop = region.top();
    const int rRight = region.left() + region.width(), rBottom = region.top() + region.height();
    // All monitors are searched for a free one before any place beside the region is tried. On a
    // free 1920x1080 monitor at the origin, a 700x300 window lands at (610, 390).
    for (const QRect& m : monitors)
        if (!m.intersects(region))
            return QRect(m.left() + (m.width() - w) / 2, m.top() + (m.height() - d) / 2, w, d);
    for (const QRect& m : monitors) {
        const int mRight = m.left() + m.width(), mBottom = m.top() + m.height();
        // The order is the order of preference, and fits below must keep the same one. Above and
        // below, the window lines up with the monitor's right edge, not the region's.
        const QPoint places[] = {
            {mRight - w, rBottom + gap},
            {mRight - w, rTop - d - gap},
            {rRight, rBottom - d},
            {rLeft - w, rBottom - d},
        };
        // With a 1920x1080 monitor, a 1280x720 region at the origin, a 700x300 window and a gap of
        // 1, the first test is 720 + 1 + 300 = 1021 <= 1080, so the window goes to (1220, 721).
        const bool fits[] = {
            rBottom + gap + d <= mBottom,
            rTop - d - gap >= m.top(),
            rBottom - d >= m.top() && mRight >= rRight + w,
            rBottom - d >= m.top() && rLeft - w >= m.left(),
        };
        for (size_t i = 0; i < std::size(places); ++i)
            if (fits[i])
                return QRect(places[i], window);
    }
    return std::nullopt;
}

std::optional<QRect> StartPlacement(const QRect& primary, const std::vector<QRect>& monitors, const QRect& region,
                                    QSize window, int gap)
{
    const int w = window.width(), h = window.height();
    auto centred = [&](const QRect& m) { return QRect(m.left() + (m.width() - w) / 2, m.top() + (m.height() - h) / 2, w, h); };
    // The region plays no part here. The loop runs on after a match so that the last other monitor
    // wins; if every entry equals the primary, the result is empty.
    if (monitors.size() >= 2) {
        std::optional<QRect> place;
        for (const QRect& m : monitors)
            if (m != primary)
                place = centred(m);
        return place;
    }
    const QRect middle = centred(primary);
    if (!middle.intersects(region))
        return middle;
    // Edges as exclusive right and bottom.
    const int rRight = region.left() + region.width(), rBottom = region.top() + region.height();
    const int mRight = primary.left() + primary.width(), mBottom = primary.top() + primary.height();
    // For a 1000x500 region at (400, 200) on a 1920x1080 monitor, a centred 700x300 window would
    // overlap. Below, 700 + 1 + 300 = 1001 fits, giving (700, 701).
    if (rBottom + gap + h <= mBottom)
        return QRect(rRight - w, rBottom + gap, w, h);
    if (region.top() - gap - h >= primary.top())
        return QRect(rRight - w, region.top() - gap - h, w, h);
    // At the sides the window touches the region without the gap, and its top must still lie on
    // the monitor because the bottoms are level.
    if (rRight + w <= mRight && rBottom - h >= primary.top())
        return QRect(rRight, rBottom - h, w, h);
    if (region.left() - w >= primary.left() && rBottom - h >= primary.top())
        return QRect(region.left() - w, rBottom - h, w, h);
    return std::nullopt;
}

} // namespace recorder
