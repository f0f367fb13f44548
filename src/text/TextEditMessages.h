#pragma once

// Messages from the text box to its pane.  wParam and lParam of the scroll
// request each pack two 16-bit values, high word first.
constexpr unsigned WM_TEXTEDIT_FORMAT_CHANGED = 1274;
constexpr unsigned WM_TEXTEDIT_SCROLL_TO = 1275;
