#pragma once

#include "pimage/CDIB.h"
#include "platform/Colorref.h"

namespace pimage {

using platform::COLORREF;

int FillDIB(const CDIBRef& dib, COLORREF color, std::uint16_t alpha);
bool SetDIBAlpha(const CDIBRef& dib, float level);
// dib with every alpha at its top, changing no picture another holder sees:
// dib itself, made opaque in place when nothing else holds it or left as it
// is when it is opaque already, otherwise an opaque copy; empty when the
// copy cannot be made.  A picture without alpha comes back as it is.
CDIBRef OpaqueDIB(const CDIBRef& dib);
int CopyAlphaChannel(const CDIBRef& source, const CDIBRef& destination);
// Makes the pages of rows first .. end - 1 present (platform::PopulatePages)
// for a thread about to write them whole; contents stay.  Nothing for a
// picture in strips.
void PopulateDIBRows(const CDIB& dib, int first, int end);
CDIBRef ExtractAlphaChannel(const CDIBRef& dib);
bool SetAlphaFromMask(const CDIBRef& mask, const CDIBRef& dib);
CDIBRef PremultiplyDIBAlpha(const CDIBRef& dib);
CDIBRef UnpremultiplyDIBAlpha(const CDIBRef& dib);
int IsDIBOpaque(const CDIBRef& dib);
int GetAverageGrey24(const CDIBRef& dib, const CDIBRef& mask = CDIBRef());
int GetAverageGrey64(const CDIBRef& dib, const CDIBRef& mask = CDIBRef());
int CopyDIBRows(const CDIBRef& source, const CDIBRef& destination, int first, int end, int sourceFirst);
CDIBRef MakeCheckerboardDIB(int size, COLORREF first, COLORREF second);

} // namespace pimage
