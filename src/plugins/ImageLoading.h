#pragma once

#include "pimage/CDIB.h"
#include "plugins/IImage.h"

#include <QSize>
#include <QString>

class CPlugInManager;

// The picture file's first page at the decoder's size and depth, or as the
// request asks (see DecodeImageToDib).
bool LoadImageFile(const QString& path, pimage::CDIBRef* out, CPlugInManager* manager = nullptr,
                   const DecodeRequest& request = DecodeRequest());
bool IsSupportedImageFile(const QString& path, CPlugInManager* manager = nullptr);
// The first page as the request asks for it: a request with a size bound
// may give a smaller picture than the page (never smaller than the bound
// allows), the page's facts stay the file's.
bool DecodeImageToDib(const IImageRef& image, pimage::CDIBRef* out, const DecodeRequest& request = DecodeRequest());
int RunImageDecode(const IImageRef& image, const DecodeRequest& request, int* exceptionFlag);
// Shrinks the image to fit the size (never enlarges) and writes the size
// it produced back; pictures with alpha keep it (as 32-bit), others become
// 24-bit.
bool FitDibToSize(pimage::CDIBRef image, pimage::CDIBRef* out, QSize* size);
// The image, of any pixel format, scaled to exactly `size` as BGRA with the
// video scaler's bicubic (KerboVE::scalePictureToBgra): the filter the
// files a produce is compared with are made with.  Empty when it cannot be.
pimage::CDIBRef ScaleDibToBgra(const pimage::CDIBRef& image, QSize size);
// Reduces any image to a size by area averaging, into 24-bit colour or,
// for grey sources, 8-bit grey.
pimage::CDIBRef ReduceDIB(const pimage::CDIBRef& image, QSize size, bool sharpen);

// Writes the image as a file of the format ("PNG", "JPG") through the
// encoder plug-ins; the file is replaced atomically.
bool SaveImageFile(const QString& path, const pimage::CDIBRef& image, const QString& shortName, int quality,
                   QString* error, CPlugInManager* manager = nullptr);
