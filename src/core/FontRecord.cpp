/*
 * Fills, reads back and compares the fixed-size face name of a font record, and maps style codes
 * to weights and back. Setting a name clears the whole array first, and equality relies on that
 * because it compares the array's raw bytes.
 */
#include "core/FontRecord.h"

#include <algorithm>
#include <cstring>

void FontRecord::setFaceName(const QString& name)
{
    // Without this, the tail of a longer earlier name would stay behind the NUL and make equal
    // names compare unequal.
    std::fill(std::begin(faceName), std::end(faceName), u'\0');
    int units = std::min<int>(int(name.size()), kFaceNameUnits - 1);
    // Never keep half of a surrogate pair.
    if (units > 0 && units < name.size() && name.at(units - 1).isHighSurrogate())
        --units;
    for (int i = 0; i < units; ++i)
        faceName[i] = char16_t(name.at(i).unicode());
}

QString FontRecord::faceNameText() const
{
    int n = 0;
    // The bound ends the scan even when the array holds no NUL.
    while (n < kFaceNameUnits && faceName[n] != u'\0')
        ++n;
    return QString(reinterpret_cast<const QChar*>(faceName), n);
}

bool FontRecord::operator==(const FontRecord& o) const
{
    return height == o.height && width == o.width && escapement == o.escapement &&
           orientation == o.orientation && weight == o.weight && italic == o.italic &&
           underline == o.underline && strikeOut == o.strikeOut && charSet == o.charSet &&
           outPrecision == o.outPrecision && clipPrecision == o.clipPrecision && quality == o.quality &&
           pitchAndFamily == o.pitchAndFamily && std::memcmp(faceName, o.faceName, sizeof faceName) == 0;
}

int FontWeightForStyle(int style)
{
    switch (style) {
    case 0: return 300;
    case 2: return 700;
    case 3: return 900;
    default: return 400;
    }
}

// Weights without a code collapse to 1, so 600 comes back from FontWeightForStyle as 400.
int FontStyleForWeight(int weight)
{
    switch (weight) {
    case 300: return 0;
    case 700: return 2;
    case 900: return 3;
    default: return 1;
    }
}
