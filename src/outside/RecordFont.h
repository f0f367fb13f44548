#pragma once

// The font of a record's overlay as Qt draws it, for every party that draws
// the record's texts.

#include "outside/FontRecord.h"

#include <QFont>

#include <algorithm>
#include <cstdlib>

inline QFont QFontFromRecord(const FontRecord& r)
{
    QFont f(r.faceNameText());
    f.setPixelSize(std::max(1, std::abs(r.height)));
    f.setWeight(QFont::Weight(std::clamp(int(r.weight), 1, 1000)));
    f.setItalic(r.italic != 0);
    f.setUnderline(r.underline != 0);
    f.setStrikeOut(r.strikeOut != 0);
    return f;
}
