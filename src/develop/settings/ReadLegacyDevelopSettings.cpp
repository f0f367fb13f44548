#include "develop/settings/ReadDevelopSettings.h"

namespace develop {

bool ReadLegacyDevelopSettings(const pimage::CEITCCXMLParser&, CDevelopParams*, DevelopGroupFlags*)
{
    return false;
}

} // namespace develop
