#pragma once

#include <QString>

// Converts a project of the oldest, binary generation (".mtrp") into a
// temporary ".mtrpx" file.  False, with *convertedPath empty, when the file
// cannot be converted: the open flow then says that this generation is not
// read.  No file of it converts yet: its reader is not built.
bool ConvertOldProject(const QString& path, QString* convertedPath);
