/*
 * Turns a broken unpacking promise into a crash libFuzzer reports; inputs share one work folder.
 */
#include "ArchiveFuzzEntry.h"

#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir work;
    if (!FuzzArchiveOnce(data, size, work.path()))
        std::abort();
    return 0;
}
