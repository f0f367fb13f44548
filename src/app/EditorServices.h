#pragma once

#include "model/DocumentServices.h"

#include <QString>
#include <functional>

// The process-wide services the editor's documents rely on, started after
// the options and stopped before they are saved: the hardware query of the
// advanced options, the media bin manager and its frame source, the
// application's media manager with its workers, and the picture plug-ins.
// `step` names each step as it is reached; `packUpgrades` runs after the
// picture services and before the media manager (the staged pack folders
// are moved in before anything reads the packs).
void StartEditorServices(const std::function<void(const QString& step)>& step = {},
                         const std::function<void()>& packUpgrades = {});
// Lets go of the undo history and the application's document, stops and
// joins its workers and the application's media workers, and unloads the
// plug-ins.
void StopEditorServices();

// The services every document of the editor is made with: filled by
// StartEditorServices, emptied by StopEditorServices.  UI thread.
const DocumentServices& EditorDocumentServices();
