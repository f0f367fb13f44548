#pragma once

#include "core/JsonReader.h"
#include "library/CContentPackManager.h"
#include "model/properties/CTextStylePresetManager.h"

#include <QFile>
#include <QString>
#include <json/json.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One input of the JSON files the program reads besides projects: the
// reader itself, then the same bytes as a content pack's manifest and as a
// text-style preset, read through their own roads.  Nothing may throw;
// returns false only when a refusal comes without its reason.
inline bool FuzzJsonPresetOnce(const std::uint8_t* data, std::size_t size, const QString& folder)
{
    Json::Value root;
    std::string reason;
    const bool parsed = ReadJsonText(std::string_view(reinterpret_cast<const char*>(data), size), root, reason);
    if (!parsed && reason.empty())
        return false;
    const QString path = folder + QStringLiteral("/input.json");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    ContentPackInfo info;
    CContentPackManager::ParseManifest(path, &info);
    CTextStylePresetManager& presets = CTextStylePresetManager::Instance();
    presets.LoadFile(path);
    presets.Clear();
    QFile::remove(path);
    return true;
}
