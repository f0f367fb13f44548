#pragma once

#include "core/COptions.h"
#include "document/CProject.h"
#include "document/ProjectFileWriter.h"
#include "model/CCaptionOptions.h"
#include "model/CTDocument.h"

#include <QString>

// The document written to `path` as the editor saves a project made with
// these options; false with the reason in *error.
inline bool SaveProjectAsTheEditorDoes(const QString& path, const CTDocument& doc, COptions& options, QString* error)
{
    CProject project;
    project.InitFromOptions(options, false);
    project.SetPath(path);
    CCaptionOptions captions;
    return ProjectFileWriter::WriteProjectFile(path, doc, project, captions, false, false, error);
}
