#pragma once

// The process-wide services the editor's documents rely on, started after
// the options and stopped before they are saved: the hardware query of the
// advanced options, the media bin manager and its frame source, the
// application's media manager with its workers, and the picture plug-ins.
void StartEditorServices();
// Stops and joins the media workers and unloads the plug-ins.
void StopEditorServices();
