#include "document/CElementFactory.h"
#include "model/ProjectFileKeys.h"

#include "model/CAdvanceItemManager.h"
#include "model/CAudioInfo.h"
#include "model/COverlayItemManager.h"
#include "model/elements/CTAnnotationBasic.h"
#include "model/elements/CTAudio.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTImage.h"
#include "model/elements/CTOverlay.h"
#include "model/elements/CTText.h"
#include "model/elements/CTVideo.h"

#include <json/value.h>
#include <mutex>

namespace K = ProjectFileKeys;

TrackPtr CElementFactory::CreateTrack(const DocumentPtr& document, bool isVirtual)
{
    return CTDocument::CreateTrack(document, isVirtual);
}

std::shared_ptr<CTMedia> CElementFactory::CreateMediaElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                             const MediaInfoPtr& media)
{
    if (!media)
        return nullptr;
    std::shared_ptr<CTMedia> element;
    switch (media->kind) {
    case MediaKind::Video:
        element = CTVideo::Create(parent, document, media);
        break;
    case MediaKind::Audio:
        element = CTAudio::Create(parent, document, media);
        break;
    case MediaKind::Image:
        element = CTImage::Create(parent, document, media);
        break;
    default:
        return nullptr;
    }
    element->SetMediaMissing(MediaState::Failed(media->state));
    return element;
}

std::shared_ptr<CTMedia> CElementFactory::CreateSeparatedAudioElement(const DocumentPtr& document,
                                                                      const ContainerPtr& parent,
                                                                      const MediaInfoPtr& videoMedia)
{
    // A decoded video without sound has nothing to separate.  One that is
    // missing keeps its element (as missing media) until it is found again.
    if (!videoMedia || (videoMedia->state == MediaState::Decoded && !videoMedia->Facts()->hasAudio))
        return nullptr;
    // The element plays the video's sound stream, whose levels its waveform
    // reads; it names the video's file all the same.
    MediaInfoPtr sound = videoMedia;
    if (auto video = std::dynamic_pointer_cast<CVideoInfo>(videoMedia); video && video->GetAudio())
        sound = video->GetAudio();
    auto element = CTAudio::Create(parent, document, sound);
    element->separatedFlag = 1;
    element->SetMediaMissing(MediaState::Failed(videoMedia->state));
    return element;
}

ElementPtr CElementFactory::CreateOverlayElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                 OverlayItemPtr item)
{
    return CTOverlay::Create(parent, document, std::move(item));
}

ElementPtr CElementFactory::CreateAnnotationElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                    AnnotationItemPtr item)
{
    return CTAnnotationBasic::Create(parent, document, std::move(item));
}

ElementPtr CElementFactory::CreateTextElement(const DocumentPtr& document, const ContainerPtr& parent,
                                              std::shared_ptr<const CTextStyleData> style)
{
    return CTText::Create(parent, document, style);
}

ElementPtr CElementFactory::CreateCaptionElement(const DocumentPtr& document, const ContainerPtr& parent)
{
    return CTCaption::Create(parent, document);
}

ElementPtr CElementFactory::MakeForFileEntry(const DocumentPtr& document, const TrackPtr& track, int typeCode,
                                             const MediaInfoPtr& media, const Json::Value& entry)
{
    switch (typeCode) {
    case ElementTypeCode::Image:
    case ElementTypeCode::Video:
    case ElementTypeCode::Audio: {
        const Json::Value& flag = entry.isObject() ? entry[K::kSeparatedFlag] : Json::Value::nullSingleton();
        const bool separated = flag.isBool() ? flag.asBool() : flag.isInt() && flag.asInt() != 0;
        if (typeCode == ElementTypeCode::Audio && separated)
            return CreateSeparatedAudioElement(document, track, media);
        // A video whose file is gone cannot show that it has sound, but its
        // entry can ("audioEnable" is written for videos with sound only):
        // without this its volume settings would be dropped by the next save
        // and it would play silent once the file is back.  Library items are
        // shared with the UI thread and are left alone.
        if (typeCode == ElementTypeCode::Video && media && media->state != MediaState::Decoded
            && media->groupMark < 0 && entry.isObject() && !entry[K::kAudioEnable].isNull())
            media->UpdateFacts([](MediaFacts& f) { f.hasAudio = true; });
        auto element = CreateMediaElement(document, track, media);
        // A picture under a video's entry is drawn as the picture the
        // decoders read: as a video it would be a stand-in that the video
        // engine draws from the file when it reads that kind of picture (a
        // JPEG), and black when it does not (a HEIC).
        if (element && typeCode == ElementTypeCode::Video && media && media->kind == MediaKind::Image)
            return element;
        // Otherwise the entry's kind decides; the item's kind may come from a guess.
        if (element && element->GetTypeCode() != typeCode && media) {
            auto asEntry = std::make_shared<CMediaInfo>();
            asEntry->fullPath = media->fullPath;
            asEntry->fileName = media->fileName;
            asEntry->state = MediaState::Missing;
            asEntry->kind = typeCode == ElementTypeCode::Image ? MediaKind::Image
                : typeCode == ElementTypeCode::Audio           ? MediaKind::Audio
                                                               : MediaKind::Video;
            return CreateMediaElement(document, track, asEntry);
        }
        return element;
    }
    case ElementTypeCode::Overlay: {
        const std::int32_t id = entry.isObject() && entry[K::kElementId].isInt() ? entry[K::kElementId].asInt() : 0;
        OverlayItemPtr item = COverlayItemManager::Instance().FindById(id);
        // An overlay the library does not have (a pack not installed here)
        // keeps its place and its id, and plays nothing, so saving does not
        // lose it; the loader has reported it.
        if (!item) {
            item = std::make_shared<COverlayItem>();
            item->id = id;
            item->fileState = COverlayItem::FileMissing;
        }
        return CreateOverlayElement(document, track, item);
    }
    case ElementTypeCode::Annotation: {
        // Older files do not name the type; the element reads its own type
        // and style, so any type the library lacks still loads whole.
        const Json::Value& type = entry.isObject() ? entry[K::kAnnotationType] : Json::Value::nullSingleton();
        AnnotationItemPtr item = type.isInt() ? CAdvanceItemManager::Instance().FindAnnotationItem(type.asInt()) : nullptr;
        if (!item)
            item = CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic);
        return CreateAnnotationElement(document, track, item);
    }
    case ElementTypeCode::Text:
        return CreateTextElement(document, track, nullptr);
    case ElementTypeCode::Caption:
        return CreateCaptionElement(document, track);
    default:
        return nullptr;
    }
}

DocumentServices CElementFactory::WithTrackReaders(DocumentServices services)
{
    services.elementFactory = &CElementFactory::MakeForFileEntry;
    return services;
}
