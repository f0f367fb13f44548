#pragma once

class QObject;

// The application's main window, for messages that must reach it from
// anywhere (null before it exists and after it is gone).
namespace AppWindows {
void SetMainWindow(QObject* window);
QObject* MainWindow();
} // namespace AppWindows
