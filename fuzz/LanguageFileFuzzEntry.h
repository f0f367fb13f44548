#pragma once

#include "platform/IniProfile.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// One input of the language-file reader: parsed, then read as the program
// reads texts (a few sections and keys, each text cut to a buffer).  Returns
// false only when a text comes back longer than the buffer allows.
inline bool FuzzLanguageFileOnce(const std::uint8_t* data, std::size_t size)
{
    const platform::IniProfile profile =
        platform::IniProfile::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const char* const sections[] = {"Common", "LibraryAdvance", "", "a"};
    const char* const keys[] = {"IDS_OK", "IDS_ADVANCE_CLIP_SPEED", "", "a"};
    for (const char* s : sections)
        for (const char* k : keys) {
            const std::optional<QString> v = profile.value(QString::fromLatin1(s), QString::fromLatin1(k));
            if (v && platform::truncateText(*v, 16).size() > 16)
                return false;
        }
    return true;
}
