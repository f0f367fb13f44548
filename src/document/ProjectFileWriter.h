#pragma once

#include "model/CCaptionOptions.h"

#include <QByteArray>
#include <QString>
#include <json/value.h>

class CTDocument;
class CProject;

// The project file: one JSON object around the timeline tree, written
// with jsoncpp's styled writer and CR LF line ends.
namespace ProjectFileWriter {

// The whole tree.  zip: media by their short names, for packing.
Json::Value BuildProjectJson(const CTDocument& document, const CProject& project, const CCaptionOptions& captions,
                             bool isZip, bool isAutoSave);
// The bytes of the file for a tree.
QByteArray SerializeProjectJson(const Json::Value& root);

// Writes the project through a temporary file that replaces the target
// only when complete; on any failure the old file is untouched, false
// comes back and *error says why.
bool WriteProjectFile(const QString& path, const CTDocument& document, const CProject& project,
                      const CCaptionOptions& captions, bool isZip, bool isAutoSave, QString* error);

} // namespace ProjectFileWriter
