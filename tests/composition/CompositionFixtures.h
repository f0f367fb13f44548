#pragma once

#include "composition/CMoMultiLayerManager.h"
#include "model/ModelFixtures.h"
#include "model/properties/CTextStyleData.h"
#include "pimage/CDIBFactory.h"

#include <QColor>

// A 32-bit picture of one colour (opaque unless alpha is given).
inline pimage::CDIBRef SolidPicture(int width, int height, QColor colour)
{
    pimage::CreateDIBFactory();
    pimage::CDIBRef dib = pimage::GetDIBFactoryHandle()->GetDIB(width, height, 32);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib->GetRow(y);
        for (int x = 0; x < width; ++x) {
            row[4 * x + 0] = std::uint8_t(colour.blue());
            row[4 * x + 1] = std::uint8_t(colour.green());
            row[4 * x + 2] = std::uint8_t(colour.red());
            row[4 * x + 3] = std::uint8_t(colour.alpha());
        }
    }
    return dib;
}

// A style of one run of text in one size and colour (0x00BBGGRR), fully
// opaque and unscaled.
inline std::shared_ptr<CTextStyleData> PlainTextStyle(const QString& content, int fontSize, std::uint32_t colour)
{
    auto style = std::make_shared<CTextStyleData>();
    style->content = content;
    FontSizeRun size;
    size.fontSize = fontSize;
    size.index = {{0, 0}};
    style->textFontSize = {size};
    FontColorRun run;
    run.color = colour;
    run.index = {{0, 0}};
    style->textFontColor = {run};
    style->opacity = 100;
    style->xScale = style->yScale = 1;
    return style;
}

// A document of `tracks` tracks below the virtual one, at 30 fps.
struct StackDocument : DocumentFixture {
    explicit StackDocument(int tracks = 1, DocumentServices services = {}) : DocumentFixture(std::move(services))
    {
        pimage::CreateDIBFactory();
        for (int i = 1; i < tracks; ++i)
            doc->AddChild(CTDocument::CreateTrack(doc, false));
    }
    // Track n of the document (1 the topmost real track).
    TrackPtr Track(int n) const { return doc->GetTrack(n); }
    std::shared_ptr<TestVideo> Clip(int track, double begin, double end, int type = ElementTypeCode::Video,
                                    QString path = QString())
    {
        if (path.isEmpty())
            path = QStringLiteral("/media/clip%1.mp4").arg(++made);
        auto clip = std::make_shared<TestVideo>(Track(track), doc, MakeMedia(path, 100), type);
        clip->SetBeginTime(begin);
        clip->SetEndTime(end);
        clip->SetSourceEnd(end - begin);
        Track(track)->AddChild(clip);
        return clip;
    }
    int made = 0;
};

// The stack a document's one-frame render builds: last track first,
// disabled tracks without layers, image and video layers placed as they
// are.
inline void BuildStack(CMoMultiLayerManager& manager, const CTDocument& doc,
                       const std::function<pimage::CDIBRef(const CTElement&)>& picture)
{
    int j = 0;
    for (int i = doc.GetChildCount() - 1; i >= 1; --i, ++j) {
        auto track = std::dynamic_pointer_cast<CTContainer>(doc.GetChild(i));
        if (!track)
            continue;
        manager.AddTrack(j);
        if (!track->IsEnabled()) {
            manager.DisableTrack(j);
            continue;
        }
        for (int k = 0; k < track->GetChildCount(); ++k) {
            ElementPtr e = track->GetChild(k);
            LayerSource info;
            switch (e->GetTypeCode()) {
            case ElementTypeCode::Image: info.kind = LayerKind::Image; break;
            case ElementTypeCode::Caption: info.kind = LayerKind::Caption; break;
            case ElementTypeCode::Annotation: info.kind = LayerKind::Annotation; break;
            case ElementTypeCode::Text: info.kind = LayerKind::Text; break;
            case ElementTypeCode::Overlay: info.kind = LayerKind::Overlay; break;
            default: info.kind = LayerKind::Video; break;
            }
            info.applyPlacement = 0;
            info.element = e;
            info.image = picture ? picture(*e) : pimage::CDIBRef();
            manager.AddLayer(info, j, 0);
        }
    }
}

// A produce to an MP4 of w x h at 30 frames a second, encoded on the
// processors.
inline ProduceOutputSettings Mp4Output(const QString& path, int w, int h, int videoKbps)
{
    ProduceOutputSettings settings;
    settings.formatName = QStringLiteral("MP4");
    settings.width = w;
    settings.height = h;
    settings.frameRateText = QStringLiteral("30");
    settings.videoBitRateKbps = videoKbps;
    settings.useGpu = false;
    settings.outputPath = path;
    return settings;
}
