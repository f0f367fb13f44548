#pragma once

#include "plugins/PlugInAbi.h"

#include <QString>

// A plug-in file's version and company, from its KPL_GetVersionInfo entry
// (what a version resource gave elsewhere).  False when the file is not a
// loadable library or has no such entry.
bool GetFixedFileVersion(const QString& path, PlugInVersionInfo* version);

// Above 0 when A is newer: major, minor, build, revision in turn.  A file
// with a version beats one without; neither readable gives 0.
int ComparePlugInFileVersions(const QString& a, const QString& b);
