/*
 * Holds constant lookup rows for photo metadata: numeric lens keys with their names for each
 * maker, and EXIF and IPTC tags with the XMP properties they correspond to. Each accessor builds
 * its tables on its first call, as function-local statics, and hands out const references that
 * stay valid until the program ends. The functions share no state and can be called in any order.
 */
#include "pimage/CameraReferenceTables.h"

namespace pimage {

const std::vector<LensName>& LensNames(LensMaker maker)
{
    static const std::vector<LensName> nikon = {{1, L"Manual Lens No CPU"}, {0xE112, L"TC - 17E II"}};
    static const std::vector<LensName> canon = {
        {1, L"Canon EF 50mm f/1.8"}, {2, L"Canon EF 28mm f/2.8"}, {65535, L"n/a"}};
    static const std::vector<LensName> pentax = {{0, L"M-42 or No Lens"}, {256, L"K-M Lens"}, {512, L"A Series Lens"}};
    static const std::vector<LensName> minolta = {
        {0, L"Minolta AF 28 - 85mm F3.5 - 4.5 New"}, {1, L"Minolta AF 80 - 200mm F2.8 HS - APO G"}};
    static const std::vector<LensName> samsung = {{0, L"Built - in or Manual Lens"}, {1, L"Samsung NX 30mm F2 Pancake"}};
    // No default label, so a compiler that checks switches over enums can point out a maker added
    // without a table.
    switch (maker) {
    case LensMaker::Nikon: return nikon;
    case LensMaker::Canon: return canon;
    case LensMaker::Pentax: return pentax;
    case LensMaker::MinoltaSony: return minolta;
    case LensMaker::Samsung: break;
    }
    // Samsung arrives here by its break, which gives the function a return value on the path after
    // the switch too.
    return samsung;
}

const std::vector<ExifToXmp>& ExifToXmpRows()
{
    // Tags are unique here but properties are not: 36867 and 37521 both lead to
    // exif:DateTimeOriginal, so a search by property can match several rows.
    static const std::vector<ExifToXmp> rows = {
        {270, 2, 0, "dc:description", "tiff:ImageDescription", false, true},
        {33432, 2, 0, "dc:rights", "tiff:Copyright", false, true},
        {36867, 2, 0, "exif:DateTimeOriginal", "photoshop:DateCreated", false, false},
        {37521, 2, 0, "exif:DateTimeOriginal", "photoshop:DateCreated", false, false},
        {306, 2, 0, "xmp:ModifyDate", "tiff:DateTime", false, false},
        {37520, 2, 0, "xmp:ModifyDate", "tiff:DateTime", false, false},
        {0xB002, 5, 0, "exif:GPSLatitude", nullptr, false, false},
        {0xB001, 2, 0, "exif:GPSLatitude", nullptr, false, false},
        {42036, 2, 1, "aux:Lens", nullptr, false, false},
        {34855, 3, 1, "exif:ISOSpeedRatings", nullptr, true, false},
        {315, 2, 0, "dc:creator", "tiff:Artist", true, false},
    };
    return rows;
}

const std::vector<IptcToXmp>& IptcToXmpRows()
{
    // A row is identified by record and dataset together; date and time datasets such as 55 and 60
    // share one property.
    static const std::vector<IptcToXmp> rows = {
        {2, 5, "dc:title", false, true},          {2, 7, "pixalto:EditStatus", false, false},
        {2, 22, "pixalto:FixtureIdentifier", false, false}, {2, 25, "dc:subject", true, false},
        {2, 30, "pixalto:ReleaseDate", false, false}, {2, 35, "pixalto:ReleaseTime", false, false},
        {2, 55, "photoshop:DateCreated", false, false}, {2, 60, "photoshop:DateCreated", false, false},
        {2, 62, "xmp:CreateDate", false, false},  {2, 63, "xmp:CreateDate", false, false},
        {2, 65, "pixalto:OriginatingProgram", false, false}, {2, 75, "pixalto:ObjectCycle", false, false},
        {2, 80, "dc:creator", true, false},       {2, 120, "dc:description", false, true},
        {99, 1, "Iptc4xmpCore:Scene", false, false}, {99, 2, "xmpRights:UsageTerms", false, false},
        {99, 3, "Iptc4xmpCore:CiAdrExtadr", false, false}, {99, 10, "Iptc4xmpCore:CiUrlWork", false, false},
    };
    return rows;
}

} // namespace pimage
