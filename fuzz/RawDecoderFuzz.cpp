/*
 * Loads the decoder plug-in once, then runs each input through it; without a usable plug-in every
 * input passes.
 */
#include "RawDecoderFuzzEntry.h"

#include "platform/Folders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static RawDecoderFuzzEntry entry(platform::programFolder() + QStringLiteral("/PlugIns/ID_RAW.kpl"));
    if (entry.IsLoaded() && !entry.Run(data, size))
        std::abort();
    return 0;
}
