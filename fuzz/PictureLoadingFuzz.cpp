#include "PictureLoadingFuzzEntry.h"

#include "plugins/ImagePlugInStartup.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
// In memory where the system has a folder of it: each load writes the
// decode journal with a sync, which on a disk bounds the run to the
// disk's pace (some 70 inputs a second) rather than the decoders'.
QString runFolderBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

// The folders of the run: settings, the quarantine and the decode journal
// stay in a private folder, as does each input's file.
struct Run {
    QTemporaryDir home{runFolderBase() + QStringLiteral("/velmora-fuzz-XXXXXX")};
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
