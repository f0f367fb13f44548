#pragma once

#include <cstdint>

// The answer of the init block's host check: FNV-1a of the text, its offset
// basis replaced by FNV-1a of the maker's name.  The helper process that
// runs a decoder gives the same answer as the editor.
inline std::uint32_t HostCheckSum(const char* text, std::uint32_t seed)
{
    std::uint32_t h = seed;
    for (; text && *text; ++text) {
        h ^= std::uint8_t(*text);
        h *= 16777619u;
    }
    return h;
}

inline std::uint32_t HostCheckAnswer(const char* makerName, const char* text)
{
    return HostCheckSum(text, HostCheckSum(makerName, 2166136261u));
}
