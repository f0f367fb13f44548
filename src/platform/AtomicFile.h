#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// One way to write every file the program produces: the bytes go to a
// temporary file beside the target, which then replaces it by rename, so the
// old file survives any failure (a full disk, a crash half way).
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error);

} // namespace platform
