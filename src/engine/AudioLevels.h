#pragma once

#include "engine/KerboVETypes.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace KerboVE {

// Peak levels (0..100) of a file's sound over levelCount equal spans of
// its duration, appended to *levels under *levelsMutex as they are found.
// Exactly levelCount bytes are appended unless the callback stops the work
// or the file cannot be read. 0 success, 1 stopped, 2 failed.
int32_t decodeAudioLevels(const std::u16string& path, int32_t levelCount, KerboVETranscoderCallback* callback,
                          std::mutex* levelsMutex, std::vector<uint8_t>* levels);

} // namespace KerboVE
