#include "core/AppWindows.h"

#include "platform/MessageEvent.h"

#include <QObject>
#include <QPointer>
#include <mutex>

namespace {
std::mutex g_appWindowsMutex; // guards g_mainWindow
QPointer<QObject> g_mainWindow;
} // namespace

void AppWindows::SetMainWindow(QObject* window)
{
    std::lock_guard<std::mutex> lock(g_appWindowsMutex);
    g_mainWindow = window;
}

QObject* AppWindows::MainWindow()
{
    std::lock_guard<std::mutex> lock(g_appWindowsMutex);
    return g_mainWindow.data();
}

bool AppWindows::PostToMainWindow(unsigned id, std::intptr_t wParam, std::intptr_t lParam)
{
    // Posting only queues the event, so holding the lock is brief; the
    // window clears itself from the slot before it is destroyed.
    std::lock_guard<std::mutex> lock(g_appWindowsMutex);
    return g_mainWindow && platform::postMessage(g_mainWindow.data(), id, wParam, lParam);
}
