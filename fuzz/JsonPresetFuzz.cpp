/*
 * Runs each input through the JSON checks in one shared folder, aborting on false.
 */
#include "JsonPresetFuzzEntry.h"

#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    if (!FuzzJsonPresetOnce(data, size, folder.path()))
        std::abort();
    return 0;
}
