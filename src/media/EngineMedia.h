#pragma once

#include "engine/IKerboVideoEngine.h"
#include "media/MediaServices.h"

#include <QString>

// An opened media description, released when it goes out of scope, so every
// path that obtained one releases it before returning.
using EngineMediaRef = KerboVE::KerboVERef<KerboVE::KerboVEMediaInfo>;

inline EngineMediaRef OpenEngineMedia(const QString& path, bool full)
{
    KerboVE::IKerboVideoEngine* engine = MediaServices::ProbeEngine();
    return EngineMediaRef::adopt(engine ? engine->OpenMediaInfo(path.toStdU16String(), full) : nullptr);
}
