#include "composition/StillPictureDecoding.h"

#include "composition/TimelineRenderers.h"
#include "engine/KerboVEMediaSample.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/IImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The largest side the preview draws a picture at, as the placements keep it.
constexpr int kLargestSide = 4096;

// w x h fitted into the box, aspect kept, never enlarged.
QSize fittedInto(double w, double h, int boxW, int boxH)
{
    const double k = std::min({1.0, double(boxW) / w, double(boxH) / h});
    return QSize(std::max(1, int(std::lround(w * k))), std::max(1, int(std::lround(h * k))));
}

KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sampleOf(pimage::CDIBRef picture, std::string* error)
{
    if (!picture.IsEmpty() && picture->GetPixelFormat() != pimage::PF_BGRA32)
        picture = pimage::ConvertDIBPixelFormat(picture, pimage::PF_BGRA32);
    if (picture.IsEmpty()) {
        *error = "the picture could not be converted for drawing";
        return {};
    }
    const int w = picture->GetWidth(), h = picture->GetHeight();
    auto sample = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>::adopt(
        KerboVE::KerboVEMediaSample::makePicture(w, h, 32, true, false));
    if (!sample) {
        *error = "no memory for the picture";
        return {};
    }
    // Both keep their bottom row first.
    for (int y = 0; y < h; ++y)
        std::memcpy(sample->Row(y), picture->GetRow(y), std::size_t(w) * 4);
    sample->SetOpaque(picture->IsKnownOpaque());
    return sample;
}

} // namespace

pimage::CDIBRef DrawnStillPicture(const QString& path, QSize size, bool drawnSmaller, CPlugInManager* plugins,
                                  QString* error)
{
    return drawnSmaller ? TimelineRenderers::ReducedPicture(path, size, plugins, error)
                        : TimelineRenderers::FittedPicture(path, size, plugins, error);
}

KerboVE::StillPictureDecode MakeStillPictureDecode(CPlugInManager* plugins)
{
    return [plugins](const std::u16string& file, std::int32_t boxW, std::int32_t boxH, float scale,
                     std::string* error) -> KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> {
        const QString path = QString::fromStdU16String(file);
        // The page's size as its decoder turns it: the clip's placement is
        // made from that size.
        IImage probe(path, 0, plugins);
        const int w = probe.GetPageWidth(-1), h = probe.GetPageHeight(-1);
        if (w <= 0 || h <= 0) {
            *error = "no picture decoder reads the file";
            return {};
        }
        // Its placement's size (as a produce draws it when nothing makes
        // it smaller), its proxy's, then the box the player asks for.
        const QSize placement = fittedInto(w, h, kLargestSide, kLargestSide);
        const double k = scale > 0 && scale < 1 ? double(scale) : 1.0;
        const QSize proxy = fittedInto(w * k, h * k, kLargestSide, kLargestSide);
        const QSize size = fittedInto(proxy.width(), proxy.height(), boxW > 0 ? boxW : kLargestSide,
                                      boxH > 0 ? boxH : kLargestSide);
        QString reason;
        const pimage::CDIBRef picture = DrawnStillPicture(path, size, size != placement, plugins, &reason);
        if (picture.IsEmpty()) {
            *error = (reason.isEmpty() ? QStringLiteral("no picture decoder read the file") : reason).toStdString();
            return {};
        }
        return sampleOf(picture, error);
    };
}
