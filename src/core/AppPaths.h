#pragma once

#include <QString>

// Folders the application object decides at start-up.
namespace AppPaths {
// The theme folder: "theme" beside the program unless set.
QString ThemeFolder();
void SetThemeFolder(const QString& folder);
// The read-only contents that ship with the program ("DefaultContents"
// beside it); empty until the start-up sets it, and then the shipped
// presets are looked for under the user's data folder.
QString ShippedContentsFolder();
void SetShippedContentsFolder(const QString& folder);
} // namespace AppPaths
