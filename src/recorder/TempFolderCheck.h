#pragma once

#include <QString>

#include <functional>

namespace recorder {

// What the user is told about a temporary folder that cannot be made.
struct TempFolderMessage {
    QString caption; // empty: nothing to say
    QString text;
};

// The message of an errno from making the folder: full, not found, or the
// system's own text.
TempFolderMessage TempFolderMessageOf(int error);

// Makes the folder when it is missing; the message when that fails.
// makeFolder returns 0 or an errno (the real one uses mkdir).
TempFolderMessage CheckTempFolder(const QString& folder, const std::function<int(const QString&)>& makeFolder = {});

} // namespace recorder
