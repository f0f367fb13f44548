#pragma once

#include "core/JsonReader.h"
#include "model/ProjectFileKeys.h"
#include "document/ProjectFileReader.h"
#include "document/ProjectFileWriter.h"
#include "document/CProject.h"
#include "model/CTDocument.h"
#include "model/elements/CTCaption.h"

#include <json/json.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One input of the caption readers: a JSON object read as the project's
// caption attributes and as one caption element.  What was read must write
// back to what it reads: the second load gives the first.  Returns false
// only when it does not.
inline bool FuzzCaptionOnce(const std::uint8_t* data, std::size_t size)
{
    Json::Value root;
    std::string reason;
    if (!ReadJsonText(std::string_view(reinterpret_cast<const char*>(data), size), root, reason))
        return !reason.empty();
    if (!root.isObject())
        return true;
    Json::FastWriter text;

    // The attributes every caption shares, through the project's own writer.
    auto attributesOf = [](const CCaptionOptions& captions) {
        const auto document = CTDocument::CreateLight();
        const Json::Value project = ProjectFileWriter::BuildProjectJson(*document, CProject(), captions, false, false);
        return project[ProjectFileKeys::kCaptionAttributes];
    };
    Json::Value wrapped(Json::objectValue);
    wrapped[ProjectFileKeys::kCaptionAttributes] = root;
    CCaptionOptions first;
    if (ProjectFileReader::ReadGlobalCaptionAttributes(wrapped, &first)) {
        const Json::Value once = attributesOf(first);
        Json::Value again(Json::objectValue);
        again[ProjectFileKeys::kCaptionAttributes] = once;
        CCaptionOptions second;
        if (!ProjectFileReader::ReadGlobalCaptionAttributes(again, &second) ||
            text.write(attributesOf(second)) != text.write(once))
            return false;
    }

    // One caption element on a track of its own.
    auto captionFrom = [](const Json::Value& object) {
        const auto document = CTDocument::CreateLight();
        const auto track = CTDocument::CreateTrack(document, false);
        const auto caption = CTCaption::Create(track, document);
        caption->ReadJson(object);
        Json::Value out(Json::objectValue);
        caption->WriteJson(out, false);
        return out;
    };
    const Json::Value once = captionFrom(root);
    return text.write(captionFrom(once)) == text.write(once);
}
