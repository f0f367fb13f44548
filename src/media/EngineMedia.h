#pragma once

#include "engine/IKerboVideoEngine.h"
#include "media/MediaImportReport.h"
#include "media/MediaServices.h"

#include <QSize>
#include <QString>

// An opened media description, released when it goes out of scope, so every
// path that obtained one releases it before returning.
using EngineMediaRef = KerboVE::KerboVERef<KerboVE::KerboVEMediaInfo>;

// *failure (optional) says why a file did not open, as a MediaFailure.
// firstFrameBox (optional, not empty): the video stream's first frame is
// decoded from the same open, fitted into it, so a thumbnail needs no
// second open of the file.
inline EngineMediaRef OpenEngineMedia(const QString& path, bool full, int* failure = nullptr,
                                      QSize firstFrameBox = QSize())
{
    KerboVE::IKerboVideoEngine* engine = MediaServices::ProbeEngine();
    KerboVE::MediaOpenFailure::Enum why = KerboVE::MediaOpenFailure::None;
    const std::u16string name = path.toStdU16String();
    EngineMediaRef media = EngineMediaRef::adopt(
        !engine                   ? nullptr
        : firstFrameBox.isEmpty() ? engine->OpenMediaInfo(name, full, &why)
                                  : engine->OpenMediaInfoWithFirstFrame(name, full, firstFrameBox.width(),
                                                                        firstFrameBox.height(), &why));
    if (failure)
        *failure = media                                      ? MediaFailure::None
                   : why == KerboVE::MediaOpenFailure::NotMedia ? MediaFailure::NotMedia
                   : why == KerboVE::MediaOpenFailure::Damaged  ? MediaFailure::Damaged
                   : why == KerboVE::MediaOpenFailure::EditedPastEnd ? MediaFailure::EditedPastEnd
                                                                : MediaFailure::Unreadable;
    return media;
}
