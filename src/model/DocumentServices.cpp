/*
 * Lists the absent services by testing each member in turn.
 */
#include "model/DocumentServices.h"

QStringList DocumentServices::Missing() const
{
    QStringList missing;
    if (!editRecorder)
        missing << QStringLiteral("editRecorder");
    if (!waveformPoster)
        missing << QStringLiteral("waveformPoster");
    // The preview is held weakly, so it also counts as missing once its object has been destroyed.
    if (preview.expired())
        missing << QStringLiteral("preview");
    if (!skin)
        missing << QStringLiteral("skin");
    if (!elementFactory)
        missing << QStringLiteral("elementFactory");
    if (!mediaManagerFactory)
        missing << QStringLiteral("mediaManagerFactory");
    if (!produceFrames)
        missing << QStringLiteral("produceFrames");
    return missing;
}
