#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace traces {

// A developers' trace call whose message says that something went wrong.
struct Finding {
    std::string file;
    int line = 0;         // of the call's name
    std::string message;  // the call's string literals, joined
};

// The plain trace( calls of one source text (not traceWarning, traceFailure
// or any other name ending in "trace") whose literals say failed, fails,
// failure, cannot, can't, could not, unable, refused or not saved.
// Comments are skipped; a call may span several lines.
std::vector<Finding> FailureTraces(const std::string& text, const std::string& file);

// The same over every .cpp and .h file under a folder, in path order.
std::vector<Finding> FailureTracesUnder(const std::filesystem::path& root);

} // namespace traces
