/*
 * Loads a plug-in library to ask its version entry, closes it again, and ranks two files by their
 * answers.
 */
#include "plugins/PlugInVersion.h"
#include "platform/Trace.h"

#include <QFile>
#include <cstring>
#include <dlfcn.h>

bool GetFixedFileVersion(const QString& path, PlugInVersionInfo* version)
{
    std::memset(version, 0, sizeof *version);
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!module)
        return false;
    bool ok = false;
    if (auto fn = reinterpret_cast<PlugInVersionFn>(dlsym(module, "KPL_GetVersionInfo"))) {
        try {
            ok = fn(version) == 0;
        } catch (...) {
            platform::traceException(QStringLiteral("plug-in version query"));
            ok = false;
        }
        // Whatever the plug-in wrote, even before a throw, company ends in 0.
        version->company[sizeof version->company - 1] = '\0';
    }
    // Comes after the handler has ended, since a caught exception's type and destructor may lie in
    // the module.
    dlclose(module);
    return ok;
}

int ComparePlugInFileVersions(const QString& a, const QString& b)
{
    PlugInVersionInfo va, vb;
    const bool ha = GetFixedFileVersion(a, &va);
    const bool hb = GetFixedFileVersion(b, &vb);
    if (!ha && !hb)
        return 0;
    if (!hb)
        return 1;
    if (!ha)
        return -1;
    const std::uint16_t x[4] = {va.major, va.minor, va.build, va.revision};
    const std::uint16_t y[4] = {vb.major, vb.minor, vb.build, vb.revision};
    for (int i = 0; i < 4; ++i)
        if (x[i] != y[i])
            return int(x[i]) - int(y[i]);
    return 0;
}
