/*
 * Hands media code its engines, plug-in manager and thumbnail size; the one state held here is an
 * atomic override pointer for the plug-in manager.
 */
#include "media/MediaServices.h"

#include "core/CDpiHelper.h"
#include "engine/IKerboVideoEngine.h"
#include "plugins/CPlugInManager.h"

#include <atomic>

namespace {
std::atomic<CPlugInManager*> plugInsSlot{nullptr};
}

namespace MediaServices {

KerboVE::IKerboVideoEngine* ProbeEngine()
{
    return KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Application);
}

KerboVE::IKerboVideoEngine* FrameEngine()
{
    return KerboVE::GetKerboVedioEngine(KerboVE::EngineModel::Preview);
}

CPlugInManager* PlugIns()
{
    // Loaded once, so a SetPlugIns on another thread between the test and the return cannot yield
    // null.
    CPlugInManager* manager = plugInsSlot.load();
    return manager ? manager : &CPlugInManager::Instance();
}

void SetPlugIns(CPlugInManager* manager)
{
    plugInsSlot.store(manager);
}

QSize ThumbnailBox()
{
    return QSize(CDpiHelper::ScaleXStep(120), CDpiHelper::ScaleYStep(70));
}

} // namespace MediaServices
