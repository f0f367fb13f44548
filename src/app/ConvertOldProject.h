#pragma once

#include <QString>

// Converts a project of the oldest, binary generation (".mtrp") into a
// temporary ".mtrpx" file.  False, with *convertedPath empty, when the file
// cannot be converted: the open flow then reports it as an invalid file.
bool ConvertOldProject(const QString& path, QString* convertedPath);
