#pragma once

#include <QString>
#include <cstdint>

// A font as the recorder's overlays store and draw it: the classic logical
// font fields, with a face name of at most 31 UTF-16 units and its NUL.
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
