#pragma once

#include <QHash>
#include <QString>
#include <unordered_map>

// Blend modes by the names the project files and presets use ("HardLight",
// compared case-sensitively); ids 25 and 26 have no name.  The names the
// user sees come from the language file.
const std::unordered_map<QString, int>& BlendModeNameMap();
// The name of a blend mode id, empty for an id without one.
QString BlendModeNameOf(int id);
