/*
 * Aborts, so that libFuzzer keeps the input, when captions reload differently.
 */
#include "CaptionFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!FuzzCaptionOnce(data, size))
        std::abort();
    return 0;
}
