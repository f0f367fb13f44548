#pragma once

#include "engine/KerboVEMediaInfo.h"

#include <string>

namespace KerboVE {

// Opens a file and describes it. quick: bounded probe for the UI thread.
// Null when the file cannot be read; *error says why (English, for the
// trace) and *failure (optional) which MediaOpenFailure it is.
KerboVEMediaInfo* openMediaInfo(const std::u16string& path, bool quick, std::string* error,
                                MediaOpenFailure::Enum* failure = nullptr);

// A tag of the file: "rotate" from the video stream (or its display
// matrix); other names from the container, then from the streams.
bool readMediaTag(const std::u16string& path, const std::u16string& tag, std::u16string* value);

} // namespace KerboVE
