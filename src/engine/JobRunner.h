/*
 * Declares the factories for the job runner and video encoder.
 */
#pragma once

#include "engine/IKerboVideoEngine.h"

namespace KerboVE {

KerboVEJobRunner* makeJobRunner(EngineModel::Enum model);
KerboVEVideoEncoder* makeVideoEncoder(EngineModel::Enum model);

} // namespace KerboVE
