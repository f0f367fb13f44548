#pragma once

#include "platform/Colorref.h"

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace recorder {

// The places of the main window's controls, in client pixels of 96 DPI.
// The window places each at the current DPI with ScaleXStep/ScaleYStep.
enum class MainControl {
    SizeLabel,
    SizeList,
    WidthLabel,
    WidthEdit, // the edit with its spin buttons
    HeightLabel,
    HeightEdit,
    LockRatio,
    ElapsedTime,
    StopAndSave,
    Delete,
    Record,
    Resume,
    Pause,
    Expand,
    Collapse,
    Status,
    PositionPreview, // the webcam's place in the frame, and its live picture
    WebcamLabel,
    WebcamSwitch,
    WebcamList,
    MicrophoneLabel,
    MicrophoneSwitch,
    LevelMeter,
    MicrophoneList,
    SystemAudioLabel,
    SystemAudioSwitch,
    Count
};

// The control's rectangle at 96 DPI, (x1, y1) to (x2, y2) exclusive.
QRect MainControlDesign(MainControl control);
// The control's rectangle at the current DPI: left and top stepped, width
// and height the stepped right and bottom less the stepped left and top.
QRect MainControlRect(MainControl control);
// A 96-DPI rectangle placed the same way.
QRect PlaceDesignRect(const QRect& design);
// The client area: 691 by 410 expanded, 691 by 125 compact, stepped.
QSize MainClientSize(bool expanded);
// Whether a control lies in the part the compact window hides.
bool InDetailsPart(MainControl control);

// The colour behind the main window's controls, and behind the expand and
// collapse buttons on their darker strip.
constexpr platform::COLORREF kMainBackColour = 0x2B251E;
constexpr platform::COLORREF kStripBackColour = 0x181511;

// The main window's own pictures in the theme folder of the DPI class.
enum class MainPicture {
    Background,
    Lock,
    Save,
    Discard,
    Record,
    Start,
    Pause,
    Extend,
    Shrink,
    VolumeLeft,
    VolumeRight,
    SwitchTrack,
    SwitchActiveTrack,
    SwitchThumb,
    MenuCheck,
    Icon,
    RegionMove, // the region frame's handles
    RegionSize,
    TimeCount, // the countdown's backdrop
    Count
};
struct MainPictureFile {
    const char* file; // relative to the theme folder
    int frames;       // side by side
};
const MainPictureFile& MainPictureFileOf(MainPicture picture);

// Where the main window goes when it is restored during a recording, so it
// does not cover the recorded region: centred on the first monitor the
// region does not touch, else beside the region (below, above, right, left)
// on the first monitor with room. `window` is its outer size, `gap` the
// scaled one-pixel gap. Nothing: restore it where it was.
std::optional<QRect> RestorePlacement(const std::vector<QRect>& monitors, const QRect& region, QSize window,
                                      int gap);

// Where the main window first goes. With one monitor: centred on it, or,
// when that would cover the region frame, beside the region where it fits
// on the monitor: below or above (right-aligned with the region), else to
// its right or left (bottom-aligned). With several monitors: centred on the
// last one that is not the primary. `window` is its outer size, `gap` the
// scaled one-pixel gap. Nothing: it stays where it is.
std::optional<QRect> StartPlacement(const QRect& primary, const std::vector<QRect>& monitors, const QRect& region,
                                    QSize window, int gap);

} // namespace recorder
