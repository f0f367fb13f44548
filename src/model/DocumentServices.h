#pragma once

#include "model/properties/CAudioProperty.h"
#include "model/CMediaInfo.h"
#include "engine/KerboVEOptions.h"

#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace Json {
class Value;
}
class CTDocument;
class CTElement;
class CTTrack;
class IPreviewPlayback;
struct TimelineSkin;

// What a document needs from the modules above the model, handed to it when
// it is made.  The application fills every member at start-up; a test fills
// what it needs.  An empty member means the service is absent: the document
// works without it, and Missing() names it.
struct DocumentServices {
    // Turns an envelope drag into an undo entry (the commands module).
    CAudioProperty::EditRecorder editRecorder;
    // "The element's waveform changed", queued to the UI thread; called on
    // the waveform worker.
    std::function<void(std::int32_t elementId, std::weak_ptr<CTDocument> document)> waveformPoster;
    // The preview that plays the timeline.
    std::weak_ptr<IPreviewPlayback> preview;
    // The colours, pictures and fonts the timeline paints with.
    std::shared_ptr<const TimelineSkin> skin;
    // Makes the element of a project-file entry: its kind code and the
    // media item found for it (null for kinds without media).  The element
    // kinds live above the model (the document module).
    using ElementFactory = std::function<std::shared_ptr<CTElement>(
        const std::shared_ptr<CTDocument>& document, const std::shared_ptr<CTTrack>& track, int typeCode,
        const MediaInfoPtr& media, const Json::Value& entry)>;
    ElementFactory elementFactory;
    // The media bin manager of a new document (the media module's, with its
    // workers); a plain list of items without it.
    std::function<std::shared_ptr<CMediaInfoManager>()> mediaManagerFactory;
    // The per-frame composition of a produce run over a frozen copy of the
    // timeline (the compositor lies above the model).  Called on the UI
    // thread; the callback it returns runs on the engine's thread and owns
    // what it reads.
    std::function<KerboVE::KerboVEFrameCallback(const std::shared_ptr<const CTDocument>& frozen)> produceFrames;

    // The names of the members left empty, in the order above.
    QStringList Missing() const;
};
