#include "PictureLoadingFuzzEntry.h"

#include "plugins/ImagePlugInStartup.h"

#include <QTemporaryDir>
#include <cstdlib>

namespace {
// The folders of the run: settings, the quarantine and the decode journal
// stay in a private folder, as does each input's file.
struct Run {
    QTemporaryDir home;
    std::unique_ptr<CPlugInManager> manager;
    Run()
    {
        for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            qputenv(v, home.path().toUtf8());
        pimage::CreateDIBFactory();
        manager = std::make_unique<CPlugInManager>();
        StartImagePlugIns(*manager);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Run run;
    if (!FuzzPictureLoadingOnce(data, size, *run.manager, run.home.path()))
        std::abort();
    return 0;
}
