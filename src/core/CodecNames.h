#pragma once

#include <QString>
#include <array>
#include <cstdint>

// The engine's identifiers of the output containers and codecs, by the
// names the output settings use.  The video engine maps them to its own
// codecs.
struct CodecNameEntry {
    const char16_t* name;
    std::uint32_t id;
};

extern const std::array<CodecNameEntry, 11> CodecNameTable;

// The identifier of the first entry whose name equals name without regard
// to case; 0 when none does.
std::uint32_t LookupCodecId(const QString& name);
