/*
 * Holds compile-time tables that describe each filter kind and its parameters, with lookups over
 * them. A Kind row carries the numbers and names and points at a Param array in detail, which
 * gives keys, defaults, panel controls and settings names. Code starts from a named row or gets
 * one from kAll through ByModelKind or ByLayerKind, then reaches a parameter by walking params or,
 * in constant expressions, through ParamOf. The data is constant with static storage, so the
 * pointers and spans stay valid for the whole run. A static_assert at the end rejects a kAll that
 * is out of order or reuses an identifying number.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

// Every filter kind of the editor, each described once: the numbers it goes
// by in every part of the program, its names, its picture and its render
// effect, and its parameters.  The model's kinds, the image core's settings
// kinds and their names, the property panels and the library's items are
// built from these rows or checked against them at compile time, so a kind
// cannot gain a number in one place and keep its old one in another.
//
// Every number here is stored somewhere (projects, presets, language files,
// drag data) or names a window the tests find: none may change.
namespace filterkinds {

// How a parameter is held and stored in the project file.
enum class ParamType { Int, UInt, Real, Bool, String };

// Where the library shows the kind.
enum class LibraryPage { None, Filters, Advance };

// The language-file sections of the names.
inline constexpr const char* kFilterSection = "LibraryFilter";
inline constexpr const char* kAdvanceSection = "LibraryAdvance";
// The two panel sections hold control labels, not kind names. A kind's labels need not match its
// name's section: the portion mosaic has no name but takes its labels from the advance panel
// section.
inline constexpr const char* kPanelSection = "PropertyWindow";
inline constexpr const char* kAdvancePanelSection = "AdvancePropertyWindow";

// The window id of a slider that has none of its own.
inline constexpr int kSliderControlId = 7777;
// A slider that starts where the stored default puts it.
inline constexpr int kStartAtDefault = -100000;

// One parameter: its project-file key, type and default (in stored units),
// where the kind's panel shows it on a slider or a list, the control's
// label, range and place, and how the render layer's settings hold it.  A
// kind's rows are in the order those settings write their XML.
struct Param {
    // Matched by exact text in ParamOf, where the first hit wins, so a key must occur once within
    // its array. Different kinds may reuse a key with another type or range, as "width" does.
    const char* key;
    ParamType type;
    // One double serves each type: whole numbers are held exactly, flags are 0 or 1, and a String
    // row puts 0 here because a number cannot carry text.
    double defaultValue;
    bool saved = true; // false: copied with the filter but not written (Shake's frequency)

    // The panel's control; no label: the panel shows none for it.
    const char* labelSection = nullptr;
    // This is the field OnPanel tests, so a row with a range but no label key counts as having no
    // control.
    const char* labelKey = nullptr;
    const char* labelText = nullptr;
    // Independent of the array order, which belongs to the settings XML. Sharpen lists threshold
    // before detail but puts detail on row 2 and threshold on row 3.
    int panelRow = -1;  // the slider's row on its panel
    // The range applies before the divisor: 1 to 99 with a divisor of 100 means stored values from
    // 0.01 to 0.99.
    int minimum = 0;    // the control's range, in slider units
    int maximum = 0;
    // Must not be 0. Whole-number parameters leave it at 1, so slider and stored value are the
    // same number.
    int divisor = 1;    // stored value = slider value / divisor
    // The marker -100000 lies far below the lowest minimum in the tables, -100, so a real start
    // position cannot be mistaken for it.
    int sliderStart = kStartAtDefault; // where the slider stands before any settings load
    // Not unique within a panel: the four black and white sliders all carry 7777 and differ by
    // panelRow. An id alone therefore does not identify a parameter.
    int controlId = kSliderControlId;
    // The span borrows its array, which must have static storage, as the two choice arrays below
    // do.
    std::span<const int> choices = {}; // a list's entries
    // Decides how a stored number is read back: a stored 2 in the TV wall means choices[2], which
    // is 4, while a stored 3 in the vertical divide is simply 3.
    bool storesPosition = false;       // the list stores the entry's position, not its number

    // The render layer's settings (their XML and the parameter documents)
    // name the parameter with its first letter capitalised unless layerName
    // gives the name, and the XML child so unless layerXmlName does.  They
    // hold a flag as 0 or 1; with layerInt as the number it came as.
    const char* layerName = nullptr;
    // Needed when the two layer names differ: the blur type is "BlurType" as a parameter name but
    // "blurType" as an XML child.
    const char* layerXmlName = nullptr;
    // Set for the invert flags of remove color and color pass, whose incoming number is kept
    // instead of being reduced to 0 or 1.
    bool layerInt = false;
    // Separate from saved, which concerns the project file. Pane's frequency goes to the project
    // but not to the settings XML; Shake's frequency is the reverse.
    bool layerWritten = true;       // false: kept and compared, never in the settings XML
    // Absence then means 0, not defaultValue. For Mirror's horizontal flag these differ: a new
    // filter has 1, while a document without the flag gives 0.
    bool clearedWhenAbsent = false; // a parameter document without it sets it to 0

    // Rows such as the photo effect's index and the blur type return false here; their panelRow
    // stays -1 and their range is empty.
    constexpr bool OnPanel() const { return labelKey != nullptr; }
    // The slider's first position.
    constexpr int SliderStart() const
    {
        // An explicit start is already in slider units and is returned unscaled. Tonvari's
        // brighten gives 0 here, where its default of 0.25 would give 25.
        if (sliderStart != kStartAtDefault)
            return sliderStart;
        // Inverts the stored = slider / divisor rule: 0.45 with a divisor of 100 becomes slider
        // position 45.
        const double v = defaultValue * divisor;
        // The cast to int drops the fraction, so half is added away from zero first. 25.0 becomes
        // 25.5 and then 25; -2.6 becomes -3.1 and then -3, where adding 0.5 would have given -2.
        return int(v < 0 ? v - 0.5 : v + 0.5);
    }
};

// The parameter of a key, found while compiling: a key the kind lacks does
// not compile.
consteval const Param& ParamOf(std::span<const Param> params, std::string_view key)
{
    // Compares text, not pointers, since equal string literals need not share an address. The
    // result refers into the caller's array, so that array must outlive it.
    for (const Param& p : params)
        if (std::string_view(p.key) == key)
            return p;
    // Reaching a throw stops the call from being a constant expression, and a consteval call must
    // be one. The compiler reports the error, and no exception can occur at run time.
    throw "no parameter of that key";
}

// One row per kind, filled with designated initializers, which must follow the order of these
// fields. A field left out takes its default or, where it has none, zero or null without a
// required error, so a new row must be checked field by field.
struct Kind {
    const char* id;            // the kind's own name in code and messages
    // The ids have gaps: 8 and 10 belong to no row. Code must not use an id, or FilterIndex, as a
    // position in kAll.
    int modelKind;             // property type id of the filter in projects and commands
    // A separate numbering that does not follow modelKind: Black & White is 4 there and 9 here.
    // Convert by finding the row, not by arithmetic.
    int layerKind;             // adjustment-layer settings kind (settings XML, image core)
    // Unique across kinds, but not derivable from id: Tonvari uses "AdjustmentLayerLCE" and
    // BlurBackground uses "AdjustmentLayerBlurr".
    const char* elementName;   // XML element of the settings
    // Null together with nameKey and englishName for the portion mosaic, so code that shows names
    // must test for it first.
    const char* nameSection;   // language-file section of the display name; null: none
    const char* nameKey;
    const char* englishName;
    LibraryPage libraryPage;
    // Counted separately on each page, so RGB and Remove Color can both be 1. A library item is
    // identified by page and type together.
    int libraryType;           // the item's type within its library page; -1: no item
    const char* picture;       // skin picture of the library item; null: no item
    // Null unless a row sets it; the rows for Remove Color and Color Pass do.
    const char* previewClip = nullptr; // the item's hover preview clip
    // Unique per kind, which the check at the end enforces, unlike the slider ids inside a panel.
    int panelControlId;        // window id of the property panel
    // Does not lead back to one kind: Blur and BlurBackground both name "gaussianblur". The
    // uniqueness check leaves it out for that reason.
    const char* effectId;      // class id of the effect that renders it
    // A view of an array in detail, not a copy. Two kinds may view the same array, as the two
    // blurs do.
    std::span<const Param> params;
    bool readsV4;              // read from a project of the fourth generation
    // In these rows a kind read from the third generation is also read from the fourth, but not
    // the other way round.
    bool readsV3;              // and of the third
    // Set for Shake and Pane, the two kinds that also carry a frequency parameter.
    bool animatesOverTime = false;
    // Separates BlurBackground from Blur, which has the same parameters and effect.
    bool appliesToBackground = false;
    // Set for the portion mosaic alone.
    bool takesRenderScale = false;

    // The filter index of the library items, the drags and the filter
    // factory: the type id minus 3.
    constexpr int FilterIndex() const { return modelKind - 3; }
    // The namespace must be spelled out because this member hides the free function of the same
    // name. Being consteval, it works on the constant rows, not on a Kind pointer found at run
    // time.
    consteval const Param& ParamOf(std::string_view key) const { return filterkinds::ParamOf(params, key); }
    // False for the Advance page as well as for None, so it does not tell whether a kind has a
    // library item at all.
    constexpr bool InFilterLibrary() const { return libraryPage == LibraryPage::Filters; }
};

namespace detail {
using T = ParamType;
// Shorthand for the label sections used in the rows below: W is the ordinary property panel's
// section and A the advance panel's. They live in detail to keep such short names out of
// filterkinds.
constexpr const char* W = kPanelSection;
constexpr const char* A = kAdvancePanelSection;

// The three colour defaults add up to 100, but the sliders move independently and nothing in the
// table keeps that sum. Colours start at 1, while brightness runs both ways around 0.
inline constexpr Param kBlackWhite[] = {
    {.key = "red", .type = T::Int, .defaultValue = 30, .labelSection = W, .labelKey = "IDS_PROPERTY_RED",
     .labelText = "Red", .panelRow = 0, .minimum = 1, .maximum = 100},
    {.key = "green", .type = T::Int, .defaultValue = 59, .labelSection = W, .labelKey = "IDS_PROPERTY_GREEN",
     .labelText = "Green", .panelRow = 1, .minimum = 1, .maximum = 100},
    {.key = "blue", .type = T::Int, .defaultValue = 11, .labelSection = W, .labelKey = "IDS_PROPERTY_BLUE",
     .labelText = "Blue", .panelRow = 2, .minimum = 1, .maximum = 100},
    {.key = "brightness", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_BRIGHTNESS",
     .labelText = "Brightness", .panelRow = 3, .minimum = -100, .maximum = 100},
};
// Both sliders share the default control id, so their rows tell them apart.
inline constexpr Param kExposure[] = {
    {.key = "brightness", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_BRIGHTNESS",
     .labelText = "Brightness", .panelRow = 0, .minimum = -100, .maximum = 100},
    {.key = "contrast", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_CONTRAST",
     .labelText = "Contrast", .panelRow = 1, .minimum = -100, .maximum = 100},
};
// Same keys as the black and white array, but these run from -100 to 100 around a neutral start of
// 0. Look a colour up through its kind.
inline constexpr Param kRGB[] = {
    {.key = "red", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_RED",
     .labelText = "Red", .panelRow = 0, .minimum = -100, .maximum = 100},
    {.key = "green", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_GREEN",
     .labelText = "Green", .panelRow = 1, .minimum = -100, .maximum = 100},
    {.key = "blue", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_BLUE",
     .labelText = "Blue", .panelRow = 2, .minimum = -100, .maximum = 100},
};
// A row without a label, so the panel's slider and list code has nothing to show for it. This is
// the one unsigned parameter in the tables.
inline constexpr Param kPhotoEffect[] = {
    {.key = "filterindex", .type = T::UInt, .defaultValue = 0},
};
// Shared by Blur and BlurBackground, so a changed default, range or row reaches both kinds. The
// blur type has no panel control and needs both layer names, since capitalising the key would give
// "Blurtype".
inline constexpr Param kBlur[] = {
    {.key = "radius", .type = T::Int, .defaultValue = 20, .labelSection = W, .labelKey = "IDS_PROPERTY_STRENGTH",
     .labelText = "Strength", .panelRow = 0, .minimum = 1, .maximum = 100},
    {.key = "angle", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_ANGLE",
     .labelText = "Angle", .panelRow = 1, .minimum = 0, .maximum = 360},
    {.key = "blurtype", .type = T::Int, .defaultValue = 0, .layerName = "BlurType", .layerXmlName = "blurType"},
};
// Stored values run from 0 to 1 in steps of 0.01 on the sliders. The second slider has its own id,
// 7778, so the two can be told apart by id.
inline constexpr Param kTonvari[] = {
    // The brighten slider starts at 0 although a new filter brightens by a quarter.
    {.key = "brightening", .type = T::Real, .defaultValue = 0.25, .labelSection = W,
     .labelKey = "IDS_PROPERTY_BRIGHTEN", .labelText = "Brighten", .panelRow = 0, .minimum = 0, .maximum = 100,
     .divisor = 100, .sliderStart = 0},
    {.key = "darkening", .type = T::Real, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_DARKEN",
     .labelText = "Darken", .panelRow = 1, .minimum = 0, .maximum = 100, .divisor = 100, .controlId = 7778},
};
// Threshold precedes detail to match the settings XML, while the panel shows them the other way
// round. Sorting these rows by panelRow would change the order of the written XML.
inline constexpr Param kSharpen[] = {
    {.key = "strength", .type = T::Int, .defaultValue = 70, .labelSection = W, .labelKey = "IDS_PROPERTY_STRENGTH",
     .labelText = "Strength", .panelRow = 0, .minimum = 1, .maximum = 100},
    {.key = "radius", .type = T::Int, .defaultValue = 3, .labelSection = W, .labelKey = "IDS_PROPERTY_RADIUS",
     .labelText = "Radius", .panelRow = 1, .minimum = 1, .maximum = 20},
    {.key = "threshold", .type = T::Int, .defaultValue = 1, .labelSection = W, .labelKey = "IDS_PROPERTY_THRESHOLD",
     .labelText = "Threshold", .panelRow = 3, .minimum = 1, .maximum = 100},
    {.key = "detail", .type = T::Int, .defaultValue = 50, .labelSection = W, .labelKey = "IDS_PROPERTY_DETAIL",
     .labelText = "Detail", .panelRow = 2, .minimum = 1, .maximum = 100},
};
// Panel order is vibrance, saturation, hue, lightness; array order starts with hue. Both orders
// are meaningful, so neither should be adjusted to match the other.
inline constexpr Param kVibrance[] = {
    {.key = "hue", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_HUE",
     .labelText = "Hue", .panelRow = 2, .minimum = -100, .maximum = 100},
    {.key = "saturation", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_SATURATION",
     .labelText = "Saturation", .panelRow = 1, .minimum = -100, .maximum = 100},
    {.key = "lightness", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_LIGHTNESS",
     .labelText = "Lightness", .panelRow = 3, .minimum = -100, .maximum = 100},
    {.key = "vibrance", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_VIBRANCE",
     .labelText = "Vibrance", .panelRow = 0, .minimum = -100, .maximum = 100},
};
// Each slider starts mid-range at 50 and stops at 1, so 0 cannot be chosen on the panel.
inline constexpr Param kVignette[] = {
    {.key = "strength", .type = T::Int, .defaultValue = 50, .labelSection = W, .labelKey = "IDS_PROPERTY_STRENGTH",
     .labelText = "Strength", .panelRow = 0, .minimum = 1, .maximum = 100},
    {.key = "distance", .type = T::Int, .defaultValue = 50, .labelSection = W, .labelKey = "IDS_PROPERTY_DISTANCE",
     .labelText = "Distance", .panelRow = 1, .minimum = 1, .maximum = 100},
    {.key = "shape", .type = T::Int, .defaultValue = 50, .labelSection = W, .labelKey = "IDS_PROPERTY_SHAPE",
     .labelText = "Shape", .panelRow = 2, .minimum = 1, .maximum = 100},
};
// The sliders' -100 to 100 is stored as -1.0 to 1.0. The layer names are given because
// capitalising the first letter would yield "Temperatureoffset", not "TemperatureOffset".
inline constexpr Param kWhiteBalance[] = {
    {.key = "temperatureoffset", .type = T::Real, .defaultValue = 0, .labelSection = W,
     .labelKey = "IDS_PROPERTY_TEMPERATURE", .labelText = "Temperature", .panelRow = 0, .minimum = -100,
     .maximum = 100, .divisor = 100, .layerName = "TemperatureOffset"},
    {.key = "tintoffset", .type = T::Real, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_TINT",
     .labelText = "Tint", .panelRow = 1, .minimum = -100, .maximum = 100, .divisor = 100, .controlId = 7778,
     .layerName = "TintOffset"},
};
// The slider stops short of both ends, storing 0.01 to 0.99, and starts at 50 for the default of
// 0.5.
inline constexpr Param kReflection[] = {
    {.key = "height", .type = T::Real, .defaultValue = 0.5, .labelSection = W, .labelKey = "IDS_PROPERTY_HEIGHT",
     .labelText = "Height", .panelRow = 0, .minimum = 1, .maximum = 99, .divisor = 100},
};
// Positions in this array are what projects store, so inserting or reordering entries would change
// the meaning of saved numbers. A new count can only be appended, with the maximum below raised to
// match.
inline constexpr int kTVWallChoices[] = {1, 2, 4, 6, 8, 9};
// Minimum and maximum count positions, 0 to 5, for the six entries; they are not numbers of TVs.
inline constexpr Param kTVWall[] = {
    // The list stores the entry's position: 2 is four TVs.
    {.key = "number", .type = T::Int, .defaultValue = 2, .labelSection = W, .labelKey = "IDS_PROPERTY_TV_WALL_NUMBER",
     .labelText = "Number of TVs:", .panelRow = 0, .minimum = 0, .maximum = 5, .choices = kTVWallChoices,
     .storesPosition = true},
};
// Since values are stored, not positions, the order here does not affect saved numbers, but
// removing an entry leaves projects with a value the list lacks.
inline constexpr int kVerticalDivideChoices[] = {1, 3, 5, 7, 9};
// The range spans the smallest and largest entry, yet not each number inside it is a choice: 2
// lies between 1 and 9 but is not listed.
inline constexpr Param kVerticalDivide[] = {
    // The list stores the number itself.
    {.key = "number", .type = T::Int, .defaultValue = 3, .labelSection = W,
     .labelKey = "IDS_PROPERTY_VERTICAL_DIVIDE_NUMBER", .labelText = "Divisions:", .panelRow = 0, .minimum = 1,
     .maximum = 9, .choices = kVerticalDivideChoices},
};
// Width and height are whole numbers from 0 to 50 with no divisor, unlike the same keys of the
// portion mosaic, which hold fractions.
inline constexpr Param kPartialMosaic[] = {
    {.key = "width", .type = T::Int, .defaultValue = 25, .labelSection = W,
     .labelKey = "IDS_PROPERTY_PARTIAL_MOSAIC_WIDTH", .labelText = "Width", .panelRow = 0, .minimum = 0,
     .maximum = 50},
    {.key = "height", .type = T::Int, .defaultValue = 25, .labelSection = W,
     .labelKey = "IDS_PROPERTY_PARTIAL_MOSAIC_HEIGHT", .labelText = "Height", .panelRow = 1, .minimum = 0,
     .maximum = 50},
    {.key = "degree", .type = T::Int, .defaultValue = 50, .labelSection = W,
     .labelKey = "IDS_PROPERTY_PARTIAL_MOSAIC_DEGREE", .labelText = "Degree", .panelRow = 2, .minimum = 1,
     .maximum = 100},
};
// Weight starts at the top of its range, 15. It is listed before azimuth for the XML, although the
// panel shows azimuth above it.
inline constexpr Param kEmboss[] = {
    {.key = "elevation", .type = T::Int, .defaultValue = 15, .labelSection = W,
     .labelKey = "IDS_PROPERTY_EMBOSS_ELEVATION", .labelText = "Elevation", .panelRow = 0, .minimum = 0,
     .maximum = 90},
    {.key = "weight", .type = T::Int, .defaultValue = 15, .labelSection = W, .labelKey = "IDS_PROPERTY_EMBOSS_WEIGHT",
     .labelText = "Weight", .panelRow = 2, .minimum = 1, .maximum = 15},
    {.key = "azimuth", .type = T::Int, .defaultValue = 0, .labelSection = W,
     .labelKey = "IDS_PROPERTY_EMBOSS_AZIMUTH", .labelText = "Azimuth", .panelRow = 1, .minimum = 0, .maximum = 360},
};
// The default of 95 is a slider position in 0 to 100, not an angle in degrees.
inline constexpr Param kHueShift[] = {
    {.key = "hue", .type = T::Int, .defaultValue = 95, .labelSection = W, .labelKey = "IDS_PROPERTY_HUE_SHIFT_HUE",
     .labelText = "Hue", .panelRow = 0, .minimum = 0, .maximum = 100},
};
// The default is deliberately uneven in the data, 14 by 1, so width and height cannot share one
// default.
inline constexpr Param kMorphology[] = {
    {.key = "width", .type = T::Int, .defaultValue = 14, .labelSection = W,
     .labelKey = "IDS_PROPERTY_MORPHOLOGY_WIDTH", .labelText = "Width", .panelRow = 0, .minimum = 1, .maximum = 100},
    {.key = "height", .type = T::Int, .defaultValue = 1, .labelSection = W,
     .labelKey = "IDS_PROPERTY_MORPHOLOGY_HEIGHT", .labelText = "Height", .panelRow = 1, .minimum = 1,
     .maximum = 100},
};
// The axis runs both ways around 0. The horizontal flag has no slider or list row, and a parameter
// document must state it to keep it on.
inline constexpr Param kMirror[] = {
    {.key = "axis", .type = T::Int, .defaultValue = 0, .labelSection = W, .labelKey = "IDS_PROPERTY_MIRROR_AXIS",
     .labelText = "Axis", .panelRow = 0, .minimum = -100, .maximum = 100},
    {.key = "horizontal", .type = T::Bool, .defaultValue = 1, .clearedWhenAbsent = true},
};
// A single whole-number slider; its stored value equals its position.
inline constexpr Param kColorFence[] = {
    {.key = "degree", .type = T::Int, .defaultValue = 50, .labelSection = W,
     .labelKey = "IDS_PROPERTY_COLOR_FENCE_DEGREE", .labelText = "Degree", .panelRow = 0, .minimum = 1,
     .maximum = 100},
};
// Has no slider or list row. Its default and its value when absent are both 0, so a document
// without it gives the same value as a new filter.
inline constexpr Param kSeason[] = {
    {.key = "vertical", .type = T::Real, .defaultValue = 0, .clearedWhenAbsent = true},
};
// The one text parameter. Code that reads defaults as numbers must branch on the type first,
// because the 0 here is not a file name.
inline constexpr Param kColorLUT[] = {
    {.key = "lutfile", .type = T::String, .defaultValue = 0},
};
// The colour defaults to pure green, 0, 255, 0, and has no slider rows. Tolerance and softness
// carry control ids of their own, so they do not answer to 7777.
inline constexpr Param kRemoveColor[] = {
    {.key = "red", .type = T::Int, .defaultValue = 0},
    {.key = "green", .type = T::Int, .defaultValue = 255},
    {.key = "blue", .type = T::Int, .defaultValue = 0},
    {.key = "tolerance", .type = T::Int, .defaultValue = 10, .labelSection = A,
     .labelKey = "IDS_PROPERTY_REMOVE_TOLERANCE", .labelText = "Tolerance", .panelRow = 0, .minimum = 0,
     .maximum = 100, .controlId = 34055},
    {.key = "softness", .type = T::Int, .defaultValue = 5, .labelSection = A,
     .labelKey = "IDS_PROPERTY_REMOVE_SOFTNESS", .labelText = "Softness", .panelRow = 1, .minimum = 0, .maximum = 100,
     .controlId = 34072},
    {.key = "invert", .type = T::Bool, .defaultValue = 0, .layerInt = true},
};
// The rectangle is held as fractions: by default it starts at 0.45 and spans 0.2, ending at 0.65.
// Each slider is limited alone, so left plus width can exceed 1. Degree is a plain whole number,
// written last but shown first.
inline constexpr Param kPortionMosaic[] = {
    {.key = "left", .type = T::Real, .defaultValue = 0.45, .labelSection = A, .labelKey = "IDS_PORTION_MOSAIC_LEFT",
     .labelText = "Left", .panelRow = 1, .minimum = 0, .maximum = 100, .divisor = 100},
    {.key = "top", .type = T::Real, .defaultValue = 0.45, .labelSection = A, .labelKey = "IDS_PORTION_MOSAIC_TOP",
     .labelText = "Top", .panelRow = 2, .minimum = 0, .maximum = 100, .divisor = 100},
    {.key = "width", .type = T::Real, .defaultValue = 0.2, .labelSection = A, .labelKey = "IDS_PORTION_MOSAIC_WIDTH",
     .labelText = "Width", .panelRow = 3, .minimum = 1, .maximum = 100, .divisor = 100},
    {.key = "height", .type = T::Real, .defaultValue = 0.2, .labelSection = A,
     .labelKey = "IDS_PORTION_MOSAIC_HEIGHT", .labelText = "Height", .panelRow = 4, .minimum = 1, .maximum = 100,
     .divisor = 100},
    {.key = "degree", .type = T::Int, .defaultValue = 20, .labelSection = A, .labelKey = "IDS_PORTION_MOSAIC_DEGREE",
     .labelText = "Degree", .panelRow = 0, .minimum = 1, .maximum = 100},
};
// Frequency has no control and is not written to the project, so a project does not carry a
// changed value; copies of the filter and the settings XML do.
inline constexpr Param kShake[] = {
    {.key = "degree", .type = T::Int, .defaultValue = 2, .labelSection = W, .labelKey = "IDS_PROPERTY_SHAKE_DEGREE",
     .labelText = "Degree", .panelRow = 0, .minimum = 1, .maximum = 5},
    {.key = "frequency", .type = T::Int, .defaultValue = 2000, .saved = false},
};
// Frequency is the counterpart of Shake's: written to the project but left out of the settings
// XML, where it is still compared.
inline constexpr Param kPane[] = {
    {.key = "width", .type = T::Int, .defaultValue = 50, .labelSection = W, .labelKey = "IDS_PROPERTY_PANE_WIDTH",
     .labelText = "Width", .panelRow = 0, .minimum = 1, .maximum = 100},
    {.key = "frequency", .type = T::Int, .defaultValue = 1000, .layerWritten = false},
};
// The colour defaults to pure red, 255, 0, 0, and has no slider rows. The keys match those of
// remove color, but the defaults differ.
inline constexpr Param kColorPass[] = {
    {.key = "red", .type = T::Int, .defaultValue = 255},
    {.key = "green", .type = T::Int, .defaultValue = 0},
    {.key = "blue", .type = T::Int, .defaultValue = 0},
    {.key = "similarity", .type = T::Int, .defaultValue = 8, .labelSection = A,
     .labelKey = "IDS_PROPERTY_COLOR_PASS_SIMILARITY", .labelText = "Similarity", .panelRow = 0, .minimum = 0,
     .maximum = 100, .controlId = 34251},
    {.key = "invert", .type = T::Bool, .defaultValue = 0, .layerInt = true},
};
} // namespace detail

using LP = LibraryPage;

// Its filter index is 4 - 3 = 1, while its library type is 0, so the two numberings must not be
// exchanged.
inline constexpr Kind kBlackWhite{
    .id = "BlackWhite", .modelKind = 4, .layerKind = 9, .elementName = "AdjustmentLayerBlackAndWhite",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_BLACK_WHITE", .englishName = "Black & White",
    .libraryPage = LP::Filters, .libraryType = 0, .picture = "Filters/ImageFilter_BlackWhite.jpg",
    .panelControlId = 363, .effectId = "BlackAndWhite", .params = detail::kBlackWhite,
    .readsV4 = true, .readsV3 = true};
// Library type 2 places it after RGB, although its type id comes first; library order and type id
// order are independent.
inline constexpr Kind kExposure{
    .id = "Exposure", .modelKind = 5, .layerKind = 1, .elementName = "AdjustmentLayerExposure",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_EXPOSURE", .englishName = "Exposure",
    .libraryPage = LP::Filters, .libraryType = 2, .picture = "Filters/ImageFilter_Exposure.jpg",
    .panelControlId = 364, .effectId = "Exposure", .params = detail::kExposure,
    .readsV4 = true, .readsV3 = true};
// Takes library type 1, between Black & White and Exposure.
inline constexpr Kind kRGB{
    .id = "RGB", .modelKind = 6, .layerKind = 12, .elementName = "AdjustmentLayerRGB",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_RGB", .englishName = "RGB",
    .libraryPage = LP::Filters, .libraryType = 1, .picture = "Filters/ImageFilter_RGB.jpg",
    .panelControlId = 365, .effectId = "RGB", .params = detail::kRGB,
    .readsV4 = true, .readsV3 = true};
// Its sole parameter has no label, so this panel cannot be built from slider rows alone.
inline constexpr Kind kPhotoEffect{
    .id = "PhotoEffect", .modelKind = 7, .layerKind = 23, .elementName = "AdjustmentLayerPhotoEffect",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_PHOTO_EFFECT", .englishName = "Photo Effect",
    .libraryPage = LP::Filters, .libraryType = 3, .picture = "Filters/ImageFilter_PhotoEffect.jpg",
    .panelControlId = 366, .effectId = "PhotoEffect", .params = detail::kPhotoEffect,
    .readsV4 = true, .readsV3 = true};
// Type id 9 follows 7, and the next row is 11; the skipped ids make ByModelKind return null. The
// effect id is lower case and must be kept exactly.
inline constexpr Kind kBlur{
    .id = "Blur", .modelKind = 9, .layerKind = 2, .elementName = "AdjustmentLayerBlur",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_BLUR", .englishName = "Blur",
    .libraryPage = LP::Filters, .libraryType = 4, .picture = "Filters/ImageFilter_Blur.jpg",
    .panelControlId = 368, .effectId = "gaussianblur", .params = detail::kBlur,
    .readsV4 = true, .readsV3 = true};
// Known as "LCE" to the settings and the effect, so searching for the kind's own name misses those
// two places.
inline constexpr Kind kTonvari{
    .id = "Tonvari", .modelKind = 11, .layerKind = 20, .elementName = "AdjustmentLayerLCE",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_TONVARI", .englishName = "Tonvari",
    .libraryPage = LP::Filters, .libraryType = 5, .picture = "Filters/ImageFilter_Tonvari.jpg",
    .panelControlId = 370, .effectId = "LCE", .params = detail::kTonvari,
    .readsV4 = true, .readsV3 = true};
// The effect is called "UnsharpMask", while the element keeps the kind's name.
inline constexpr Kind kSharpen{
    .id = "Sharpen", .modelKind = 12, .layerKind = 16, .elementName = "AdjustmentLayerSharpen",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_SHARPEN", .englishName = "Sharpen",
    .libraryPage = LP::Filters, .libraryType = 6, .picture = "Filters/ImageFilter_Sharpen.jpg",
    .panelControlId = 371, .effectId = "UnsharpMask", .params = detail::kSharpen,
    .readsV4 = true, .readsV3 = true};
inline constexpr Kind kVibrance{
    .id = "Vibrance", .modelKind = 13, .layerKind = 18, .elementName = "AdjustmentLayerVibrance",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_VIBRANCE", .englishName = "Vibrance",
    .libraryPage = LP::Filters, .libraryType = 7, .picture = "Filters/ImageFilter_Vibrance.jpg",
    .panelControlId = 372, .effectId = "Vibrance", .params = detail::kVibrance,
    .readsV4 = true, .readsV3 = true};
inline constexpr Kind kVignette{
    .id = "Vignette", .modelKind = 14, .layerKind = 15, .elementName = "AdjustmentLayerVignette",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_VIGNETTE", .englishName = "Vignette",
    .libraryPage = LP::Filters, .libraryType = 8, .picture = "Filters/ImageFilter_Vignette.jpg",
    .panelControlId = 373, .effectId = "Vignette", .params = detail::kVignette,
    .readsV4 = true, .readsV3 = true};
// The last kind in the consecutive run that third-generation projects can hold; later ids cannot
// be read from them, except BlurBackground.
inline constexpr Kind kWhiteBalance{
    .id = "WhiteBalance", .modelKind = 15, .layerKind = 24, .elementName = "AdjustmentLayerWhiteBalance",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_WHITEBALANCE", .englishName = "White Balance",
    .libraryPage = LP::Filters, .libraryType = 9, .picture = "Filters/ImageFilter_WhiteBalance.jpg",
    .panelControlId = 374, .effectId = "WhiteBalance", .params = detail::kWhiteBalance,
    .readsV4 = true, .readsV3 = true};
// From here the settings kinds begin again at 29 and rise with the type ids up to Season.
inline constexpr Kind kReflection{
    .id = "Reflection", .modelKind = 16, .layerKind = 29, .elementName = "AdjustmentLayerReflection",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_REFLECTION", .englishName = "Reflection",
    .libraryPage = LP::Filters, .libraryType = 10, .picture = "Filters/ImageFilter_Reflection.jpg",
    .panelControlId = 390, .effectId = "Reflection", .params = detail::kReflection,
    .readsV4 = true, .readsV3 = false};
// The number of TVs is saved as a list position, so code that reads this kind must go through the
// choices to get the count.
inline constexpr Kind kTVWall{
    .id = "TVWall", .modelKind = 17, .layerKind = 30, .elementName = "AdjustmentLayerTVWall",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_TV_WALL", .englishName = "TV Wall",
    .libraryPage = LP::Filters, .libraryType = 11, .picture = "Filters/ImageFilter_TVWall.jpg",
    .panelControlId = 34057, .effectId = "TVWall", .params = detail::kTVWall,
    .readsV4 = true, .readsV3 = false};
// Uses the same "number" key as the TV wall, but its value is the count itself.
inline constexpr Kind kVerticalDivide{
    .id = "VerticalDivide", .modelKind = 18, .layerKind = 31, .elementName = "AdjustmentLayerVerticalDivide",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_VERTICAL_DIVIDE", .englishName = "Vertical Divide",
    .libraryPage = LP::Filters, .libraryType = 12, .picture = "Filters/ImageFilter_VerticalDivide.jpg",
    .panelControlId = 34059, .effectId = "VerticalDivide", .params = detail::kVerticalDivide,
    .readsV4 = true, .readsV3 = false};
inline constexpr Kind kPartialMosaic{
    .id = "PartialMosaic", .modelKind = 19, .layerKind = 32, .elementName = "AdjustmentLayerPartialMosaic",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_PARTIAL_MOSAIC", .englishName = "Partial Mosaic",
    .libraryPage = LP::Filters, .libraryType = 13, .picture = "Filters/ImageFilter_PartialMosaic.jpg",
    .panelControlId = 34061, .effectId = "PartialMosaic", .params = detail::kPartialMosaic,
    .readsV4 = true, .readsV3 = false};
inline constexpr Kind kEmboss{
    .id = "Emboss", .modelKind = 20, .layerKind = 33, .elementName = "AdjustmentLayerEmboss",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_EMBOSS", .englishName = "Emboss",
    .libraryPage = LP::Filters, .libraryType = 14, .picture = "Filters/ImageFilter_Emboss.jpg",
    .panelControlId = 34062, .effectId = "Emboss", .params = detail::kEmboss,
    .readsV4 = true, .readsV3 = false};
inline constexpr Kind kHueShift{
    .id = "HueShift", .modelKind = 21, .layerKind = 34, .elementName = "AdjustmentLayerHueShift",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_HUE_SHIFT", .englishName = "Hue Shift",
    .libraryPage = LP::Filters, .libraryType = 15, .picture = "Filters/ImageFilter_HueShift.jpg",
    .panelControlId = 34063, .effectId = "HueShift", .params = detail::kHueShift,
    .readsV4 = true, .readsV3 = false};
// The effect id is lower case, unlike the kind's id, so one cannot stand in for the other.
inline constexpr Kind kMorphology{
    .id = "Morphology", .modelKind = 22, .layerKind = 35, .elementName = "AdjustmentLayerMorphology",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_MORPHOLOGY", .englishName = "Morphology",
    .libraryPage = LP::Filters, .libraryType = 16, .picture = "Filters/ImageFilter_Morphology.jpg",
    .panelControlId = 34064, .effectId = "morphology", .params = detail::kMorphology,
    .readsV4 = true, .readsV3 = false};
inline constexpr Kind kMirror{
    .id = "Mirror", .modelKind = 23, .layerKind = 36, .elementName = "AdjustmentLayerMirror",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_MIRROR", .englishName = "Mirror",
    .libraryPage = LP::Filters, .libraryType = 17, .picture = "Filters/ImageFilter_Mirror.jpg",
    .panelControlId = 34065, .effectId = "Mirror", .params = detail::kMirror,
    .readsV4 = true, .readsV3 = false};
inline constexpr Kind kColorFence{
    .id = "ColorFence", .modelKind = 24, .layerKind = 37, .elementName = "AdjustmentLayerColorFence",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_COLOR_FENCE", .englishName = "Color Fence",
    .libraryPage = LP::Filters, .libraryType = 18, .picture = "Filters/ImageFilter_ColorFence.jpg",
    .panelControlId = 34066, .effectId = "ColorFence", .params = detail::kColorFence,
    .readsV4 = true, .readsV3 = false};
// The English name is "Four Seasons", while the id, picture and element say "Season".
inline constexpr Kind kSeason{
    .id = "Season", .modelKind = 25, .layerKind = 38, .elementName = "AdjustmentLayerSeason",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_SEASON", .englishName = "Four Seasons",
    .libraryPage = LP::Filters, .libraryType = 19, .picture = "Filters/ImageFilter_Season.jpg",
    .panelControlId = 34067, .effectId = "Season", .params = detail::kSeason,
    .readsV4 = true, .readsV3 = false};
// Listed on the Advance page, so InFilterLibrary is false although it is an ordinary kind with a
// type id. Library type 3 is counted on that page, where it does not clash with Photo Effect's 3.
inline constexpr Kind kColorLUT{
    .id = "ColorLUT", .modelKind = 26, .layerKind = 40, .elementName = "AdjustmentLayerColorLUT",
    .nameSection = kAdvanceSection, .nameKey = "IDS_ADVANCE_COLOR_LUT", .englishName = "Color LUTs",
    .libraryPage = LP::Advance, .libraryType = 3, .picture = "Advance/Advance_ColorLUT.jpg",
    .panelControlId = 391, .effectId = "3DLUT", .params = detail::kColorLUT,
    .readsV4 = true, .readsV3 = false};
// The preview clip sits between the picture and the panel id because designated initializers must
// keep the field order of Kind.
inline constexpr Kind kRemoveColor{
    .id = "RemoveColor", .modelKind = 27, .layerKind = 41, .elementName = "AdjustmentLayerRemoveColor",
    .nameSection = kAdvanceSection, .nameKey = "IDS_ADVANCE_REMOVE_COLOR", .englishName = "Remove Color",
    .libraryPage = LP::Advance, .libraryType = 1, .picture = "Advance/Advance_RemoveColor.jpg",
    .previewClip = "Advance_RemoveColor.mp4",
    .panelControlId = 34052, .effectId = "RemoveColor", .params = detail::kRemoveColor,
    .readsV4 = true, .readsV3 = false};
// The portion mosaic is drawn by the annotations' mosaic: it has no name and
// no library item of its own.
inline constexpr Kind kPortionMosaic{
    .id = "PortionMosaic", .modelKind = 28, .layerKind = 39, .elementName = "AdjustmentLayerPortionMosaic",
    .nameSection = nullptr, .nameKey = nullptr, .englishName = nullptr,
    .libraryPage = LP::None, .libraryType = -1, .picture = nullptr,
    .panelControlId = 33904, .effectId = "PortionMosaic", .params = detail::kPortionMosaic,
    .readsV4 = true, .readsV3 = false, .takesRenderScale = true};
// Its output depends on time, as the flag says. Library type 20 follows Season's 19, since the
// three kinds between them are not on the Filters page.
inline constexpr Kind kShake{
    .id = "Shake", .modelKind = 29, .layerKind = 42, .elementName = "AdjustmentLayerShake",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_SHAKE", .englishName = "Shake",
    .libraryPage = LP::Filters, .libraryType = 20, .picture = "Filters/ImageFilter_Shake.jpg",
    .panelControlId = 34073, .effectId = "Shake", .params = detail::kShake,
    .readsV4 = true, .readsV3 = false, .animatesOverTime = true};
// Shares the time flag with Shake, but the two treat their frequency parameter differently when
// writing.
inline constexpr Kind kPane{
    .id = "Pane", .modelKind = 30, .layerKind = 43, .elementName = "AdjustmentLayerPane",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_PANE", .englishName = "Pane",
    .libraryPage = LP::Filters, .libraryType = 21, .picture = "Filters/ImageFilter_Pane.jpg",
    .panelControlId = 34074, .effectId = "Pane", .params = detail::kPane,
    .readsV4 = true, .readsV3 = false, .animatesOverTime = true};
// Differs from Blur in its ids, element, names, picture and background flag, not in parameters or
// effect. It is read from third-generation projects despite its high type id, so a test such as
// "id up to 15" would be wrong.
inline constexpr Kind kBlurBackground{
    .id = "BlurBackground", .modelKind = 31, .layerKind = 44, .elementName = "AdjustmentLayerBlurr",
    .nameSection = kFilterSection, .nameKey = "IDS_FILTER_BLURR", .englishName = "Blur Background",
    .libraryPage = LP::Filters, .libraryType = 22, .picture = "Filters/ImageFilter_Blurr.jpg",
    .panelControlId = 417, .effectId = "gaussianblur", .params = detail::kBlur,
    .readsV4 = true, .readsV3 = true, .appliesToBackground = true};
// The only kind a project of the fourth generation cannot hold.
inline constexpr Kind kColorPass{
    .id = "ColorPass", .modelKind = 32, .layerKind = 45, .elementName = "AdjustmentLayerColorPass",
    .nameSection = kAdvanceSection, .nameKey = "IDS_ADVANCE_COLOR_PASS", .englishName = "Color Pass",
    .libraryPage = LP::Advance, .libraryType = 4, .picture = "Advance/Advance_ColorPass.jpg",
    .previewClip = "Advance_ColorPass.mp4",
    .panelControlId = 34248, .effectId = "ColorPass", .params = detail::kColorPass,
    .readsV4 = false, .readsV3 = false};

// Every kind, by type id.
inline constexpr const Kind* kAll[] = {
    &kBlackWhite, &kExposure, &kRGB, &kPhotoEffect, &kBlur, &kTonvari, &kSharpen, &kVibrance, &kVignette,
    &kWhiteBalance, &kReflection, &kTVWall, &kVerticalDivide, &kPartialMosaic, &kEmboss, &kHueShift, &kMorphology,
    &kMirror, &kColorFence, &kSeason, &kColorLUT, &kRemoveColor, &kPortionMosaic, &kShake, &kPane, &kBlurBackground,
    &kColorPass,
};

// The kind of a type id, of a settings kind, or null.
constexpr const Kind* ByModelKind(int modelKind)
{
    // A linear search over the 27 rows; since the ids are unique, the order does not affect the
    // result.
    for (const Kind* k : kAll)
        if (k->modelKind == modelKind)
            return k;
    // Reached for the gaps, such as 8 or 10, and for ids outside 4 to 32. Callers with a number
    // from outside must test for null.
    return nullptr;
}
// Searches the settings numbering, so 9 gives Black & White here but Blur in ByModelKind. Mixing
// up the two numbers often finds a wrong kind instead of null.
constexpr const Kind* ByLayerKind(int layerKind)
{
    for (const Kind* k : kAll)
        if (k->layerKind == layerKind)
            return k;
    return nullptr;
}

constexpr bool SameText(const char* a, const char* b)
{
    // A string_view must not be built from a null pointer, so text is compared when both are
    // present. Otherwise the pointers are compared: two nulls are equal, and a null differs from
    // any text.
    return a && b ? std::string_view(a) == std::string_view(b) : a == b;
}

namespace detail {
// The kinds are listed by type id, and no number that names a kind names two.
constexpr bool NumbersNameOneKind()
{
    // Each row is compared with the rows before it, which covers each pair once.
    for (std::size_t i = 0; i < std::size(kAll); ++i) {
        // Strictly rising neighbours prove both the order and the uniqueness of the type ids, so
        // the pair loop below need not compare them.
        if (i > 0 && kAll[i - 1]->modelKind >= kAll[i]->modelKind)
            return false;
        // Settings kind, panel id and element name must differ between any two rows. Library types
        // clash only within one page, and rows on no page are skipped because they have no item
        // and can share -1.
        for (std::size_t j = 0; j < i; ++j)
            if (kAll[i]->layerKind == kAll[j]->layerKind || kAll[i]->panelControlId == kAll[j]->panelControlId
                || SameText(kAll[i]->elementName, kAll[j]->elementName)
                || (kAll[i]->libraryPage != LibraryPage::None && kAll[i]->libraryPage == kAll[j]->libraryPage
                    && kAll[i]->libraryType == kAll[j]->libraryType))
                return false;
    }
    return true;
}
// Stops the build on a clash, in each source file that includes this header. The check and both
// lookups see only what kAll lists, so a new kind must also be added there, at the place its type
// id requires.
static_assert(NumbersNameOneKind());
} // namespace detail

} // namespace filterkinds
