#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace traces {

// A diagnostic in the sources that reaches stderr only, though it tells
// that something went wrong.
struct Finding {
    std::string file;
    int line = 0;         // of the call's name
    std::string message;  // the call's string literals, joined
    std::string why;      // what gives it away (kWords, kCatch, kFailingReturn, kNoLevel)
};

inline constexpr const char* kWords = "its text says that something went wrong";
inline constexpr const char* kCatch = "it stands in a catch block";
inline constexpr const char* kFailingReturn = "a failing return follows it";
inline constexpr const char* kNoLevel = "it writes past the log's levels";

// The diagnostics of one source text that are at the debug level (plain
// trace(, logAt(LogLevel::Debug, qDebug(, qInfo(, DebugPrint(, the capture
// library's Trace( and the old plain traceCurrentException( on a failure
// path, by their place (in a catch block, before a return of false, nullptr, {},
// std::nullopt, -1 or an empty picture) or by their words (failed, fails,
// failure, cannot, can't, could not, unable, refused, not saved); and
// every qWarning(, qCritical(, fprintf(stderr, fputs(…, stderr),
// write(2, and std::cerr, which carry no level of the log's.  Comments are skipped; a
// call may span several lines.
std::vector<Finding> FailureTraces(const std::string& text, const std::string& file);

// The same over every .cpp and .h file under a folder, in path order.
std::vector<Finding> FailureTracesUnder(const std::filesystem::path& root);

} // namespace traces
