#pragma once

#include <QString>
#include <cstdint>

// Picture format codes are packed letters, the first in the lowest byte
// ("APD" is 0x445041).
constexpr std::uint32_t PackedFormatCode(const char* letters)
{
    std::uint32_t code = 0;
    for (int i = 0; i < 4 && letters[i]; ++i)
        code |= std::uint32_t(std::uint8_t(letters[i])) << (8 * i);
    return code;
}

// The format a file type name speaks of ("PNG", "JPEG Image", ...): tokens
// searched case-sensitively near the end of the name; JPG when none matches.
std::uint32_t ImageFormatCodeFromTypeName(const QString& typeName);
// The short name of a code ("TIF" for TIFF); empty for a code without one.
QString GetImageFormatName(std::uint32_t code);
