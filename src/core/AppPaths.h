#pragma once

#include <QString>

// Folders the application object decides at start-up.
namespace AppPaths {
// The theme folder: "theme" beside the program unless set.
QString ThemeFolder();
void SetThemeFolder(const QString& folder);
} // namespace AppPaths
