#include "media/MediaPictures.h"

#include "engine/KerboVEMediaInfo.h"
#include "engine/KerboVEMediaSample.h"
#include "pimage/CDIBFactory.h"
#include "pimage/DIBInterchange.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/ImageLoading.h"
#include "plugins/LoadImageAsDib.h"

#include <QImage>
#include <QTransform>

using pimage::CDIBRef;

namespace MediaPictures {

namespace {
// The largest side of an engine frame taken as a picture, copied or shown
// in place alike.
constexpr int kMostFrameSide = 16384;
} // namespace

CDIBRef FromFrame(const std::uint8_t* rows, int width, int height, int stride, int bitsPerPixel, bool bottomUp)
{
    if (!rows || bitsPerPixel != 32 || width <= 0 || height <= 0 || width > kMostFrameSide || height > kMostFrameSide
        || stride < width * 4)
        return CDIBRef();
    pimage::CDIBFactoryHandle factory = pimage::GetDIBFactoryHandle();
    CDIBRef image = factory ? factory->GetDIB(width, height, 32) : CDIBRef();
    if (image.IsEmpty())
        return CDIBRef();
    // A DIB keeps its bottom picture row first: a top-down frame is walked
    // upwards from its last row.  Only the pixels are copied, since the
    // last row may end where they do.
    const std::uint8_t* first = bottomUp ? rows : rows + std::size_t(height - 1) * std::size_t(stride);
    CopyFrameRowsToImage(width * 4, image, first, bottomUp ? stride : -stride);
    return image;
}

CDIBRef FromVideoFrame(const KerboVE::KerboVEVideoFrame& frame)
{
    // Nothing writes to a probe's frame: where its rows lie as a picture's
    // they are shown in place, the picture holding the frame's sample, and
    // only others are copied (a copy, of tens of kilobytes, cost each
    // imported clip an allocation and a pass over the bytes).
    if (frame.GetBitsPerPixel() == 32 && frame.GetWidth() <= kMostFrameSide && frame.GetHeight() <= kMostFrameSide)
        if (CDIBRef borrowed = BorrowSampleRows(frame.GetSample()); !borrowed.IsEmpty())
            return borrowed;
    return FromFrame(frame.GetData(), frame.GetWidth(), frame.GetHeight(), frame.GetStride(), frame.GetBitsPerPixel(),
                     true);
}

CDIBRef FromMediaSample(const KerboVE::KerboVEMediaSample& sample)
{
    if (sample.GetBitsPerPixel() != 32)
        return CDIBRef();
    CDIBRef image;
    LoadImageAsDib(&sample, &image);
    return image;
}

CDIBRef FitIntoBox(const CDIBRef& image, QSize box)
{
    CDIBRef fitted;
    if (!FitDibToSize(image, &fitted, &box))
        return CDIBRef();
    return fitted;
}

CDIBRef RotateClockwise(const CDIBRef& image, int degrees)
{
    const int angle = ((degrees % 360) + 360) % 360;
    if (image.IsEmpty() || angle == 0 || angle % 90 != 0)
        return image;
    // Picture orientation for the turn, memory-row order again afterwards.
    const QImage picture = pimage::QImageFromDIB(image).mirrored(false, true);
    if (picture.isNull())
        return image;
    const QImage turned = picture.transformed(QTransform().rotate(angle));
    CDIBRef result = pimage::GetDIBFromQImage(turned.mirrored(false, true));
    return result.IsEmpty() ? image : result;
}

CDIBRef ToCompositorFormat(const CDIBRef& image)
{
    if (image.IsEmpty())
        return image;
    if (image->GetBitCount() == 32 || image->GetBitCount() == 64)
        return image;
    return pimage::ConvertDIBToNearestFormat(image);
}

} // namespace MediaPictures
