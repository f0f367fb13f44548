#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The layer rule of src/CMakeLists.txt: a module includes and links only
// modules listed before it in the add_subdirectory loop there.
namespace layers {

struct Violation {
    std::string file; // relative to the source folder
    int line = 0;
    std::string text;   // the offending line as written
    std::string reason; // "<module> includes <higher>" or "... links ..."
};

// What one check found; error is set (and nothing else) when the order
// itself cannot be read.
struct Report {
    std::vector<std::string> order;
    std::vector<Violation> violations;
    std::string error;
};

// Reads the module order from <src>/CMakeLists.txt, then every #include of
// each module's sources and every library its CMake files link.
Report CheckLayers(const std::filesystem::path& src);

// "file:line: reason: text", one violation per line.
std::string FormatViolation(const Violation& v);

} // namespace layers
