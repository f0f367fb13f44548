#pragma once

#include <cstdint>

namespace develop {

// Transfer curves of the develop tables, by kind: 0 sRGB encoding, 1 sRGB
// decoding, 2 power 1/1.8, 3 power 1.8, 4 power 1/2.2, 5 power 2.2.
enum TransferKind { kSRGBEncode = 0, kSRGBDecode, kGamma18Encode, kGamma18Decode, kGamma22Encode, kGamma22Decode };

// Entry i = trunc(count x f(i / count)).  Any other kind, a null table or a
// count below 1 writes nothing and gives false.
bool FillTransferTable(int count, int kind, std::int32_t* out);

// The levels a worker takes at a time when a table of levels is filled
// on the row workers.
constexpr int kTableBlock = 1024;

} // namespace develop
