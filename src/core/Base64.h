#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(const void* bytes, std::size_t count);
// One group of 1 to 3 bytes as 4 characters; false for more than 3.
bool Base64EncodeGroup(char out[4], const std::uint8_t* bytes, int n);

// The last continued-fraction convergent of x whose denominator does not
// exceed `largestDenominator` (16/9 for 1.7777 with 200).  False, and
// nothing written, for a non-finite x, a limit below 1 or a value whose
// whole part does not fit a 32-bit integer.
bool ApproximateRational(double x, int largestDenominator, int* numerator, int* denominator);
