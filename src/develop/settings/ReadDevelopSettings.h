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

// The flat older form; false until that reader exists, the record as it was.
bool ReadLegacyDevelopSettings(const pimage::CEITCCXMLParser& parser, CDevelopParams* settings,
                               DevelopGroupFlags* flags);

// Caps on what a document may make the reader hold.
inline constexpr int kMaxRedEyes = 256;
inline constexpr int kMaxNodeCount = 256;

} // namespace develop
