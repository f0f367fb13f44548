/*
 * Builds a scene that is ready to render: a six-track document, a layer manager filled from it, a
 * renderer and a drawing context. The constructor makes the elements first, then their pictures,
 * then the stack that fetches those pictures through a callback, and the renderer last. Compose
 * then draws the scene at a time the caller picks. The text's effects can be switched off as a
 * group while everything else stays the same.
 */
#pragma once

#include "CompositionFixtures.h"
#include "composition/CMoCaptionLayer.h"
#include "composition/CMoLayerRenderer.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTCaption.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "pimage/DIBInterchange.h"

#include <QLinearGradient>
#include <QPainter>

// A 1920 x 1080 frame holding one element of each kind the canvas draws: a
// full-frame picture (a decoded video frame's stand-in) at the bottom, a
// still over part of it, an overlay, a mosaic annotation, a text with all
// six effects and a caption on top.
struct EveryKindFrame {
    explicit EveryKindFrame(bool effects = true) : d(6)
    {
        auto caption = CTCaption::Create(d.Track(1), d.doc);
        caption->GetContent()->SetText(QStringLiteral("A caption of two lines, laid out one character at a time "
                                                      "on its rounded box at the foot of the frame"));
        // All six elements span 0 to 1000, so a time inside that range shows them together.
        caption->SetBeginTime(0);
        caption->SetEndTime(1000);
        d.Track(1)->AddChild(caption);
        text = CTText::Create(d.Track(2), d.doc, Style(effects));
        text->SetBeginTime(0);
        text->SetEndTime(1000);
        d.Track(2)->AddChild(text);
        mosaic = d.Clip(3, 0, 1000, ElementTypeCode::Annotation);
        overlay = d.Clip(4, 0, 1000, ElementTypeCode::Overlay);
        still = d.Clip(5, 0, 1000, ElementTypeCode::Image);
        video = d.Clip(6, 0, 1000, ElementTypeCode::Video);
        auto placed = still->GetController()->GetImageProperty();
        // From the frame's lower left corner (the frame is bottom-up).
        placed->transform.xOffset = 200;
        placed->transform.yOffset = 600;
        // The keys are element addresses, valid as long as the members hold the elements. The map
        // is filled before BuildStack so that its callback finds the pictures; the caption and the
        // text have no entry and get an empty reference.
        pictures[video.get()] = Pattern();
        pictures[still.get()] = SolidPicture(400, 240, QColor(40, 200, 90));
        // Alpha 40 of 255 lets about 84 percent of what lies beneath show through, although the
        // overlay covers the whole frame.
        pictures[overlay.get()] = SolidPicture(1920, 1080, QColor(255, 255, 255, 40));
        pictures[mosaic.get()] = SolidPicture(480, 270, Qt::white);
        // The caption's look is fixed here: the option store is the process's.
        LayerManagerServices services;
        services.makeLayer = [](int kind) -> MoLayerPtr {
            // Null leaves the other kinds to the manager's own layers; only the caption's is
            // replaced.
            if (kind != LayerKind::Caption)
                return nullptr;
            return std::make_shared<CMoCaptionLayer>([] {
                CaptionLayerStyle style;
                style.fontName = QStringLiteral("DejaVu Sans");
                style.fontSize = 64;
                return style;
            });
        };
        manager = std::make_shared<CMoMultiLayerManager>(services);
        BuildStack(*manager, *d.doc, [this](const CTElement& e) {
            auto it = pictures.find(&e);
            return it == pictures.end() ? pimage::CDIBRef() : it->second;
        });
        CompositorOptions options;
        options.frameRate = [] { return 30.0; };
        renderer = std::make_shared<CMoLayerRenderer>(options);
        renderer->SetLayerManager(manager);
    }

    static std::shared_ptr<CTextStyleData> Style(bool effects)
    {
        auto style = PlainTextStyle(QStringLiteral("Velmora"), 200, 0x0030C0FF);
        // The ranges include their last index, so the whole text is {0, size - 1}: {0, 6} for a
        // content of seven characters.
        const int all = int(style->content.size()) - 1;
        style->textFontColor[0].index = {{0, all}};
        style->textFontSize[0].index = {{0, all}};
        style->defaultFontName = QStringLiteral("DejaVu Sans");
        style->horizontal = 1;
        style->editFrameWidth = 1000;
        style->editFrameHeight = 300;
        style->alignment = 2;
        style->position = 1;
        // Only the leading value of each effect changes; the rest stay as they are with effects
        // off.
        const int on = effects ? 1 : 0;
        style->innerGlow = {on, 4, 2, 80, 0, 0x00FFFFFF};
        style->innerShadow = {on, 3, 4, 70, 0, 45, 0x00000000};
        style->bevel = {on, 300, 6, 135, 80};
        style->outline = {on, 10, 1, 100, 0x00101010};
        style->blur = {on, 1};
        style->shadow = {on, 6, 12, 80, 45, 0x00000000};
        return style;
    }

    static pimage::CDIBRef Pattern()
    {
        QImage image(1920, 1080, QImage::Format_ARGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 1920, 1080);
        g.setColorAt(0, QColor(20, 90, 200));
        g.setColorAt(1, QColor(230, 160, 30));
        p.fillRect(image.rect(), g);
        // 24 squares, 80 apart, span the width of 1920 with gaps of 20. The last starts at 23 * 37
        // = 851 and ends at 911, inside the frame, and the largest hue is 23 * 15 = 345, within
        // the range below 360 that fromHsv accepts.
        for (int i = 0; i < 24; ++i)
            p.fillRect(QRect(i * 80, (i * 37) % 1000, 60, 60), QColor::fromHsv(i * 15, 200, 220));
        // The painter has to finish before the image it draws on is read.
        p.end();
        // Pictures of ours run bottom-up.
        return pimage::GetDIBFromQImage(image.mirrored(false, true));
    }

    // The frame at the time, bottom-up as composed.
    gfx::BitmapPtr Compose(double time = 0)
    {
        const QSize project(1920, 1080);
        // The renderer draws through the wrapper, so the call has to lie between BeginDraw and
        // EndDraw. It covers the whole project at scale 1.0 on opaque black.
        wrapper->BeginDraw();
        gfx::BitmapPtr f = renderer->RenderFrame(wrapper, QRect(QPoint(0, 0), project), {}, 1.0f, project, time, 0,
                                                 gfx::ColorF{0, 0, 0, 1});
        wrapper->EndDraw();
        return f;
    }

    StackDocument d;
    std::shared_ptr<CTText> text;
    std::shared_ptr<TestVideo> mosaic, overlay, still, video;
    std::map<const CTElement*, pimage::CDIBRef> pictures;
    LayerManagerPtr manager;
    std::shared_ptr<CMoLayerRenderer> renderer;
    // Created before the constructor body runs and shared by all Compose calls on this object.
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();
};
