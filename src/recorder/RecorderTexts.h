#pragma once

#include <QString>
#include <cstdint>

namespace recorder {

// One text of the recorder's language file: the value of key in section,
// cut to 599 characters, or the English default when the file, section or
// key is missing.  An empty stored value stays empty.
QString LoadLanguageString(const QString& section, const QString& key, const QString& defaultText,
                           const QString& languageFile);

// The warning about an output folder on a network or USB drive, asking
// whether to change it (Yes) or record there all the same (No).
QString OutputDriveWarning(const QString& languageFile);

// A text with paths for a wrapped label: paths have no spaces to break at,
// so a line may also break after a slash (a zero-width space follows each).
QString BreakablePaths(QString text);

// "hh:mm:ss" of a number of seconds; hours are not wrapped.
QString FormatElapsedTime(std::uint64_t seconds);

} // namespace recorder
