#pragma once

#include <memory>

class CPlugInManager;
class IPlugInHostWindows;

// The editor's start of its picture plug-ins: the manager with the
// editor's setup, files quarantined without a question, a scan for
// decoders and encoders, and the standard and HEIC decoders kept loaded.
// Results are ignored, as a missing plug-in only means fewer formats.
// The editor is quiet, so its windows stay hidden; a program without
// widgets passes none.
void StartImagePlugIns(CPlugInManager& manager, std::shared_ptr<IPlugInHostWindows> windows = nullptr);
