#pragma once

// The catalogue of message numbers.  Inside one process controls report by
// Qt signals named after these messages; the numbers are kept for what
// crosses processes or is looked up by number.
namespace platform::msg {

constexpr unsigned WM_USER = 0x0400;

// Combo box
constexpr unsigned WM_COMBO_EDIT_ENTER = 1025;
constexpr unsigned WM_COMBO_EDIT_LEAVE = 1026;
constexpr unsigned WM_COMBO_LIST_HIDDEN = 1027;
constexpr unsigned WM_COMBO_LIST_RCLICK = 1028;
constexpr unsigned WM_COMBO_ITEM_RCLICK = 1029;
constexpr unsigned WM_COMBO_HOVER = 1030;
constexpr unsigned WM_COMBO_LEAVE = 1031;
// Fancy slider
constexpr unsigned WM_FANCYSLIDER_CHANGED = 1074;
constexpr unsigned WM_FANCYSLIDER_MOUSEMOVE = 1075;
constexpr unsigned WM_FANCYSLIDER_ALTKEY = 1076;
constexpr unsigned WM_FANCYSLIDER_ESCAPE = 1077;
constexpr unsigned WM_FANCYSLIDER_RELEASED = 1078;
// Popup mouse hook
constexpr unsigned WM_POPUP_MOUSE_CLICK = 1230;
constexpr unsigned WM_POPUP_MOUSE_WHEEL = 1260;
// Edits
constexpr unsigned WM_NUMBER_EDIT_ENTER = 1246;
// Light-source and angle pickers
constexpr unsigned WM_LIGHTSOURCE_CHANGING = 1246;
constexpr unsigned WM_LIGHTSOURCE_CHANGED = 1257;
constexpr unsigned WM_ANGLECTRL_CHANGING = 1275;
constexpr unsigned WM_ANGLECTRL_CHANGED = 1276;
// Drop-down menu button
constexpr unsigned WM_SUBMENU_COMMAND = 1274;
// Colour picker
constexpr unsigned WM_COLORPICKER_CHANGING = 1325;
constexpr unsigned WM_COLORPICKER_CHANGED = 1326;
constexpr unsigned WM_COLORPICKER_PICKMODE = 1327;
// Progress, seek bar and picture slider
constexpr unsigned WM_PROGRESS_POS_CHANGED = 1524;
constexpr unsigned WM_SLIDER_POS_CHANGED = 2024;
// Selectable node list
constexpr unsigned WM_SELECTTREE_CHECK = 2236;
constexpr unsigned WM_SELECTTREE_SELECT = 2237;
// Picture and round buttons
constexpr unsigned WM_PICTURE_BUTTON_HOVER = 3024;
constexpr unsigned WM_PICTURE_BUTTON_LEAVE = 3025;
constexpr unsigned WM_ROUND_BUTTON_HOVER = 4024;
constexpr unsigned WM_ROUND_BUTTON_LEAVE = 4025;
// Main window
constexpr unsigned WM_PROJECT_MODIFIED = 1284;   // wParam 1 modified, 0 saved
// Fancy slider renderer
constexpr unsigned WM_FANCYSLIDER_RENDERER_POS = 10450;

} // namespace platform::msg
