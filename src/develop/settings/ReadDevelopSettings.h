#pragma once

#include "develop/settings/CDevelopParams.h"
#include "develop/settings/DevelopGroupFlags.h"

#include <QString>

namespace pimage {
class CEITCCXMLParser;
}

namespace develop {

// Reads a develop settings document into a record that holds its defaults
// (or stored defaults): what the document holds is written over them, older
// generations upgraded, and flags tells which groups it held.  False, with
// record and flags untouched, when the text does not parse.  Documents of
// the flat older form go to ReadLegacyDevelopSettings.
bool ReadDevelopSettings(const QString& text, CDevelopParams* settings, DevelopGroupFlags* flags);
bool ReadDevelopSettings(const QString& text, CDevelopParams* settings);

// The flat older form: the record is reset for raw and every older value
// converted into its group.  False, the record as it was, without the
// document's exposure key.  The colour profile flag is cleared when the
// document names no known profile.
bool ReadLegacyDevelopSettings(const pimage::CEITCCXMLParser& parser, CDevelopParams* settings,
                               DevelopGroupFlags* flags);

// A corner of an older document's crop, as fractions of the picture with Y
// measured upwards.
struct LegacyCorner {
    double x = 0, y = 0;
};
// The straighten angle (degrees) and crop rectangle (fractions, top
// measured downwards) of the possibly turned rectangle the four corners
// go round.  False, nothing written, when they go round no rectangle.
bool LegacyCropFromCorners(const LegacyCorner corners[4], double* angle, LegacyCorner* topLeft,
                           LegacyCorner* bottomRight);

// Caps on what a document may make the reader hold.
inline constexpr int kMaxRedEyes = 256;
inline constexpr int kMaxNodeCount = 256;

} // namespace develop
