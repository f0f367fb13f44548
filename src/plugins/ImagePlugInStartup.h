#pragma once

class CPlugInManager;

// The editor's start of its picture plug-ins: the manager with the
// editor's setup, files quarantined without a question, a scan for
// decoders and encoders, and the standard and HEIC decoders kept loaded.
// Results are ignored, as a missing plug-in only means fewer formats.
void StartImagePlugIns(CPlugInManager& manager);
