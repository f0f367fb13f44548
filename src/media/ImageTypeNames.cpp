/*
 * Maps a file type's display name to a packed format code, and such a code back to a short name.
 * The first direction walks a token table in order and falls back to JPG; the second checks
 * special cases, then a list of names, and falls back to an empty string.
 */
#include "media/ImageTypeNames.h"

#include <algorithm>

namespace {

struct TokenRow {
    // The longest row has 17 tokens, so at least one null ends each list.
    const char* tokens[18];
    const char* code;
};

// In search order; the first row with a matching token decides.
const TokenRow kRows[] = {
    {{"APD"}, "APD"},
    {{"BMP", "Bitmap"}, "BMP"},
    {{"DNG"}, "DNG"},
    {{"GIF"}, "GIF"},
    {{"ICO"}, "ICO"},
    {{"JP2"}, "JP2"},
    {{"PNG"}, "PNG"},
    {{"PSD"}, "PSD"},
    {{"PSP"}, "PSP"},
    {{"TIFF", "TIF"}, "TIFF"},
    {{"AVI"}, "AVI"},
    {{"MOV"}, "MOV"},
    {{"MP4"}, "MP4"},
    {{"MTS"}, "MTS"},
    {{"RAW", "ERF", "CR2", "CRW", "HDR", "RAF", "DCR", "KDC", "MEF", "MRW", "NEF", "ORF", "RW2", "PEF", "SRW",
      "SRF", "ARW"},
     "CR2"},
    {{"WMV", "Windows Media Audio/Video"}, "WMV"},
};

// Where a token is looked for: short tokens only near the end of the name.
int searchFrom(const QString& name, const QString& token)
{
    if (token == QLatin1String("Windows Media Audio/Video"))
        return 0;
    // The ten-letter "TIFF Image" is searched from index 0; a window of 9 would start at 1 and
    // miss the token.
    const int window = token == QLatin1String("TIFF") ? 10 : token == QLatin1String("Bitmap") ? 12 : 9;
    return std::max(0, int(name.size()) - window);
}

} // namespace

std::uint32_t ImageFormatCodeFromTypeName(const QString& typeName)
{
    for (const TokenRow& row : kRows)
        for (const char* t : row.tokens) {
            if (!t)
                break;
            const QString token = QString::fromLatin1(t);
            if (typeName.indexOf(token, searchFrom(typeName, token), Qt::CaseSensitive) >= 0)
                return PackedFormatCode(row.code);
        }
    return PackedFormatCode("JPG");
}

QString GetImageFormatName(std::uint32_t code)
{
    static const char* const kNamed[] = {"JP2", "MP3", "MP4", "WMA", "APD", "PSD", "GIF", "DNG", "PNG", "JPG",
                                         "DWG", "AVI", "TPL", "ICO", "BMP", "PSP", "MTS", "WAV", "WMV", "CNV",
                                         "MOV", "WEBP"};
    if (code == PackedFormatCode("TIFF"))
        return QStringLiteral("TIF");
    // Two codes share this name, so it cannot be turned back into one code.
    if (code == PackedFormatCode("DXF") || code == PackedFormatCode("DGN"))
        return QStringLiteral("CAD");
    for (const char* n : kNamed)
        if (code == PackedFormatCode(n))
            return QString::fromLatin1(n);
    return QString();
}
