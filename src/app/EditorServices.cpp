#include "app/EditorServices.h"

#include "media/CMediaFrameCacheManager.h"

#include "app/PreviewPlaybackQueue.h"
#include "app/ReplaceCurrentDocument.h"
#include "commands/CCommandHistory.h"
#include "commands/EnvelopeCommands.h"
#include "core/AppWindows.h"
#include "document/CElementFactory.h"
#include "media/MediaMessages.h"
#include "model/CAdvanceItemManager.h"
#include "library/CContentPackManager.h"
#include "library/LibraryContents.h"
#include "model/properties/CTextStylePresetManager.h"
#include "model/CBehaviorPresetManager.h"
#include "model/COverlayItemManager.h"
#include "model/TimelineSkin.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include "core/CAdvancedOptions.h"
#include "engine/HardwareEncoders.h"
#include "media/CMediaBinManager.h"
#include "media/MediaFrameSource.h"
#include "media/MediaServices.h"
#include "model/CMediaInfo.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"
#include "dialogs/PlugInDialogs.h"
#include "core/COptions.h"
#include "core/CWatermarkOptions.h"
#include "document/CProject.h"
#include "produce/ProduceFrames.h"

namespace {
DocumentServices g_services;
std::shared_ptr<CPreviewPlaybackQueue> g_preview;

QImage editorServicesPictureOf(SkinPicture* picture)
{
    return picture ? picture->bitmap : QImage();
}

// The timeline's colours with the skin's pictures, once the skin is loaded.
std::shared_ptr<const TimelineSkin> makeTimelineSkin()
{
    auto skin = std::make_shared<TimelineSkin>();
    skin->removeColorDefault = CColorScheme::RemoveColorDefault() & 0x00FFFFFFu;
    if (CSkinResources::IsInitialized()) {
        skin->arrowUp = editorServicesPictureOf(CSkinResources::LayerPropertyArrowUp());
        skin->arrowDown = editorServicesPictureOf(CSkinResources::LayerPropertyArrowDown());
        skin->missingMedia = editorServicesPictureOf(CSkinResources::MissingMediaEffect());
        skin->clipSpeedResize = editorServicesPictureOf(CSkinResources::ClipSpeedResize());
        skin->trackEnable = editorServicesPictureOf(CSkinResources::TrackEnable());
        skin->trackDisable = editorServicesPictureOf(CSkinResources::TrackDisable());
        skin->trackLock = editorServicesPictureOf(CSkinResources::TrackLock());
        skin->trackUnlock = editorServicesPictureOf(CSkinResources::TrackUnlock());
        skin->trackLockEffect = editorServicesPictureOf(CSkinResources::TrackLockEffect());
        skin->textThumbnail = editorServicesPictureOf(CSkinResources::TextThumbnail());
        SkinPicture* const behaviors[8] = {
            CSkinResources::BehaviorsNone(),     CSkinResources::BehaviorsIn(),
            CSkinResources::BehaviorsDuring(),   CSkinResources::BehaviorsInDuring(),
            CSkinResources::BehaviorsOut(),      CSkinResources::BehaviorsInOut(),
            CSkinResources::BehaviorsDuringOut(), CSkinResources::BehaviorsInDuringOut(),
        };
        for (int i = 0; i < 8; ++i)
            skin->behaviors[i] = editorServicesPictureOf(behaviors[i]);
        skin->overlayThumbnail = editorServicesPictureOf(CSkinResources::OverlayThumbnail());
        CAdvanceItemManager::Instance().SetAnnotationPicture(CAdvanceItemManager::Mosaic,
                                                             editorServicesPictureOf(CSkinResources::MosaicThumbnail()));
    }
    return skin;
}

DocumentServices makeDocumentServices()
{
    DocumentServices services = CElementFactory::WithTrackReaders();
    services.editRecorder = MakeEnvelopeEditRecorder();
    // The element travels as its id with its document's stamp; the window
    // looks it up again, as it may be gone by then.
    services.waveformPoster = [](std::int32_t elementId, std::weak_ptr<CTDocument> document) {
        if (auto doc = document.lock())
            AppWindows::PostToMainWindow(media::msg::WM_WAVEFORM_PROGRESS, std::intptr_t(doc->GetCreationStamp()),
                                         elementId);
    };
    g_preview = std::make_shared<CPreviewPlaybackQueue>();
    services.preview = g_preview;
    services.skin = makeTimelineSkin();
    services.mediaManagerFactory = &MakeMediaBinManager;
    // Read on the UI thread when a produce is prepared: the run's thread
    // reads no option and no project value.
    services.produceFrames = MakeProduceFrameHook([] {
        ProduceRendererSetup setup;
        // The transitions' neighbour frames come from the files of the bin
        // of the document being produced, decoded at the output size.
        if (const auto doc = CTDocument::GetAppDocument()) {
            std::weak_ptr<CMediaBinManager> bin = std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager());
            setup.frames = MakeMediaFrameCache();
            LookUpMediaInBin(*setup.frames, [bin] { return bin.lock(); });
        }
        if (const auto project = CProject::Current()) {
            setup.renderer.canvas = QSize(project->canvasWidth, project->canvasHeight);
            setup.background = ProjectBackgroundColor(project->backgroundColor);
        }
        if (COptions* options = COptions::Instance()) {
            COptionsGroupLock<CWatermarkOptions> watermark(options->GetWatermarkOptions());
            if (const CWatermarkOptions* w = watermark.Get()) {
                setup.watermark = w->enabled;
                const WatermarkValues values{w->picturePath, w->placement, w->opacity};
                setup.renderer.compositor.watermark = [values] { return values; };
            }
        }
        return setup;
    });
    return services;
}
} // namespace

std::shared_ptr<CPreviewPlaybackQueue> EditorPreviewQueue()
{
    return g_preview;
}

const DocumentServices& EditorDocumentServices()
{
    return g_services;
}

void StartEditorServices(const std::function<void(const QString&)>& step, const std::function<void()>& packUpgrades)
{
    auto reached = [&](const char* name) {
        if (step)
            step(QString::fromLatin1(name));
    };
    CAdvancedOptions::SetHardwareQuery([](QList<HardwareDeviceInfo>* devices) {
        const auto& found = KerboVE::hardwareEncoders();
        if (devices)
            for (const auto& device : found)
                devices->append({int(device.kind), QString::fromUtf16(device.name)});
        return !found.empty();
    });
    // Every picture the media workers and the plug-ins make comes from it,
    // so it is there before the plug-ins load.
    pimage::CreateDIBFactory();
    // The GPU runs of image filters make their contexts only while it lives.
    pimage::CreateDirect2DManager();
    reached("picture allocator");
    // Quiet and without questions about files, as the editor runs: the
    // windows are there for the manager's other settings.
    StartImagePlugIns(CPlugInManager::Instance(), MakePlugInDialogs());
    // The media items decode pictures through the plug-ins just started.
    MediaServices::SetPlugIns(&CPlugInManager::Instance());
    reached("plug-ins");
    if (packUpgrades)
        packUpgrades();
    else
        MovePendingPackUpgrades();
    reached("pack upgrades");
    RegisterMediaFrameSource();
    CMediaInfoManager::SetInstance(MakeMediaBinManager());
    reached("media manager");
    // The libraries the project readers look overlays and behaviours up in.
    COverlayItemManager::Instance().LoadAll();
    CBehaviorPresetManager::Instance();
    // The text style presets of the three folders; a damaged file is left out.
    CTextStylePresetManager::Instance().LoadAll();
    // The Library tab's media: the shipped items, then those of the packs.
    if (auto library = CMediaBinManager::Library()) {
        LoadDefaultLibrary(*library);
        CContentPackManager::Instance().SetLibraryMediaLoader([](const QString& path, int packId) {
            if (auto media = CMediaBinManager::Library())
                LoadLibraryContents(*media, path, packId);
        });
    }
    // Damaged packs are left out one by one; start-up goes on.
    CContentPackManager::Instance().ScanInstalled();
    reached("library contents");
    g_services = makeDocumentServices();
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
    g_services = DocumentServices{};
    g_preview.reset();
    MediaServices::SetPlugIns(nullptr);
    CPlugInManager::Instance().Shutdown();
    CAdvancedOptions::SetHardwareQuery(nullptr);
    pimage::DestroyDirect2DManager();
    pimage::DestroyDIBFactory();
}
