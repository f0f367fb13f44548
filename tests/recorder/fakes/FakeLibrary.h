#pragma once

// What the stand-in libraries share: a call log named by the environment
// and a way to place a prepared file into the recording's folder.

#include "outside/RecordingSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace fake {

inline void logCall(const char* name)
{
    const char* path = std::getenv("VELMORA_FAKE_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", name);
        std::fclose(f);
    }
}

inline std::string utf8(const char16_t* s)
{
    std::string out;
    for (; s && *s; ++s)
        out.push_back(char(*s)); // the test folders are ASCII
    return out;
}

inline void assign(RecordString* slot, const std::string& text)
{
    std::u16string u(text.begin(), text.end());
    AssignRecordString(slot, u.data(), u.size());
}

// Copies the file named by the environment variable into the record's
// folder as name; returns its path, or an empty text.
inline std::string place(const RecordingSettings* rec, const char* variable, const char* name)
{
    const char* from = std::getenv(variable);
    if (!from)
        return {};
    const std::string to = utf8(rec->TempFolder) + "/" + name;
    FILE* in = std::fopen(from, "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    char buffer[65536];
    std::size_t n = 0;
    while (in && out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        std::fwrite(buffer, 1, n, out);
    if (in)
        std::fclose(in);
    if (out)
        std::fclose(out);
    return out ? to : std::string();
}

} // namespace fake
