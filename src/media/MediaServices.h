#pragma once

#include <QSize>

namespace KerboVE {
class IKerboVideoEngine;
}
class CPlugInManager;

// What the media items read files through.  The defaults are the process
// objects; tests may point them at their own.
namespace MediaServices {

// The engine for probing, first frames and audio levels.
KerboVE::IKerboVideoEngine* ProbeEngine();
// The engine for single frames of the frame caches.
KerboVE::IKerboVideoEngine* FrameEngine();
CPlugInManager* PlugIns();
void SetPlugIns(CPlugInManager* manager);

// The box a media bin thumbnail is fitted into (120 × 70 at 96 DPI).
QSize ThumbnailBox();

} // namespace MediaServices
