#pragma once

#include "engine/IKerboVideoEngine.h"
#include "media/MediaImportReport.h"
#include "media/MediaServices.h"

#include <QString>

// An opened media description, released when it goes out of scope, so every
// path that obtained one releases it before returning.
using EngineMediaRef = KerboVE::KerboVERef<KerboVE::KerboVEMediaInfo>;

// *failure (optional) says why a file did not open, as a MediaFailure.
inline EngineMediaRef OpenEngineMedia(const QString& path, bool full, int* failure = nullptr)
{
    KerboVE::IKerboVideoEngine* engine = MediaServices::ProbeEngine();
    KerboVE::MediaOpenFailure::Enum why = KerboVE::MediaOpenFailure::None;
    EngineMediaRef media =
        EngineMediaRef::adopt(engine ? engine->OpenMediaInfo(path.toStdU16String(), full, &why) : nullptr);
    if (failure)
        *failure = media                                      ? MediaFailure::None
                   : why == KerboVE::MediaOpenFailure::NotMedia ? MediaFailure::NotMedia
                   : why == KerboVE::MediaOpenFailure::Damaged  ? MediaFailure::Damaged
                                                                : MediaFailure::Unreadable;
    return media;
}
