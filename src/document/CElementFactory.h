#pragma once

#include "model/CAnnotationItem.h"
#include "model/CMediaInfo.h"
#include "model/COverlayItem.h"
#include "model/CTDocument.h"
#include "model/elements/CTMedia.h"
#include "model/properties/CTextStyleData.h"

#include <QString>
#include <memory>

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
    // Null without a library item.
    static ElementPtr CreateOverlayElement(const DocumentPtr& document, const ContainerPtr& parent,
                                           OverlayItemPtr item);
    static ElementPtr CreateAnnotationElement(const DocumentPtr& document, const ContainerPtr& parent,
                                              AnnotationItemPtr item);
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
