#pragma once

#include "ComposedPictures.h"

#include "composition/CMoLayerRenderer.h"
#include "composition/EditableLayers.h"
#include "composition/SamplePictures.h"
#include "engine/KerboVEPlayer.h"
#include "model/CTDocument.h"
#include "pimage/CDirect2DContextWrapper.h"

#include <QImage>
#include <cmath>

// The peak signal-to-noise ratio of two frames over their colour channels,
// in dB (99 when they are the same, 0 when they cannot be compared).
inline double FramePsnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// The first layer's picture at `t` as the preview's player hands it out;
// null when the player gives none.
inline KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> PlayerPicture(KerboVE::KerboVEPlayer& player,
                                                                       KerboVE::KerboVELayerPlayOption* option,
                                                                       double t)
{
    KerboVE::KerboVEPlayRecord record;
    if (!option || !player.OpenComposition(option) || !player.Seek(t) || !player.NextVideoFrame(&record)
        || record.samples.empty())
        return {};
    KerboVE::KerboVERef<KerboVE::KerboVEMediaSample> sample = record.samples[0];
    player.Close();
    return sample;
}

// The canvas of the document's one clip drawn with that picture, as the
// canvas's layers draw what the player hands them.
inline QImage CanvasWithPicture(const CTDocument& doc, KerboVE::KerboVEMediaSample* sample, QSize canvas)
{
    EditableLayerSources sources;
    sources.canvas = canvas;
    auto layers = BuildEditableLayers(doc, sources);
    layers->SetLayerImages(LayerPictureOfSample(sample), pimage::CDIBRef(), 0, 1.0);
    auto renderer = std::make_shared<CMoLayerRenderer>();
    renderer->SetLayerManager(layers);
    const pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
    wrapper->BeginDraw();
    const gfx::BitmapPtr frame = renderer->RenderFrame(wrapper, QRect(QPoint(0, 0), canvas), QPoint(0, 0), 1.0f,
                                                       canvas, 1.0, 0, gfx::ColorF{0, 0, 0, 1});
    wrapper->EndDraw();
    return Shown(frame);
}
