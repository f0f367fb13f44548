#pragma once

#include <QString>

// Shows a file in the desktop's file manager: asked over the session bus
// (FileManager1.ShowItems) and, where no file manager answers, the folder
// opened as a URL.  Nothing goes through a shell.  False when neither worked.
bool OpenFileLocation(const QString& path);
