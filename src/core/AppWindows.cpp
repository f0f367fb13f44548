#include "core/AppWindows.h"

#include <QObject>
#include <QPointer>
#include <mutex>

namespace {
std::mutex g_mutex; // guards g_mainWindow
QPointer<QObject> g_mainWindow;
} // namespace

void AppWindows::SetMainWindow(QObject* window)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_mainWindow = window;
}

QObject* AppWindows::MainWindow()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_mainWindow.data();
}
