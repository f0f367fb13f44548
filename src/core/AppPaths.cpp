#include "core/AppPaths.h"

#include "platform/Folders.h"

#include <mutex>

namespace {
std::mutex g_appPathsMutex; // guards g_themeFolder and g_shippedContents
QString g_themeFolder;
QString g_shippedContents;
} // namespace

QString AppPaths::ThemeFolder()
{
    std::lock_guard<std::mutex> lock(g_appPathsMutex);
    if (g_themeFolder.isEmpty())
        return platform::programFolder() + QStringLiteral("/theme");
    return g_themeFolder;
}

void AppPaths::SetThemeFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_appPathsMutex);
    g_themeFolder = folder;
}

QString AppPaths::ShippedContentsFolder()
{
    std::lock_guard<std::mutex> lock(g_appPathsMutex);
    return g_shippedContents;
}

void AppPaths::SetShippedContentsFolder(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_appPathsMutex);
    g_shippedContents = folder;
}
