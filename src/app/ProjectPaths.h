#pragma once

#include <QString>

// The names of project files as the open and save flows treat them.
namespace ProjectPaths {

inline constexpr char kProjectExtension[] = ".vmpx";      // the one the editor writes
inline constexpr char kOlderProjectExtension[] = ".mtrpx";
inline constexpr char kOldestProjectExtension[] = ".mtrp"; // converted before reading

// The file name's extension from its last dot, in lower case; empty when the
// name has no dot.
QString FileExtension(const QString& path);
// The text before the last "/" (the path itself when there is none).
QString FolderOf(const QString& path);
// The text after the last "/".
QString FileNameOf(const QString& path);
// A full path whose file name carries one of the three project extensions.
bool IsProjectFilePath(const QString& path);

} // namespace ProjectPaths

// Appends ".vmpx" unless the path already ends in it (any case); whatever
// follows the last dot of the whole path counts, so "film.mtrpx" becomes
// "film.mtrpx.vmpx" and a dot in a folder name alone does not count.
QString EnsureProjectExtension(const QString& path);
