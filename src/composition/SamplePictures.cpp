/*
 * Gives layers their pictures from engine samples: the sample's rows are borrowed when they can
 * be, loaded through LoadImageAsDib when not, and converted when the format does not suit.
 */
#include "composition/SamplePictures.h"

#include "engine/KerboVEMediaSample.h"
#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/LoadImageAsDib.h"

using KerboVE::KerboVEMediaSample;

pimage::CDIBRef LayerPictureOfSample(KerboVEMediaSample* sample)
{
    pimage::CDIBRef image = BorrowSampleRows(sample, true);
    if (image.IsEmpty() && (!sample || !LoadImageAsDib(sample, &image)))
        return pimage::CDIBRef();
    // A 24-bit picture, for example, is converted; 32 and 64 bits pass as they are, so borrowed
    // rows stay borrowed.
    if (image->GetBitCount() != 32 && image->GetBitCount() != 64)
        image = pimage::ConvertDIBToNearestFormat(image);
    return image;
}

const KerboVEMediaSample* SampleOfLayerPicture(const pimage::CDIBRef& picture)
{
    return SampleOfBorrowedRows(picture);
}

pimage::CDIBRef LayerMaskOfSample(KerboVEMediaSample* mask)
{
    pimage::CDIBRef image = BorrowSampleRows(mask, true);
    if (image.IsEmpty() && (!mask || !LoadImageAsDib(mask, &image)))
        return pimage::CDIBRef();
    if (image->GetPixelFormat() != pimage::PF_GREY8)
        image = pimage::ConvertDIBPixelFormat(image, pimage::PF_GREY8);
    return image;
}
