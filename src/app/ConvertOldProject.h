#pragma once

#include <QString>

// What converting a project of the oldest, binary generation (".mtrp")
// gave: the temporary ".mtrpx" file the ordinary loader opens, or why there
// is none.
struct OldProjectConversion {
    QString convertedPath;
    QString error; // the message the user sees when nothing converted
    bool unsupportedMedia = false; // media left out for their file type
};

// Reads the archive (8-bit texts in the advanced options' code page) and
// writes the converted project under their TempFolder.  False, with the
// reason in out->error and no file written, when it does not convert.
bool ConvertOldProject(const QString& path, OldProjectConversion* out);
