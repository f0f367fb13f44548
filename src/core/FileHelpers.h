#pragma once

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <string>

namespace Json {
class Value;
}

// True when every folder of the path exists at the end (made as needed);
// false as soon as a part cannot be made or is not a folder.
bool CreateDirectoryRecursive(const QString& path);

// The folder when it exists or can be made, else the fallback (not made).
// An empty folder counts as the fallback.
QString FolderOrFallback(const QString& folder, const QString& fallback);

// Deletes a folder with everything in it.  Links are removed, never
// followed.  True for a path that does not exist; false when anything stays.
bool DeleteDirectoryTree(const QString& path);

// False when the file cannot be read.  Either out may be null.
bool GetFileTimeAndSize(const QString& path, QDateTime* lastWrite, qint64* size);

// True only when the file was read, parsed and its root is not null.
// Otherwise traces the file and why it was refused, and hands back the
// reason when asked.
bool LoadJsonFile(const QString& path, Json::Value* root, std::string* reason = nullptr);

// Splits at the last "/": folder before it (no trailing slash), name after.
void SplitPath(const QString& path, QString* folder, QString* name);

// The path with a component appended, with one "/" between them.
QString CopyAndAppendPath(const QString& path, const QString& component);

// Removes the last component; false when there was none to remove.
bool RemoveFileSpec(const QString& path, QString* result);

// The target a symbolic link names, without resolving it further.
enum class ShortcutResult { Ok, NoTarget, Failed };
ShortcutResult ResolveShortcut(const QString& linkPath, QString* target);

// Where a window goes to be centred over a parent, kept within the screen.
// Sizes are counted inclusively, as window rectangles are.
QPoint CenteredWindowPosition(const QRect& window, const QRect& parent, const QSize& virtualScreen);
