#pragma once

#include <string>

namespace vorcap {

// The temporary video name: "~temp-<stamp>.<ext>" in folder, created
// exclusively so no existing file is ever replaced; a counter follows the
// stamp when the name is taken. Empty when no name could be made.
std::string MakeTempVideoFile(const std::string& folder, const std::string& stamp, const char* extension);

} // namespace vorcap
