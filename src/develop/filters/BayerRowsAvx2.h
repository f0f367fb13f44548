#pragma once

#include <cstdint>

// The demosaic's row steps for a Bayer layout, eight samples at a time with
// AVX2, each in the same integer and float operations as the per-sample
// code (no fused multiply-add, the same order of sums), so every value is
// the same.  Pixels are four 16-bit channels; a row step takes the columns
// c, c + 2, ... of one colour (all columns for the median and the gains)
// while eight fit before end, and returns the first column it left for the
// per-sample code.  A plane row pointer points at the row's first entry,
// a list of them at rows r - 1 .. r + 1.
namespace develop::bayer_rows {

// Whether the processor runs these steps (and they are allowed); without
// them every column goes through the per-sample code.
bool Available();
// Tests take the per-sample road on a processor that has the wide one.
void AllowWideSteps(bool allow);

// rows: rows r - 2 .. r + 2.  Writes green at the samples of colour f and
// their green-minus-sample entry in own.
int Green(std::uint16_t* const* rows, int f, int c, int end, std::int32_t* own);
// rows: rows r - 1 .. r + 1.  At colour f the other colour's difference
// from its four diagonal entries.
int Diagonal(std::uint16_t* const* rows, int f, int c, int end, std::int32_t* const* other);
// rows: rows r - 1 .. r + 1.  At greens the blue and red differences from
// the entries above, below, left and right.
int AtGreen(std::uint16_t* const* rows, int c, int end, std::int32_t* const* d2, std::int32_t* const* d0);
// rows: rows r - 2 .. r + 2.  The weighted green at colour f.
int EnhanceGreen(std::uint16_t* const* rows, int f, int c, int end, std::int32_t* own);
// Every column: the 3 x 3 median of both planes and the channels from it.
int Median3(std::uint16_t* row, int c, int end, std::int32_t* const* d0, std::int32_t* const* d2);
// Every pixel of a row: channels 0..2 times their gain, rounded and held to
// a level; channel 3 cleared (gains) or given the former green (inverse).
void Gains(std::uint16_t* row, int w, const float* gain);
void InverseGains(std::uint16_t* row, int w, const float* gain);

} // namespace develop::bayer_rows
