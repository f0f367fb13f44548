#pragma once

#include <QString>

namespace platform {

// Asks the desktop's file manager to show the file selected in its folder
// (org.freedesktop.FileManager1.ShowItems on the session bus). False when
// no file manager answers; the caller then opens the folder itself.
bool RevealInFileManager(const QString& file);

} // namespace platform
