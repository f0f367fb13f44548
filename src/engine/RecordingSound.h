#pragma once

#include "engine/KerboVEStreamInfo.h"

namespace KerboVE {

// The sound of a saved screen recording: AAC, 48 kHz, stereo, 128 kbit/s
// (one reference, for the caller).
KerboVEAudioStreamInfo* CreateRecordingSoundInfo();

} // namespace KerboVE
