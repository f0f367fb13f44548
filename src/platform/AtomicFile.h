#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace platform {

// One way to write every file the program produces: the bytes go to a
// temporary file beside the target, every write checked, synced and closed
// with its result checked, then renamed over the target and the folder
// synced. On any failure the temporary file is removed, the target is left
// as it was and *error says why.  The temporary file of an earlier write of
// the same file that was killed before its rename is removed then.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);
// The same for a file only its owner may read (mode 0600 from the start,
// whatever the old file's mode was): secrets such as sign-in tokens.
bool writePrivateFileAtomically(const QString& path, const QByteArray& bytes, QString* error);
// Makes the folder and the missing ones above it readable by their owner
// only (0700), as the private files above make theirs; a folder that is
// there already keeps its mode.
bool makePrivateFolder(const QString& folder);

// The same for content too large to hold in memory: fill writes into the
// temporary file, which is open for reading and writing and may be sought,
// and answers false with *why when it could not finish.
bool writeFileAtomicallyWith(const QString& path, const std::function<bool(QFile& temp, QString* why)>& fill,
                             QString* error);

} // namespace platform
