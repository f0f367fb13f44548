#pragma once

// Messages from the text box to its pane.  wParam and lParam of the scroll
// request each pack two 16-bit values, high word first.
constexpr unsigned WM_TEXTEDIT_FORMAT_CHANGED = 1274;
constexpr unsigned WM_TEXTEDIT_SCROLL_TO = 1275;

#include <functional>

// Turns the canvas's colour picking on (1) and off (0) for an eyedropper;
// the main window hands in its preview controller's.
using ColorPickHandler = std::function<void(int mode)>;
