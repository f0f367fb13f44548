/*
 * Prepares the plug-in manager in a fixed sequence: Init takes the setup, the quarantine, filter
 * and parent window settings follow, and only then are decoders and encoders scanned for. Two
 * decoders are then loaded by file name, before the progress window is closed.
 */
#include "plugins/ImagePlugInStartup.h"

#include "plugins/CPlugInManager.h"
#include "platform/ProgramVersion.h"

void StartImagePlugIns(CPlugInManager& manager, std::shared_ptr<IPlugInHostWindows> windows)
{
    PlugInManagerSetup setup;
    setup.makerName = QStringLiteral("Kerbo Systems");
    setup.productName = QStringLiteral("Pixalto Velmora");
    setup.versionText = QString::fromLatin1(platform::kProgramVersion);
    setup.hostFlag = 0;
    setup.quiet = 1;
    setup.noCacheWrite = 0;
    setup.windows = std::move(windows);
    manager.Init(setup, 0);
    manager.SetQuarantineWithoutAsking();
    manager.SetFileFilter(nullptr);
    manager.SetParentWindow(nullptr);
    manager.ScanPlugIns(PIK_DECODER | PIK_ENCODER);
    manager.LoadPlugInByName(QString::fromLatin1(kStandardDecoderFileName));
    manager.LoadPlugInByName(QString::fromLatin1(kHeicDecoderFileName));
    manager.CloseProgressWindow();
}
