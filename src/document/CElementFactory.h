#pragma once

#include "model/CMediaInfo.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CTextStyleData.h"

#include <QString>
#include <memory>

// What an overlay or annotation element is made from: the library item it
// shows.  The libraries own the full descriptions; an element keeps this.
struct OverlayDescription {
    std::int32_t id = 0;
    QString name;
};
struct AnnotationDescription {
    std::int32_t id = 0;
    QString name;
};

// The one place where new tracks and timeline elements are made: the
// project readers, clones, paste, move and insert all come here.  Every
// factory returns an owning pointer and inserts nothing.
class CElementFactory {
public:
    static TrackPtr CreateTrack(const DocumentPtr& document, bool isVirtual);
    // A video, audio or image element for the item's kind; null for any
    // other kind.  An item that is not decoded makes a missing-media
    // element, which keeps its place and its file entry.
    static std::shared_ptr<CTMedia> CreateMediaElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                       const MediaInfoPtr& media);
    // The sound of a video as an element of its own; null when the decoded
    // video has no sound (callers skip the element).
    static std::shared_ptr<CTMedia> CreateSeparatedAudioElement(const DocumentPtr& document,
                                                                const ContainerPtr& parent,
                                                                const MediaInfoPtr& videoMedia);
    // Null without a description.
    static ElementPtr CreateOverlayElement(const DocumentPtr& document, const ContainerPtr& parent,
                                           std::shared_ptr<const OverlayDescription> description);
    static ElementPtr CreateAnnotationElement(const DocumentPtr& document, const ContainerPtr& parent,
                                              std::shared_ptr<const AnnotationDescription> description);
    // style null: the text property's defaults.
    static ElementPtr CreateTextElement(const DocumentPtr& document, const ContainerPtr& parent,
                                        std::shared_ptr<const CTextStyleData> style);
    static ElementPtr CreateCaptionElement(const DocumentPtr& document, const ContainerPtr& parent);

    // The services with the element factory the track readers build with
    // added: a document that reads project files is made with them.
    static DocumentServices WithTrackReaders(DocumentServices services = {});

    // The element a track reader makes for one file entry, or null when
    // it is to be skipped.
    static ElementPtr MakeForFileEntry(const DocumentPtr& document, const TrackPtr& track, int typeCode,
                                       const MediaInfoPtr& media, const Json::Value& entry);
};
