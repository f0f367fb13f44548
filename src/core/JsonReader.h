#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

namespace Json {
class Value;
}

// Bounds on what the program agrees to parse.  The depth keeps hostile
// nesting away from the JSON library's recursion; the size keeps a huge
// file from being read into memory.
struct JsonReadLimits {
    std::size_t maxBytes = std::size_t(64) * 1024 * 1024;
    unsigned maxDepth = 100;
};

// Parses the text into root.  Never throws: false with the reason (too deep,
// too large, the syntax error) and root untouched when the text is refused.
bool ReadJsonText(std::string_view text, Json::Value& root, std::string& reason, const JsonReadLimits& limits = {});

// The same for a file; the reason also says when it cannot be read.
bool ReadJsonFile(const QString& path, Json::Value& root, std::string& reason, const JsonReadLimits& limits = {});
