/*
 * Hands each input to the text-style check and aborts on false.
 */
#include "TextStyleFuzzEntry.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!FuzzTextStyleOnce(data, size))
        std::abort();
    return 0;
}
