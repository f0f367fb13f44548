/*
 * Aborts when the table check returns false, so the fuzzer records that input as a crash.
 */
#include "LutFileFuzzEntry.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    if (!FuzzLutFileOnce(data, size, folder.path()))
        std::abort();
    return 0;
}
