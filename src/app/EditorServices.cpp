#include "app/EditorServices.h"

#include "app/ReplaceCurrentDocument.h"
#include "commands/CCommandHistory.h"

#include "core/CAdvancedOptions.h"
#include "engine/HardwareEncoders.h"
#include "media/CMediaBinManager.h"
#include "media/MediaFrameSource.h"
#include "model/CMediaInfo.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"

void StartEditorServices()
{
    CAdvancedOptions::SetHardwareQuery([](QList<HardwareDeviceInfo>* devices) {
        const auto& found = KerboVE::hardwareEncoders();
        if (devices)
            for (const auto& device : found)
                devices->append({int(device.kind), QString::fromUtf16(device.name)});
        return !found.empty();
    });
    // Every picture the media workers and the plug-ins make comes from it.
    pimage::CreateDIBFactory();
    // The GPU runs of image filters make their contexts only while it lives.
    pimage::CreateDirect2DManager();
    RegisterMediaFrameSource();
    RegisterMediaBinManager();
    CMediaInfoManager::SetInstance(CMediaInfoManager::Create());
    StartImagePlugIns(CPlugInManager::Instance());
}

void StopEditorServices()
{
    // The open document's workers end before the plug-ins they decode with
    // are unloaded; its commands go first, as they hold its elements and
    // items.
    CCommandHistory::Release();
    if (DocumentPtr document = CTDocument::GetAppDocument())
        StopDocumentWorkers(*document);
    CTDocument::SetAppDocument(nullptr);
    if (auto library = std::dynamic_pointer_cast<CMediaBinManager>(CMediaInfoManager::Instance()))
        library->StopWorkers();
    CMediaInfoManager::SetInstance(nullptr);
    CPlugInManager::Instance().Shutdown();
    CAdvancedOptions::SetHardwareQuery(nullptr);
    pimage::DestroyDirect2DManager();
    pimage::DestroyDIBFactory();
}
