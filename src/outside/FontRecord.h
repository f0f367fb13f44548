#pragma once

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>

// A font as the recorder's overlays store and draw it: the classic logical
// font fields, with a face name of at most 31 UTF-16 units and its NUL.
// Header-only, as the recording settings handed to the capture library
// carry it.
struct FontRecord {
    static constexpr int kFaceNameUnits = 32;

    std::int32_t height = 0;        // negative: character height in pixels
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 1;       // the default character set
    std::uint8_t outPrecision = 3;  // stroke precision
    std::uint8_t clipPrecision = 2; // stroke clipping
    std::uint8_t quality = 2;       // proof quality
    std::uint8_t pitchAndFamily = 0;
    char16_t faceName[kFaceNameUnits] = {};

    // Stores the name, cut at a whole character when it does not fit.
    void setFaceName(const QString& name);
    QString faceNameText() const;

    bool operator==(const FontRecord& other) const;
};

// The weight a stored style code draws with: 0 light, 1 normal, 2 bold,
// 3 heavy; any other code normal.
int FontWeightForStyle(int style);
// The style code a weight is stored as (300, 700 and 900 have their own).
int FontStyleForWeight(int weight);

inline void FontRecord::setFaceName(const QString& name)
{
    std::fill(std::begin(faceName), std::end(faceName), u'\0');
    int units = std::min<int>(int(name.size()), kFaceNameUnits - 1);
    // Never keep half of a surrogate pair.
    if (units > 0 && units < name.size() && name.at(units - 1).isHighSurrogate())
        --units;
    for (int i = 0; i < units; ++i)
        faceName[i] = char16_t(name.at(i).unicode());
}

inline QString FontRecord::faceNameText() const
{
    int n = 0;
    while (n < kFaceNameUnits && faceName[n] != u'\0')
        ++n;
    return QString(reinterpret_cast<const QChar*>(faceName), n);
}

inline bool FontRecord::operator==(const FontRecord& o) const
{
    return height == o.height && width == o.width && escapement == o.escapement &&
           orientation == o.orientation && weight == o.weight && italic == o.italic &&
           underline == o.underline && strikeOut == o.strikeOut && charSet == o.charSet &&
           outPrecision == o.outPrecision && clipPrecision == o.clipPrecision && quality == o.quality &&
           pitchAndFamily == o.pitchAndFamily && std::memcmp(faceName, o.faceName, sizeof faceName) == 0;
}

inline int FontWeightForStyle(int style)
{
    switch (style) {
    case 0: return 300;
    case 2: return 700;
    case 3: return 900;
    default: return 400;
    }
}

inline int FontStyleForWeight(int weight)
{
    switch (weight) {
    case 300: return 0;
    case 700: return 2;
    case 900: return 3;
    default: return 1;
    }
}
