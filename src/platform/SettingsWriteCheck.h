#pragma once

#include "platform/SettingsStore.h"

#include <QString>

namespace platform {

// Why the settings of a key cannot be written ("Cannot create the folder
// ..."), or an empty text when they can: for the messages and the log of a
// save that failed, and for the store's own check before it opens a key to
// write.
QString whyCannotWriteSettings(SettingsRoot root, const QString& subkey);

} // namespace platform
