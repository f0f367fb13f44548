#pragma once

#include <cstdint>

class QObject;

// The application's main window, for messages that must reach it from
// anywhere (null before it exists and after it is gone).
namespace AppWindows {
void SetMainWindow(QObject* window);
QObject* MainWindow();
// Posts a message to the main window from any thread; the window cannot go
// between the look-up and the post.  False when there is none.
bool PostToMainWindow(unsigned id, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
} // namespace AppWindows
