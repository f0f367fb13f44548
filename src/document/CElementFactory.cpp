#include "document/CElementFactory.h"

#include "document/StandInElements.h"

#include <json/value.h>
#include <mutex>

TrackPtr CElementFactory::CreateTrack(const DocumentPtr& document, bool isVirtual)
{
    return CTDocument::CreateTrack(document, isVirtual);
}

std::shared_ptr<CTMedia> CElementFactory::CreateMediaElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                             const MediaInfoPtr& media)
{
    if (!media)
        return nullptr;
    int code = 0;
    switch (media->kind) {
    case MediaKind::Video:
        code = ElementTypeCode::Video;
        break;
    case MediaKind::Audio:
        code = ElementTypeCode::Audio;
        break;
    case MediaKind::Image:
        code = ElementTypeCode::Image;
        break;
    default:
        return nullptr;
    }
    return std::make_shared<CTStandInMedia>(parent, document, media, code);
}

std::shared_ptr<CTMedia> CElementFactory::CreateSeparatedAudioElement(const DocumentPtr& document,
                                                                      const ContainerPtr& parent,
                                                                      const MediaInfoPtr& videoMedia)
{
    // A decoded video without sound has nothing to separate.  One that is
    // missing keeps its element (as missing media) until it is found again.
    if (!videoMedia || (videoMedia->state == MediaState::Decoded && !videoMedia->hasAudio))
        return nullptr;
    auto element = std::make_shared<CTStandInMedia>(parent, document, videoMedia, ElementTypeCode::Audio);
    element->separatedAudio = true;
    return element;
}

ElementPtr CElementFactory::CreateOverlayElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                 std::shared_ptr<const OverlayDescription> description)
{
    if (!description)
        return nullptr;
    auto element = std::make_shared<CTStandInElement>(parent, document, ElementTypeCode::Overlay);
    element->SetName(description->name);
    element->SetKeptValue("id", description->id);
    return element;
}

ElementPtr CElementFactory::CreateAnnotationElement(const DocumentPtr& document, const ContainerPtr& parent,
                                                    std::shared_ptr<const AnnotationDescription> description)
{
    auto element = std::make_shared<CTStandInElement>(parent, document, ElementTypeCode::Annotation);
    if (description)
        element->SetName(description->name);
    return element;
}

ElementPtr CElementFactory::CreateTextElement(const DocumentPtr& document, const ContainerPtr& parent,
                                              std::shared_ptr<TextStyleData> style)
{
    auto element = std::make_shared<CTStandInElement>(parent, document, ElementTypeCode::Text);
    if (style)
        element->SetName(style->styleName);
    return element;
}

ElementPtr CElementFactory::CreateCaptionElement(const DocumentPtr& document, const ContainerPtr& parent)
{
    return std::make_shared<CTStandInElement>(parent, document, ElementTypeCode::Caption);
}

ElementPtr CElementFactory::MakeForFileEntry(const DocumentPtr& document, const TrackPtr& track, int typeCode,
                                             const MediaInfoPtr& media, const Json::Value& entry)
{
    switch (typeCode) {
    case ElementTypeCode::Image:
    case ElementTypeCode::Video:
    case ElementTypeCode::Audio: {
        const Json::Value& flag = entry.isObject() ? entry["seperatedFlag"] : Json::Value::nullSingleton();
        if (typeCode == ElementTypeCode::Audio && flag.isBool() && flag.asBool())
            return CreateSeparatedAudioElement(document, track, media);
        auto element = CreateMediaElement(document, track, media);
        // The entry's kind decides; the item's kind may come from a guess.
        if (element && element->GetTypeCode() != typeCode)
            return std::make_shared<CTStandInMedia>(track, document, media, typeCode);
        return element;
    }
    case ElementTypeCode::Overlay: {
        auto description = std::make_shared<OverlayDescription>();
        if (entry.isObject() && entry["id"].isInt())
            description->id = entry["id"].asInt();
        return CreateOverlayElement(document, track, description);
    }
    case ElementTypeCode::Annotation:
        return CreateAnnotationElement(document, track, nullptr);
    case ElementTypeCode::Text:
        return CreateTextElement(document, track, nullptr);
    case ElementTypeCode::Caption:
        return CreateCaptionElement(document, track);
    default:
        return nullptr;
    }
}

void CElementFactory::InstallTrackReaderFactory()
{
    // Once, from the UI thread, before any loading thread reads the slot.
    static std::once_flag once;
    std::call_once(once, [] { CTTrack::SetElementFactory(&CElementFactory::MakeForFileEntry); });
}
