#pragma once

#include <string>

namespace KerboVE {

// Whether an engine job's reason (GetLastError) says the disk or the
// user's share of it is full.  A file over the process's size limit counts
// too: the writer meets it as it meets a full disk.
bool IsNoSpaceReason(const std::string& reason);

} // namespace KerboVE
