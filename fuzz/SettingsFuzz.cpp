/*
 * Points XDG_CONFIG_HOME at a private folder before the first settings check, then aborts on any
 * input that reads inconsistently.
 */
#include "SettingsFuzzEntry.h"

#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir home;
    static const bool pointed = [] {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        return true;
    }();
    (void)pointed;
    if (!FuzzSettingsOnce(data, size))
        std::abort();
    return 0;
}
