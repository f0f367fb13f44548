#pragma once

#include "pimage/CDIB.h"

#include <QString>

#include <cstdint>
#include <vector>

// What became of a decoded still's embedded colour profile.
enum class StillProfileResult {
    Converted,    // the pixels are sRGB now
    AlreadySrgb,  // the profile describes sRGB (within a level): nothing to do
    NotRgb,       // a grey, CMYK or other profile, or a picture that is not colour: left as stored
    Refused,      // the profile cannot be used: left as stored, with the reason
};

// Converts a decoded still in place from the colour profile its file
// embeds to sRGB, the colours everything downstream (canvas, thumbnails,
// snapshots, produce) takes pictures to be in.  8-bit colour, BGRA (alpha
// kept), 16-bit RGBA and colour tables are converted; the rows run on the
// process's shared row pool.  The transforms are kept per profile (a few
// of the last profiles seen), so a folder of one phone's photos builds one
// transform.  Profiles come from files: one lcms rejects, or one above
// kMaxColourProfileBytes, is refused with the reason in *why.
StillProfileResult ConvertStillToSrgb(const pimage::CDIBRef& image, const std::vector<std::uint8_t>& profile,
                                      QString* why);
