#pragma once

#include "pimage/CDIB.h"

#include <vector>

namespace pimage {

CDIBRef ConvertDIBPixelFormat(const CDIBRef& dib, int target, ProgressCallback progress = nullptr,
                              void* context = nullptr, const RGBQUAD* table = nullptr, int colorCount = 0);
CDIBRef ConvertDIBToNearestFormat(const CDIBRef& dib);
int ChooseNearestPixelFormat(int source, const int* list, int length);
int PixelFormatDistance(int source, int target);
int ReduceDIBToEightBitChannels(CDIBRef& dib, ProgressCallback progress = nullptr, void* context = nullptr);
CDIBRef QuantizeDIB(const CDIBRef& dib, int method, int bitsPerPixel, int colors, const RGBQUAD* table);

// The row converter for palette and low-depth targets: a new header (with
// its colour table) and new rows from AllocateDIBBits.  When nothing is to
// do, *sameAsSource is set and no rows are made.
bool ConvertRows(int sourceFormat, const BITMAPINFOHEADER* sourceHeader, const std::uint8_t* sourceBits, int target,
                 ProgressCallback progress, void* context, const RGBQUAD* table, int colorCount,
                 std::vector<std::uint8_t>* header, void** bits, bool* sameAsSource);

} // namespace pimage
