#pragma once

#include "core/JsonReader.h"
#include "model/properties/CTextStyleData.h"

#include <json/json.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One input of the text-style reader: parsed by the program's JSON reader
// and read as a style, in the preset form and in the project form.  A
// style read from any file must write what it reads back: the second load
// gives the first.  Returns false only when it does not.
inline bool FuzzTextStyleOnce(const std::uint8_t* data, std::size_t size)
{
    Json::Value root;
    std::string reason;
    if (!ReadJsonText(std::string_view(reinterpret_cast<const char*>(data), size), root, reason))
        return !reason.empty();
    if (!root.isObject())
        return true;
    Json::FastWriter text;
    for (const bool preset : {true, false}) {
        auto write = [preset](const CTextStyleData& style) {
            Json::Value out(Json::objectValue);
            if (preset)
                style.WritePresetJson(out);
            else
                style.WriteJson(out);
            return out;
        };
        CTextStyleData first;
        first.ReadJson(root);
        const Json::Value once = write(first);
        CTextStyleData second;
        second.ReadJson(once);
        if (text.write(write(second)) != text.write(once))
            return false;
    }
    return true;
}
