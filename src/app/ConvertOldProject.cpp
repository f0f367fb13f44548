#include "app/ConvertOldProject.h"

bool ConvertOldProject(const QString& path, QString* convertedPath)
{
    // The binary generation has no reader yet, so no such file converts.
    (void)path;
    if (convertedPath)
        convertedPath->clear();
    return false;
}
