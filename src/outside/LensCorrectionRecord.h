#pragma once

// The record of automatic lens-correction parameters the develop engine
// hands to the lens-database library, and the library's entries.  Both sides
// are ours, built by the same compiler; the layout is fixed all the same.

#include "outside/CLensFunModWrapper.h"

#include <cstddef>
#include <cstdint>

extern "C" {

#pragma pack(push, 4)
struct LensCorrectionRecord {
    const char16_t* cameraMaker; // zero-terminated, the caller's for the call
    const char16_t* cameraModel;
    const char16_t* lensMaker;
    const char16_t* lensModel;
    double focalLength;
    double aperture;
    double focusDistance;
    double scale; // 0: the library's own
    std::uint8_t reverse;  // map the other way (distort a straight picture)
    std::uint8_t flag65;
    std::uint8_t padding66[2];
    std::int32_t distortionModel; // 0 none, 1 the three-term polynomial of the database
    double distortionTerms[3];
    std::uint8_t doTCA;
    std::uint8_t padding97[3];
    std::int32_t tcaModel; // 0 none, 1 the six-term cubic of the database
    double tcaTerms[6];
};
#pragma pack(pop)
static_assert(sizeof(LensCorrectionRecord) == 152);
static_assert(offsetof(LensCorrectionRecord, reverse) == 64 && offsetof(LensCorrectionRecord, distortionModel) == 68 &&
              offsetof(LensCorrectionRecord, doTCA) == 96 && offsetof(LensCorrectionRecord, tcaTerms) == 104);

using CreateLensFunModWrapperFn = pimage::CLensFunModWrapper* (*)(const LensCorrectionRecord*);
using RetrieveLensFunDBFn = void* (*)();
using ReleaseLensFunDBFn = void (*)(void*);
// The caller's log for the library's failures (SetLogHook; see PlainTrace.h).
using SetLensLogHookFn = void (*)(void (*hook)(std::int32_t level, const char* text));

} // extern "C"

// The library's file name, beside the programs.
constexpr const char* kLensLibraryFileName = "libvistrel.so";
