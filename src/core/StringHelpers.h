#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <initializer_list>

// Tooltip columns: the tab stop at which the values of a multi-line tooltip
// start, the smallest multiple of 8 beyond the longest label (0 for none).
int MaxLabelColumnWidth(std::initializer_list<int> labelLengths);
// The label followed by the tabs that take it to that column.
QString PadLabelToColumn(const QString& label, int column);

// UTF-16 text up to its first NUL as UTF-8.  Returns the bytes written
// including a terminator (so 1 for an empty text), 0 when out is null;
// *out holds the bytes without the terminator.
int WideToUtf8(QStringView text, QByteArray* out);
// The characters, with terminator, that Utf8ToWide needs for a text.
int MeasureUtf8ToWide(const char* utf8);
// UTF-8 text up to its first NUL into *out, when length (characters with
// the terminator) is enough; returns the characters written with the
// terminator, or 0 (and *out untouched) on failure.
int Utf8ToWide(const char* utf8, QString* out, int length);

// Code pages that MultiByteToWideBuffer knows.
constexpr unsigned kCodePageSystem = 0;   // the user's locale: UTF-8 on Linux
constexpr unsigned kCodePageOem = 1;      // the same
constexpr unsigned kCodePageLatin1 = 28591;
constexpr unsigned kCodePageWindows1252 = 1252;
constexpr unsigned kCodePageUtf8 = 65001;
// Converts NUL-terminated narrow text into dest (room for destLength
// characters with the terminator).  Returns dest, or null when dest or text
// is null, the code page is unknown or the text does not fit; dest then
// holds an empty string (when there is room for one).
char16_t* MultiByteToWideBuffer(char16_t* dest, const char* text, int destLength, unsigned codePage);

// The path up to, not including, its last '/' ("/media/clip.mp4" gives
// "/media", "/" gives ""); a path without a '/' comes back unchanged.
QString GetFolderPart(const QString& path);

// A path a project stored on Windows: it starts with a drive and a
// separator ("C:\Users", "C:/Users") or a server share ("\\server\share").
bool IsWindowsPath(const QString& path);
// The last component of a stored path: after the last '/', or for a
// Windows path after the last '/' or backslash (on Linux a backslash is
// an ordinary character of a name).
QString FileNamePart(const QString& path);
