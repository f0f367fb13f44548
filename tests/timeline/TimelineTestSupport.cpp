/*
 * Creates the screenshot folder when needed and returns its path.
 */
#include "TimelineTestSupport.h"

#include <QDir>

QString TimelineArtifactDir()
{
    const QString dir = QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/test-artifacts/timeline");
    QDir().mkpath(dir);
    return dir;
}
