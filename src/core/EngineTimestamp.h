#pragma once

#include <cstdint>

// The key by which the decode, frame-cache and preview code find a frame:
// the time in 100 ns units shifted left by 16 bits, the stream index in the
// low 16 bits; all bits set for a negative index.  A negative or NaN time
// counts as 0 and an index above 65535 keeps its low 16 bits only, so no
// input gives an undefined key.  Times keep their low 48 bits (about 325
// days).
std::uint64_t MakeEngineTimestamp(int index, double seconds);
