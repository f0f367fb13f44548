#include "core/AppPaths.h"

#include "platform/Folders.h"

#include <mutex>

namespace {
std::mutex g_mutex; // guards g_themeFolder
QString g_themeFolder;
} // namespace

QString AppPaths::ThemeFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_themeFolder.isEmpty())
        return platform::programFolder() + QStringLiteral("/theme");
    return g_themeFolder;
}

void AppPaths::SetThemeFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_themeFolder = folder;
}
